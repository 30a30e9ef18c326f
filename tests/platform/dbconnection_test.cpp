// Data source names and the SQLite connection's own rules.

#include "platform/dbconnection.h"
#include "support/faultvfs.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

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

// The log is copied back while the saves go on: it must not grow to hold
// every save since the database was opened.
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

// Cells come back as they were stored, whichever way each is read: plain
// ASCII as stored, other text as SQLite turns it into UTF-16 (bytes that
// are not UTF-8 included); an empty text stays a text, not a null.
TEST(DbConnection, SqliteCellTextsComeBackAsStored) {
  QTemporaryDir dir;
  orvelt::db::Error e;
  auto c = orvelt::db::Connection::open("sqlite:" + dir.filePath("t.db"), {}, {}, &e);
  ASSERT_TRUE(c) << e.text.toStdString();
  ASSERT_TRUE(c->execute("CREATE TABLE t (k INTEGER, a VARCHAR(40))"));
  const QString bound[] = {
      QString("G259.29/10  "),
      QString::fromUtf8("中国古代图书馆史"),
      QString::fromUtf8("ISBN 7-5013 中"),
      QString::fromUtf8("é"),
      QString(""),
      QString::fromLatin1("a\0b", 3),
      QString(QChar(0x7f)),
  };
  for (int k = 0; k < int(std::size(bound)); ++k)
    ASSERT_TRUE(c->execute("INSERT INTO t VALUES (?1, ?2)", {k, bound[k]}));
  orvelt::db::Rows r;
  ASSERT_TRUE(c->query("SELECT a FROM t ORDER BY k", r));
  ASSERT_EQ(r.rows.size(), qsizetype(std::size(bound)));
  for (int k = 0; k < int(std::size(bound)); ++k) {
    const QVariant &v = r.rows[k][0];
    ASSERT_FALSE(v.isNull()) << k;
    EXPECT_EQ(v.toString(), bound[k]) << k;
    EXPECT_FALSE(v.toString().isNull()) << k;
  }
  // Expressions and bytes that are not UTF-8.
  ASSERT_TRUE(c->query("SELECT 42, 1.5, CAST(x'ff41' AS TEXT), CAST(x'4142' AS TEXT), ''", r));
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(r.rows[0][0].toString(), "42");
  EXPECT_EQ(r.rows[0][1].toString(), "1.5");
  EXPECT_EQ(r.rows[0][2].toString(), QString(QChar(0xFFFD)) + "A");
  EXPECT_EQ(r.rows[0][3].toString(), "AB");
  EXPECT_TRUE(r.rows[0][4].toString().isEmpty());
  EXPECT_FALSE(r.rows[0][4].toString().isNull());
}

// Both read paths give a cell's text as SQLite itself gives it in UTF-16,
// whichever way they convert it; a NULL is no text, a blob in a text column
// its bytes read as UTF-8, and a cell the same as the one above shares its
// text.
TEST(DbConnection, SqliteTextsReadAsSqliteGivesThem) {
  QTemporaryDir dir;
  orvelt::db::Error e;
  auto c = orvelt::db::Connection::open("sqlite:" + dir.filePath("t.db"), {}, {}, &e);
  ASSERT_TRUE(c) << e.text.toStdString();
  ASSERT_TRUE(c->execute("CREATE TABLE t (k INTEGER, a VARCHAR(40))"));
  const char *cells[] = {
      "CAST(x'4732353920' AS TEXT)",        // ASCII with a trailing blank
      "CAST(x'e4b8ade69687' AS TEXT)",      // Chinese
      "CAST(x'e4b8ade69687' AS TEXT)",      // the same again
      "NULL",                               //
      "CAST(x'e4b8ade69687' AS TEXT)",      // the same after a NULL
      "CAST(x'efbbbf41' AS TEXT)",          // a leading byte-order mark
      "CAST(x'41efbfbe42efbfbf' AS TEXT)",  // U+FFFE, U+FFFF
      "CAST(x'f09f9880c3a9' AS TEXT)",      // outside the basic plane, then é
      "CAST(x'ff41' AS TEXT)",              // not UTF-8
      "CAST(x'c080' AS TEXT)",              // an overlong NUL
      "CAST(x'eda080' AS TEXT)",            // half of a surrogate pair
      "CAST(x'f4908080' AS TEXT)",          // past U+10FFFF
      "CAST(x'e4b8' AS TEXT)",              // cut short
      "CAST(x'c3a900c3a9' AS TEXT)",        // é NUL é
      "''",                                 //
      "''",                                 //
      "42",                                 // a number in a text column
      "x'4142'",                            // a blob in a text column
      "x''",                                //
  };
  const int n = int(std::size(cells));
  for (int k = 0; k < n; ++k)
    ASSERT_TRUE(c->execute(QStringLiteral("INSERT INTO t VALUES (%1, %2)").arg(k).arg(cells[k])))
        << cells[k];
  // What SQLite gives, read beside the layer.
  auto *db = static_cast<sqlite3 *>(c->nativeHandle());
  sqlite3_stmt *st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT a, typeof(a) FROM t ORDER BY k", -1, &st, nullptr),
            SQLITE_OK);
  QVector<QString> want;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    if (type == "null") {
      want << QString();
    } else if (type == "blob") {
      // No bytes are an empty text, not a NULL.
      want << QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(st, 0)),
                                sqlite3_column_bytes(st, 0));
      if (want.back().isNull()) want.back() = QLatin1String("");
    } else {
      const auto *p = static_cast<const QChar *>(sqlite3_column_text16(st, 0));
      want << QString(p, sqlite3_column_bytes16(st, 0) / 2);
    }
  }
  sqlite3_finalize(st);
  ASSERT_EQ(want.size(), n);

  orvelt::db::Rows rows;
  orvelt::db::TextColumns texts;
  ASSERT_TRUE(c->query("SELECT a FROM t ORDER BY k", rows));
  ASSERT_TRUE(c->queryTexts("SELECT a FROM t ORDER BY k", texts));
  ASSERT_EQ(rows.rows.size(), n);
  ASSERT_EQ(texts.rowCount, n);
  ASSERT_EQ(texts.cells.size(), 1);
  ASSERT_EQ(texts.cells[0].size(), n);
  EXPECT_EQ(texts.columns[0].name, rows.columns[0].name);
  EXPECT_EQ(texts.columns[0].cls, orvelt::db::ColumnClass::Text);
  EXPECT_EQ(texts.columns[0].declaredSize, 40);
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(cells[k]);
    const QString &got = texts.cells[0][k];
    EXPECT_EQ(got, want[k]);
    EXPECT_EQ(got.isNull(), want[k].isNull());
    EXPECT_EQ(rows.rows[k][0].isNull(), want[k].isNull());
    EXPECT_EQ(rows.rows[k][0].toString(), want[k]);
  }
  EXPECT_EQ(texts.cells[0][2].constData(), texts.cells[0][1].constData());
  EXPECT_NE(texts.cells[0][4].constData(), texts.cells[0][2].constData());
  EXPECT_EQ(texts.cells[0][1], QString::fromUtf8("中文"));
  EXPECT_EQ(texts.cells[0][5], QChar(0xFEFF) + QStringLiteral("A"));

  // Row by row the same texts, less their trailing blanks when asked; a
  // column the row does not have reads as NULL.
  for (const bool trim : {false, true}) {
    SCOPED_TRACE(trim);
    QVector<QString> got;
    QVector<orvelt::db::Column> columns;
    ASSERT_TRUE(c->queryRows("SELECT a FROM t ORDER BY k", {}, columns,
                             [&](const orvelt::db::RowCells &row) {
                               got << row.text(0, got.isEmpty() ? nullptr : &got.constLast(), trim);
                               EXPECT_TRUE(row.text(1, nullptr, trim).isNull());
                             }));
    ASSERT_EQ(columns.size(), 1);
    EXPECT_EQ(columns[0].cls, orvelt::db::ColumnClass::Text);
    EXPECT_EQ(columns[0].declaredSize, 40);
    ASSERT_EQ(got.size(), n);
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(cells[k]);
      QString w = want[k];
      while (trim && w.endsWith(u' ')) w.chop(1);
      EXPECT_EQ(got[k], w);
      EXPECT_EQ(got[k].isNull(), w.isNull());
    }
    EXPECT_EQ(got[2].constData(), got[1].constData());
  }

  // Expressions take their class from their first value, Text when none.
  ASSERT_TRUE(
      c->queryTexts("SELECT NULL, 7, 1.5, 'x', '' UNION ALL SELECT 'a', 8, NULL, NULL, ''", texts));
  ASSERT_EQ(texts.rowCount, 2);
  for (int r = 0; r < 2; ++r) {
    EXPECT_TRUE(texts.cells[4][r].isEmpty()) << r;
    EXPECT_FALSE(texts.cells[4][r].isNull()) << r;
  }
  const orvelt::db::ColumnClass classes[] = {
      orvelt::db::ColumnClass::Text, orvelt::db::ColumnClass::Long, orvelt::db::ColumnClass::Double,
      orvelt::db::ColumnClass::Text};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(texts.columns[f].cls, classes[f]) << f;
  EXPECT_TRUE(texts.cells[0][0].isNull());
  EXPECT_EQ(texts.cells[0][1], "a");
  EXPECT_EQ(texts.cells[1][0], "7");
  EXPECT_EQ(texts.cells[2][0], "1.5");
  EXPECT_TRUE(texts.cells[2][1].isNull());
  QVector<orvelt::db::Column> columns;
  int rowsRead = 0;
  ASSERT_TRUE(c->queryRows("SELECT NULL, 7, 1.5, 'x', '' UNION ALL SELECT 'a', 8, NULL, NULL, ''",
                           {}, columns, [&](const orvelt::db::RowCells &row) {
                             // Known by the row that first holds a value.
                             if (++rowsRead == 2) {
                               EXPECT_EQ(columns[0].cls, orvelt::db::ColumnClass::Text);
                             }
                             EXPECT_EQ(row.text(1, nullptr, false), rowsRead == 1 ? "7" : "8");
                           }));
  for (int f = 0; f < 4; ++f) EXPECT_EQ(columns[f].cls, classes[f]) << f;
  // No rows: the columns are there, each with no cells.
  ASSERT_TRUE(c->queryTexts("SELECT k, a FROM t WHERE k < 0", texts));
  EXPECT_EQ(texts.rowCount, 0);
  ASSERT_EQ(texts.cells.size(), 2);
  EXPECT_TRUE(texts.cells[1].isEmpty());
  // A failure is the query's.
  EXPECT_FALSE(c->queryTexts("SELECT nothing FROM nowhere", texts));
  EXPECT_TRUE(c->lastError().isSet());
}

// Two workstations writing into one file all the while: SQLite's passive
// copy never finds the log free, and without a bound it grew past 2 GB in
// a minute. It must stay near its bound of 4,000 frames (some 16 MB).
TEST(DbConnection, SqliteLogStaysBoundedUnderTwoWriters) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.db");
  orvelt::db::Error e;
  {
    auto c = orvelt::db::Connection::open("sqlite:" + path, {}, {}, &e);
    ASSERT_TRUE(c) << e.text.toStdString();
    ASSERT_TRUE(c->execute("CREATE TABLE t (x INTEGER, y BLOB)"));
  }
  pid_t writers[2];
  for (pid_t &w : writers) {
    w = fork();
    ASSERT_GE(w, 0);
    if (w == 0) {
      auto c = orvelt::db::Connection::open("sqlite:" + path, {}, {}, &e);
      if (!c) _exit(1);
      const QByteArray filler(15000, 'x');
      for (int i = 0;; ++i) {
        if (!c->begin() || !c->execute("INSERT INTO t VALUES (?1, ?2)", {i, filler}) ||
            !c->commit())
          _exit(2);
      }
    }
  }
  // Four seconds at least, and on a loaded machine until the writers have
  // made a real load.
  auto reader = orvelt::db::Connection::open("sqlite:" + path, {}, {}, &e);
  ASSERT_TRUE(reader) << e.text.toStdString();
  qint64 largest = 0;
  int rows = 0;
  QElapsedTimer clock, sinceCount;
  clock.start();
  sinceCount.start();
  while (clock.elapsed() < 4000 || (rows <= 1000 && clock.elapsed() < 120000)) {
    largest = qMax(largest, QFileInfo(path + "-wal").size());
    if (sinceCount.elapsed() >= 500) {
      orvelt::db::Rows counted;
      if (reader->query("SELECT count(*) FROM t", counted)) rows = counted.rows[0][0].toInt();
      sinceCount.restart();
    }
    usleep(2000);
  }
  reader.reset();
  for (pid_t w : writers) {
    int status = 0;
    // A writer that stopped by itself failed a write.
    EXPECT_EQ(waitpid(w, &status, WNOHANG), 0);
    kill(w, SIGKILL);
    waitpid(w, &status, 0);
  }
  auto c = orvelt::db::Connection::open("sqlite:" + path, {}, {}, &e);
  ASSERT_TRUE(c) << e.text.toStdString();
  orvelt::db::Rows r;
  ASSERT_TRUE(c->query("SELECT count(*) FROM t", r));
  EXPECT_GT(r.rows[0][0].toInt(), 1000);  // the load was real
  EXPECT_LT(largest, 24 * 1024 * 1024) << largest;
}

// SQLite undoes a whole transaction by itself after some failures (here a
// disk that stops taking writes while a large transaction spills its pages).
// The caller's later statements must then fail, not run one by one
// outside any transaction, and its commit must fail.
TEST(DbConnection, AfterTheDatabaseUndidATransactionNothingRunsUntilItEnds) {
  orvelt::test::FaultVfs faults;
  QTemporaryDir dir;
  orvelt::db::Error e;
  auto c = orvelt::db::Connection::open("sqlite:" + dir.filePath("t.db"), {}, {}, &e);
  ASSERT_TRUE(c) << e.text.toStdString();
  ASSERT_TRUE(c->execute("CREATE TABLE t (x INTEGER, y BLOB)"));
  ASSERT_TRUE(c->execute("PRAGMA cache_size=10"));
  ASSERT_TRUE(c->begin());
  ASSERT_TRUE(c->execute("INSERT INTO t VALUES (1, zeroblob(1000))"));
  faults.arm(orvelt::test::IoKind::Write, 1, true);
  EXPECT_FALSE(
      c->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
                 "INSERT INTO t SELECT i, randomblob(4000) FROM n"));
  faults.disarm();
  ASSERT_TRUE(c->transactionLost()) << c->lastError().text.toStdString();
  EXPECT_TRUE(c->inTransaction());
  struct Step {
    const char *name;
    std::function<bool()> run;
  };
  orvelt::db::Rows r;
  const Step steps[] = {
      {"statement", [&] { return c->execute("INSERT INTO t VALUES (2, NULL)"); }},
      {"query", [&] { return c->query("SELECT count(*) FROM t", r); }},
      {"begin", [&] { return c->begin(); }},
      {"atomic", [&] { return c->atomic([] { return true; }); }},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(s.run());
    EXPECT_EQ(c->lastError().oraNo, 25402);
  }
  EXPECT_FALSE(c->commit());
  EXPECT_EQ(c->lastError().oraNo, 2091);
  EXPECT_FALSE(c->inTransaction());
  // Ended, the connection goes on; nothing of the transaction was stored.
  ASSERT_TRUE(c->query("SELECT count(*) FROM t", r));
  EXPECT_EQ(r.rows[0][0].toInt(), 0);
  ASSERT_TRUE(c->begin());
  ASSERT_TRUE(c->execute("INSERT INTO t VALUES (3, NULL)"));
  faults.arm(orvelt::test::IoKind::Write, 1, true);
  EXPECT_FALSE(
      c->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
                 "INSERT INTO t SELECT i, randomblob(4000) FROM n"));
  faults.disarm();
  EXPECT_TRUE(c->rollback());
  EXPECT_FALSE(c->inTransaction());
  EXPECT_TRUE(c->execute("INSERT INTO t VALUES (4, NULL)"));
}

// A typed query on SQLite reads the allowed tables only, calls the allowed
// functions only, cannot attach, set a pragma or write, is bounded in rows,
// time and text length, and leaves the connection as it found it.
TEST(DbConnection, SqliteTypedQueriesStayInsideTheirRules) {
  QTemporaryDir dir;
  const QString dsn = "sqlite:" + dir.filePath("t.db");
  orvelt::db::Error e;
  auto c = orvelt::db::Connection::open(dsn, {}, {}, &e);
  auto other = orvelt::db::Connection::open(dsn, {}, {}, &e);
  ASSERT_TRUE(c && other) << e.text.toStdString();
  ASSERT_TRUE(c->execute("CREATE TABLE marc (marc_rec_no VARCHAR(20), m_title VARCHAR(200))"));
  ASSERT_TRUE(c->execute("CREATE TABLE lib_worker (wkr_no VARCHAR(20), password VARCHAR(64))"));
  ASSERT_TRUE(c->execute("CREATE TABLE user_auth_lst (wkr_no VARCHAR(20))"));
  ASSERT_TRUE(c->execute("INSERT INTO marc VALUES ('1', 'a'), ('2', 'b'), ('3', 'c')"));
  ASSERT_TRUE(c->execute("INSERT INTO lib_worker VALUES ('w', 'digest')"));
  orvelt::db::TypedReadRules rules;
  rules.tables = {"marc", "lib_worker"};
  rules.hiddenColumns = {"lib_worker.password"};
  rules.functions = {"lpad", "substr", "count", "length", "randomblob", "upper"};
  orvelt::db::TypedLimits limits;
  limits.timeoutMs = 1000;
  limits.maxRows = 2;
  struct Case {
    const char *query;
    orvelt::db::TypedEnd end;
    int oraNo;  // of a failure
    int rows;
  };
  using orvelt::db::TypedEnd;
  const Case cases[] = {
      {"SELECT marc_rec_no FROM marc WHERE marc_rec_no = '1'", TypedEnd::Done, 0, 1},
      {"SELECT upper(m_title), lpad(marc_rec_no, 3) FROM marc ORDER BY 1", TypedEnd::MoreRows, 0, 2},
      {"SELECT wkr_no FROM lib_worker", TypedEnd::Done, 0, 1},
      {"SELECT password FROM lib_worker", TypedEnd::Failed, 1031, 0},
      {"SELECT * FROM lib_worker", TypedEnd::Failed, 1031, 0},
      {"SELECT wkr_no FROM user_auth_lst", TypedEnd::Failed, 1031, 0},
      {"SELECT name FROM sqlite_schema", TypedEnd::Failed, 1031, 0},
      {"SELECT name FROM pragma_table_info('lib_worker')", TypedEnd::Failed, 1031, 0},
      {"SELECT load_extension('x')", TypedEnd::Failed, 1031, 0},
      {"SELECT hex('x')", TypedEnd::Failed, 1031, 0},
      // Statements that are no query do not even make a query (any failure).
      {"ATTACH DATABASE ':memory:' AS x", TypedEnd::Failed, -1, 0},
      {"PRAGMA query_only = 0", TypedEnd::Failed, -1, 0},
      {"INSERT INTO marc VALUES ('9', 'x')", TypedEnd::Failed, -1, 0},
      {"WITH d AS (SELECT 1) DELETE FROM marc", TypedEnd::Failed, -1, 0},
      {"SELECT 1); DELETE FROM marc; SELECT (1", TypedEnd::Failed, -1, 0},
      {"SELECT length(randomblob(1000000000))", TypedEnd::Failed, 1489, 0},
      {"SELECT lpad('a', 2147483647)", TypedEnd::Failed, 1489, 0},
      {"SELECT length(lpad('a', 4000, 'xy'))", TypedEnd::Done, 0, 1},
      {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r WHERE n < 0",
       TypedEnd::TimedOut, 0, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.query);
    orvelt::db::TextColumns out;
    const TypedEnd end = c->queryTyped(k.query, rules, limits, out);
    EXPECT_EQ(int(end), int(k.end)) << c->lastError().text.toStdString();
    if (k.end == TypedEnd::Failed) {
      if (k.oraNo > 0) {
        EXPECT_EQ(c->lastError().oraNo, k.oraNo) << c->lastError().text.toStdString();
      } else {
        EXPECT_NE(c->lastError().oraNo, 0) << c->lastError().text.toStdString();
      }
      EXPECT_FALSE(c->lastError().text.contains("digest"));
    } else {
      EXPECT_EQ(out.rowCount, k.rows);
    }
    // The connection is as it was: it writes, attaches and reads anything.
    orvelt::db::Rows r;
    ASSERT_TRUE(c->query("SELECT count(*), (SELECT password FROM lib_worker) FROM marc", r))
        << c->lastError().text.toStdString();
    EXPECT_EQ(r.rows[0][0].toInt(), 3);
    EXPECT_EQ(r.rows[0][1].toString(), "digest");
    ASSERT_TRUE(c->execute("UPDATE marc SET m_title = m_title"));
    ASSERT_TRUE(other->execute("UPDATE marc SET m_title = m_title"));
  }
  ASSERT_TRUE(c->execute("ATTACH DATABASE ':memory:' AS x"));
  ASSERT_TRUE(c->execute("DETACH DATABASE x"));

  // Cancel: the caller's look says stop.
  limits.timeoutMs = 60000;
  int looks = 0;
  limits.goOn = [&] { return ++looks < 3; };
  orvelt::db::TextColumns out;
  EXPECT_EQ(int(c->queryTyped("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                              "SELECT n FROM r WHERE n < 0",
                              rules, limits, out)),
            int(TypedEnd::Cancelled));
  EXPECT_EQ(looks, 3);
  // The other connection could write all along.
  ASSERT_TRUE(other->execute("INSERT INTO marc VALUES ('4', 'd')"));
}

// The project's own functions never grow a text past the longest a column
// holds, however large the number asked for, and never let an exception
// out into SQLite.
TEST(DbConnection, SqliteOwnFunctionsAreBoundedToTheLongestColumnText) {
  QTemporaryDir dir;
  orvelt::db::Error e;
  auto c = orvelt::db::Connection::open("sqlite:" + dir.filePath("t.db"), {}, {}, &e);
  ASSERT_TRUE(c) << e.text.toStdString();
  struct Case {
    const char *query;
    bool ok;
    const char *value;
  };
  const Case cases[] = {
      {"SELECT lpad('a', 3)", true, "  a"},
      {"SELECT rpad('a', 3, 'xy')", true, "axy"},
      {"SELECT length(lpad('a', 4000, 'xy'))", true, "4000"},
      {"SELECT length(rpad('a', 4000))", true, "4000"},
      {"SELECT lpad('a', 2147483647)", false, nullptr},
      {"SELECT rpad('a', 4001)", false, nullptr},
      {"SELECT lpad('a', -5)", true, ""},
      {"SELECT length(dump(substr(hex(zeroblob(2001)), 1, 4000))) > 0", true, "1"},
      {"SELECT length(dump(substr(hex(zeroblob(2001)), 1, 4001)))", false, nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.query);
    orvelt::db::Rows r;
    const bool ok = c->query(k.query, r);
    EXPECT_EQ(ok, k.ok) << c->lastError().text.toStdString();
    if (ok && k.value) {
      EXPECT_EQ(r.rows.value(0).value(0).toString(), QString::fromUtf8(k.value));
    }
    if (!ok) {
      EXPECT_EQ(c->lastError().oraNo, 1489) << c->lastError().text.toStdString();
    }
  }
}
