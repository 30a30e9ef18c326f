/*
 * Runs a modeless window with a tree of notices and the chosen notice beside it. Stored notices
 * load when the window is built. A check has two stages: m_CheckNews fetches one reply file per
 * channel, subProcessCheckReplies turns the files into saved notices, and m_HttpDownload then
 * fetches the pages of web notices. m_arrNews holds the data, while m_items finds the tree row of
 * an id and keeps duplicates out. Settings are read after construction, by openNewsManager, and a
 * check uses their timeout and last news time.
 */
#include "extensions/frmnewsmanager.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/ui/webopener.h"
#include "extensions/core/utility.h"
#include "platform/gbk.h"
#include "platform/prompter.h"
#include "platform/ui/twips.h"

using namespace orvelt::extensions;

namespace {

const QString kReaded = QStringLiteral("Readed");
const QString kUnReaded = QStringLiteral("UnReaded");
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole;

// Holds a replacement clock for intLoadNewsSetting; while it is empty, the system time is used.
// Returning a reference lets setNewsClock assign to the same object.
std::function<QDateTime()> &newsClock() {
  static std::function<QDateTime()> clock;
  return clock;
}

// The type letter follows the icon: Q for a question, W for anything else. With OkCancel the
// default answer is Cancel, so taking the default neither deletes notices nor breaks off a
// download.
orvelt::PromptAnswer ask(orvelt::PromptIcon icon, const QString &title, const QString &text,
                         orvelt::PromptButtons buttons = orvelt::PromptButtons::Ok) {
  orvelt::PromptRequest r;
  r.type = icon == orvelt::PromptIcon::Question ? u'Q' : u'W';
  r.icon = icon;
  r.title = title;
  r.text = text;
  r.buttons = buttons;
  r.defaultAnswer = buttons == orvelt::PromptButtons::OkCancel ? orvelt::AnswerCancel
                                                               : orvelt::AnswerOk;
  return orvelt::prompter().ask(r);
}

// The pointer turns null by itself when the window is deleted, after a close or with its parent,
// and openNewsManager then knows to make a new one.
QPointer<frmNewsManager> &theWindow() {
  static QPointer<frmNewsManager> w;
  return w;
}

}  // namespace

void frmNewsManager::setNewsClock(std::function<QDateTime()> clock) {
  newsClock() = std::move(clock);
}

frmNewsManager::frmNewsManager(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNewsManager"));
  setWindowTitle(QString::fromUtf8("消息管理器"));
  setModal(false);
  resize(orvelt::ui::twipsToPixels(QSize(9000, 6600)));
  // The icons come first because the stored notices loaded at the end of this constructor already
  // use them.
  ilsIcon.add(kReaded, style()->standardIcon(QStyle::SP_DialogApplyButton));
  ilsIcon.add(kUnReaded, style()->standardIcon(QStyle::SP_MessageBoxInformation));
  ilsIcon.add(QStringLiteral("Checked"), style()->standardIcon(QStyle::SP_DialogYesButton));
  ilsIcon.add(QStringLiteral("UnChecked"), style()->standardIcon(QStyle::SP_DialogNoButton));

  lvTree = new QTreeWidget(this);
  lvTree->setObjectName(QStringLiteral("lvTree"));
  lvTree->setColumnCount(1);
  lvTree->setRootIsDecorated(false);
  lvTree->setHeaderLabels({QString::fromUtf8("消息列表")});
  lvTree->header()->setSectionsClickable(true);
  lvTree->setFixedWidth(orvelt::ui::twipsToPixels(3000));
  connect(lvTree, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem *i, int) { lvTree_ItemClick(i); });
  connect(lvTree->header(), &QHeaderView::sectionClicked, this, [this] { lvTree_ColumnClick(); });

  picInfo = new QWidget(this);
  picInfo->setObjectName(QStringLiteral("picInfo"));
  auto *info = new QGridLayout(picInfo);
  info->setContentsMargins(4, 4, 4, 4);
  auto row = [&](const char *caption, QLabel *&value, const char *name, int r) {
    info->addWidget(new QLabel(QString::fromUtf8(caption), picInfo), r, 0);
    value = new QLabel(picInfo);
    value->setObjectName(QString::fromLatin1(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info->addWidget(value, r, 1);
  };
  row("发布：", lblIssue, "lblIssue", 0);
  row("时间：", lblTime, "lblTime", 1);
  row("主题：", lblSubject, "lblSubject", 2);
  info->setColumnStretch(1, 1);

  picNews = new QStackedWidget(this);
  txtNews = new QPlainTextEdit(picNews);
  txtNews->setObjectName(QStringLiteral("txtNews"));
  txtNews->setReadOnly(true);
  wbNews = new QTextBrowser(picNews);
  wbNews->setObjectName(QStringLiteral("wbNews"));
  // Links of a stored page go to the browser, never run here.
  wbNews->setOpenLinks(false);
  connect(wbNews, &QTextBrowser::anchorClicked, this,
          [](const QUrl &url) { orvelt::ui::openWebAddress(url.toString()); });
  picNews->addWidget(txtNews);
  picNews->addWidget(wbNews);

  tbStandard = new QToolBar(this);
  tbStandard->setObjectName(QStringLiteral("tbStandard"));
  tbStandard->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbStandard->setIconSize(QSize(16, 16));
  struct Def {
    const char *key, *caption;
    QStyle::StandardPixmap icon;
    QKeySequence shortcut;
  };
  const Def defs[] = {
      {"Delete", "删除消息", QStyle::SP_TrashIcon, QKeySequence(Qt::Key_Delete)},
      {"Check", "检查更新", QStyle::SP_BrowserReload, QKeySequence(Qt::Key_F5)},
      {"Option", "消息选项", QStyle::SP_FileDialogDetailedView, QKeySequence()},
  };
  for (const Def &d : defs) {
    QAction *a = tbStandard->addAction(style()->standardIcon(d.icon), QString::fromUtf8(d.caption));
    const QString key = QString::fromLatin1(d.key);
    // button() finds the action by this object name, so it has to equal the key.
    a->setObjectName(key);
    a->setShortcut(d.shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, [this, key] { tbStandard_ButtonClick(key); });
  }
  picProcess = new ProgressStrip(this);
  picProcess->setObjectName(QStringLiteral("picProcess"));
  picProcess->stop();

  tmReaded = new QTimer(this);
  tmReaded->setObjectName(QStringLiteral("tmReaded"));
  tmReaded->setInterval(2000);
  connect(tmReaded, &QTimer::timeout, this, &frmNewsManager::tmReaded_Timer);

  // Two queues, since the pages to fetch are known only once the replies have been read.
  m_CheckNews = new cHttpDownload(this);
  m_HttpDownload = new cHttpDownload(this);
  connect(m_CheckNews, &cHttpDownload::StateChanged, this,
          [this](const QString &, int state, int, int) {
            if (state == 8) subProcessCheckReplies();
          });
  // The strip stands for the pages too: it stops when they are all in.
  connect(m_HttpDownload, &cHttpDownload::StateChanged, this,
          [this](const QString &, int state, int, int) {
            if (state == 8) picProcess->stop();
          });

  auto *right = new QVBoxLayout;
  right->addWidget(picInfo);
  right->addWidget(picNews, 1);
  auto *top = new QHBoxLayout;
  top->addWidget(lvTree);
  top->addLayout(right, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(tbStandard);
  bottom->addStretch(1);
  bottom->addWidget(picProcess);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);

  clearShown();
  subLoadStoredNews();
  if (lvTree->topLevelItemCount() > 0) {
    showFirst();
  }
}

// A parent can delete the window without a close, so the queues are stopped here too, before
// QObject deletes them as children. After a normal close this is a second stop.
frmNewsManager::~frmNewsManager() {
  m_CheckNews->StopDownload();
  m_HttpDownload->StopDownload();
}

QAction *frmNewsManager::button(const QString &key) const {
  return findChild<QAction *>(key);
}

void frmNewsManager::tbStandard_ButtonClick(const QString &key) {
  if (key == QLatin1String("Delete"))
    subDeleteCheckedNews();
  else if (key == QLatin1String("Check"))
    subCheckNews();
  else if (key == QLatin1String("Option"))
    ShowOption();
}

// The members go in as starting values and are copied back even when the call returns false.
bool frmNewsManager::intLoadNewsSetting() {
  NewsSettings s{m_lngCheckCycle, m_lngTimeout, m_strLastNewsTime};
  const QDateTime now = newsClock() ? newsClock()() : QDateTime::currentDateTime();
  const bool ok = orvelt::extensions::intLoadNewsSetting(
      strInfoCenterFolder() + QStringLiteral("setting.ini"), s, now);
  m_lngCheckCycle = s.checkCycle;
  m_lngTimeout = s.timeout;
  m_strLastNewsTime = s.lastNewsTime;
  return ok;
}

void frmNewsManager::subSaveNewsSetting() {
  NewsSettings s{m_lngCheckCycle, m_lngTimeout, m_strLastNewsTime};
  orvelt::extensions::subSaveNewsSetting(strInfoCenterFolder() + QStringLiteral("setting.ini"), s);
}

// The key is stored beside the icon because a QIcon cannot be turned back into its key; imageOf
// reads it to tell unread notices.
void frmNewsManager::setImage(QTreeWidgetItem *item, const QString &key) {
  item->setData(0, kImageRole, key);
  item->setIcon(0, ilsIcon.icon(key));
}

QString frmNewsManager::imageOf(QTreeWidgetItem *item) const {
  return item ? item->data(0, kImageRole).toString() : QString();
}

// An id already in the tree is skipped, so the first of two stored notices with the same id wins.
void frmNewsManager::subLoadStoredNews() {
  m_headerChecked = false;
  lvTree->headerItem()->setIcon(0, ilsIcon.icon(QStringLiteral("UnChecked")));
  for (typNewsItem &item : loadStoredNews(strNewsFolder())) {
    if (newsItem(item.NewsID)) continue;
    m_arrNews << item;
    subAddNewsItem(item, false);
  }
}

// lvTree owns the new item and m_items keeps a plain pointer to it, so code that deletes an item
// must remove its entry as well. Id 57 is stored as K57, and readers drop the K with mid(1).
void frmNewsManager::subAddNewsItem(const typNewsItem &n, bool select) {
  auto *item = new QTreeWidgetItem(lvTree, {n.Subject});
  m_items.insert(n.NewsID, item);
  item->setData(0, kKeyRole, QStringLiteral("K") + n.NewsID);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Unchecked);
  setImage(item, n.Readed ? kReaded : kUnReaded);
  if (select) lvTree->setCurrentItem(item);
}

QTreeWidgetItem *frmNewsManager::newsItem(const QString &newsId) const {
  return m_items.value(newsId);
}

// The pointer leads into m_arrNews and holds only until that list changes; lvTree_ItemClick copies
// the notice at once.
const typNewsItem *frmNewsManager::GetNewsByID(const QString &id) const {
  for (const typNewsItem &n : m_arrNews)
    if (n.NewsID == id) return &n;
  return nullptr;
}

void frmNewsManager::clearShown() {
  lblIssue->clear();
  lblTime->clear();
  lblSubject->clear();
  txtNews->clear();
  picNews->setCurrentWidget(txtNews);
}

// Needs at least one notice, which both callers check. lvTree_ItemClick is called directly because
// making an item current raises no itemClicked.
void frmNewsManager::showFirst() {
  QTreeWidgetItem *first = lvTree->topLevelItem(0);
  lvTree_ItemClick(first);
  lvTree->setCurrentItem(first);
  lvTree->setFocus();
}

void frmNewsManager::lvTree_ItemClick(QTreeWidgetItem *item) {
  if (!item) return;
  // Starting a running timer restarts it, so an unread notice gets its full two seconds.
  if (imageOf(item) == kUnReaded) tmReaded->start();
  const typNewsItem *found = GetNewsByID(item->data(0, kKeyRole).toString().mid(1));
  // An id that is not found falls back to a default-built notice, so the lines below need no null
  // check.
  const typNewsItem n = found ? *found : typNewsItem();
  lblIssue->setText(n.IssueOrgName);
  lblTime->setText(n.IssueTime);
  lblSubject->setText(n.Subject);
  if (n.NewsType == QLatin1String("T")) {
    txtNews->setPlainText(n.Content);
    picNews->setCurrentWidget(txtNews);
  } else if (n.NewsType == QLatin1String("L")) {
    orvelt::ui::openWebAddress(n.Content);
  } else if (n.NewsType == QLatin1String("W") && blnSafeNewsId(n.NewsID)) {
    // The page was saved in GBK by the page queue; it is read back so.
    const QString folder = strNewsFolder() + n.NewsID;
    QFile f(folder + QStringLiteral("/index.htm"));
    // Relative links to images and styles are looked up in the notice's own folder, so the path is
    // set before the page. A page file that cannot be opened shows as an empty page.
    wbNews->setSearchPaths({folder});
    wbNews->setHtml(f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString());
    picNews->setCurrentWidget(wbNews);
  }
}

// Marks the item that is current when the two seconds are up, so a notice left sooner for another
// stays unread. Asking the tree now, with no pointer kept, means a row deleted meanwhile is not
// touched. The stop makes each start fire once.
void frmNewsManager::tmReaded_Timer() {
  if (QTreeWidgetItem *item = lvTree->currentItem()) setImage(item, kReaded);
  tmReaded->stop();
}

// The header's own flag decides, not the items' ticks: one click ticks all, the next unticks all,
// whatever was set singly.
void frmNewsManager::lvTree_ColumnClick() {
  m_headerChecked = !m_headerChecked;
  lvTree->headerItem()->setIcon(
      0, ilsIcon.icon(m_headerChecked ? QStringLiteral("Checked") : QStringLiteral("UnChecked")));
  for (int i = 0; i < lvTree->topLevelItemCount(); ++i)
    lvTree->topLevelItem(i)->setCheckState(0, m_headerChecked ? Qt::Checked : Qt::Unchecked);
}

void frmNewsManager::subDeleteCheckedNews() {
  if (ask(orvelt::PromptIcon::Question, QString::fromUtf8("删除消息"),
          QString::fromUtf8("是否确定删除您所选择的消息？"),
          orvelt::PromptButtons::OkCancel) != orvelt::AnswerOk)
    return;
  const QString root = strNewsFolder();
  // The index moves on only past an unticked item. With the second of three ticked, deleting it at
  // index 1 brings the third to index 1, where it is looked at next.
  for (int i = 0; i < lvTree->topLevelItemCount();) {
    QTreeWidgetItem *item = lvTree->topLevelItem(i);
    if (item->checkState(0) != Qt::Checked) {
      ++i;
      continue;
    }
    const QString id = item->data(0, kKeyRole).toString().mid(1);
    // The id serves as a folder name, so the folder is deleted only if blnSafeNewsId accepts it;
    // the row goes in either case.
    if (blnSafeNewsId(id)) blnDeleteFolder(root + id, true, root);
    // The entry goes along with the item, or newsItem would return a deleted pointer.
    m_items.remove(id);
    delete item;
  }
  if (lvTree->topLevelItemCount() == 0)
    clearShown();
  else
    showFirst();
}

void frmNewsManager::subCheckNews() {
  m_CheckNews->StopDownload();
  m_CheckNews->Clear();
  m_CheckNews->Init();
  if (g_varNewsChannels.lngRecordCount <= 0) {
    ask(orvelt::PromptIcon::Warning, QString::fromUtf8("提示"),
        QString::fromUtf8("没有设定消息频道！"));
    return;
  }
  const QString folder = strNewsFolder();
  intCreateFolderPath(folder);
  // Kept in a member because subProcessCheckReplies later passes it on as gbkText, and by then the
  // settings may have been read again. A timeout of 0 makes it false.
  m_checkAsync = m_lngTimeout != 0;
  for (int r = 0; r < g_varNewsChannels.lngRecordCount; ++r) {
    const QString key = g_varNewsChannels.value(0, r).toString();
    // The key names the channel's reply file in the news folder.
    if (!blnSafeNewsId(key)) continue;
    // Field 0 is the channel's key and field 2 its address; key A1 gives the file tmpA1.tmp.
    m_CheckNews->AddHttpDownload(
        key, strCheckNewsAddress(g_varNewsChannels.value(2, r).toString(), m_strLastNewsTime),
        folder + QStringLiteral("tmp") + key + QStringLiteral(".tmp"), 80, m_checkAsync, 0);
  }
  // The list is empty when each channel key was refused; there is then nothing to fetch and the
  // strip is not started.
  if (m_CheckNews->DownloadListCount() == 0) return;
  m_CheckNews->StartDownload();
  picProcess->start();
}

// The page queue is cleared first because subParseNewsReply adds to it. The reply list counts from
// 1, and each file is deleted once it has been parsed.
void frmNewsManager::subProcessCheckReplies() {
  m_HttpDownload->StopDownload();
  m_HttpDownload->Clear();
  const QString folder = strNewsFolder();
  for (int i = 1; i <= m_CheckNews->DownloadListCount(); ++i) {
    const QString file = m_CheckNews->item(i).target;
    subParseNewsReply(file, m_checkAsync);
    subDeleteFile(file);
  }
  // Without pages the second queue would not report an end, so the strip is stopped here.
  if (m_HttpDownload->DownloadListCount() == 0) {
    picProcess->stop();
    return;
  }
  m_HttpDownload->Init();
  m_HttpDownload->StartDownload();
}

void frmNewsManager::subParseNewsReply(const QString &file, bool gbkText) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QList<typNewsItem> items = readNewsReply(f.readAll(), gbkText);
  const QString folder = strNewsFolder();
  for (typNewsItem n : items) {
    // This also skips a notice sent by two channels, as the first one has put its id in m_items.
    if (!blnSafeNewsId(n.NewsID) || newsItem(n.NewsID)) continue;
    n.Readed = false;
    subAdvanceLastNewsTime(m_strLastNewsTime, n.IssueTime);
    // A notice that could not be saved is not listed, and its page is not fetched.
    if (!blnSaveNewsFile(folder, n)) continue;
    m_arrNews << n;
    subAddNewsItem(n);
    // Notice 57 is queued as W57 and saved as 57/index.htm in the news folder, where
    // lvTree_ItemClick looks for it.
    if (n.NewsType == QLatin1String("W"))
      m_HttpDownload->AddHttpDownload(QStringLiteral("W") + n.NewsID, n.LinkUrl,
                                      folder + n.NewsID + QStringLiteral("/index.htm"), 80, true,
                                      0);
  }
}

// Asks only while a queue is still running; an answer other than OK refuses the close and leaves
// the downloads going.
void frmNewsManager::closeEvent(QCloseEvent *event) {
  if (m_CheckNews->StillExecuting() || m_HttpDownload->StillExecuting()) {
    if (ask(orvelt::PromptIcon::Question, QString::fromUtf8("提示"),
            QString::fromUtf8("关闭此窗体将中止正在进行的操作，您是否确定关闭此窗口？"),
            orvelt::PromptButtons::OkCancel) != orvelt::AnswerOk) {
      event->ignore();
      return;
    }
  }
  m_CheckNews->StopDownload();
  m_HttpDownload->StopDownload();
  picProcess->stop();
  event->accept();
  // The window ends when it closes; the next use loads the stored notices afresh.
  deleteLater();
}

namespace orvelt::extensions {

// Reuses the window if it still exists, but reads the settings on each call.
void openNewsManager(QWidget *mainWindow) {
  QPointer<frmNewsManager> &w = theWindow();
  if (!w) w = new frmNewsManager(mainWindow);
  w->intLoadNewsSetting();
  w->show();
  w->raise();
  w->activateWindow();
}

// Null while no window exists, so callers must check.
frmNewsManager *openedNewsManager() {
  return theWindow();
}

}  // namespace orvelt::extensions
