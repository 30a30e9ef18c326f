// The main window as the services child windows call: installed while it
// lives, menu and toolbar state by key, and the reported selection.

#include <gtest/gtest.h>

#include <QMdiArea>

#include "common/ui/mainwindowservices.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"

using orvelt::test::ScriptedPrompter;
using orvelt::ui::mainWindowServices;

namespace {

// The shell services and the prompter outlive a single test, so they are reset at both ends. The
// user settings are cleared at the start, before a window is built, so that values stored earlier
// cannot change the start-up state checked below.
struct MainWindowServicesTest : ::testing::Test {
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
  static void closeQuietly(frmMain &w) {
    // The answer is queued before close(), so a prompt raised during closing finds its reply
    // waiting.
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w.close();
  }
};

}  // namespace

TEST_F(MainWindowServicesTest, TheMainWindowAnswersWhileItLives) {
  {
    frmMain w;
    w.pInitialize();
    orvelt::ui::MainWindowServices &s = mainWindowServices();
    // The cast yields the address of the base part of w, which under multiple inheritance can
    // differ from the address of w itself.
    EXPECT_EQ(&s, static_cast<orvelt::ui::MainWindowServices *>(&w));
    EXPECT_EQ(s.mdiArea(), w.mdiArea());

    // Start-up state as the services read it, then changed through them.
    const struct {
      const char *key;
      bool enabled;
    } items[] = {{"mnuMarcBrowse", false}, {"mnuMarcEditSave", true}};
    // Each item is flipped away from its start-up state, then read from the menu control and again
    // through the services, so a setter that changed just one of the two would fail.
    for (const auto &it : items) {
      EXPECT_EQ(s.menuItemEnabled(it.key), it.enabled) << it.key;
      s.setMenuItemEnabled(it.key, !it.enabled);
      EXPECT_EQ(w.menuBarControl()->item(it.key)->isEnabled(), !it.enabled) << it.key;
      EXPECT_EQ(s.menuItemEnabled(it.key), !it.enabled) << it.key;
    }
    EXPECT_TRUE(s.menuItemChecked("mnuViewBookMark"));
    s.setMenuItemChecked("mnuViewBookMark", false);
    EXPECT_FALSE(w.menuBarControl()->item("mnuViewBookMark")->isChecked());
    EXPECT_FALSE(s.toolButtonEnabled("MarcPaste"));
    s.setToolButtonEnabled("MarcPaste", true);
    EXPECT_TRUE(w.toolBarControl()->button("MarcPaste")->isEnabled());
    // Unknown keys read false and change nothing.
    EXPECT_FALSE(s.menuItemEnabled("mnuNoSuchItem"));
    // The setters return nothing to compare; the calls pass by coming back without a crash.
    s.setMenuItemEnabled("mnuNoSuchItem", true);
    s.setMenuItemChecked("mnuNoSuchItem", true);
    EXPECT_FALSE(s.toolButtonEnabled("NoSuchButton"));
    s.setToolButtonEnabled("NoSuchButton", true);

    s.SetStatus(2, "A0001234");
    EXPECT_EQ(g_intStatusId, 2);
    EXPECT_EQ(g_strStatusText, "A0001234");
    closeQuietly(w);
  }
  // The end of the block destroyed w, which must also withdraw the installed pointer.
  // mainWindowServices() still has to return a usable object after that, as the next call shows.
  EXPECT_EQ(orvelt::ui::installedMainWindowServices(), nullptr);
  // The stand-in keeps the selection as well.
  mainWindowServices().SetStatus(0, "0000000012");
  EXPECT_EQ(g_intStatusId, 0);
  EXPECT_EQ(g_strStatusText, "0000000012");
}
