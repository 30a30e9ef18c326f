#pragma once
// What the main window and the login window ask of the extensions: the
// add-in and theme managers, themes applied to the open windows, the news
// centre, the updater, the licence and the release notes. The extensions
// folder provides it.

#include <QString>

#include <memory>

class QWidget;
class cTheme;

namespace orvelt::ui {

class ExtensionWindows {
 public:
  virtual ~ExtensionWindows() = default;
  // The add-in manager (frmAddinManager), modeless, owned by the main
  // window; a second call refills the open one's tree and raises it.
  virtual void openAddinManager(QWidget *mainWindow) = 0;
  // The theme manager (frmThemeManager), the same way.
  virtual void openThemeManager(QWidget *mainWindow) = 0;
  // Applies a loaded theme to the windows open now; false when the walk
  // broke off.
  virtual bool applyTheme(cTheme &theme) = 0;
  // The news centre (frmNewsManager), modeless, owned by the main window:
  // its settings read afresh, the one window raised.
  virtual void openNewsManager(QWidget *mainWindow) = 0;
  // The interactive updater for the module, for the worker and the password
  // the login left, waited for.
  virtual void runUpdater(const QString &module, QWidget *owner, const QString &workerNo,
                          const QString &workerPassword) = 0;
  // The licence viewer of the login window's link "查看最终用户许可协议"
  // and its release notes of "查看最新更新", modal over the owner.
  virtual void showLicence(QWidget *owner) = 0;
  virtual void showLastUpdating(QWidget *owner) = 0;
};

// No extensions: no managers, no theme applied, nothing shown.
class NoExtensionWindows : public ExtensionWindows {
 public:
  void openAddinManager(QWidget *) override {}
  void openThemeManager(QWidget *) override {}
  bool applyTheme(cTheme &) override { return false; }
  void openNewsManager(QWidget *) override {}
  void runUpdater(const QString &, QWidget *, const QString &, const QString &) override {}
  void showLicence(QWidget *) override {}
  void showLastUpdating(QWidget *) override {}
};

ExtensionWindows &extensionWindows();
void setExtensionWindows(std::unique_ptr<ExtensionWindows> provider);

}  // namespace orvelt::ui
