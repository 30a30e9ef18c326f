#pragma once
// A fresh suite database per test, on SQLite or on the PostgreSQL test
// cluster, with the process-wide database layer connected to it.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace orvelt::test {

enum class Backend { SQLite, PostgreSQL };

// A database created from the built-in scripts (Unicode or GBK storage),
// g_strDbName/g_strDbUser/g_strDbPassword set to it and LIB_DB_Connect
// called; the test fails at once when any of it fails. The destructor
// disconnects the layer and drops the database.
class TestDatabase {
 public:
  explicit TestDatabase(Backend b, bool unicodeStorage = true);
  ~TestDatabase();
  TestDatabase(const TestDatabase &) = delete;
  TestDatabase &operator=(const TestDatabase &) = delete;

  QString dsn() const { return m_dsn; }
  Backend backend() const { return m_backend; }
  bool ok() const { return m_ok; }

 private:
  Backend m_backend;
  QString m_dsn;
  QString m_pgName;
  QTemporaryDir m_dir;
  bool m_ok = false;
};

// The data source name of a new, empty database (no schema yet) that lives
// until the process ends; for tests of database creation itself.
QString emptyDatabaseDsn(Backend b);

std::string backendName(const testing::TestParamInfo<Backend> &info);

// A statement for a trigger's body that fails as the database does when
// its disk is full (SQLite's SQLITE_FULL, PostgreSQL's SQLSTATE 53100),
// with message as its text. On SQLite it needs the function it calls on
// the layer's connection, which this makes.
QString strLackOfSpaceStatement(Backend b, const QString &message);

}  // namespace orvelt::test
