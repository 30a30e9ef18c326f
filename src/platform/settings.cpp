#include "platform/settings.h"

namespace orvelt {

std::unique_ptr<QSettings> userSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("orvelt"), programTitle());
}

QString getSetting(const QString &section, const QString &key, const QString &defaultValue) {
  auto s = userSettings();
  return s->value(section + '/' + key, defaultValue).toString();
}

void saveSetting(const QString &section, const QString &key, const QString &value) {
  auto s = userSettings();
  s->setValue(section + '/' + key, value);
}

}  // namespace orvelt
