#pragma once
// The two backends behind Connection; only dbconnection.cpp makes them.

#include "platform/dbconnection.h"

namespace orvelt::db::detail {

std::unique_ptr<Connection> openSqlite(const QString &path, const QString &user, Error *error);
std::unique_ptr<Connection> openPostgres(const QString &conninfo, const QString &user,
                                         const QString &password, Error *error);

// Oracle-form texts shared by both mappings.
QString oraText(int number, const QString &message);
QString oraUnique(const QString &owner, const QString &constraint);
QString oraChildFound(const QString &owner, const QString &constraint);
QString oraParentMissing(const QString &owner, const QString &constraint);
QString oraLostConnection();
QString oraTablespaceFull(const QString &object);

// The leading keyword of a statement, upper-cased ("SELECT", "INSERT", ...).
QString leadingKeyword(const QString &sql);

// The text in UTF-8 written at out, which has room for three bytes a code
// unit; the end of what was written. Null when the text holds half of a
// surrogate pair, which each backend sends its own way.
char *appendUtf8(char *out, QStringView text);

}  // namespace orvelt::db::detail
