// The batch changes driven through the work-space window by its keys, on
// SQLite and PostgreSQL: the MARC information dialog, the tag prompt, the
// subfield prompt, the replacement window and the withdrawal, with the
// rights and the location check, the window locked under the progress
// window, and each new window inside a small screen.

#include "workspacetest.h"

#include <QDate>
#include <QFile>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidget>

#include "aids/frminputbox.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/ui/progress.h"
#include "marc/marcedit.h"
#include "marc/marcload.h"
#include "marc/marcsave.h"
#include "platform/gbk.h"
#include "platform/ui/ogrid.h"
#include "workspace/frmbatchdialogs.h"
#include "workspace/frmreplacesubfield.h"
#include "workspace/frmworkspace.h"

using namespace wstest;
using orvelt::test::whenModalShown;

namespace {

// Fixture with two work spaces, 书 holding three stored records and 空 holding none. The tests press
// real buttons and keys, then read the database, the prompts shown and the log rows back. Each
// test runs once per back end.
class BatchWindow : public WorkSpaceTest {
 protected:
  // A fatal failure in the base SetUp only returns from that function, so it is checked here
  // before any SQL is sent to a back end that may not be ready.
  void SetUp() override {
    WorkSpaceTest::SetUp();
    if (HasFatalFailure()) return;
    workSpace(u8("书"), kA, 1, "1");
    workSpace(u8("空"), kA, 1, "1");
    // The titles become 题1 to 题3, and nos keeps the record numbers in the order they were stored.
    // Later tests rely on nos[0] being the record a job reaches first.
    for (int i = 1; i <= 3; ++i) {
      const QString no = store(0, u8("题") + QString::number(i));
      sql(QStringLiteral("INSERT INTO workspace_detl (cata_no, marc_rec_no) VALUES (%1, '%2')")
              .arg(strSqlQuote(u8("书")), no));
      nos << no;
    }
    // X is a marker: a record that a job saves gets the worker kA in cata_oper, so an X still
    // there afterwards means the record was not saved.
    sql("UPDATE marc SET cata_oper = 'X'");
    grant({"2003", "2008"});
  }
  // The settings and g_arrUserLocation belong to the process and outlive a test, so they are put
  // back here whatever the test changed. A test that did not open the work-space window leaves w
  // null, hence the check.
  void TearDown() override {
    auto &s = orvelt::settings();
    for (const char *k : {"BM_OffPropLoca", "BM_OffPropStat"}) s.set(QLatin1String(k), QString());
    for (const char *k : {"BM_intOffPropISBN", "BM_intOffMarcBlankMarc"}) s.set(QLatin1String(k), 0);
    g_arrUserLocation = {};
    if (w) w->parentWidget()->close();
    QApplication::processEvents();
    WorkSpaceTest::TearDown();
  }
  // Opens the work-space window and picks a work space by clicking in the tree, first the worker's
  // node and then the work space's. It returns void because the ASSERT macros need that, and a
  // failure ends only this helper.
  void openOn(const QString &name) {
    w = orvelt::workspace::openWorkSpace();
    ASSERT_TRUE(w);
    QApplication::processEvents();
    for (const QString &key : {"W" + kA, "C" + name}) {
      QTreeWidgetItem *n = w->node(key);
      ASSERT_TRUE(n) << key.toStdString();
      // An item under a collapsed parent has no visible rectangle to click. Expanding, scrolling
      // and letting events run first makes the position taken from visualItemRect valid.
      if (n->parent()) n->parent()->setExpanded(true);
      w->trvCata->scrollToItem(n);
      QApplication::processEvents();
      QTest::mouseClick(w->trvCata->viewport(), Qt::LeftButton, {},
                        w->trvCata->visualItemRect(n).center());
    }
    ASSERT_EQ(w->m_strCurCataNo, name);
  }
  // Clicks a toolbar button by its key. A click on a disabled button would silently do nothing, so
  // that state is asserted first. The click runs the whole command before it returns, so dialog
  // handlers, answers and probes must be set up before calling this.
  void press(const char *key) {
    orvelt::ui::KeyedToolButton *b = w->tbToolBar->button(QString::fromLatin1(key));
    ASSERT_TRUE(b) << key;
    ASSERT_TRUE(b->isEnabled()) << key;
    QTest::mouseClick(w->tbToolBar->widgetForAction(b->action()), Qt::LeftButton);
  }
  // Reads one column over the whole marc table, so comparing it with a list of three values also
  // checks that there are still exactly three records.
  static QStringList column(const char *col) {
    return cells(QStringLiteral("SELECT %1 FROM marc ORDER BY marc_rec_no").arg(QLatin1String(col)));
  }
  // Counts the fields with a tag in the record as stored, loading it again from the database. Each
  // comparison adds 0 or 1, and only the first intFieldCount entries of arrDir are looked at.
  static int fieldCount(const QString &no, const QString &tag) {
    const typMarcRecord r = GetMarcFromDB(no);
    int n = 0;
    for (int i = 0; i < r.intFieldCount; ++i) n += r.arrDir[i].strTag == tag;
    return n;
  }

  // A QPointer turns null when the window is destroyed, which lets TearDown and the timer probes
  // test it before use.
  QPointer<frmWorkSpace> w;
  QStringList nos;
};

TEST_P(BatchWindow, MarcTypeChangesTheStatusOfEveryMemberThroughTheDialog) {
  openOn(u8("书"));
  // Cancel, and the close box: nothing.
  for (bool closeBox : {false, true}) {
    // The handler is registered before the press because the dialog is modal: press does not
    // return until the handler has closed it.
    whenModalShown<frmChangeMarcInfoWS>([closeBox](frmChangeMarcInfoWS *d) {
      expectInsideSmallScreen(d);
      // Index -1 means nothing is chosen yet in either box.
      EXPECT_EQ(d->cboMarcType->currentIndex(), -1);
      EXPECT_EQ(d->cboMarcUse->currentIndex(), -1);
      if (closeBox)
        d->close();
      else
        QTest::keyClick(d, Qt::Key_Escape);
    });
    press("MarcType");
  }
  EXPECT_EQ(column("marc_use_flag"), QStringList(3, "3"));
  EXPECT_TRUE(logRows("20020").isEmpty());

  whenModalShown<frmChangeMarcInfoWS>([](frmChangeMarcInfoWS *d) {
    shoot(d, "frmChangeMarcInfoWS.png");
    d->cboMarcUse->setFocus();
    // From index -1 the first Down selects entry 0 and the second entry 1, which reads 审校 and is
    // stored as status 4.
    QTest::keyClick(d->cboMarcUse, Qt::Key_Down);
    QTest::keyClick(d->cboMarcUse, Qt::Key_Down);
    EXPECT_EQ(d->cboMarcUse->currentText(), u8("审校"));
    QTest::keyClick(d, Qt::Key_Return);
  });
  press("MarcType");
  EXPECT_EQ(column("marc_use_flag"), QStringList(3, "4"));
  // The type box was left without a choice, so this checks that changing the status does not write
  // the type as well.
  EXPECT_EQ(column("marc_type"), QStringList(3, "C"));
  // The job writes one log row for the whole work space, not one for each record.
  EXPECT_EQ(logRows("20020").size(), 1);
  // The list was loaded again and shows the records.
  EXPECT_EQ(w->spdMarcLine->rows() - 1, 3);
}

// One copy at 02001, while the worker holds only 01001, refuses the whole job. The two records
// without copies keep status 3 as well.
TEST_P(BatchWindow, MarcTypeIsRefusedForACopyOutsideTheWorkersLocations) {
  copy(nos[0], "P1", "41", "02001");
  sql("UPDATE sys_comm_para SET sys_para_value = '1' WHERE sys_para_code = '47'");
  // The parameters are held in memory, so a change made by SQL takes effect only after this
  // reload. The same pair of steps at the end switches the check off again for the tests that
  // follow.
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  // Built by hand in the shape of a query result: one row with one column, so both counts must
  // agree with the single cell in arrCell.
  typSelectResult mine;
  mine.intFieldCount = 1;
  mine.lngRecordCount = 1;
  mine.arrCell = {{QStringLiteral("location"), DbTypeText, QStringLiteral("01001")}};
  g_arrUserLocation = mine;
  openOn(u8("书"));
  answer({orvelt::AnswerOk});
  press("MarcType");
  QApplication::processEvents();
  EXPECT_EQ(shownTexts(), QStringList{u8("没有相关馆藏地的操作权限")});
  EXPECT_EQ(column("marc_use_flag"), QStringList(3, "3"));
  sql("UPDATE sys_comm_para SET sys_para_value = '0' WHERE sys_para_code = '47'");
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
}

TEST_P(BatchWindow, DeleteFieldAsksForThreeCharactersAndLocksTheWindowWhileItRuns) {
  // The first record without the field: left as it is, not stamped.
  {
    typMarcRecord m = GetMarcFromDB(nos[0]);
    ASSERT_EQ(intDeleteField(m, "210"), 0);
    ASSERT_EQ(intSaveMarc(m, 0), 0);
    // Marks the records again after the save above, so that whatever stamp it left cannot be taken
    // for one made by the job.
    sql("UPDATE marc SET cata_oper = 'X'");
  }
  openOn(u8("书"));
  whenModalShown<frmUnuseMarcField>([](frmUnuseMarcField *d) {
    expectInsideSmallScreen(d);
    // typeText adds to what the box holds: 21 is too short, 210 enables OK, Backspace makes it 21
    // again and disables OK, and the last 0 completes the tag.
    typeText(d->txtField, "21");
    EXPECT_FALSE(d->cmdOK->isEnabled());
    typeText(d->txtField, "0");
    EXPECT_TRUE(d->cmdOK->isEnabled());
    QTest::keyClick(d->txtField, Qt::Key_Backspace);
    EXPECT_FALSE(d->cmdOK->isEnabled());
    typeText(d->txtField, "0");
    QTest::keyClick(d, Qt::Key_Return);
  });
  // While the job runs: the progress window up, the work-space window off.
  bool sawLocked = false;
  // press blocks until the job is done, so the state during the run can only be seen from inside
  // its event handling. A zero-interval timer fires each time the job lets events through.
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    for (QWidget *rate : QApplication::allWidgets()) {
      // Both conditions must hold at the same moment: the progress window visible and the
      // work-space window disabled. The progress window is searched for among all widgets because
      // the test has no pointer to it.
      if (qobject_cast<frmShowRate *>(rate) && rate->isVisible() && w && !w->isEnabled()) {
        if (!sawLocked)
          shoot(qobject_cast<QMdiSubWindow *>(rate->parentWidget()) ? rate->parentWidget() : rate,
                "frmShowRate-deletefield.png");
        sawLocked = true;
      }
    }
  });
  probe.start(0);
  press("DeleteField");
  probe.stop();
  EXPECT_TRUE(sawLocked);
  for (const QString &no : nos) EXPECT_EQ(fieldCount(no, "210"), 0) << no.toStdString();
  // The stamps are read in the order of nos. The first record had no 210, so it keeps X, while the
  // other two were saved and carry kA.
  QStringList stamps;
  for (const QString &no : nos)
    stamps << cells("SELECT cata_oper FROM marc WHERE marc_rec_no = '" + no + "'").value(0);
  EXPECT_EQ(stamps, (QStringList{"X", kA, kA}));
  // The counts add up to the total, 2 + 1 + 0 = 3. The log row further down names only the 2
  // records that were changed.
  EXPECT_EQ(shownTexts(),
            QStringList{u8("MARC字段删除已完成，共 3 条记录：已修改 2 条，未改动 1 条，未能修改 0 条。")});
  EXPECT_TRUE(w->isEnabled());
  // The work space stays chosen with its list, and the log says what the
  // job did to how many records.
  EXPECT_EQ(w->m_strCurCataNo, u8("书"));
  EXPECT_EQ(w->spdMarcLine->rows() - 1, 3);
  ASSERT_TRUE(w->trvCata->currentItem());
  EXPECT_EQ(w->trvCata->currentItem()->data(0, frmWorkSpace::RoleKey).toString(), u8("C书"));
  EXPECT_EQ(logRows("20020"), QStringList{u8("~|工作区|删除字段210：2条")});
}

// In 200f the first three characters are the tag and the fourth is the subfield code. Only $f
// goes; $a of the same field must survive.
TEST_P(BatchWindow, DelSubFieldTakesTheTagAndCodeFromTheInputBox) {
  openOn(u8("书"));
  whenModalShown<frmInputBox>([](frmInputBox *d) {
    EXPECT_EQ(d->windowTitle(), u8("MARC子字段删除"));
    EXPECT_EQ(d->lblTitle->text(), u8("MARC子字段"));
    // Four characters are just enough for a tag and its code.
    EXPECT_EQ(d->txtInput->maxLength(), 4);
    typeText(d->txtInput, "200f");
    QTest::keyClick(d, Qt::Key_Return);
  });
  press("DelSubField");
  for (const QString &no : nos) {
    const typMarcRecord r = GetMarcFromDB(no);
    EXPECT_TRUE(strGetFirstValue(r, "200f").isEmpty());
    EXPECT_FALSE(strGetFirstValue(r, "200a").isEmpty());
  }
  EXPECT_EQ(shownTexts(), QStringList{u8("MARC子字段删除已完成，共 3 条记录：已修改 3 条，未改动 0 "
                                         "条，未能修改 0 条。")});
  EXPECT_EQ(logRows("20020"), QStringList{u8("~|工作区|删除子字段200f：3条")});
  EXPECT_EQ(w->spdMarcLine->rows() - 1, 3);
  // The prompter collects every text shown, so it is emptied before the next run; otherwise the
  // exact comparison below would also see the first message.
  ScriptedPrompter::instance().asked.clear();
  // Three characters: the tag, and its last character the code ("200" is
  // 200 $0), which no record holds: nothing saved.
  sql("UPDATE marc SET cata_oper = 'X'");
  openOn(u8("书"));
  whenModalShown<frmInputBox>([](frmInputBox *d) {
    typeText(d->txtInput, "200");
    QTest::keyClick(d, Qt::Key_Return);
  });
  press("DelSubField");
  EXPECT_EQ(column("cata_oper"), QStringList(3, "X"));
  EXPECT_EQ(shownTexts(), QStringList{u8("MARC子字段删除已完成，共 3 条记录：已修改 0 条，未改动 3 "
                                         "条，未能修改 0 条。")});
  ScriptedPrompter::instance().asked.clear();
  // Cancel: nothing.
  sql("UPDATE marc SET cata_oper = 'X'");
  openOn(u8("书"));
  whenModalShown<frmInputBox>([](frmInputBox *d) { QTest::keyClick(d, Qt::Key_Escape); });
  press("DelSubField");
  EXPECT_EQ(column("cata_oper"), QStringList(3, "X"));
}

TEST_P(BatchWindow, TheReplacementWindowChecksItsInputsRunsAndCloses) {
  openOn(u8("书"));
  press("RepSubField");
  QApplication::processEvents();
  // The replacement window is not modal, so press returns while it is open and it has to be looked
  // up: first below the main window, then among all widgets if it was not found there.
  QPointer<frmReplaceSubField> r = w->parentWidget()->parentWidget()
                                       ? w->window()->findChild<frmReplaceSubField *>()
                                       : nullptr;
  if (!r)
    for (QWidget *top : QApplication::allWidgets())
      if (auto *f = qobject_cast<frmReplaceSubField *>(top)) r = f;
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_strCataNo, u8("书"));
  // An MDI child: its frame fits a small screen.
  QWidget *frame = r->parentWidget() ? r->parentWidget() : r.data();
  EXPECT_LE(frame->width(), 800);
  EXPECT_LE(frame->height(), 600);
  // The warnings, before anything is read.
  struct Case {
    const char *spec, *source;
    const char *warning;
  };
  // The first two cases leave one of the required boxes empty. The third fills both, but 20a is
  // not a usable tag and code, so it gets the other warning.
  const Case cases[] = {{"", "x", "子字段，原内容不能为空。"},
                        {"200a", "", "子字段，原内容不能为空。"},
                        {"20a", "x", "子字段内容不正确。"}};
  for (const Case &c : cases) {
    // typeText adds to the existing text, so both boxes are cleared or the input of the previous
    // case would remain.
    r->txtField->clear();
    r->txtSource->clear();
    typeText(r->txtField, QString::fromLatin1(c.spec));
    typeText(r->txtSource, QString::fromLatin1(c.source));
    ScriptedPrompter::instance().asked.clear();
    QTest::mouseClick(r->cmdStart, Qt::LeftButton);
    EXPECT_EQ(shownTexts(), QStringList{u8(c.warning)}) << c.spec;
  }
  // The whole value of 200 $a.
  r->txtField->clear();
  // The trailing blank is deliberate: the run must still work on 200a, and the log row at the end
  // names it without the blank.
  typeText(r->txtField, "200a ");
  // With chkAll on, the old text plays no part. The last case typed x as the source, which 题1 to
  // 题3 do not contain, yet all three titles are replaced.
  QTest::mouseClick(r->chkAll, Qt::LeftButton);
  EXPECT_FALSE(r->txtSource->isEnabled());
  typeText(r->txtTarget, u8("新题"));
  // The answers are used in order: Yes to the question before the run, OK to the closing message.
  answer({orvelt::AnswerYes, orvelt::AnswerOk});
  bool lockedDuringRun = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // The window closes itself after the run, so r can be null by the time the timer fires. The
    // flag is set anew on each tick and ends with what the last look during the run saw.
    if (r && r->running()) {
      lockedDuringRun = !r->cmdStart->isEnabled() && !r->txtField->isEnabled();
      if (r->pbProcess->isVisible()) shoot(r->parentWidget() ? r->parentWidget() : r.data(), "frmReplaceSubField-run.png");
    }
  });
  probe.start(0);
  QTest::mouseClick(r->cmdStart, Qt::LeftButton);
  probe.stop();
  QApplication::processEvents();
  EXPECT_TRUE(lockedDuringRun);
  EXPECT_EQ(shownTexts().last(), u8("MARC子字段内容替换已完成，共 3 条记录：已修改 3 条，未改动 0 "
                                    "条，未能修改 0 条。"));
  EXPECT_FALSE(r);  // closed after the run
  for (const QString &no : nos) EXPECT_EQ(strGetFirstValue(GetMarcFromDB(no), "200a"), u8("新题"));
  EXPECT_EQ(column("cata_oper"), QStringList(3, kA));
  EXPECT_EQ(logRows("20020"), QStringList{u8("~|工作区|替换子字段200a：3条")});
}

// By default an MDI area maximizes the next window activated while the current one is maximized.
// The replacement window must keep its own size both when it opens and when it is activated again.
TEST_P(BatchWindow, TheReplacementWindowKeepsItsSizeBesideAMaximizedWindow) {
  openOn(u8("书"));
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  ASSERT_TRUE(sub);
  sub->showMaximized();
  QApplication::processEvents();
  press("RepSubField");
  QApplication::processEvents();
  QPointer<frmReplaceSubField> r = w->window()->findChild<frmReplaceSubField *>();
  ASSERT_TRUE(r);
  auto *frame = qobject_cast<QMdiSubWindow *>(r->parentWidget());
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->isMaximized());
  // Less than half the width of the area shows that it kept a size of its own, and the next check
  // that no edge lies outside the visible part.
  EXPECT_LT(frame->width(), sub->mdiArea()->viewport()->width() / 2);
  EXPECT_TRUE(sub->mdiArea()->viewport()->rect().contains(frame->geometry()));
  // Taken to the front again, it stays as it is.
  sub->mdiArea()->setActiveSubWindow(sub);
  // Maximized once more, so that activating the other frame happens under the condition that would
  // enlarge it.
  sub->showMaximized();
  sub->mdiArea()->setActiveSubWindow(frame);
  QApplication::processEvents();
  EXPECT_FALSE(frame->isMaximized());
  // TearDown closes only the work-space window, so this frame is closed here.
  frame->close();
}

TEST_P(BatchWindow, AReplacementOverAnEmptyWorkSpaceWritesNothingAndStaysUsable) {
  const QStringList before = snapshot();
  // Opened directly, without the work-space window, so w stays null in this test.
  auto *r = frmReplaceSubField::open(u8("空"));
  QPointer<frmReplaceSubField> alive(r);
  typeText(r->txtField, "200a");
  typeText(r->txtSource, "x");
  answer({orvelt::AnswerYes, orvelt::AnswerOk});
  QTest::mouseClick(r->cmdStart, Qt::LeftButton);
  // A run over records closes the window, but one that finds none leaves it open. This is an
  // ASSERT because the lines below use the plain pointer r.
  ASSERT_TRUE(alive);
  EXPECT_TRUE(r->cmdStart->isEnabled());
  EXPECT_TRUE(r->cmdExit->isEnabled());
  EXPECT_EQ(r->lblTotal->text(), "0");
  // The snapshot taken before the run must match exactly, so even a run confirmed with Yes writes
  // nothing when there are no records.
  EXPECT_EQ(snapshot(), before);
  QTest::mouseClick(r->cmdExit, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(alive);
}

// A close during the run is turned down at first but ends the job early: the record being worked
// on is finished, the rest are left alone, and then the window goes.
TEST_P(BatchWindow, ClosingTheReplacementWindowDuringARunStopsAfterTheRecordInHand) {
  QPointer<frmReplaceSubField> r = frmReplaceSubField::open(u8("书"));
  typeText(r->txtField, "200a");
  QTest::mouseClick(r->chkAll, Qt::LeftButton);
  typeText(r->txtTarget, "Z");
  answer({orvelt::AnswerYes});
  bool asked = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // The asked flag makes sure the close is sent only once, on the first tick that finds the job
    // running.
    if (r && r->running() && !asked) {
      asked = true;
      QWidget *frame = r->parentWidget() ? r->parentWidget() : r.data();
      frame->close();
      // Refused for now: the window is still there.
      EXPECT_TRUE(r);
    }
  });
  probe.start(0);
  QTest::mouseClick(r->cmdStart, Qt::LeftButton);
  probe.stop();
  QApplication::processEvents();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(r);
  QStringList titles;
  for (const QString &no : nos) titles << strGetFirstValue(GetMarcFromDB(no), "200a");
  // Only the first record has the new title; the other two keep 题2 and 题3.
  EXPECT_EQ(titles, (QStringList{"Z", u8("题2"), u8("题3")}));
  // The stop says how far the job got, and so does the daily log.
  const QString said = u8("MARC子字段内容替换已停止，共 3 条记录，处理了 1 条：已修改 1 条，未改动 2 "
                          "条（其中 2 条因停止未处理），未能修改 0 条。");
  // value() gives an empty string when nothing was shown, so the test fails with a comparison
  // instead of reading outside the list.
  EXPECT_EQ(shownTexts().value(shownTexts().size() - 1), said);
  QFile log(varGetSysValue(15).toString() + QDate::currentDate().toString("yyyy-MM-dd") +
            "_Log.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The log is stored in GBK and may hold other entries, so it is decoded first and searched for
  // the message.
  EXPECT_TRUE(gbk::decode(log.readAll()).contains(said));
}

// Right 2003 is needed for any withdrawal, and 2008 as well once a setting would change copies.
// The steps below vary the rights and settings one at a time, with the prompter cleared in
// between.
TEST_P(BatchWindow, OffAsksTheRightsTheSettingsNeedThenWithdrawsAndEmptiesTheList) {
  copy(nos[0], "P1", "41");
  openOn(u8("书"));
  // Without 2003: refused.
  grant({"2008"});
  answer({orvelt::AnswerOk});
  press("Off");
  // Exactly one message and no 20005 row: the command stopped at the refusal.
  EXPECT_EQ(shownTexts().size(), 1);
  EXPECT_TRUE(logRows("20005").isEmpty());
  // Without a copy setting 2008 is not asked: the question comes.
  grant({"2003"});
  ScriptedPrompter::instance().asked.clear();
  answer({orvelt::AnswerCancel});
  press("Off");
  EXPECT_EQ(shownTexts(), QStringList{u8("下架工作区 书 中的MARC，操作不可逆，是否进行下架操作？")});
  // A copy setting asks 2008 as well.
  orvelt::settings().set(QStringLiteral("BM_OffPropStat"), QStringLiteral("42"));
  grant({"2003"});
  ScriptedPrompter::instance().asked.clear();
  answer({orvelt::AnswerOk});
  press("Off");
  EXPECT_EQ(shownTexts().size(), 1);
  // The single text is not the withdrawal question, so the missing right is noticed before the
  // worker is asked to confirm.
  EXPECT_FALSE(shownTexts().value(0).startsWith(u8("下架工作区")));
  // Both rights, the question cancelled: nothing.
  grant({"2003", "2008"});
  orvelt::settings().set(QStringLiteral("BM_intOffMarcBlankMarc"), 1);
  ScriptedPrompter::instance().asked.clear();
  answer({orvelt::AnswerCancel});
  press("Off");
  EXPECT_EQ(shownTexts(), QStringList{u8("下架工作区 书 中的MARC，操作不可逆，是否进行下架操作？")});
  EXPECT_TRUE(logRows("20005").isEmpty());
  // Withdrawn.
  ScriptedPrompter::instance().asked.clear();
  // The first OK confirms the question, the second closes the message with the result.
  answer({orvelt::AnswerOk, orvelt::AnswerOk});
  press("Off");
  EXPECT_EQ(shownTexts().last(), u8("已下架 3 条MARC记录"));
  // Withdrawal logs one row for each record, unlike the batch changes, which log one row per job.
  EXPECT_EQ(logRows("20005").size(), 3);
  EXPECT_EQ(column("opac_flag"), QStringList(3, "0"));
  // The copy started with status 41 and now has the 42 from BM_OffPropStat.
  EXPECT_EQ(cells("SELECT book_stat_code FROM indi_acct"), QStringList{"42"});
  // Rows start at 1, below the heading. The record numbers stay in the list while the titles are
  // blank, after a run with BM_intOffMarcBlankMarc switched on.
  for (int row = 1; row <= 3; ++row) {
    EXPECT_TRUE(w->spdMarcLine->textMatrix(row, frmWorkSpace::ColTitle).isEmpty());
    EXPECT_FALSE(w->spdMarcLine->textMatrix(row, frmWorkSpace::ColMarcNo).isEmpty());
  }
}

// With location rights, the withdrawal leaves the copies of another
// location as they are and its closing message lists them.
TEST_P(BatchWindow, OffLeavesCopiesOfOtherLocationsAndNamesThem) {
  // P1 stands at 01001, which the worker holds, and P2 at 02001, which the worker does not.
  copy(nos[0], "P1", "41", "01001");
  copy(nos[1], "P2", "41", "02001", "keep");
  sql("UPDATE sys_comm_para SET sys_para_value = '1' WHERE sys_para_code = '47'");
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  typSelectResult mine;
  mine.intFieldCount = 1;
  mine.lngRecordCount = 1;
  mine.arrCell = {{QStringLiteral("location"), DbTypeText, QStringLiteral("01001")}};
  g_arrUserLocation = mine;
  orvelt::settings().set(QStringLiteral("BM_OffPropStat"), QStringLiteral("42"));
  orvelt::settings().set(QStringLiteral("BM_OffPropLoca"), QStringLiteral("99001"));
  // Keeps the full rows of P2 from both tables, so that a change to any column would show in the
  // comparison after the run.
  const QStringList p2 = cells("SELECT * FROM indi_acct WHERE prop_no = 'P2'") +
                         cells("SELECT * FROM item WHERE prop_no = 'P2'");
  openOn(u8("书"));
  answer({orvelt::AnswerOk, orvelt::AnswerOk});
  press("Off");
  const QString closing = shownTexts().value(shownTexts().size() - 1);
  EXPECT_TRUE(closing.startsWith(u8("已下架 3 条MARC记录"))) << closing.toStdString();
  EXPECT_TRUE(closing.contains(u8("以下 1 册复本所在馆藏地没有操作权限，未作修改"))) << closing.toStdString();
  EXPECT_TRUE(closing.contains("P2"));
  EXPECT_FALSE(closing.contains("P1"));
  EXPECT_EQ(cells("SELECT * FROM indi_acct WHERE prop_no = 'P2'") +
                cells("SELECT * FROM item WHERE prop_no = 'P2'"),
            p2);
  // P1 takes both settings, moving to 99001 with status 42. The worker does not hold 99001, so it
  // is the copy's location before the move that counts.
  EXPECT_EQ(cells("SELECT dis_location, book_stat_code FROM indi_acct WHERE prop_no = 'P1'"),
            QStringList{"99001|42"});
  // All three records are withdrawn, including the one whose copy P2 was left alone.
  EXPECT_EQ(column("opac_flag"), QStringList(3, "0"));
  sql("UPDATE sys_comm_para SET sys_para_value = '0' WHERE sys_para_code = '47'");
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
}

// Runs each test above once on SQLite and once on PostgreSQL, with backendName supplying the name
// of each variant.
INSTANTIATE_TEST_SUITE_P(Backends, BatchWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
