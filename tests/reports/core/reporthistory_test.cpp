// History reports on both backends: numbering, what the head and the
// details hold, two workstations saving at once, and a failure part-way
// that leaves nothing stored.

#include "reports/core/reporthistory.h"

#include <QThread>

#include <atomic>
#include <optional>
#include <thread>

#include "common/errorreport.h"
#include "common/u8.h"
#include "reportsdb.h"
#include "suitedb/procedures.h"
#include "support/faultvfs.h"
#include "support/pgproxy.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::reports;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using reportsdb::count;
using reportsdb::texts;

namespace {

// The first detail line takes its titles from row 1, "A" and not the renamed one, and the data
// rows follow, joined with "|+|". The column count includes the fixed column though its cells are
// left out: three columns are shown, but a line holds two cells.
TEST(HistoryGridText, DetailsLeaveHiddenAndFixedColumnsOut) {
  const std::vector<QStringList> g = {
      {u8("序号"), "Renamed", "B", "C"},
      {"", "A", "B", "C"},
      {"1", "a1", "b1", "c1"},
      {"2", "a2", "", "c2"},
  };
  HistoryGrid grid;
  grid.rows = 4;
  grid.cols = 4;
  grid.colShown = {1, 1, 0, 1};
  // The return type is spelled out because a lambda would otherwise return a copy, and a reference
  // to that would dangle. g has to outlive the grid.
  grid.cell = [&](int r, int c) -> const QString & { return g[size_t(r)][c]; };
  HistoryReport r;
  subHistoryFromGrid(grid, &r);
  EXPECT_EQ(r.colCount, 3);
  EXPECT_EQ(r.rowCount, 2);
  EXPECT_EQ(r.details, QStringList({"A|+|C", "a1|+|c1", "a2|+|c2"}));
  // Only the two header rows are left. r is used again on purpose: the details must be replaced,
  // not added to.
  grid.rows = 2;
  subHistoryFromGrid(grid, &r);
  EXPECT_EQ(r.rowCount, 0);
  EXPECT_EQ(r.details, QStringList({"A|+|C"}));
  EXPECT_EQ(strNextResultNo(""), "0000000001");
  EXPECT_EQ(strNextResultNo("0000000041"), "0000000042");
  // The carry keeps the ten digits, so ordering the numbers as text still matches their numeric
  // order.
  EXPECT_EQ(strNextResultNo("0000009999"), "0000010000");
}

class HistoryDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // database.
    ASSERT_TRUE(db.ok());
    ScriptedPrompter::instance().clear();
  }
  // The prompter is one instance shared by the tests; clearing it before and after keeps queued
  // answers and recorded questions from passing into the next one.
  void TearDown() override { ScriptedPrompter::instance().clear(); }

  static HistoryReport report(int rows, const QString &tag = "R") {
    HistoryReport r;
    r.app = u8("MARC列表");
    r.addOrder = 1;
    r.labels[0] = tag + u8("的标题");
    // The apostrophes check that a label reaches the database unharmed by SQL quoting.
    r.labels[4] = "O'Brien's list";
    r.colCount = 3;
    r.rowCount = rows;
    // The titles are the first detail, so a report of n rows has n + 1 details.
    r.details << "A|+|B";
    for (int i = 1; i <= rows; ++i) r.details << QStringLiteral("%1-a|+|%1-b").arg(i);
    return r;
  }
  QStringList asked() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  static bool inTransaction() {
    // A lost connection is null and counts as no transaction, so the check also works after a
    // failure that dropped it.
    return LIB_DB_Connection() && LIB_DB_Connection()->inTransaction();
  }

  orvelt::test::TestDatabase db{GetParam()};
};

TEST_P(HistoryDb, NumbersHeadsAndDetails) {
  QString no;
  ASSERT_EQ(intSaveHistory(report(0), &no), 0) << g_strErrText.toStdString();
  EXPECT_EQ(no, "0000000001");
  EXPECT_EQ(texts("SELECT rowcount FROM stat_result"), QStringList({"0"}));
  // Even a report without rows stores one detail, its titles.
  EXPECT_EQ(count("SELECT count(*) FROM stat_result_detl WHERE result_no = '0000000001'"), 1);

  // The next number follows the highest one stored and fills no gap: after 1 and 41 comes 42, not
  // 2.
  ASSERT_TRUE(LIB_DB_Connection()->execute(
      "INSERT INTO stat_result (result_no, app) VALUES ('0000000041', 'older')"));
  ASSERT_EQ(intSaveHistory(report(3), &no), 0);
  EXPECT_EQ(no, "0000000042");
  ASSERT_EQ(intSaveHistory(report(3), &no), 0);
  EXPECT_EQ(no, "0000000043");
  EXPECT_EQ(texts("SELECT label4 FROM stat_result WHERE result_no = '0000000042'"),
            QStringList({"O'Brien's list"}));
  EXPECT_EQ(texts("SELECT app || '/' || addorder || '/' || simpleprint || '/' || colcount || '/' || "
                  "rowcount FROM stat_result WHERE result_no = '0000000043'"),
            QStringList({u8("MARC列表/1/0/3/3")}));
  EXPECT_EQ(texts("SELECT detl_text FROM stat_result_detl WHERE result_no = '0000000043' ORDER BY "
                  "detl_no"),
            QStringList({"A|+|B", "1-a|+|1-b", "2-a|+|2-b", "3-a|+|3-b"}));
  // The time itself differs from run to run, so only its length is checked.
  EXPECT_EQ(texts("SELECT datetime FROM stat_result WHERE result_no = '0000000043'")
                .value(0)
                .size(),
            19);
  EXPECT_EQ(asked(), QStringList());
  EXPECT_FALSE(inTransaction());
}

TEST_P(HistoryDb, TheDetailRowsGoInBatchesAndARepeatIsRefused) {
  ASSERT_TRUE(LIB_DB_Connection()->execute(
      "INSERT INTO stat_result (result_no) VALUES ('0000000001')"));
  QVector<QVector<QVariant>> rows;
  for (int i = 1; i <= 600; ++i) rows.push_back({"0000000001", i, QStringLiteral("row %1").arg(i)});
  EXPECT_EQ(LIB_DB_CallProcRows("insert_stat_result_detl", rows), 0);
  EXPECT_EQ(count("SELECT count(*) FROM stat_result_detl"), 600);
  // A stored detail among them: none of the batch is written, and the
  // caller makes the calls one by one to meet the refusal.
  rows = {{"0000000001", 601, "new"}, {"0000000001", 5, "again"}};
  // The refusal covers the whole call: row 601 is new and valid, yet the count stays at 600
  // because row 5 is already there.
  EXPECT_EQ(LIB_DB_CallProcRows("insert_stat_result_detl", rows), 1);
  EXPECT_EQ(count("SELECT count(*) FROM stat_result_detl"), 600);
  // A detail number that is no number is an error, reported as -1 with the code in g_lngErrNo,
  // unlike the repeat above, which returns 1.
  EXPECT_EQ(LIB_DB_CallProc("insert_stat_result_detl '0000000001','x','text'"), -1);
  EXPECT_EQ(g_lngErrNo, 1722);
  // The error is held in globals, so it is cleared before other code can read it as its own.
  LIB_DB_ClearError();
}

TEST_P(HistoryDb, AValueNoColumnHoldsStoresNothingAndEndsTheTransaction) {
  HistoryReport r = report(5);
  // PostgreSQL's text cannot hold a NUL character, and the save must refuse it on SQLite as well.
  // It sits in the middle of the details, so a save that kept the good lines before it would show
  // in the counts.
  r.details[3] += QChar(0);
  QString no;
  EXPECT_EQ(intSaveHistory(r, &no), -1);
  EXPECT_EQ(count("SELECT count(*) FROM stat_result"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM stat_result_detl"), 0);
  EXPECT_FALSE(asked().isEmpty()) << "the failure was not shown";
  EXPECT_FALSE(inTransaction());
}

// The other workstation holds its report's head row, not yet committed,
// under the number this one is about to take. On PostgreSQL this save's
// insert waits for it, is refused by the key when it commits, and draws
// again; on SQLite the save waits to begin until the other has committed.
TEST_P(HistoryDb, TwoWorkstationsSavingAtOnceBothStore) {
  orvelt::db::Error e;
  // A connection of its own, because the save under test uses the global one and two transactions
  // have to be open at once.
  auto other = orvelt::db::Connection::open(db.dsn(), {}, {}, &e);
  ASSERT_TRUE(other) << e.text.toStdString();
  ASSERT_TRUE(other->begin());
  ASSERT_TRUE(other->execute(
      "INSERT INTO stat_result (result_no, app, colcount, rowcount) VALUES ('0000000001', "
      "'other', 1, 1)"));
  QVector<QVariant> detail{"0000000001", 1, "other's titles"};
  // The procedure is called on the other connection directly; the LIB_DB calls would go to this
  // workstation's.
  ASSERT_TRUE(orvelt::suitedb::callProcedure(*other, "insert_stat_result_detl", detail));
  // Stays empty on SQLite, and the thread below chooses its way of waiting by that.
  QString xid;
  if (GetParam() == Backend::PostgreSQL) {
    orvelt::db::Rows r;
    ASSERT_TRUE(other->query("SELECT pg_current_xact_id()::text", r));
    xid = r.rows[0][0].toString();
  }
  // Set in the thread and read here, hence atomic.
  std::atomic<bool> sawWaiting{false};
  // The commit has to come from a second thread, because this one is blocked inside intSaveHistory
  // until the other transaction ends.
  std::thread holder([&] {
    if (xid.isEmpty()) {
      // SQLite has no lock table to ask, so the transaction is just held long enough for the save
      // to run into it.
      QThread::msleep(300);
    } else {
      // Until this save waits on the other's transaction.
      for (int i = 0; i < 200 && !sawWaiting; ++i) {
        orvelt::db::Rows r;
        if (other->query(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND "
                                        "locktype = 'transactionid' AND transactionid::text = '%1'")
                             .arg(xid),
                         r) &&
            r.rows.value(0).value(0).toInt() > 0)
          sawWaiting = true;
        else
          QThread::msleep(50);
      }
    }
    EXPECT_TRUE(other->commit());
  });
  QString no;
  const int saved = intSaveHistory(report(3, "ours"), &no);
  // Joined before the first ASSERT: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the program.
  holder.join();
  ASSERT_EQ(saved, 0) << g_strErrText.toStdString();
  EXPECT_EQ(no, "0000000002");
  if (GetParam() == Backend::PostgreSQL) {
    EXPECT_TRUE(sawWaiting);
  }
  EXPECT_EQ(texts("SELECT app FROM stat_result ORDER BY result_no"),
            QStringList({"other", u8("MARC列表")}));
  EXPECT_EQ(texts("SELECT detl_text FROM stat_result_detl WHERE result_no = '0000000001'"),
            QStringList({"other's titles"}));
  // Three rows and the titles, all under the second number; nothing is left over from the refused
  // first try.
  EXPECT_EQ(count("SELECT count(*) FROM stat_result_detl WHERE result_no = '0000000002'"), 4);
  EXPECT_EQ(asked(), QStringList());
}

TEST_P(HistoryDb, AFailureAtDetail500StoresNothing) {
  std::optional<orvelt::test::FaultVfs> faults;
  std::optional<orvelt::test::PgProxy> proxy;
  // The fault layer has to be in place when the connection opens, so the fixture's connection is
  // closed and a new one made through the VFS or the proxy.
  LIB_DB_Disconnect();
  if (GetParam() == Backend::SQLite) {
    faults.emplace();
  } else {
    proxy.emplace(orvelt::test::postgresConnInfo());
    ASSERT_TRUE(proxy->ok());
    g_strDbName = proxy->connInfo(db.dsn());
  }
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  HistorySaveHooks hooks;
  int armedAt = -1;
  hooks.beforeDetails = [&](int written) {
    // The failure is set up once, at the first call with 500 or more details written; armedAt
    // keeps later calls from setting it again.
    if (written < 500 || armedAt >= 0) return;
    armedAt = written;
    if (faults) faults->arm(orvelt::test::IoKind::Write, 1, true);
    if (proxy) proxy->cutAt(1);
  };
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);  // no reconnecting
  QString no;
  EXPECT_EQ(intSaveHistory(report(1000), &no, hooks), -1);
  // The hook must be called at exactly 500, so a change in how many details go between two calls
  // can fail here.
  EXPECT_EQ(armedAt, 500);
  EXPECT_FALSE(asked().isEmpty()) << "the failure was not shown";
  EXPECT_FALSE(inTransaction());
  // The fault is lifted first so that closing can work normally, and the VFS goes only after the
  // connection that uses it is closed.
  if (faults) faults->disarm();
  LIB_DB_Disconnect();
  faults.reset();
  // Back to the direct database name; on PostgreSQL it still pointed at the cut proxy.
  g_strDbName = db.dsn();
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  // Counted over a new connection, so this is what the database really kept and not what the
  // broken session saw.
  EXPECT_EQ(count("SELECT count(*) FROM stat_result"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM stat_result_detl"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryDb, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
