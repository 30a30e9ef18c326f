#pragma once
// frmHelp: the help books of one module (m_strModuleID) in a contents tree
// beside a browser, with back, forward, the contents pane's toggle and
// printing. Nothing in the program opens it; a caller sets m_strModuleID
// and shows it, and it loads (caption, contents, start page) when first
// shown.

#include <QAction>
#include <QLabel>
#include <QSizeGrip>
#include <QSplitter>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include "extensions/core/helpbooks.h"
#include "platform/ui/keyedbars.h"

class frmHelp : public QWidget {
  Q_OBJECT
 public:
  explicit frmHelp(QWidget *parent = nullptr);

  // The module code ("bm"); read once, when the window loads.
  QString m_strModuleID;

  QTabBar *tbsHelp;
  QWidget *picBack;
  QWidget *picHead;
  QLabel *Label1;
  QToolButton *imgClose;
  QTreeWidget *tvHelp;
  QSplitter *imgSplitter;  // its rubber band is the grey bar of a drag
  QToolBar *tbStandard;
  QWidget *picBrowse;
  QTextBrowser *wbHelp;
  QSizeGrip *imgCorner;
  orvelt::ui::ImageList ilsMain;

  // The tool-bar button of a key ("Prev", "Next", "Cata", "Search", "Print",
  // "Upgrade").
  QAction *button(const QString &key) const;

  // Caption, contents and start page; runs once, when first shown.
  void Form_Load();
  void tbStandard_ButtonClick(const QString &key);
  void imgClose_Click();
  void tvHelp_NodeClick(QTreeWidgetItem *node);

  // The tree node of a key (books and chapters); null when none has it.
  QTreeWidgetItem *node(const QString &key) const;
  // What the last load read.
  const orvelt::extensions::HelpContents &contents() const { return m_contents; }
  // The help start page's address; "" when the setting HelpSite is empty.
  static QString strStartPage();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void subShowContents(bool shown);
  void subFillTree();

  QWidget *m_contentsPane;
  bool m_loaded = false;
  orvelt::extensions::HelpContents m_contents;
  QHash<QString, QTreeWidgetItem *> m_nodes;
};
