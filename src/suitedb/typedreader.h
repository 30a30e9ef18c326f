#pragma once
// Who reads for a statement a cataloguer types, and what it may read: every
// table and view of the catalogue, but not the workers' passwords nor the
// tables of rights and logs.
//
// On SQLite that is the authorizer's list for the statement alone. On
// PostgreSQL it is a role of its own, named after the database
// ("<database>_reader"), that cannot log in, is no member of the program's
// login (so it may not signal the login's sessions) and holds SELECT on the
// catalogue's tables alone; the statement runs inside a function that role
// owns, where the role cannot be set back. The program makes the role when
// its login may create roles; otherwise an administrator makes it once
// (README, shared catalogue), and until then a typed statement is refused
// with a message naming it. The grants and the function are made, or made
// right again, by the program itself on the first typed statement of each
// run.

#include "platform/dbconnection.h"

#include <QString>
#include <QStringList>

namespace orvelt::suitedb {

// The tables a typed statement may not read at all (rights and logs), and
// the columns of the others it may not read ("table.column"); lower case.
const QStringList &typedHiddenTables();
const QStringList &typedHiddenColumns();

// The reader role of a database.
QString strReaderRoleName(const QString &database);
// What an administrator runs, once, to make it for a login.
QString strReaderRoleCommand(const QString &role, const QString &login);

// The rules for a typed statement on the connection's database, made ready
// there: 0 with *rules; 1 refused, *refusal ("E...") saying why (the
// reader role missing, or able to read or do more than it may); -1 when
// the database failed (connection.lastError()).
int intTypedReadRules(db::Connection &connection, db::TypedReadRules *rules, QString *refusal);

}  // namespace orvelt::suitedb
