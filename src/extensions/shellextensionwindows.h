#pragma once
// The extensions' windows as the main window and the login window reach
// them.

#include "common/ui/extensionwindows.h"

namespace orvelt::extensions {

class ShellExtensionWindows : public ui::ExtensionWindows {
 public:
  void openAddinManager(QWidget *mainWindow) override;
  void openThemeManager(QWidget *mainWindow) override;
  bool applyTheme(cTheme &theme) override;
  void openNewsManager(QWidget *mainWindow) override;
  void runUpdater(const QString &module, QWidget *owner, const QString &workerNo,
                  const QString &workerPassword) override;
  void showLicence(QWidget *owner) override;
  void showLastUpdating(QWidget *owner) override;
};

}  // namespace orvelt::extensions
