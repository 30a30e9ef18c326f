#pragma once
// The first administrator of a new database. A new database has no worker;
// the administrator's password is given on the command line
// (--admin-password=...), in the environment (ORVELT_ADMIN_PASSWORD), or
// asked for, and stored as every other password is.

#include <QString>
#include <QStringList>

namespace orvelt::shell {

inline constexpr const char *kAdminPasswordOption = "--admin-password=";
inline constexpr const char *kAdminPasswordVariable = "ORVELT_ADMIN_PASSWORD";

// Removes the option from the arguments and returns its value (empty when
// absent), so that the password never reaches the login's command line.
QString takeAdminPasswordOption(QStringList &arguments);

// With lib_worker empty: creates worker "ROOT" with right "2000" and the
// password given (else the environment's, else asked). 0 when there was a
// worker already or one was created; -1 when none could be (message shown).
int intEnsureFirstWorker(const QString &givenPassword);

}  // namespace orvelt::shell
