#include "batches/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>

#include "batches/batchwindow.h"
#include "batches/frmexporttransfer.h"
#include "batches/frmlocationsortwkr.h"
#include "batches/frmmissingprop.h"
#include "common/ui/bringforward.h"
#include "common/ui/mainwindowservices.h"

namespace orvelt::batches {

namespace {

// Shows the window in the main window's area (a window of its own when
// there is none), kept inside the area.
QMdiSubWindow *showInArea(QWidget *w) {
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  if (!area) {
    w->show();
    return nullptr;
  }
  QMdiSubWindow *sub = area->addSubWindow(w);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->resize(sub->size().boundedTo(area->viewport()->size()));
  sub->show();
  return sub;
}

void keepInside(QWidget *w) {
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  if (!sub || !area) return;
  const QRect room = area->viewport()->rect();
  QRect at = sub->geometry();
  at.moveRight(std::min(at.right(), room.right()));
  at.moveBottom(std::min(at.bottom(), room.bottom()));
  at.moveLeft(std::max(at.left(), room.left()));
  at.moveTop(std::max(at.top(), room.top()));
  sub->move(at.topLeft());
}

void showAgain(QWidget *w) {
  if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) sub->show();
  w->show();
  ui::subBringForward(w);
}

template <typename W>
W *openBatchWindow(QPointer<W> &open, const QString &caption) {
  if (open) {
    if (!caption.isEmpty()) open->setWindowTitle(caption);
    showAgain(open);
    return open;
  }
  auto *w = new W;
  w->setAttribute(Qt::WA_DeleteOnClose);
  if (!caption.isEmpty()) w->setWindowTitle(caption);
  open = w;
  showInArea(w);
  if (w->Form_Load() != 0) {
    w->subUnload();
    return nullptr;
  }
  keepInside(w);
  w->activateWindow();
  return w;
}

template <typename W>
W *openPlainWindow(QPointer<W> &open) {
  if (open) {
    showAgain(open);
    return open;
  }
  auto *w = new W;
  w->setAttribute(Qt::WA_DeleteOnClose);
  open = w;
  showInArea(w);
  w->Form_Load();
  keepInside(w);
  w->activateWindow();
  return w;
}

}  // namespace

frmTransferDoc *openTransferDoc(const QString &caption) {
  static QPointer<frmTransferDoc> open;
  return openBatchWindow(open, caption);
}

frmMoveBatch *openMoveBatch() {
  static QPointer<frmMoveBatch> open;
  return openBatchWindow(open, QString());
}

frmExportTransfer *openExportTransfer() {
  static QPointer<frmExportTransfer> open;
  return openPlainWindow(open);
}

frmMissingProp *openMissingProp() {
  static QPointer<frmMissingProp> open;
  return openPlainWindow(open);
}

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
