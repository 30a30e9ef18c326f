// The find dialog beside a main window with child windows, driven by its
// keys: the three scopes, a hit made current and selected (and edited where
// the grid edits), the end messages, the history, a grid searched without a
// hit left where it was, and the button that waits for a text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "aids/frmfindtext.h"
#include "common/u8.h"
#include "platform/ui/ogrid.h"
#include "support/scriptedprompter.h"

using orvelt::test::ScriptedPrompter;
using orvelt::ui::OGrid;

namespace {

OGrid *grid(QWidget *parent, const char *name, OGrid::Family family,
            const QVector<QStringList> &rows, int fixedCols) {
  auto *g = new OGrid(parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setFamily(family);
  g->setRows(int(rows.size()));
  g->setCols(int(rows[0].size()));
  g->setFixedRows(1);
  g->setFixedCols(fixedCols);
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c) g->setTextMatrix(r, c, rows[r][c]);
  parent->layout()->addWidget(g);
  return g;
}

class FindDialog : public testing::Test {
 protected:
  void SetUp() override {
    ScriptedPrompter::instance().clear();
    main = std::make_unique<QMainWindow>();
    main->setObjectName("frmMain");
    area = new QMdiArea;
    main->setCentralWidget(area);
    main->resize(1000, 700);
    main->show();
  }
  void TearDown() override {
    main.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Child A: a text box, an editable flex list and a spread; child B: one
  // flex list without the text.
  void addChildren() {
    a = new QWidget;
    a->setObjectName("frmA");
    new QVBoxLayout(a);
    txtA = new QLineEdit(a);
    a->layout()->addWidget(txtA);
    vsfA = grid(a, "vsfA", OGrid::Family::Flex,
                {{u8("题名"), u8("责任者"), u8("出版")}, {"ABC", "x", "y"}, {"y", "abc", "z"}}, 0);
    vsfA->setEditable(true);
    spdA = grid(a, "spdA", OGrid::Family::Spread,
                {{"", "abc", "h"}, {"1", "q", "abc"}, {"2", "w", "e"}}, 1);
    subA = area->addSubWindow(a);
    subA->show();
    b = new QWidget;
    b->setObjectName("frmB");
    new QVBoxLayout(b);
    vsfB = grid(b, "vsfB", OGrid::Family::Flex, {{"h1", "h2"}, {"1", "2"}, {"3", "4"}}, 0);
    subB = area->addSubWindow(b);
    subB->show();
    area->setActiveSubWindow(subA);
  }
  frmFindText *open() {
    orvelt::aids::subShowFindText(main.get());
    QApplication::processEvents();
    return orvelt::aids::findTextWindow();
  }
  static void type(frmFindText *d, const QString &text) {
    d->cmbValue->lineEdit()->selectAll();
    QTest::keyClicks(d->cmbValue->lineEdit(), text);
  }
  static void enter(frmFindText *d) { QTest::keyClick(d->cmbValue->lineEdit(), Qt::Key_Return); }
  static QString current(OGrid *g) {
    int r1, c1, r2, c2;
    g->selectedRange(&r1, &c1, &r2, &c2);
    return QStringLiteral("%1,%2 [%3,%4-%5,%6]").arg(g->row()).arg(g->col()).arg(r1).arg(c1).arg(
        r2).arg(c2);
  }
  QStringList boxes() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked)
      out << a.request.title + u'|' + a.request.text;
    return out;
  }

  std::unique_ptr<QMainWindow> main;
  QMdiArea *area = nullptr;
  QWidget *a = nullptr, *b = nullptr;
  QLineEdit *txtA = nullptr;
  OGrid *vsfA = nullptr, *spdA = nullptr, *vsfB = nullptr;
  QMdiSubWindow *subA = nullptr, *subB = nullptr;
};

TEST_F(FindDialog, OpensBesideTheMainWindowAndWaitsForAText) {
  frmFindText *d = open();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->isModal());
  EXPECT_EQ(d->parentWidget(), main.get());
  EXPECT_EQ(d->windowTitle(), u8("查找文本"));
  EXPECT_TRUE(d->optSearch[0]->isChecked());
  EXPECT_TRUE(d->optWay[1]->isChecked());
  EXPECT_TRUE(d->optSearch[2]->isEnabled());
  EXPECT_TRUE(d->cmdFind->isDefault());
  // A blank text keeps the button off, also after the controls are updated.
  EXPECT_FALSE(d->cmdFind->isEnabled());
  type(d, "   ");
  EXPECT_FALSE(d->cmdFind->isEnabled());
  d->subSetFindTarget(main.get());
  EXPECT_FALSE(d->cmdFind->isEnabled());
  type(d, "abc");
  EXPECT_TRUE(d->cmdFind->isEnabled());
  // No child window: the button does nothing and says nothing.
  d->optSearch[1]->click();
  enter(d);
  EXPECT_TRUE(boxes().isEmpty());
  // Esc is no button's; the dialog stays.
  QTest::keyClick(d->cmbValue->lineEdit(), Qt::Key_Escape);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->rect().width() <= 800 && d->frameGeometry().height() <= 600);
  // The close box unloads it.
  d->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(orvelt::aids::findTextWindow(), nullptr);
}

TEST_F(FindDialog, TheActiveWindowsGridsOneCellAfterAnother) {
  addChildren();
  frmFindText *d = open();
  d->optSearch[1]->click();
  // The scope takes effect at once: the active window's grids in order.
  EXPECT_EQ(d->gridList(), (QList<QWidget *>{vsfA, spdA}));
  type(d, "abc");
  enter(d);
  EXPECT_EQ(current(vsfA), "1,0 [1,0-1,0]");
  // The flex list edits its cells: the hit's editor is open.
  ASSERT_TRUE(vsfA->cellEdit());
  EXPECT_EQ(vsfA->cellEdit()->row(), 1);
  enter(d);
  EXPECT_EQ(current(vsfA), "2,1 [2,1-2,1]");
  // On into the spread: its column header first (brought into view), then
  // its data.
  enter(d);
  enter(d);
  EXPECT_EQ(current(spdA), "1,2 [1,2-1,2]");
  EXPECT_FALSE(spdA->cellEdit());
  EXPECT_TRUE(boxes().isEmpty());
  enter(d);
  EXPECT_EQ(boxes(), QStringList{u8("提示|已搜索指定区域！")});
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.icon, orvelt::PromptIcon::Warning);
  // A new pass from the first grid.
  enter(d);
  EXPECT_EQ(current(vsfA), "1,0 [1,0-1,0]");
  // Turned back: the same cell once more, then the spread from its last
  // cell (a spread's header row only ever starts a forward search).
  d->optWay[0]->click();
  ScriptedPrompter::instance().clear();
  enter(d);
  EXPECT_EQ(current(vsfA), "1,0 [1,0-1,0]");
  enter(d);
  EXPECT_EQ(current(spdA), "1,2 [1,2-1,2]");
  enter(d);
  EXPECT_EQ(boxes(), QStringList{u8("提示|已搜索指定区域！")});
  // Letter case counts: "ABC" is passed over.
  d->optWay[1]->click();
  d->chkCase->setChecked(true);
  enter(d);
  EXPECT_EQ(current(vsfA), "2,1 [2,1-2,1]");
}

TEST_F(FindDialog, EveryWindowAndAGridWithoutAHitKeepsItsCell) {
  addChildren();
  vsfB->setCurrentCell(2, 1);
  QSignalSpy moved(vsfB, &OGrid::currentCellChanged);
  frmFindText *d = open();
  d->optSearch[2]->click();
  EXPECT_EQ(d->gridList(), (QList<QWidget *>{vsfA, spdA, vsfB}));
  type(d, "abc");
  for (int i = 0; i < 5; ++i) enter(d);
  EXPECT_EQ(boxes(), QStringList{u8("提示|已搜索指定区域！")});
  EXPECT_EQ(current(vsfB), "2,1 [2,1-2,1]");
  EXPECT_EQ(moved.count(), 0);
  // A text found nowhere.
  ScriptedPrompter::instance().clear();
  type(d, "nowhere");
  enter(d);
  EXPECT_EQ(boxes(), QStringList{u8("提示|未找到搜索文本！")});
  EXPECT_EQ(moved.count(), 0);
  // A disabled window is left out of the set when it is made.
  b->setEnabled(false);
  d->subSetFindTarget(main.get());
  EXPECT_EQ(d->gridList(), (QList<QWidget *>{vsfA, spdA}));
}

TEST_F(FindDialog, TheCurrentListIsTheFocusedControl) {
  addChildren();
  txtA->setFocus();
  frmFindText *d = open();
  EXPECT_EQ(d->gridList(), QList<QWidget *>{txtA});
  type(d, "abc");
  enter(d);
  EXPECT_EQ(boxes(), QStringList{u8("提示|未找到搜索文本！")});
  // A cell being edited stands for its grid.
  vsfA->startEdit(2, 2);
  ASSERT_TRUE(vsfA->cellEdit());
  vsfA->cellEdit()->widget()->setFocus();
  d->optSearch[1]->click();
  d->optSearch[0]->click();
  EXPECT_EQ(d->gridList(), QList<QWidget *>{vsfA});
  ScriptedPrompter::instance().clear();
  enter(d);
  EXPECT_EQ(current(vsfA), "1,0 [1,0-1,0]");
  EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(FindDialog, TheHistoryAndCancel) {
  addChildren();
  frmFindText *d = open();
  d->optSearch[1]->click();
  type(d, "abc");
  enter(d);
  // Another text goes on from the hit and enters the history.
  type(d, "ABC");
  enter(d);
  EXPECT_EQ(current(vsfA), "2,1 [2,1-2,1]");
  EXPECT_EQ(d->cmbValue->count(), 1);
  EXPECT_EQ(d->cmbValue->itemText(0), "ABC");
  EXPECT_EQ(d->cmbValue->currentText(), "ABC");
  // Cancel during a pass adds the text once, and hides the dialog.
  type(d, " xyz ");
  QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->cmbValue->count(), 2);
  EXPECT_EQ(d->cmbValue->itemText(1), "xyz");
  // Opened again: the same dialog, its history kept, the pass ended.
  frmFindText *again = open();
  EXPECT_EQ(again, d);
  EXPECT_EQ(d->cmbValue->count(), 2);
  EXPECT_FALSE(d->finder().inProgress());
  QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(d->cmbValue->count(), 2);
}

TEST_F(FindDialog, LeavingTheDialogFollowsTheActiveWindow) {
  addChildren();
  frmFindText *d = open();
  d->optSearch[1]->click();
  ASSERT_EQ(d->gridList(), (QList<QWidget *>{vsfA, spdA}));
  main->activateWindow();
  area->setActiveSubWindow(subB);
  QApplication::processEvents();
  d->activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(d->gridList(), QList<QWidget *>{vsfB});
  // The current list: the control the cataloguer left focused there.
  main->activateWindow();
  QApplication::processEvents();
  area->setActiveSubWindow(subA);
  txtA->setFocus();
  QApplication::processEvents();
  d->optSearch[0]->setChecked(true);
  d->activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(d->gridList(), QList<QWidget *>{txtA});
}

}  // namespace
