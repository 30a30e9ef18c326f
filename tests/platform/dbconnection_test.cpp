// Data source names and the SQLite connection's own rules.

#include "platform/dbconnection.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using orvelt::db::Backend;

TEST(DbConnection, DataSourceNamePicksTheBackend) {
  const struct {
    const char *dsn;
    Backend backend;
    const char *target;
  } cases[] = {
      {"/home/lib/suite.db", Backend::SQLite, "/home/lib/suite.db"},
      {"sqlite:suite.db", Backend::SQLite, "suite.db"},
      {"host=db1 dbname=suite", Backend::PostgreSQL, "host=db1 dbname=suite"},
      {"postgresql://db1/suite", Backend::PostgreSQL, "postgresql://db1/suite"},
      {"C:/a=b/suite.db", Backend::SQLite, "C:/a=b/suite.db"},
  };
  for (const auto &c : cases) {
    Backend b;
    QString t;
    ASSERT_TRUE(orvelt::db::parseDsn(c.dsn, &b, &t)) << c.dsn;
    EXPECT_EQ(b, c.backend) << c.dsn;
    EXPECT_EQ(t, c.target) << c.dsn;
  }
  Backend b;
  QString t;
  EXPECT_FALSE(orvelt::db::parseDsn("  ", &b, &t));
}

TEST(DbConnection, SqliteLikeIsCaseSensitiveAndBusyMapsToOra54) {
  QTemporaryDir dir;
  const QString dsn = "sqlite:" + dir.filePath("t.db");
  orvelt::db::Error e;
  auto a = orvelt::db::Connection::open(dsn, {}, {}, &e);
  auto b = orvelt::db::Connection::open(dsn, {}, {}, &e);
  ASSERT_TRUE(a && b) << e.text.toStdString();
  ASSERT_TRUE(a->execute("CREATE TABLE t (x VARCHAR(10))"));
  ASSERT_TRUE(a->execute("INSERT INTO t VALUES ('Abc')"));
  orvelt::db::Rows r;
  ASSERT_TRUE(a->query("SELECT count(*) FROM t WHERE x LIKE 'a%'", r));
  EXPECT_EQ(r.rows[0][0].toInt(), 0);
  EXPECT_EQ(a->declaredSize("t", "X"), 10);
  ASSERT_TRUE(a->begin());
  ASSERT_TRUE(b->execute("PRAGMA busy_timeout=0"));
  EXPECT_FALSE(b->begin());
  EXPECT_EQ(b->lastError().oraNo, 54);
  a->rollback();
}

// The log is copied back on another thread while the saves go on: it must
// not grow to hold every save since the database was opened.
TEST(DbConnection, SqliteLogIsCopiedBackWhileWritesGoOn) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.db");
  orvelt::db::Error e;
  auto c = orvelt::db::Connection::open("sqlite:" + path, {}, {}, &e);
  ASSERT_TRUE(c) << e.text.toStdString();
  // Some five pages a save, 5,000 saves: 100 MB of log if it were never
  // copied back.
  ASSERT_TRUE(c->execute("CREATE TABLE t (x INTEGER, y BLOB)"));
  const QByteArray filler(15000, 'x');
  constexpr int kCommits = 5000;
  for (int i = 0; i < kCommits; ++i) {
    ASSERT_TRUE(c->begin());
    ASSERT_TRUE(c->execute("INSERT INTO t VALUES (?1, ?2)", {i, filler}));
    ASSERT_TRUE(c->commit());
  }
  orvelt::db::Rows r;
  ASSERT_TRUE(c->query("SELECT count(*) FROM t", r));
  EXPECT_EQ(r.rows[0][0].toInt(), kCommits);
  const qint64 log = QFileInfo(path + "-wal").size();
  EXPECT_GT(log, 0);
  EXPECT_LT(log, 80 * 1024 * 1024) << log;
}
