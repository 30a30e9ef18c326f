// The label print selection rules: the start position against the
// template, and a batch's copies in their orders with the cataloguer
// filter, on SQLite and PostgreSQL.

#include <gtest/gtest.h>

#include <memory>

#include "common/db.h"
#include "common/environment.h"
#include "printing/core/labelselection.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

using namespace orvelt::test;
namespace pr = orvelt::printing;

namespace {

// Gives one field of every row as a list, so that a test can compare both the rows and their order
// in one step. Field 4 is prop_no, which identifies the copies in the tests below.
QStringList column(const typSelectResult &r, int field) {
  QStringList out;
  for (int k = 0; k < r.lngRecordCount; ++k) out << r.text(field, k);
  return out;
}

TEST(StartPosition, RowsAndColumnsOfTheTemplate) {
  typBookMarkParam p;
  p.intRows = 3;
  p.intCols = 5;
  typBookMarkParam none = p;
  none.intRows = 0;
  // The template has 3 rows and 5 columns. The limit applies to the typed value before rounding:
  // 2.6 fits and becomes row 3, while 3.2 is refused although it would round to 3. Zero, an empty
  // box and a template without rows are refused too.
  const struct {
    const char *row, *col;
    const typBookMarkParam *param;
    bool ok;
    int wantRow, wantCol;
  } cases[] = {
      {"0", "1", &p, false, 0, 0},   {"1", "6", &p, false, 0, 0}, {"1", "1", &none, false, 0, 0},
      {"2.6", "1", &p, true, 3, 1},  {"3", "5", &p, true, 3, 5},  {"", "1", &p, false, 0, 0},
      {"3.2", "5", &p, false, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.row) + "," + c.col);
    int r = 0, k = 0;
    EXPECT_EQ(pr::blnStartPosition(c.row, c.col, *c.param, &r, &k), c.ok);
    // The outputs are compared only for accepted input; what they hold after a refusal is not laid
    // down here.
    if (c.ok) {
      EXPECT_EQ(std::make_pair(r, k), std::make_pair(c.wantRow, c.wantCol));
    }
  }
}

// Sets up two records with different cataloguers and two batches, R and H, on the backend given as
// the parameter.
class BatchCopies : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // The environment is read before the database is opened. A fatal failure in SetUp() also keeps
    // the test body from running on a half-made database.
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ScriptedPrompter::instance().clear();
    record("0000000001", "0007");
    record("0000000002", "0008");
    // Batch R: retrospective; NULL and '' both mean no acceptance batch.
    copy("R3", "0000000001", "I1/2", "R", "NULL", "NULL");
    copy("R1", "0000000002", "I1/1", "R", "''", "NULL");
    copy("R2", "0000000001", "I1/3", "R", "'C9'", "'2024-01-01'");
    // Batch H: a hand-over document of acceptance batch C1 for record 1
    // and C2 for record 2; H4 accepted in the batch but not in the document.
    exec(
        "INSERT INTO transfer_doc (chk_batch_no, marc_rec_no, move_batch) VALUES "
        "('C1', '0000000001', 'H'), ('C2', '0000000002', 'H')");
    // The three orders all differ: the numbers run H1, H2, H3, the call numbers put H2 first, and
    // the check times put H4 first and H1 last.
    copy("H1", "0000000001", "I2/2", "H", "'C1'", "'2024-02-03 10:00'");
    copy("H2", "0000000002", "I2/1", "H", "'C2'", "'2024-02-01 09:00'");
    copy("H3", "0000000001", "I2/3", "H", "'C1'", "'2024-02-02 09:00'");
    copy("H4", "0000000002", "I2/4", "H", "'C7'", "'2024-02-01 08:00'");
  }
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    db.reset();
  }
  // ASSERT_EQ leaves only this function, so a failed statement is reported with the database's
  // error text while the caller goes on.
  void exec(const QString &sql) { ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString(); }
  void record(const QString &no, const QString &worker) {
    exec(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code, marc_type, cata_oper) "
                        "VALUES ('%1', '11', 'C', '%2')")
             .arg(no, worker));
  }
  // The last two arguments are SQL literals that bring their own quotes, which lets a caller pass
  // NULL as well as ''. The first four are quoted in the statement.
  void copy(const QString &prop, const QString &marc, const QString &call, const QString &batch,
            const QString &chk, const QString &checkTime) {
    exec(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, call_no, move_batch, "
                        "chk_batch_no, check_time) VALUES ('%1', '%2', '%3', '%4', %5, %6)")
             .arg(prop, marc, call, batch, chk, checkTime));
  }
  TempHome home;
  std::unique_ptr<TestDatabase> db;
};

TEST_P(BatchCopies, ARetrospectiveBatchTakesItsCopiesWithoutAcceptanceBatch) {
  pr::BatchCopySets s;
  // The 1 asks for the retrospective reading and the 0 used below for a hand-over document. R2
  // drops out because it carries an acceptance batch.
  ASSERT_EQ(pr::intReadBatchCopies("R", 1, &s), 0) << g_strErrText.toStdString();
  EXPECT_EQ(column(s.varRowsByPropNo, 4), (QStringList{"R1", "R3"}));
  EXPECT_EQ(column(s.varRowsByCallNo, 4), (QStringList{"R1", "R3"}));
  EXPECT_EQ(s.varRowsByPropNo.intFieldCount, 8);
  // The check-time order exists only for hand-over batches, so this set stays empty.
  EXPECT_EQ(s.varRowsByCheckTime.lngRecordCount, 0);
  QStringList workers = column(s.varBatchWorkers, 0);
  // The order of the workers is not part of the contract, so they are sorted before comparing.
  workers.sort();
  EXPECT_EQ(workers, (QStringList{"0007", "0008"}));
  // A cataloguer filter leaving one row.
  const typSelectResult one = pr::subApplyLabelFilter(s, pr::OrderPropNo, "0008");
  EXPECT_EQ(column(one, 4), QStringList{"R1"});
  EXPECT_EQ(one.fieldName(4).toLower(), "prop_no");
  // A cataloguer without copies gives an empty result, not the unfiltered rows.
  EXPECT_EQ(pr::subApplyLabelFilter(s, pr::OrderPropNo, "0009").lngRecordCount, 0);
}

TEST_P(BatchCopies, AHandOverDocumentInItsThreeOrders) {
  pr::BatchCopySets s;
  ASSERT_EQ(pr::intReadBatchCopies("H", 0, &s), 0) << g_strErrText.toStdString();
  EXPECT_EQ(column(s.varRowsByPropNo, 4), (QStringList{"H1", "H2", "H3"}));
  // By call number: I2/1 is H2, I2/2 is H1 and I2/3 is H3. H4 is absent because its acceptance
  // batch C7 has no line in the document.
  EXPECT_EQ(column(s.varRowsByCallNo, 4), (QStringList{"H2", "H1", "H3"}));
  // Every accepted copy of the batch, in check-time order, with its own
  // count: four labels, not the three of the document.
  const typSelectResult all = pr::subApplyLabelFilter(s, pr::OrderCheckTime, "");
  EXPECT_EQ(column(all, 4), (QStringList{"H4", "H2", "H3", "H1"}));
  // This set has one field more than the 8 checked for the number order above.
  EXPECT_EQ(all.intFieldCount, 9);
  EXPECT_EQ(column(pr::subApplyLabelFilter(s, pr::OrderCallNo, "0007"), 4),
            (QStringList{"H1", "H3"}));
  // The filter keeps the order of the chosen set: H4 was checked at 08:00 and H2 at 09:00 on the
  // same day.
  EXPECT_EQ(column(pr::subApplyLabelFilter(s, pr::OrderCheckTime, "0008"), 4),
            (QStringList{"H4", "H2"}));

  // Removing the table makes the hand-over query fail, which must give -1 and exactly one prompt.
  // This comes last because nothing could read the document afterwards.
  exec("DROP TABLE transfer_doc");
  EXPECT_EQ(pr::intReadBatchCopies("H", 0, &s), -1);
  EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1);
}

// Runs each BatchCopies test once per backend, so both must agree on NULL, '' and the sort orders.
INSTANTIATE_TEST_SUITE_P(Backends, BatchCopies,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
