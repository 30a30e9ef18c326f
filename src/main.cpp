#include <QApplication>

#include "common/messages.h"
#include "holdings/callno/open.h"
#include "marc/holdings906.h"
#include "platform/ui/messageboxprompter.h"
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
  orvelt::shell::neighbours().hasOpacFlagColumn = [] {
    g_blnHasOpacFlagCol = bHasOpacFlagColumn();
    return g_blnHasOpacFlagCol;
  };

  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (!Main(arguments) && !g_blnDlgOK) return 1;
  return app.exec();
}
