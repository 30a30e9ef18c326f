#include "platform/secretstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cctype>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/prompter.h"
#include "platform/settings.h"

namespace orvelt {

namespace {

constexpr int kKeyLen = 32;
constexpr int kIvLen = 12;
constexpr int kTagLen = 16;

QByteArray readOrCreateKey(const QString &path, bool create);

// The key of the current store, read once per key file: a configuration
// of thousands of protected passwords reads it once, not once each.
int &holdDepth() {
  static int depth = 0;
  return depth;
}

QByteArray &heldKey() {
  static QByteArray key;
  return key;
}

QByteArray findKey(bool create);

// create: a missing key file is made (to protect); reading a protected
// value never makes one, as a new key cannot open it.
QByteArray loadKey(bool create) {
  if (holdDepth() == 0) return findKey(create);
  if (heldKey().isEmpty()) heldKey() = findKey(create);
  return heldKey();
}

// Finding the key's path opens the settings store, which costs more than
// the decryption itself.
QByteArray findKey(bool create) {
  static QString cachedPath;
  static QByteArray cachedKey;
  static QDateTime cachedTime;
  const QString path = secretKeyPath();
  // The file as it is now: a key file changed since it was read is read again.
  const QFileInfo info(path);
  if (path == cachedPath && !cachedKey.isEmpty() && info.isFile() && info.size() == kKeyLen &&
      info.lastModified() == cachedTime)
    return cachedKey;
  cachedKey = readOrCreateKey(path, create);
  cachedPath = path;
  cachedTime = QFileInfo(path).lastModified();
  return cachedKey;
}

// Tells, once per key file in a run, that an existing key file cannot be
// used. The values it protects are left as they are, so that restoring the
// file restores them.
void reportUnusableKey(const QString &path, const QString &why) {
  static QSet<QString> reported;
  if (reported.contains(path)) return;
  reported.insert(path);
  PromptRequest req;
  req.type = QLatin1Char('E');
  req.icon = PromptIcon::Error;
  req.title = QStringLiteral("口令密钥");
  req.text = QStringLiteral("口令密钥文件“%1”%2，已保存的口令现在不能读出，保持原样；"
                            "恢复该文件后即可使用。")
                 .arg(QDir::toNativeSeparators(path), why);
  if (why != QStringLiteral("不存在")) req.text += QStringLiteral("在此之前不能保存新的口令。");
  prompter().ask(req);
}

// A key file that exists is only ever read: one that cannot be read, or
// does not hold a key, gives no key (and a message) rather than a new key
// that would make every protected value unreadable. Only a missing file is
// made, and never over one that appeared meanwhile.
QByteArray readOrCreateKey(const QString &path, bool create) {
  QFile f(path);
  const QFileInfo info(path);
  if (!create && !info.exists() && !info.isSymLink()) {
    reportUnusableKey(path, QStringLiteral("不存在"));
    return {};
  }
  if (info.exists() || info.isSymLink()) {
    if (!f.open(QIODevice::ReadOnly)) {
      reportUnusableKey(path, QStringLiteral("无法读取"));
      return {};
    }
    QByteArray key = f.read(kKeyLen + 1);
    if (key.size() == kKeyLen) return key;
    reportUnusableKey(path, QStringLiteral("已损坏"));
    return {};
  }
  QByteArray key(kKeyLen, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeyLen) != 1) return {};
  QDir().mkpath(info.absolutePath());
  // Write to a fresh file that is owner-only before any byte of the key lands.
  const QString tmp = path + QStringLiteral(".new");
  QFile::remove(tmp);
  QFile out(tmp);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return {};
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (out.write(key) != kKeyLen || !out.flush()) {
    out.close();
    QFile::remove(tmp);
    return {};
  }
  out.close();
  // rename does not replace: a key another process made first wins, and is read.
  if (!QFile::rename(tmp, path)) {
    QFile::remove(tmp);
    QFile again(path);
    if (!again.open(QIODevice::ReadOnly)) return {};
    const QByteArray theirs = again.read(kKeyLen + 1);
    return theirs.size() == kKeyLen ? theirs : QByteArray();
  }
  return key;
}

}  // namespace

SecretKeyHold::SecretKeyHold() {
  ++holdDepth();
}

SecretKeyHold::~SecretKeyHold() {
  if (--holdDepth() == 0) heldKey().clear();
}

QString secretKeyPath() {
  const QString store = userSettings()->fileName();
  return QFileInfo(store).absoluteDir().filePath(QStringLiteral("orvelt-secret.key"));
}

namespace {

// iv + tag + cipher text, or empty when encryption failed.
QByteArray sealSecret(const QString &plain) {
  const QByteArray key = loadKey(true);
  if (key.isEmpty()) return {};
  const QByteArray data = plain.toUtf8();
  QByteArray iv(kIvLen, '\0');
  RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), kIvLen);
  QByteArray cipher(data.size() + 16, '\0');
  QByteArray tag(kTagLen, '\0');
  int len = 0, total = 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                      reinterpret_cast<const unsigned char *>(key.constData()),
                                      reinterpret_cast<const unsigned char *>(iv.constData())) == 1;
  ok = ok && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &len,
                               reinterpret_cast<const unsigned char *>(data.constData()),
                               int(data.size())) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(cipher.data()) + total,
                                 &len) == 1;
  total += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, tag.data()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return {};
  cipher.resize(total);
  return iv + tag + cipher;
}

}  // namespace

QString protectSecret(const QString &plain, bool *ok) {
  if (ok) *ok = true;
  if (plain.isEmpty()) return {};
  const QByteArray sealed = sealSecret(plain);
  if (sealed.isEmpty()) {
    if (ok) *ok = false;
    return {};
  }
  return QString::fromLatin1(kSecretPrefix) + QString::fromLatin1(sealed.toBase64());
}

QString protectSecretHex(const QString &plain, bool *ok) {
  if (ok) *ok = true;
  if (plain.isEmpty()) return {};
  const QByteArray sealed = sealSecret(plain);
  if (sealed.isEmpty()) {
    if (ok) *ok = false;
    return {};
  }
  return QString::fromLatin1(kSecretHexPrefix) + QString::fromLatin1(sealed.toHex());
}

QString unprotectSecret(const QString &stored, bool *okOut) {
  if (okOut) *okOut = true;
  const QString prefix = QString::fromLatin1(kSecretPrefix);
  const QString hexPrefix = QString::fromLatin1(kSecretHexPrefix);
  const bool hex = stored.startsWith(hexPrefix);
  if (!hex && !stored.startsWith(prefix)) return stored;
  auto fail = [&]() {
    if (okOut) *okOut = false;
    return QString();
  };
  QByteArray raw;
  if (hex) {
    const QByteArray digits = stored.mid(hexPrefix.size()).toLatin1();
    for (const char c : digits)
      if (!std::isxdigit(uchar(c))) return fail();
    if (digits.size() % 2) return fail();
    raw = QByteArray::fromHex(digits);
  } else {
    raw = QByteArray::fromBase64(stored.mid(prefix.size()).toLatin1());
  }
  if (raw.size() < kIvLen + kTagLen) return fail();
  const QByteArray key = loadKey(false);
  if (key.isEmpty()) return fail();
  const QByteArray iv = raw.left(kIvLen);
  QByteArray tag = raw.mid(kIvLen, kTagLen);
  const QByteArray cipher = raw.mid(kIvLen + kTagLen);
  QByteArray plain(cipher.size() + 16, '\0');
  int len = 0, total = 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                      reinterpret_cast<const unsigned char *>(key.constData()),
                                      reinterpret_cast<const unsigned char *>(iv.constData())) == 1;
  ok = ok && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &len,
                               reinterpret_cast<const unsigned char *>(cipher.constData()),
                               int(cipher.size())) == 1;
  total = len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) == 1;
  ok = ok &&
       EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + total, &len) == 1;
  total += len;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return fail();
  plain.resize(total);
  return QString::fromUtf8(plain);
}

}  // namespace orvelt
