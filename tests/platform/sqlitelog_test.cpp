// SQLite's log as the connections run it (WAL, normal syncing, the file
// layer SQLite brings): every commit must be in the file when the commit
// returns, and a write that fails must fail its commit.

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <string>

namespace {

sqlite3 *openDb(const std::string &path, int cachePages = 2000) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  const std::string pragmas =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
      "PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=" +
      std::to_string(cachePages);
  sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
  return db;
}

bool exec(sqlite3 *db, const std::string &sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

long long scalar(sqlite3 *db, const std::string &sql) {
  sqlite3_stmt *st = nullptr;
  long long v = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return v;
}

std::string text(sqlite3 *db, const std::string &sql) {
  sqlite3_stmt *st = nullptr;
  std::string v;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    v = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  return v;
}

// Rows of some 1 KB under an index, so that a transaction spans many pages.
std::string insertRows(int from, int count) {
  return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) +
         " UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(from + count - 1) +
         ") INSERT INTO t SELECT i, randomblob(1000) FROM n";
}

// Runs body in a child that ends without closing anything, as a crash
// would, and returns its exit status.
template <class F>
int inChild(F body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(SqliteVfs, EveryCommitIsInTheFileWhenItReturns) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("t.db").toStdString();
  const int status = inChild([&] {
    // A small cache makes large transactions spill frames before their
    // commit and write some of them again in place.
    sqlite3 *db = openDb(path, 20);
    sqlite3 *reader = openDb(path);
    if (!db || !reader || !exec(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, v BLOB)") ||
        !exec(db, "CREATE INDEX t_v ON t (v)"))
      return 1;
    int expected = 0;
    for (int i = 0; i < 40; ++i) {
      if (!exec(db, insertRows(expected, 10))) return 2;
      expected += 10;
      // Another connection sees the commit at once.
      if (scalar(reader, "SELECT count(*) FROM t") != expected) return 3;
    }
    // Larger than what is held before writing, with rewrites in place.
    if (!exec(db, "BEGIN") || !exec(db, insertRows(expected, 1500)) ||
        !exec(db, "UPDATE t SET v = randomblob(1000) WHERE k % 7 = 0") || !exec(db, "COMMIT"))
      return 4;
    expected += 1500;
    // A statement rolled back inside a transaction, and a whole
    // transaction rolled back after its frames spilled.
    if (!exec(db, "BEGIN") || !exec(db, insertRows(expected, 200)) || !exec(db, "SAVEPOINT s") ||
        !exec(db, insertRows(expected + 200, 300)) || !exec(db, "ROLLBACK TO s") ||
        !exec(db, "COMMIT"))
      return 5;
    expected += 200;
    // Frames of a transaction rolled back must not land over those another
    // connection commits next.
    if (!exec(db, "BEGIN") || !exec(db, insertRows(expected, 600)) || !exec(db, "ROLLBACK"))
      return 6;
    if (!exec(reader, insertRows(expected, 10))) return 9;
    expected += 10;
    if (scalar(db, "SELECT count(*) FROM t") != expected) return 10;
    // The log copied back and started afresh, then written again.
    if (!exec(db, "PRAGMA wal_checkpoint(RESTART)") || !exec(db, insertRows(expected, 10)))
      return 7;
    expected += 10;
    if (scalar(reader, "SELECT count(*) FROM t") != expected) return 8;
    return 0;
  });
  ASSERT_EQ(status, 0);

  sqlite3 *db = openDb(path);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(text(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 400 + 1500 + 200 + 10 + 10);
  EXPECT_EQ(scalar(db, "SELECT max(k) FROM t"), 400 + 1500 + 200 + 10 + 10 - 1);
  sqlite3_close_v2(db);
}

TEST(SqliteVfs, AWriteThatFailsFailsItsCommit) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("t.db").toStdString();
  const int status = inChild([&] {
    sqlite3 *db = openDb(path);
    if (!db || !exec(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, v BLOB)") ||
        !exec(db, insertRows(0, 10)))
      return 1;
    struct stat st {};
    if (stat((path + "-wal").c_str(), &st) != 0) return 2;
    // The next transaction's frames cannot all be written: files may grow
    // by only some pages.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{rlim_t(st.st_size) + 16 * 4096, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    if (exec(db, insertRows(10, 120))) return 4;
    if (scalar(db, "SELECT count(*) FROM t") != 10) return 5;
    // Once there is room again the same transaction goes through.
    limit.rlim_cur = RLIM_INFINITY;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 6;
    if (!exec(db, insertRows(10, 120))) return 7;
    return 0;
  });
  ASSERT_EQ(status, 0);

  sqlite3 *db = openDb(path);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(text(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM t"), 130);
  sqlite3_close_v2(db);
}

}  // namespace
