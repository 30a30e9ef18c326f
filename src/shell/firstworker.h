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

// The login window's password box takes no more than this.
inline constexpr int kLoginPasswordLength = 30;

// Removes the option from the arguments and returns its value (empty when
// absent), so that the password never reaches the login's command line.
QString takeAdminPasswordOption(QStringList &arguments);

// Why a first administrator's password cannot be taken (empty when it can):
// empty, longer than the login window accepts, holding a character no one
// can type there, or refused by the password policy.
QString strFirstPasswordTrouble(const QString &password);

// What intEnsureFirstWorker answers when no administrator was set and it has
// said why in its one message (the prompt cancelled, or a given password
// refused): the start-up ends without a message of its own.
inline constexpr int kFirstWorkerRefused = -2;

// With lib_worker empty: creates worker "ROOT" with right "2000" and the
// password given (else the environment's, else asked twice, hidden). 0 when
// there was a worker already or one was created; kFirstWorkerRefused; -1
// when the database failed (reported).
int intEnsureFirstWorker(const QString &givenPassword);

}  // namespace orvelt::shell
