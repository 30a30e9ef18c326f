/*
 * Loads Qt's own base texts for the fixed interface locale from the folder of the Qt installation.
 */
#include "platform/ui/translations.h"

#include <QLibraryInfo>
#include <QLocale>

namespace orvelt::ui {

QString qtTranslationsFolder() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QLocale interfaceLocale() {
  return QLocale(QLocale::Chinese, QLocale::China);
}

std::unique_ptr<QTranslator> qtChineseTranslations() {
  auto t = std::make_unique<QTranslator>();
  // Tries qtbase_zh_CN and also shorter names such as qtbase_zh.
  if (!t->load(interfaceLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
               qtTranslationsFolder()))
    return nullptr;
  return t;
}

}  // namespace orvelt::ui
