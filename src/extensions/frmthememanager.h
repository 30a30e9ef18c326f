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

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

#include "extensions/core/unzip.h"
#include "extensions/progressstrip.h"
#include "platform/ui/keyedbars.h"

class cTheme;

class frmThemeManager : public QDialog {
  Q_OBJECT
 public:
  explicit frmThemeManager(QWidget *parent = nullptr);
  ~frmThemeManager() override;

  QTreeWidget *tvTree;
  orvelt::ui::ImageList ilsTree;
  QWidget *picInfo;
  QLabel *lblVersion, *lblDesc;
  QWidget *picShow;
  QLabel *imgShow;
  QLabel *imgDefault;
  QToolBar *tbStandard;
  ProgressStrip *picProcess;
  QLabel *lblGetOther;
  QLabel *imgCorner;

  // The tool-bar button of the key ("Install", "UnInstall", "Upgrade",
  // "Apply").
  QAction *button(const QString &key) const;

  void subLoadThemeTree();
  void tbStandard_ButtonClick(const QString &key);
  void tvTree_NodeClick(QTreeWidgetItem *node);
  void lblGetOther_Click();
  void subInstallTheme();
  void subUninstallTheme();
  void subApplyTheme();
  void subShowProgress();
  void subHideProgress();

  // The node of the key, or null.
  QTreeWidgetItem *node(const QString &key) const;

 protected:
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QTreeWidgetItem *addNode(const cTheme &theme);
  void setNodeImage(QTreeWidgetItem *node, const QString &imageKey);
  std::shared_ptr<cTheme> themeOf(QTreeWidgetItem *node) const;
  void disableThemeButtons();
  // Moves one staged theme folder into place; false after its message.
  bool installStaged(const QString &staging, const QString &folder);

  cUnzip *m_cUnzip = nullptr;
};
