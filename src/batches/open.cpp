#include "batches/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "batches/frmlocationsortwkr.h"
#include "common/ui/bringforward.h"
#include "common/ui/mainwindowservices.h"

namespace orvelt::batches {

frmLocationSortWkr *openLocationSortWkr(int operType) {
  static QPointer<frmLocationSortWkr> open;
  if (open) {
    ui::subBringForward(open);
    return open;
  }
  auto *w = new frmLocationSortWkr;
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->m_OperType = short(operType);
  open = w;
  if (QMdiArea *area = ui::mainWindowServices().mdiArea()) {
    QMdiSubWindow *sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
  } else {
    w->show();
  }
  w->Form_Load();
  w->activateWindow();
  w->setFocus();
  return w;
}

}  // namespace orvelt::batches
