#pragma once
// Secrets in the per-user settings store (passwords, upload targets that
// carry one) are kept encrypted with a key that only the current user can
// read. A stored value without the prefix is an old plain value and is read
// as it stands.

#include <QString>

namespace orvelt {

// The marker that starts every protected value.
inline constexpr const char *kSecretPrefix = "ORVSEC1:";

// The protected form of plain; "" stays "" so that an empty password is not
// turned into something that looks set.
QString protectSecret(const QString &plain);

// The plain value of a stored text. A text that carries the prefix but does
// not decrypt (another user's key, a damaged value) gives "" and ok = false.
QString unprotectSecret(const QString &stored, bool *ok = nullptr);

// The key file, created with owner-only permissions on first use: beside the
// settings store, so that a test's temporary store gets its own key.
QString secretKeyPath();

}  // namespace orvelt
