#include <QApplication>

#include <cstdio>

#include "common/environment.h"
#include "installation.h"
#include "platform/ui/messageboxprompter.h"
#include "platform/ui/translations.h"
#include "shell/startup.h"
#include "version.h"

int main(int argc, char **argv) {
  // The built-in browser's engine shares its OpenGL contexts with the windows.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvelt"));
  QApplication::setApplicationVersion(QStringLiteral(ORVELT_VERSION_TEXT));
  QApplication::setQuitOnLastWindowClosed(true);
  // Standard buttons and Qt's dialogs speak the interface's language.
  const std::unique_ptr<QTranslator> qtTexts = orvelt::ui::qtChineseTranslations();
  if (qtTexts)
    QApplication::installTranslator(qtTexts.get());
  else
    std::fprintf(stderr,
                 "orvelt: Qt's Chinese translations are not in %s (Debian package "
                 "qt6-translations-l10n); Qt's own buttons stay in English\n",
                 qUtf8Printable(orvelt::ui::qtTranslationsFolder()));
#ifdef ORVELT_CHECKOUT_HOME
  // Started from the build folder, the program finds the checkout's home.
  orvelt::setFallbackHomes({QString::fromUtf8(ORVELT_CHECKOUT_HOME)});
#endif
  orvelt::MessageBoxPrompter boxes;
  orvelt::setPrompter(&boxes);
  orvelt::installProgramServices();

  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (!Main(arguments) && !g_blnDlgOK) return 1;
  return app.exec();
}
