#pragma once
// frmNewsManager ("消息管理器"): the notices for the library staff kept in
// the news folder, listed with their read marks; text notices shown in the
// window, links opened in the browser, pages shown from their folder's
// index.htm. Check asks every channel of g_varNewsChannels for the notices
// since the last news time, stores the new ones and fetches their pages.
//
// A notice whose NewsID is not one safe folder name, or is listed already,
// is skipped; the notices after it are still read.

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

#include "extensions/core/httpdownload.h"
#include "extensions/core/news.h"
#include "extensions/progressstrip.h"
#include "platform/ui/keyedbars.h"

class frmNewsManager : public QDialog {
  Q_OBJECT
 public:
  explicit frmNewsManager(QWidget *parent = nullptr);
  ~frmNewsManager() override;

  QTreeWidget *lvTree;
  orvelt::ui::ImageList ilsIcon;
  QWidget *picInfo;
  QLabel *lblIssue, *lblTime, *lblSubject;
  QStackedWidget *picNews;
  QPlainTextEdit *txtNews;
  QTextBrowser *wbNews;
  QToolBar *tbStandard;
  ProgressStrip *picProcess;
  QTimer *tmReaded;
  cHttpDownload *m_CheckNews;
  cHttpDownload *m_HttpDownload;

  QList<typNewsItem> m_arrNews;
  int m_lngCheckCycle = 0;
  int m_lngTimeout = 0;
  QString m_strLastNewsTime;

  // The settings of InfoCenter/setting.ini; false when missing or stopped.
  bool intLoadNewsSetting();
  void subSaveNewsSetting();
  void ShowOption() {}

  QAction *button(const QString &key) const;
  void tbStandard_ButtonClick(const QString &key);
  void subLoadStoredNews();
  void lvTree_ItemClick(QTreeWidgetItem *item);
  void lvTree_ColumnClick();
  void tmReaded_Timer();
  void subDeleteCheckedNews();
  void subCheckNews();
  void subProcessCheckReplies();
  // The list item of a NewsID, or null.
  QTreeWidgetItem *newsItem(const QString &newsId) const;
  // "Readed" or "UnReaded".
  QString imageOf(QTreeWidgetItem *item) const;
  bool allChecked() const { return m_headerChecked; }

  // The clock of the default last news time; null restores the local one.
  static void setNewsClock(std::function<QDateTime()> clock);

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void subAddNewsItem(const typNewsItem &item, bool select = true);
  void subParseNewsReply(const QString &file, bool gbkText);
  void setImage(QTreeWidgetItem *item, const QString &key);
  void showFirst();
  void clearShown();
  const typNewsItem *GetNewsByID(const QString &id) const;
  QHash<QString, QTreeWidgetItem *> m_items;  // by NewsID
  bool m_headerChecked = false;
  bool m_checkAsync = false;
};

namespace orvelt::extensions {

// The main window's command: reads the settings, then shows the one news
// centre modeless over mainWindow (made on first use).
void openNewsManager(QWidget *mainWindow);
frmNewsManager *openedNewsManager();

}  // namespace orvelt::extensions
