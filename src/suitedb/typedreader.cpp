/*
 * Works out what a typed query may read and prepares the database to hold it to that. On SQLite it
 * fills lists of allowed tables and functions plus the hidden columns; on PostgreSQL it sets up a
 * reader role, its grants and a runner function owned by that role. Both paths start in
 * intTypedReadRules and draw on the same two lists of hidden names. The PostgreSQL path runs in
 * one transaction under an advisory lock, and its order matters: role first, then its faults, then
 * grants and runner, then a last look at what is still readable.
 */
#include "suitedb/typedreader.h"

#include <QSet>

namespace orvelt::suitedb {

namespace {

using db::Connection;
using db::Rows;

QString u8(const char *s) {
  return QString::fromUtf8(s);
}

// SQLite's own functions a typed query may call: what reads and reckons,
// nothing that loads code, touches a file or makes large values on purpose.
const char *const kSqliteFunctions[] = {
    "abs", "avg", "ceil", "ceiling", "char", "coalesce", "concat", "concat_ws", "count",
    "cume_dist", "date", "datetime", "dense_rank", "first_value", "floor", "format", "glob",
    "group_concat", "hex", "ifnull", "iif", "instr", "julianday", "lag", "last_value", "lead",
    "length", "like", "likelihood", "likely", "lower", "ltrim", "max", "min", "mod", "nth_value",
    "ntile", "nullif", "octet_length", "percent_rank", "printf", "quote", "rank", "replace",
    "round", "row_number", "rtrim", "sign", "strftime", "string_agg", "substr", "substring", "sum",
    "time", "timediff", "total", "trim", "trunc", "typeof", "unicode", "unixepoch", "unlikely",
    "upper",
    // the program's own, bounded
    "unistr", "dump", "nvl", "lpad", "rpad", "gbk_cut"};

// Taken by whoever sets up the reader first, so that two workstations
// starting on a new database make the role and its function once.
constexpr const char *kSetUpLock = "SELECT pg_advisory_xact_lock(730511)";

// Doubles embedded double quotes, so a"b becomes "a""b". Quoting also keeps PostgreSQL from
// folding the name to lower case, so it matches the catalogue's spelling exactly.
QString quotedIdent(const QString &name) {
  QString q = name;
  q.replace(u'"', QStringLiteral("\"\""));
  return u'"' + q + u'"';
}

QString quotedText(const QString &text) {
  QString q = text;
  q.replace(u'\'', QStringLiteral("''"));
  return u'\'' + q + u'\'';
}

// Builds the lists from the live schema on each call, so a table added since the last call is
// included. Names are lowered to match the lower-case hidden list. There is no refusal on this
// path: the result is 0 or -1.
int sqliteRules(Connection &c, db::TypedReadRules *rules) {
  Rows r;
  if (!c.query(QStringLiteral("SELECT lower(name) FROM sqlite_schema WHERE type IN ('table', "
                              "'view') AND name NOT LIKE 'sqlite%'"),
               r))
    return -1;
  const QSet<QString> hidden(typedHiddenTables().cbegin(), typedHiddenTables().cend());
  for (const auto &row : r.rows) {
    const QString t = row.value(0).toString();
    if (!hidden.contains(t)) rules->tables.insert(t);
  }
  // A table with a hidden column stays in the table list; only the column is named here. So
  // lib_worker is allowed while lib_worker.password is listed as hidden.
  for (const QString &col : typedHiddenColumns()) rules->hiddenColumns.insert(col);
  for (const char *f : kSqliteFunctions) rules->functions.insert(QLatin1String(f));
  return 0;
}

// The runner: the typed query's first rows as text, each of its n columns
// or only the k-th (k > 0; the others still worked out, in a test that
// always ends the same way), run with the rights of its owner (the reader
// role). A function that runs as its owner is where the role cannot be
// changed back (set_config('role') is refused there).
QString runnerDefinition(const QString &runner, const QString &schema) {
  // For n = 2 and k = 0 the text run is SELECT CAST(ws_c1 AS text), CAST(ws_c2 AS text) FROM (q)
  // ws_typed(ws_c1, ws_c2) LIMIT lim. Renaming the columns lets those with equal names be told
  // apart. The line feeds around q keep a trailing -- comment from swallowing the closing bracket.
  // For k = 2 the one column is a CASE on ws_c1 IS NULL whose two branches are the same. pg_temp
  // comes last in the search path so that a temporary table does not hide a catalogue table of the
  // same name.
  return QStringLiteral(
             "CREATE OR REPLACE FUNCTION %1(q text, n integer, k integer, lim bigint) RETURNS "
             "SETOF record LANGUAGE plpgsql SECURITY DEFINER SET search_path = %2, pg_temp AS "
             "$run$\n"
             "DECLARE cols text := ''; names text := ''; others text := 'true';\nBEGIN\n"
             "  FOR i IN 1..n LOOP\n"
             "    names := names || CASE WHEN i > 1 THEN ', ' ELSE '' END || 'ws_c' || i;\n"
             "    IF k = 0 THEN\n"
             "      cols := cols || CASE WHEN i > 1 THEN ', ' ELSE '' END || 'CAST(ws_c' || i || "
             "' AS text)';\n"
             "    ELSIF i <> k THEN\n"
             "      others := others || ' AND ws_c' || i || ' IS NULL';\n"
             "    END IF;\n"
             "  END LOOP;\n"
             "  IF k > 0 THEN\n"
             "    cols := 'CASE WHEN ' || others || ' THEN CAST(ws_c' || k || ' AS text) ELSE "
             "CAST(ws_c' || k || ' AS text) END';\n"
             "  END IF;\n"
             "  RETURN QUERY EXECUTE 'SELECT ' || cols || ' FROM (' || chr(10) || q || chr(10) || "
             "') ws_typed(' || names || ') LIMIT ' || lim;\n"
             "END\n"
             "$run$")
      .arg(runner, quotedIdent(schema));
}

struct PgFacts {
  QString database, login, schema;
  bool mayCreateRoles = false;
};

bool pgFacts(Connection &c, PgFacts *f) {
  Rows r;
  if (!c.query(QStringLiteral("SELECT current_database(), current_user, current_schema(), "
                              "rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user"),
               r) ||
      r.rows.isEmpty())
    return false;
  f->database = r.rows[0][0].toString();
  f->login = r.rows[0][1].toString();
  f->schema = r.rows[0][2].toString();
  f->mayCreateRoles = r.rows[0][3].toString() == u"t";
  return true;
}

// What the role may do beyond reading, or may read that it should not:
// "" when nothing.
QString pgRoleFault(Connection &c, const QString &role, const QString &login, bool *loginIsMember,
                    bool *failed) {
  *failed = false;
  Rows r;
  const QString q = quotedText(role);
  // Membership is asked in both directions: column 1 is whether the role belongs to the login,
  // which must be false, and column 3 whether the login belongs to the role, which must be true.
  // Column 0 holds the role's own attributes and column 2 its membership in the server's
  // predefined powerful roles.
  if (!c.query(QStringLiteral(
                   "SELECT rolsuper OR rolbypassrls OR rolcreaterole OR rolcreatedb OR "
                   "rolreplication, pg_has_role(oid, (SELECT oid FROM pg_roles WHERE rolname = "
                   "current_user), 'MEMBER'), pg_has_role(oid, 'pg_signal_backend', 'MEMBER') OR "
                   "pg_has_role(oid, 'pg_read_server_files', 'MEMBER') OR pg_has_role(oid, "
                   "'pg_write_server_files', 'MEMBER') OR pg_has_role(oid, "
                   "'pg_execute_server_program', 'MEMBER') OR pg_has_role(oid, "
                   "'pg_read_all_data', 'MEMBER') OR pg_has_role(oid, 'pg_write_all_data', "
                   "'MEMBER'), pg_has_role(current_user, oid, 'MEMBER') FROM pg_roles WHERE "
                   "rolname = %1")
                   .arg(q),
               r) ||
      r.rows.isEmpty()) {
    *failed = true;
    // Empty here does not mean without fault; the caller must look at *failed before the text.
    return {};
  }
  const auto yes = [&](int i) { return r.rows[0][i].toString() == u"t"; };
  *loginIsMember = yes(3);
  if (yes(0) || yes(2))
    return u8("E只读角色“%1”的权限过大（超级用户、建库建角色、读写服务器文件或向其它会话发信号），"
              "不能执行输入的SQL语句。")
        .arg(role);
  if (yes(1))
    return u8("E只读角色“%1”是登录角色“%2”的成员，可以结束其会话，不能执行输入的SQL语句。")
        .arg(role, login);
  return {};
}

// Every table and view of the schema the reader may read: SELECT on them,
// none on the hidden ones, lib_worker without its password.
bool pgGrants(Connection &c, const QString &role, const QString &schema) {
  Rows r;
  if (!c.query(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                              "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN "
                              "('r', 'v', 'm', 'p', 'f') ORDER BY c.relname"),
               r))
    return false;
  const QSet<QString> hidden(typedHiddenTables().cbegin(), typedHiddenTables().cend());
  QSet<QString> partly;
  for (const QString &col : typedHiddenColumns()) partly.insert(col.section(u'.', 0, 0));
  QStringList readable, refused, narrowed;
  for (const auto &row : r.rows) {
    const QString t = row.value(0).toString();
    const QString q = quotedIdent(t);
    // Hidden wins over partly hidden. The narrowed names stay unquoted because they are still
    // compared as plain text below; the other two lists go straight into a statement.
    if (hidden.contains(t))
      refused << q;
    else if (partly.contains(t))
      narrowed << t;
    else
      readable << q;
  }
  const QString to = quotedIdent(role);
  QStringList statements{QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(quotedIdent(schema), to)};
  if (!readable.isEmpty())
    statements << QStringLiteral("GRANT SELECT ON TABLE %1 TO %2").arg(readable.join(u", "), to);
  // Leaving these out of the grant is not enough, since an earlier grant to the role would remain.
  if (!refused.isEmpty())
    statements << QStringLiteral("REVOKE ALL ON TABLE %1 FROM %2").arg(refused.join(u", "), to);
  for (const QString &t : std::as_const(narrowed)) {
    Rows cols;
    if (!c.query(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                "table_schema = current_schema() AND table_name = %1 ORDER BY "
                                "ordinal_position")
                     .arg(quotedText(t)),
                 cols))
      return false;
    QStringList open;
    for (const auto &row : cols.rows) {
      const QString col = row.value(0).toString();
      if (!typedHiddenColumns().contains(t + u'.' + col)) open << quotedIdent(col);
    }
    // A SELECT on the whole table would cover the hidden column too, so it is withdrawn first and
    // the open columns are granted by name. A column added later is not covered until the grants
    // are made again.
    statements << QStringLiteral("REVOKE ALL ON TABLE %1 FROM %2").arg(quotedIdent(t), to);
    if (!open.isEmpty())
      statements << QStringLiteral("GRANT SELECT (%1) ON TABLE %2 TO %3")
                        .arg(open.join(u", "), quotedIdent(t), to);
  }
  for (const QString &st : std::as_const(statements))
    if (!c.execute(st)) return false;
  return true;
}

// The runner made, and owned by the reader; nobody else may call it.
bool pgRunner(Connection &c, const QString &role, const QString &schema, const QString &runner) {
  // CREATE OR REPLACE keeps the owner and privileges of an existing function. Replacing one the
  // reader already owns needs the login's membership in that role, which pgRules has checked by
  // then.
  if (!c.execute(runnerDefinition(runner, schema))) return false;
  Rows r;
  const QString signature = runner + QStringLiteral("(text, integer, integer, bigint)");
  if (!c.query(QStringLiteral("SELECT pg_get_userbyid(proowner) FROM pg_proc WHERE oid = "
                              "%1::regprocedure")
                   .arg(quotedText(signature)),
               r) ||
      r.rows.isEmpty())
    return false;
  // The PUBLIC revoke and the owner change below share one transaction, so a function already
  // owned by the role is taken to have had both.
  if (r.rows[0][0].toString() == role) return true;
  // A new owner needs CREATE on the schema for the moment of the change.
  const QString s = quotedIdent(schema), to = quotedIdent(role);
  // PUBLIC may execute a new function by default, so that right goes first, while the login still
  // owns it. CREATE must precede the owner change and is withdrawn after it.
  for (const QString &st :
       {QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(signature),
        QStringLiteral("GRANT CREATE ON SCHEMA %1 TO %2").arg(s, to),
        QStringLiteral("ALTER FUNCTION %1 OWNER TO %2").arg(signature, to),
        QStringLiteral("REVOKE CREATE ON SCHEMA %1 FROM %2").arg(s, to)})
    if (!c.execute(st)) return false;
  return true;
}

// A hidden table or column the reader can still read (through PUBLIC or a
// role it is a member of), or "".
QString pgStillReadable(Connection &c, const QString &role, bool *failed) {
  *failed = false;
  QStringList checks;
  // CASE: a table the database does not have is not asked about.
  for (const QString &t : typedHiddenTables())
    checks << QStringLiteral("SELECT %1 WHERE CASE WHEN to_regclass(%1) IS NULL THEN false ELSE "
                             "has_table_privilege(%2, to_regclass(%1), 'SELECT') END")
                  .arg(quotedText(t), quotedText(role));
  // has_column_privilege is also true when SELECT is held on the whole table, so a table-wide
  // grant shows up here as well.
  for (const QString &col : typedHiddenColumns())
    checks << QStringLiteral("SELECT %1 WHERE CASE WHEN to_regclass(%2) IS NULL THEN false ELSE "
                             "has_column_privilege(%3, to_regclass(%2), %4, 'SELECT') END")
                  .arg(quotedText(col), quotedText(col.section(u'.', 0, 0)), quotedText(role),
                       quotedText(col.section(u'.', 1)));
  Rows r;
  if (!c.query(checks.join(QStringLiteral(" UNION ALL ")), r)) {
    *failed = true;
    return {};
  }
  return r.rows.isEmpty() ? QString() : r.rows[0][0].toString();
}

// The reader role, its grants and its runner, in one transaction of the
// connection. 0, 1 refused, -1 failed.
int pgRules(Connection &c, db::TypedReadRules *rules, QString *refusal) {
  // A key present here skips the grants and the runner; the role's existence and its faults are
  // still checked on each call.
  static QSet<QString> madeReady;  // database and login, for this run
  int result = 0;
  const bool done = c.atomic([&] {
    PgFacts f;
    if (!c.execute(QString::fromLatin1(kSetUpLock)) || !pgFacts(c, &f)) return false;
    const QString role = strReaderRoleName(f.database);
    rules->role = role;
    rules->runner = quotedIdent(f.schema) + QStringLiteral(".orvelt_typed_rows");
    Rows r;
    if (!c.query(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = %1").arg(quotedText(role)),
                 r))
      return false;
    if (r.rows.isEmpty()) {
      if (!f.mayCreateRoles) {
        *refusal = u8("E只读角色“%1”尚未建立，不能执行输入的SQL语句。请数据库管理员执行：%2")
                       .arg(role, strReaderRoleCommand(role, f.login));
        result = 1;
        // A refusal is an answer, not a failure: true keeps it from turning into -1 below.
        return true;
      }
      // The login joins the role because, unless it is a superuser, handing the runner over with
      // ALTER FUNCTION requires membership in the new owner.
      if (!c.execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quotedIdent(role))) ||
          !c.execute(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(quotedIdent(role))))
        return false;
      // A role made anew holds no grants of its own, even if one of the same name was made ready
      // earlier in this run.
      madeReady.remove(f.database + u'/' + f.login);
    }
    bool failed = false, member = false;
    QString fault = pgRoleFault(c, role, f.login, &member, &failed);
    if (failed) return false;
    if (fault.isEmpty() && !member)
      fault = u8("E登录角色“%1”不是只读角色“%2”的成员，不能执行输入的SQL语句。请数据库管理员执行：%3")
                  .arg(f.login, role, strReaderRoleCommand(role, f.login));
    if (!fault.isEmpty()) {
      *refusal = fault;
      result = 1;
      return true;
    }
    const QString key = f.database + u'/' + f.login;
    // Reached only by a role without fault, so a role that may do too much is refused before it is
    // granted anything here.
    if (!madeReady.contains(key)) {
      if (!pgGrants(c, role, f.schema) || !pgRunner(c, role, f.schema, rules->runner))
        return false;
      madeReady.insert(key);
    }
    // Asked also when the grants were skipped, since rights given to PUBLIC or to the role in the
    // meantime would open a hidden name.
    const QString open = pgStillReadable(c, role, &failed);
    if (failed) return false;
    if (!open.isEmpty()) {
      *refusal = u8("E只读角色“%1”仍能读取“%2”，不能执行输入的SQL语句。").arg(role, open);
      result = 1;
    }
    return true;
  });
  if (!done) return -1;
  return result;
}

}  // namespace

// The names are lower case because the SQLite rules lower the schema's names before comparing,
// while pgGrants compares them as they stand.
const QStringList &typedHiddenTables() {
  static const QStringList tables{
      // rights
      QStringLiteral("user_auth_lst"), QStringLiteral("user_location"),
      QStringLiteral("user_comp_lst"),
      // logs
      QStringLiteral("log_detl"), QStringLiteral("login_log"), QStringLiteral("wkr_job_qty")};
  return tables;
}

const QStringList &typedHiddenColumns() {
  static const QStringList columns{QStringLiteral("lib_worker.password")};
  return columns;
}

QString strReaderRoleName(const QString &database) {
  return database + QStringLiteral("_reader");
}

// For books_reader and clerk this gives CREATE ROLE "books_reader" NOLOGIN; GRANT "books_reader"
// TO "clerk"; and the second half is needed because pgRules refuses a login that is no member.
QString strReaderRoleCommand(const QString &role, const QString &login) {
  return QStringLiteral("CREATE ROLE %1 NOLOGIN; GRANT %1 TO %2;")
      .arg(quotedIdent(role), quotedIdent(login));
}

// Both outputs are cleared first. On PostgreSQL *rules may already hold the role and runner when
// the result is 1 or -1, so it counts only after 0.
int intTypedReadRules(Connection &connection, db::TypedReadRules *rules, QString *refusal) {
  *rules = {};
  refusal->clear();
  if (connection.backend() == db::Backend::SQLite) return sqliteRules(connection, rules);
  return pgRules(connection, rules, refusal);
}

}  // namespace orvelt::suitedb
