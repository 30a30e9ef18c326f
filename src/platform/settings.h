#pragma once
// The per-user settings store: application = the program's title, then a
// section and a key, as QSettings in INI format under the user's
// configuration folder. Tests point QSettings at a temporary folder.

#include <QSettings>
#include <QString>
#include <memory>

namespace orvelt {

// The program's title, the application name of the settings store.
inline QString programTitle() { return QString::fromUtf8("编目"); }

// A QSettings over the store; group() is empty, callers beginGroup(section).
std::unique_ptr<QSettings> userSettings();

// While one lives, saveSetting writes into one open store, written out
// when the last hold ends, instead of rewriting the file for each value: a
// dialog that saves seventy keys writes the file once. Holds nest.
class SettingsBatch {
 public:
  SettingsBatch();
  ~SettingsBatch();
  SettingsBatch(const SettingsBatch &) = delete;
  SettingsBatch &operator=(const SettingsBatch &) = delete;
};

// GetSetting / SaveSetting: one value of (section, key).
QString getSetting(const QString &section, const QString &key, const QString &defaultValue = {});
void saveSetting(const QString &section, const QString &key, const QString &value);

}  // namespace orvelt
