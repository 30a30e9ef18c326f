#include "remote/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/ui/bringforward.h"
#include "common/ui/mainwindowservices.h"
#include "recordwindow/recordwindowhooks.h"
#include "remote/frmpapersearch.h"

namespace orvelt::remote {

void installRemoteSources() {
  recordwindow::recordWindowHooks().loaders[5] = intLoadListFromPaperSearch;
}

QWidget *showPaperSearch() {
  static QPointer<frmPaperSearch> open;
  if (open) {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget()))
      if (sub->isMinimized()) sub->showNormal();
    ui::subBringForward(open);
    return open;
  }
  auto *w = new frmPaperSearch;
  open = w;
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  if (!area) {
    w->setAttribute(Qt::WA_DeleteOnClose);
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

}  // namespace orvelt::remote
