/*
 * Turns a password into one self-describing text and checks passwords against it. strPasswordHash
 * salts, derives and joins the fields; blnPasswordHashMatches has split take them apart and vet
 * them, then runs derive again with the stored salt and count and compares the results.
 */
#include "platform/passwordhash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace orvelt {

namespace {

constexpr const char *kScheme = "pbkdf2-sha256";
// What a password costs to try: a guess takes as long as a login.
constexpr int kIterations = 600000;
// kIterations must stay within these two bounds, or split would refuse what strPasswordHash has
// just written.
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;
constexpr int kSaltLen = 16;
constexpr int kHashLen = 32;

constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

QByteArray derive(const QString &text, const QByteArray &salt, int iterations) {
  const QByteArray bytes = text.toUtf8();
  QByteArray out(kHashLen, '\0');
  if (PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()),
                        reinterpret_cast<const unsigned char *>(salt.constData()),
                        int(salt.size()), iterations, EVP_sha256(), kHashLen,
                        reinterpret_cast<unsigned char *>(out.data())) != 1)
    return {};
  return out;
}

struct Parts {
  int iterations = 0;
  QByteArray salt;
  QByteArray hash;
};

bool split(const QString &stored, Parts *p) {
  const QStringList f = stored.split(u'$');
  // The leading "$" makes the first field empty: a well-formed value splits into "", scheme,
  // count, salt, hash.
  if (f.size() != 5 || !f[0].isEmpty() || f[1] != QLatin1String(kScheme)) return false;
  bool ok = false;
  p->iterations = f[2].toInt(&ok);
  if (!ok || p->iterations < kMinIterations || p->iterations > kMaxIterations) return false;
  const auto salt = QByteArray::fromBase64Encoding(f[3].toLatin1(), kBase64 |
                                                   QByteArray::AbortOnBase64DecodingErrors);
  const auto hash = QByteArray::fromBase64Encoding(f[4].toLatin1(), kBase64 |
                                                   QByteArray::AbortOnBase64DecodingErrors);
  // New salts have kSaltLen bytes, but 8 or more are accepted; the hash length must be exact, as
  // the comparison reads kHashLen bytes.
  if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() != kHashLen) return false;
  p->salt = salt.decoded;
  p->hash = hash.decoded;
  return true;
}

}  // namespace

QString strPasswordHash(const QString &text) {
  QByteArray salt(kSaltLen, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltLen) != 1) return {};
  const QByteArray hash = derive(text, salt, kIterations);
  if (hash.isEmpty()) return {};
  // Base64 uses neither "$" nor "%", so no field can pass for a separator or a marker. Length:
  // 1+13+1+6+1+22+1+43 = 88.
  return QStringLiteral("$%1$%2$%3$%4")
      .arg(QLatin1String(kScheme))
      .arg(kIterations)
      .arg(QString::fromLatin1(salt.toBase64(kBase64)))
      .arg(QString::fromLatin1(hash.toBase64(kBase64)));
}

bool blnIsPasswordHash(const QString &stored) {
  Parts p;
  return split(stored, &p);
}

bool blnPasswordHashMatches(const QString &text, const QString &stored) {
  Parts p;
  if (!split(stored, &p)) return false;
  const QByteArray hash = derive(text, p.salt, p.iterations);
  // A failed derive gives an empty array, so the size is tested before any byte is read.
  // CRYPTO_memcmp takes equally long wherever the first difference lies.
  return hash.size() == kHashLen && CRYPTO_memcmp(hash.constData(), p.hash.constData(), kHashLen) == 0;
}

}  // namespace orvelt
