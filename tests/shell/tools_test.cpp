// The main window's own tools: the browser's start address, retrospective
// status, the thesis search's configuration check, the toolbar and status
// bar switches, the chat hand-off, help and about.

#include <QApplication>
#include <QFile>
#include <QUrl>

#include "commandsupport.h"
#include "fakerecordwindow.h"
#include "marc/baseparam.h"
#include "marc/paperfieldmap.h"
#include "shell/frmbmlogo.h"
#include "shell/logincheck.h"
#include "shell/newschannels.h"
#include "support/testenv.h"

using cmdtest::CommandFixture;
using orvelt::test::ScriptedPrompter;

namespace {
using Tools = CommandFixture;
}

TEST_F(Tools, TheBrowserOpensAtTheSelectionTheStoredAddressOrTheServer) {
  // Parameter 2 holds the server's address, the last resort when neither a selection nor a stored
  // address is there.
  g_arrSysPara = cmdtest::twoColumns("sys_para_code", "sys_para_value",
                                     {{"1", "Lib"}, {"2", "http://server.example"}});
  struct Case {
    const char *stored;     // setting IEAddress
    bool recordWindow;      // a record window is active
    const char *selection;  // its selected subfield's content
    const char *expected;
  };
  // The order of preference is the selected subfield of an active record window, then the stored
  // address, then the server. The last case has a window with an empty selection and falls through
  // to the stored address.
  const Case cases[] = {
      {"", false, "", "http://server.example"},
      {"http://stored.example/a", false, "", "http://stored.example/a"},
      {"http://stored.example/a", true, "http://picked.example/b", "http://picked.example/b"},
      {"", true, "", "http://server.example"},
      {"http://stored.example/a", true, "", "http://stored.example/a"},
  };
  auto *fake = new FakeRecordWindow;
  QMdiSubWindow *sub = addChild(fake);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    orvelt::saveSetting("Settings", "IEAddress", QString::fromUtf8(c.stored));
    fake->m_strSelSubFieldContent = QString::fromUtf8(c.selection);
    if (c.recordWindow) {
      sub->show();
      w->mdiArea()->setActiveSubWindow(sub);
    } else {
      // One window serves the whole table, so a case without a record window hides it and clears
      // the active one instead of closing it.
      sub->hide();
      w->mdiArea()->setActiveSubWindow(nullptr);
    }
    rec.log.clear();
    w->cmdBar_ItemClick("mnuInternetStartBrowse");
    EXPECT_EQ(rec.log, QStringList{QString("browser:") + c.expected});
  }
  // The toolbar's button is the same command.
  rec.log.clear();
  w->tbToolBar_ButtonClick("InternetBrowser");
  EXPECT_EQ(rec.log.size(), 1);
  // The parameters are global and would otherwise carry over into later tests.
  g_arrSysPara = typSelectResult();
}

TEST(BrowserStandIn, OpensWebAddressesOnlyAndNeverAShell) {
  orvelt::test::resetShellServices();
  QList<QUrl> opened;
  // The opener records the address and reports success, so no real browser is started by this
  // test.
  orvelt::shell::setWebOpener([&](const QUrl &u) {
    opened << u;
    return true;
  });
  ScriptedPrompter::instance().clear();
  for (const char *a : {"https://opac.example/x?y=1", "http://lib.example/"})
    orvelt::ui::remoteWindows().openInternetBrowser(QString::fromLatin1(a));
  // A local file, a program name, a script and an empty address are refused with one box apiece,
  // which makes the four boxes counted below.
  for (const char *a : {"file:///etc/passwd", "calc.exe", "javascript:alert(1)", ""})
    orvelt::ui::remoteWindows().openInternetBrowser(QString::fromLatin1(a));
  EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://opac.example/x?y=1"), QUrl("http://lib.example/")}));
  EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 4);
  // The opener refers to the local list opened, so it is taken out before the test returns.
  orvelt::shell::setWebOpener(nullptr);
  ScriptedPrompter::instance().clear();
}

TEST_F(Tools, RetrospectiveStatusFollowsTheMenuMarkAndARefusalKeepsBoth) {
  auto *fake = new FakeRecordWindow;
  addChild(fake);
  QAction *item = w->menuBarControl()->item("mnuFileCreateItem")->action();
  ASSERT_FALSE(item->isChecked());
  item->trigger();  // the menu flips the mark, then runs the command
  EXPECT_TRUE(g_blnRetroMode);
  EXPECT_TRUE(item->isChecked());
  EXPECT_EQ(fake->calls, QStringList{"CheckCreateItem()"});
  item->trigger();
  EXPECT_FALSE(g_blnRetroMode);
  EXPECT_EQ(fake->calls.size(), 2);

  // Without the right the menu has already flipped the mark when the command runs, so the command
  // has to put it back. The record window is not asked again: its calls stay at two.
  cmdtest::setRights({});
  item->trigger();
  EXPECT_FALSE(g_blnRetroMode);
  EXPECT_FALSE(item->isChecked());
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].contains("2020"));
  EXPECT_EQ(fake->calls.size(), 2);
  // On with the right, then a refusal to turn it off keeps it on.
  cmdtest::setRights({"2020"});
  item->trigger();
  cmdtest::setRights({});
  // The refusal works the same way in the other direction: the mark goes off with the click and
  // comes back on.
  item->trigger();
  EXPECT_TRUE(g_blnRetroMode);
  EXPECT_TRUE(item->isChecked());
  // Without a record window the flag still changes.
  cmdtest::setRights({"2020"});
  w->mdiArea()->closeAllSubWindows();
  item->trigger();
  EXPECT_FALSE(g_blnRetroMode);
}

TEST_F(Tools, TheThesisSearchNeedsItsFieldMap) {
  orvelt::test::TempHome home;
  // Read again after the temporary home is made, so that the parameter folder used below lies
  // inside it.
  ASSERT_EQ(intReadEnvironment(), 0);
  const QString path = strBaseParamFolder() + "Paper_CN.ini";
  // An empty file and a map of one line are both refused; the search opens from two lines on.
  const std::pair<const char *, bool> cases[] = {
      {"", false}, {"200a|title|\r\n", false}, {"200a|title|\r\n701a|author|\r\n", true}};
  for (const auto &[text, opens] : cases) {
    SCOPED_TRACE(text);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    // Closed first so that the text is on disk when the map is loaded from the path.
    f.close();
    intLoadPaperFieldMapFrom(path);
    ScriptedPrompter::instance().clear();
    rec.log.clear();
    w->cmdBar_ItemClick("mnuPaper");
    // Window requests and message boxes are joined into one list, so a size of one shows that the
    // command did one or the other and not both.
    const QStringList outcome = rec.log + boxes();
    ASSERT_EQ(outcome.size(), 1);
    if (opens) {
      EXPECT_TRUE(outcome[0].contains("frmPaperSearch"));
    } else {
      // The message names the folder the file really belongs in.
      EXPECT_EQ(outcome[0], QString::fromUtf8("请先配置") + path + QString::fromUtf8(" 文件"));
    }
  }
  // The window comes through the service its folder provides.
  int shown = 0;
  struct PaperSearch : cmdtest::RemoteWindowsRecorder {
    int &shown;
    PaperSearch(cmdtest::Recorders &r, int &s) : RemoteWindowsRecorder(r), shown(s) {}
    void showPaperSearch() override { ++shown; }
  };
  // The map of two lines from the last case is still loaded, so the command gets as far as the
  // window service.
  orvelt::ui::setRemoteWindows(std::make_unique<PaperSearch>(rec, shown));
  ScriptedPrompter::instance().clear();
  w->cmdBar_ItemClick("mnuPaper");
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(boxes().isEmpty());
  orvelt::test::resetShellServices();
  // Puts a single default entry in place of the two loaded ones, since the map is global.
  g_typPaperFieldMap = QVector<typPaperFieldMap>(1);
}

TEST_F(Tools, ToolbarAndStatusBarSwitchesKeepOneStateEach) {
  // Pending layout work is done first, because the heights measured next are the reference for the
  // checks below.
  QApplication::processEvents();
  QWidget *pic = w->topPanel();
  const int menuHeight = w->menuBarControl()->height();
  const int full = pic->height();
  ASSERT_GT(full, menuHeight);
  QAction *toolbarItem = w->menuBarControl()->item("mnuViewToolbar")->action();
  toolbarItem->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(w->toolBarControl()->isHidden());
  EXPECT_FALSE(toolbarItem->isChecked());
  // With the toolbar hidden the panel shrinks to the menu's height, and it grows back to the
  // measured height when the toolbar returns.
  EXPECT_EQ(pic->height(), w->menuBarControl()->height());
  toolbarItem->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(w->toolBarControl()->isHidden());
  EXPECT_TRUE(toolbarItem->isChecked());
  EXPECT_EQ(pic->height(), full);
  // Run without the menu flipping the mark first: the state still toggles.
  w->mnuViewToolbar_Click();
  // Two direct calls bring the toolbar back to where it was, and the menu mark has to follow
  // although no click flipped it.
  w->mnuViewToolbar_Click();
  EXPECT_FALSE(w->toolBarControl()->isHidden());
  EXPECT_TRUE(toolbarItem->isChecked());

  QAction *statusItem = w->menuBarControl()->item("mnuViewStatusBar")->action();
  statusItem->trigger();
  EXPECT_TRUE(w->statusBar()->isHidden());
  EXPECT_FALSE(statusItem->isChecked());
  // The first switch came from the menu action, which flips its own mark; this one goes through
  // the command by name and has to set the mark itself.
  w->cmdBar_ItemClick("mnuViewStatusBar");
  EXPECT_FALSE(w->statusBar()->isHidden());
  EXPECT_TRUE(statusItem->isChecked());
}

TEST_F(Tools, ChatStartsWithTheXmlArgumentAndSaysWhyItCouldNot) {
  orvelt::saveSetting("Chat", "Program", "/opt/suite/chat/chat");
  g_strWorkerNo = "W7";
  g_strWorkerPwd = "9F86D0";
  w->mnuHelpChat_Click();
  // The program gets one argument, a piece of XML with the worker's number and the password value
  // just as the global holds it.
  EXPECT_EQ(rec.log, QStringList{"start:/opt/suite/chat/chat <PARAM><ID>W7</ID><PASSWORD>9F86D0"
                                 "</PASSWORD><MODULE>E</MODULE></PARAM>"});
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  // From here the recorder reports a failed start, and its text has to reach the box unchanged.
  rec.startError = "No such file or directory";
  w->mnuHelpChat_Click();
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  const auto &box = ScriptedPrompter::instance().asked[0].request;
  EXPECT_EQ(box.text, "No such file or directory");
  EXPECT_EQ(box.title, QString::fromUtf8("提示"));
  EXPECT_EQ(box.icon, orvelt::PromptIcon::Warning);
  g_strWorkerPwd.clear();
}

TEST(ChatStandIn, AProgramThatIsMissingGivesTheSystemsReason) {
  orvelt::test::resetShellServices();
  // startDetached answers with an error text and an empty one means success, so the missing
  // program gives a reason and /bin/true gives none.
  EXPECT_FALSE(orvelt::shell::desktop()
                   .startDetached("/nonexistent/orvelt-chat", {"<PARAM/>"})
                   .isEmpty());
  EXPECT_TRUE(orvelt::shell::desktop().startDetached("/bin/true", {"<PARAM/>"}).isEmpty());
}

TEST_F(Tools, HelpSaysThereIsNoneAndAboutShowsTheAboutFace) {
  w->mnuHelpContents_Click();
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  const auto &box = ScriptedPrompter::instance().asked[0].request;
  EXPECT_EQ(box.text, QString::fromUtf8("无法显示帮助目录，该工程没有相关联的帮助。"));
  EXPECT_EQ(box.title, w->windowTitle());
  EXPECT_EQ(box.icon, orvelt::PromptIcon::Information);

  w->cmdBar_ItemClick("mnuHelpAbout");
  auto *about = w->findChild<frmBMLogo *>();
  ASSERT_TRUE(about);
  EXPECT_EQ(about->mode(), QString::fromUtf8("关于"));
  // The about face is a child of the main window, which is how it was found, yet it stands as a
  // window of its own and does not block the main one.
  EXPECT_TRUE(about->isWindow());
  EXPECT_FALSE(about->isModal());
}

TEST_F(Tools, AReloginShowsTheWorkerOnlyWhenItSucceeded) {
  g_arrSysPara = cmdtest::twoColumns("sys_para_code", "sys_para_value", {{"1", "Lib"}});
  const QString before = w->statusPanelText();
  w->cmdBar_ItemClick("mnuLogin");
  // reloginOk has not been set yet, so this login fails and the panel must not change.
  EXPECT_EQ(w->statusPanelText(), before);
  rec.reloginOk = true;
  g_strWorkerNo = "W2";
  w->tbToolBar_ButtonClick("Login");
  EXPECT_EQ(w->statusPanelText(), "Lib - W2");
  g_arrSysPara = typSelectResult();
}
