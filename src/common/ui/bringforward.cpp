/*
 * The parent widget tells an MDI child from a free-standing window; QMdiArea activates the
 * subwindow, not its content.
 */
#include "common/ui/bringforward.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace orvelt::ui {

void subBringForward(QWidget *window) {
  if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
    if (QMdiArea *area = sub->mdiArea()) area->setActiveSubWindow(sub);
  } else {
    window->activateWindow();
  }
  window->raise();
}

}  // namespace orvelt::ui
