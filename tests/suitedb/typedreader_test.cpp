// The reader rules of typed statements: on SQLite the lists for the
// authorizer, on PostgreSQL the reader role made with its grants and its
// runner, and a role that can do more than read refused.

#include "common/db.h"
#include "platform/dbconnection.h"
#include "suitedb/typedreader.h"
#include "support/testdb.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

using orvelt::test::Backend;
using orvelt::test::TestDatabase;
namespace sdb = orvelt::suitedb;

namespace {

std::unique_ptr<orvelt::db::Connection> admin(const QString &dsn) {
  orvelt::db::Error e;
  auto c = orvelt::db::Connection::open(dsn, QString(), QString(), &e);
  EXPECT_TRUE(c) << e.text.toStdString();
  return c;
}

QString one(orvelt::db::Connection &c, const QString &query) {
  orvelt::db::Rows r;
  EXPECT_TRUE(c.query(query, r)) << c.lastError().text.toStdString() << " in "
                                 << query.toStdString();
  return r.rows.value(0).value(0).toString();
}

}  // namespace

TEST(TypedReader, SqliteRulesLeaveOutRightsLogsAndPasswords) {
  TestDatabase db(Backend::SQLite);
  ASSERT_TRUE(db.ok());
  orvelt::db::TypedReadRules rules;
  QString refusal;
  ASSERT_EQ(sdb::intTypedReadRules(*LIB_DB_Connection(), &rules, &refusal), 0);
  EXPECT_TRUE(refusal.isEmpty());
  for (const char *t : {"marc", "marc_idx", "lib_worker", "indi_acct", "workspace_detl"})
    EXPECT_TRUE(rules.tables.contains(QLatin1String(t))) << t;
  for (const QString &t : sdb::typedHiddenTables()) EXPECT_FALSE(rules.tables.contains(t)) << t.toStdString();
  EXPECT_TRUE(rules.hiddenColumns.contains("lib_worker.password"));
  for (const char *f : {"lpad", "substr", "count", "upper"})
    EXPECT_TRUE(rules.functions.contains(QLatin1String(f))) << f;
  for (const char *f : {"load_extension", "readfile", "writefile", "randomblob", "zeroblob",
                        "sqlite_version", "printf_to_file"})
    EXPECT_FALSE(rules.functions.contains(QLatin1String(f))) << f;
}

// The role made by a login that may make roles: no login, no membership
// in the login, SELECT on the catalogue but not on rights, logs or the
// password column, and the runner its own and no one else's to call. A
// role that can do more than read is refused, naming what is wrong.
TEST(TypedReader, PostgresReaderRoleReadsTheCatalogueOnlyAndAPowerfulOneIsRefused) {
  TestDatabase db(Backend::PostgreSQL);
  ASSERT_TRUE(db.ok());
  orvelt::db::Connection &c = *LIB_DB_Connection();
  orvelt::db::TypedReadRules rules;
  QString refusal;
  ASSERT_EQ(sdb::intTypedReadRules(c, &rules, &refusal), 0) << refusal.toStdString()
                                                            << c.lastError().text.toStdString();
  const QString database = one(c, "SELECT current_database()");
  const QString role = sdb::strReaderRoleName(database);
  EXPECT_EQ(rules.role, role);
  EXPECT_EQ(rules.runner, "\"public\".orvelt_typed_rows");
  const QString q = "'" + role + "'";
  EXPECT_EQ(one(c, "SELECT rolcanlogin OR rolsuper OR rolcreaterole OR rolcreatedb FROM pg_roles "
                   "WHERE rolname = " + q),
            "f");
  EXPECT_EQ(one(c, "SELECT pg_has_role(" + q + ", current_user, 'MEMBER')"), "f");
  EXPECT_EQ(one(c, "SELECT pg_has_role(current_user, " + q + ", 'MEMBER')"), "t");
  EXPECT_EQ(one(c, "SELECT has_table_privilege(" + q + ", 'marc', 'SELECT')"), "t");
  EXPECT_EQ(one(c, "SELECT has_table_privilege(" + q + ", 'marc', 'INSERT')"), "f");
  for (const QString &t : sdb::typedHiddenTables())
    EXPECT_EQ(one(c, "SELECT has_table_privilege(" + q + ", '" + t + "', 'SELECT')"), "f")
        << t.toStdString();
  EXPECT_EQ(one(c, "SELECT has_column_privilege(" + q + ", 'lib_worker', 'password', 'SELECT')"), "f");
  EXPECT_EQ(one(c, "SELECT has_column_privilege(" + q + ", 'lib_worker', 'wkr_no', 'SELECT')"), "t");
  EXPECT_EQ(one(c, "SELECT pg_get_userbyid(proowner) FROM pg_proc WHERE proname = "
                   "'orvelt_typed_rows'"),
            role);
  EXPECT_EQ(one(c, "SELECT has_function_privilege('public', 'orvelt_typed_rows(text, integer, "
                   "integer, bigint)', 'EXECUTE')"),
            "f");
  EXPECT_EQ(one(c, "SELECT has_schema_privilege(" + q + ", 'public', 'CREATE')"), "f");
  // Asked again, nothing changes and nothing is refused.
  ASSERT_EQ(sdb::intTypedReadRules(c, &rules, &refusal), 0) << refusal.toStdString();

  // Each way a role can do more than read, made by an administrator: refused.
  auto a = admin(db.dsn());
  ASSERT_TRUE(a);
  const QString r = "\"" + role + "\"";
  const QString signaller = database + "_signaller";
  const QString login = one(c, "SELECT current_user");
  struct Case {
    const char *what;
    QString grant, revoke;
    const char *said;
  };
  const Case cases[] = {
      {"may signal other sessions", "GRANT pg_signal_backend TO " + r,
       "REVOKE pg_signal_backend FROM " + r, "权限过大"},
      {"may read server files", "GRANT pg_read_server_files TO " + r,
       "REVOKE pg_read_server_files FROM " + r, "权限过大"},
      {"may create roles", "ALTER ROLE " + r + " CREATEROLE", "ALTER ROLE " + r + " NOCREATEROLE",
       "权限过大"},
      {"may signal through a role it is a member of",
       "DO $$BEGIN CREATE ROLE \"" + signaller + "\" NOLOGIN; GRANT pg_signal_backend TO \"" +
           signaller + "\"; GRANT \"" + signaller + "\" TO " + r + "; END$$",
       "DROP ROLE \"" + signaller + "\"", "权限过大"},
      // Only a superuser login can be a member-less owner of the reader: the
      // cluster's own login here.
      {"is a member of the login",
       "DO $$BEGIN REVOKE " + r + " FROM \"" + login + "\"; GRANT \"" + login + "\" TO " + r +
           "; END$$",
       "DO $$BEGIN REVOKE \"" + login + "\" FROM " + r + "; GRANT " + r + " TO \"" + login +
           "\"; END$$",
       "是登录角色"},
      {"may read a table of rights through PUBLIC", "GRANT SELECT ON user_auth_lst TO PUBLIC",
       "REVOKE SELECT ON user_auth_lst FROM PUBLIC", "仍能读取“user_auth_lst”"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(a->execute(k.grant)) << a->lastError().text.toStdString();
    EXPECT_EQ(sdb::intTypedReadRules(c, &rules, &refusal), 1);
    EXPECT_TRUE(refusal.startsWith("E")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QString::fromUtf8(k.said))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(role)) << refusal.toStdString();
    ASSERT_TRUE(a->execute(k.revoke)) << a->lastError().text.toStdString();
    EXPECT_EQ(sdb::intTypedReadRules(c, &rules, &refusal), 0) << refusal.toStdString();
  }
}
