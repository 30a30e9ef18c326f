#pragma once
// The per-user options of section "Settings": one table of every key with
// its type, default and whether it holds a secret, shared by the start-up
// loader and the options dialog, and the program-wide values read from it.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace orvelt {

enum class SettingType {
  Single,      // single float (window geometry in twips)
  Int16,       // 16-bit integer
  Int32,       // 32-bit integer
  Text,        // text taken as stored
  TextNumber,  // a number default held as its decimal text; stored text taken unchanged
  Boolean,
};

struct SettingDef {
  const char *key;
  SettingType type;
  // UTF-8. MarcFilePath lies under the program home instead, and
  // OrVeltOpac and BM_IEFav2 take CFG/Site.ini's OrVeltOpacDefault and
  // IEFav2Default when set: settingDefault gives what applies.
  const char *defaultText;
  bool secret;
  // Written only by their own windows; the options dialog leaves them alone.
  bool notByOptions;
};

inline QString settingsSection() {
  return QStringLiteral("Settings");
}

// The 89 keys, in the order start-up reads them.
const std::vector<SettingDef> &settingsTable();
const SettingDef *findSetting(const QString &key);

// The key's default, converted to its type; invalid for a key not in the table.
QVariant settingDefault(const SettingDef &def);
QVariant settingDefault(const QString &key);

// One key's value as the store holds it now, converted to its type (its
// default when absent or not convertible, a secret in the clear), for the
// readers that follow a change at once instead of the values read at
// start-up. Invalid for a key not in the table. fellBack, when given, gets
// the key and the stored text that did not convert ("" when none).
QVariant storedSettingValue(const QString &key, QString *fellBack = nullptr);

// Converts a stored text to the key's type; ok = false when it does not
// convert (the caller then uses the default).
QVariant convertSetting(const SettingDef &def, const QString &stored, bool *ok);

// The program-wide values: one per key, filled once at start-up.
class SettingValues {
 public:
  // Reads every key of the table from the store, in table order. A value
  // that does not convert falls back to the key's default; the keys that
  // fell back are returned with the offending text, for the log. Secrets
  // come back in the clear.
  QStringList load();

  QVariant value(const QString &key) const { return m_values.value(key); }
  QString text(const QString &key) const { return m_values.value(key).toString(); }
  int integer(const QString &key) const { return m_values.value(key).toInt(); }
  double number(const QString &key) const { return m_values.value(key).toDouble(); }
  bool boolean(const QString &key) const { return m_values.value(key).toBool(); }
  bool contains(const QString &key) const { return m_values.contains(key); }

  // Sets the program value only.
  void set(const QString &key, const QVariant &v) { m_values.insert(key, v); }
  // Sets the program value and writes the store (secrets protected); false
  // when a secret could not be protected and so was not written.
  bool setAndSave(const QString &key, const QVariant &v);

 private:
  QHash<QString, QVariant> m_values;
};

// The program-wide values ("setting MarcCheck" is settings().integer("MarcCheck")).
SettingValues &settings();

// One key's program value as an integer or a text; the key's default
// where start-up has not set it (a window or a test before the settings are
// read).
int settingInt(const QString &key);
QString settingText(const QString &key);

// CALIS_delay: how long a remote source's phase (a Z39.50 search, a full
// record, an upload) waits, in seconds; 15 when it is not set, 10 when it
// is not above 0. One rule for all of them.
int intCalisDelaySeconds();

// Writes one key's value to the store in its stored text form, protecting
// secrets; used by every writer of a key (options dialog, target dialog).
// A secret that cannot be protected (no usable key file, which the secret
// store has said) is not written, and the stored value stays: false.
bool saveSettingValue(const QString &key, const QVariant &v);

// The stored text of a value of the given type.
QString settingText(SettingType type, const QVariant &v);

}  // namespace orvelt
