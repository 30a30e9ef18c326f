// A theme through the whole program: the services the program installs,
// the main window's start-up applying the remembered theme to its menu bar
// (member 0 of its control array), tool bar and quick-search strip, and a
// hostile theme that can change only how the window looks. With ORVELT_SCREENSHOT_DIR
// set (under Xvfb, QT_QPA_PLATFORM=xcb) the main window is saved there
// before and after the theme.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QComboBox>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include "common/environment.h"
#include "common/pagefetch.h"
#include "common/settingsregistry.h"
#include "extensions/core/theme.h"
#include "installation.h"
#include "platform/settings.h"
#include "recordwindow/shellrecordwindows.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

// Whether most of the bar is painted in the colour.
bool paintedIn(QWidget *bar, const QColor &c) {
  const QImage shot = bar->grab().toImage();
  qint64 same = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) same += shot.pixelColor(x, y) == c;
  return same * 2 > qint64(shot.width()) * shot.height();
}

void writeTheme(const QString &folder, const QByteArray &xml) {
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile f(folder + "/theme.xml");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(xml);
}

void shoot(QWidget &w, const QString &name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(w.grab().save(dir + "/" + name));
  }
}

}  // namespace

TEST(Themes, TheRememberedThemeRecoloursTheMainWindowsBars) {
  TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  orvelt::userSettings()->clear();
  orvelt::installProgramServices();
  ScriptedPrompter::instance().clear();
  const QColor red(200, 40, 40);
  for (const bool themed : {false, true}) {
    SCOPED_TRACE(themed);
    if (themed)
      writeTheme(home.file("themes/qzui.orvelt.bm.red.1"),
                       "<theme id='red'><Form id='FRMMAIN'><Controls>"
                       "<Control id='cmdBar' index='0'><ApplyParam><Property><Name>BackColor</Name>"
                       "<Type>RGBColor</Type><Value>200,40,40</Value></Property></ApplyParam>"
                       "</Control><Control id='tbToolBar'><ApplyParam><Property><Name>backcolor"
                       "</Name><Type>StrColor</Type><Value>&amp;H2828C8</Value></Property>"
                       "</ApplyParam></Control></Controls></Form></theme>");
    frmMain w;
    w.pInitialize();
    w.resize(1024, 640);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(paintedIn(w.findChild<QWidget *>("cmdBar"), red), themed);
    EXPECT_EQ(paintedIn(w.findChild<QWidget *>("tbToolBar"), red), themed);
    shoot(w, themed ? "mainwindow-after-theme.png" : "mainwindow-before-theme.png");
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w.close();
    EXPECT_EQ(orvelt::storedSettingValue("StyleID").toString(), themed ? "red" : "DefaultTheme");
  }
  orvelt::test::resetShellServices();
  ScriptedPrompter::instance().clear();
  g_arrPath.clear();
}

// Start-up applies the remembered theme once the whole window is built, and
// a theme reaches nothing but the look: the main window's exit command, a
// close, a page fetch and deleting the quick-search box are passed over,
// while the look-only setters apply.
TEST(Themes, AtStartUpAThemeChangesOnlyHowTheMainWindowLooks) {
  TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  orvelt::userSettings()->clear();
  orvelt::installProgramServices();
  // No database in this test: the start-up's column check would ask to
  // reconnect, a question that is not the theme's.
  struct NoColumnCheck : orvelt::recordwindow::ShellRecordWindows {
    bool hasOpacFlagColumn() override { return false; }
  };
  orvelt::ui::setRecordWindows(std::make_unique<NoColumnCheck>());
  ScriptedPrompter::instance().clear();
  // A server that would hold a fetch for as long as it is allowed.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket *s = server.nextPendingConnection()) {
      ++connections;
      s->setParent(&server);
    }
  });
  const int timeout = orvelt::fetchTimeoutMs();
  orvelt::setFetchTimeoutMs(1500);
  const QByteArray page = "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/news";
  const QByteArray call = "<Method><Name>GetHtml</Name><Value>" + page + "</Value></Method>";
  writeTheme(home.file("themes/qzui.orvelt.bm.hostile.1"),
             "<theme id='hostile'><Form id='frmMain'><FormTheme><ApplyParam>" + call + call +
                 "<Method><Name>mnuFileExit_Click</Name></Method>"
                 "<Method><Name>close</Name></Method><Method><Name>deleteLater</Name></Method>"
                 "</ApplyParam></FormTheme><Controls>"
                 "<Control id='txtQuickSearch'><ApplyParam>"
                 "<Method><Name>deleteLater</Name></Method><Method><Name>clear</Name></Method>"
                 "<Method><Name>setPlaceholderText</Name><Value>" +
                 QString::fromUtf8("输入检索词").toUtf8() +
                 "</Value></Method></ApplyParam></Control>"
                 "<Control id='cboQuickSearch'><ApplyParam><Property><Name>ToolTipText</Name>"
                 "<Type>String</Type><Value>" +
                 QString::fromUtf8("检索途径").toUtf8() +
                 "</Value></Property></ApplyParam></Control></Controls></Form></theme>");
  {
    frmMain w;
    w.pInitialize();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
    EXPECT_TRUE(w.isVisible());
    QPointer<QLineEdit> box = w.findChild<QLineEdit *>("txtQuickSearch");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->placeholderText(), QString::fromUtf8("输入检索词"));
    auto *scope = w.findChild<QComboBox *>("cboQuickSearch");
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->toolTip(), QString::fromUtf8("检索途径"));
    QTest::keyClicks(box, "abc");
    EXPECT_EQ(box->text(), "abc");
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w.close();
  }
  orvelt::setFetchTimeoutMs(timeout);
  orvelt::test::resetShellServices();
  ScriptedPrompter::instance().clear();
  g_arrPath.clear();
}
