#pragma once
// The schema's version and the numbered steps that bring an earlier
// database up to it (src/suitedb/upgrades/NNNN_what.sql; the rules are in
// upgrades/0000_README.sql). A later schema change adds one file there.

#include "suitedb/creation.h"

#include <QString>

#include <vector>

namespace orvelt::suitedb {

// The steps as built in, sorted by name (0000_README.sql among them).
const std::vector<SqlScript> &upgradeScripts();

// The version a database made by the scripts of src/suitedb/sql alone has,
// and that a database without a stamp is taken to have.
inline constexpr int kFirstSchemaVersion = 1;

// The failure's number when a database is newer than the program (its
// text is kNewerSchemaMessage with the two versions).
inline constexpr int kNewerSchemaErrNo = 20901;
QString strNewerSchemaMessage(int databaseVersion, int programVersion);

struct UpgradeStep {
  int version = 0;  // the version the step makes
  QString name;     // its file name
  QString text;     // its statements
};

// The steps of the scripts, in version order; false, with *error set, when
// a name carries no version or versions are missing or repeated.
bool upgradeSteps(const std::vector<SqlScript> &scripts, std::vector<UpgradeStep> *steps,
                  QString *error);

// The version this program's schema has: the last step's.
int intSchemaVersion();

// The version stamped in a database (kFirstSchemaVersion when there is
// none, *stamped false then); -1 with the connection's error set when it
// cannot be read.
int intDatabaseSchemaVersion(db::Connection &connection, bool *stamped = nullptr);

// Runs the steps after version from inside the open transaction and stamps
// the last one's version; false, with *error naming the step and its
// statement, at the first failure (the caller rolls back).
bool runUpgradeSteps(db::Connection &connection, const std::vector<UpgradeStep> &steps,
                     int fromVersion, bool unicodeStorage, db::Error *error);

// Brings an existing database up to the program's version in one
// transaction, or leaves it as it is: a database already there is left
// alone (one of the first version is stamped so), one newer than the program is refused (*error's
// number kNewerSchemaErrNo), and one whose step fails keeps its old version. Two workstations
// starting at once upgrade once.
bool upgradeDatabase(db::Connection &connection, db::Error *error);
// The same with other steps (the tests').
bool upgradeDatabase(db::Connection &connection, const std::vector<UpgradeStep> &steps,
                     db::Error *error);

}  // namespace orvelt::suitedb
