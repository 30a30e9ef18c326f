/*
 * Builds the address of one of two feedback pages from the site settings and hands it to the web
 * browser. The toolbar actions carry the keys "Send" and "View", which run through
 * tbToolbar_ButtonClick to strFeedbackAddress; a new button needs its key in all three places. The
 * pane is a plain label that shows the address as text.
 */
#include "extensions/frmfeedbackmanager.h"

#include <QAction>
#include <QStyle>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/sitesettings.h"
#include "common/ui/webopener.h"
#include "platform/ui/twips.h"

frmFeedbackManager::frmFeedbackManager(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFeedbackManager"));
  setWindowTitle(QString::fromUtf8("反馈信息管理"));
  resize(orvelt::ui::twipsToPixels(QSize(7830, 7635)));
  tbToolbar = new QToolBar(this);
  tbToolbar->setObjectName(QStringLiteral("tbToolbar"));
  tbToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const struct {
    const char *key, *caption;
    QStyle::StandardPixmap icon;
  } defs[] = {{"Send", "填写反馈单", QStyle::SP_FileDialogNewFolder},
              {"View", "查看回复", QStyle::SP_FileDialogContentsView}};
  for (const auto &d : defs) {
    QAction *a = tbToolbar->addAction(style()->standardIcon(d.icon), QString::fromUtf8(d.caption));
    // Copied into the lambda by value, because it has to outlive this loop round.
    const QString key = QString::fromLatin1(d.key);
    a->setObjectName(key);
    connect(a, &QAction::triggered, this, [this, key] { tbToolbar_ButtonClick(key); });
  }
  wbBrowse = new QLabel(this);
  wbBrowse->setObjectName(QStringLiteral("wbBrowse"));
  wbBrowse->setAlignment(Qt::AlignCenter);
  wbBrowse->setWordWrap(true);
  wbBrowse->setTextInteractionFlags(Qt::TextSelectableByMouse);
  wbBrowse->setStyleSheet(QStringLiteral("background: white"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tbToolbar);
  layout->addWidget(wbBrowse, 1);
}

// Empty for an unknown key or a blank setting. The setting may end with "/" or not: a base ending
// in "app" and the key "View" give "app/FeedbackList.aspx" before the query.
QString frmFeedbackManager::strFeedbackAddress(const QString &key) {
  QString page;
  if (key == QLatin1String("Send"))
    page = QStringLiteral("ReportFeedback.aspx");
  else if (key == QLatin1String("View"))
    page = QStringLiteral("FeedbackList.aspx");
  else
    return {};
  QString base = strSiteSetting(QStringLiteral("FeedbackSite")).trimmed();
  if (base.isEmpty()) return {};
  if (!base.endsWith(u'/')) base += u'/';
  return base + page + QStringLiteral("?mode=1&uid=SYS&uname=SYS");
}

void frmFeedbackManager::tbToolbar_ButtonClick(const QString &key) {
  // Tested first so that an unknown key leaves the address in the pane as it was.
  if (key != QLatin1String("Send") && key != QLatin1String("View")) return;
  const QString address = strFeedbackAddress(key);
  // Set before opening, so the address can still be selected and copied when the browser does not
  // start.
  wbBrowse->setText(address);
  if (!orvelt::ui::openWebAddress(address)) intShowMsg(QString::fromUtf8("E无法打开网址：") + address);
}
