// The class-serial manager opened from the main window's command.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "holdings/callno/frmclsman.h"
#include "holdings/callno/open.h"

namespace {

TEST(OpenClassManager, OneChildWindowInTheMainWindowsArea) {
  QMainWindow main;
  auto *area = new QMdiArea;
  main.setCentralWidget(area);
  main.resize(900, 600);
  main.show();

  orvelt::callno::openClassManager();
  ASSERT_EQ(area->subWindowList().size(), 1);
  QMdiSubWindow *sub = area->subWindowList().first();
  auto *w = qobject_cast<frmClsMan *>(sub->widget());
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(sub->minimumSize(), sub->maximumSize());

  // A second command brings the same window forward.
  area->addSubWindow(new QWidget)->show();
  orvelt::callno::openClassManager();
  EXPECT_EQ(area->subWindowList().size(), 2);
  EXPECT_EQ(area->activeSubWindow(), sub);

  // Its exit closes it; the next command opens a new one.
  w->cmdExit->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(area->subWindowList().size(), 1);
  orvelt::callno::openClassManager();
  EXPECT_EQ(area->subWindowList().size(), 2);
}

}  // namespace
