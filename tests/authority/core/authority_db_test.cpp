// The authority look-ups, the heading replacement and the link writer on a
// suite database, on SQLite and PostgreSQL, in both storage modes.

#include "authority/authfixture.h"
#include "authority/core/authcalls.h"
#include "authority/core/authsearch.h"
#include "authority/core/headingchange.h"
#include "authority/core/rowmarks.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/messages.h"
#include "marc/cataparam.h"
#include "marc/marckeys.h"
#include "marc/marcidxparam.h"
#include "marc/marcload.h"
#include "platform/dbconnection.h"
#include "support/pgproxy.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"
#include "support/testdb.h"

#include <tuple>

using namespace orvelt::test;
using namespace orvelt::authority;

namespace {

// For preparing data. ASSERT needs a void function and leaves only this one, so after a failed
// statement the test itself runs on, with the failure recorded.
void run(const QString &sql) {
  ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString() << " " << sql.toStdString();
}

// The first column of every row, in the order the query gives; add an ORDER BY where the order is
// compared.
QStringList column(const QString &sql) {
  typSelectResult r;
  EXPECT_EQ(LIB_DB_Select(sql, r), 0) << g_strErrText.toStdString();
  QStringList out;
  for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(0, i);
  return out;
}

// Runs each test on its own fixture object, and so its own db member, as googletest builds a new
// object per test. The parameter pairs the backend with the storage mode. Tests speak of records
// by fixture name: storeFixture gives the number, no keeps it, and numbers() turns search results
// back into names.
class AuthorityDb : public testing::TestWithParam<std::tuple<Backend, bool>> {
 protected:
  // The order counts: messages and index parameters are loaded and the fold table set before any
  // record is stored, since the index rows are made during the save. A failed ASSERT here keeps
  // the test body from running.
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_arrFoldChar = {};
    // Folds Ü to U, which is what lets "Muller, Hans" find the record of "Müller, Hans".
    g_arrFoldChar[1] = {"U", u8("Ü")};
    ScriptedPrompter::instance().clear();
    fixture = authtest::readFixture();
    for (const char *name :
         {"luxun", "shakespeare", "longname", "subject", "smith", "muller", "unknown"})
      no[name] = authtest::storeFixture(fixture[name]);
  }
  void TearDown() override {
    // The fold table and the prompter are global and outlive the test, so they are emptied for the
    // next one.
    g_arrFoldChar = {};
    ScriptedPrompter::instance().clear();
  }
  Backend backend() const { return std::get<0>(GetParam()); }
  QStringList numbers(const QVector<typAuHit> &hits) {
    QStringList out;
    // Looks the name up by its number; a hit outside the fixture has no name and shows its bare
    // number, which makes a stray hit visible in a failure.
    for (const typAuHit &h : hits) out << no.key(h.strAuMarcNo, h.strAuMarcNo);
    return out;
  }
  // The names found, in the order of the hits and with repeats kept. The capped pointer is handed
  // on to the search and may be left out.
  QStringList prefix(const QString &text, bool *capped = nullptr) {
    QVector<typAuHit> hits;
    EXPECT_EQ(intSearchAuthPrefix(text, hits, capped), 0) << g_strErrText.toStdString();
    return numbers(hits);
  }
  QStringList exact(const QString &text) {
    QVector<typAuHit> hits;
    EXPECT_EQ(intSearchAuthExact(text, hits), 0) << g_strErrText.toStdString();
    return numbers(hits);
  }
  // The refusal of every insert into the table for one record (column
  // col equal to value), as a trigger of the database gives it.
  void refuseInserts(const char *table, const char *col, const QString &value) {
    const QString t = QString::fromLatin1(table);
    // Becomes new.col = 'value' in both triggers below, so inserts for other records still go
    // through.
    const QString when = QStringLiteral("%1 = %2").arg(QLatin1String(col), strSqlQuote(value));
    if (backend() == Backend::SQLite) {
      run("CREATE TRIGGER refuse_" + t + " BEFORE INSERT ON " + t + " WHEN new." + when +
          " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    } else {
      // PostgreSQL has no inline trigger body, so the exception sits in a function; its quotes are
      // doubled because the body is itself a quoted string.
      run("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql "
          "AS 'BEGIN RAISE EXCEPTION ''refused by the test''; END'");
      run("CREATE TRIGGER refuse_" + t + " BEFORE INSERT ON " + t + " FOR EACH ROW WHEN (new." +
          when + ") EXECUTE FUNCTION refuse_row()");
    }
  }

  TestDatabase db{std::get<0>(GetParam()), std::get<1>(GetParam())};
  QHash<QString, authtest::FixtureRecord> fixture;
  QHash<QString, QString> no;  // fixture name -> record number
};

// The look-up key is the stored row: each name as the statement of
// responsibility gives it finds its record by the exact key.
TEST_P(AuthorityDb, TheLookUpKeyIsTheStoredRow) {
  struct Case {
    const char *form, *record, *group;
  } cases[] = {
      {"鲁迅", "luxun", "02"},
      {"莎士比亚", "shakespeare", "02"},
      {"Smith, John", "smith", "02"},
      {"Müller, Hans", "muller", "02"},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五", "longname", "02"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    const QString key = strIndexKey(u8(c.form));
    // Read straight from the index table, past the search, so a key built differently on saving
    // and on looking up shows here and not just as a missing hit.
    const QStringList stored =
        column("SELECT marc_idx_cont FROM au_marc_idx WHERE marc_idx_grp = '" +
               QLatin1String(c.group) + "' AND au_marc_rec_no = " + strSqlQuote(no[c.record]));
    EXPECT_TRUE(stored.contains(key)) << key.toStdString() << " in " << stored.join("|").toStdString();
    EXPECT_EQ(exact(u8(c.form)), QStringList{c.record});
  }
  // The comma goes and the letters become upper case. The long name below has 35 characters, of
  // which the key keeps 30, at two bytes each; it is still found above because the look-up cuts
  // its text the same way.
  EXPECT_EQ(strIndexKey(u8("Smith, John")), "SMITH JOHN");
  // Cut on a character at 60 bytes.
  EXPECT_EQ(strIndexKey(u8(cases[4].form)).size(), 30);
  // The folded twin is stored and found in Unicode storage only.
  EXPECT_EQ(exact("Muller, Hans"), g_blnUnicodeDb ? QStringList{"muller"} : QStringList{});
  // An unknown name and a text of blanks are not errors: exact() also checks that the search
  // returns 0.
  EXPECT_TRUE(exact(u8("无此人")).isEmpty());
  EXPECT_TRUE(exact("   ").isEmpty());
}

TEST_P(AuthorityDb, PrefixSearchFindsTheTextAndItsKeyForm) {
  // The expected lists keep repeats: a record met through several headings is listed once for
  // each, so three times "smith" is one record.
  struct Case {
    const char *text;
    QStringList found;
  } cases[] = {
      // Lower case is found: text and keys are upper case.
      {"smith, john", {"smith", "smith"}},
      // The key lost the punctuation: found through the key form only.
      {"Shakespeare, W", {"shakespeare"}},
      // One record through its heading (100) and two references.
      {"Smith, J", {"smith", "smith", "smith"}},
      {"周树", {"luxun"}},
      {"鲁", {"luxun"}},
      {"nothing", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(prefix(u8(c.text)), c.found);
  }
  QVector<typAuHit> hits;
  ASSERT_EQ(intSearchAuthPrefix("SMITH J", hits), 0);
  // A wrong count prints all index rows of the record, which shows the key that is missing or
  // extra.
  ASSERT_EQ(hits.size(), 3) << column("SELECT marc_idx_grp || marc_data_code || marc_idx_cont FROM au_marc_idx WHERE au_marc_rec_no = " + strSqlQuote(no["smith"])).join("|").toStdString();
  // The hit carries the heading with its case and punctuation, not the key SMITH JOHN it was found
  // by.
  EXPECT_EQ(hits[0].strHeading, "Smith, John,");
  // The markers by use flag.
  struct Flag {
    const char *record, *text, *marker;
  } flags[] = {{"luxun", "鲁迅", "* "},      {"smith", "Smith, John", "> "},
               {"muller", "Müller", "? "},   {"unknown", "Computers", ""},
               {"shakespeare", "莎士", "* "}, {"subject", "计算机", "> "}};
  for (const Flag &f : flags) {
    SCOPED_TRACE(f.record);
    ASSERT_EQ(intSearchAuthPrefix(u8(f.text), hits), 0);
    // Must stop here when nothing was found, as hits[0] on an empty vector is out of range.
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_EQ(strUseFlagMarker(hits[0].strUseFlag), f.marker);
    EXPECT_TRUE(strHitCaption(hits[0]).startsWith(f.marker));
  }
  EXPECT_EQ(strUseFlagMarker("x"), "* ");
}

// "%" and "_" are wildcards; a backslash matches itself.
TEST_P(AuthorityDb, WildcardsAndTheBackslash) {
  const QString a = no["unknown"];
  // Three keys that differ in their second character, a backslash, a letter and a percent sign,
  // all added to one stored record.
  for (const char *key : {"A\\B1", "AXB2", "A%B3"})
    run("INSERT INTO au_marc_idx (au_marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
        "VALUES (" +
        strSqlQuote(a) + ", '09', '0', " + strSqlQuote(QString::fromLatin1(key)) + ")");
  QVector<typAuHit> hits;
  const auto count = [&](const char *text) {
    EXPECT_EQ(intSearchAuthPrefix(QString::fromLatin1(text), hits), 0);
    return hits.size();
  };
  // Only A\B1: the backslash stands for itself and does not escape the B.
  EXPECT_EQ(count("A\\B"), 1);
  // The underscore takes any one character, so the backslash, the X and the percent sign all
  // match.
  EXPECT_EQ(count("A_B"), 3);
  // Here the percent sign spans "%B" of A%B3; the other two keys hold no 3.
  EXPECT_EQ(count("A%3"), 1);
  // A lone quote is looked for like other text: no hit, and no SQL error either.
  EXPECT_EQ(count("'"), 0);
}

// Over the cap the first 500 in key order are given, the same on both
// backends, and the caller is told.
TEST_P(AuthorityDb, ThePrefixSearchIsCappedInKeyOrder) {
  // One transaction around the 1400 inserts spares a commit for each.
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  QStringList keys;
  // 37 and 700 share no factor, so the 700 keys are all different. For i = 19, 19 * 37 = 703
  // leaves 3: record S000000019 gets key S0003, ahead of record S000000001 with S0037. A search
  // that ordered by number would thus fail.
  for (int i = 0; i < 700; ++i) {
    const QString n = QStringLiteral("S%1").arg(i, 9, 10, QChar(u'0'));
    // Keys out of number order.
    const QString key = QStringLiteral("S%1").arg((i * 37) % 700, 4, 10, QChar(u'0'));
    keys << key + u'|' + n;
    run("INSERT INTO au_marc (au_marc_rec_no, marc_type, marc_use_flag, m_heading) VALUES (" +
        strSqlQuote(n) + ", 'c', 'x', " + strSqlQuote(key) + ")");
    run("INSERT INTO au_marc_idx (au_marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
        "VALUES (" +
        strSqlQuote(n) + ", '02', '200a', " + strSqlQuote(key) + ")");
  }
  ASSERT_EQ(LIB_DB_CommitTrans(), 0);
  // The keys have a fixed width and do not repeat, so sorting "key|number" sorts by key.
  keys.sort();
  QVector<typAuHit> hits;
  bool capped = false;
  // The prefix also fits the fixture's SMITH and SHAKESPEARE keys, but digits sort before letters,
  // so the first 500 are S0000 to S0499.
  ASSERT_EQ(intSearchAuthPrefix("s", hits, &capped), 0);
  EXPECT_TRUE(capped);
  ASSERT_EQ(hits.size(), AuthHitCap);
  // ASSERT stops at the first difference, where EXPECT could report hundreds.
  for (int i = 0; i < AuthHitCap; ++i)
    ASSERT_EQ(hits[i].strHeading + u'|' + hits[i].strAuMarcNo, keys[i]) << i;
  // Stored as a small x: the search gives the flag in upper case.
  EXPECT_EQ(hits[0].strUseFlag, "X");
  // S0000 to S0099 fit, 100 keys. capped is still true from the search before, so this also shows
  // that the search sets it back to false.
  ASSERT_EQ(intSearchAuthPrefix("S00", hits, &capped), 0);
  EXPECT_FALSE(capped);
  EXPECT_EQ(hits.size(), 100);
  EXPECT_EQ(strAuthCapMessage(), u8("命中超过500条，只列出前500条，请输入更完整的检索词。"));
}

// The replacement, each record checked in the database afterwards.
TEST_P(AuthorityDb, TheHeadingIsReplacedOnlyWhereTheLinkedFieldCarriesIt) {
  // The new heading is the old one with a $c added, so it begins with the old one; a check by
  // beginning alone could not tell the two apart.
  const QString oldH = marctest::sf(u8(" 0$a鲁迅$f1881-1936"));
  const QString newH = marctest::sf(u8(" 0$a鲁迅$f1881-1936$c文学家"));
  // The indicators and the whole heading must agree. Subfields $4 behind it are allowed and stay
  // behind the new heading, while a further $c makes it another heading. Of two equal fields only
  // the first is changed.
  struct Case {
    const char *what;
    marctest::Fields fields;
    HeadingReplace state;
    QStringList after;  // the 701 fields stored afterwards, "$" for 0x1F
  } cases[] = {
      {"equal", {{"701", u8(" 0$a鲁迅$f1881-1936")}}, HeadingReplace::Replaced,
       {u8(" 0$a鲁迅$f1881-1936$c文学家")}},
      {"equal, then $4", {{"701", u8(" 0$a鲁迅$f1881-1936$4著$4编")}}, HeadingReplace::Replaced,
       {u8(" 0$a鲁迅$f1881-1936$c文学家$4著$4编")}},
      {"another indicator", {{"701", u8(" 1$a鲁迅$f1881-1936")}}, HeadingReplace::NotFound,
       {u8(" 1$a鲁迅$f1881-1936")}},
      {"another subfield after it", {{"701", u8(" 0$a鲁迅$f1881-1936$c作家")}},
       HeadingReplace::NotFound, {u8(" 0$a鲁迅$f1881-1936$c作家")}},
      {"two equal fields",
       {{"701", u8(" 0$a鲁迅$f1881-1936")}, {"701", u8(" 0$a鲁迅$f1881-1936")}},
       HeadingReplace::Replaced,
       {u8(" 0$a鲁迅$f1881-1936$c文学家"), u8(" 0$a鲁迅$f1881-1936")}},
  };
  // Loads the record anew from the database, so the checks see what was stored and not what the
  // replacement held in memory.
  const auto fields701 = [](const QString &marcNo) {
    typMarcRecord r = GetMarcFromDB(marcNo);
    typMarcCursor cursor;
    MarcCursorScope scope(cursor);
    subResetFieldCursor();
    QStringList out;
    // Each call goes on from the field found before, and an empty result ends the loop; hence the
    // cursor reset ahead of it.
    for (QString f; !(f = strGetNextField(r, "701")).isEmpty();)
      out << f.replace(QChar(MarcSubfieldDelim), u'$');
    return out;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    authtest::FixtureRecord fr{"C", "", {{"200", u8("1 $a呐喊")}}};
    // The 701 fields under test go in as extra fields; storeFixture sorts them behind the 200.
    const QString b = authtest::storeFixture(fr, c.fields);
    const QStringList dates = column("SELECT cata_date FROM marc WHERE marc_rec_no = " +
                                     strSqlQuote(b));
    // A mark that a save overwrites: if it is still there afterwards, the record was not saved.
    run("UPDATE marc SET cata_date = 'untouched' WHERE marc_rec_no = " + strSqlQuote(b));
    EXPECT_EQ(replaceHeadingInRecord(b, "701", oldH, newH), c.state);
    EXPECT_EQ(fields701(b), c.after);
    // A record without the heading is not saved again.
    EXPECT_EQ(column("SELECT cata_date FROM marc WHERE marc_rec_no = " + strSqlQuote(b)) ==
                  QStringList{"untouched"},
              c.state != HeadingReplace::Replaced);
    (void)dates;
  }
  // None of the cases, NotFound included, puts a message up; the returned state is all the caller
  // gets.
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());

  // A record deleted meanwhile is not written.
  EXPECT_EQ(replaceHeadingInRecord("9999999999", "701", oldH, newH), HeadingReplace::Unreadable);
  EXPECT_TRUE(column("SELECT marc_rec_no FROM marc WHERE marc_rec_no = '9999999999'").isEmpty());

  // A save the database refuses is rolled back and said once; the next
  // record is replaced.
  authtest::FixtureRecord fr{"C", "", {{"200", u8("1 $a呐喊")}, {"701", u8(" 0$a鲁迅$f1881-1936")}}};
  // Both are stored before the trigger is made, since the trigger's condition needs the number of
  // the first.
  const QString refused = authtest::storeFixture(fr), next = authtest::storeFixture(fr);
  refuseInserts("marc_data", "marc_rec_no", refused);
  // Emptied so that the count below holds only the message of the failed save.
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(replaceHeadingInRecord(refused, "701", oldH, newH), HeadingReplace::SaveFailed);
  EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(fields701(refused), QStringList{u8(" 0$a鲁迅$f1881-1936")});
  // The trigger is still in place but names only the refused record. Success here also shows that
  // the failed save left the connection usable.
  EXPECT_EQ(replaceHeadingInRecord(next, "701", oldH, newH), HeadingReplace::Replaced);
  EXPECT_EQ(fields701(next), QStringList{u8(" 0$a鲁迅$f1881-1936$c文学家")});
  EXPECT_EQ(strHeadingReplaceText(HeadingReplace::NotFound), u8("未找到旧规范词，记录未修改"));
}

TEST_P(AuthorityDb, TheLinksOfARecordAreRewrittenInOneTransaction) {
  // SetUp reads this record but does not store it, so it is stored here, without links.
  const QString b = authtest::storeFixture(fixture["nahan"]);
  const auto links = [&] {
    return column("SELECT au_marc_rec_no || '|' || field FROM marc_au WHERE marc_rec_no = " +
                  strSqlQuote(b) + " ORDER BY link_serial");
  };
  // The list order is kept through link_serial, by which links() sorts.
  ASSERT_EQ(intWriteAuthLinks(b, {{"A1", "701"}, {"A2", "702"}}), 0);
  EXPECT_EQ(links(), (QStringList{"A1|701", "A2|702"}));
  // The new list takes the place of the old one and is not added to it.
  ASSERT_EQ(intWriteAuthLinks(b, {{"A3", "606"}}), 0);
  EXPECT_EQ(links(), QStringList{"A3|606"});
  // None given: every link goes.
  ASSERT_EQ(intWriteAuthLinks(b, {}), 0);
  EXPECT_TRUE(links().isEmpty());
  // Links for the refused write below to lose, should its rollback not work.
  ASSERT_EQ(intWriteAuthLinks(b, {{"A1", "701"}, {"A2", "702"}}), 0);
  // An insert refused: the stored links stay, the failure is said.
  refuseInserts("marc_au", "au_marc_rec_no", "BAD");
  ScriptedPrompter::instance().clear();
  // A5 would be accepted and BAD is refused after it, so finding A1 and A2 again shows that the
  // removal of the old links and the first insert were both undone.
  EXPECT_EQ(intWriteAuthLinks(b, {{"A5", "701"}, {"BAD", "702"}}), -1);
  EXPECT_EQ(links(), (QStringList{"A1|701", "A2|702"}));
  EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1);
}

// Two backends by two storage modes: every AuthorityDb test runs four times.
INSTANTIATE_TEST_SUITE_P(Backends, AuthorityDb,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Bool()));

// The connection is dropped under the run before each of its statements in
// turn: every record then holds its old heading or the new one whole, a
// record reported replaced holds the new one, and the run ends.
TEST(HeadingReplaceOverDroppedConnections, NothingIsHalfStored) {
  // Not part of the fixture above: only PostgreSQL has a network connection to drop.
  TestDatabase db{Backend::PostgreSQL, true};
  ASSERT_TRUE(db.ok());
  PgProxy proxy{postgresConnInfo()};
  ASSERT_TRUE(proxy.ok());
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  ASSERT_EQ(intInitMarcIdxParam(), 0);
  ScriptedPrompter::instance().clear();
  const QString oldH = marctest::sf(u8(" 0$a鲁迅$f1881-1936"));
  const QString newH = marctest::sf(u8(" 0$a鲁迅$f1881-1936$c文学家"));
  authtest::FixtureRecord fr{"C", "", {{"200", u8("1 $a呐喊")}, {"701", u8(" 0$a鲁迅$f1881-1936")}}};
  QStringList records;
  for (int i = 0; i < 3; ++i) records << authtest::storeFixture(fr);
  // The records are stored over the direct connection. The program then connects again through the
  // proxy, which can cut only what passes through it.
  LIB_DB_Disconnect();
  g_strDbName = proxy.connInfo(db.dsn());
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  // Gives the record's first 701 field and, through keys, the number of its index rows, so a
  // record saved without its index is noticed too.
  const auto heading = [](const QString &marcNo, int *keys) {
    // Starts as a failure; a record that cannot be read comes back as "unreadable", which equals
    // neither heading and fails the checks.
    int loaded = -1;
    typMarcRecord r = GetMarcFromDB(marcNo, &loaded);
    typMarcCursor cursor;
    MarcCursorScope scope(cursor);
    subResetFieldCursor();
    typSelectResult rows;
    EXPECT_EQ(LIB_DB_Select("SELECT count(*) FROM marc_idx WHERE marc_rec_no = '" + marcNo + "'",
                            rows),
              0);
    *keys = rows.value(0, 0).toInt();
    return loaded == 0 ? strGetNextField(r, "701") : QStringLiteral("unreadable");
  };
  // The number of index rows to expect after every round; the three records are alike, so one is
  // enough.
  int keysBefore = 0;
  heading(records[0], &keysBefore);
  // Each round cuts one statement later than the last. The run has fewer than 200 statements, so
  // the bound only stops a loop that would not end.
  for (int nth = 1; nth < 200; ++nth) {
    SCOPED_TRACE(testing::Message() << "statement " << nth);
    proxy.cutAt(nth);
    QVector<HeadingReplace> states;
    // The run goes on to the remaining records whatever happened to one, so a single cut can leave
    // different states.
    for (const QString &r : records) states << replaceHeadingInRecord(r, "701", oldH, newH);
    const bool cut = proxy.cut();
    // Disarmed before the checks, whose own statements must not be cut.
    proxy.disarm();
    ScriptedPrompter::instance().clear();
    // No cut means the run finished before its nth statement, so every place has been tried; all
    // three records must then be replaced.
    if (!cut) {
      EXPECT_EQ(states, QVector<HeadingReplace>(3, HeadingReplace::Replaced));
      return;
    }
    // What the run left, read over a connection of its own.
    LIB_DB_Disconnect();
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    for (int i = 0; i < 3; ++i) {
      int keys = 0;
      const QString h = heading(records[i], &keys);
      EXPECT_TRUE(h == oldH || h == newH) << i;
      // Holds both ways: a record reported replaced without the new heading fails, and so does a
      // new heading that was not reported.
      EXPECT_EQ(h == newH, states[i] == HeadingReplace::Replaced) << i;
      // The same number for either heading, so a replacement may neither lose nor double index
      // rows.
      EXPECT_EQ(keys, keysBefore) << i;
      // Put back for the next statement.
      if (h == newH) {
        // Without this the next round would find the old heading followed by $c, which counts as
        // NotFound.
        EXPECT_EQ(replaceHeadingInRecord(records[i], "701", newH, oldH), HeadingReplace::Replaced);
      }
    }
    // Further rounds would start from records in an unknown state and bury the first failure.
    if (testing::Test::HasFailure()) return;
  }
  ADD_FAILURE() << "the run never got through";
}

// The calls the dialogs hand back, and the marks.
TEST(AuthorityCalls, EachTargetTakesEachMarkedRowAndItsLink) {
  // These calls take the subfield delimiter as an argument, so a readable "$" serves here.
  const QChar d(u'$');
  // A data field with indicators and subfields, and a control field that has neither.
  const QVector<typCandidateRow> rows{{"200", " 0", u8("$a鲁迅$f1881-1936")},
                                      {"001", "", "A000000001"}};
  // Targets outside, rows inside, and for each pair first the field and then its link: 2 * 2 * 2 =
  // 8 calls.
  const auto calls = authLinkCalls({"701a", "702a"}, rows, "A1", d);
  QStringList out;
  for (const typAuthCall &c : calls)
    out << (c.kind == typAuthCall::AddField ? "field " + c.strField + " [" + c.strContent + "]"
                                            : "auth " + c.strAuMarcNo + " " + c.strField + " " +
                                                  c.strHeading);
  // The field's content is indicators and text together. The link drops the target's subfield
  // letter, 701a becoming 701, and its heading leaves out indicators and subfield codes:
  // "$a鲁迅$f1881-1936" gives "鲁迅1881-1936".
  EXPECT_EQ(out, (QStringList{u8("field 701a [ 0$a鲁迅$f1881-1936]"), u8("auth A1 701 鲁迅1881-1936"),
                              "field 701a [A000000001]", "auth A1 701 A000000001",
                              u8("field 702a [ 0$a鲁迅$f1881-1936]"), u8("auth A1 702 鲁迅1881-1936"),
                              "field 702a [A000000001]", "auth A1 702 A000000001"}));
  // The extra $4 goes into the field but stays out of the link's heading, so the link still names
  // the plain authority heading.
  const auto author = authorCalls("701", {rows[0]}, u8("$4著"), "A1", d);
  ASSERT_EQ(author.size(), 2);
  EXPECT_EQ(author[0].strContent, u8(" 0$a鲁迅$f1881-1936$4著"));
  EXPECT_EQ(author[1].strHeading, u8("鲁迅1881-1936"));

  RowMarks m;
  // The four rows include row 0, so rows 1 to 3 are the ones that can carry a mark.
  m.reset(4);
  m.mark(2);
  EXPECT_EQ(m.markedRows(), QVector<int>{2});
  // Marking row 0 marks all the other rows and never row 0 itself.
  m.mark(0);
  EXPECT_EQ(m.markedRows(), (QVector<int>{1, 2, 3}));
  EXPECT_FALSE(m.isMarked(0));
  // With one row unmarked, row 0 marks all again: it fills up and does not toggle.
  m.unmark(2);
  m.mark(0);
  EXPECT_EQ(m.markedRows(), (QVector<int>{1, 2, 3}));
}

}  // namespace
