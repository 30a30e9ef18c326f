/*
 * Opens the exchange windows as children of the main window's area. Each opener hands
 * ui::openOneChild a function-local QPointer and a lambda that places a new window; the UTF-8
 * opener adds a second lambda for one already open. Where ui::addChildWindow yields no subwindow,
 * the form is shown as a window of its own. The export dialog goes out differently, as a callback
 * set in the book search's hooks.
 */
#include "exchange/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "exchange/frmextmarctrans.h"
#include "exchange/frmmarcout.h"
#include "exchange/frmoutput.h"
#include "exchange/frmutf8marctrans.h"
#include "search/frmmarcnoseek.h"

namespace orvelt::exchange {

frmUTF8MarcTrans *openUtf8MarcTrans(const QString &file, const QString &kind) {
  // QPointer turns null by itself when the window is deleted, so a closed form leaves no dangling
  // pointer behind.
  static QPointer<frmUTF8MarcTrans> open;
  return ui::openOneChild(
      open,
      [&](frmUTF8MarcTrans *w) {
        if (!file.isEmpty()) w->offerFile(file, kind);
        if (QMdiSubWindow *sub = ui::addChildWindow(w, ui::kFixedChildFrame)) {
          ui::showFixedChild(sub);
          return;
        }
        w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
        w->show();
      },
      [&](frmUTF8MarcTrans *w) {
        ui::subBringForward(w);
        // While a conversion runs the window only comes forward; the newly passed file is not
        // queued for later.
        if (!file.isEmpty() && !w->isConverting()) w->offerFile(file, kind);
      });
}

frmExtMarcTrans *openExtMarcTrans() {
  static QPointer<frmExtMarcTrans> open;
  return ui::openOneChild(open, [](frmExtMarcTrans *w) {
    if (QMdiSubWindow *sub = ui::addChildWindow(w)) {
      ui::fitChildToArea(sub);
      sub->show();
    } else {
      w->show();
    }
    subCenterForm(w);
  });
}

frmMarcOut *openMarcOut() {
  static QPointer<frmMarcOut> open;
  return ui::openOneChild(open, [](frmMarcOut *w) {
    if (QMdiSubWindow *sub = ui::addChildWindow(w))
      sub->showMaximized();
    else
      w->showMaximized();
  });
}

void installExchangeWindows() {
  search::bookSearchHooks().showOutput = [](const search::OutputRequest &request, QWidget *parent) {
    frmOutput dlg(parent);
    dlg.iOpenFileType = short(request.iOpenFileType);
    dlg.strLocaList = request.strLocaList;
    dlg.strSelectSql = request.strSelectSql;
    dlg.exec();
  };
}

}  // namespace orvelt::exchange
