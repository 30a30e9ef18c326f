#pragma once
// The suite's password policy (system parameter 73), the stored form of a
// password (parameter 74) and the password change.

#include <QString>

// True when there is no policy: parameter 73 empty, absent or "00000".
bool blnNoPwdPolicy();
bool blnCheckPwdPolicy(const QString &password);
QString strPwdPolicyText();
// The value lib_worker.password holds for a password: its MD5 digest with
// parameter 74 = "1" (of the upper-cased text when there is no policy),
// else the text itself.
QString strStoredPasswordForm(const QString &password);
// Policy, confirmation, then the update; shows its own messages. The
// password never reaches the daily log.
bool blnChangePassword(const QString &workerNo, const QString &newPassword,
                       const QString &confirmation);
