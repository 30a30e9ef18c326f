#pragma once
// Qt's own texts (standard buttons, file and input dialogs) in the
// interface language, Chinese, from the translation files Qt installs
// (Debian: qt6-translations-l10n).

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>

namespace orvelt::ui {

// Where Qt's translation files are looked for.
QString qtTranslationsFolder();

// Qt's Chinese translations loaded, ready to install; null when the files
// are not there.
std::unique_ptr<QTranslator> qtChineseTranslations();

// The locale of the interface language: calendars and date boxes given it
// name months and days in Chinese and begin the week on Monday, whatever
// the system's language.
QLocale interfaceLocale();

}  // namespace orvelt::ui
