// The print queues: the spine-label entries a holdings grid gives, what an
// addition marks and enables, and the call numbers looked up for labels
// that have none, on SQLite and PostgreSQL.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

#include "common/db.h"
#include "common/environment.h"
#include "printing/core/printqueue.h"
#include "support/testdb.h"
#include "support/testenv.h"

using namespace orvelt::test;
using orvelt::printing::arrHoldingsQueueEntries;
using orvelt::printing::printQueues;
using orvelt::printing::typQueueEntry;

namespace {

QStringList texts(int queue) {
  QStringList out;
  for (const typQueueEntry &e : printQueues().lvPrintQueue[size_t(queue)])
    out << e.strText + "|" + e.strCallNo;
  return out;
}

struct Queues : testing::Test {
  void TearDown() override {
    printQueues().clear();
    g_blnQueueDirty = {false, false};
  }
};

}  // namespace

TEST_F(Queues, TheRowsAHoldingsGridGives) {
  // A grid of a header and three copies: column 1 call number, 2 number.
  auto cell = [](int r, int c) { return QStringLiteral("r%1c%2").arg(r).arg(c); };
  const struct {
    int rows, current;
    bool every;
    QStringList want;
  } cases[] = {
      {4, 2, true, {"r1c2|r1c1", "r2c2|r2c1", "r3c2|r3c1"}},
      {4, 2, false, {"r2c2|r2c1"}},
      {4, 0, false, {}},
      {4, 4, false, {}},
      {1, 0, true, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rows * 10 + c.current);
    QStringList got;
    for (const typQueueEntry &e : arrHoldingsQueueEntries(c.rows, c.current, c.every, cell))
      got << e.strText + "|" + e.strCallNo;
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(Queues, AnAdditionMarksItsQueueAndEnablesItsButtons) {
  QSignalSpy buttons(&printQueues(), &orvelt::printing::PrintQueues::buttonsChanged);
  // Nothing to add still marks the labels unsaved.
  orvelt::printing::subQueueSpineLabels({});
  EXPECT_TRUE(g_blnQueueDirty[0]);
  EXPECT_FALSE(g_blnQueueDirty[1]);
  EXPECT_FALSE(printQueues().buttonsEnabled(0));
  orvelt::printing::subQueueSpineLabels({{"A1", "TP312/1"}, {"A1", "TP312/1"}});
  EXPECT_EQ(texts(0), (QStringList{"A1|TP312/1", "A1|TP312/1"}));
  EXPECT_TRUE(printQueues().buttonsEnabled(0));
  EXPECT_FALSE(printQueues().buttonsEnabled(1));
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(buttons.at(1), (QVariantList{0, true}));
  // Index other than 0 and 1 is no queue.
  printQueues().append(2, {"X", ""});
  EXPECT_EQ(texts(0).size() + texts(1).size(), 2);
}

class QueueDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
  }
  void TearDown() override {
    printQueues().clear();
    g_blnQueueDirty = {false, false};
    db.reset();
  }
  TempHome home;
  std::unique_ptr<TestDatabase> db;
};

TEST_P(QueueDb, ACardLooksUpTheLabelsCallNumbers) {
  ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code, "
                                          "marc_type) VALUES ('0000000001', '11', 'C')")),
            0);
  ASSERT_EQ(LIB_DB_Execute(QStringLiteral(
                "INSERT INTO indi_acct (prop_no, marc_rec_no, call_no) VALUES ('A1', "
                "'0000000001', 'TP312/1'), ('A2', '0000000001', NULL)")),
            0);
  orvelt::printing::subQueueSpineLabels({{"A1", ""}, {"A2", ""}, {"A9", ""}, {"A1", "KEPT"}});
  orvelt::printing::subQueueCard(QStringLiteral("0000000001"));
  EXPECT_EQ(texts(0), (QStringList{"A1|TP312/1", "A2|", "A9|", "A1|KEPT"}));
  EXPECT_EQ(texts(1), QStringList{"0000000001|"});
  EXPECT_TRUE(g_blnQueueDirty[1]);
  EXPECT_TRUE(printQueues().buttonsEnabled(1));
}

INSTANTIATE_TEST_SUITE_P(Backends, QueueDb, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);
