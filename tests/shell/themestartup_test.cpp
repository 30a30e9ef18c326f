// The main window's theme at start-up and exit: the remembered theme (or
// else the first) loaded and applied to the windows open then, its id saved
// at exit; with no themes the remembered id goes back unchanged. With
// ORVELT_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) the main
// window is saved there before and after a theme.

#include <gtest/gtest.h>

#include <QTest>

#include "common/environment.h"
#include "common/settingsregistry.h"
#include "extensions/addinfixtures.h"
#include "extensions/core/theme.h"
#include "extensions/open.h"
#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/shellneighbours.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

class ThemeStartup : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    orvelt::userSettings()->clear();
    orvelt::shell::resetNeighbours();
    orvelt::shell::neighbours().applyTheme = [this](cTheme &t) {
      applied << t.ID + ":" + QString::number(t.entries().size());
      return orvelt::extensions::applyThemeToOpenWindows(t);
    };
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    orvelt::shell::resetNeighbours();
    ScriptedPrompter::instance().clear();
    g_arrPath.clear();
  }
  // A theme that colours the main window's menu bar (member 0 of its
  // array) and tool bar.
  void theme(const QString &folder, const QString &id, const QString &rgb) {
    QString controls;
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
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w.close();
  }
  void shoot(QWidget &w, const QString &name) {
    const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      EXPECT_TRUE(w.grab().save(dir + "/" + name));
    }
  }
  // Whether most of the bar is painted in the colour.
  static bool paintedIn(QWidget *bar, const QColor &c) {
    const QImage shot = bar->grab().toImage();
    qint64 same = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) same += shot.pixelColor(x, y) == c;
    return same * 2 > qint64(shot.width()) * shot.height();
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
  ASSERT_TRUE(g_objThemes);
  EXPECT_EQ(g_objThemes->Path, m_home.file("themes"));
  shoot(w, "mainwindow-before-theme.png");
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
    QColor colour;
  };
  for (const Case &c : {Case{"gone", "first", QColor(200, 40, 40)},
                        Case{"SECOND", "Second", QColor(40, 40, 200)}}) {
    SCOPED_TRACE(c.stored);
    applied.clear();
    orvelt::saveSettingValue("StyleID", c.stored);
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.pInitialize();
    EXPECT_EQ(applied, QStringList{QString(c.applied) + ":2"});
    EXPECT_EQ(g_strThemeId, c.applied);
    ASSERT_TRUE(g_objCurTheme);
    EXPECT_EQ(g_objCurTheme->ID, c.applied);
    QApplication::processEvents();
    EXPECT_TRUE(paintedIn(w.findChild<QWidget *>("cmdBar"), c.colour));
    EXPECT_TRUE(paintedIn(w.findChild<QWidget *>("tbToolBar"), c.colour));
    if (QString(c.stored) == "gone") shoot(w, "mainwindow-after-theme.png");
    closeQuietly(w);
    EXPECT_EQ(storedStyle(), c.applied);
    EXPECT_FALSE(g_objCurTheme);
  }
}
