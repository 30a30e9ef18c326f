#pragma once
// frmThemeManager ("主题管理器"): the themes of g_objThemes in a tree, the
// applied one marked "(当前应用主题)"; installing themes from .htz packages,
// removing one and applying another, each at once.
//
// A package is refused whole ("界面主题文件无效！") when it holds no
// theme.xml (any letter case), one at its root or deeper than one folder,
// or an entry that may not be extracted (cUnzip's path rules). It is
// unpacked into a staging folder inside the themes folder; each theme
// folder then moves into place only when its description loads, its name is
// free and its id is not installed. The staging folder always goes. Removal
// deletes only a direct subfolder of the themes folder.

#include <QLabel>
#include <QTreeWidget>

#include <memory>

#include "extensions/packagemanager.h"

class cTheme;

class frmThemeManager : public PackageManagerWindow {
  Q_OBJECT
 public:
  explicit frmThemeManager(QWidget *parent = nullptr);

  QLabel *imgDefault;

  void subLoadThemeTree();
  // The keys of the tool-bar buttons: "Install", "UnInstall", "Upgrade", "Apply".
  void tbStandard_ButtonClick(const QString &key) override;
  void tvTree_NodeClick(QTreeWidgetItem *node) override;
  void subInstallTheme();
  void subUninstallTheme();
  void subApplyTheme();

 private:
  QTreeWidgetItem *addNode(const cTheme &theme);
  std::shared_ptr<cTheme> themeOf(QTreeWidgetItem *node) const;
  void disableThemeButtons();
  // Moves one staged theme folder into place; false after its message.
  bool installStaged(const QString &staging, const QString &folder);
};
