/*
 * Gives a test its own database by copying a template, so that the slow schema build runs once per
 * storage kind and not once per test. A SQLite template is a file that is copied; a PostgreSQL one
 * is a database named in CREATE DATABASE ... TEMPLATE. TestDatabase picks the template, makes the
 * copy, points the global connection settings at it and connects; its destructor undoes this in
 * reverse. The templates and the counter behind unique names are shared by the whole process and
 * last until it exits.
 */
#include "testdb.h"

#include "common/db.h"
#include "platform/dbconnection.h"
#include "suitedb/creation.h"
#include "suitedb/upgrades.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLockFile>

#include <QSet>

#include <sqlite3.h>

#include <map>

namespace orvelt::test {
namespace {

// Creating a schema takes seconds (the pinyin load most of all) and ctest
// runs every test in a process of its own. With ORVELT_TEST_CACHE set (the
// test script sets it for one run) the templates are built once for the whole
// run, under a lock, and named by a digest of the creation scripts; without
// it each process builds its own.
struct Templates {
  QTemporaryDir dir;
  std::map<bool, QString> sqliteFiles;
  std::map<bool, QString> pgNames;
  QStringList emptyPg;
  QSet<QString> sharedPg;  // templates of the whole run: left in place
  int counter = 0;

  // Runs at process exit, since templates() holds a static object. A process that made no
  // PostgreSQL database returns before postgresConnInfo(), which would add a test failure where
  // ORVELT_TEST_PG is not set. The SQLite files go with dir.
  ~Templates() {
    if (pgNames.empty() && emptyPg.isEmpty()) return;
    db::Error e;
    auto admin = db::Connection::open(postgresConnInfo(), QString(), QString(), &e);
    if (!admin) return;
    for (const auto &[unicode, name] : pgNames)
      if (!sharedPg.contains(name))
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    for (const QString &name : emptyPg)
      admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
  }
};

Templates &templates() {
  static Templates t;
  return t;
}

// The process id keeps apart the test processes that share one cluster, the counter the names
// within a process: orvelt_test_4711_3 is the third name made by process 4711. Prefixes must be
// lower case, because the names go into SQL unquoted and PostgreSQL folds those to lower case.
QString uniqueName(const char *prefix) {
  return QStringLiteral("%1_%2_%3")
      .arg(QLatin1String(prefix))
      .arg(QCoreApplication::applicationPid())
      .arg(++templates().counter);
}

std::unique_ptr<db::Connection> pgAdmin() {
  db::Error e;
  auto admin = db::Connection::open(postgresConnInfo(), QString(), QString(), &e);
  EXPECT_TRUE(admin) << "PostgreSQL test cluster (ORVELT_TEST_PG) unreachable: "
                     << e.text.toStdString();
  return admin;
}

QString pgDsn(const QString &name) {
  return postgresConnInfo() + QStringLiteral(" dbname=") + name;
}

// PostgreSQL accepts an encoding or locale that differs from the source's only when copying
// template0, so the templates start from there. Copies of them ask for the same settings again and
// therefore match. The source must have no other session connected.
bool createPgDatabase(db::Connection &admin, const QString &name, const QString &from) {
  const bool ok = admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8' "
                                               "LC_COLLATE 'C' LC_CTYPE 'C'")
                                    .arg(name, from));
  EXPECT_TRUE(ok) << admin.lastError().text.toStdString();
  return ok;
}

// The connection is local, so it is gone when this returns. The callers rely on that: they go on
// to copy or rename the database, which PostgreSQL refuses while a session is in it.
bool buildSchema(const QString &dsn, bool unicode) {
  db::Error e;
  auto c = db::Connection::open(dsn, QString(), QString(), &e);
  EXPECT_TRUE(c) << e.text.toStdString();
  if (!c) return false;
  const bool ok = suitedb::createDatabase(*c, unicode, &e);
  EXPECT_TRUE(ok) << e.text.toStdString();
  return ok;
}

QString sharedCache() { return QString::fromLocal8Bit(qgetenv("ORVELT_TEST_CACHE")); }

// Names and texts of both the creation and the upgrade scripts go in, so a change to one of them
// leads to a new template name and a stale template in the cache is not picked up. Ten hex digits,
// 40 bits of the hash, keep the name short.
QString scriptsDigest() {
  static const QString digest = [] {
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const auto *scripts : {&suitedb::creationScripts(), &suitedb::upgradeScripts()}) {
      for (const auto &script : *scripts) {
        h.addData(QByteArrayView(script.name));
        h.addData(QByteArrayView(script.text));
      }
    }
    return QString::fromLatin1(h.result().toHex().left(10));
  }();
  return digest;
}

// Returns an empty string on failure and remembers only a template that was built, so a later call
// tries again.
QString sqliteTemplate(bool unicode) {
  Templates &t = templates();
  auto it = t.sqliteFiles.find(unicode);
  if (it != t.sqliteFiles.end()) return it->second;
  const QString base = (unicode ? QStringLiteral("template-u-") : QStringLiteral("template-g-")) +
                       scriptsDigest() + QStringLiteral(".db");
  const QString cache = sharedCache();
  if (cache.isEmpty()) {
    const QString file = t.dir.filePath(base);
    if (!buildSchema(file, unicode)) return {};
    t.sqliteFiles[unicode] = file;
    return file;
  }
  QDir().mkpath(cache);
  const QString file = cache + '/' + base;
  QLockFile lock(file + QStringLiteral(".lock"));
  // Zero turns off expiry by age: a process still building a slow schema must not lose its lock to
  // one that waits.
  lock.setStaleLockTime(0);
  if (!lock.lock()) {
    ADD_FAILURE() << "cannot lock the template cache " << cache.toStdString();
    return {};
  }
  // Looked up under the lock, so a process that had to wait finds the template the previous holder
  // built.
  if (!QFile::exists(file)) {
    // Built under another name and renamed once complete, so a file with the final name is a whole
    // template. A build that was broken off leaves a .building file, which the next attempt
    // removes first.
    const QString building = file + QStringLiteral(".building");
    QFile::remove(building);
    if (!buildSchema(building, unicode) || !QFile::rename(building, file)) return {};
  }
  t.sqliteFiles[unicode] = file;
  return file;
}

// Follows the same plan as sqliteTemplate. Without a shared cache the name is unique to the
// process and the template is dropped at exit; with one it is named by the digest, so that other
// processes find it.
QString pgTemplate(db::Connection &admin, bool unicode) {
  Templates &t = templates();
  auto it = t.pgNames.find(unicode);
  if (it != t.pgNames.end()) return it->second;
  const QString cache = sharedCache();
  if (!cache.isEmpty()) {
    // Shared for the run: the cluster is thrown away with it.
    const QString name = (unicode ? QStringLiteral("orvelt_tmpl_u_") : QStringLiteral("orvelt_tmpl_g_")) +
                         scriptsDigest();
    QDir().mkpath(cache);
    QLockFile lock(cache + '/' + name + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock()) {
      ADD_FAILURE() << "cannot lock the template cache " << cache.toStdString();
      return {};
    }
    db::Rows r;
    // The server itself tells whether the template exists; the cache folder holds just the lock
    // file for it.
    const bool exists =
        admin.query(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(name), r) &&
        !r.rows.empty();
    if (!exists) {
      // The suffix _b marks an unfinished build. The rename at the end makes the template visible
      // to the query above only when its schema is complete.
      const QString building = name + QStringLiteral("_b");
      admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
      if (!createPgDatabase(admin, building, QStringLiteral("template0"))) return {};
      if (!buildSchema(pgDsn(building), unicode)) return {};
      if (!admin.execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name))) {
        ADD_FAILURE() << admin.lastError().text.toStdString();
        return {};
      }
    }
    t.sharedPg.insert(name);
    t.pgNames[unicode] = name;
    return name;
  }
  const QString name = uniqueName(unicode ? "orvelt_tmpl_u" : "orvelt_tmpl_g");
  if (!createPgDatabase(admin, name, QStringLiteral("template0"))) return {};
  if (!buildSchema(pgDsn(name), unicode)) return {};
  t.pgNames[unicode] = name;
  return name;
}

}  // namespace

// An early return leaves m_ok false and the layer unconnected, so a test should check ok() before
// it uses the database.
TestDatabase::TestDatabase(Backend b, bool unicodeStorage) : m_backend(b) {
  if (b == Backend::SQLite) {
    const QString tmpl = sqliteTemplate(unicodeStorage);
    if (tmpl.isEmpty()) return;
    const QString file = m_dir.filePath(QStringLiteral("suite.db"));
    if (!QFile::copy(tmpl, file)) {
      ADD_FAILURE() << "cannot copy the template database";
      return;
    }
    m_dsn = QStringLiteral("sqlite:") + file;
    g_strDbUser = QStringLiteral("orvelt");
  } else {
    auto admin = pgAdmin();
    if (!admin) return;
    const QString tmpl = pgTemplate(*admin, unicodeStorage);
    if (tmpl.isEmpty()) return;
    // Kept in the member before the database is created, as the destructor drops by this name and
    // does nothing on the server while it is empty.
    m_pgName = uniqueName("orvelt_test");
    if (!createPgDatabase(*admin, m_pgName, tmpl)) return;
    m_dsn = pgDsn(m_pgName);
    g_strDbUser.clear();  // the cluster's own user, from the connection string
  }
  g_strDbName = m_dsn;
  g_strDbPassword.clear();
  m_ok = LIB_DB_Connect() == 0;
  EXPECT_TRUE(m_ok) << "LIB_DB_Connect: " << g_strErrText.toStdString();
}

// The layer is disconnected first, so that its session is closed before the database is dropped.
// The SQLite file goes after this body, when m_dir is destroyed.
TestDatabase::~TestDatabase() {
  LIB_DB_Disconnect();
  LIB_DB_ClearError();
  if (!m_pgName.isEmpty()) {
    db::Error e;
    auto admin = db::Connection::open(postgresConnInfo(), QString(), QString(), &e);
    if (admin) {
      admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
      // The reader role a typed statement made for it: a role outlives its database.
      // Quietly when none was made.
      admin->execute(QStringLiteral("SET client_min_messages = warning"));
      admin->execute(QStringLiteral("DROP ROLE IF EXISTS %1_reader").arg(m_pgName));
    }
  }
}

// For SQLite no file is made here: the path is merely unused so far, and SQLite creates the file
// when it is opened.
QString emptyDatabaseDsn(Backend b) {
  if (b == Backend::SQLite)
    return templates().dir.filePath(uniqueName("empty") + QStringLiteral(".db"));
  auto admin = pgAdmin();
  if (!admin) return {};
  const QString name = uniqueName("orvelt_empty");
  if (!createPgDatabase(*admin, name, QStringLiteral("template0"))) return {};
  templates().emptyPg << name;  // dropped at exit
  return pgDsn(name);
}

// GoogleTest allows only letters, digits and underscores in these suffixes.
std::string backendName(const testing::TestParamInfo<Backend> &info) {
  return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

namespace {

void fnFull(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  const char *text = argc > 0 ? reinterpret_cast<const char *>(sqlite3_value_text(argv[0])) : "";
  // The order matters: sqlite3_result_error sets the code back to SQLITE_ERROR, so SQLITE_FULL has
  // to be set after the text. A NULL argument gives an empty message.
  sqlite3_result_error(ctx, text ? text : "", -1);
  sqlite3_result_error_code(ctx, SQLITE_FULL);
}

// Doubles the quotes inside, so it's full becomes 'it''s full'.
QString sqlQuoted(QString text) {
  return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

}  // namespace

// The PostgreSQL statement is PL/pgSQL and belongs in a trigger function. SQLite functions are
// registered per connection, so the layer must be connected before this call, and after a
// reconnect it has to be called again.
QString strLackOfSpaceStatement(Backend b, const QString &message) {
  if (b == Backend::PostgreSQL)
    return QStringLiteral("RAISE EXCEPTION %1 USING ERRCODE = 'disk_full';").arg(sqlQuoted(message));
  db::Connection *c = LIB_DB_Connection();
  EXPECT_TRUE(c && c->backend() == db::Backend::SQLite);
  if (c) {
    EXPECT_EQ(sqlite3_create_function(static_cast<sqlite3 *>(c->nativeHandle()),
                                      "orvelt_test_full", 1, SQLITE_UTF8, nullptr, fnFull, nullptr,
                                      nullptr),
              SQLITE_OK);
  }
  return QStringLiteral("SELECT orvelt_test_full(%1);").arg(sqlQuoted(message));
}

}  // namespace orvelt::test
