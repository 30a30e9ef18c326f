#include "holdings/callno/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/mainwindowservices.h"
#include "holdings/callno/frmclsman.h"
#include "holdings/callno/frmclsmaxio.h"

namespace orvelt::callno {

namespace {

// One window of the kind, a child of the main window's area with a fixed
// frame and no minimise or maximise box; an open one brought forward.
template <class W>
void openFixedChild(QPointer<W> &open) {
  ui::openOneChild(open, [](W *w) {
    QMdiSubWindow *sub = ui::addChildWindow(w, ui::kFixedChildFrame);
    if (!sub) {
      w->show();
      return;
    }
    // In the area the window and its frame are kept when closed.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    ui::showFixedChild(sub);
  });
}

}  // namespace

void openClassManager() {
  static QPointer<frmClsMan> open;
  openFixedChild(open);
}

void openClassSerialIo() {
  static QPointer<frmClsMaxIO> open;
  openFixedChild(open);
}

}  // namespace orvelt::callno
