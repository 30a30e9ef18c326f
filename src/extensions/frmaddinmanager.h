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

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>

#include "extensions/core/unzip.h"
#include "extensions/progressstrip.h"
#include "platform/ui/keyedbars.h"

class cAddin;

class frmAddinManager : public QDialog {
  Q_OBJECT
 public:
  explicit frmAddinManager(QWidget *parent = nullptr);
  ~frmAddinManager() override;

  QTreeWidget *tvTree;
  orvelt::ui::ImageList ilsTree;
  QWidget *picInfo;
  QLabel *lblVersion, *lblProvider, *lblDesc;
  QWidget *picShow;
  QLabel *imgShow;
  QToolBar *tbStandard;
  ProgressStrip *picProcess;
  QLabel *lblGetOther;
  QLabel *imgCorner;

  // The tool-bar button of the key ("Install", "UnInstall", "Upgrade",
  // "Option").
  QAction *button(const QString &key) const;

  void subLoadAddinTree();
  void tbStandard_ButtonClick(const QString &key);
  void tvTree_NodeClick(QTreeWidgetItem *node);
  void lblGetOther_Click();
  void subInstallAddin();
  void subUninstallAddin();
  void subRunAddinOption();
  void subShowProgress();
  void subHideProgress();

  // The node of the key, or null.
  QTreeWidgetItem *node(const QString &key) const;

 protected:
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QTreeWidgetItem *addNode(const cAddin &addin, bool first = false);
  void setNodeImage(QTreeWidgetItem *node, const QString &imageKey);
  cAddin *addinOf(QTreeWidgetItem *node) const;
  // Moves one staged add-in folder into place; false after its message.
  bool installStaged(const QString &staging, const QString &folder);

  cUnzip *m_cUnzip = nullptr;
};

namespace orvelt::extensions {
// The title the status texts name: "此插件将在您下次运行 [编目] 时启用".
QString addinProgramTitle();
}  // namespace orvelt::extensions
