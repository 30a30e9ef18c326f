// The main-window services as child windows see them: a fake installed in
// place of the main window, and the stand-in when there is none.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/ui/mainwindowservices.h"
#include "common/ui/progress.h"
#include "common/windowglobals.h"

using orvelt::ui::MainWindowServices;
using orvelt::ui::mainWindowServices;
using orvelt::ui::setMainWindowServices;

namespace {

// What a test installs in place of the main window: it records the calls.
class FakeMainWindow final : public MainWindowServices {
 public:
  void SetStatus(short ID, const QString &strContent) override {
    calls << QStringLiteral("SetStatus %1 %2").arg(ID).arg(strContent);
  }
  void SetStatusBar(const QString &strStatus) override { calls << "SetStatusBar " + strStatus; }
  QString GetHtml(const QString &strHtmlAddress) override {
    calls << "GetHtml " + strHtmlAddress;
    return QStringLiteral("<html>page</html>");
  }
  QMdiArea *mdiArea() const override { return area; }
  void addWindow(QObject *) override { calls << "addWindow"; }
  bool blnMaxWindowsReached() override { return full; }
  bool menuItemEnabled(const QString &key) const override { return enabled.contains(key); }
  void setMenuItemEnabled(const QString &key, bool on) override {
    if (on)
      enabled.insert(key);
    else
      enabled.remove(key);
  }
  bool menuItemChecked(const QString &) const override { return false; }
  void setMenuItemChecked(const QString &, bool) override {}
  bool toolButtonEnabled(const QString &) const override { return false; }
  void setToolButtonEnabled(const QString &, bool) override {}

  QStringList calls;
  QMdiArea *area = nullptr;
  bool full = false;
  QSet<QString> enabled;
};

}  // namespace

TEST(MainWindowServices, AFakeTakesTheMainWindowsPlaceUntilRemoved) {
  FakeMainWindow fake;
  QMdiArea area;  // not in any main window: only the fake knows it
  fake.area = &area;
  fake.full = true;
  setMainWindowServices(&fake);
  MainWindowServices &s = mainWindowServices();
  EXPECT_EQ(&s, &fake);
  s.SetStatus(0, "0000000042");
  EXPECT_EQ(s.GetHtml("http://127.0.0.1/x"), "<html>page</html>");
  EXPECT_TRUE(s.blnMaxWindowsReached());
  s.setMenuItemEnabled("mnuMarcBrowse", true);
  EXPECT_TRUE(s.menuItemEnabled("mnuMarcBrowse"));
  EXPECT_EQ(fake.calls, (QStringList{"SetStatus 0 0000000042", "GetHtml http://127.0.0.1/x"}));
  {
    // A child window opens in the area the services name.
    clsProgressBar bar;
    bar.setMax(10);
    bar.Show();
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList().first()->widget(), bar.frmRate());
  }
  setMainWindowServices(nullptr);
  EXPECT_NE(&mainWindowServices(), &fake);
  EXPECT_EQ(orvelt::ui::installedMainWindowServices(), nullptr);
}

TEST(MainWindowServices, TheStandInKeepsTheSelectionAndFindsAnMdiArea) {
  setMainWindowServices(nullptr);
  MainWindowServices &s = mainWindowServices();
  s.SetStatus(4, QString::fromUtf8("题名"));
  EXPECT_EQ(g_intStatusId, 4);
  EXPECT_EQ(g_strStatusText, QString::fromUtf8("题名"));
  EXPECT_EQ(s.mdiArea(), nullptr);
  EXPECT_EQ(s.GetHtml("file:///etc/passwd"), "");  // nothing came back
  EXPECT_FALSE(s.menuItemEnabled("mnuMarcBrowse"));
  s.setMenuItemEnabled("mnuMarcBrowse", true);  // no menu: nothing to change
  EXPECT_FALSE(s.menuItemEnabled("mnuMarcBrowse"));
  EXPECT_FALSE(s.blnMaxWindowsReached());
  QMainWindow main;
  auto *area = new QMdiArea;
  main.setCentralWidget(area);
  EXPECT_EQ(s.mdiArea(), area);
  g_intStatusId = 0;
  g_strStatusText.clear();
}
