#include "exchange/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/ui/bringforward.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "exchange/frmextmarctrans.h"
#include "exchange/frmmarcout.h"
#include "exchange/frmoutput.h"
#include "exchange/frmutf8marctrans.h"
#include "search/frmmarcnoseek.h"

namespace orvelt::exchange {

frmUTF8MarcTrans *openUtf8MarcTrans(const QString &file, const QString &kind) {
  static QPointer<frmUTF8MarcTrans> open;
  if (open) {
    ui::subBringForward(open);
    if (!file.isEmpty() && !open->isConverting()) open->offerFile(file, kind);
    return open;
  }
  auto *w = new frmUTF8MarcTrans;
  w->setAttribute(Qt::WA_DeleteOnClose);
  if (!file.isEmpty()) w->offerFile(file, kind);
  open = w;
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  if (!area) {
    w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint);
    w->show();
    return w;
  }
  // A fixed frame without minimise and maximise boxes.
  QMdiSubWindow *sub =
      area->addSubWindow(w, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->show();
  sub->setFixedSize(sub->size());
  return w;
}

frmExtMarcTrans *openExtMarcTrans() {
  static QPointer<frmExtMarcTrans> open;
  if (open) {
    ui::subBringForward(open);
    return open;
  }
  auto *w = new frmExtMarcTrans;
  w->setAttribute(Qt::WA_DeleteOnClose);
  open = w;
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  if (!area) {
    w->show();
    subCenterForm(w);
    return w;
  }
  QMdiSubWindow *sub = area->addSubWindow(w);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // Inside the area however small the screen.
  sub->resize(sub->sizeHint().boundedTo(area->size()).expandedTo(sub->minimumSizeHint()));
  sub->show();
  subCenterForm(w);
  return w;
}

frmMarcOut *openMarcOut() {
  static QPointer<frmMarcOut> open;
  if (open) {
    ui::subBringForward(open);
    return open;
  }
  auto *w = new frmMarcOut;
  w->setAttribute(Qt::WA_DeleteOnClose);
  open = w;
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  if (!area) {
    w->showMaximized();
    return w;
  }
  QMdiSubWindow *sub = area->addSubWindow(w);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->showMaximized();
  return w;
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
