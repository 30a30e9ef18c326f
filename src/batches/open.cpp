/*
 * Opens the batch and location windows, keeping one instance of each through a static QPointer in
 * its open function. A new window is placed in the main window's area, shown, loaded, moved inside
 * the area and activated, in that order. An instance that already exists is brought forward
 * without loading again.
 */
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
#include "common/ui/childopener.h"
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
  // Closing the frame deletes it together with the window inside, which clears the static
  // QPointer.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->resize(sub->size().boundedTo(area->viewport()->size()));
  sub->show();
  return sub;
}

// Right and bottom are limited first, left and top last, so a window too large for the area keeps
// its top left corner visible. In an area 800 wide, a window 1000 wide at x 50 first moves to
// -200, then to 0.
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

// The frame and the window inside can be hidden separately, so both are shown.
void showAgain(QWidget *w) {
  if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) sub->show();
  w->show();
  ui::subBringForward(w);
}

template <typename W>
W *openBatchWindow(QPointer<W> &open, const QString &caption) {
  return ui::openOneChild(
      open,
      [&](W *w) -> W * {
        if (!caption.isEmpty()) w->setWindowTitle(caption);
        showInArea(w);
        // Any nonzero load result unloads the window already shown and gives the caller null.
        if (w->Form_Load() != 0) {
          w->subUnload();
          return nullptr;
        }
        keepInside(w);
        w->activateWindow();
        return w;
      },
      [&](W *w) {
        // One instance serves several captions, so the latest one replaces the old.
        if (!caption.isEmpty()) w->setWindowTitle(caption);
        showAgain(w);
      });
}

template <typename W>
W *openPlainWindow(QPointer<W> &open) {
  return ui::openOneChild(
      open,
      [](W *w) {
        showInArea(w);
        w->Form_Load();
        keepInside(w);
        w->activateWindow();
      },
      showAgain);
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
  return ui::openOneChild(open, [operType](frmLocationSortWkr *w) {
    // Set before Form_Load, and only for a new window.
    w->m_OperType = short(operType);
    showInArea(w);
    w->Form_Load();
    // Centred by the screen's figures, which a main window smaller than its
    // screen may not hold: kept inside the area.
    keepInside(w);
    w->activateWindow();
    w->setFocus();
  });
}

}  // namespace orvelt::batches
