// The main window's commands for the active record window, against a
// stand-in that answers to the record window's class and member names:
// the upload targets forwarded from a hosted bar, the holdings panel, the
// editor's entry and exit, the spine labels, and a close that a record
// window refuses.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>

#include "common/ui/currentwindow.h"
#include "platform/settings.h"
#include "platform/ui/keyedbars.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"

using orvelt::test::ScriptedPrompter;
using orvelt::ui::KeyedToolBar;
using orvelt::ui::ToolButtonStyle;

// A record window as the main window sees it: its class name, its two
// toolbars by object name, and commands that record their calls.
class frmMarcBrowse : public QWidget {
  Q_OBJECT
 public:
  // Starts in the browsing state, with the edit toolbar hidden. The five upload items have the
  // keys mnuUpload0 to mnuUpload4, each with a parameter that carries its own digit, so a mix-up
  // of items shows in the recorded call.
  frmMarcBrowse() {
    setObjectName("frmMarcBrowse");
    tbBrowseWindow = bar("tbBrowseWindow");
    tbEditWindow = bar("tbEditWindow");
    auto *upload = tbEditWindow->addButton("Upload", {}, "Upload", ToolButtonStyle::DropDown);
    for (int i = 0; i < 5; ++i)
      upload->addMenuItem(QStringLiteral("mnuUpload%1").arg(i), " ",
                          QStringLiteral("host%1/210/db/user/secret/001").arg(i));
    // A button of an item's key must not be taken for the item.
    tbEditWindow->addButton("mnuUpload2", {}, "x")->setTag("wrong");
    tbEditWindow->hide();
  }
  KeyedToolBar *tbBrowseWindow;
  KeyedToolBar *tbEditWindow;
  QStringList calls;
  // While this is set, closeEvent turns every attempt to close the window down.
  bool refuseClose = false;

  // Q_INVOKABLE enters these methods in the meta-object, where they can be called by name. Each
  // one writes down its name and argument, and a bool appears as 1 or 0.
  Q_INVOKABLE void Upload_CALIS(const QString &p) { calls << "Upload_CALIS " + p; }
  Q_INVOKABLE void mnuAuditAll_Click() { calls << "mnuAuditAll_Click"; }
  Q_INVOKABLE void mnuFnClick(int n) { calls << QStringLiteral("mnuFnClick %1").arg(n); }
  Q_INVOKABLE void MARC_EDIT_ShowProject(bool on) {
    calls << QStringLiteral("MARC_EDIT_ShowProject %1").arg(on);
  }
  Q_INVOKABLE void MARC_EDIT_ReturnBrowse() { calls << "MARC_EDIT_ReturnBrowse"; }
  Q_INVOKABLE void MARC_BROWSE_Edit() { calls << "MARC_BROWSE_Edit"; }
  Q_INVOKABLE void MARC_Edit_ShowSrc() { calls << "MARC_Edit_ShowSrc"; }
  Q_INVOKABLE void MARC_BROWSE_PrintBookMarksAll() { calls << "MARC_BROWSE_PrintBookMarksAll"; }
  Q_INVOKABLE void MARC_BROWSE_PrintBookMarksSelect() {
    calls << "MARC_BROWSE_PrintBookMarksSelect";
  }

  // Shows one toolbar and hides the other, so the window is always clearly in one of its two
  // states.
  void editing(bool on) {
    tbEditWindow->setVisible(on);
    tbBrowseWindow->setVisible(!on);
  }

 protected:
  // An ignored close event makes close() return false and leaves the window open.
  void closeEvent(QCloseEvent *e) override {
    if (refuseClose)
      e->ignore();
    else
      e->accept();
  }

 private:
  // The toolbar is a child of the window and is deleted with it. Both toolbars get a Project
  // button of their own, and nothing here keeps the two values in step.
  KeyedToolBar *bar(const char *name) {
    auto *b = new KeyedToolBar(this);
    b->setObjectName(name);
    b->addButton("Project", {}, "Project", ToolButtonStyle::TwoState);
    return b;
  }
};

namespace {

// The main window is a member and so already built when this runs; the settings are emptied before
// pInitialize. It is also shown, because one test checks that it stays visible. The MDI area owns
// the record window once it has been added.
struct RecordWindowForwards : ::testing::Test {
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
    main.pInitialize();
    main.show();
    record = new frmMarcBrowse;
    sub = main.mdiArea()->addSubWindow(record);
    sub->show();
    main.mdiArea()->setActiveSubWindow(sub);
  }
  // The refusal is lifted first, or closing the main window would fail after a test that set it.
  // The record window may be gone by now, hence the check.
  void TearDown() override {
    if (record) record->refuseClose = false;
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    main.close();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
  }
  frmMain main;
  // Turns null by itself when the main window deletes the record window, so the tests and TearDown
  // can ask whether it still exists.
  QPointer<frmMarcBrowse> record;
  QMdiSubWindow *sub = nullptr;
};

TEST_F(RecordWindowForwards, HostedBarItemsReachTheWindowWithTheItemsParameter) {
  struct Case {
    const char *key;
    QStringList calls;
  };
  // The digits in a key count: mnuUpload2 must bring the parameter of item 2, and mnuF12 the
  // number 12. No item has the key mnuUpload9 and "other" is no command, so both must pass without
  // a call.
  const Case cases[] = {
      {"mnuUpload2", {"Upload_CALIS host2/210/db/user/secret/001"}},
      {"mnuUpload0", {"Upload_CALIS host0/210/db/user/secret/001"}},
      {"mnuAuditAll", {"mnuAuditAll_Click"}},
      {"mnuF12", {"mnuFnClick 12"}},
      {"mnuUpload9", {}},
      {"other", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    record->calls.clear();
    // This global names the window the hosted bar's items act on, so it is set before each click.
    g_frmCurMarc = record.data();
    main.tbBar_ItemClick(c.key);
    EXPECT_EQ(record->calls, c.calls);
  }
}

TEST_F(RecordWindowForwards, MenuCommandsFollowTheVisibleToolbar) {
  struct Case {
    const char *what;
    bool editing;
    const char *key;
    int projectBefore;
    QStringList calls;
    int projectAfter;  // of the visible toolbar's Project
  };
  // Ctrl+P flips the visible toolbar's Project button and passes on the new value: from 0 it calls
  // with 1, from 1 with 0. Leaving the editor works only while editing and entering it only while
  // browsing, and the labels are tried once in each state.
  const Case cases[] = {
      {"Ctrl+P browsing shows", false, "mnuMarcEditProject", 0, {"MARC_EDIT_ShowProject 1"}, 1},
      {"Ctrl+P browsing hides", false, "mnuMarcEditProject", 1, {"MARC_EDIT_ShowProject 0"}, 0},
      {"Ctrl+P editing", true, "mnuMarcEditProject", 0, {"MARC_EDIT_ShowProject 1"}, 1},
      {"Esc editing", true, "mnuMarcEditExitEdit", 0, {"MARC_EDIT_ReturnBrowse"}, 0},
      {"Esc browsing", false, "mnuMarcEditExitEdit", 0, {}, 0},
      {"Ctrl+E browsing",
       false,
       "mnuMarcEditEdit",
       0,
       {"MARC_BROWSE_Edit", "MARC_Edit_ShowSrc"},
       0},
      {"Ctrl+E editing", true, "mnuMarcEditEdit", 0, {}, 0},
      {"labels of all",
       false,
       "mnuMarcBrowsePrintBookMarksAll",
       0,
       {"MARC_BROWSE_PrintBookMarksAll"},
       0},
      {"labels of the selection",
       true,
       "mnuMarcBrowsePrintBookMarksSelect",
       0,
       {"MARC_BROWSE_PrintBookMarksSelect"},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    record->editing(c.editing);
    KeyedToolBar *visible = c.editing ? record->tbEditWindow : record->tbBrowseWindow;
    KeyedToolBar *other = c.editing ? record->tbBrowseWindow : record->tbEditWindow;
    visible->button("Project")->setValue(c.projectBefore);
    // The hidden toolbar's button starts at 0 and must still be 0 after the command, which would
    // give away a change made to the wrong bar.
    other->button("Project")->setValue(0);
    record->calls.clear();
    main.cmdBar_ItemClick(c.key);
    EXPECT_EQ(record->calls, c.calls);
    EXPECT_EQ(visible->button("Project")->value(), c.projectAfter);
    EXPECT_EQ(other->button("Project")->value(), 0);
  }
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_F(RecordWindowForwards, WithoutARecordWindowTheCommandsDoNothing) {
  // Another kind of window is the active one.
  auto *tool = new QWidget;
  // The record window stays open behind the new one, so this shows that the commands go by the
  // active window and not by whether a record window exists.
  QMdiSubWindow *s = main.mdiArea()->addSubWindow(tool);
  s->show();
  main.mdiArea()->setActiveSubWindow(s);
  record->calls.clear();
  for (const char *key : {"mnuMarcEditProject", "mnuMarcEditExitEdit", "mnuMarcEditEdit",
                          "mnuMarcBrowsePrintBookMarksAll", "mnuMarcBrowsePrintBookMarksSelect"})
    main.cmdBar_ItemClick(key);
  EXPECT_TRUE(record->calls.isEmpty());
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_F(RecordWindowForwards, ARecordWindowThatRefusesKeepsTheProgramRunning) {
  record->refuseClose = true;
  // Agreeing to leave is not enough: the question is answered with OK, and the record window's
  // refusal alone must stop the close.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // QCM500: yes, leave
  EXPECT_FALSE(main.close());
  EXPECT_TRUE(main.isVisible());
  // Checked before the pointer is used again below; a refused close must not have deleted the
  // window.
  ASSERT_TRUE(record);
  EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);
  record->refuseClose = false;
  // The second attempt gets an answer of its own. With the refusal lifted it succeeds, which shows
  // that the first one left the program in a state it can still be closed from.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  EXPECT_TRUE(main.close());
}

}  // namespace

#include "recordwindowforwards_test.moc"
