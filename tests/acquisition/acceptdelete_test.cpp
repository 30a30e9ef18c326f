// An acceptance batch undone, on SQLite and PostgreSQL.

#include "accepttest.h"

#include "acquisition/core/acceptdelete.h"

namespace accepttest {
namespace {

namespace acq = orvelt::acquisition;
using Outcome = acq::BatchDeleteResult::Outcome;

// The batches are made by a real acceptance run, so the deletion meets the same rows that the run
// writes.
class AcceptDelete : public AcceptDb {
 protected:
  // Accepts one line of records as batch.
  void accept(const QString &batch, const QList<QStringList> &records) {
    req.options.batch = batch;
    QString line;
    int n = 0;
    // The records of a batch are joined into one line, and their titles start with the batch and a
    // running number: two records of B1 become B11 and B12.
    for (const QStringList &h : records) line += iso("C", cn(batch + QString::number(++n), h));
    runLines({line});
  }
  acq::BatchDeleteResult remove(const QString &batch) {
    // Cleared for each deletion, so the list holds the texts of the latest one alone.
    progress.clear();
    return acq::intDeleteAcceptBatch(batch, [&](const QString &t) { progress << t; });
  }
  QStringList progress;
};

// A batch without rows is no error: the closing text still appears, but neither workload nor log
// rows are written.
TEST_P(AcceptDelete, EmptyBatchCommitsAndCountsNothing) {
  const auto res = remove("NONE");
  EXPECT_EQ(int(res.outcome), int(Outcome::Done));
  EXPECT_EQ(progress.value(progress.size() - 1), u8("验收记录成功删除"));
  EXPECT_EQ(count("SELECT count(*) FROM wkr_job_qty WHERE job_type = '112'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM log_detl WHERE log_type = '10012'"), 0);
}

TEST_P(AcceptDelete, RecordsGoWithTheirCopiesAndCountTheirFigure) {
  accept("B1", {{"$aA1$cI1$e1", "$aA2$cI1$e1", "$aA3$cI1$e1", "$aA4$cI2$e1", "$aA5$cI2$e1",
                 "$aA6$cI2$e1"},
                {"$aB1$bB1$cJ1$e2", "$aB2$cJ1$e2", "$aB3$cJ1$e2", "$aB4$cJ2$e2", "$aB5$cJ2$e2"}});
  // Another batch shares J2 and a copy of the second record.
  accept("B2", {{"$aC1$cJ2"}});
  const QString second =
      column("SELECT marc_rec_no FROM indi_acct WHERE prop_no = 'B1'").value(0);
  const QString first = column("SELECT marc_rec_no FROM indi_acct WHERE prop_no = 'A1'").value(0);
  // C1 moves from its own record to B1's second record and call number J2. That record now has a
  // copy outside the batch and must survive.
  exec("UPDATE indi_acct SET marc_rec_no = '" + second + "', call_no = 'J2' WHERE prop_no = 'C1'");
  // The acceptances wrote log and workload rows of their own; these are cleared so that the checks
  // see the deletion's rows.
  exec("DELETE FROM log_detl");
  exec("DELETE FROM wkr_job_qty");

  const auto res = remove("B1");
  EXPECT_EQ(int(res.outcome), int(Outcome::Done));
  EXPECT_EQ(res.records, 2);
  EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE chk_batch_no = 'B1'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM item"), 0);
  // I1, I2 and J1 go with their last copies. J2 stays because C1 now uses it, and J2-1 is the
  // number B2 received when J2 was already taken.
  EXPECT_EQ(column("SELECT call_no FROM call_no_lst ORDER BY call_no").join(u','), "J2,J2-1");
  // The record keeping C1 stays; both are counted.
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = '" + first + "'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = '" + second + "'"), 1);
  // The logged figure is copies divided by call numbers, rounded down: 6 over 2 gives 3, and 5
  // over 2 gives 2.
  EXPECT_EQ(column("SELECT data2, data3 FROM log_detl WHERE log_type = '10012' ORDER BY "
                   "marc_rec_no"),
            (QStringList{"B1|3", "B1|2"}));
  // Two records, the figures 3 + 2 = 5, and the prices of the deleted copies: 6 at 1 plus 5 at 2
  // make 16.
  EXPECT_EQ(column("SELECT kind, volume, CAST(amount AS INTEGER) FROM wkr_job_qty WHERE "
                   "job_type = '112'"),
            QStringList{"2|5|16"});
  EXPECT_EQ(progress.mid(0, 3),
            (QStringList{u8("正在删除复本"), u8("正在删除索书号"), u8("正在删除财产")}));
  EXPECT_TRUE(progress.contains(u8("正在删除不需要的MARC 2/2")));
}

// A record that a row of another table still names cannot go: it stays
// with its data, the batch's other records go, and both are counted.
TEST_P(AcceptDelete, ARecordStillNamedElsewhereStaysAndTheOthersGo) {
  accept("B1", {{"$aA1$cI1"}, {"$aB1$cJ1"}, {"$aC1$cK1"}});
  const QStringList nos = column("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no");
  // Stops the test before nos[1] is read when the acceptance did not give three records.
  ASSERT_EQ(nos.size(), 3);
  exec("CREATE TABLE keeper (marc_rec_no VARCHAR(20) REFERENCES marc (marc_rec_no))");
  // The foreign key makes the deletion of the middle record fail, which shows that the one after
  // it is still handled.
  exec("INSERT INTO keeper VALUES ('" + nos[1] + "')");
  exec("DELETE FROM log_detl");
  const auto res = remove("B1");
  EXPECT_EQ(int(res.outcome), int(Outcome::Done));
  EXPECT_EQ(res.records, 3);
  EXPECT_EQ(column("SELECT marc_rec_no FROM marc"), QStringList{nos[1]});
  EXPECT_EQ(count("SELECT count(*) FROM marc_data WHERE marc_rec_no = '" + nos[1] + "'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM marc_data"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM marc_idx WHERE marc_rec_no <> '" + nos[1] + "'"), 0);
  // The copies go even for the record that has to stay, and the progress counts up to 3/3 although
  // one record was not removed.
  EXPECT_EQ(count("SELECT count(*) FROM indi_acct"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM log_detl WHERE log_type = '10012'"), 3);
  EXPECT_TRUE(progress.contains(u8("正在删除不需要的MARC 3/3")));
}

// Two refusals are tried on the same batch: first a copy on loan, then a statement that fails. The
// row counts at the end cover both attempts.
TEST_P(AcceptDelete, AFailingDeleteOrALoanLeavesTheBatchWhole) {
  accept("B1", {{"$aA1$bA1$cI1", "$aA2$bA2$cI1"}});
  const qint64 copies = count("SELECT count(*) FROM indi_acct");
  const qint64 items = count("SELECT count(*) FROM item");
  ASSERT_EQ(items, 2);

  // A2 is the second copy, so the check must look beyond the first; the message has to name it.
  exec("INSERT INTO lend_lst (lend_id, prop_no) VALUES (1, 'A2')");
  auto res = remove("B1");
  EXPECT_EQ(int(res.outcome), int(Outcome::OnLoan));
  EXPECT_TRUE(res.message.contains("A2"));
  exec("DELETE FROM lend_lst");

  // With its table renamed, the deletion of call numbers fails. The name is put back before the
  // checks, so a failing check cannot leave it changed.
  exec("ALTER TABLE call_no_lst RENAME TO call_no_lst_away");
  res = remove("B1");
  exec("ALTER TABLE call_no_lst_away RENAME TO call_no_lst");
  EXPECT_EQ(int(res.outcome), int(Outcome::Failed));
  // Copies, items and the record are as before and no log row exists, so the failed deletion left
  // no partial work.
  EXPECT_EQ(count("SELECT count(*) FROM indi_acct"), copies);
  EXPECT_EQ(count("SELECT count(*) FROM item"), items);
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM log_detl WHERE log_type = '10012'"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, AcceptDelete,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
}  // namespace accepttest
