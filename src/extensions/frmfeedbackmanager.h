#pragma once
// frmFeedbackManager ("反馈信息管理"): the two pages of the feedback web
// application (CFG/Site.ini key FeedbackSite), opened in the browser, which
// alone can run them; the window's pane shows the address opened. Nothing
// of the program opens the window.

#include <QDialog>
#include <QLabel>
#include <QToolBar>

class frmFeedbackManager : public QDialog {
  Q_OBJECT
 public:
  explicit frmFeedbackManager(QWidget *parent = nullptr);

  QToolBar *tbToolbar;
  QLabel *wbBrowse;

  // "Send": the feedback form, "View": the feedback with its replies.
  void tbToolbar_ButtonClick(const QString &key);
  // The page's address: FeedbackSite, the page, "?mode=1&uid=SYS&uname=SYS".
  static QString strFeedbackAddress(const QString &key);
};
