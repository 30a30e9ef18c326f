/*
 * Builds the suite's schema in a database that has none, or hands an existing one to the upgrade
 * code. Each script is cut into statements, each statement is fitted to the backend and the
 * storage mode, and what remains is executed in order, followed by the creation hooks and then the
 * upgrade steps. The upgrade list is worked out first, and the rest shares one transaction. A
 * failed statement stops the run, with the connection's error copied out and the place added to
 * its text.
 */
#include "suitedb/creation.h"

#include "suitedb/creationhooks.h"
#include "suitedb/upgrades.h"

namespace orvelt::suitedb {

// Scans the script once, tracking whether the position is inside quotes or a $$ body. Text after
// the last closing semicolon is not returned, so a script's final statement needs one.
QStringList splitStatements(const QString &script) {
  QStringList out;
  QString current;
  const int n = script.size();
  bool inQuote = false, inDollar = false;
  for (int i = 0; i < n; ++i) {
    const QChar c = script.at(i);
    if (!inQuote && !inDollar && c == QLatin1Char('-') && i + 1 < n &&
        script.at(i + 1) == QLatin1Char('-')) {
      const int end = script.indexOf(QLatin1Char('\n'), i);
      const int stop = end < 0 ? n : end;
      current += script.mid(i, stop - i);
      // Stops just before the newline, so that the next pass copies it; quotes and semicolons
      // within the comment never reach the tests below.
      i = stop - 1;
      continue;
    }
    // A doubled quote inside a literal flips the flag twice and so leaves it set.
    if (!inDollar && c == QLatin1Char('\'')) inQuote = !inQuote;
    if (!inQuote && c == QLatin1Char('$') && i + 1 < n && script.at(i + 1) == QLatin1Char('$')) {
      inDollar = !inDollar;
      current += QLatin1String("$$");
      ++i;
      continue;
    }
    if (!inQuote && !inDollar && c == QLatin1Char(';')) {
      // Only a ";" that ends its line ends the statement.
      int j = i + 1;
      while (j < n && (script.at(j) == QLatin1Char(' ') || script.at(j) == QLatin1Char('\t') ||
                       script.at(j) == QLatin1Char('\r')))
        ++j;
      if (j >= n || script.at(j) == QLatin1Char('\n')) {
        // Drop comment-only text before the statement's first line of SQL,
        // but keep an "-- only:" line.
        QStringList lines = current.split(QLatin1Char('\n'));
        QStringList kept;
        bool seenSql = false;
        for (const QString &line : lines) {
          const QString t = line.trimmed();
          if (!seenSql && (t.isEmpty() || (t.startsWith(QLatin1String("--")) &&
                                           !t.startsWith(QLatin1String("-- only:")))))
            continue;
          // An "-- only:" line does not count as SQL, so comments between it and the statement are
          // dropped too.
          if (!t.startsWith(QLatin1String("--"))) seenSql = true;
          kept << line;
        }
        const QString stmt = kept.join(QLatin1Char('\n')).trimmed();
        if (!stmt.isEmpty()) out << stmt;
        current.clear();
        i = j;
        continue;
      }
    }
    current += c;
  }
  return out;
}

QString renderStatement(const QString &statement, db::Backend backend, bool unicodeStorage) {
  QString s = statement;
  if (s.startsWith(QLatin1String("-- only:"))) {
    const int nl = s.indexOf(QLatin1Char('\n'));
    // The marker is 8 characters long: in "-- only: postgresql" the newline is at 19, so 11
    // characters are taken and trimming leaves the name.
    const QString which = s.mid(8, nl < 0 ? -1 : nl - 8).trimmed().toLower();
    const bool pg = backend == db::Backend::PostgreSQL;
    // Any name but postgresql selects the other backend.
    if ((which == QLatin1String("postgresql")) != pg) return {};
    s = nl < 0 ? QString() : s.mid(nl + 1);
  }
  const bool pg = backend == db::Backend::PostgreSQL;
  s.replace(QLatin1String("${MARC_PIECE}"),
            unicodeStorage ? QLatin1String("VARCHAR(4000)") : QLatin1String("VARCHAR(2000)"));
  s.replace(QLatin1String("${BLOB}"), pg ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
  s.replace(QLatin1String("${STORAGE}"),
            unicodeStorage ? QLatin1String("'UNICODE'") : QLatin1String("'GBK'"));
  return s.trimmed();
}

bool schemaExists(db::Connection &connection) {
  return connection.tableExists(QStringLiteral("suite_info"));
}

bool runCreationScripts(db::Connection &connection, const std::vector<SqlScript> &scripts,
                        bool unicodeStorage, db::Error *error) {
  auto fail = [&](const QString &where) {
    *error = connection.lastError();
    error->text += QStringLiteral("\n(creating the database: %1)").arg(where);
    return false;
  };
  for (const SqlScript &script : scripts) {
    for (const QString &statement : splitStatements(QString::fromUtf8(script.text))) {
      const QString sql = renderStatement(statement, connection.backend(), unicodeStorage);
      if (sql.isEmpty()) continue;
      if (!connection.execute(sql))
        return fail(QString::fromUtf8(script.name) + QStringLiteral(": ") + sql.left(120));
    }
  }
  if (!runCreationHooks(connection)) return fail(QStringLiteral("creation hooks"));
  return true;
}

bool createDatabase(db::Connection &connection, bool unicodeStorage, db::Error *error) {
  *error = {};
  // The step list is checked before a transaction opens, so a list that does not fit together
  // fails with the database untouched.
  std::vector<UpgradeStep> steps;
  QString why;
  if (!upgradeSteps(upgradeScripts(), &steps, &why)) {
    *error = {20904, QStringLiteral("ORA-20904: the upgrade steps do not hold together: ") + why,
              false};
    return false;
  }
  // Inside a caller's transaction nothing is begun, committed or rolled back here; after a failure
  // the rollback is up to that caller.
  const bool ownTransaction = !connection.inTransaction();
  if (ownTransaction && !connection.begin()) {
    *error = connection.lastError();
    return false;
  }
  // Version 1 from the scripts, then every step after it.
  if (!runCreationScripts(connection, creationScripts(), unicodeStorage, error) ||
      !runUpgradeSteps(connection, steps, kFirstSchemaVersion, unicodeStorage, error)) {
    if (ownTransaction) connection.rollback();
    return false;
  }
  if (ownTransaction && !connection.commit()) {
    *error = connection.lastError();
    error->text += QStringLiteral("\n(creating the database: commit)");
    return false;
  }
  return true;
}

bool ensureDatabase(db::Connection &connection, db::Error *error, bool unicodeStorage) {
  *error = {};
  // The upgrade is not given unicodeStorage, which is passed on only when creating.
  if (schemaExists(connection)) return upgradeDatabase(connection, error);
  return createDatabase(connection, unicodeStorage, error);
}

}  // namespace orvelt::suitedb
