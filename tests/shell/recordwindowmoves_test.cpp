// The main window's four moves between records act on the active child
// window by name: the browse move while its browse toolbar shows, the edit
// move otherwise, nothing when the active child is no record window.

#include <gtest/gtest.h>

#include <QMdiSubWindow>

#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"

using orvelt::test::ScriptedPrompter;

namespace {

// A window that answers to the record window's names and records the moves.
class FakeRecordWindow : public QWidget {
  Q_OBJECT
 public:
  explicit FakeRecordWindow(const QString &name) {
    setObjectName(name);
    browseBar = new QWidget(this);
    browseBar->setObjectName(QStringLiteral("tbBrowseWindow"));
  }
  Q_INVOKABLE void GoHome() { moves << "GoHome"; }
  Q_INVOKABLE void GoPrev() { moves << "GoPrev"; }
  Q_INVOKABLE void GoNext() { moves << "GoNext"; }
  Q_INVOKABLE void GoEnd() { moves << "GoEnd"; }
  Q_INVOKABLE void GoHomeEdit() { moves << "GoHomeEdit"; }
  Q_INVOKABLE void GoPrevEdit() { moves << "GoPrevEdit"; }
  Q_INVOKABLE void GoNextEdit() { moves << "GoNextEdit"; }
  Q_INVOKABLE void GoEndEdit() { moves << "GoEndEdit"; }

  QWidget *browseBar;
  QStringList moves;
};

struct RecordWindowMoves : ::testing::Test {
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
  }
};

TEST_F(RecordWindowMoves, TheActiveRecordWindowMovesByItsVisibleToolbar) {
  frmMain w;
  w.pInitialize();
  // Nothing open: nothing happens, nothing is said.
  for (const char *key :
       {"mnuMarcEditHome", "mnuMarcEditPrevious", "mnuMarcEditNext", "mnuMarcEditEnd"})
    w.cmdBar_ItemClick(QString::fromLatin1(key));
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());

  auto *other = new FakeRecordWindow(QStringLiteral("frmWorkSpace"));
  auto *record = new FakeRecordWindow(QStringLiteral("frmMarcBrowse"));
  QMdiSubWindow *otherSub = w.mdiArea()->addSubWindow(other);
  QMdiSubWindow *recordSub = w.mdiArea()->addSubWindow(record);
  otherSub->show();
  recordSub->show();

  struct Case {
    const char *key;
    bool browsing;
    const char *move;
  };
  const Case cases[] = {
      {"mnuMarcEditHome", true, "GoHome"},      {"mnuMarcEditPrevious", true, "GoPrev"},
      {"mnuMarcEditNext", true, "GoNext"},      {"mnuMarcEditEnd", true, "GoEnd"},
      {"mnuMarcEditHome", false, "GoHomeEdit"}, {"mnuMarcEditPrevious", false, "GoPrevEdit"},
      {"mnuMarcEditNext", false, "GoNextEdit"}, {"mnuMarcEditEnd", false, "GoEndEdit"},
  };
  w.mdiArea()->setActiveSubWindow(recordSub);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.browsing ? " browsing" : " editing"));
    record->browseBar->setVisible(c.browsing);
    record->moves.clear();
    w.cmdBar_ItemClick(QString::fromLatin1(c.key));
    EXPECT_EQ(record->moves, QStringList{QString::fromLatin1(c.move)});
  }
  // Another kind of window in front: no move anywhere.
  w.mdiArea()->setActiveSubWindow(otherSub);
  record->moves.clear();
  w.cmdBar_ItemClick(QStringLiteral("mnuMarcEditNext"));
  EXPECT_TRUE(other->moves.isEmpty());
  EXPECT_TRUE(record->moves.isEmpty());
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());

  for (QMdiSubWindow *s : w.mdiArea()->subWindowList()) delete s;
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w.close();
}

}  // namespace

#include "recordwindowmoves_test.moc"
