// The main window's web-page paste hands the clipboard's plain text to the
// active record window by name, from the menu and from the toolbar; nothing
// happens when the active child is no record window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>

#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"

using orvelt::test::ScriptedPrompter;

namespace {

// The object name decides whether this child counts as a record window, and Q_INVOKABLE lets the
// method be called by its name. Each call is kept in pasted, in order. Q_OBJECT in a .cpp file is
// why the .moc is included at the end.
class FakeRecordWindow : public QWidget {
  Q_OBJECT
 public:
  explicit FakeRecordWindow(const QString &name) { setObjectName(name); }
  Q_INVOKABLE void MARC_EDIT_ShowHtmlMarc(const QString &strMarc) { pasted << strMarc; }
  QStringList pasted;
};

struct MainHtmlPaste : ::testing::Test {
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

TEST_F(MainHtmlPaste, TheClipboardTextGoesToTheActiveRecordWindow) {
  frmMain w;
  w.pInitialize();
  QApplication::clipboard()->setText(
      QString::fromUtf8("000 01234nam  2200265   4500\n245 10 |a 题名"));
  // Nothing open: nothing happens, nothing is said.
  w.cmdBar_ItemClick(QStringLiteral("mnuMarcEditPasteHtmlMarc"));
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());

  // The two children differ only in their object names. Both offer the method, so an empty list in
  // the other one proves that the name was checked too.
  auto *other = new FakeRecordWindow(QStringLiteral("frmWorkSpace"));
  auto *record = new FakeRecordWindow(QStringLiteral("frmMarcBrowse"));
  QMdiSubWindow *otherSub = w.mdiArea()->addSubWindow(other);
  QMdiSubWindow *recordSub = w.mdiArea()->addSubWindow(record);
  otherSub->show();
  recordSub->show();
  w.mdiArea()->setActiveSubWindow(recordSub);
  w.cmdBar_ItemClick(QStringLiteral("mnuMarcEditPasteHtmlMarc"));
  w.tbToolBar_ButtonClick(QStringLiteral("HtmlPaste"));
  // The text is read back from the clipboard, since a platform may change it on the way. One copy
  // is expected for the menu item and one for the toolbar button.
  const QString text = QApplication::clipboard()->text();
  EXPECT_EQ(record->pasted, (QStringList{text, text}));
  EXPECT_TRUE(text.contains(QString::fromUtf8("题名")));

  w.mdiArea()->setActiveSubWindow(otherSub);
  record->pasted.clear();
  w.cmdBar_ItemClick(QStringLiteral("mnuMarcEditPasteHtmlMarc"));
  EXPECT_TRUE(other->pasted.isEmpty());
  EXPECT_TRUE(record->pasted.isEmpty());
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());

  // subWindowList returns a copy, so the sub-windows can be deleted while it is walked; each takes
  // its child with it.
  for (QMdiSubWindow *s : w.mdiArea()->subWindowList()) delete s;
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w.close();
}

}  // namespace

#include "htmlpaste_test.moc"
