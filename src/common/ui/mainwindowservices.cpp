/*
 * Gives child windows one place to reach the main window's services, whether or not any are
 * installed. mainWindowServices looks at s_installed on every call, so installing or removing
 * takes effect at once for callers that ask anew; a reference kept from before does not follow.
 */
#include "common/ui/mainwindowservices.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

#include "common/pagefetch.h"
#include "common/windowglobals.h"
#include "common/windowregistry.h"

namespace orvelt::ui {

namespace {

class StandIn final : public MainWindowServices {
 public:
  void SetStatus(short ID, const QString &strContent) override {
    g_intStatusId = ID;
    g_strStatusText = strContent;
  }
  void SetStatusBar(const QString &) override {}
  QString GetHtml(const QString &strHtmlAddress) override {
    // A failed fetch gives an empty string even if it brought some text.
    const FetchResult r = fetchPage(strHtmlAddress);
    return r.ok ? r.text : QString();
  }
  QMdiArea *mdiArea() const override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *mw = qobject_cast<QMainWindow *>(w))
        if (auto *area = qobject_cast<QMdiArea *>(mw->centralWidget())) return area;
    return nullptr;
  }
  void addWindow(QObject *window) override { WindowRegistry::add(window); }
  // The leading :: reaches the global function; without it the method would call itself without
  // end.
  bool blnMaxWindowsReached() override { return ::blnMaxWindowsReached(); }
  bool menuItemEnabled(const QString &) const override { return false; }
  void setMenuItemEnabled(const QString &, bool) override {}
  bool menuItemChecked(const QString &) const override { return false; }
  void setMenuItemChecked(const QString &, bool) override {}
  bool toolButtonEnabled(const QString &) const override { return false; }
  void setToolButtonEnabled(const QString &, bool) override {}
};

MainWindowServices *s_installed = nullptr;

}  // namespace

MainWindowServices &mainWindowServices() {
  static StandIn standIn;
  return s_installed ? *s_installed : standIn;
}

void setMainWindowServices(MainWindowServices *services) {
  // The pointer is borrowed: it is not deleted here, and must be replaced or set to null before
  // its object goes.
  s_installed = services;
}

MainWindowServices *installedMainWindowServices() {
  return s_installed;
}

}  // namespace orvelt::ui
