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

// Texts are bound in place from one buffer of the connection, which a
// larger bind moves. A kept statement must read its texts only in its own
// step: run again with fewer values it sees NULL for the rest, never the
// texts of before (and under AddressSanitizer never the freed buffer).
TEST(DbConnection, SqliteTextsBoundInPlaceLiveOnlyThroughTheirStep) {
  QTemporaryDir dir;
  orvelt::db::Error e;
  auto c = orvelt::db::Connection::open("sqlite:" + dir.filePath("t.db"), {}, {}, &e);
  ASSERT_TRUE(c) << e.text.toStdString();
  ASSERT_TRUE(c->execute("CREATE TABLE t (k INTEGER, a TEXT, b TEXT)"));
  const QString insert = "INSERT INTO t VALUES (?1, ?2, ?3)";
  // The second run keeps the statement.
  for (int k = 0; k < 2; ++k)
    ASSERT_TRUE(c->execute(insert, {k, QString("a%1").arg(k), QString("b%1").arg(k)}));
  // A far larger text moves the buffer; a query steps over many rows while
  // it reads its bound text.
  const QString large(1 << 20, u'x');
  orvelt::db::Rows r;
  ASSERT_TRUE(
      c->query("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<500) "
               "SELECT length(?1 || i) FROM n",
               r, {large}));
  ASSERT_EQ(r.rows.size(), 500);
  EXPECT_EQ(r.rows.back()[0].toInt(), (1 << 20) + 3);
  ASSERT_TRUE(c->execute(insert, {2, QString("a2")}));
  ASSERT_TRUE(c->execute(insert, {3, QString::fromUtf8("中文"), QString("b3")}));
  ASSERT_TRUE(c->query("SELECT k, a, b FROM t ORDER BY k", r));
  ASSERT_EQ(r.rows.size(), 4);
  const QStringList want{"0 a0 b0", "1 a1 b1", "2 a2 NULL", QString::fromUtf8("3 中文 b3")};
  for (int i = 0; i < 4; ++i) {
    const auto &row = r.rows[i];
    EXPECT_EQ(row[0].toString() + ' ' + row[1].toString() + ' ' +
                  (row[2].isNull() ? QString("NULL") : row[2].toString()),
              want[i]);
  }
}
