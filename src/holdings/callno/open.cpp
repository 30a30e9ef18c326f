#include "holdings/callno/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/ui/bringforward.h"
#include "common/ui/mainwindowservices.h"
#include "holdings/callno/frmclsman.h"

namespace orvelt::callno {

void openClassManager() {
  static QPointer<frmClsMan> open;
  if (open) {
    ui::subBringForward(open);
    return;
  }
  auto *w = new frmClsMan;
  open = w;
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  if (!area) {
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return;
  }
  // A fixed frame without minimise and maximise boxes.
  QMdiSubWindow *sub =
      area->addSubWindow(w, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  sub->show();
  sub->setFixedSize(sub->size());
}

}  // namespace orvelt::callno
