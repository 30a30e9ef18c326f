// The two location-order windows, driven offscreen with the mouse and keys
// on SQLite and PostgreSQL, the scripted prompter answering their messages.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "batches/frmlocationsort.h"
#include "batches/frmlocationsortwkr.h"
#include "batches/open.h"
#include "batchestest.h"

using namespace batchestest;

namespace {

// With ORVELT_SCREENSHOT_DIR set (a run under Xvfb), the window as it is
// now, as docs/screenshots/<name>.png there.
void shot(QWidget *w, const char *name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (dir.isEmpty() || !w) return;
  QDir().mkpath(dir);
  QApplication::processEvents();
  w->window()->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

QStringList codes(const QListWidget *l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->data(Qt::UserRole + 1).toString();
  return out;
}

void clickItem(QListWidget *l, int row, Qt::KeyboardModifiers m = {}) {
  QListWidgetItem *it = l->item(row);
  ASSERT_TRUE(it) << row;
  l->scrollToItem(it);
  QTest::mouseClick(l->viewport(), Qt::LeftButton, m, l->visualItemRect(it).center());
}

void doubleClickItem(QListWidget *l, int row) {
  QListWidgetItem *it = l->item(row);
  ASSERT_TRUE(it) << row;
  // The press of the double click's first half, then the double click.
  const QPoint at = l->visualItemRect(it).center();
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
}

// Which of the move buttons are enabled, in the order first, up, down,
// last, remove.
QString moves(const orvelt::batches::LocationSortForm &w) {
  QString out;
  for (QPushButton *b : {w.cmdFirst, w.cmdUp, w.cmdDown, w.cmdEnd, w.cmdDel})
    out += b ? (b->isEnabled() ? u'1' : u'0') : u'-';
  return out;
}

bool clean(const orvelt::batches::LocationSortForm &w) {
  return !w.cmdOK->isEnabled() && !w.cmdCancel->isEnabled();
}

class OrderWindows : public OrderDb {
 protected:
  void TearDown() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (dynamic_cast<orvelt::batches::LocationSortForm *>(w)) delete w;
    OrderDb::TearDown();
  }
};

TEST_P(OrderWindows, TheWorkersWindowMovesSortsAndSaves) {
  QPointer<frmLocationSortWkr> w = orvelt::batches::openLocationSortWkr(1);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), u8("业务馆藏地选择"));
  EXPECT_FALSE(w->cboJob);
  EXPECT_FALSE(w->lblTitle[0]->isVisible());
  EXPECT_EQ(w->lblTitle[1]->text(), u8("使用的馆藏地"));
  EXPECT_EQ(w->lblTitle[2]->text(), u8("不使用的馆藏地"));
  EXPECT_EQ(w->cmdExit->text(), u8("退出(Q)"));
  EXPECT_EQ(w->cmdFirst->toolTip(), u8("移至最前"));
  EXPECT_EQ(w->cmdAdd->toolTip(), u8("置为使用"));
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01002", "01005"}));
  EXPECT_EQ(codes(w->lstUnuse), (QStringList{"01001", "01003", "01004", "02001"}));
  EXPECT_EQ(w->lstUse->item(0)->text(), u8("01002 中文图书阅览室"));
  EXPECT_TRUE(clean(*w));
  EXPECT_EQ(moves(*w), "00000");
  EXPECT_FALSE(w->cmdAdd->isEnabled());
  EXPECT_TRUE(w->cmdSortCode->isEnabled());

  // Two not-used entries with Ctrl, added in their order.
  clickItem(w->lstUnuse, 0);
  clickItem(w->lstUnuse, 2, Qt::ControlModifier);
  EXPECT_TRUE(w->cmdAdd->isEnabled());
  QTest::mouseClick(w->cmdAdd, Qt::LeftButton);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01002", "01005", "01001", "01004"}));
  EXPECT_EQ(codes(w->lstUnuse), (QStringList{"01003", "02001"}));
  EXPECT_FALSE(w->cmdAdd->isEnabled());
  EXPECT_FALSE(clean(*w));

  // Clicks in the used list: the first, the last, one between.
  clickItem(w->lstUse, 0);
  EXPECT_EQ(moves(*w), "00111");
  clickItem(w->lstUse, 3);
  EXPECT_EQ(moves(*w), "11001");
  clickItem(w->lstUse, 1);
  EXPECT_EQ(moves(*w), "11111");
  // Two selected: no moves within the list; Remove takes both, in order.
  clickItem(w->lstUse, 2, Qt::ControlModifier);
  EXPECT_EQ(moves(*w), "00001");
  QTest::mouseClick(w->cmdDel, Qt::LeftButton);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01002", "01004"}));
  EXPECT_EQ(codes(w->lstUnuse), (QStringList{"01003", "02001", "01005", "01001"}));
  EXPECT_EQ(moves(*w), "00000");

  // The last one first; the selection follows it.
  clickItem(w->lstUse, 1);
  QTest::mouseClick(w->cmdFirst, Qt::LeftButton);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01004", "01002"}));
  EXPECT_EQ(w->lstUse->currentRow(), 0);
  EXPECT_TRUE(w->lstUse->item(0)->isSelected());
  EXPECT_EQ(moves(*w), "00111");
  // A double click on a not-used entry adds it.
  doubleClickItem(w->lstUnuse, 1);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01004", "01002", "02001"}));

  // Saved in list order; the lists and buttons stay, OK too.
  ScriptedPrompter::instance().clear();
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  EXPECT_EQ(shown(), QStringList{u8("处理完毕！")});
  EXPECT_EQ(workerOrder(), (QStringList{"01004|0", "01002|1", "02001|2"}));
  EXPECT_EQ(userLocations(), (QStringList{"01004", "01002", "02001"}));
  EXPECT_TRUE(w->cmdOK->isEnabled());

  // The code sort: ascending, then descending; the button says what's next.
  QTest::mouseClick(w->cmdSortCode, Qt::LeftButton);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01002", "01004", "02001"}));
  EXPECT_EQ(w->cmdSortCode->toolTip(), u8("按馆藏地代码降序排列"));
  EXPECT_EQ(w->cmdSortCode->property("picture").toString(), "SortCodeDesc");
  EXPECT_EQ(w->cmdSortCode->property("Tag").toString(), "1");
  QTest::mouseClick(w->cmdSortCode, Qt::LeftButton);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"02001", "01004", "01002"}));
  EXPECT_EQ(w->cmdSortCode->toolTip(), u8("按馆藏地代码升序排列"));
  QTest::mouseClick(w->cmdSortName, Qt::LeftButton);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"02001", "01004", "01002"}));  // dong qi zhong
  EXPECT_EQ(codes(w->lstUnuse), (QStringList{"01003", "01005", "01001"}));
  shot(w, "frmLocationSortWkr");
}

TEST_P(OrderWindows, TheWorkersWindowCancelSaveFailuresAndOpeningAgain) {
  QPointer<frmLocationSortWkr> w = orvelt::batches::openLocationSortWkr(1);
  ASSERT_TRUE(w);
  // The first one up, the last one down: nothing changes.
  clickItem(w->lstUse, 0);
  QTest::mouseClick(w->cmdUp, Qt::LeftButton);
  clickItem(w->lstUse, 1);
  EXPECT_FALSE(w->cmdDown->isEnabled());
  w->cmdDown_Click();
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01002", "01005"}));
  EXPECT_TRUE(clean(*w));
  // Sorting an empty list enables OK and Cancel.
  clickItem(w->lstUse, 0);
  clickItem(w->lstUse, 1, Qt::ShiftModifier);
  QTest::mouseClick(w->cmdDel, Qt::LeftButton);
  EXPECT_EQ(w->lstUse->count(), 0);
  QTest::mouseClick(w->cmdSortName, Qt::LeftButton);
  EXPECT_EQ(w->lstUse->count(), 0);
  EXPECT_TRUE(w->cmdOK->isEnabled());

  // WCM001 answered Cancel keeps the edit; OK reloads.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(shown(), QStringList{u8("确实要放弃所做的修改吗？")});
  EXPECT_EQ(w->lstUse->count(), 0);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01002", "01005"}));
  EXPECT_TRUE(clean(*w));

  // A save failing at its third insert: rolled back, reported, the edit
  // kept, OK still enabled.
  refuseInserts(GetParam(), "location_sort_wkr", "location", "01001");
  clickItem(w->lstUnuse, 0);
  QTest::mouseClick(w->cmdAdd, Qt::LeftButton);
  ScriptedPrompter::instance().clear();
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  EXPECT_EQ(shown().size(), 1);
  EXPECT_FALSE(shown().value(0).contains(u8("处理完毕")));
  EXPECT_EQ(workerOrder(), (QStringList{"01002|1", "GONE|2", "01005|3"}));
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01002", "01005", "01001"}));
  EXPECT_TRUE(w->cmdOK->isEnabled());

  // The menu again: the open window comes forward as it is.
  EXPECT_EQ(orvelt::batches::openLocationSortWkr(1), w.data());
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01002", "01005", "01001"}));
  // Exit asks nothing and drops the edit.
  ScriptedPrompter::instance().clear();
  QTest::mouseClick(w->cmdExit, Qt::LeftButton);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(shown().isEmpty());
}

TEST_P(OrderWindows, TheAllWorkersWindow) {
  auto *w = new frmLocationSort;
  w->m_OperType = 2;
  w->show();
  w->Form_Load();
  EXPECT_EQ(w->windowTitle(), u8("业务订户/馆藏地顺序选项"));
  ASSERT_TRUE(w->cboJob);
  EXPECT_FALSE(w->cboJob->isEnabled());
  EXPECT_EQ(w->cboJob->currentText(), u8("典藏"));
  EXPECT_EQ(w->cboJob->count(), 5);
  EXPECT_EQ(w->lblTitle[1]->text(), u8("使用订户/馆藏地"));
  EXPECT_FALSE(w->cmdFirst);
  EXPECT_FALSE(w->cmdSortCode);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01001", "02001"}));
  EXPECT_EQ(w->lstUnuse->count(), 5);
  EXPECT_EQ(w->lstUse->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_TRUE(clean(*w));

  clickItem(w->lstUse, 1);
  EXPECT_EQ(moves(*w), "-11-1");
  QTest::mouseClick(w->cmdUp, Qt::LeftButton);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"02001", "01001"}));
  clickItem(w->lstUnuse, 0);
  QTest::mouseClick(w->cmdAdd, Qt::LeftButton);
  const QString added = codes(w->lstUse).value(2);
  // Without right 1004 nothing is written.
  const QStringList before = rows("SELECT location FROM location_sort WHERE oper_type = 2");
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  ASSERT_EQ(shown().size(), 1);
  EXPECT_TRUE(shown()[0].contains("1004"));
  EXPECT_EQ(rows("SELECT location FROM location_sort WHERE oper_type = 2"), before);
  grantRights({"1004"});
  ASSERT_EQ(intLoadUserLocation(-1), 0);
  ScriptedPrompter::instance().clear();
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  EXPECT_EQ(shown(), QStringList{u8("处理完毕！")});
  EXPECT_EQ(rows("SELECT location, sequence FROM location_sort WHERE oper_type = 2 ORDER BY "
                 "sequence"),
            (QStringList{"02001|0", "01001|1", added + "|2"}));
  // The worker's list as login loads it.
  EXPECT_EQ(userLocations(), (QStringList{"01002", "01005"}));
  shot(w, "frmLocationSort");
}

// Alt and a letter where the focus is; a button pressed by its access key
// shows itself down for a moment before it clicks.
void alt(QWidget *w, Qt::Key k) {
  QWidget *at = QApplication::focusWidget();
  QTest::keyClick(at ? at : w, k, Qt::AltModifier);
  QTest::qWait(150);
}

// Tab until the focus reaches target; false when it goes round without.
bool tabTo(QWidget *target) {
  for (int i = 0; i < 30; ++i) {
    if (QApplication::focusWidget() == target) return true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  return QApplication::focusWidget() == target;
}

// The worker's window in the main window's area of a small screen, driven
// with the keyboard only: arrows in the lists, Tab to a button and Space,
// Alt+O saves, Alt+C cancels, Alt+Q closes.
TEST_P(OrderWindows, TheWorkersWindowByItsKeysInASmallMainWindow) {
  QMainWindow main;
  auto *area = new QMdiArea;
  main.setCentralWidget(area);
  main.resize(800, 600);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QPointer<frmLocationSortWkr> w = orvelt::batches::openLocationSortWkr(1);
  ASSERT_TRUE(w);
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  ASSERT_TRUE(sub);
  QApplication::processEvents();
  const QRect room = area->viewport()->rect(), taken = sub->geometry();
  EXPECT_TRUE(room.contains(taken)) << room.width() << "x" << room.height() << " " << taken.x()
                                    << "," << taken.y() << " " << taken.width() << "x"
                                    << taken.height();
  for (QWidget *c : {static_cast<QWidget *>(w->lstUse), static_cast<QWidget *>(w->lstUnuse),
                     static_cast<QWidget *>(w->cmdOK), static_cast<QWidget *>(w->cmdExit)}) {
    const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
    EXPECT_TRUE(w->rect().contains(r)) << c->objectName().toStdString();
  }

  // Two not-used entries by Shift+Down, added by Tab and Space.
  QApplication::setActiveWindow(&main);
  w->lstUnuse->setFocus();
  QTest::keyClick(w->lstUnuse, Qt::Key_Home);
  QTest::keyClick(w->lstUnuse, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_TRUE(w->cmdAdd->isEnabled());
  ASSERT_TRUE(tabTo(w->cmdAdd));
  QTest::keyClick(w->cmdAdd, Qt::Key_Space);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01002", "01005", "01001", "01003"}));
  EXPECT_EQ(codes(w->lstUnuse), (QStringList{"01004", "02001"}));

  // The last used entry to the top: End in the list, then First.
  w->lstUse->setFocus();
  QTest::keyClick(w->lstUse, Qt::Key_End);
  EXPECT_EQ(moves(*w), "11001");
  ASSERT_TRUE(tabTo(w->cmdFirst));
  QTest::keyClick(w->cmdFirst, Qt::Key_Space);
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01003", "01002", "01005", "01001"}));

  ScriptedPrompter::instance().clear();
  alt(w, Qt::Key_O);
  EXPECT_EQ(shown(), QStringList{u8("处理完毕！")});
  EXPECT_EQ(workerOrder(), (QStringList{"01003|0", "01002|1", "01005|2", "01001|3"}));

  // Cancel asks first; OK reloads what was saved.
  w->lstUse->setFocus();
  QTest::keyClick(w->lstUse, Qt::Key_Home);
  QTest::keyClick(w->lstUse, Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_TRUE(tabTo(w->cmdDel));
  QTest::keyClick(w->cmdDel, Qt::Key_Space);
  EXPECT_EQ(w->lstUse->count(), 2);
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  alt(w, Qt::Key_C);
  EXPECT_EQ(shown(), QStringList{u8("确实要放弃所做的修改吗？")});
  EXPECT_EQ(codes(w->lstUse), (QStringList{"01003", "01002", "01005", "01001"}));
  EXPECT_TRUE(clean(*w));

  // Alt+Q closes without a question.
  ScriptedPrompter::instance().clear();
  w->lstUse->setFocus();
  alt(w, Qt::Key_Q);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(shown().isEmpty());
  if (!w.isNull()) delete sub;
}

TEST_P(OrderWindows, BothOpenInsideASmallScreen) {
  frmLocationSortWkr *a = orvelt::batches::openLocationSortWkr(1);
  auto *b = new frmLocationSort;
  b->show();
  b->Form_Load();
  for (QWidget *w : {static_cast<QWidget *>(a), static_cast<QWidget *>(b)}) {
    const QRect room = w->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(w->frameGeometry())) << room.width() << "x" << room.height();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderWindows,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
