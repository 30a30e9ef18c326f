#include "testdb.h"

#include "common/db.h"
#include "platform/dbconnection.h"
#include "suitedb/creation.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QFile>

#include <map>

namespace orvelt::test {
namespace {

// Creating a schema takes a while; each process builds one template per
// backend and storage mode and copies it for every test.
struct Templates {
  QTemporaryDir dir;
  std::map<bool, QString> sqliteFiles;
  std::map<bool, QString> pgNames;
  QStringList emptyPg;
  int counter = 0;

  ~Templates() {
    if (pgNames.empty() && emptyPg.isEmpty()) return;
    db::Error e;
    auto admin = db::Connection::open(postgresConnInfo(), QString(), QString(), &e);
    if (!admin) return;
    for (const auto &[unicode, name] : pgNames)
      admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    for (const QString &name : emptyPg)
      admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
  }
};

Templates &templates() {
  static Templates t;
  return t;
}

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

bool createPgDatabase(db::Connection &admin, const QString &name, const QString &from) {
  const bool ok = admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8' "
                                               "LC_COLLATE 'C' LC_CTYPE 'C'")
                                    .arg(name, from));
  EXPECT_TRUE(ok) << admin.lastError().text.toStdString();
  return ok;
}

bool buildSchema(const QString &dsn, bool unicode) {
  db::Error e;
  auto c = db::Connection::open(dsn, QString(), QString(), &e);
  EXPECT_TRUE(c) << e.text.toStdString();
  if (!c) return false;
  const bool ok = suitedb::createDatabase(*c, unicode, &e);
  EXPECT_TRUE(ok) << e.text.toStdString();
  return ok;
}

QString sqliteTemplate(bool unicode) {
  Templates &t = templates();
  auto it = t.sqliteFiles.find(unicode);
  if (it != t.sqliteFiles.end()) return it->second;
  const QString file =
      t.dir.filePath(unicode ? QStringLiteral("template-u.db") : QStringLiteral("template-g.db"));
  if (!buildSchema(file, unicode)) return {};
  t.sqliteFiles[unicode] = file;
  return file;
}

QString pgTemplate(db::Connection &admin, bool unicode) {
  Templates &t = templates();
  auto it = t.pgNames.find(unicode);
  if (it != t.pgNames.end()) return it->second;
  const QString name = uniqueName(unicode ? "orvelt_tmpl_u" : "orvelt_tmpl_g");
  if (!createPgDatabase(admin, name, QStringLiteral("template0"))) return {};
  if (!buildSchema(pgDsn(name), unicode)) return {};
  t.pgNames[unicode] = name;
  return name;
}

}  // namespace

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

TestDatabase::~TestDatabase() {
  LIB_DB_Disconnect();
  LIB_DB_ClearError();
  if (!m_pgName.isEmpty()) {
    db::Error e;
    auto admin = db::Connection::open(postgresConnInfo(), QString(), QString(), &e);
    if (admin)
      admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
  }
}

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

std::string backendName(const testing::TestParamInfo<Backend> &info) {
  return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace orvelt::test
