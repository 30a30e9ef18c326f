// Guards that nest: a guard inside another's transaction holds a savepoint
// of it, so that its rollback undoes its own work only and the outer guard
// decides what is kept. Every case is read back on a connection of its
// own, as another workstation sees it.

#include "common/dbtransaction.h"

#include "common/db.h"
#include "platform/dbconnection.h"
#include "support/testdb.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using orvelt::test::Backend;
using orvelt::test::TestDatabase;

namespace {

class NestedGuards : public testing::TestWithParam<Backend> {
 protected:
  TestDatabase db{GetParam()};

  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(LIB_DB_Execute("CREATE TABLE nest (k VARCHAR(10), CONSTRAINT PK_NEST PRIMARY KEY "
                             "(k))"),
              0)
        << g_strErrText.toStdString();
  }

  // The keys stored, in order, as a connection of its own reads them.
  QString stored() {
    orvelt::db::Error e;
    auto other = orvelt::db::Connection::open(db.dsn(), {}, {}, &e);
    if (!other) return "cannot open: " + e.text;
    orvelt::db::Rows r;
    if (!other->query("SELECT k FROM nest ORDER BY k", r)) return other->lastError().text;
    QString keys;
    for (const auto &row : r.rows) keys += row[0].toString();
    return keys;
  }

  static int insert(const QString &key) {
    return LIB_DB_Execute("INSERT INTO nest (k) VALUES ('" + key + "')");
  }
};

// Each case is a script: "(" makes a guard, "+k" inserts k, "!k" inserts k
// again and is refused, "c" commits the innermost guard, "r" rolls it back
// and "x" leaves its scope without either (an early return).
struct Case {
  const char *name;
  const char *script;
  const char *stored;
};

const Case kCases[] = {
    {"an inner rollback keeps the outer's rows", "( +a ( +b r +c c", "ac"},
    {"an inner commit then an outer rollback keeps nothing", "( +a ( +b c r", ""},
    {"an inner early return undoes its own work", "( +a ( +b x +c c", "ac"},
    {"a refused statement inside an inner guard lets both go on", "( +a ( +b !a +c c +d c", "abcd"},
    {"a refused statement, the inner guard rolled back, the outer goes on", "( +a ( !a r +b c",
     "ab"},
    {"three levels, the innermost rolled back", "( +a ( +b ( +c r +d c ( +e c c", "abde"},
    {"three levels committed, the outer rolled back", "( +a ( +b ( +c c c r", ""},
    {"three levels, the middle rolled back with the innermost kept", "( +a ( +b ( +c c r +d c",
     "ad"},
    {"levels begun before any statement", "( ( ( +a c c c", "a"},
    {"the outer early return undoes everything", "( +a ( +b c x", ""},
};

TEST_P(NestedGuards, TableOfCases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(LIB_DB_Execute("DELETE FROM nest"), 0);
    std::vector<std::unique_ptr<DbTransaction>> guards;
    for (const QString &step : QString::fromLatin1(c.script).split(u' ')) {
      const QChar op = step[0];
      if (op == u'(') {
        guards.push_back(std::make_unique<DbTransaction>());
        ASSERT_TRUE(guards.back()->begun()) << g_strErrText.toStdString();
        EXPECT_EQ(guards.back()->nested(), guards.size() > 1);
      } else if (op == u'+') {
        EXPECT_EQ(insert(step.mid(1)), 0) << step.toStdString() << g_strErrText.toStdString();
      } else if (op == u'!') {
        EXPECT_EQ(insert(step.mid(1)), -1) << step.toStdString();
        EXPECT_EQ(g_lngErrNo, 1);
      } else {
        ASSERT_FALSE(guards.empty());
        if (op == u'c') {
          EXPECT_EQ(guards.back()->commit(), 0) << g_strErrText.toStdString();
        } else if (op == u'r') {
          guards.back()->rollback();
        }
        guards.pop_back();
      }
    }
    ASSERT_TRUE(guards.empty());
    EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
    EXPECT_EQ(stored(), QString::fromLatin1(c.stored));
  }
}

// An outer guard ended while an inner one is open ends the inner one with
// it: the inner commit fails, and what it meant to keep is gone.
TEST_P(NestedGuards, AnOuterEndEndsTheInnerLevels) {
  for (const bool outerCommits : {false, true}) {
    SCOPED_TRACE(outerCommits ? "outer committed" : "outer rolled back");
    ASSERT_EQ(LIB_DB_Execute("DELETE FROM nest"), 0);
    auto outer = std::make_unique<DbTransaction>();
    ASSERT_EQ(insert("a"), 0);
    DbTransaction inner;
    ASSERT_TRUE(inner.nested());
    ASSERT_EQ(insert("b"), 0);
    if (outerCommits) {
      EXPECT_EQ(outer->commit(), 0) << g_strErrText.toStdString();
    } else {
      outer->rollback();
    }
    EXPECT_EQ(inner.commit(), -1);
    EXPECT_EQ(g_strErrRoutine, "LIB_DB_CommitTrans");
    EXPECT_EQ(stored(), outerCommits ? "ab" : "");
    // A guard begun afterwards is a transaction of its own.
    DbTransaction next;
    EXPECT_FALSE(next.nested());
    next.rollback();
  }
}

// A transaction begun by hand (as the class-serial drawing begins its own)
// is taken over by the first guard inside it, whose commit ends it; the
// guards inside that one nest.
TEST_P(NestedGuards, AHandBegunTransactionIsTakenOver) {
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  ASSERT_EQ(insert("a"), 0);
  {
    DbTransaction taken;
    EXPECT_FALSE(taken.nested());
    DbTransaction inner;
    EXPECT_TRUE(inner.nested());
    ASSERT_EQ(insert("b"), 0);
    inner.rollback();
    EXPECT_EQ(taken.commit(), 0);
  }
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  EXPECT_EQ(stored(), "a");
}

// Writes that wait inside an inner guard go with its commit and stay the
// outer guard's to keep or undo; a refused one leaves the inner guard
// open as it was before them.
TEST_P(NestedGuards, DeferredWritesInsideAnInnerGuard) {
  for (const bool outerCommits : {true, false}) {
    SCOPED_TRACE(outerCommits ? "outer committed" : "outer rolled back");
    ASSERT_EQ(LIB_DB_Execute("DELETE FROM nest"), 0);
    DbTransaction outer;
    ASSERT_EQ(insert("a"), 0);
    {
      DbTransaction inner;
      const bool waits = LIB_DB_DeferWrites();
      EXPECT_EQ(waits, GetParam() == Backend::PostgreSQL);
      ASSERT_EQ(insert("b"), 0);
      ASSERT_EQ(insert("c"), 0);
      EXPECT_EQ(inner.commitDeferred(), 1) << g_strErrText.toStdString();
    }
    {
      DbTransaction inner;
      if (LIB_DB_DeferWrites()) {
        ASSERT_EQ(insert("d"), 0);
        ASSERT_EQ(insert("a"), 0);  // waits, then is refused
        EXPECT_EQ(inner.commitDeferred(), 0);
        ASSERT_EQ(insert("e"), 0);
        EXPECT_EQ(inner.commit(), 0);
      }
    }
    ASSERT_EQ(insert("f"), 0);
    if (outerCommits) {
      EXPECT_EQ(outer.commit(), 0) << g_strErrText.toStdString();
    } else {
      outer.rollback();
    }
    const bool pg = GetParam() == Backend::PostgreSQL;
    EXPECT_EQ(stored(), outerCommits ? (pg ? "abcef" : "abcf") : "");
  }
}

// When the database undoes the transaction by itself (here: its connection
// is ended on the server), every level fails: no level begins, each commit
// fails, the outer one too, and nothing is stored.
class LostNestedGuards : public NestedGuards {};

TEST_P(LostNestedGuards, ALostTransactionFailsEveryLevel) {
  DbTransaction outer;
  ASSERT_EQ(insert("a"), 0);
  DbTransaction middle;
  ASSERT_EQ(insert("b"), 0);
  typSelectResult pid;
  ASSERT_EQ(LIB_DB_Select("SELECT pg_backend_pid()", pid), 0);
  {
    orvelt::db::Error e;
    auto admin = orvelt::db::Connection::open(db.dsn(), {}, {}, &e);
    ASSERT_TRUE(admin) << e.text.toStdString();
    ASSERT_TRUE(admin->execute("SELECT pg_terminate_backend(" + pid.text(0, 0) + ")"));
  }
  EXPECT_EQ(insert("c"), -1);
  DbTransaction inner;
  EXPECT_FALSE(inner.begun());
  EXPECT_EQ(middle.commit(), -1);
  EXPECT_EQ(insert("d"), -1) << "still lost after an inner level ends";
  EXPECT_EQ(outer.commit(), -1);
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  EXPECT_EQ(stored(), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, NestedGuards,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, LostNestedGuards, testing::Values(Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
