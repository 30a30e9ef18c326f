// The main window's theme at start-up and exit: the remembered theme (or
// else the first) loaded and handed to the theme neighbour, its id saved at
// exit; with no themes the remembered id goes back unchanged. What the theme
// does to the main window is tested with the whole program (tests/day).

#include <gtest/gtest.h>

#include <QTest>

#include "common/environment.h"
#include "common/settingsregistry.h"
#include "extensions/addinfixtures.h"
#include "extensions/core/theme.h"
#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

class ThemeStartup : public testing::Test {
 protected:
  void SetUp() override {
    // m_home is a member and already exists here, so the paths read now are those of the temporary
    // home.
    ASSERT_EQ(intReadEnvironment(), 0);
    orvelt::userSettings()->clear();
    orvelt::test::resetShellServices();
    struct ThemeRecorder : orvelt::ui::NoExtensionWindows {
      QStringList &applied;
      explicit ThemeRecorder(QStringList &a) : applied(a) {}
      bool applyTheme(cTheme &t) override {
        // The id and the entry count are recorded together, so "Second:2" shows that the theme
        // arrived with both its entries.
        applied << t.ID + ":" + QString::number(t.entries().size());
        return true;
      }
    };
    orvelt::ui::setExtensionWindows(std::make_unique<ThemeRecorder>(applied));
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    // The recorder holds a reference to applied, so the services are reset while that list still
    // exists.
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
    g_arrPath.clear();
  }
  // A theme of two entries for the main window's bars.
  void theme(const QString &folder, const QString &id, const QString &rgb) {
    QString controls;
    // The first name closes the id's quote itself and adds an attribute, which gives a Control
    // with id cmdBar and index 0. One property for each of the two controls makes two entries.
    for (const char *c : {"cmdBar' index='0", "tbToolBar"})
      controls += QString("<Control id='") + c +
                  "'><ApplyParam><Property><Name>BackColor</Name><Type>RGBColor</Type><Value>" +
                  rgb + "</Value></Property></ApplyParam></Control>";
    writeDescription(m_home.file("themes/qzui.orvelt.bm." + folder),
                     "<theme id='" + id + "'><Form id='frmMain'><Controls>" + controls +
                         "</Controls></Form></theme>",
                     "theme.xml");
  }
  static QString storedStyle() { return orvelt::storedSettingValue("StyleID").toString(); }
  void closeQuietly(frmMain &w) {
    // The answer is queued before close, because the box that closing brings up is answered at
    // once.
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w.close();
  }

  TempHome m_home;
  QStringList applied;
};

}  // namespace

TEST_F(ThemeStartup, NoThemesKeepTheRememberedId) {
  orvelt::saveSettingValue("StyleID", "Remembered");
  frmMain w;
  w.pInitialize();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(applied.isEmpty());
  EXPECT_EQ(g_strThemeId, "Remembered");
  EXPECT_FALSE(g_objCurTheme);
  // The theme list exists although it is empty, so the path it looked in can be checked; closing
  // the window drops it.
  ASSERT_TRUE(g_objThemes);
  EXPECT_EQ(g_objThemes->Path, m_home.file("themes"));
  closeQuietly(w);
  EXPECT_EQ(storedStyle(), "Remembered");
  EXPECT_FALSE(g_objThemes);
}

TEST_F(ThemeStartup, TheRememberedOrElseTheFirstThemeIsAppliedAndSaved) {
  theme("a.first", "first", "200,40,40");
  theme("b.second", "Second", "40,40,200");
  struct Case {
    const char *stored;
    const char *applied;
  };
  // "gone" matches no theme and falls back to the first. "SECOND" finds "Second", so case does not
  // matter, and what is saved at exit is the theme's own spelling, not the stored one.
  for (const Case &c : {Case{"gone", "first"}, Case{"SECOND", "Second"}}) {
    SCOPED_TRACE(c.stored);
    applied.clear();
    orvelt::saveSettingValue("StyleID", c.stored);
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The window is shown first and initialised afterwards, the reverse of the test above.
    w.pInitialize();
    EXPECT_EQ(applied, QStringList{QString(c.applied) + ":2"});
    EXPECT_EQ(g_strThemeId, c.applied);
    ASSERT_TRUE(g_objCurTheme);
    EXPECT_EQ(g_objCurTheme->ID, c.applied);
    closeQuietly(w);
    EXPECT_EQ(storedStyle(), c.applied);
    EXPECT_FALSE(g_objCurTheme);
  }
}
