#pragma once
// The window the add-in and theme managers share: a tool bar of commands,
// the installed packages in a tree, the chosen one's details beside its
// picture, the progress strip over the tree while a package unpacks, and
// the link to more packages (Site/MakerAddress). The managers fill the tree
// and answer the commands.

#include <QAction>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QSize>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include <vector>

#include "extensions/core/unzip.h"
#include "extensions/progressstrip.h"
#include "platform/prompter.h"
#include "platform/ui/keyedbars.h"

class PackageManagerWindow : public QDialog {
  Q_OBJECT
 public:
  struct Command {
    const char *key, *caption;
    QStyle::StandardPixmap icon;
    QKeySequence shortcut;
  };
  // A caption and the value label beside it, the label named.
  struct InfoRow {
    const char *caption, *name;
  };
  ~PackageManagerWindow() override;

  QTreeWidget *tvTree;
  orvelt::ui::ImageList ilsTree;
  QWidget *picInfo;
  QLabel *lblVersion, *lblDesc;
  QWidget *picShow;
  QLabel *imgShow;
  QToolBar *tbStandard;
  ProgressStrip *picProcess;
  QLabel *lblGetOther;
  QLabel *imgCorner;

  // The tool-bar button of the key.
  QAction *button(const QString &key) const;
  // The node of the key, or null.
  QTreeWidgetItem *node(const QString &key) const;

  virtual void tbStandard_ButtonClick(const QString &key) = 0;
  virtual void tvTree_NodeClick(QTreeWidgetItem *node) = 0;
  void lblGetOther_Click();
  // A placeholder node heads the tree while the strip runs over it.
  void subShowProgress();
  void subHideProgress();

  static orvelt::PromptAnswer ask(orvelt::PromptIcon icon, const QString &title,
                                  const QString &text,
                                  orvelt::PromptButtons buttons = orvelt::PromptButtons::Ok);
  static void showFailure(const QString &text);

 protected:
  PackageManagerWindow(QWidget *parent, const QString &name, const QString &title,
                       const std::vector<Command> &commands, const std::vector<InfoRow> &info,
                       const QString &moreText, QSize twips);

  static constexpr int kKeyRole = Qt::UserRole;
  static constexpr int kImageRole = Qt::UserRole + 1;
  static const QString kDefault;  // the placeholder's key and the default image

  void setNodeImage(QTreeWidgetItem *node, const QString &imageKey);
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Not while a package unpacks: the unpacking runs on this window's cUnzip.
  void closeEvent(QCloseEvent *event) override;

  // Lists the package file for an install: true when it can be read, holds
  // nothing unsafe and has its description config in first-level folders
  // only (their names in *folders); otherwise *why says what is wrong.
  bool listPackage(const QString &file, const QString &config, QStringList *folders,
                   QString *why);
  // Unpacks the listed package into the folder (folder names kept) under a
  // progress window that can cancel it; false when it did not unpack, and
  // then nothing of it stays in the folder. A failure other than a cancel
  // is shown as failureText, the package and the reason.
  bool unpackPackage(const QString &folder, const QString &failureText);

  cUnzip *m_cUnzip = nullptr;
  bool m_unpacking = false;
};
