#pragma once
// Passwords kept salted and slow: PBKDF2 with HMAC-SHA-256 (OpenSSL), the
// salt and the iteration count written into the stored text, so that a
// stronger count later still reads what was stored before.
//
// Form: "$pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in
// Base64 without padding; under 100 characters.

#include <QString>

namespace orvelt {

// The stored form of text with a fresh random salt; "" when the library
// fails (nothing should then be stored).
QString strPasswordHash(const QString &text);

// Whether stored has the form above (whatever it was made of).
bool blnIsPasswordHash(const QString &stored);

// Whether stored is the form of text. A malformed value, or one with an
// iteration count outside what this program writes and reads (a value
// that would stall the login), matches nothing.
bool blnPasswordHashMatches(const QString &text, const QString &stored);

}  // namespace orvelt
