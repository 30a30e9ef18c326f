#pragma once
// Creating the suite database: the scripts of src/suitedb/sql, in name
// order, then the C++ steps of creationhooks.cpp.

#include "platform/dbconnection.h"

#include <QStringList>

#include <vector>

namespace orvelt::suitedb {

struct SqlScript {
  const char *name;
  const char *text;
};

// The built-in scripts, sorted by name.
const std::vector<SqlScript> &creationScripts();

// Splits a script at the ";" that ends a line outside quotes, comments and
// $$ bodies. Statements keep their leading comment lines.
QStringList splitStatements(const QString &script);

// A statement as it runs on the backend, or the empty text when its
// "-- only:" line names the other backend.
QString renderStatement(const QString &statement, db::Backend backend, bool unicodeStorage);

// Whether the schema exists (its information table is there).
bool schemaExists(db::Connection &connection);

// Runs the scripts in order and then the creation hooks, inside the open
// transaction: the schema of version 1 (suitedb/upgrades.h) from the
// built-in scripts. False, with *error naming the script and statement,
// at the first failure.
bool runCreationScripts(db::Connection &connection, const std::vector<SqlScript> &scripts,
                        bool unicodeStorage, db::Error *error);

// Creates the whole schema in one transaction: version 1, then every
// upgrade step, stamped with the last one's version; on failure nothing is
// left and *error says which script or step and statement failed.
bool createDatabase(db::Connection &connection, bool unicodeStorage, db::Error *error);

// Creates the schema when it is missing, and brings an existing one up to
// the program's version (upgradeDatabase), refusing one newer than the
// program. A new database gets Unicode storage unless told otherwise.
bool ensureDatabase(db::Connection &connection, db::Error *error, bool unicodeStorage = true);

}  // namespace orvelt::suitedb
