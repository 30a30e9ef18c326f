#pragma once
// frmAddinManager ("插件管理器"): the installed add-ins of g_objAddins in a
// tree, installing new ones from .hpz packages (active at the next start),
// marking one for removal at exit and running an add-in's option shortcut.
//
// A package is refused whole ("插件文件无效！") when it holds no addin.xml,
// one at its root, or an entry that may not be extracted (cUnzip's path
// rules). It is unpacked into a staging folder inside the add-ins folder;
// each add-in folder then moves into place only when its name is free and
// its id is not installed, else its staged copy is dropped and the failure
// shown. The staging folder always goes.

#include <QLabel>
#include <QTreeWidget>

#include "extensions/packagemanager.h"

class cAddin;

class frmAddinManager : public PackageManagerWindow {
  Q_OBJECT
 public:
  explicit frmAddinManager(QWidget *parent = nullptr);

  QLabel *lblProvider;

  void subLoadAddinTree();
  // The keys of the tool-bar buttons: "Install", "UnInstall", "Upgrade", "Option".
  void tbStandard_ButtonClick(const QString &key) override;
  void tvTree_NodeClick(QTreeWidgetItem *node) override;
  void subInstallAddin();
  void subUninstallAddin();
  void subRunAddinOption();

 private:
  QTreeWidgetItem *addNode(const cAddin &addin, bool first = false);
  cAddin *addinOf(QTreeWidgetItem *node) const;
  // Moves one staged add-in folder into place; false after its message.
  bool installStaged(const QString &staging, const QString &folder);
};

namespace orvelt::extensions {
// The title the status texts name: "此插件将在您下次运行 [编目] 时启用".
QString addinProgramTitle();
}  // namespace orvelt::extensions
