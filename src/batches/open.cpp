#include "batches/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>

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
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  QMdiSubWindow *sub = nullptr;
  if (area) {
    sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(sub->size().boundedTo(area->viewport()->size()));
    sub->show();
  } else {
    w->show();
  }
  w->Form_Load();
  // Centred by the screen's figures, which a main window smaller than its
  // screen may not hold: kept inside the area.
  if (sub) {
    const QRect room = area->viewport()->rect();
    QRect at = sub->geometry();
    at.moveRight(std::min(at.right(), room.right()));
    at.moveBottom(std::min(at.bottom(), room.bottom()));
    at.moveLeft(std::max(at.left(), room.left()));
    at.moveTop(std::max(at.top(), room.top()));
    sub->move(at.topLeft());
  }
  w->activateWindow();
  w->setFocus();
  return w;
}

}  // namespace orvelt::batches
