// The call-number frame of the copy dialogs: its keys, the class-serial
// drawing and the confirmation, on SQLite and PostgreSQL, with a stand-in
// for the dialog.

#include "holdings/callno/callnumberframe.h"

#include <QFile>

#include "callnotest.h"
#include "common/dbdrawing.h"
#include "common/session.h"
#include "common/sitesettings.h"
#include "framehost.h"

using namespace orvelt::test;
using orvelt::callno::CallNumberFrameController;
using orvelt::callno::CopyDialog;

namespace {

// Presses keys on a CallNumberFrameController whose dialog is a FrameHost, and compares the box,
// the caption and the stored rows. A serial key such as F1 makes a drawing: it reads the class's
// highest serial, proposes the next one and, on PostgreSQL, keeps the row locked on a connection
// of its own. Enter then stores the call number and raises the maximum together, or leaves both as
// they were. press() is the way in; maxSerial(), callNos() and rowFree() show what came of it.
constexpr int Enter = 13, F1 = 112, F2 = 113, F3 = 114, F4 = 115, F5 = 116, F7 = 118;
// This is the shift argument for Ctrl alone; adding 1 or 4 makes another combination, which the
// group keys must ignore.
constexpr int Ctrl = 2;

// The frame keeps a pointer to host, so host is declared first and outlives it. Each test starts
// with one marc record and one serial row, group 01, type 11, class I247.5, whose maximum 0099
// makes 0100 the first proposal.
class Frame : public CallNoDb {
 public:
  void SetUp() override {
    CallNoDb::SetUp();
    setSeparators("-");
    g_strWorkerNo = QStringLiteral("ROOT");
    g_strWorkstation = QStringLiteral("WS1");
    exec("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000001', '11')");
    exec("INSERT INTO max_class_serial VALUES ('01', '11', '1', 'I247.5', NULL, '0099', NULL)");
    makeFrame(CopyDialog::CreateItem);
  }
  void TearDown() override {
    // The frame goes before the database, since it may still hold a drawing. The lock limit is put
    // back because a FrameLocks test lowers it.
    frame.reset();
    setDbLockLimitMs(10000);
    g_strWorkerNo.clear();
    CallNoDb::TearDown();
  }
  void makeFrame(CopyDialog d) {
    // The old frame is destroyed first because it points to host, which the next line replaces
    // with a fresh one.
    frame.reset();
    host = FrameHost();
    frame = std::make_unique<CallNumberFrameController>(d, &host);
    frame->m_strDocType = QStringLiteral("11");
    frame->m_strMarcNo = QStringLiteral("0000000001");
    frame->setAuthorBrowserOpener(
        [this](QWidget *, const QString &callNo, int mode, const QString &text) {
          browsed << QStringLiteral("%1|%2|%3").arg(callNo).arg(mode).arg(text);
        });
    frame->Form_Load();
  }
  // Types the text into the box and presses the key; the box afterwards.
  QString press(const char *text, int key, int shift = 0) {
    // The text is set without calling txtCallNoEdit_Change(), so only the key handler acts on it.
    host.text = QString::fromUtf8(text);
    frame->txtCallNoEdit_KeyDown(key, shift);
    return host.text;
  }
  static QString maxSerial(const char *cls = "I247.5", const char *grp = "01") {
    const QStringList r = rows(QStringLiteral("SELECT max_serial FROM max_class_serial WHERE "
                                              "cls_no = '%1' AND grp_code = '%2'")
                                   .arg(QString::fromUtf8(cls), QString::fromUtf8(grp)));
    // A missing row reads as <no row> and a NULL as ~, so the two cannot be confused.
    return r.value(0, QStringLiteral("<no row>"));
  }
  static QStringList callNos() {
    return rows(QStringLiteral("SELECT call_no FROM call_no_lst ORDER BY call_no"));
  }
  // Tests call this with the frame already made, so its keys have to read the rule set from the
  // file each time.
  void setSite(const char *variant) {
    QFile f(strSiteIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("[Site]\r\nSiteVariant=") + variant + "\r\n");
  }
  bool pg() const { return GetParam() == Backend::PostgreSQL; }
  // Whether another session can lock the class-serial row at once.
  bool rowFree(const char *cls = "I247.5") {
    // The check needs a session of its own, as a session is not blocked by its own lock. NOWAIT
    // makes the query fail at once on PostgreSQL; on SQLite it is a plain read, so it succeeds
    // there even during a drawing.
    orvelt::db::Error e;
    auto other = orvelt::db::Connection::open(db->dsn(), g_strDbUser, g_strDbPassword, &e);
    EXPECT_TRUE(other) << e.text.toStdString();
    if (!other) return false;
    other->begin();
    orvelt::db::Rows r;
    const bool ok = other->query(
        QStringLiteral("SELECT 1 FROM max_class_serial WHERE cls_no = '%1'%2")
            .arg(QString::fromUtf8(cls), pg() ? QStringLiteral(" FOR UPDATE NOWAIT") : QString()),
        r);
    // Gives back the lock that this check itself has just taken.
    other->rollback();
    return ok;
  }

  FrameHost host;
  std::unique_ptr<CallNumberFrameController> frame;
  QStringList browsed;
};

TEST_P(Frame, SerialKeysProposeTheNextSerial) {
  const struct {
    const char *max, *postfix, *expected;
  } cases[] = {
      {"0099", nullptr, "I247.5-0100"},
      {"999", nullptr, "I247.5-1000"},
      {"A12", nullptr, "I247.5-A13"},
      {"0099", "A", "I247.5-0100A"},
      // No digit to raise: the postfix alone.
      {"12A", "X", "I247.5-X"},
      {"", "X", "I247.5-X"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.max);
    // An empty max is stored as NULL, and the frame has to read it back as an empty text.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE max_class_serial SET max_serial = %1, "
                                            "postfix = %2")
                                 .arg(*c.max ? strSqlQuote(c.max) : QStringLiteral("NULL"),
                                      c.postfix ? strSqlQuote(c.postfix) : QStringLiteral("NULL"))),
              0);
    // The digits at the end are raised and keep their width: 0099 gives 0100, A12 gives A13, and
    // 999 grows to 1000. The postfix follows, so 0099 with A gives 0100A.
    EXPECT_EQ(press("i247.5-", F1), QString::fromUtf8(c.expected));
    EXPECT_TRUE(frame->m_blnSerialDrawn);
    EXPECT_EQ(frame->m_strMaxSerial, QString::fromUtf8(c.max));
    EXPECT_EQ(frame->strCls, "I247.5");
    EXPECT_EQ(frame->m_strSerialGroup, "01");
    EXPECT_EQ(frame->blnDrawingHeld(), pg());
    // Ends the drawing. On PostgreSQL the next UPDATE would otherwise wait for the row that the
    // frame still has locked.
    frame->optMode_Click();
  }
  EXPECT_EQ(host.caption, QString::fromUtf8("分配索书号      第一组"));
}

TEST_P(Frame, KeysWithoutSeparatorOnlyUpperCase) {
  for (int key : {F1, F2, F3, F5}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(press("i247.5 ", key), "I247.5 ");
  }
  // F4 trims the box; the other keys leave the blank at the end as typed.
  EXPECT_EQ(press(" i247.5 ", F4), "I247.5");
  EXPECT_FALSE(frame->m_blnSerialDrawn);
  EXPECT_TRUE(shown().isEmpty());
}

TEST_P(Frame, MissingClassIsAddedOnRequest) {
  const QString question = QString::fromUtf8(
      "未检索到第一组 中图法 中文图书 TP3类的最大号\r\n是否在分类种次表中新增该分类？");
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  EXPECT_EQ(press("TP3-", F1), "TP3-");
  EXPECT_EQ(shown(), QStringList{question});
  EXPECT_EQ(maxSerial("TP3"), "<no row>");

  // Added: the same key draws its first serial, asking once.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  EXPECT_EQ(press("TP3-", F1), "TP3-1");
  EXPECT_EQ(shown(), QStringList{question});
  EXPECT_TRUE(frame->m_blnSerialDrawn);
  // The new row starts at 0, so 1 is proposed; the row itself stays at 0 until Enter.
  EXPECT_EQ(frame->m_strMaxSerial, "0");
  EXPECT_EQ(frame->blnDrawingHeld(), pg());
  // Confirmed, the serial is the class's maximum and the box is cleared
  // for the next copy.
  press("TP3-1", Enter);
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(maxSerial("TP3"), "1");
  EXPECT_EQ(callNos(), (QStringList{"TP3-1"}));
}

// Return on the question, as a cataloguer answers it, is its default: the
// class is added and its first serial drawn, so the key is not asked again.
TEST_P(Frame, TheMissingClassQuestionDefaultsToAddingIt) {
  // No answer is queued, so the prompter gives the question's own default.
  EXPECT_EQ(press("TP3-", F1), "TP3-1");
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.defaultAnswer, orvelt::AnswerOk);
  EXPECT_EQ(maxSerial("TP3"), "0");
  EXPECT_TRUE(frame->m_blnSerialDrawn);
}

// The class added, yet the drawing's query still finds no row (stored
// under another key): nothing is asked a second time and the box stays.
TEST_P(Frame, AnAddedClassThatIsNotFoundIsNotOfferedTwice) {
  // Both triggers move the new row to group 99. PostgreSQL changes it before it is stored; SQLite
  // cannot assign to NEW, so its trigger updates the row afterwards.
  exec(pg() ? "CREATE OR REPLACE FUNCTION test_regroup() RETURNS trigger LANGUAGE plpgsql AS "
              "'BEGIN NEW.grp_code := ''99''; RETURN NEW; END'"
            : "CREATE TRIGGER test_regroup AFTER INSERT ON max_class_serial BEGIN UPDATE "
              "max_class_serial SET grp_code = '99' WHERE rowid = NEW.rowid; END");
  if (pg())
    exec(
        "CREATE TRIGGER test_regroup BEFORE INSERT ON max_class_serial FOR EACH ROW EXECUTE "
        "FUNCTION test_regroup()");
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  EXPECT_EQ(press("TP3-", F1), "TP3-");
  EXPECT_EQ(shown().size(), 1);
  EXPECT_FALSE(frame->m_blnSerialDrawn);
  EXPECT_EQ(maxSerial("TP3", "99"), "0");
}

TEST_P(Frame, GroupKeysAndTheirCaptions) {
  exec("INSERT INTO max_class_serial VALUES ('04', '11', '1', 'I247.5', NULL, '03', NULL)");
  exec("INSERT INTO max_class_serial VALUES ('15', '11', '1', 'I247.5', NULL, '7', NULL)");
  EXPECT_EQ(press("I247.5-", F7), "I247.5-04");
  EXPECT_EQ(frame->m_strSerialGroup, "04");
  EXPECT_EQ(host.caption, QString::fromUtf8("回溯   第四组"));
  // Ctrl+5 draws in group 15, whose maximum 7 gives 8, while F7 took group 04 and gave 04 from 03.
  EXPECT_EQ(press("I247.5-", '5', Ctrl), "I247.5-8");
  EXPECT_EQ(frame->m_strSerialGroup, "15");
  // Not the Ctrl keys: nothing happens, and the box keeps the key.
  for (int shift : {Ctrl | 1, Ctrl | 4}) EXPECT_FALSE(frame->txtCallNoEdit_KeyDown('5', shift));
  EXPECT_FALSE(frame->txtCallNoEdit_KeyDown(96 + 5, Ctrl));  // keypad 5
  EXPECT_EQ(frame->m_strSerialGroup, "15");

  makeFrame(CopyDialog::ItemEdit);
  EXPECT_EQ(press("I247.5-", F7), "I247.5-04");
  EXPECT_EQ(host.caption, QString::fromUtf8("分配索书号      分组:第四组"));
  EXPECT_EQ(press("I247.5-", F1), "I247.5-0100");
  EXPECT_EQ(host.caption, QString::fromUtf8("分配索书号      分组:第一组"));

  // A group the table lacks: only the remembered group changes.
  exec("DELETE FROM cls_group WHERE grp_code = '04'");
  // The groups are held in memory, so the delete is not noticed until the codes are loaded again.
  ASSERT_EQ(intLoadBaseCodes(), 0);
  host.caption.clear();
  // Ends the drawing left by F1, so that m_blnSerialDrawn below speaks for F7 alone.
  frame->optMode_Click();
  EXPECT_EQ(press("I247.5-", F7), "I247.5-");
  EXPECT_EQ(frame->m_strSerialGroup, "04");
  EXPECT_TRUE(host.caption.isEmpty());
  EXPECT_FALSE(frame->m_blnSerialDrawn);
}

TEST_P(Frame, ClassToLastSeparatorForF1Only) {
  exec("INSERT INTO max_class_serial VALUES ('01', '11', '1', 'I247.5-Z12', NULL, '5', NULL)");
  exec("INSERT INTO max_class_serial VALUES ('02', '11', '1', 'I247.5', NULL, '3', NULL)");
  setSite("ClassToLastSeparator");
  // F1 cuts the class at the last separator and finds I247.5-Z12 with maximum 5. F5 still cuts at
  // the first, looks up I247.5 in group 02 with maximum 3, and drops Z12 from the box.
  EXPECT_EQ(press("I247.5-Z12-", F1), "I247.5-Z12-6");
  EXPECT_EQ(frame->strCls, "I247.5-Z12");
  EXPECT_EQ(press("I247.5-Z12-", F5), "I247.5-4");
  EXPECT_EQ(frame->strCls, "I247.5");
}

TEST_P(Frame, PerAuthorSerial) {
  const struct {
    const char *name;
    std::vector<const char *> taken;
    const char *expected;
  } cases[] = {
      {"Free", {}, "I247.5-Z123"},
      {"TakenWithOne", {"I247.5-Z123", "I247.5-Z123-1"}, "I247.5-Z123-2"},
      // I247.5-Z123-12 begins with I247.5-Z123-1: that serial is taken too.
      {"BeginsWith", {"I247.5-Z123", "I247.5-Z123-12"}, "I247.5-Z123-2"},
      {"OtherNumbersBeside", {"I247.5-Z1234"}, "I247.5-Z123-1"},
  };
  // A number counts as taken when a stored one begins with it. Z1234 therefore blocks Z123,
  // although Z123 itself is not stored, and the first free serial, 1, is added.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM call_no_lst");
    for (const char *no : c.taken)
      ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO call_no_lst (call_no, marc_rec_no) "
                                              "VALUES (%1, '0000000001')")
                                   .arg(strSqlQuote(no))),
                0);
    EXPECT_EQ(press(" i247.5-z123 ", F4), QString::fromUtf8(c.expected));
  }
  EXPECT_EQ(frame->strCls, "");
}

TEST_P(Frame, AuthorAndCutterKeys) {
  frame->strAuthor = QString::fromUtf8("王小明");
  frame->strAuthorPY = QStringLiteral("WANG XIAO MING");
  frame->strCNCart = QStringLiteral("SMITH");
  frame->strMarcType = QStringLiteral("C");
  EXPECT_EQ(press("i247.5-", F2), "I247.5-W325");
  // F3 uses strCNCart and replaces what follows the separator, so W325 gives way to S66.
  EXPECT_EQ(press("I247.5-W325", F3), "I247.5-S66");
  // A number that cannot be formed leaves the box as it was.
  setSite("AuthCode");
  frame->strAuthor = QString::fromUtf8("单田芳");
  frame->strAuthorPY = QStringLiteral("SHAN TIAN FANG");
  EXPECT_EQ(press("I247.5-X", F2), "I247.5-X");
  EXPECT_TRUE(shown().isEmpty());
}

TEST_P(Frame, LetterMarkMarksAndTheAuthorCheck) {
  setSite("LetterMark");
  frame->strAuthor = QString::fromUtf8("王小明");
  frame->strAuthorPY = QStringLiteral("WANG XIAO MING");
  frame->strMarcType = QStringLiteral("C");
  // Under this rule set the mark gets a serial of its own, chosen from the stored numbers: 1 at
  // first, then 2 once I247.5-CW-1 is stored.
  EXPECT_EQ(press("I247.5-", F2), "I247.5-CW-1");
  exec("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I247.5-CW-1', '0000000001')");
  EXPECT_EQ(press("I247.5-", F2), "I247.5-CW-2");
  // Types 03 and 05 put JA and KO in place of the author's mark.
  frame->m_strDocType = QStringLiteral("03");
  EXPECT_EQ(press("I247.5-", F2), "I247.5-JA-1");
  frame->m_strDocType = QStringLiteral("05");
  EXPECT_EQ(press("I247.5-", F2), "I247.5-KO-1");
  EXPECT_TRUE(browsed.isEmpty());

  // Another record under the same author heading already numbered so: the
  // browser opens on the author search and the box keeps its text.
  exec("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000002', '11')");
  exec("INSERT INTO marc_idx VALUES ('0000000002', '03', '701a', '王小明')");
  exec("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I247.5-KO-7', '0000000002')");
  // The mark is in the box but gets no serial; the browser is opened instead, with an empty call
  // number, mode 2 and the heading.
  EXPECT_EQ(press("I247.5-", F2), "I247.5-KO");
  EXPECT_EQ(browsed, QStringList{QString::fromUtf8("|2|王小明")});
  // The same heading under a USMARC record's fields is another author.
  frame->strMarcType = QStringLiteral("U");
  browsed.clear();
  EXPECT_EQ(press("I247.5-", F2), "I247.5-KO-1");
  EXPECT_TRUE(browsed.isEmpty());
}

TEST_P(Frame, ConfirmationStoresTheNumberAndRaisesTheMaximum) {
  const struct {
    const char *name, *variant, *max, *typed, *expectedMax;
  } cases[] = {
      {"Drawn", "Standard", "0099", nullptr, "0100"},
      {"TypedBelowKeepsTheMaximum", "Standard", "0099", "I247.5-0098", "0099"},
      {"TypedAbove", "Standard", "0099", "I247.5-0150", "0150"},
      {"Postfix", "Standard", "11", "I247.5-12A", "12"},
      {"PerAuthorSerial", "Standard", "11", "I247.5-12-1", "12"},
      {"ThreeDash", "SerialAfterThreeDash", "3-11", "I247.5-3-12", "3-12"},
      {"ThreeDashUnderTheDefault", "Standard", "3-11", "I247.5-3-12", "3"},
      // Typed over into another class: stored, the maximum left alone.
      {"OtherClass", "Standard", "0099", "TP3-0500", "0099"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    setSite(c.variant);
    exec("DELETE FROM call_no_lst");
    ASSERT_EQ(
        LIB_DB_Execute(
            QStringLiteral("UPDATE max_class_serial SET max_serial = %1").arg(strSqlQuote(c.max))),
        0);
    // Each case draws first, because a number typed without a drawing leaves the maximum alone.
    press("I247.5-", F1);
    ASSERT_TRUE(frame->m_blnSerialDrawn);
    // Only the serial part matters for the maximum: 12A and 12-1 both count as 12.
    // SerialAfterThreeDash keeps 3-12 together, while Standard stops at the next separator and
    // stores 3.
    const QString number = c.typed ? QString::fromUtf8(c.typed) : host.text;
    host.reloads = 0;
    press(number.toUtf8().constData(), Enter);
    EXPECT_EQ(host.reloads, 1);
    EXPECT_TRUE(host.text.isEmpty());
    EXPECT_EQ(callNos(), QStringList{number});
    EXPECT_EQ(maxSerial(), QString::fromUtf8(c.expectedMax));
    EXPECT_FALSE(frame->m_blnSerialDrawn);
    EXPECT_FALSE(frame->blnDrawingHeld());
    EXPECT_TRUE(rowFree());
  }
  EXPECT_EQ(host.caption, QString::fromUtf8("回溯"));
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_EQ(rows(QStringLiteral("SELECT call_no, cls_id, lend_grd, circ_type_code, marc_rec_no, "
                                "val1 FROM call_no_lst")),
            QStringList{"TP3-0500|1|A|11|0000000001|0"});
  // The log is not emptied between the cases, so its eight rows are one addition per case.
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM log_detl WHERE log_type = '20011' AND "
                                "marc_rec_no = '0000000001'")),
            QStringList{"8"});
  // The work count is kept in a single row whose kind goes up with each addition.
  EXPECT_EQ(rows(QStringLiteral("SELECT kind FROM wkr_job_qty WHERE job_type = '211'")),
            QStringList{"8"});
}

TEST_P(Frame, RaiseGoesToTheGroupDrawnIn) {
  EXPECT_EQ(press("I247.5-", F1), "I247.5-0100");
  // A group key whose group is missing changes the remembered group only.
  exec("DELETE FROM cls_group WHERE grp_code = '04'");
  ASSERT_EQ(intLoadBaseCodes(), 0);
  press("I247.5-0100", F7);
  EXPECT_EQ(frame->m_strSerialGroup, "04");
  // The drawing remembers the group it was made in. Using m_strSerialGroup here would look for
  // group 04, which has no row for the class, and miss the maximum in group 01.
  press("I247.5-0100", Enter);
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_EQ(callNos(), QStringList{"I247.5-0100"});
  EXPECT_EQ(maxSerial(), "0100");
}

TEST_P(Frame, DuplicateStoresNothingAndFreesTheRow) {
  // The proposal comes from max_class_serial alone, so a number already in call_no_lst is noticed
  // only at Enter.
  exec("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I247.5-0100', '0000000001')");
  EXPECT_EQ(press("I247.5-", F1), "I247.5-0100");
  EXPECT_EQ(press("I247.5-0100", Enter), "I247.5-0100");
  EXPECT_EQ(shown(), QStringList{QString::fromUtf8("索书号重复!")});
  EXPECT_EQ(maxSerial(), "0099");
  // The flag outlives the lock, so a later Enter with another number still deals with the maximum.
  EXPECT_TRUE(frame->m_blnSerialDrawn);
  EXPECT_EQ(host.reloads, 0);
  EXPECT_TRUE(rowFree());
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM log_detl")), QStringList{"0"});
}

TEST_P(Frame, WithoutADrawingOnlyTheNumberIsWritten) {
  press("I247.5-0100", Enter);
  EXPECT_EQ(callNos(), QStringList{"I247.5-0100"});
  // 0100 is above 0099, yet without a drawing no maximum is raised.
  EXPECT_EQ(maxSerial(), "0099");
  // Enter on an empty box still confirms: the empty number is refused.
  ScriptedPrompter::instance().clear();
  host.caption.clear();
  press("", Enter);
  // The caption changes before the number is checked, so it is set even though the empty number is
  // refused.
  EXPECT_EQ(host.caption, QString::fromUtf8("回溯"));
  EXPECT_EQ(shown().size(), 1);
  EXPECT_EQ(callNos(), QStringList{"I247.5-0100"});
}

TEST_P(Frame, ModifyKeepsOrRenamesTheNumber) {
  exec(
      "INSERT INTO call_no_lst (call_no, cls_id, lend_grd, circ_type_code, marc_rec_no) VALUES "
      "('I247.5-0001', '2', 'B', '00', '0000000001')");
  makeFrame(CopyDialog::ItemEdit);
  frame->m_strCallNo = QStringLiteral("I247.5-0001");
  // host.mode is the chosen operation: 0 adds, 1 modifies and 2 deletes.
  host.mode = 1;
  // The copy editor needs an entry chosen.
  press("I247.5-0001", Enter);
  EXPECT_EQ(host.caption, QString::fromUtf8("分配索书号"));
  EXPECT_EQ(host.reloads, 0);
  host.chosen = true;
  host.chosenText = QStringLiteral("I247.5-0001");
  // The number stays the same, but the other fields are still rewritten: 2, B and 00 become 1, A
  // and 11.
  press("I247.5-0001", Enter);
  EXPECT_EQ(rows(QStringLiteral("SELECT call_no, cls_id, lend_grd, circ_type_code FROM "
                                "call_no_lst")),
            QStringList{"I247.5-0001|1|A|11"});
  press("I247.5-0002", Enter);
  EXPECT_EQ(callNos(), QStringList{"I247.5-0002"});
  EXPECT_EQ(frame->m_strCallNo, "I247.5-0002");
  // Both confirmations are logged; data2 holds the old number and is NULL when the number did not
  // change.
  EXPECT_EQ(rows(QStringLiteral("SELECT data1, data2 FROM log_detl WHERE log_type = '20018' "
                                "ORDER BY data1")),
            (QStringList{"I247.5-0001|~", "I247.5-0002|I247.5-0001"}));
  EXPECT_EQ(host.reloads, 2);
}

TEST_P(Frame, DeleteAfterADrawingKeepsTheFlag) {
  exec("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I247.5-0001', '0000000001')");
  EXPECT_EQ(press("I247.5-", F1), "I247.5-0100");
  host.mode = 2;
  press("I247.5-0001", Enter);
  EXPECT_TRUE(callNos().isEmpty());
  // The delete ends the lock but not the drawing's memory, so the add below can still raise the
  // row it was made from.
  EXPECT_TRUE(frame->m_blnSerialDrawn);
  EXPECT_TRUE(rowFree());
  EXPECT_EQ(rows(QStringLiteral("SELECT data1 FROM log_detl WHERE log_type = '20019'")),
            QStringList{"I247.5-0001"});
  // A later add raises the row that was drawn.
  host.mode = 0;
  press("I247.5-0100", Enter);
  EXPECT_EQ(callNos(), QStringList{"I247.5-0100"});
  EXPECT_EQ(maxSerial(), "0100");
  // A number a copy carries cannot be deleted.
  exec(
      "INSERT INTO indi_acct (marc_rec_no, prop_no, call_no) VALUES ('0000000001', 'P1', "
      "'I247.5-0100')");
  host.mode = 2;
  ScriptedPrompter::instance().clear();
  press("I247.5-0100", Enter);
  EXPECT_EQ(shown(), QStringList{QString::fromUtf8("该索书号已经被相关记录引用!")});
  EXPECT_EQ(callNos(), QStringList{"I247.5-0100"});
}

TEST_P(Frame, StaleMaximumIsRefusedAndRolledBack) {
  EXPECT_EQ(press("I247.5-", F1), "I247.5-0100");
  // The drawing's row freed (a delete), then taken elsewhere.
  host.mode = 2;
  // No such number is stored; the delete is there for its side effect, freeing the row so that the
  // next line can change it.
  press("I247.5-9999", Enter);
  // Plays the part of another station: the row now holds 0100, while the frame still remembers
  // 0099. Raising the maximum has to notice the difference and refuse.
  exec("UPDATE max_class_serial SET max_serial = '0100'");
  host.mode = 0;
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(press("I247.5-0100", Enter), "I247.5-0100");
  EXPECT_EQ(shown(), QStringList{strGetMsgText(QStringLiteral("EBM750"))});
  EXPECT_TRUE(callNos().isEmpty());
  EXPECT_TRUE(frame->m_blnSerialDrawn);
  // The number and its log entry belong to one transaction with the raise, so neither is left.
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM log_detl WHERE log_type = '20011'")),
            QStringList{"0"});
}

// A rename whose raise is refused is undone: the copy keeps its number.
TEST_P(Frame, RefusedRenameLeavesTheCopysNumber) {
  exec("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I247.5-0001', '0000000001')");
  makeFrame(CopyDialog::ItemEdit);
  frame->m_strCallNo = QStringLiteral("I247.5-0001");
  EXPECT_EQ(press("I247.5-", F1), "I247.5-0100");
  host.mode = 2;
  host.chosen = true;
  host.chosenText = QStringLiteral("I247.5-9999");
  press("I247.5-9999", Enter);  // frees the row, keeps the drawn flag
  ASSERT_TRUE(frame->m_blnSerialDrawn);
  exec("UPDATE max_class_serial SET max_serial = '0100'");
  host.mode = 1;
  host.chosenText = QStringLiteral("I247.5-0001");
  ScriptedPrompter::instance().clear();
  press("I247.5-0100", Enter);
  EXPECT_EQ(shown(), QStringList{strGetMsgText(QStringLiteral("EBM750"))});
  EXPECT_EQ(callNos(), QStringList{"I247.5-0001"});
  // m_strCallNo may change only with a rename that went through; otherwise the frame would name a
  // number that is not stored.
  EXPECT_EQ(frame->m_strCallNo, "I247.5-0001");
}

TEST_P(Frame, RightRefused) {
  g_strWorkerNo = QStringLiteral("W9");
  g_arrRights = {};
  press("I247.5-0100", Enter);
  EXPECT_EQ(shown(), QStringList{strGetMsgText(QStringLiteral("ECM5042007"))});
  // The right is checked first, before the caption is set.
  EXPECT_TRUE(host.caption.isEmpty());
  EXPECT_TRUE(callNos().isEmpty());
}

TEST_P(Frame, BoxHandlers) {
  host.text = QStringLiteral("TP312");
  frame->txtCallNoEdit_Change();
  EXPECT_TRUE(host.confirmEnabled);
  EXPECT_EQ(host.circRow, intCircTypeIndex(QStringLiteral("12")));
  host.text.clear();
  frame->txtCallNoEdit_Change();
  EXPECT_FALSE(host.confirmEnabled);
  host.text = QStringLiteral(" tp3 ");
  frame->txtCallNoEdit_LostFocus();
  EXPECT_EQ(host.text, "TP3");
  // The menu's items run the keys.
  host.text = QStringLiteral("I247.5-");
  frame->F_Click(1);
  EXPECT_EQ(host.text, "I247.5-0100");
}

TEST_P(Frame, DrawingEndsWhereItShould) {
  const struct {
    const char *name;
    // Each act ends the drawing in its own way; the fixture is handed in because the lambdas are
    // stored without capturing it.
    std::function<void(Frame *)> act;
  } cases[] = {
      {"OperationButton", [](Frame *t) { t->frame->optMode_Click(); }},
      {"Closing", [](Frame *t) { t->frame->Form_Unload(); }},
      {"Chooser",
       [](Frame *t) {
         t->frame->setChooserOpener(
             [t](QWidget *, const QString &, const QString &, const QString &) {
               // Its row commands would otherwise wait on our lock.
               EXPECT_TRUE(t->rowFree());
               return QStringLiteral("I247.5-0007");
             });
         t->frame->cmdClsMan_Click();
         EXPECT_EQ(t->host.text, "I247.5-0007");
       }},
      {"AnotherDrawing",
       [](Frame *t) {
         FrameHost other;
         // Only one drawing is held at a time, so the second frame's F1 ends the first drawing; it
         // gets 0100 again as nothing was confirmed. The second frame is destroyed with the
         // lambda's end, which frees the row before the check below.
         CallNumberFrameController second(CopyDialog::ItemEdit, &other);
         second.m_strDocType = QStringLiteral("11");
         other.text = QStringLiteral("I247.5-");
         second.txtCallNoEdit_KeyDown(F1, 0);
         EXPECT_EQ(other.text, "I247.5-0100");
         EXPECT_FALSE(t->frame->blnDrawingHeld());
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    makeFrame(CopyDialog::CreateItem);
    press("I247.5-", F1);
    EXPECT_EQ(frame->blnDrawingHeld(), pg());
    // On SQLite nothing is held while the user types, so the row is free there even now.
    EXPECT_EQ(rowFree(), !pg());
    c.act(this);
    EXPECT_FALSE(frame->blnDrawingHeld());
    EXPECT_TRUE(rowFree());
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, Frame, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

// What only PostgreSQL holds: the row across typing, on a connection of its
// own, for no longer than the lock limit when another waits.
class FrameLocks : public Frame {};

TEST_P(FrameLocks, MainConnectionCommitsDoNotEndTheDrawing) {
  press("I247.5-", F1);
  // PostgreSQL drops row locks when their transaction ends. The commit and the rollback here would
  // free the row if the drawing shared the main connection.
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  exec("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('TP3-1', '0000000001')");
  ASSERT_EQ(LIB_DB_CommitTrans(), 0);
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  LIB_DB_Rollback();
  EXPECT_TRUE(frame->blnDrawingHeld());
  EXPECT_FALSE(rowFree());
  press("I247.5-0100", Enter);
  EXPECT_EQ(callNos(), (QStringList{"I247.5-0100", "TP3-1"}));
  EXPECT_EQ(maxSerial(), "0100");
}

TEST_P(FrameLocks, WaitPastTheLimitSaysTheClassIsInUse) {
  // Keeps the wait short; the other session holds the row until its rollback, so each attempt
  // before that must run into the limit.
  setDbLockLimitMs(200);
  orvelt::db::Error e;
  auto other = orvelt::db::Connection::open(db->dsn(), g_strDbUser, g_strDbPassword, &e);
  ASSERT_TRUE(other);
  other->begin();
  orvelt::db::Rows r;
  ASSERT_TRUE(other->query(QStringLiteral("SELECT 1 FROM max_class_serial FOR UPDATE"), r));
  EXPECT_EQ(press("I247.5-", F1), "I247.5-");
  EXPECT_EQ(shown(), QStringList{strGetMsgText(QStringLiteral("EBM751"))});
  EXPECT_FALSE(frame->m_blnSerialDrawn);
  EXPECT_FALSE(frame->blnDrawingHeld());
  // The main connection's own statements are limited as well.
  EXPECT_LT(LIB_DB_Execute(QStringLiteral("UPDATE max_class_serial SET postfix = 'X'")), 0);
  EXPECT_EQ(g_lngErrNo, 54);
  other->rollback();
  EXPECT_EQ(press("I247.5-", F1), "I247.5-0100");
}

TEST_P(FrameLocks, LostDrawingConnectionIsReportedAndReplaced) {
  press("I247.5-", F1);
  const int pid = intDrawingBackendPid();
  ASSERT_GT(pid, 0);
  // The main connection ends the drawing's session from outside. The frame finds out at Enter and
  // must then store nothing, as the lock that kept 0100 for it is gone.
  ASSERT_EQ(LIB_DB_Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)), 0);
  EXPECT_EQ(press("I247.5-0100", Enter), "I247.5-0100");
  EXPECT_EQ(shown(), QStringList{strGetMsgText(QStringLiteral("EBM752"))});
  EXPECT_TRUE(callNos().isEmpty());
  EXPECT_EQ(maxSerial(), "0099");
  // The next drawing opens a connection of its own again.
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(press("I247.5-", F1), "I247.5-0100");
  EXPECT_NE(intDrawingBackendPid(), pid);
  press("I247.5-0100", Enter);
  EXPECT_EQ(callNos(), QStringList{"I247.5-0100"});
  EXPECT_TRUE(shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameLocks, testing::Values(Backend::PostgreSQL), backendName);

}  // namespace
