#pragma once
// The main window as an opener sees it: a shown window of the given size
// whose area takes the child windows, and nothing else (no menu, no status
// text). Installed as the main window's services while it lives.

#include <QMainWindow>
#include <QMdiArea>
#include <QSize>

#include "common/ui/mainwindowservices.h"
#include "common/windowregistry.h"

namespace orvelt::test {

class AreaMainWindow : public orvelt::ui::MainWindowServices {
 public:
  explicit AreaMainWindow(QSize size) {
    window.setCentralWidget(area = new QMdiArea);
    window.resize(size);
    window.show();
    orvelt::ui::setMainWindowServices(this);
  }
  ~AreaMainWindow() override { orvelt::ui::setMainWindowServices(nullptr); }
  AreaMainWindow(const AreaMainWindow &) = delete;
  AreaMainWindow &operator=(const AreaMainWindow &) = delete;

  void SetStatus(short, const QString &) override {}
  void SetStatusBar(const QString &) override {}
  QString GetHtml(const QString &) override { return {}; }
  QMdiArea *mdiArea() const override { return area; }
  void addWindow(QObject *w) override { orvelt::WindowRegistry::add(w); }
  bool blnMaxWindowsReached() override { return false; }
  bool menuItemEnabled(const QString &) const override { return false; }
  void setMenuItemEnabled(const QString &, bool) override {}
  bool menuItemChecked(const QString &) const override { return false; }
  void setMenuItemChecked(const QString &, bool) override {}
  bool toolButtonEnabled(const QString &) const override { return false; }
  void setToolButtonEnabled(const QString &, bool) override {}

  QMainWindow window;
  QMdiArea *area = nullptr;
};

}  // namespace orvelt::test
