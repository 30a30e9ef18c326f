#pragma once
// The suite's password policy (system parameter 73), the stored form of a
// password (parameter 74) and the password change.

#include <QString>

// True when there is no policy: parameter 73 empty, absent or "00000".
bool blnNoPwdPolicy();
bool blnCheckPwdPolicy(const QString &password);
QString strPwdPolicyText();
// The text every stored form is taken of: the password upper-cased when
// there is no policy, else as typed.
QString strPasswordFormText(const QString &password);
// The value lib_worker.password holds for a new or changed password: salted
// and slow (platform/passwordhash.h) whatever parameter 74 says; "" when it
// cannot be made, and then nothing may be stored.
QString strStoredPasswordForm(const QString &password);

// The forms a stored value can have. Older ones, written before or by the
// suite's other programs, are those parameter 74 names: with "1" a value of
// 32 hexadecimal digits is the MD5 digest (clsMD5Chi), any other value is
// the password in plain text.
enum class StoredPasswordKind { Hash, Md5, Plain };
StoredPasswordKind storedPasswordKind(const QString &stored);
// Whether typed is the password whose stored value is stored. Only the form
// of what is typed is compared with a hash or a digest: the stored value
// itself, typed, is not the password.
bool blnStoredPasswordMatches(const QString &typed, const QString &stored);
// Policy, confirmation, then the update; shows its own messages. The
// password never reaches the daily log.
bool blnChangePassword(const QString &workerNo, const QString &newPassword,
                       const QString &confirmation);
