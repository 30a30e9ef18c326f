/*
 * Checks the table of program settings and its path to the user's store and back. Values are saved
 * as text, converted on load by the type the table gives, and replaced by the default when the
 * text does not fit. Secrets take an extra step: they are encrypted with a key file before saving
 * and decrypted on reading. Tests write through saveSettingValue for the normal path, or through
 * saveSetting to plant raw text that skips conversion and encryption. They share one store, so
 * each starts by clearing it or by pointing QSettings at its own folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include "common/settingsregistry.h"
#include "platform/secretstore.h"
#include "platform/settings.h"
#include "support/testenv.h"

using namespace orvelt;

namespace {

// Empties the whole user store. The sync() writes the empty state out at once, so settings objects
// opened later do not find old values.
void clearStore() {
  auto s = orvelt::userSettings();
  s->clear();
  s->sync();
}

// Reads the settings file itself, past any decoding, to see what is really on disk. The sync()
// comes first so that pending changes are in the file. Gives an empty array if the file cannot be
// opened.
QByteArray storeBytes() {
  auto s = orvelt::userSettings();
  s->sync();
  QFile f(s->fileName());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(SettingsRegistry, TableHoldsEightyNineUniqueKeysAndTheFourSecrets) {
  QSet<QString> keys;
  QStringList secrets;
  for (const auto &d : settingsTable()) {
    keys.insert(QLatin1String(d.key));
    if (d.secret) secrets << QLatin1String(d.key);
  }
  EXPECT_EQ(settingsTable().size(), 89u);
  // A set drops duplicates, so this equals the table size only if no key occurs twice.
  EXPECT_EQ(keys.size(), 89);
  EXPECT_EQ(secrets, (QStringList{"CenterPassword", "ProxyUserPwd", "BM_Z3950_Upload0",
                                  "BM_Z3950_Upload1"}));
  EXPECT_EQ(QLatin1String(settingsTable().front().key), QLatin1String("MainLeft"));
  EXPECT_EQ(QLatin1String(settingsTable().back().key), QLatin1String("StyleID"));
}

TEST(SettingsRegistry, EmptyStoreYieldsEveryDefault) {
  clearStore();
  SettingValues v;
  // load() returns the entries that fell back to their defaults. An absent key is not one of them,
  // so an empty store reports nothing.
  EXPECT_TRUE(v.load().isEmpty());
  for (const auto &d : settingsTable())
    EXPECT_EQ(v.value(QLatin1String(d.key)), settingDefault(d)) << d.key;
  EXPECT_EQ(v.number("MainWidth"), 6500.0);
  EXPECT_EQ(v.integer("SlidDelay"), 3);
  EXPECT_EQ(v.text("FontSize"), "12");  // a number default held as text
  EXPECT_FALSE(v.boolean("FontBold"));
  EXPECT_EQ(v.text("BM_ClsName"), QString::fromUtf8("中图法"));
  EXPECT_EQ(v.text("AutoPinyin").split(',').size(), 29);
}

TEST(SettingsRegistry, StoredTextsConvertByTypeOrFallBack) {
  struct Case {
    const char *key;
    const char *stored;
    QVariant expected;
    bool fellBack;
  };
  // A stored but empty text counts as refused for a number: it gives the default and is reported,
  // unlike a key that is absent. 40000 falls back because the limit is 32767, while the 32-bit
  // IDColor takes 16777215.
  const Case cases[] = {
      {"SlidDelay", "7", 7, false},
      {"SlidDelay", "abc", 3, true},
      {"SlidDelay", "", 3, true},
      {"SlidDelay", "2.5", 2, false},   // rounds half to even
      {"SlidDelay", "40000", 3, true},  // beyond a 16-bit integer
      {"IDColor", "16777215", 16777215, false},
      {"MainLeft", "1234.5", 1234.5, false},
      {"MainLeft", "left", 1000.0, true},
      {"FontBold", "True", true, false},
      {"FontBold", "-1", true, false},
      {"FontBold", "maybe", false, true},
      {"FontSize", "x9", QString("x9"), false},  // text keys take any text
  };
  for (const Case &c : cases) {
    clearStore();
    orvelt::saveSetting(settingsSection(), c.key, QString::fromUtf8(c.stored));
    SettingValues v;
    const QStringList fell = v.load();
    EXPECT_EQ(v.value(c.key), c.expected) << c.key << " " << c.stored;
    EXPECT_EQ(fell.size(), c.fellBack ? 1 : 0) << c.key << " " << c.stored;
    if (c.fellBack && !fell.isEmpty()) {
      EXPECT_TRUE(fell[0].startsWith(c.key));
    }
  }
}

TEST(SettingsRegistry, SecretIsNeverStoredInTheClearAndReadsBack) {
  clearStore();
  const QString pwd = QString::fromUtf8("s3cret-口令");
  saveSettingValue("ProxyUserPwd", pwd);
  // This setting carries the password in the middle of a longer text, so it has to be protected as
  // well.
  saveSettingValue("BM_Z3950_Upload0", "z.example:210/db/user/" + pwd + "/001");
  const QByteArray file = storeBytes();
  // Only the ASCII part is searched for, since an INI file may hold other characters as escapes
  // and the full password would then not match even if stored openly.
  EXPECT_FALSE(file.contains("s3cret"));
  EXPECT_TRUE(file.contains(kSecretPrefix));
  SettingValues v;
  EXPECT_TRUE(v.load().isEmpty());
  EXPECT_EQ(v.text("ProxyUserPwd"), pwd);
  EXPECT_EQ(v.text("BM_Z3950_Upload0"), "z.example:210/db/user/" + pwd + "/001");
  // Keeps only the read and write bits of group and others; none of them may be set on the key
  // file.
  EXPECT_EQ(QFileInfo(secretKeyPath()).permissions() &
                (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                 QFileDevice::WriteOther),
            QFileDevice::Permissions());
}

TEST(SettingsRegistry, PlainOrDamagedSecretValues) {
  clearStore();
  // saveSetting skips the protection. A value without the prefix is taken as it stands and not
  // reported, while one with the prefix that cannot be decrypted gives an empty text and is
  // reported by load().
  orvelt::saveSetting(settingsSection(), "CenterPassword", "old-plain");
  orvelt::saveSetting(settingsSection(), "ProxyUserPwd",
                      QString(kSecretPrefix) + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==");
  SettingValues v;
  const QStringList fell = v.load();
  EXPECT_EQ(v.text("CenterPassword"), "old-plain");
  EXPECT_EQ(v.text("ProxyUserPwd"), "");
  ASSERT_EQ(fell.size(), 1);
  EXPECT_TRUE(fell[0].startsWith("ProxyUserPwd"));
  EXPECT_EQ(protectSecret(""), "");
  // Two protections of one value differ (fresh nonce) and both read back.
  const QString a = protectSecret("x"), b = protectSecret("x");
  EXPECT_NE(a, b);
  EXPECT_EQ(unprotectSecret(a), "x");
  EXPECT_EQ(unprotectSecret(b), "x");
}

// With a key file that is there but damaged, a secret is not written (in
// the clear or empty): the stored value stays, and restoring the key file
// gives it back. Other keys are written as ever.
TEST(SettingsRegistry, ASecretThatCannotBeProtectedIsNotWrittenAndTheStoredOneStays) {
  QTemporaryDir own;
  // Moves the user store to another folder for both formats, so that the key file damaged below is
  // not the one other tests use.
  auto point = [](const QString &dir) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
  };
  point(own.path());
  ASSERT_TRUE(saveSettingValue("ProxyUserPwd", "old-pw"));
  ASSERT_TRUE(saveSettingValue("BM_Z3950_Upload0", "z.example:210/db/u/old-pw/001"));
  const QString stored = orvelt::getSetting(settingsSection(), "ProxyUserPwd");
  const QString storedTarget = orvelt::getSetting(settingsSection(), "BM_Z3950_Upload0");
  // The secrets were saved first so that a key file exists here. Its bytes are kept in memory, as
  // the stored values can be read again only with this same key.
  QFile keyFile(secretKeyPath());
  ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
  const QByteArray key = keyFile.readAll();
  keyFile.close();
  ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
  keyFile.write("damaged");
  keyFile.close();

  EXPECT_FALSE(saveSettingValue("ProxyUserPwd", "new-pw"));
  // settings() is shared with the rest of the test program, so the value it held is remembered and
  // put back, whatever the failed setAndSave left in memory.
  const QVariant programValue = settings().value("BM_Z3950_Upload0");
  EXPECT_FALSE(settings().setAndSave("BM_Z3950_Upload0", "z.example:210/db/u/new-pw/001"));
  settings().set("BM_Z3950_Upload0", programValue);
  EXPECT_TRUE(saveSettingValue("MarcCheck", 0));
  EXPECT_EQ(orvelt::getSetting(settingsSection(), "ProxyUserPwd"), stored);
  EXPECT_EQ(orvelt::getSetting(settingsSection(), "BM_Z3950_Upload0"), storedTarget);
  EXPECT_EQ(orvelt::getSetting(settingsSection(), "MarcCheck"), "0");
  EXPECT_FALSE(storeBytes().contains("new-pw"));

  // With the original bytes back, both old secrets must decrypt, which shows that the refused
  // writes neither replaced the key nor touched the stored values.
  ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
  keyFile.write(key);
  keyFile.close();
  SettingValues v;
  EXPECT_TRUE(v.load().isEmpty());
  EXPECT_EQ(v.text("ProxyUserPwd"), "old-pw");
  EXPECT_EQ(v.text("BM_Z3950_Upload0"), "z.example:210/db/u/old-pw/001");
  point(orvelt::test::settingsFolder());
}

// Every key of the table read one at a time from the store: absent it gives
// its default, a stored value of its type comes back as written (a secret in
// the clear, never stored so), and a text its type refuses gives the default.
TEST(SettingsRegistry, EveryKeyReadsThroughTheRegistryByItsType) {
  clearStore();
  // An unknown key gives an invalid QVariant, so callers can tell it from a known key that merely
  // has an empty default.
  EXPECT_FALSE(storedSettingValue("NoSuchKey").isValid());
  EXPECT_FALSE(settingDefault("NoSuchKey").isValid());
  for (const auto &d : settingsTable()) {
    const QString key = QLatin1String(d.key);
    EXPECT_EQ(storedSettingValue(key), settingDefault(d)) << d.key;
    EXPECT_EQ(settingDefault(key), settingDefault(d)) << d.key;
  }
  QVariant sample;
  for (const auto &d : settingsTable()) {
    const QString key = QLatin1String(d.key);
    // The samples are picked to expose a wrong type or a silent default: 70000 does not fit 16
    // bits, 1234.5 is exact in single precision, and the Boolean is the opposite of its default.
    // The text samples contain the key, so each is distinct, and the "value-" in front keeps the
    // search for a secret below from matching the key name in the file.
    switch (d.type) {
      case SettingType::Single:
        sample = 1234.5;
        break;
      case SettingType::Int16:
        sample = -7;
        break;
      case SettingType::Int32:
        sample = 70000;
        break;
      case SettingType::Boolean:
        sample = !settingDefault(d).toBool();
        break;
      case SettingType::Text:
      case SettingType::TextNumber:
        sample = QStringLiteral("value-") + key;
        break;
    }
    saveSettingValue(key, sample);
    EXPECT_EQ(storedSettingValue(key), sample) << d.key;
    if (d.secret) {
      EXPECT_FALSE(storeBytes().contains(sample.toString().toUtf8())) << d.key;
    }
    // The two text types accept any text, so only the others can be given one they refuse.
    if (d.type != SettingType::Text && d.type != SettingType::TextNumber) {
      orvelt::saveSetting(settingsSection(), key, "not a value");
      EXPECT_EQ(storedSettingValue(key), settingDefault(d)) << d.key;
    }
  }
  // Leaves no sample values behind for tests that run later on the same store.
  clearStore();
}
