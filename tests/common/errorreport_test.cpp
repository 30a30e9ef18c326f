/*
 * Follows a failure from the global error record to the log and the message box. LIB_WriteLogFile
 * appends to a file named after the date and records its own failures. LIB_ReportError turns the
 * record into a single box, logs the failed statement and then clears the record. The prompter
 * collects the boxes asked for, and a replaceable clock fixes the time, so both can be compared
 * exactly. The window limit at the end uses the same prompter.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/windowregistry.h"
#include "platform/gbk.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using orvelt::test::ScriptedPrompter;
using namespace orvelt;

namespace {

// The environment is read first because it sets the folders, the log's among them. Clock, paths,
// password and error record are global, so TearDown resets them for the next test.
class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    ScriptedPrompter::instance().clear();
    LIB_DB_ClearError();
  }
  void TearDown() override {
    setLogClock({});
    g_arrPath.clear();
    g_strDbPassword.clear();
    LIB_DB_ClearError();
  }
  void at(const char *when) {
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(when), "yyyy-MM-dd hh:mm:ss");
    // Captures the time by value, since the handler is called long after this method has returned.
    setLogClock([t] { return t; });
  }
  // A file that cannot be opened reads as empty. That suits a check that nothing was logged, but a
  // test that looks for absent text must first assert that the write succeeded.
  QByteArray logFile(const char *date) {
    QFile f(home.file(QStringLiteral("LOG/%1_Log.log").arg(QLatin1String(date))));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  test::TempHome home;
};

// The two times lie one second apart across midnight, so the file must be chosen by the clock at
// each write and not once at the start. Without a mode, lines are appended.
TEST_F(LogTest, LinesInGbkWithCrLfAndAFilePerDate) {
  at("2026-03-01 23:59:59");
  ASSERT_EQ(LIB_WriteLogFile("t", QString::fromUtf8("第一条")), 0);
  ASSERT_EQ(LIB_WriteLogFile("t", "second"), 0);
  at("2026-03-02 00:00:00");
  ASSERT_EQ(LIB_WriteLogFile("t", "next day"), 0);
  EXPECT_EQ(logFile("2026-03-01"),
            gbk::encode(QString::fromUtf8("2026-03-01 23:59:59;第一条\r\n"
                                          "2026-03-01 23:59:59;second\r\n")));
  EXPECT_EQ(logFile("2026-03-02"), QByteArray("2026-03-02 00:00:00;next day\r\n"));
  // Mode 1 starts the file afresh.
  ASSERT_EQ(LIB_WriteLogFile("t", "fresh", 1), 0);
  EXPECT_EQ(logFile("2026-03-02"), QByteArray("2026-03-02 00:00:00;fresh\r\n"));
}

TEST_F(LogTest, UnwritableFolderFailsWithKind1007) {
  ASSERT_TRUE(QDir(home.file("LOG")).removeRecursively());
  int beeps = 0;
  setBeepHandler([&] { ++beeps; });
  EXPECT_EQ(LIB_WriteLogFile("t", "lost"), -1);
  // The handler refers to a local counter, so it is removed as soon as the write is done.
  setBeepHandler({});
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(g_intErrKind, ErrLogWrite);
  EXPECT_EQ(g_strErrRoutine, "LIB_WriteLogFile");
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());  // the writer shows nothing
  // The reporter shows ECM002 for it and clears the record.
  LIB_ReportError();
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text, "CM002");
  EXPECT_EQ(g_intErrKind, ErrNone);
  EXPECT_EQ(g_strErrText, "");
}

TEST_F(LogTest, PasswordIsMaskedInTheLog) {
  at("2026-03-01 10:00:00");
  g_strDbPassword = "Pa55word";
  ASSERT_EQ(LIB_WriteLogFile("t", "connect user/Pa55word failed"), 0);
  EXPECT_FALSE(logFile("2026-03-01").contains("Pa55word"));
}

TEST_F(LogTest, ControlCharactersOtherThanMarcsOwnAreWrittenAsTheirCodes) {
  at("2026-03-01 10:00:00");
  // A UTF-16 file read as GBK: its NULs would cut the line for every reader.
  QString text = QStringLiteral("MARC|0");
  text += QChar(0);
  text += QStringLiteral("1");
  text += QChar(0x1F);
  text += QStringLiteral("a");
  text += QChar(0x1E);
  text += QChar(0x1D);
  text += QChar(0x07);
  ASSERT_EQ(LIB_WriteLogFile("t", text), 0);
  const QByteArray line = logFile("2026-03-01");
  EXPECT_FALSE(line.contains('\0'));
  // The NUL becomes the four characters \x00 and the "1" after it is the text's own. The
  // separators 1F, 1E and 1D pass unchanged, while 07 is written as its code. The literal is split
  // after \x1f because the compiler would otherwise read the "a" as a further hex digit.
  EXPECT_EQ(line, QByteArray("2026-03-01 10:00:00;MARC|0\\x001\x1f"
                             "a\x1e\x1d\\x07\r\n"));
}

// The first three fields go straight into the error record. The last is the exact request text,
// which is a message code such as CM010 where no special wording applies.
struct ReportCase {
  int kind;
  int oraNo;
  const char *text;
  const char *shown;  // request text of the one box shown
};

TEST_F(LogTest, ReporterMessageTable) {
  // For number 1 the constraint name picks the message. Some names begin with another one, such as
  // PK_ORDER and PK_ORDER_CHECK, so a shorter name must not catch the longer. Case does not
  // matter, and an unknown name falls back to CM010. For 2292 the part after "_RE_" decides:
  // FK_ITEM_RE_MARC speaks of the MARC record, but FK_MARC_RE_Y gets the general CM011. For 1400
  // the table and column are shown without schema or quotes.
  const ReportCase cases[] = {
      {ErrExecute, 1, "ORA-00001: unique constraint (LIB.PK_ORDER_CHECK) violated",
       "验收记录重复，该订购号已验收!"},
      {ErrExecute, 1, "ORA-00001: unique constraint (LIB.PK_ORDER) violated", "订购号重复!"},
      {ErrExecute, 1, "ORA-00001: unique constraint (LIB.PK_READER) violated", "读者证件号重复!"},
      {ErrExecute, 1, "ORA-00001: unique constraint (LIB.PK_READER_CERT) violated",
       "读者条码号重复!"},
      {ErrExecute, 1, "ORA-00001: unique constraint (lib.pk_indi_acct) violated", "财产号重复!"},
      {ErrExecute, 1, "ORA-00001: unique constraint (LIB.PK_ASORD_CATA) violated",
       "征订目录号重复!"},
      {ErrExecute, 1, "ORA-00001: unique constraint (LIB.PK_ASORD_CATA_DETL) violated",
       "征订号重复!"},
      {ErrExecute, 1, "ORA-00001: unique constraint (LIB.PK_OTHER) violated", "CM010"},
      {ErrSelect, 54, "ORA-00054: resource busy", "该记录已经被锁定!"},
      {ErrExecute, 2292, "ORA-02292: integrity constraint (LIB.FK_X_RE_ITEM) violated",
       "该财产已经被相关记录引用!"},
      {ErrExecute, 2292, "ORA-02292: integrity constraint (LIB.FK_ITEM_RE_MARC) violated",
       "该MARC已经被相关记录引用!"},
      {ErrExecute, 2292, "ORA-02292: integrity constraint (LIB.FK_CALLNO) violated",
       "该索书号已经被相关记录引用!"},
      {ErrExecute, 2292, "ORA-02292: integrity constraint (LIB.FK_MARC_RE_Y) violated", "CM011"},
      {ErrExecute, 942, "ORA-00942: table or view does not exist", "CM012"},
      // The refusals of the data say what was refused and why.
      {ErrExecute, 1400,
       "ORA-01400: cannot insert NULL into (\"LIB\".\"MARC_TRANSFORM\".\"PUBL_CODE\")\n"
       "(PostgreSQL 23502: null value in column)",
       "数据库操作失败：必填项“MARC_TRANSFORM.PUBL_CODE”为空。详细情况已写入日志文件。"},
      {ErrExecute, 1400, "ORA-01400: cannot insert NULL into (\"LIB\".MARC_TRANSFORM.PUBL_CODE)",
       "数据库操作失败：必填项“MARC_TRANSFORM.PUBL_CODE”为空。详细情况已写入日志文件。"},
      {ErrExecute, 2291,
       "ORA-02291: integrity constraint (LIB.FK_MARC_TRANSFORM) violated - parent key not found",
       "数据库操作失败：所引用的数据不存在（FK_MARC_TRANSFORM）。详细情况已写入日志文件。"},
      {ErrExecute, 12899, "ORA-12899: value too large for column",
       "数据库操作失败：内容超出了字段的长度。详细情况已写入日志文件。"},
      {ErrExecute, 1722, "ORA-01722: invalid number",
       "数据库操作失败：应为数字的内容不是数字。详细情况已写入日志文件。"},
      {ErrConnect, 0, "could not connect", "与数据库连接失败，启动失败！"},
  };
  for (const ReportCase &c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied for each case, so that the size of 1 below counts this case's box alone.
    ScriptedPrompter::instance().clear();
    g_intErrKind = c.kind;
    g_lngErrNo = c.oraNo;
    g_strErrText = QString::fromUtf8(c.text);
    EXPECT_EQ(LIB_ReportError(), 0);
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text, QString::fromUtf8(c.shown));
    EXPECT_EQ(g_intErrKind, ErrNone);
  }
}

TEST_F(LogTest, ReporterLogsTheFailedStatementAndShowsNothingForAnEmptyRecord) {
  at("2026-03-01 10:00:00");
  int pointers = 0;
  // The pointer is restored even when there is no error to report, so a caller may invoke the
  // reporter unconditionally.
  setRestorePointerHandler([&] { ++pointers; });
  EXPECT_EQ(LIB_ReportError(), 0);
  EXPECT_EQ(pointers, 1);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_EQ(logFile("2026-03-01"), QByteArray());

  // The statement is logged on a line of its own after the error text, both with the same time.
  g_strSQL = "SELECT x FROM nowhere";
  g_intErrKind = ErrSelect;
  g_lngErrNo = 942;
  g_strErrText = "ORA-00942: table or view does not exist";
  LIB_ReportError();
  setRestorePointerHandler({});
  EXPECT_EQ(logFile("2026-03-01"), QByteArray("2026-03-01 10:00:00;ORA-00942: table or view does "
                                              "not exist\r\n2026-03-01 10:00:00;SELECT x FROM "
                                              "nowhere\r\n"));
}

// The window is registered before the limit is asked about, so it counts itself: with 18 the
// answer is no, and with 19 it is yes and one box appears. The numbers hold only if no other
// window is registered when the test begins.
TEST(WindowLimit, NineteenthWindowIsRefused) {
  ScriptedPrompter::instance().clear();
  std::vector<std::unique_ptr<QObject>> windows;
  for (int i = 0; i < 18; ++i) {
    windows.push_back(std::make_unique<QObject>());
    WindowRegistry::add(windows.back().get());
  }
  EXPECT_FALSE(blnMaxWindowsReached());
  windows.push_back(std::make_unique<QObject>());
  WindowRegistry::add(windows.back().get());
  EXPECT_TRUE(blnMaxWindowsReached());
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text,
            QString::fromUtf8("已经达到最大窗口数"));
  windows.pop_back();  // a closed window no longer counts
  EXPECT_FALSE(blnMaxWindowsReached());
  EXPECT_EQ(WindowRegistry::count(), 18);
}

}  // namespace
