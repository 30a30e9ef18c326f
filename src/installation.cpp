#include "installation.h"

#include <QApplication>

#include "common/messages.h"
#include "exchange/open.h"
#include "holdings/callno/open.h"
#include "holdings/open.h"
#include "marc/holdings906.h"
#include "printing/open.h"
#include "recordwindow/open.h"
#include "search/open.h"
#include "shell/frmbmlogo.h"
#include "shell/shellneighbours.h"
#include "shell/startup.h"

namespace orvelt {

void installProgramServices() {
  setBeepHandler([] { QApplication::beep(); });
  setRestorePointerHandler([] {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  });
  shell::neighbours().relogin = [](const QString &status) { frmBMLogo::runTimerRelogin(status); };
  shell::neighbours().openClassManager = callno::openClassManager;
  shell::neighbours().openUtf8MarcTrans = [] { exchange::openUtf8MarcTrans(); };
  shell::neighbours().showCardBaseParam = printing::showCardBaseParam;
  shell::neighbours().showCardFieldParam = printing::showCardFieldParam;
  shell::startupNeighbours().loadComposeParam = printing::loadComposeParam;
  shell::neighbours().openRecordWindow = recordwindow::openRecordWindow;
  search::searchWindowHooks().openRecordWindow = recordwindow::openRecordWindow;
  holdings::installHoldingsPanel();
  shell::neighbours().marcClipboard = recordwindow::marcClipboard;
  shell::neighbours().marcIsoText = recordwindow::marcIsoText;
  shell::neighbours().showBookSearch = search::subShowBookSearch;
  shell::neighbours().hasOpacFlagColumn = [] {
    g_blnHasOpacFlagCol = bHasOpacFlagColumn();
    return g_blnHasOpacFlagCol;
  };
  printing::installCardFontFallback();
}

}  // namespace orvelt
