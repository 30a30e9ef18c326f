// The quick search of the main toolbar: the strip's keys, and (on both backends) the hits it opens, the hit limit,
// the window limit of Enter and the index the statements use.

#include <QFile>
#include <QKeyEvent>

#include "commandsupport.h"
#include "common/db.h"
#include "common/ui/unichar.h"
#include "common/dbstatement.h"
#include "common/windowregistry.h"
#include "fakerecordwindow.h"
#include "marc/baseparam.h"
#include "marc/hitlist.h"
#include "marc/hitlistnumbers.h"
#include "marc/marcidxparam.h"
#include "marc/searchpath.h"
#include "platform/dbconnection.h"
#include "platform/gbk.h"
#include "shell/quicksearch.h"
#include "support/testdb.h"
#include "support/testenv.h"

using orvelt::search::SqlLiteralStyle;
using orvelt::search::quickSearchStatement;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

QString repeated(const QString &s, int n) {
  QString out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The strip without a database: the box's keys and the scope box.
struct QuickSearchStrip : cmdtest::CommandFixture {
  // The paths go into the globals before the base set-up runs, and the count is set by hand beside
  // them because it is a separate variable that must agree with the array's length.
  void SetUp() override {
    g_arrSearchPath = {{"02", QString::fromUtf8("题名"), 0},
                       {"92", QString::fromUtf8("财产号"), 0}};
    g_intSearchPathCount = 2;
    CommandFixture::SetUp();
  }
  // The reverse of SetUp: the base fixture goes first, then the paths, which are globals and would
  // otherwise be seen by the next test.
  void TearDown() override {
    CommandFixture::TearDown();
    orvelt::cataparam::clearSearchPaths();
  }
  // sendEvent delivers the key before it returns, so the event may live on the stack and the
  // result can be checked on the next line. It goes straight to the box, whichever widget has the
  // focus.
  void press(int key, Qt::KeyboardModifiers m, const QString &text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, m, text);
    QApplication::sendEvent(w->quickSearchBox(), &e);
  }
};

}  // namespace

TEST_F(QuickSearchStrip, AnotherScopeEmptiesTheBox) {
  ASSERT_EQ(w->quickSearchScope()->count(), 2);
  w->quickSearchBox()->setText("abc");
  // A combo box emits activated only for a choice made by the user, not for setCurrentIndex, so
  // the signal is raised by hand here.
  emit w->quickSearchScope()->activated(1);
  EXPECT_TRUE(w->quickSearchBox()->text().isEmpty());
  EXPECT_EQ(w->quickSearchBox()->maxLength(), 60);
}

TEST_F(QuickSearchStrip, NoScopeOrAnEmptyBoxSearchesNothing) {
  // Index -1 leaves the scope box without a choice while the text is a usable one, so the missing
  // scope alone must stop both the button and Enter.
  w->quickSearchScope()->setCurrentIndex(-1);
  w->quickSearchBox()->setText("abc");
  w->tbToolBar_ButtonClick("QuickSearchMarc");
  press(Qt::Key_Return, Qt::NoModifier, "\r");
  w->quickSearchScope()->setCurrentIndex(0);
  // Now the scope is valid and only the text is lacking; a text of blanks must count as empty.
  for (const char *blank : {"", "   "}) {
    w->quickSearchBox()->setText(blank);
    w->tbToolBar_ButtonClick("QuickSearchMarc");
    press(Qt::Key_Return, Qt::NoModifier, "\r");
  }
  // Six attempts have been made by now, two without a scope and two for each blank text. None of
  // them may prompt, open a window or move the search number from -1.
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_EQ(w->intQuickSearch(), -1);
}

TEST_F(QuickSearchStrip, PhrasesAndSpecialCharactersButNoPhraseWithShift) {
  // The temporary home is set up before the environment is read, and the folder is asked for only
  // after that, so keep this order when adding files to the test.
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  QFile f(strBaseParamFolder() + "BM_ShortWord.ini");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Phrases are picked by line, counted from zero: Ctrl+3 takes the fourth line. That line has
  // blanks at both ends and a "$a", so the result also shows that the blanks are dropped and that
  // "$" becomes the character 0x1F.
  f.write(gbk::encode(QString::fromUtf8("零\r\n一\r\n二\r\n 中国$a \r\n")));
  f.close();
  QLineEdit *box = w->quickSearchBox();
  box->setText("AB");
  // The caret stands between A and B. The phrase adds four characters there (two Chinese ones,
  // 0x1F and "a"), which is why the caret is expected at 1 + 4 = 5 afterwards.
  box->setCursorPosition(1);
  press(Qt::Key_3, Qt::ControlModifier);
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, "\x1faB" would be read as a single number.
  EXPECT_EQ(box->text(), QString::fromUtf8("A中国\x1f"
                                           "aB"));
  EXPECT_EQ(box->cursorPosition(), 5);
  // With Shift held, the 3 key arrives as the number sign. Together with Ctrl it must neither
  // insert the phrase again nor type the sign.
  press(Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier, "#");
  EXPECT_EQ(box->text(), QString::fromUtf8("A中国\x1f"
                                           "aB"));
  // F8: the special-character dialog gets the text and the caret.
  QString handed;
  int caret = -1;
  orvelt::ui::setUniCharDialog([&](QWidget *) {
    handed = g_strUniCharText;
    caret = g_intUniCharSelStart;
    g_strUniCharText = "XYZ";
  });
  // A caret other than the 5 left by the phrase, so that the 2 seen by the dialog can only come
  // from the box's present state.
  box->setCursorPosition(2);
  press(Qt::Key_F8, Qt::NoModifier);
  orvelt::ui::setUniCharDialog(nullptr);
  EXPECT_EQ(handed, QString::fromUtf8("A中国\x1f"
                                      "aB"));
  EXPECT_EQ(caret, 2);
  EXPECT_EQ(box->text(), "XYZ");
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

// ---------------------------------------------------------------------------
// On both backends

namespace {

class QuickSearchDb : public testing::TestWithParam<Backend> {
 protected:
  // Database, messages, parameters and paths are all in place before the window is built and
  // initialised. A failed ASSERT here ends the set-up, and the test body is then not run.
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    orvelt::userSettings()->clear();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = "W1";
    // An earlier start-up may have left the shipped index groups, some with
    // stop words; these cases are written for keys taken as typed.
    for (auto &groups : g_arrIdxGroup) groups.clear();
    g_arrSearchPath = {
        {"91", QString::fromUtf8("索书号"), 0}, {"92", QString::fromUtf8("财产号"), 0},
        {"93", QString::fromUtf8("条码号"), 0}, {"05", "ISBN", 0},
        {"02", QString::fromUtf8("题名"), 0},   {"03", QString::fromUtf8("责任者"), 0}};
    // The count is taken from the array so that the two globals cannot drift apart when a path is
    // added.
    g_intSearchPathCount = short(g_arrSearchPath.size());
    rec.install();
    w = std::make_unique<frmMain>();
    w->pInitialize();
  }
  // Answers left over from the test are dropped first, then one is queued for the question that
  // closing may ask. The window is destroyed before the services are reset and the paths cleared.
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w->close();
    w.reset();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
    orvelt::cataparam::clearSearchPaths();
  }
  // An ASSERT in a helper leaves only the helper: the test is marked as failed but its body goes
  // on with the next statement.
  void exec(const QString &sql) {
    ASSERT_TRUE(LIB_DB_Connection()->execute(sql))
        << sql.toStdString() << "\n"
        << LIB_DB_Connection()->lastError().text.toStdString();
  }
  void record(const QString &no, const QString &title) {
    exec(QString("INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, m_title) VALUES "
                 "(%1, 'C', '01', %2)")
             .arg(strSqlQuote(no), strSqlQuote(title)));
  }
  void key(const QString &no, const QString &group, const QString &cont) {
    exec(QString("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_data_code, "
                 "marc_idx_cont) VALUES (%1, %2, 'x', %3)")
             .arg(strSqlQuote(no), strSqlQuote(group), strSqlQuote(cont)));
  }
  // All values go into one call of arg, which fills the places in a single pass. With chained
  // calls a property number such as "AB%2X" would have its own "%2" taken for a place and replaced
  // by the bar code.
  void copy(const QString &no, const QString &prop, const QString &bar) {
    exec(QString("INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code) VALUES (%1, %2, %3)")
             .arg(strSqlQuote(no), strSqlQuote(prop), strSqlQuote(bar)));
  }
  // Many records whose titles begin with BULK.
  void bulk(int n) {
    // The recursive part counts from 1 to n and each number becomes a record number of "Q" and
    // nine digits, so 30001 gives Q000030001. The first row is made before the bound is tested, so
    // an n below 1 still gives one record.
    exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, m_title) "
                 "SELECT 'Q' || lpad(CAST(i AS VARCHAR(10)), 9, '0'), 'C', '01', 'BULK' FROM n")
             .arg(n));
    // This picks the new records by their title and so must follow the first insert. Each key is
    // BULK plus the record number, which makes the keys distinct while all of them share the typed
    // prefix.
    exec(
        "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
        "SELECT marc_rec_no, '02', 'x', 'BULK' || marc_rec_no FROM marc WHERE m_title = 'BULK'");
  }
  // The scope is set before the text, since a change of scope by the user empties the box. A scope
  // of -1, as scopeOf gives for an unknown code, means that nothing is searched.
  void search(int scope, const QString &typed, bool enter) {
    w->quickSearchScope()->setCurrentIndex(scope);
    w->quickSearchBox()->setText(typed);
    if (enter) {
      QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
      QApplication::sendEvent(w->quickSearchBox(), &e);
    } else {
      w->tbToolBar_ButtonClick("QuickSearchMarc");
    }
  }
  // The texts of all prompts since the last clear, in the order they were asked, so comparing the
  // whole list also catches a message too many.
  QStringList boxes() const {
    QStringList t;
    for (const auto &a : ScriptedPrompter::instance().asked) t << a.request.text;
    return t;
  }
  // The index in the path array serves as the row of the scope box. The paths above are not in the
  // order of their codes, so the tests look the row up instead of writing it down.
  int scopeOf(const char *code) const {
    for (int i = 0; i < g_arrSearchPath.size(); ++i)
      if (g_arrSearchPath[i].strCode == QLatin1String(code)) return i;
    return -1;
  }

  // Members are destroyed in reverse order, so the database, declared first, outlives the
  // recorders and the window.
  std::unique_ptr<orvelt::test::TestDatabase> db;
  cmdtest::Recorders rec;
  std::unique_ptr<frmMain> w;
};

}  // namespace

TEST_P(QuickSearchDb, EachPathFindsItsRecordsAndOpensThemTogether) {
  // Both texts are 60 characters long, the most the box takes, so they reach the search uncut.
  const QString chinese60 = repeated(QString::fromUtf8("史"), 60);
  const QString ascii60 = repeated("A", 60);
  record("0000000001", "one");
  record("0000000002", "two");
  record("0000000003", "three");
  // The two keys share the nine digits 750040001 but differ in the 978 in front and in the last
  // digit. A plain prefix match on the typed ten digits would find only the first; the case
  // expects both records.
  key("0000000001", "05", "7500400013");
  key("0000000002", "05", "9787500400016");
  key("0000000002", "03", "O'BRIEN SMITH");
  // The key holds 30 of the 60 typed characters, so the record is found only if the search
  // shortens what was typed. In GBK these 30 take 60 bytes, as many as the 60 ASCII letters of the
  // next key.
  key("0000000003", "02", chinese60.left(30));
  key("0000000003", "02", ascii60);
  key("0000000001", "02", "ABC");
  // AB12 begins three property numbers, but two of them belong to the same record, so the expected
  // result is two hits: a record with several matching copies is listed once.
  copy("0000000001", "AB120", "B0001");
  copy("0000000001", "AB121", "B0003");
  copy("0000000002", "AB125", "B0002");
  copy("0000000003", "CD1", "B1001");
  exec("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I247.5/12', '0000000001')");
  struct Case {
    const char *code;
    QString typed;
    QStringList hits;
    // The text handed on to the window, trimmed and in capitals: " ab12 " arrives as AB12. Only
    // the paths 92 and 93 hand one on; for the others both stay empty.
    QString propNo, barCode;
  };
  const Case cases[] = {
      {"92", " ab12 ", {"0000000001", "0000000002"}, "AB12", ""},
      {"93", "b0001", {"0000000001"}, "", "B0001"},
      {"91", "i247", {"0000000001"}, "", ""},
      {"05", "7500400013", {"0000000001", "0000000002"}, "", ""},
      {"03", "o'brien", {"0000000002"}, "", ""},
      {"02", chinese60, {"0000000003"}, "", ""},
      {"02", ascii60, {"0000000003"}, "", ""},
  };
  for (const Case &c : cases) {
    for (bool enter : {true, false}) {
      SCOPED_TRACE(c.code + (" " + c.typed).toStdString() + (enter ? " Enter" : " button"));
      rec.opened.clear();
      search(scopeOf(c.code), c.typed, enter);
      // This has to be an ASSERT, because the next line takes the first element and would run past
      // the end of an empty list.
      ASSERT_EQ(rec.opened.size(), 1);
      const auto &r = rec.opened[0];
      EXPECT_EQ(r.title, QString::fromUtf8("【MARC】书目数据"));
      EXPECT_EQ(r.loadMode, 0);
      EXPECT_EQ(r.kind, 0);
      EXPECT_EQ(r.propNo, c.propNo);
      EXPECT_EQ(r.barCode, c.barCode);
      QStringList numbers;
      for (int i = 0; i < r.resultList.lngRecordCount; ++i) numbers << r.resultList.text(0, i);
      // The order of the hits is not the subject here, so they are sorted to match the ascending
      // lists of the cases.
      numbers.sort();
      EXPECT_EQ(numbers, c.hits);
      EXPECT_EQ(g_intDbRet, c.hits.size());
      // Each hit has its summary row, then the spare one.
      ASSERT_EQ(g_arrHitList.size(), c.hits.size() + 1);
      EXPECT_TRUE(c.hits.contains(g_arrHitList[0].strMarcNo));
      EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
      // The text stays for a search under another path.
      EXPECT_EQ(w->quickSearchBox()->text(), c.typed);
    }
  }
  rec.opened.clear();
  search(scopeOf("02"), QString::fromUtf8("没有"), false);
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_EQ(boxes(), QStringList{QString::fromUtf8("没有找到符合条件的记录。")});
}

// Every path finds exactly the records whose text begins with what was
// typed, "%" and "_" being wildcards and every other character itself; a
// NUL is refused with a message. Both backends give the same hits.
TEST_P(QuickSearchDb, TypedTextFindsExactlyWhatItSays) {
  // Each text is stored under four paths, and its place in the list gives the record number: the
  // first is 0000000001. The texts are in capitals because the typed text is compared in capitals.
  const QStringList texts{"AB'",   "AB'X",   "AB\\",  "AB\\1", "AB1",     "AB\\\\", "AB\\\\X",
                          "AB%",   "AB%X",   "ABQ",   "AB_",   "AB%1X",   "AB%2X",  "AB30001X",
                          "%1X",   "A1",     "XAB",   "'; DROP TABLE MARC; --"};
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const QString no = QString("%1").arg(i + 1, 10, 10, QChar('0'));
    record(no, "t");
    key(no, "02", texts[i]);
    copy(no, texts[i], texts[i]);
    exec("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES (" + strSqlQuote(texts[i]) +
         ", " + strSqlQuote(no) + ")");
  }
  // LIKE as the cataloguer means it: a prefix, "%" any run, "_" any one.
  const auto expected = [&](const QString &typed) {
    // The pattern is tied to the start only, so anything may follow. "ab%1" becomes ^AB.*1 and
    // finds AB\1, AB1, AB%1X and AB30001X, but not AB%2X, which has no 1 after AB.
    QString re = "^";
    for (const QChar c : typed.toUpper())
      re += c == '%' ? QString(".*") : c == '_' ? QString(".") : QRegularExpression::escape(c);
    QStringList hits;
    for (qsizetype i = 0; i < texts.size(); ++i)
      if (QRegularExpression(re, QRegularExpression::DotMatchesEverythingOption)
              .match(texts[i])
              .hasMatch())
        hits << QString("%1").arg(i + 1, 10, 10, QChar('0'));
    return hits;
  };
  const char *const typed[] = {"ab'", "ab\\", "ab\\1", "ab\\\\", "ab%", "ab_", "ab%1",
                               "ab%2", "%1",  "'; DROP TABLE marc; --"};
  for (const char *code : {"02", "91", "92", "93"}) {
    for (const char *t : typed) {
      SCOPED_TRACE(std::string(code) + " " + t);
      rec.opened.clear();
      ScriptedPrompter::instance().clear();
      search(scopeOf(code), t, true);
      const QStringList want = expected(t);
      // Guards the test data: a typed text that matches nothing would bring the no-hits message
      // instead of a window and prove nothing about the matching.
      ASSERT_FALSE(want.isEmpty());
      ASSERT_EQ(rec.opened.size(), 1) << boxes().join("|").toStdString();
      QStringList got;
      for (int i = 0; i < rec.opened[0].resultList.lngRecordCount; ++i)
        got << rec.opened[0].resultList.text(0, i);
      got.sort();
      EXPECT_EQ(got, want);
    }
    SCOPED_TRACE(std::string(code) + " NUL");
    rec.opened.clear();
    ScriptedPrompter::instance().clear();
    // The NUL is added as a QChar, since a plain string literal would end at it and the search
    // would see only "ab".
    search(scopeOf(code), QString("ab") + QChar(0) + "x", true);
    EXPECT_TRUE(rec.opened.isEmpty());
    EXPECT_EQ(boxes(), QStringList{QString::fromUtf8("检索内容含有空字符（NUL），不能检索。")});
  }
  ScriptedPrompter::instance().clear();
}

TEST_P(QuickSearchDb, ThirtyThousandHitsOpenAWindowOneMoreOpensNone) {
  bulk(30001);
  search(scopeOf("02"), "bulk", false);
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_EQ(boxes(), QStringList{QString::fromUtf8("查询的结果集数目过多,请增加条件后再查询。")});
  // A result that is too large leaves the same -1 as a failed query, although the statement itself
  // ran.
  EXPECT_EQ(g_intDbRet, -1);
  // At most one number past the limit was read.
  EXPECT_EQ(g_varResultList.lngRecordCount, 30001);

  // Removing one key brings the hits to exactly 30000, the largest number that still opens a
  // window; the record itself stays in marc. The hit list then has 30001 rows, counting the spare
  // one.
  exec("DELETE FROM marc_idx WHERE marc_rec_no = 'Q000030001'");
  ScriptedPrompter::instance().clear();
  search(scopeOf("02"), "bulk", true);
  ASSERT_EQ(rec.opened.size(), 1);
  EXPECT_EQ(rec.opened[0].resultList.lngRecordCount, 30000);
  EXPECT_EQ(g_arrHitList.size(), 30001);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_P(QuickSearchDb, EnterRespectsTheWindowLimitTheButtonDoesNot) {
  record("0000000001", "one");
  copy("0000000001", "AB120", "B0001");
  std::vector<std::unique_ptr<QObject>> loaded;
  // The loop ends with the count one above kMaxWindows, whatever was registered before. The
  // registry is given bare pointers, so the vector keeps the objects alive until they are removed
  // at the end of the test.
  while (orvelt::WindowRegistry::count() <= orvelt::WindowRegistry::kMaxWindows) {
    loaded.push_back(std::make_unique<QObject>());
    orvelt::WindowRegistry::add(loaded.back().get());
  }
  search(scopeOf("92"), "AB12", true);
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_EQ(boxes(), QStringList{QString::fromUtf8("已经达到最大窗口数")});
  ScriptedPrompter::instance().clear();
  search(scopeOf("92"), "AB12", false);
  EXPECT_EQ(rec.opened.size(), 1);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  for (auto &o : loaded) orvelt::WindowRegistry::remove(o.get());
}

TEST_P(QuickSearchDb, TheTickedZ3950BoxStartsTheWindowsRelatedSearch) {
  record("0000000001", "one");
  copy("0000000001", "AB120", "B0001");
  FakeRecordWindow window;
  rec.openedWindow = &window;
  search(scopeOf("92"), "AB12", false);
  // The calls are not cleared between the two searches, so the single entry expected below also
  // shows that the first search, with the box unticked, started nothing.
  EXPECT_TRUE(window.calls.isEmpty());
  w->z39AutoSearchBox()->setChecked(true);
  search(scopeOf("92"), "AB12", false);
  EXPECT_EQ(window.calls, QStringList{"MARC_BROWSE_Z39AutoSearch()"});
  // The window is a local that dies before TearDown closes the main window, so the recorder must
  // let go of it here.
  rec.openedWindow = nullptr;
}

TEST_P(QuickSearchDb, AFailedQueryIsReportedAndOpensNothing) {
  // Without its table the statement for path 91 fails on the server side, which is a different
  // outcome from a query that finds nothing.
  exec("ALTER TABLE call_no_lst RENAME TO call_no_lst_gone");
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);  // no reconnecting
  search(scopeOf("91"), "I2", false);
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_FALSE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_EQ(g_intDbRet, -1);
  // The failed statement stays readable in g_strSQL, and shows the typed I2 turned into the prefix
  // pattern 'I2%'.
  EXPECT_TRUE(g_strSQL.contains("call_no_lst WHERE call_no LIKE 'I2%'"));
  exec("ALTER TABLE call_no_lst_gone RENAME TO call_no_lst");
}

TEST_P(QuickSearchDb, TheCappedStatementsUseTheIndexes) {
  const SqlLiteralStyle style = SqlLiteralStyle::current();
  for (const auto &[code, text] :
       {std::pair{"02", "中国"}, {"92", "AB12"}, {"93", "B0"}, {"91", "AB\\1"}}) {
    SCOPED_TRACE(code);
    // As the search runs it: the database stops one row past the limit.
    const QString sql = "SELECT * FROM (" +
                        quickSearchStatement(code, QString::fromUtf8(text), style).sql +
                        ") first_rows LIMIT 30001";
    orvelt::db::Rows rows;
    QStringList plan;
    if (GetParam() == Backend::SQLite) {
      ASSERT_TRUE(LIB_DB_Connection()->query("EXPLAIN QUERY PLAN " + sql, rows));
      // SQLite puts the readable description of a plan step in the last column; PostgreSQL, below,
      // gives one text column per row.
      for (const auto &r : rows.rows) plan << r.last().toString();
      const QString p = plan.join("\n");
      // SQLite prints a range with two bounds as ">? AND ...<?", so this shows that the LIKE
      // prefix was turned into an index range and not merely checked row by row.
      EXPECT_TRUE(p.contains("USING") && p.contains("INDEX") && p.contains(">? AND"))
          << p.toStdString();
      // The pattern is tied to the end of a line because a scan through an index has more text
      // after the table name; only a bare scan of the table matches.
      EXPECT_FALSE(p.contains(
          QRegularExpression("SCAN (marc_idx|indi_acct)$", QRegularExpression::MultilineOption)))
          << p.toStdString();
    } else {
      // On tables this small PostgreSQL would prefer a sequential scan even with a fitting index.
      // Discouraging it shows whether the index can be used at all; the setting belongs to the
      // session, so it is reset right after the plan is read.
      exec("SET enable_seqscan = off");
      ASSERT_TRUE(LIB_DB_Connection()->query("EXPLAIN " + sql, rows));
      exec("RESET enable_seqscan");
      for (const auto &r : rows.rows) plan << r[0].toString();
      const QString p = plan.join("\n");
      // The second operator is the one PostgreSQL uses for a prefix on an index with a pattern
      // operator class, where text is compared character by character.
      EXPECT_TRUE(p.contains(QRegularExpression("Index Cond: .*(>=|~>=~)"))) << p.toStdString();
    }
  }
}

// Hits that lie apart in a large catalogue: the summary rows are read by
// their numbers through the key of marc, not by running the search again,
// so no estimate of the search's rows can lead the plan astray; the rows
// and their order are those the search as a sub-select gives.
TEST_P(QuickSearchDb, TheSummaryOfScatteredHitsReadsTheirNumbersByTheKey) {
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
       "INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, m_title, m_author) "
       "SELECT 'S' || lpad(CAST(i AS VARCHAR(10)), 9, '0'), 'C', '01', 'T' || i, 'A' || i FROM n");
  // Every 67th number is a hit: S000000067 is the first, and 20000 / 67 gives 298 in all, spread
  // evenly over the table.
  exec("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
       "SELECT marc_rec_no, '02', 'x', CASE WHEN CAST(substr(marc_rec_no, 2) AS INTEGER) % 67 = 0 "
       "THEN 'HIT' ELSE 'MISS' END || marc_rec_no FROM marc");
  // A number the bound list must carry as it is.
  const QString odd = QString::fromUtf8("S\"\\'{,} 号");
  record(odd, "odd");
  key(odd, "02", "HIT odd");
  // Gives the planner statistics on the new rows, so the plan examined below rests on the real
  // sizes.
  exec("ANALYZE");

  // What the search as the summary's sub-select reads.
  const QString sub = quickSearchStatement("02", "HIT", SqlLiteralStyle::current()).sql;
  subLoadHitList(sub, 0);
  QStringList before;
  for (const typMarcListRow &r : g_arrHitList) before << r.strMarcNo + '|' + r.strTitle;
  // 298 scattered hits, the odd record and the spare row. The list is copied first because the
  // search below fills the same global again.
  ASSERT_EQ(before.size(), 298 + 1 + 1);

  search(scopeOf("02"), "HIT", true);
  ASSERT_EQ(rec.opened.size(), 1);
  QStringList after;
  for (const typMarcListRow &r : g_arrHitList) after << r.strMarcNo + '|' + r.strTitle;
  ASSERT_NE(intFindInHitList("S000000067"), HitListNotFound);
  EXPECT_EQ(g_arrHitList[intFindInHitList("S000000067")].strAuthor, "A67");
  EXPECT_TRUE(after.contains(odd + "|odd"));
  if (GetParam() == Backend::SQLite) {
    EXPECT_EQ(after, before);
  }
  // The spare row is left out before sorting. Each string begins with the record number, so this
  // is the order by number; the odd record comes first, as a quotation mark sorts before the digit
  // 0.
  QStringList sorted = before.mid(0, before.size() - 1);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(after.mid(0, after.size() - 1), sorted);
  EXPECT_EQ(after.last(), "|");

  QStringList hits;
  for (int i = 0; i < g_varResultList.lngRecordCount; ++i) hits << g_varResultList.text(0, i);
  // The statement is built from the hits just found, and its plan is asked for with the same
  // values bound.
  const DbStatement st = hitListStatement(hits, 0);
  orvelt::db::Connection *c = LIB_DB_Connection();
  QVector<QVariant> values;
  for (const DbValue &v : st.values()) values << v.value;
  orvelt::db::Rows rows;
  const bool sqlite = GetParam() == Backend::SQLite;
  ASSERT_TRUE(c->query((sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + st.boundText(*c), rows,
                       values))
      << c->lastError().text.toStdString();
  QStringList plan;
  for (const auto &r : rows.rows) plan << (sqlite ? r.last() : r[0]).toString();
  const QString p = plan.join("\n");
  EXPECT_FALSE(p.contains("marc_idx")) << p.toStdString();
  // No sorting step and no walk through the whole table may appear: the order has to come from the
  // key itself. The space or end after "marc" keeps tables with longer names out of the match.
  EXPECT_FALSE(p.contains(QRegularExpression("TEMP B-TREE|Sort|SCAN marc( |$)|Seq Scan")))
      << p.toStdString();
  // This index is the one SQLite makes by itself for a key declared in the table; PostgreSQL has
  // it under the name pk_marc and reads the whole list of numbers through a single ANY condition.
  if (sqlite)
    EXPECT_TRUE(p.contains("SEARCH marc USING INDEX sqlite_autoindex_marc_1 (marc_rec_no=?)"))
        << p.toStdString();
  else
    EXPECT_TRUE(p.contains(QRegularExpression("Index Scan using pk_marc on marc .*\n *Index Cond: "
                                              "\\(\\(marc_rec_no\\)::text = ANY")))
        << p.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickSearchDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
