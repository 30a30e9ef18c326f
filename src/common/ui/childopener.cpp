/*
 * Places widgets as subwindows in the main window's MDI area. showChildWindow builds on
 * addChildWindow and shows the widget itself when that returns nullptr; the other functions size,
 * show or restore a subwindow.
 */
#include "common/ui/childopener.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/ui/mainwindowservices.h"

namespace orvelt::ui {

QMdiSubWindow *addChildWindow(QWidget *window, Qt::WindowFlags frame) {
  QMdiArea *area = mainWindowServices().mdiArea();
  if (!area) return nullptr;
  QMdiSubWindow *sub = area->addSubWindow(window, frame);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  return sub;
}

QMdiSubWindow *showChildWindow(QWidget *window, Qt::WindowFlags frame) {
  QMdiSubWindow *sub = addChildWindow(window, frame);
  if (sub)
    sub->show();
  else
    window->show();
  return sub;
}

void fitChildToArea(QMdiSubWindow *sub) {
  // The minimum is applied last and wins over the area: hint 500, area 300, minimum 350 gives 350.
  sub->resize(sub->sizeHint().boundedTo(sub->mdiArea()->size()).expandedTo(sub->minimumSizeHint()));
}

void showFixedChild(QMdiSubWindow *sub) {
  sub->show();
  sub->setFixedSize(sub->size());
}

void subRestoreAndBringForward(QWidget *window) {
  if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
    if (sub->isMinimized()) sub->showNormal();
  subBringForward(window);
}

}  // namespace orvelt::ui
