/*
 * Drives the progress window and the blinking wait message through their public calls and reads
 * the results back from their labels, buttons and windows. Most progress tests build a Job, which
 * opens a bar from 0 to 100 on a clock the test sets by hand, so the time left can be checked
 * without waiting. A step or a set value goes into the bar, which works out the remaining seconds
 * and writes the label texts. The window's life follows the bar object, so inner scopes end the
 * job and the checks after them look at what was released.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <memory>

#include "common/ui/progress.h"

// The time left is elapsed * (max - value) / value: 20 seconds for 10 of 100 steps gives 20 * 90 /
// 10 = 180. With a value of 0 there is nothing to divide by, and the answer is 0.
TEST(ProgressEstimate, RemainingSecondsAndTexts) {
  struct Case {
    qint64 elapsed;
    double max, value;
    qint64 remain;
  } cases[] = {
      {20, 100, 10, 180}, {0, 100, 1, 0}, {5, 100, 100, 0}, {1, 3, 2, 0},  // 0.5 rounds to even
      {3, 3, 2, 2},                                                        // 1.5 rounds to even
      {7, 0, 0, 0},  // no step done: no estimate
  };
  for (const Case &c : cases)
    EXPECT_EQ(lngRemainSeconds(c.elapsed, c.max, c.value), c.remain)
        << c.elapsed << " " << c.max << " " << c.value;
  EXPECT_EQ(strClockTime(0), "0:00:00");
  EXPECT_EQ(strClockTime(180), "0:03:00");
  EXPECT_EQ(strClockTime(3 * 3600 + 61), "3:01:01");
  // Hours are not wrapped at a day: 90061 seconds is 25 * 3600 + 61.
  EXPECT_EQ(strClockTime(90061), "25:01:01");
  EXPECT_EQ(strProgressCount(100, 10), QString::fromUtf8("总计 100条, 现 10条"));
  EXPECT_EQ(strProgressCount(2.5, 1.25), QString::fromUtf8("总计 2.5条, 现 1.25条"));
}

namespace {

// An open progress bar with a scripted clock in milliseconds. The clock lambda holds this Job's
// address, so a Job must stay where it was built. The member now is declared before bar and so
// outlives it, which keeps the clock readable while the bar is being destroyed.
struct Job {
  qint64 now = 0;
  std::unique_ptr<clsProgressBar> bar = std::make_unique<clsProgressBar>();
  Job() {
    bar->setClock([this] { return now; });
    bar->setMax(100);
    bar->setMin(0);
    bar->setTitle(QString::fromUtf8("正在删除字段，请稍候"));
    // Shown while now is still 0, so a test's later value of now is also the elapsed time.
    bar->Show();
  }
};

}  // namespace

TEST(ProgressBar, EstimateFollowsAScriptedClock) {
  Job job;
  frmShowRate *w = job.bar->frmRate();
  ASSERT_TRUE(w);
  EXPECT_EQ(job.bar->Title(), QString::fromUtf8("正在删除字段，请稍候"));
  EXPECT_EQ(w->lblTitle->text(), QString::fromUtf8("还剩..."));
  EXPECT_EQ(w->cmdCancel->text(), QString::fromUtf8("取消(&C)"));
  // Only whole seconds count: 900 ms is 0 seconds elapsed, so the estimate is 0. Taken as 0.9
  // seconds, one step of 100 would already promise about 89 seconds.
  job.now = 900;  // under a second
  job.bar->ValueAdd(1);
  EXPECT_EQ(w->lblRemain->text(), "0:00:00");
  job.now = 20000;
  // Nine more steps make 10 of 100 after 20 seconds, hence 20 * 90 / 10 = 180 seconds, shown as
  // 0:03:00.
  for (int i = 0; i < 9; ++i) job.bar->ValueAdd(1);
  EXPECT_EQ(w->lblRemain->text(), "0:03:00");
  EXPECT_EQ(w->lblCount->text(), QString::fromUtf8("总计 100条, 现 10条"));
  EXPECT_EQ(w->prgTime->value(), w->prgTime->maximum() / 10);
  // A step past the end stops at Max.
  job.bar->ValueAdd(500);
  EXPECT_EQ(job.bar->Value(), 100.0f);
  EXPECT_EQ(w->lblCount->text(), QString::fromUtf8("总计 100条, 现 100条"));
  EXPECT_EQ(w->lblRemain->text(), "0:00:00");
  job.bar->setCountVisible(false);
  EXPECT_FALSE(job.bar->CountVisible());
}

// Jobs that set the value rather than add steps (the file readers, the
// order import) get the same time left and count.
TEST(ProgressBar, ASetValueShowsTheTimeLeftAndTheCount) {
  Job job;
  frmShowRate *w = job.bar->frmRate();
  ASSERT_TRUE(w);
  job.now = 30000;
  // 25 of 100 after 30 seconds leaves 30 * 75 / 25 = 90 seconds.
  job.bar->setValue(25);
  EXPECT_EQ(w->lblRemain->text(), "0:01:30");
  EXPECT_EQ(w->lblCount->text(), QString::fromUtf8("总计 100条, 现 25条"));
  EXPECT_EQ(w->prgTime->value(), w->prgTime->maximum() / 4);
  job.now = 40000;
  job.bar->setValue(100);
  EXPECT_EQ(w->lblRemain->text(), "0:00:00");
  EXPECT_EQ(w->lblCount->text(), QString::fromUtf8("总计 100条, 现 100条"));
}

TEST(ProgressBar, MaximumOfZeroGivesNoEstimate) {
  Job job;
  job.bar->setMax(0);
  job.now = 5000;
  // The step is held at the maximum of 0, so the value stays 0 and the estimate takes its
  // no-step-done path instead of dividing.
  EXPECT_EQ(job.bar->ValueAdd(1), 0);
  EXPECT_EQ(job.bar->frmRate()->lblRemain->text(), "0:00:00");
}

TEST(ProgressBar, CancelSetsTheFlagAndReleaseReenablesTheLockSource) {
  QWidget caller;
  caller.show();
  QAction notAWindow(nullptr);
  // The QPointer turns null when the window is deleted, which lets the test check the window after
  // the bar that owned it is gone.
  QPointer<QWidget> window;
  {
    Job job;
    job.bar->SetLockSource(&caller);
    EXPECT_FALSE(caller.isEnabled());
    window = job.bar->frmRate();
    EXPECT_FALSE(job.bar->Interrupt());
    job.bar->frmRate()->cmdCancel->click();
    // A second click must leave the flag set; a handler that toggled it would undo the cancel.
    job.bar->frmRate()->cmdCancel->click();
    EXPECT_TRUE(job.bar->Interrupt());
    EXPECT_TRUE(window->isVisible());  // the job decides when to stop
  }
  EXPECT_TRUE(caller.isEnabled());
  EXPECT_EQ(window, nullptr);

  // Disabled beforehand, because SetLockSource does not disable an object that is no widget. Only
  // then does finding it enabled afterwards prove that the release did it.
  notAWindow.setEnabled(false);
  {
    Job job;
    job.bar->SetLockSource(&notAWindow);
    EXPECT_FALSE(notAWindow.isEnabled());  // only remembered
  }
  EXPECT_TRUE(notAWindow.isEnabled());
}

TEST(ProgressBar, MissingAnimationIsNotFatal) {
  Job job;
  frmShowRate *w = job.bar->frmRate();
  ASSERT_TRUE(w);
  // A file that cannot be played is reported by the return value alone; the window stays open and
  // the bar goes on counting.
  EXPECT_FALSE(w->playAnimation("/nonexistent/FileMove.gif"));
  EXPECT_TRUE(w->isVisible());
  job.bar->ValueAdd(1);
  EXPECT_EQ(job.bar->Value(), 1.0f);
}

TEST(ProgressBar, LivesInTheMainWindowsMdiArea) {
  QMainWindow main;
  auto *area = new QMdiArea;
  main.setCentralWidget(area);
  main.show();
  {
    // Opened after the main window exists, since the bar looks for its MDI area when it is shown.
    // The inner scope then shows that the subwindow leaves the area along with the bar, with no
    // empty frame left behind.
    Job job;
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(area->subWindowList().first()->widget(), job.bar->frmRate());
  }
  EXPECT_TRUE(area->subWindowList().isEmpty());
}

// Beside a maximized window the area maximizes every window it shows; the
// progress window keeps its own size, whole inside the area.
TEST(ProgressBar, KeepsItsSizeBesideAMaximizedWindow) {
  QMainWindow main;
  auto *area = new QMdiArea;
  main.setCentralWidget(area);
  main.resize(1200, 800);
  main.show();
  QMdiSubWindow *record = area->addSubWindow(new QWidget);
  record->showMaximized();
  ASSERT_TRUE(record->isMaximized());
  // The order matters: the record window must already be maximized when the bar opens, or the area
  // would have no maximized state to pass on.
  Job job;
  QMdiSubWindow *sub = nullptr;
  for (QMdiSubWindow *s : area->subWindowList())
    if (s->widget() == job.bar->frmRate()) sub = s;
  ASSERT_TRUE(sub);
  EXPECT_FALSE(sub->isMaximized());
  EXPECT_LT(sub->width(), area->viewport()->width());
  EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry()));
}

TEST(WaitMsg, BlinksAndUnloads) {
  frmWaitMsg *w = subShowWaitMsg(QString::fromUtf8("正在导入，请稍候"));
  ASSERT_TRUE(w);
  QPointer<frmWaitMsg> watch = w;
  EXPECT_EQ(w->lblMsg[0]->text(), QString::fromUtf8("正在导入，请稍候"));
  EXPECT_EQ(w->lblMsg[1]->text(), w->lblMsg[0]->text());
  EXPECT_FALSE(w->isEnabled());
  EXPECT_EQ(w->tmrBlink->interval(), 1000);
  EXPECT_TRUE(w->tmrBlink->isActive());
  // Each tick shows the labels by the flag and then turns it over.
  const bool first = w->blnBlink;
  // The tick handler is called directly, so the test need not wait out the one-second interval.
  // Starting from a flag of true, the first call shows the label and the second hides it.
  w->tmrBlink_Timer();
  EXPECT_EQ(w->lblMsg[0]->isVisible(), first);
  w->tmrBlink_Timer();
  EXPECT_EQ(w->lblMsg[0]->isVisible(), !first);
  // A second call while the message is open returns the same window, so callers share one message
  // and a single unload closes it.
  EXPECT_EQ(subShowWaitMsg("again"), w);
  subUnloadWaitMsg();
  // No event loop runs in the test, so deferred deletions are carried out by hand before the
  // pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(watch, nullptr);
  subUnloadWaitMsg();  // not open: nothing happens
}

// Over a modal dialog the window is a modal window of that dialog's own, so
// that its Cancel takes the clicks; released, it is gone.
TEST(ProgressBar, AnOwnerMakesItAModalWindowOverTheOwner) {
  QDialog owner;
  owner.setModal(true);
  owner.show();
  QPointer<frmShowRate> w;
  {
    clsProgressBar bar;
    // Set before Show, which needs the owner to choose between a modal window and a subwindow of
    // the MDI area.
    bar.setOwner(&owner);
    bar.setTitle(QString::fromUtf8("正在执行SQL语句，请稍候"));
    bar.Show();
    w = bar.frmRate();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->parentWidget(), &owner);
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("正在执行SQL语句，请稍候"));
    EXPECT_FALSE(bar.Interrupt());
    QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(bar.Interrupt());
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(!w || !w->isVisible());
}
