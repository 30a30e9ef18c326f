#include "holdings/callno/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/ui/bringforward.h"
#include "common/ui/mainwindowservices.h"
#include "holdings/callno/frmclsman.h"
#include "holdings/callno/frmclsmaxio.h"

namespace orvelt::callno {

namespace {

// One window of the kind, a child of the main window's area with a fixed
// frame and no minimise or maximise box; an open one brought forward.
template <class W>
void openFixedChild(QPointer<W> &open) {
  if (open) {
    ui::subBringForward(open);
    return;
  }
  auto *w = new W;
  open = w;
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  if (!area) {
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return;
  }
  QMdiSubWindow *sub =
      area->addSubWindow(w, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  sub->show();
  sub->setFixedSize(sub->size());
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
