// Start-up loading, the reporter on real backend errors, the reconnect
// dialogue, the operation log, the workload and the keep-alive query, on
// SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/keepalive.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/session.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using namespace orvelt;

namespace {

// A new TestDatabase is made for each test and backend. The code under test keeps its state in
// globals, so TearDown empties the ones filled here; otherwise a message table or worker number
// from one test would change what the next one sees.
class DbServicesTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // The temporary home is a member, so it exists before this call reads the environment from it.
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ScriptedPrompter::instance().clear();
    // The log file is named after the clock's date. Fixing it at 2026-05-04 is what lets logText()
    // find the file.
    setLogClock([] { return QDateTime(QDate(2026, 5, 4), QTime(9, 30, 0)); });
  }
  void TearDown() override {
    // The empty clock takes the fixed one out again, so that it does not outlast the test.
    setLogClock({});
    db.reset();
    g_arrMsg = {};
    g_arrSysPara = {};
    g_arrPath.clear();
    g_strWorkerNo.clear();
    g_strWorkstation.clear();
    g_strLocation.clear();
  }
  // Returns the texts in the order they were asked since the last clear(). A test with several
  // scenes has to clear the prompter between them, or the earlier texts are counted again.
  QStringList shown() {
    QStringList texts;
    for (const auto &a : ScriptedPrompter::instance().asked) texts << a.request.text;
    return texts;
  }
  // A missing log gives an empty string, so a contains() check fails plainly. The bytes are read
  // as Latin-1, so look only for ASCII fragments. The log is not emptied within a test: a fragment
  // must be peculiar to the step being checked.
  QString logText() {
    QFile f(home.file("LOG/2026-05-04_Log.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }
  // Uses EXPECT because ASSERT cannot return from a function with a result. After a failure the
  // test goes on, so check lngRecordCount before reading row 0.
  typSelectResult select(const QString &sql) {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(sql, r), 0) << g_strErrText.toStdString();
    return r;
  }
  // Declared before db and therefore destroyed after it.
  test::TempHome home;
  std::unique_ptr<test::TestDatabase> db;
};

TEST_P(DbServicesTest, StartUpFromAProgramHomeLoadsMessagesAndParameters) {
  // The home names the database with a scrambled password, as shipped homes do.
  const QString ini = "[LIB-DATA]\r\nLIB_SERVER=T\r\n[T]\r\nDSN=" + db->dsn() +
                      "\r\nUID=\r\nPWD=" + strScrambleText("not-used!") + "\r\n";
  QFile f(home.file("orvelt.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(ini.toLatin1());
  f.close();
  // SetUp read the environment before this file was written; only a second read picks up the new
  // server section and unscrambles its password.
  ASSERT_EQ(intReadEnvironment(), 0);
  EXPECT_EQ(g_strDbPassword, "not-used!");
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  EXPECT_EQ(varGetSysPara(99), QString("5.6.10"));
  EXPECT_FALSE(varGetSysPara(1).toString().isEmpty());
  EXPECT_EQ(varGetSysPara(142).toString().size(), 10);
  EXPECT_TRUE(strGetMsgText("ECM5042004").contains("2004"));
  // A placeholder left in the text would show that the message was returned without being filled
  // in.
  EXPECT_FALSE(strGetMsgText("ECM5042004").contains("%S"));
  // Descending codes: the first row is the highest.
  EXPECT_GT(g_arrMsg.text(0, 0), g_arrMsg.text(0, 1));
  EXPECT_TRUE(shown().isEmpty());
}

TEST_P(DbServicesTest, AFailedLoadIsReportedAndLogged) {
  // Emptied so that the statement found in the log below must come from the failing load itself.
  g_strSQL.clear();
  ASSERT_EQ(LIB_DB_Execute("DROP TABLE sys_comm_para"), 0);
  EXPECT_EQ(intLoadMsgAndSysPara(), -1);
  // The messages were loaded first, so the report already has its text.
  EXPECT_EQ(shown(), QStringList{strGetMsgText("ECM012")});
  // Without loaded messages a report can show the bare code, as CM010 and CM012 do in
  // ReporterOnRealBackendErrors. This makes sure that the comparison above was not between two
  // bare codes.
  EXPECT_NE(strGetMsgText("ECM012"), "ECM012");
  EXPECT_TRUE(logText().contains("sys_comm_para ORDER BY sys_para_code"));
  // Reporting uses up the error record, so the same failure is not reported twice.
  EXPECT_EQ(g_intErrKind, ErrNone);
}

TEST_P(DbServicesTest, ServerDateCodes) {
  // Code 0 joins date and time without a blank, 10 + 8 = 18 characters; code 9 puts a blank at
  // index 10 and so has 19.
  const QString all = varGetSysValue(0).toString();
  ASSERT_EQ(all.size(), 18) << all.toStdString();
  EXPECT_EQ(QDateTime::fromString(all, "yyyy-MM-ddhh:mm:ss").isValid(), true);
  const QString withBlank = varGetSysValue(9).toString();
  EXPECT_EQ(withBlank.size(), 19);
  EXPECT_EQ(withBlank.at(10), u' ');
  EXPECT_EQ(varGetSysValue(1).toString(), withBlank.left(10));
  EXPECT_EQ(varGetSysValue(7).toString(), withBlank.left(4));
  EXPECT_EQ(varGetSysValue(2).toString().size(), 8);
}

TEST_P(DbServicesTest, ReporterOnRealBackendErrors) {
  // These two rows are what the cases below collide with.
  ASSERT_EQ(LIB_DB_Execute("INSERT INTO marc (marc_rec_no) VALUES ('0000000001')"), 0);
  ASSERT_EQ(LIB_DB_Execute("INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code) VALUES "
                           "('0000000001', 'P1', 'B1')"),
            0);
  struct Case {
    const char *sql;
    const char *shown;
  };
  // Each statement breaks one rule alone. The first leaves out bar_code, so only P1 repeats; the
  // second has a new P2, so only B1 does. The delete fails because indi_acct still refers to the
  // record. Messages are not loaded in this test, so the general errors appear as their codes.
  const Case cases[] = {
      {"INSERT INTO indi_acct (marc_rec_no, prop_no) VALUES ('0000000001', 'P1')", "财产号重复!"},
      {"INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code) VALUES ('0000000001', 'P2', 'B1')",
       "条码号重复!"},
      {"DELETE FROM marc WHERE marc_rec_no = '0000000001'", "该MARC已经被相关记录引用!"},
      {"INSERT INTO marc (marc_rec_no) VALUES ('0000000001')", "CM010"},
      {"UPDATE no_such_table SET x = 1", "CM012"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    ScriptedPrompter::instance().clear();
    g_strSQL = c.sql;
    ASSERT_EQ(LIB_DB_Execute(g_strSQL), -1);
    LIB_ReportError();
    EXPECT_EQ(shown(), QStringList{QString::fromUtf8(c.shown)});
    EXPECT_TRUE(logText().contains(c.sql));
  }
}

TEST_P(DbServicesTest, ReconnectDialogue) {
  // The connection itself stays up; only the error globals say that it was lost. They must be set
  // again before each report, because reporting clears them.
  const auto lostConnection = [] {
    g_intErrKind = ErrExecute;
    g_lngErrNo = 3113;
    g_strErrText = "ORA-03113: end-of-file on communication channel";
  };
  const QString ask = QString::fromUtf8("网络非正常中断，重新连接数据库？");
  const QString again = QString::fromUtf8("数据库连接失败，重新连接数据库？");
  const QString done = QString::fromUtf8("数据库连接成功！");

  lostConnection();
  ScriptedPrompter::instance().answer(AnswerCancel);
  LIB_ReportError();
  EXPECT_EQ(shown(), QStringList{ask});

  ScriptedPrompter::instance().clear();
  lostConnection();
  LIB_ReportError();  // the S box defaults to OK
  EXPECT_EQ(shown(), (QStringList{ask, done}));
  EXPECT_EQ(g_intDbRet, 0);
  EXPECT_EQ(ScriptedPrompter::instance().asked[1].request.icon, PromptIcon::Information);

  // A server that stays away: OK twice, then Cancel.
  ScriptedPrompter::instance().clear();
  // Reconnecting goes by g_strDbName, so a name that cannot be reached makes every attempt fail.
  // The good name is kept to be put back at the end.
  const QString good = g_strDbName;
  g_strDbName = GetParam() == Backend::SQLite ? QStringLiteral("sqlite:/nonexistent/dir/x.db")
                                              : QStringLiteral("host=/nonexistent port=1 dbname=x");
  lostConnection();
  // The first OK answers the opening question, the next two each answer a failed attempt, and
  // Cancel answers the third failure: one "ask" and three "again".
  for (PromptAnswer a : {AnswerOk, AnswerOk, AnswerOk, AnswerCancel})
    ScriptedPrompter::instance().answer(a);
  LIB_ReportError();
  EXPECT_EQ(shown(), (QStringList{ask, again, again, again}));
  EXPECT_LT(g_intDbRet, 0);
  // The log names the lost connection, not the failed reconnects.
  EXPECT_TRUE(logText().contains("ORA-03113"));
  EXPECT_EQ(g_intErrKind, ErrNone);
  g_strDbName = good;
  // Leaves a working connection behind for TearDown.
  ASSERT_EQ(LIB_DB_Connect(), 0);
}

TEST_P(DbServicesTest, OperationLogAndWorkload) {
  // The apostrophe shows both forms: doubled in the statement text, single in the stored row.
  g_strWorkerNo = "W'01";
  g_strWorkstation = "PC-7";
  g_strLocation = "NOPE";  // not in the location table: logged as the code
  ASSERT_EQ(intWriteOperLog("20005", "0000000042"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(g_strSQL, " xt_log_detl '20005','W''01','PC-7','NOPE','0000000042','','','','',''");
  auto r = select(
      "SELECT log_type, wkr_no, computer, location_name, marc_rec_no, prop_no, "
      "log_date FROM log_detl");
  ASSERT_EQ(r.lngRecordCount, 1);
  EXPECT_EQ(r.text(0, 0), "20005");
  EXPECT_EQ(r.text(1, 0), "W'01");
  EXPECT_EQ(r.text(2, 0), "PC-7");
  EXPECT_EQ(r.text(3, 0), "NOPE");
  EXPECT_EQ(r.text(4, 0), "0000000042");
  EXPECT_EQ(r.text(5, 0), "");
  EXPECT_EQ(r.text(6, 0).size(), 10);

  ASSERT_EQ(intAddWorkerJobQty("210", 3, 6, 0), 0) << g_strErrText.toStdString();
  EXPECT_EQ(g_strSQL, "XT_wkr_job_qty '210','W''01',3,6,0");
  // The second call adds to the row of the first: 3 + 1 = 4, 6 + 2 = 8 and 0 + 12.5 = 12.5, still
  // in one record.
  ASSERT_EQ(intAddWorkerJobQty("210", 1, 2, 12.5), 0);
  r = select("SELECT kind, volume, amount FROM wkr_job_qty WHERE job_type = '210'");
  ASSERT_EQ(r.lngRecordCount, 1);
  EXPECT_EQ(r.value(0, 0).toInt(), 4);
  EXPECT_EQ(r.value(1, 0).toInt(), 8);
  EXPECT_DOUBLE_EQ(r.value(2, 0).toDouble(), 12.5);

  // A failure is left to the caller, unreported.
  ASSERT_EQ(LIB_DB_Execute("DROP TABLE log_detl"), 0);
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(intWriteOperLog("20005"), -1);
  EXPECT_NE(g_intErrKind, ErrNone);
  EXPECT_TRUE(shown().isEmpty());
}

// Texts reach the log and the workload as bound values: an apostrophe and
// a backslash are stored as they are; a NUL or a lone half of a surrogate
// pair, which no column holds as it is, is refused with its reason before
// anything is written.
TEST_P(DbServicesTest, UnusualTextsAreStoredExactlyOrRefused) {
  g_strWorkerNo = "W01";
  const struct {
    const char *name;
    QString text;
    bool stored;
  } cases[] = {
      {"apostrophes", "it's ''quoted''", true},
      {"backslashes", "a\\b\\'\\", true},
      {"a unistr look-alike", "unistr('\\4E2D')", true},
      {"NUL", QString("ab") + QChar(0) + "cd", false},
      {"a lone high half", QString("x") + QChar(0xD840), false},
      {"a lone low half", QString(QChar(0xDC00)) + "y", false},
  };
  int logged = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so the row count below speaks of this text alone.
    ASSERT_EQ(LIB_DB_Execute("DELETE FROM log_detl"), 0);
    const int result = intWriteOperLog("20005", "0000000042", {}, {}, c.text, "d2");
    // Error number and text are copied before the select, which is a database call of its own and
    // may change the globals.
    const int errNo = g_lngErrNo;
    const QString errText = g_strErrText;
    const auto r = select("SELECT data1, data2 FROM log_detl");
    if (c.stored) {
      EXPECT_EQ(result, 0) << errText.toStdString();
      ASSERT_EQ(r.lngRecordCount, 1);
      EXPECT_EQ(r.text(0, 0), c.text);
      ++logged;
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(errNo, 29275);
      EXPECT_TRUE(errText.contains(u"代理") || errText.contains(u"NUL")) << errText.toStdString();
      // The refusal must come before the insert: no row, not even one with a shortened text.
      EXPECT_EQ(r.lngRecordCount, 0);
    }
    // The workload's job type is refused alike.
    if (!c.stored) {
      EXPECT_EQ(intAddWorkerJobQty(c.text, 1, 1, 0), -1);
      EXPECT_EQ(g_lngErrNo, 29275);
    }
  }
  // Guards the table itself: exactly three of its texts must have gone through the storing branch.
  EXPECT_EQ(logged, 3);
}

TEST_P(DbServicesTest, KeepAliveBetweenAFailureAndItsReport) {
  g_strSQL = "SELECT nothing FROM no_such_table";
  // The result code is stored in the global as well, so that the keep-alive query has a complete
  // failure to preserve.
  g_intDbRet = LIB_DB_Select(g_strSQL, g_varResult);
  ASSERT_EQ(g_intDbRet, -1);
  const QString text = g_strErrText;
  // This query succeeds, yet must leave statement, result code and error record as they were. If
  // it reset them, the report that follows would have nothing to show or would log the wrong
  // statement.
  EXPECT_EQ(intKeepAliveQuery(), 0);
  EXPECT_EQ(g_strSQL, "SELECT nothing FROM no_such_table");
  EXPECT_EQ(g_intDbRet, -1);
  EXPECT_EQ(g_intErrKind, ErrSelect);
  EXPECT_EQ(g_strErrText, text);
  LIB_ReportError();
  EXPECT_EQ(shown(), QStringList{"CM012"});
  EXPECT_TRUE(logText().contains("SELECT nothing FROM no_such_table"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DbServicesTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), test::backendName);

}  // namespace
