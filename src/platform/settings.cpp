/*
 * Reads and writes single values of the user's INI store. Each call opens its own QSettings unless
 * a SettingsBatch lives, in which case all calls share s_batch.
 */
#include "platform/settings.h"

namespace orvelt {

std::unique_ptr<QSettings> userSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("orvelt"), programTitle());
}

namespace {
int s_batchDepth = 0;
std::unique_ptr<QSettings> s_batch;
}  // namespace

SettingsBatch::SettingsBatch() {
  if (s_batchDepth++ == 0) s_batch = userSettings();
}

SettingsBatch::~SettingsBatch() {
  // Only the outermost batch gets here with 0; destroying the QSettings writes its pending changes
  // out.
  if (--s_batchDepth == 0) s_batch.reset();
}

QString getSetting(const QString &section, const QString &key, const QString &defaultValue) {
  if (s_batch) return s_batch->value(section + '/' + key, defaultValue).toString();
  auto s = userSettings();
  return s->value(section + '/' + key, defaultValue).toString();
}

void saveSetting(const QString &section, const QString &key, const QString &value) {
  if (s_batch) {
    s_batch->setValue(section + '/' + key, value);
    return;
  }
  // Without a batch, the value is written out when s is destroyed on return.
  auto s = userSettings();
  s->setValue(section + '/' + key, value);
}

}  // namespace orvelt
