// The key file of the secret store: made when missing, never replaced when it
// exists, and a key file that cannot be used is said once, naming it, while
// the protected values stay as they are stored.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include "platform/secretstore.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt;
using orvelt::test::ScriptedPrompter;

namespace {

// A settings folder of its own for one case: the key file lies beside the
// store, and a key file is reported once per run.
class OwnStore {
 public:
  OwnStore() { point(m_dir.path()); }
  ~OwnStore() { point(orvelt::test::settingsFolder()); }
  OwnStore(const OwnStore &) = delete;
  OwnStore &operator=(const OwnStore &) = delete;

 private:
  static void point(const QString &dir) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
  }
  QTemporaryDir m_dir;
};

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Removes whatever lies at the key's place: a file or a folder.
void clearPlace(const QString &path) {
  if (QFileInfo(path).isDir())
    QDir(path).removeRecursively();
  else
    QFile::remove(path);
}

int keyMessages(const QString &path) {
  int n = 0;
  for (const auto &a : ScriptedPrompter::instance().asked)
    if (a.request.text.contains(QDir::toNativeSeparators(path))) ++n;
  return n;
}

}  // namespace

TEST(SecretStore, AKeyFileThatCannotBeUsedIsSaidOnceAndNothingIsLost) {
  struct Case {
    const char *name;
    std::function<void(const QString &)> damage;
    const char *said;
  };
  const Case cases[] = {
      {"cut short", [](const QString &p) { writeBytes(p, "short"); }, "已损坏"},
      {"grown", [](const QString &p) { writeBytes(p, QByteArray(33, 'k')); }, "已损坏"},
      {"emptied", [](const QString &p) { writeBytes(p, ""); }, "已损坏"},
      {"a folder in its place",
       [](const QString &p) {
         QFile::remove(p);
         QDir().mkpath(p);
       },
       "无法读取"},
      {"removed", [](const QString &p) { QFile::remove(p); }, "不存在"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const OwnStore store;
    ScriptedPrompter::instance().clear();
    bool ok = false;
    const QString sealed = protectSecret(QString::fromUtf8("口令-1"), &ok);
    ASSERT_TRUE(ok);
    const QString sealedHex = protectSecretHex(QStringLiteral("pw/2"), &ok);
    ASSERT_TRUE(ok);
    const QString path = secretKeyPath();
    const QByteArray key = fileBytes(path);
    ASSERT_EQ(key.size(), 32);

    c.damage(path);
    const QByteArray damaged = fileBytes(path);
    const bool wasFolder = QFileInfo(path).isDir();
    EXPECT_EQ(unprotectSecret(sealed, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(unprotectSecret(sealedHex, &ok), "");
    EXPECT_FALSE(ok);
    // Said once, naming the file and why.
    ASSERT_EQ(keyMessages(path), 1);
    for (const auto &a : ScriptedPrompter::instance().asked)
      if (a.request.text.contains(QDir::toNativeSeparators(path))) {
        EXPECT_TRUE(a.request.text.contains(QString::fromUtf8(c.said))) << a.request.text.toStdString();
        EXPECT_EQ(a.request.icon, PromptIcon::Error);
      }
    // Reading never makes a key nor replaces the file that is there.
    EXPECT_EQ(QFileInfo(path).isDir(), wasFolder);
    EXPECT_EQ(QFileInfo::exists(path), std::string(c.said) != "不存在");
    EXPECT_EQ(fileBytes(path), damaged);

    if (std::string(c.said) != "不存在") {
      // Nothing new is protected with a key that is not the one in the file.
      EXPECT_EQ(protectSecret(QStringLiteral("new"), &ok), "");
      EXPECT_FALSE(ok);
      EXPECT_EQ(protectSecretHex(QStringLiteral("new"), &ok), "");
      EXPECT_FALSE(ok);
      EXPECT_EQ(QFileInfo(path).isDir(), wasFolder);
      EXPECT_EQ(fileBytes(path), damaged);
    }
    EXPECT_EQ(keyMessages(path), 1);

    // Restoring the file restores every value.
    clearPlace(path);
    writeBytes(path, key);
    EXPECT_EQ(unprotectSecret(sealed, &ok), QString::fromUtf8("口令-1"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(unprotectSecret(sealedHex, &ok), QStringLiteral("pw/2"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(keyMessages(path), 1);
  }
  ScriptedPrompter::instance().clear();
}

TEST(SecretStore, AMissingKeyIsMadeOwnerOnlyWhenSomethingIsProtected) {
  const OwnStore store;
  ScriptedPrompter::instance().clear();
  const QString path = secretKeyPath();
  ASSERT_FALSE(QFileInfo::exists(path));
  bool ok = false;
  EXPECT_EQ(protectSecret("", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_FALSE(QFileInfo::exists(path));
  const QString sealed = protectSecret(QStringLiteral("x"), &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(sealed.startsWith(QLatin1String(kSecretPrefix)));
  EXPECT_EQ(fileBytes(path).size(), 32);
  EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
  EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".new")));
  EXPECT_EQ(unprotectSecret(sealed, &ok), "x");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}
