// The main window against a real database: the keep-alive tick and the
// closing log row.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "common/db.h"
#include "common/keepalive.h"
#include "common/session.h"
#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

// Each case gets its own TestDatabase for the backend it runs with; db is a member so that it
// outlives the window built in the test body.
class MainWindowDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    orvelt::userSettings()->clear();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
    // The closing log row is later looked up by this worker number.
    g_strWorkerNo = QStringLiteral("W1");
  }
  void TearDown() override {
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
  }
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

TEST_P(MainWindowDb, KeepAliveTickLeavesTheFailingOperationsStatementAndError) {
  frmMain w;
  w.pInitialize();
  ASSERT_EQ(intKeepAliveQuery(), 0);  // the query itself works on this backend
  // A failing statement fills the shared error state, as an operation does that has failed but not
  // yet reported; the tick must leave that state alone.
  g_strSQL = QStringLiteral("SELECT no_such_column FROM lib_worker");
  g_intDbRet = LIB_DB_Select(g_strSQL, g_varResult);
  ASSERT_LT(g_intDbRet, 0);
  const DbSharedState before = saveDbSharedState();
  ASSERT_EQ(before.intErrKind, ErrSelect);
  ASSERT_FALSE(before.strErrText.isEmpty());

  // The operation yields before reporting, and the tick runs then.
  w.linkTimer()->setInterval(0);
  // A zero interval fires the timer on an event-loop pass. The loop ends at the first timeout or
  // after 50 passes, so a timer that stays silent fails the assertion below instead of hanging the
  // run.
  w.linkTimer()->start();
  bool ticked = false;
  QObject::connect(w.linkTimer(), &QTimer::timeout, [&] { ticked = true; });
  for (int i = 0; i < 50 && !ticked; ++i) QCoreApplication::processEvents();
  w.linkTimer()->stop();
  ASSERT_TRUE(ticked);

  EXPECT_EQ(g_strSQL, before.strSQL);
  EXPECT_EQ(g_intDbRet, before.intDbRet);
  EXPECT_EQ(g_intErrKind, before.intErrKind);
  EXPECT_EQ(g_lngErrNo, before.lngErrNo);
  EXPECT_EQ(g_strErrText, before.strErrText);
  EXPECT_EQ(g_strErrRoutine, before.strErrRoutine);
  // The error kept on purpose is cleared before closing, because closing uses the database as
  // well.
  LIB_DB_ClearError();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w.close();
}

TEST_P(MainWindowDb, ClosingWritesTheLogRow) {
  {
    // The inner block destroys the window before the row is counted, so it is gone when
    // LIB_DB_Connect opens the connection again.
    frmMain w;
    w.pInitialize();
    w.show();
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    ASSERT_TRUE(w.close());
  }
  // Closing also closes the connection.
  ASSERT_EQ(LIB_DB_Connect(), 0);
  typSelectResult r;
  ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT count(*) FROM log_detl WHERE log_type='60043' "
                                         "AND wkr_no='W1'"),
                          r),
            0);
  EXPECT_EQ(r.text(0, 0), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, MainWindowDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
