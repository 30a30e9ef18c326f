#include <QApplication>

#include <cstdio>

#include "common/environment.h"
#include "common/messages.h"
#include "holdings/callno/open.h"
#include "holdings/open.h"
#include "marc/holdings906.h"
#include "platform/ui/messageboxprompter.h"
#include "platform/ui/translations.h"
#include "printing/open.h"
#include "recordwindow/open.h"
#include "shell/frmbmlogo.h"
#include "shell/shellneighbours.h"
#include "shell/startup.h"
#include "version.h"

int main(int argc, char **argv) {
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
  setBeepHandler([] { QApplication::beep(); });
  setRestorePointerHandler([] {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  });
  orvelt::shell::neighbours().relogin = [](const QString &status) {
    frmBMLogo::runTimerRelogin(status);
  };
  orvelt::shell::neighbours().openClassManager = orvelt::callno::openClassManager;
  orvelt::shell::neighbours().showCardBaseParam = orvelt::printing::showCardBaseParam;
  orvelt::shell::neighbours().showCardFieldParam = orvelt::printing::showCardFieldParam;
  orvelt::shell::startupNeighbours().loadComposeParam = orvelt::printing::loadComposeParam;
  orvelt::shell::neighbours().openRecordWindow = orvelt::recordwindow::openRecordWindow;
  orvelt::holdings::installHoldingsPanel();
  orvelt::shell::neighbours().hasOpacFlagColumn = [] {
    g_blnHasOpacFlagCol = bHasOpacFlagColumn();
    return g_blnHasOpacFlagCol;
  };
  orvelt::printing::installCardFontFallback();

  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (!Main(arguments) && !g_blnDlgOK) return 1;
  return app.exec();
}
