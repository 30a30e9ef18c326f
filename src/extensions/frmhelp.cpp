/*
 * Shows a module's help: a contents tree on the left, a browser on the right and a toolbar above
 * the browser. The first show event runs Form_Load, which reads the contents for m_strModuleID,
 * gives the browser its permitted folder, fills the tree and opens the start page; the module ID
 * therefore has to be set before the window is shown. Tree clicks, links and the start page go
 * through HelpBrowser, which fetches http and https pages and limits the rest to files in the help
 * folder. Toolbar actions are found by their object names, which also serve as picture keys.
 */
#include "extensions/frmhelp.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/pagefetch.h"
#include "common/sitesettings.h"
#include "common/ui/formhelpers.h"
#include "extensions/core/helpbooks.h"
#include "extensions/core/utility.h"
#include "extensions/utilityui.h"
#include "platform/prompter.h"
#include "platform/ui/twips.h"

namespace {

using orvelt::ui::twipsToPixels;

constexpr int kKeyRole = Qt::UserRole;
// The page's file path; empty for a node that opens nothing.
constexpr int kTagRole = Qt::UserRole + 1;
constexpr int kPictureRole = Qt::UserRole + 2;
constexpr int kContentsWidth = 2500;  // twips
// Twips, 1440 to the inch: three quarters of an inch on all four sides.
constexpr int kPrintMargin = 1080;

// The browser reads the help server's pages through the page fetch; the
// books' pages are files, and a page or a link shows no file outside the
// module's help folder: a book is a file from outside.
class HelpBrowser : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  QString root;  // the module's help folder; "" while it has none

  // Called for a page and for the parts it refers to. A relative name is resolved against the
  // current page first, so the test sees the real target: from help/a/b.htm, "../c.htm" is tested
  // as help/c.htm.
  QVariant loadResource(int type, const QUrl &name) override {
    const QUrl url = source().isEmpty() || !name.isRelative() ? name : source().resolved(name);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
      // From a server just pages and style sheets are fetched, since fetchPage delivers text;
      // pictures stay empty.
      if (type != QTextDocument::HtmlResource && type != QTextDocument::StyleSheetResource)
        return {};
      const orvelt::FetchResult page = orvelt::fetchPage(url.toString());
      return page.ok ? QVariant(page.text) : QVariant();
    }
    if (!allowed(url)) return {};
    return QTextBrowser::loadResource(type, name);
  }

 protected:
  // Stops a refused page before the base class acts, so the current page stays in view and the
  // refusal goes to the log. It uses the same resolving and the same test as loadResource; change
  // both together.
  void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override {
    const QUrl url = source().isEmpty() || !name.isRelative() ? name : source().resolved(name);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && !allowed(url)) {
      LIB_WriteLogFile(QStringLiteral("frmHelp"),
                       QString::fromUtf8("帮助页面的链接超出帮助文件夹，未打开：") +
                           url.toDisplayString());
      return;
    }
    QTextBrowser::doSetSource(name, type);
  }

 private:
  // A local file inside the help folder; nothing of another scheme.
  bool allowed(const QUrl &url) const {
    if (!url.isLocalFile() && !url.scheme().isEmpty()) return false;
    // A URL without a scheme is taken as a plain path. It has to be absolute, so a relative name
    // that had no page to be resolved against is refused.
    const QString file = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QDir::isAbsolutePath(file) && orvelt::extensions::blnHelpFileInside(root, file);
  }
};

// SP_CustomBase stands for "no substitute": the icon may then be null, and a toolbar action shows
// its text instead.
QIcon themed(const char *name, QStyle::StandardPixmap fallback = QStyle::SP_CustomBase) {
  const QIcon icon = QIcon::fromTheme(QLatin1String(name));
  if (!icon.isNull() || fallback == QStyle::SP_CustomBase) return icon;
  return QApplication::style()->standardIcon(fallback);
}

}  // namespace

frmHelp::frmHelp(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmHelp"));
  setWindowTitle(QString::fromUtf8("蔚柘帮助"));
  // The toolbar keys must equal the keys in kButtons below. "List" and "ListOpen" are also set
  // when a tree node is closed or opened.
  ilsMain.add(QStringLiteral("Prev"), themed("go-previous", QStyle::SP_ArrowBack));
  ilsMain.add(QStringLiteral("Next"), themed("go-next", QStyle::SP_ArrowForward));
  ilsMain.add(QStringLiteral("Cata"), themed("view-list-tree"));
  ilsMain.add(QStringLiteral("Search"), themed("edit-find"));
  ilsMain.add(QStringLiteral("Print"), themed("document-print"));
  ilsMain.add(QStringLiteral("Upgrade"), themed("view-refresh", QStyle::SP_BrowserReload));
  ilsMain.add(QStringLiteral("List"), themed("folder", QStyle::SP_DirClosedIcon));
  ilsMain.add(QStringLiteral("ListOpen"), themed("folder-open", QStyle::SP_DirOpenIcon));
  ilsMain.add(QStringLiteral("Index"), themed("text-html", QStyle::SP_FileIcon));

  tbsHelp = new QTabBar(this);
  tbsHelp->setObjectName(QStringLiteral("tbsHelp"));
  tbsHelp->addTab(QString::fromUtf8("帮助   "));
  tbsHelp->addTab(QString::fromUtf8("如何..."));
  tbsHelp->setDrawBase(false);
  picBack = new QWidget(this);
  picBack->setObjectName(QStringLiteral("picBack"));

  m_contentsPane = new QWidget;
  picHead = new QWidget(m_contentsPane);
  picHead->setObjectName(QStringLiteral("picHead"));
  Label1 = new QLabel(QString::fromUtf8("目录"), picHead);
  Label1->setObjectName(QStringLiteral("Label1"));
  imgClose = new QToolButton(picHead);
  imgClose->setObjectName(QStringLiteral("imgClose"));
  imgClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  imgClose->setAutoRaise(true);
  imgClose->setToolTip(QString::fromUtf8("隐藏目录"));
  auto *head = new QHBoxLayout(picHead);
  head->setContentsMargins(4, 2, twipsToPixels(60), 2);
  head->addWidget(Label1);
  head->addStretch();
  head->addWidget(imgClose);
  tvHelp = new QTreeWidget(m_contentsPane);
  tvHelp->setObjectName(QStringLiteral("tvHelp"));
  tvHelp->setHeaderHidden(true);
  tvHelp->setColumnCount(1);
  auto *pane = new QVBoxLayout(m_contentsPane);
  pane->setContentsMargins(0, 0, 0, 0);
  pane->setSpacing(twipsToPixels(30));
  pane->addWidget(picHead);
  pane->addWidget(tvHelp, 1);
  m_contentsPane->setMinimumWidth(twipsToPixels(500));

  auto *browserSide = new QWidget;
  tbStandard = new QToolBar(browserSide);
  tbStandard->setObjectName(QStringLiteral("tbStandard"));
  tbStandard->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const struct {
    const char *key, *tip;
  } kButtons[] = {{"Prev", "历史记录回退"}, {"Next", "历史记录前进"}, {"Cata", "目录"},
                  {"Search", "查找"},       {"Print", "打印"},        {"Upgrade", "检查更新"}};
  for (const auto &b : kButtons) {
    const QString key = QLatin1String(b.key);
    // A picture the system lacks leaves the button its text.
    QAction *a = tbStandard->addAction(ilsMain.icon(key), QString::fromUtf8(b.tip));
    a->setObjectName(key);
    a->setToolTip(QString::fromUtf8(b.tip));
    connect(a, &QAction::triggered, this, [this, key] { tbStandard_ButtonClick(key); });
  }
  // button() searches by object name, so these lines have to follow the loop above. It gives null
  // for an unknown key and the result is used unchecked: rename a key here and in the table
  // together.
  button(QStringLiteral("Prev"))->setShortcut(QKeySequence::Back);
  button(QStringLiteral("Next"))->setShortcut(QKeySequence::Forward);
  button(QStringLiteral("Print"))->setShortcut(QKeySequence::Print);
  for (QAction *a : tbStandard->actions()) a->setShortcutContext(Qt::WindowShortcut);
  button(QStringLiteral("Cata"))->setCheckable(true);
  button(QStringLiteral("Cata"))->setChecked(true);
  // Off until the browser reports a history; the two connections at the end of the constructor
  // switch them from then on.
  button(QStringLiteral("Prev"))->setEnabled(false);
  button(QStringLiteral("Next"))->setEnabled(false);
  picBrowse = new QWidget(browserSide);
  picBrowse->setObjectName(QStringLiteral("picBrowse"));
  wbHelp = new HelpBrowser(picBrowse);
  wbHelp->setObjectName(QStringLiteral("wbHelp"));
  wbHelp->setFrameShape(QFrame::NoFrame);
  auto *browse = new QVBoxLayout(picBrowse);
  browse->setContentsMargins(0, 0, 0, 0);
  browse->addWidget(wbHelp);
  auto *side = new QVBoxLayout(browserSide);
  side->setContentsMargins(twipsToPixels(30), 0, 0, 0);
  side->setSpacing(0);
  side->addWidget(tbStandard);
  side->addWidget(picBrowse, 1);
  // The browser keeps about 1500 twips however far the bar is dragged.
  browserSide->setMinimumWidth(twipsToPixels(1500));

  imgSplitter = new QSplitter(Qt::Horizontal, picBack);
  imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
  imgSplitter->setOpaqueResize(false);
  // Dragging cannot squeeze the contents pane to nothing, so it is hidden only through
  // subShowContents, which keeps the "Cata" button in step.
  imgSplitter->setChildrenCollapsible(false);
  imgSplitter->addWidget(m_contentsPane);
  imgSplitter->addWidget(browserSide);
  imgSplitter->setStretchFactor(1, 1);
  auto *back = new QVBoxLayout(picBack);
  back->setContentsMargins(twipsToPixels(60), twipsToPixels(30), twipsToPixels(60),
                           twipsToPixels(60));
  back->addWidget(imgSplitter);

  imgCorner = new QSizeGrip(this);
  imgCorner->setObjectName(QStringLiteral("imgCorner"));
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(twipsToPixels(75), twipsToPixels(75), 0, 0);
  outer->setSpacing(0);
  outer->addWidget(tbsHelp);
  outer->addWidget(picBack, 1);
  outer->addWidget(imgCorner, 0, Qt::AlignRight | Qt::AlignBottom);

  connect(imgClose, &QToolButton::clicked, this, &frmHelp::imgClose_Click);
  connect(tvHelp, &QTreeWidget::itemClicked, this, &frmHelp::tvHelp_NodeClick);
  // Activation adds the keyboard to the mouse. Where a click also activates, the handler runs
  // twice and just asks for the same page again.
  connect(tvHelp, &QTreeWidget::itemActivated, this, &frmHelp::tvHelp_NodeClick);
  // Opening and closing overwrite the picture subFillTree gave the node; the name under
  // kPictureRole stays.
  connect(tvHelp, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem *i) { i->setIcon(0, ilsMain.icon(QStringLiteral("ListOpen"))); });
  connect(tvHelp, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem *i) { i->setIcon(0, ilsMain.icon(QStringLiteral("List"))); });
  connect(wbHelp, &QTextBrowser::backwardAvailable, button(QStringLiteral("Prev")),
          &QAction::setEnabled);
  connect(wbHelp, &QTextBrowser::forwardAvailable, button(QStringLiteral("Next")),
          &QAction::setEnabled);

  setMinimumWidth(twipsToPixels(3000));
  resize(twipsToPixels(9600), twipsToPixels(7200));
  subCenterForm(this);
}

QAction *frmHelp::button(const QString &key) const {
  for (QAction *a : tbStandard->actions())
    if (a->objectName() == key) return a;
  return nullptr;
}

QTreeWidgetItem *frmHelp::node(const QString &key) const {
  return m_nodes.value(key);
}

// Empty when no help site is set; Form_Load then leaves the browser without a page.
QString frmHelp::strStartPage() {
  const QString site = strSiteSetting(QStringLiteral("HelpSite")).trimmed();
  if (site.isEmpty()) return {};
  return strTrailingBackslash(site, true) + QStringLiteral("index.php");
}

// Loading waits for the first show because subShowContents divides the splitter's width, which is
// settled by the layout only then.
void frmHelp::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!m_loaded) Form_Load();
}

void frmHelp::Form_Load() {
  if (m_loaded) return;
  // Set before the work, so a further show event during it, for instance around the message box,
  // does not load again.
  m_loaded = true;
  setWindowTitle(orvelt::extensions::strHelpCaption(m_strModuleID));
  m_contents = orvelt::extensions::loadHelpContents(strProgramFolder() + QStringLiteral("help"),
                                                    m_strModuleID);
  // The cast holds because the constructor always puts a HelpBrowser into wbHelp. The folder must
  // be known before a page is opened, as the file test compares against it.
  static_cast<HelpBrowser *>(wbHelp)->root = m_contents.moduleFolder;
  subFillTree();
  subShowContents(true);
  // Missing contents do not end the loading: the message is shown and the server's start page is
  // still opened.
  if (!m_contents.found) {
    orvelt::PromptRequest box;
    box.title = QString::fromUtf8("提示");
    box.text = QString::fromUtf8("没有找到相关帮助文档！");
    orvelt::prompter().ask(box);
  }
  const QString start = strStartPage();
  if (!start.isEmpty()) wbHelp->setSource(QUrl(start), QTextDocument::HtmlResource);
}

void frmHelp::subFillTree() {
  using orvelt::extensions::HelpNode;
  tvHelp->clear();
  // Goes together with the clear() above, which has deleted the items these pointers refer to.
  m_nodes.clear();
  QList<QTreeWidgetItem *> items(m_contents.nodes.size());
  QList<QTreeWidgetItem *> top;
  for (qsizetype i = 0; i < m_contents.nodes.size(); ++i) {
    const HelpNode &n = m_contents.nodes[i];
    auto *item = new QTreeWidgetItem(QStringList{n.text});
    item->setData(0, kKeyRole, n.key);
    item->setData(0, kTagRole, n.tag);
    item->setData(0, kPictureRole, n.picture);
    item->setIcon(0, ilsMain.icon(n.picture));
    items[i] = item;
    if (!n.key.isEmpty()) m_nodes.insert(n.key, item);
    // A parent is an index into the same list and must be smaller than the node's own, since
    // items[] is still null further on. Parents -1, 0, 0 give one top node with two children. Top
    // nodes are gathered and added in one go.
    if (n.parent < 0)
      top << item;
    else
      items[n.parent]->addChild(item);
  }
  tvHelp->addTopLevelItems(top);
}

void frmHelp::subShowContents(bool shown) {
  QAction *cata = button(QStringLiteral("Cata"));
  // setChecked() does not emit triggered, so this does not call back into tbStandard_ButtonClick.
  cata->setChecked(shown);
  cata->setToolTip(shown ? QString::fromUtf8("隐藏目录") : QString::fromUtf8("显示目录"));
  m_contentsPane->setVisible(shown);
  if (shown) {
    const int width = twipsToPixels(kContentsWidth);
    // Showing the pane again returns it to its standard width, whatever it was dragged to. In a
    // splitter narrower than that the difference would be negative, so the browser gets at least 1
    // and the minimum widths settle the rest.
    imgSplitter->setSizes({width, std::max(1, imgSplitter->width() - width)});
  }
}

void frmHelp::tbStandard_ButtonClick(const QString &key) {
  if (key == QLatin1String("Prev")) {
    wbHelp->backward();
  } else if (key == QLatin1String("Next")) {
    wbHelp->forward();
  } else if (key == QLatin1String("Cata")) {
    // The action has already flipped its check mark when triggered arrives, so isChecked() is the
    // state now wanted.
    subShowContents(button(key)->isChecked());
  } else if (key == QLatin1String("Print")) {
    QString error;
    if (subPrintRichText(*wbHelp->document(), kPrintMargin, kPrintMargin, kPrintMargin,
                         kPrintMargin, wbHelp->documentTitle(), &error) < 0)
      intShowMsg(QStringLiteral("E") + QString::fromUtf8("打印失败：") + error);
  }
}

void frmHelp::imgClose_Click() {
  subShowContents(false);
}

// A node without a page leaves the browser as it is. fromLocalFile keeps characters such as "#" in
// a file name from being read as URL syntax, and setSource leads through HelpBrowser's folder test
// like any link.
void frmHelp::tvHelp_NodeClick(QTreeWidgetItem *item) {
  if (!item) return;
  const QString tag = item->data(0, kTagRole).toString();
  if (tag.isEmpty()) return;
  wbHelp->setSource(QUrl::fromLocalFile(tag), QTextDocument::HtmlResource);
}
