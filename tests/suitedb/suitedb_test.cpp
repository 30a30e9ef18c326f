// The suite database: creation in both storage modes, the script splitter,
// and record numbers drawn by two connections at once.

#include "common/db.h"
#include "platform/dbconnection.h"
#include "suitedb/creation.h"
#include "suitedb/procedures.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using orvelt::test::Backend;
using orvelt::test::TestDatabase;

// Checks the script splitter on a fixed text, then runs against databases that each test makes for
// itself through TestDatabase. The storage test goes through the process-wide connection and
// globals, so its TestDatabase has to be built before the first query. The number test instead
// opens one connection per thread from the same DSN, and compares the results only after both
// threads have joined.
TEST(SuiteDbScripts, SplitterKeepsQuotedAndBodySemicolons) {
  const QStringList s = orvelt::suitedb::splitStatements(
      "-- a comment; not a statement\nCREATE TABLE a (x VARCHAR(3));\n"
      "INSERT INTO a VALUES ('x;\ny');\n-- only: postgresql\nCREATE FUNCTION f() RETURNS int "
      "LANGUAGE sql AS $$ SELECT 1;\n $$;\n");
  // The text holds six semicolons but only three end a statement; those in the comment, the quoted
  // value and the $$ body must not split.
  ASSERT_EQ(s.size(), 3);
  EXPECT_EQ(s[1], "INSERT INTO a VALUES ('x;\ny')");
  // The "only: postgresql" line has to stay with its statement through the split, since rendering
  // for SQLite relies on it to give an empty string.
  EXPECT_TRUE(orvelt::suitedb::renderStatement(s[2], orvelt::db::Backend::SQLite, true).isEmpty());
  EXPECT_TRUE(orvelt::suitedb::renderStatement(s[2], orvelt::db::Backend::PostgreSQL, true)
                  .startsWith("CREATE"));
}

struct Mode {
  Backend backend;
  bool unicode;
};

class SuiteDb : public testing::TestWithParam<Mode> {};

TEST_P(SuiteDb, StorageProbeFollowsTheDeclaredSize) {
  TestDatabase db(GetParam().backend, GetParam().unicode);
  EXPECT_EQ(g_blnUnicodeDb, GetParam().unicode);
  typSelectResult r;
  ASSERT_EQ(LIB_DB_Select("SELECT data_length FROM user_tab_columns WHERE table_name = 'MARC_DATA' "
                          "AND column_name = 'MARC03'",
                          r),
            0)
      << g_strErrText.toStdString();
  EXPECT_EQ(r.value(0, 0).toInt(), GetParam().unicode ? 4000 : 2000);
}

INSTANTIATE_TEST_SUITE_P(Modes, SuiteDb,
                         testing::Values(Mode{Backend::SQLite, true}, Mode{Backend::SQLite, false},
                                         Mode{Backend::PostgreSQL, true},
                                         Mode{Backend::PostgreSQL, false}),
                         [](const testing::TestParamInfo<Mode> &i) {
                           // Test names must be unique and alphanumeric, so both fields are joined
                           // without a separator, as in SQLiteGbk.
                           return std::string(i.param.backend == Backend::SQLite ? "SQLite"
                                                                                 : "PostgreSQL") +
                                  (i.param.unicode ? "Unicode" : "Gbk");
                         });

class Drawers : public testing::TestWithParam<Backend> {};

TEST_P(Drawers, TwoConnectionsNeverDrawTheSameNumber) {
  TestDatabase db(GetParam());
  const QString dsn = db.dsn();
  std::vector<qlonglong> got[2];
  auto draw = [&](int k) {
    orvelt::db::Error e;
    auto c = orvelt::db::Connection::open(dsn, QString(), QString(), &e);
    ASSERT_TRUE(c) << e.text.toStdString();
    // A failed ASSERT leaves only this lambda, not the test; the thread's missing numbers then
    // also show up in the size check below.
    for (int i = 0; i < 100; ++i) {
      // The single null argument is the procedure's output slot, read back as args[0].
      QVector<QVariant> args{QVariant()};
      ASSERT_TRUE(orvelt::suitedb::callProcedure(*c, "SP_reg_marc_number", args))
          << c->lastError().text.toStdString();
      // Each thread appends only to its own vector, so no lock is needed.
      got[k].push_back(args[0].toLongLong());
    }
  };
  std::thread a(draw, 0), b(draw, 1);
  a.join();
  b.join();
  std::set<qlonglong> all(got[0].begin(), got[0].end());
  all.insert(got[1].begin(), got[1].end());
  EXPECT_EQ(all.size(), 200u);
  // With 200 distinct numbers counted from 1, a largest of 200 means that none was skipped either.
  EXPECT_EQ(*all.rbegin(), 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, Drawers, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
