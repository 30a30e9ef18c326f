/*
 * Brings a database up to the program's schema version by running numbered step files in order.
 * upgradeSteps checks the files' names and turns them into steps; upgradeDatabase compares the
 * stamped version with the last step's, opens a transaction if none is open, locks out other
 * upgrades and reads the version again; runUpgradeSteps then runs what is due and writes the new
 * stamp. Steps and stamp share that transaction, so the stamp does not run ahead of the schema.
 */
#include "suitedb/upgrades.h"

#include <QHash>
#include <QRegularExpression>

namespace orvelt::suitedb {
namespace {

using UpgradeHook = bool (*)(db::Connection &);

// The C++ steps that a step file runs by name ("RUN name;"). Each returns
// false with its reason in the connection's error.
const QHash<QString, UpgradeHook> &upgradeHooks() {
  // A name absent from this table gives a null function pointer, which runUpgradeSteps turns into
  // error 20903.
  static const QHash<QString, UpgradeHook> hooks = {
      // {QStringLiteral("fillSomething"), &fillSomethingStep},
  };
  return hooks;
}

const QString kVersionKey = QStringLiteral("schema_version");

// Anything but the exact value GBK, a missing row included, counts as Unicode storage.
bool readStorage(db::Connection &c, bool *unicode) {
  db::Rows r;
  if (!c.query(QStringLiteral("SELECT info_value FROM suite_info WHERE info_key='storage'"), r))
    return false;
  *unicode = r.rows.isEmpty() || r.rows[0][0].toString() != QLatin1String("GBK");
  return true;
}

// Deleting first lets one path serve stamped and unstamped databases and leaves a single row. It
// belongs inside a transaction, or a failed insert would lose the stamp.
bool stamp(db::Connection &c, int version) {
  return c.execute(QStringLiteral("DELETE FROM suite_info WHERE info_key='%1'").arg(kVersionKey)) &&
         c.execute(
             QStringLiteral("INSERT INTO suite_info (info_key, info_value) VALUES ('%1', '%2')")
                 .arg(kVersionKey)
                 .arg(version));
}

db::Error refusal(int databaseVersion, int programVersion) {
  return {kNewerSchemaErrNo, strNewerSchemaMessage(databaseVersion, programVersion), false};
}

}  // namespace

QString strNewerSchemaMessage(int databaseVersion, int programVersion) {
  return QString::fromUtf8("数据库的结构版本（%1）比本程序的（%2）新，请使用新版本的程序。")
      .arg(databaseVersion)
      .arg(programVersion);
}

bool upgradeSteps(const std::vector<SqlScript> &scripts, std::vector<UpgradeStep> *steps,
                  QString *error) {
  static const QRegularExpression named(QStringLiteral("^(\\d{4})_[A-Za-z0-9_]+\\.sql$"));
  steps->clear();
  for (const SqlScript &s : scripts) {
    const QString name = QString::fromUtf8(s.name);
    const auto m = named.match(name);
    if (!m.hasMatch()) {
      *error = QStringLiteral("%1: not named NNNN_what.sql").arg(name);
      return false;
    }
    const int version = m.captured(1).toInt();
    const QString text = QString::fromUtf8(s.text);
    if (version == 0) {
      if (!splitStatements(text).isEmpty()) {
        *error = QStringLiteral("%1: version 0 holds notes only").arg(name);
        return false;
      }
      continue;
    }
    // With no step yet the first must be 2; after 0002 and 0003, a 0005 or a second 0003 is
    // refused because 4 is expected. This relies on the scripts arriving sorted.
    const int expected = steps->empty() ? kFirstSchemaVersion + 1 : steps->back().version + 1;
    if (version != expected) {
      *error = QStringLiteral("%1: step %2 expected (versions count up by one from %3)")
                   .arg(name)
                   .arg(expected)
                   .arg(kFirstSchemaVersion + 1);
      return false;
    }
    steps->push_back({version, name, text});
  }
  return true;
}

int intSchemaVersion() {
  // Worked out once per run; -1 if the built-in scripts do not pass upgradeSteps.
  static const int version = [] {
    std::vector<UpgradeStep> steps;
    QString error;
    if (!upgradeSteps(upgradeScripts(), &steps, &error)) return -1;
    return steps.empty() ? kFirstSchemaVersion : steps.back().version;
  }();
  return version;
}

int intDatabaseSchemaVersion(db::Connection &connection, bool *stamped) {
  if (stamped) *stamped = false;
  db::Rows r;
  if (!connection.query(
          QStringLiteral("SELECT info_value FROM suite_info WHERE info_key='%1'").arg(kVersionKey),
          r))
    return -1;
  if (r.rows.isEmpty()) return kFirstSchemaVersion;
  bool ok = false;
  const int version = r.rows[0][0].toString().trimmed().toInt(&ok);
  // Surrounding blanks are allowed; an empty value, 0 or a word is an error rather than version 1,
  // which would run every step again.
  if (!ok || version < kFirstSchemaVersion) {
    connection.setError(
        20902,
        QStringLiteral("ORA-20902: schema version \"%1\" unreadable").arg(r.rows[0][0].toString()));
    return -1;
  }
  if (stamped) *stamped = true;
  return version;
}

bool runUpgradeSteps(db::Connection &connection, const std::vector<UpgradeStep> &steps,
                     int fromVersion, bool unicodeStorage, db::Error *error) {
  static const QRegularExpression hook(QStringLiteral("^RUN\\s+([A-Za-z_][A-Za-z0-9_]*)$"));
  // Starting from fromVersion means a call with no step due still writes a stamp, which is how an
  // unstamped first-version database gets one.
  int reached = fromVersion;
  for (const UpgradeStep &step : steps) {
    if (step.version <= fromVersion) continue;
    for (const QString &statement : splitStatements(step.text)) {
      const QString sql = renderStatement(statement, connection.backend(), unicodeStorage);
      if (sql.isEmpty()) continue;
      const auto h = hook.match(sql);
      bool ok;
      if (h.hasMatch()) {
        const UpgradeHook run = upgradeHooks().value(h.captured(1));
        if (!run)
          connection.setError(
              20903, QStringLiteral("ORA-20903: no upgrade step named %1").arg(h.captured(1)));
        ok = run && run(connection);
      } else {
        ok = connection.execute(sql);
      }
      if (!ok) {
        *error = connection.lastError();
        error->text +=
            QStringLiteral("\n(upgrading the database: %1: %2)").arg(step.name, sql.left(120));
        return false;
      }
    }
    reached = step.version;
  }
  if (!stamp(connection, reached)) {
    *error = connection.lastError();
    error->text += QStringLiteral("\n(upgrading the database: the version stamp)");
    return false;
  }
  return true;
}

bool upgradeDatabase(db::Connection &connection, db::Error *error) {
  std::vector<UpgradeStep> steps;
  QString why;
  if (!upgradeSteps(upgradeScripts(), &steps, &why)) {
    *error = {20904, QStringLiteral("ORA-20904: the upgrade steps do not hold together: ") + why,
              false};
    return false;
  }
  return upgradeDatabase(connection, steps, error);
}

bool upgradeDatabase(db::Connection &connection, const std::vector<UpgradeStep> &steps,
                     db::Error *error) {
  *error = {};
  const int latest = steps.empty() ? kFirstSchemaVersion : steps.back().version;
  bool stamped = false;
  int version = intDatabaseSchemaVersion(connection, &stamped);
  if (version < 0) {
    *error = connection.lastError();
    return false;
  }
  if (version > latest) {
    *error = refusal(version, latest);
    return false;
  }
  // Decided without a lock, so an up-to-date start costs one query. An unstamped database goes on,
  // to receive its stamp.
  if (version == latest && stamped) return true;
  // Inside a caller's transaction, commit and rollback are left to the caller.
  const bool own = !connection.inTransaction();
  if (own && !connection.begin()) {
    *error = connection.lastError();
    return false;
  }
  // The error is copied before the rollback, which could replace the connection's last error.
  auto fail = [&](const db::Error &e) {
    *error = e;
    if (own) connection.rollback();
    return false;
  };
  // One workstation upgrades; another that started with it finds the
  // version raised once the lock is its own. SQLite's transaction holds
  // the write lock from its begin.
  if (connection.backend() == db::Backend::PostgreSQL &&
      !connection.execute(QStringLiteral("LOCK TABLE suite_info IN SHARE ROW EXCLUSIVE MODE")))
    return fail(connection.lastError());
  // The first reading may be out of date by now. If two programs with latest 3 both read 1, the
  // second reads 3 here, runs no step and only writes the stamp again.
  version = intDatabaseSchemaVersion(connection);
  if (version < 0) return fail(connection.lastError());
  // A newer program may have upgraded while this one waited for the lock.
  if (version > latest) return fail(refusal(version, latest));
  bool unicode = true;
  if (!readStorage(connection, &unicode)) return fail(connection.lastError());
  db::Error stepError;
  if (!runUpgradeSteps(connection, steps, version, unicode, &stepError)) return fail(stepError);
  if (own && !connection.commit()) {
    *error = connection.lastError();
    error->text += QStringLiteral("\n(upgrading the database: commit)");
    return false;
  }
  return true;
}

}  // namespace orvelt::suitedb
