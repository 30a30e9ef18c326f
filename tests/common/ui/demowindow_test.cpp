// A main window made of the foundation pieces: keyed menu bar and toolbar,
// a grid in an MDI child and the progress window beside it. Set
// ORVELT_SCREENSHOT to a file name to keep a picture of it for a look by eye
// (run under Xvfb with QT_QPA_PLATFORM=xcb for real fonts and frames).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

#include "common/ui/formhelpers.h"
#include "common/ui/progress.h"
#include "platform/ui/keyedbars.h"
#include "platform/ui/ogrid.h"

using namespace orvelt::ui;

TEST(DemoWindow, FoundationPiecesTogether) {
  QMainWindow main;
  main.resize(1000, 640);
  auto *bar = new KeyedMenuBar;
  main.setMenuBar(bar);
  const char *menus[][2] = {{"mnuFile", "文件(&F)"},
                            {"mnuMarcBrowse", "编辑(&E)"},
                            {"mnuTool", "工具(&T)"},
                            {"mnuView", "窗口(&W)"},
                            {"mnuHelp", "帮助(&H)"}};
  KeyedMenuBand *row = bar->addBand("MenuMain", QString::fromUtf8("菜单栏"));
  for (auto &m : menus) {
    KeyedMenuItem *item = bar->addItem(m[0], {}, QString::fromUtf8(m[1]));
    ASSERT_TRUE(item);
    row->append(item);
    item->setPopup(bar->addBand(m[0]));
  }
  bar->band("mnuFile")->append(bar->addItem("mnuFileExit", {}, QString::fromUtf8("退出(&X)")));
  bar->setMenuBand(row);

  auto *tools = new KeyedToolBar;
  main.addToolBar(tools);
  KeyedToolBand *standard = tools->addBand("Standard");
  for (const char *caption : {"新建", "复制", "粘贴", "检索", "打印预览"})
    standard->append(tools->addButton(caption, {}, QString::fromUtf8(caption)));
  tools->setToolButtonStyle(Qt::ToolButtonTextOnly);

  auto *area = new QMdiArea;
  main.setCentralWidget(area);
  auto *grid = new OGrid;
  grid->setCols(5);
  grid->setRows(1);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  const char *heads[] = {"序号", "题名", "责任者", "出版社", "价格"};
  for (int c = 0; c < 5; ++c) grid->setTextMatrix(0, c, QString::fromUtf8(heads[c]));
  for (int r = 1; r <= 40; ++r)
    grid->addItem(
        QString::fromUtf8("%1\t红楼梦 第%1册\t曹雪芹\t人民文学出版社\t%2.00").arg(r).arg(20 + r));
  subSetListFont(grid);
  grid->setColWidth(1, 2600);
  grid->setColWidth(3, 2400);
  auto *child = area->addSubWindow(grid);
  child->setWindowTitle(QString::fromUtf8("MARC浏览"));
  child->resize(700, 420);
  child->show();

  main.show();
  clsProgressBar progress;
  progress.setMax(100);
  progress.setTitle(QString::fromUtf8("正在导出，请稍候"));
  progress.Show();
  for (int i = 0; i < 37; ++i) progress.ValueAdd(1);
  QApplication::processEvents();

  ASSERT_TRUE(progress.frmRate());
  EXPECT_EQ(area->subWindowList().size(), 2);
  const QPixmap shot = main.grab();
  EXPECT_FALSE(shot.isNull());
  const QString path = qEnvironmentVariable("ORVELT_SCREENSHOT");
  if (!path.isEmpty()) {
    EXPECT_TRUE(shot.save(path, "PNG"));
  }
}
