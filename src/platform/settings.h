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

// GetSetting / SaveSetting: one value of (section, key).
QString getSetting(const QString &section, const QString &key, const QString &defaultValue = {});
void saveSetting(const QString &section, const QString &key, const QString &value);

}  // namespace orvelt
