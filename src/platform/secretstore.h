#pragma once
// Secrets in the per-user settings store (passwords, upload targets that
// carry one) are kept encrypted with a key that only the current user can
// read. A stored value without the prefix is an old plain value and is read
// as it stands.

#include <QString>

namespace orvelt {

// The marker that starts every protected value.
inline constexpr const char *kSecretPrefix = "ORVSEC1:";
// The marker of the same protection written in hexadecimal digits, for a
// value that lives inside a line whose fields are split at "/", ",", "="
// or "@" (the Base64 form carries "/", "+" and "=").
inline constexpr const char *kSecretHexPrefix = "ORVSEC1H:";

// The protected form of plain; "" stays "" so that an empty password is not
// turned into something that looks set. When there is no key to protect it
// with (the key file cannot be read or made), "" and ok = false: the caller
// must not write that in place of the secret.
QString protectSecret(const QString &plain, bool *ok = nullptr);

// The protected form in hexadecimal digits; "" stays "".
QString protectSecretHex(const QString &plain, bool *ok = nullptr);

// The plain value of a stored text, in either protected form. A text that carries the prefix but does
// not decrypt (another user's key, a damaged value) gives "" and ok = false.
QString unprotectSecret(const QString &stored, bool *ok = nullptr);

// While one lives, the key is found once and kept: a file of thousands of
// protected passwords asks for it once, not once each. Holds nest.
class SecretKeyHold {
 public:
  SecretKeyHold();
  ~SecretKeyHold();
  SecretKeyHold(const SecretKeyHold &) = delete;
  SecretKeyHold &operator=(const SecretKeyHold &) = delete;
};

// The key file, created with owner-only permissions on first use: beside the
// settings store, so that a test's temporary store gets its own key. A key
// file that exists is never replaced: when it cannot be read or is damaged,
// the first use in a run says so naming the file (through the prompter),
// protected values stay as they are stored, and nothing new is protected
// until the file is restored.
QString secretKeyPath();

}  // namespace orvelt
