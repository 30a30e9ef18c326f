/*
 * Shows the work spaces as a tree of workers beside a sortable list of the chosen work space's
 * MARC records, and runs the toolbar's commands on them. Loading the tree reads the owners and the
 * rows at once, and a worker's branch is built from those rows at its first click. Clicking a work
 * space stores its name in m_strCurCataNo, the target of most commands, and fills the list. Button
 * states live in m_bar, which subApplyBar changes by event and copies to the toolbar. While an
 * import or export runs, m_bBusy holds off clicks and closing. Form_Load must come after the
 * window is in its frame.
 */
#include "workspace/frmworkspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/bringforward.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/gridreport.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/progress.h"
#include "common/windowglobals.h"
#include "marc/hitlist.h"
#include "marc/holdings906.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowrules.h"
#include "recordwindow/browserules.h"
#include "recordwindow/open.h"
#include "recordwindow/recordcommands.h"
#include "recordwindow/recordwindowglobals.h"
#include "workspace/core/memberadders.h"
#include "workspace/core/workspacejobs.h"
#include "workspace/frmworkspaceadddetl.h"
#include "workspace/frmworkspacecreate.h"
#include "workspace/open.h"

namespace ws = orvelt::workspace;
using orvelt::ui::OGrid;
using orvelt::ui::OGridSortKey;
using ws::WorkSpaceBarEvent;

namespace {

const QChar kUp(0x2191);    // ↑
const QChar kDown(0x2193);  // ↓

// Layout limits in twips.
constexpr int kTreeMin = 4000;
constexpr int kTreeMax = 6000;
constexpr int kWindowMin = 4500;
constexpr int kWindowWidth = 13000;
constexpr int kWindowHeight = 9000;
// From this many selected rows on, the record window's summaries come from
// the work space's members rather than a list of numbers.
constexpr int kSelectListMax = 1000;

// The constructor stores the window here, and the QPointer turns null when it is deleted, so
// instance() and openWorkSpace never meet a dead window.
QPointer<frmWorkSpace> &openWindow() {
  static QPointer<frmWorkSpace> w;
  return w;
}

// The list's width settings: the column, its key and its default.
struct WidthKey {
  int col;
  const char *key;
  const char *defaultText;
  double defaultWidth;
};
// Widths are in characters, not pixels. The default stands twice, as text for getSetting and as a
// number for listWidthSetting, and the two must agree. closeEvent saves these same columns; the
// others are not remembered.
const WidthKey kWidthKeys[] = {
    {frmWorkSpace::ColCallNo, "CallNoWidth", "14", 14},
    {frmWorkSpace::ColTitle, "TitleWidth", "20", 20},
    {frmWorkSpace::ColAuthor, "AuthorWidth", "14", 14},
    {frmWorkSpace::ColPublisher, "PubWidth", "14", 14},
    {frmWorkSpace::ColIsbn, "ISBNWidth", "13.5", 13.5},
};

QIcon imageOf(QStyle *style, const QString &key) {
  if (key == u"publclose") return style->standardIcon(QStyle::SP_DirClosedIcon);
  if (key == u"publopen") return style->standardIcon(QStyle::SP_DirOpenIcon);
  if (key == u"cata") return style->standardIcon(QStyle::SP_FileIcon);
  return {};
}

}  // namespace

frmWorkSpace::frmWorkSpace(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmWorkSpace"));
  setWindowTitle(u8("工作区"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbToolBar = new orvelt::ui::KeyedToolBar(this);
  tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
  tbToolBar->setWindowTitle(u8("工具栏"));
  tbToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  layout->addWidget(tbToolBar);

  splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("imgHorizon"));
  splitter->setChildrenCollapsible(false);
  layout->addWidget(splitter, 1);

  trvCata = new QTreeWidget(splitter);
  trvCata->setObjectName(QStringLiteral("trvCata"));
  trvCata->setHeaderHidden(true);
  trvCata->setColumnCount(1);
  trvCata->setMinimumWidth(orvelt::ui::twipsToPixels(kTreeMin));
  trvCata->setMaximumWidth(orvelt::ui::twipsToPixels(kTreeMax));

  spdMarcLine = new OGrid(splitter);
  spdMarcLine->setObjectName(QStringLiteral("spdMarcLine"));
  spdMarcLine->setFamily(orvelt::ui::OGrid::Family::Spread);
  // Row 0 holds the headings and column 0 the running numbers, so records begin at row 1 and
  // rows() - 1 is their count.
  spdMarcLine->setFixedRows(1);
  spdMarcLine->setFixedCols(1);
  spdMarcLine->setCols(ListCols);
  spdMarcLine->setRows(1);
  spdMarcLine->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdMarcLine->setSelectionMode(QAbstractItemView::ExtendedSelection);
  spdMarcLine->setEditTriggers(QAbstractItemView::NoEditTriggers);
  spdMarcLine->setCornerSelectsAll(false);
  splitter->setStretchFactor(1, 1);

  connect(tbToolBar, &orvelt::ui::KeyedToolBar::buttonClicked, this,
          [this](const QString &key) { tbToolBar_ButtonClick(key); });
  connect(trvCata, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem *item, int) { trvCata_NodeClick(item); });
  // A node reached by the keys counts as clicked; one reached by the mouse
  // is taken by its click.
  connect(trvCata, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
    if (m_bTreeKey) trvCata_NodeClick(item);
  });
  trvCata->installEventFilter(this);
  // The worker node's pictures: open while expanded, as its expanded image
  // says.
  connect(trvCata, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
    item->setIcon(0, imageOf(style(), item->data(0, RoleExpandedImage).toString()));
  });
  connect(trvCata, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
    item->setIcon(0, imageOf(style(), item->data(0, RoleImage).toString()));
  });
  connect(spdMarcLine, &OGrid::cellClicked, this,
          [this](int row, int col) { spdMarcLine_Click(col, row); });
  connect(spdMarcLine, &OGrid::fixedCellClicked, this,
          [this](int row, int col) { spdMarcLine_Click(col, row); });
  // A selection made with the keys counts as one made by a click.
  connect(spdMarcLine->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Without a current work space a selection has nothing to act on, so the buttons stay as they
    // are. This also keeps the clearing of an old list from switching them.
    if (m_bLoaded && !m_strCurCataNo.isEmpty())
      subApplyBar(WorkSpaceBarEvent::RowsSelected, intSelectedCount());
  });
  connect(spdMarcLine->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int section, int, int) {
            // Form_Load sets widths before m_bLoaded is true, and those must not be taken for a
            // drag by the user.
            if (!m_bLoaded) return;
            // The header does not count the fixed column: with one fixed column, section 0 is grid
            // column 1. A column dragged wider than kListWidthMax characters is set back to it.
            const int col = section + spdMarcLine->fixedCols();
            if (col >= 1 && colWidthChars(col) > orvelt::recordwindow::kListWidthMax)
              setColWidthChars(col, orvelt::recordwindow::kListWidthMax);
          });
  openWindow() = this;
}

frmWorkSpace::~frmWorkSpace() = default;

bool frmWorkSpace::eventFilter(QObject *watched, QEvent *event) {
  if (watched == trvCata && event->type() == QEvent::KeyPress) {
    // Only a key moves the current node by itself; one moved by a deletion
    // or a reload is no click.
    m_bTreeKey = true;
    // The key is handed to the tree at once so that m_bTreeKey is true exactly while the tree
    // handles it. The cast is needed because event() is public in QObject but protected in the
    // widget. Returning true afterwards keeps Qt from delivering the key a second time.
    static_cast<QObject *>(trvCata)->event(event);
    m_bTreeKey = false;
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

frmWorkSpace *frmWorkSpace::instance() {
  return openWindow();
}

// The MDI frame when the window sits in one, else the window itself. Sizing, minimizing and
// unloading concern this outer window.
QWidget *frmWorkSpace::outerWindow() {
  QWidget *p = parentWidget();
  return qobject_cast<QMdiSubWindow *>(p) ? p : this;
}

// Finishes the window once; a second call returns at once. It runs outside the constructor because
// outerWindow() finds the MDI frame only after the window has been added to it.
void frmWorkSpace::Form_Load() {
  if (m_bLoaded) return;
  subSetListFont(spdMarcLine);
  spdMarcLine->verticalHeader()->setDefaultSectionSize(QFontMetrics(spdMarcLine->font()).height() +
                                                       6);
  // A heading's position is its grid column, so a change in the column order must be made here
  // too. Entry 0 is not used; the corner shows the record count instead.
  static const char *const kHeaders[] = {"",     "索书号", "题名",  "责任者", "ISBN", "出版社",
                                         "出版年", "MARC号", "状态", "类型",  "分类", "种次"};
  for (int c = 1; c < ListCols; ++c) spdMarcLine->setTextMatrix(0, c, u8(kHeaders[c]));
  setCorner(QStringLiteral("0"));
  for (const WidthKey &w : kWidthKeys)
    setColWidthChars(w.col, orvelt::recordwindow::listWidthSetting(
                                orvelt::getSetting(orvelt::settingsSection(),
                                                   QString::fromLatin1(w.key),
                                                   QString::fromLatin1(w.defaultText)),
                                w.defaultWidth));
  spdMarcLine->autoSizeCols(ColPubYear, ColType);
  // The hidden columns carry the two parts of the call number that subSplitCallNo yields. They
  // exist for the sort by call number in spdMarcLine_Click.
  spdMarcLine->setColHidden(ColClass, true);
  spdMarcLine->setColHidden(ColSerial, true);

  // Must come before subLoadCataTree, which reads the TimeLimit button and applies the first bar
  // event.
  subInitToolBar();
  QWidget *outer = outerWindow();
  outer->setMinimumSize(orvelt::ui::twipsToPixels(kWindowMin),
                        orvelt::ui::twipsToPixels(kWindowMin));
  outer->resize(orvelt::ui::twipsToPixels(kWindowWidth), orvelt::ui::twipsToPixels(kWindowHeight));
  orvelt::ui::fitWindowInside(outer);
  splitter->setSizes({orvelt::ui::twipsToPixels(kTreeMin),
                      std::max(1, width() - orvelt::ui::twipsToPixels(kTreeMin))});
  // Set only after the widths are in place, so the header's resize handler ignores them, and
  // before the tree is loaded.
  m_bLoaded = true;
  subLoadCataTree();
}

void frmWorkSpace::SizeControls() {
  // The splitter keeps the tree pane between its limits; the list takes
  // the rest.
  QList<int> sizes = splitter->sizes();
  if (sizes.size() != 2) return;
  const int total = sizes[0] + sizes[1];
  const int tree = std::clamp(sizes[0], orvelt::ui::twipsToPixels(kTreeMin),
                              orvelt::ui::twipsToPixels(kTreeMax));
  // The two panes keep their total: a tree of 7000 twips in a total of 13000 is cut to 6000 and
  // the list gets 7000.
  if (tree != sizes[0]) splitter->setSizes({tree, std::max(1, total - tree)});
}

void frmWorkSpace::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The size of a minimized window says nothing about the layout, and clamping by it would move
  // the splitter.
  if (outerWindow()->isMinimized()) return;
  SizeControls();
}

void frmWorkSpace::subInitToolBar() {
  imlIcons.add(QStringLiteral("TimeLimit"), style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  imlIcons.add(QStringLiteral("fresh"), style()->standardIcon(QStyle::SP_BrowserReload));
  imlIcons.add(QStringLiteral("NewCata"), style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  imlIcons.add(QStringLiteral("UpdCata"), style()->standardIcon(QStyle::SP_FileDialogInfoView));
  imlIcons.add(QStringLiteral("Add"), style()->standardIcon(QStyle::SP_ArrowRight));
  imlIcons.add(QStringLiteral("Off"), style()->standardIcon(QStyle::SP_ArrowDown));
  imlIcons.add(QStringLiteral("DelCata"), style()->standardIcon(QStyle::SP_DialogDiscardButton));
  imlIcons.add(QStringLiteral("DelDetl"), style()->standardIcon(QStyle::SP_TrashIcon));
  imlIcons.add(QStringLiteral("Import"), style()->standardIcon(QStyle::SP_DialogOpenButton));
  imlIcons.add(QStringLiteral("ExportFile"), style()->standardIcon(QStyle::SP_DialogSaveButton));
  imlIcons.add(QStringLiteral("MultiSelect"), style()->standardIcon(QStyle::SP_DialogYesButton));
  imlIcons.add(QStringLiteral("SelAll"), style()->standardIcon(QStyle::SP_DialogApplyButton));
  imlIcons.add(QStringLiteral("Delete"), style()->standardIcon(QStyle::SP_DialogCancelButton));
  imlIcons.add(QStringLiteral("UpdDetl"), style()->standardIcon(QStyle::SP_FileDialogContentsView));
  imlIcons.add(QStringLiteral("MarcType"), style()->standardIcon(QStyle::SP_FileDialogListView));
  imlIcons.add(QStringLiteral("DeleteField"), style()->standardIcon(QStyle::SP_LineEditClearButton));
  imlIcons.add(QStringLiteral("DelSubField"), style()->standardIcon(QStyle::SP_DialogResetButton));
  imlIcons.add(QStringLiteral("RepSubField"), style()->standardIcon(QStyle::SP_BrowserStop));
  imlIcons.add(QStringLiteral("Print"), style()->standardIcon(QStyle::SP_ComputerIcon));

  tbToolBar->setRedraw(false);
  orvelt::ui::KeyedToolBand *band = tbToolBar->addBand(tbToolBar->objectName());
  // The definitions all go to addButton, but only those marked as placed are put on the band. The
  // image names must match the keys added to imlIcons above.
  for (const ws::WorkSpaceButtonDef &d : ws::workSpaceButtons()) {
    const QString text = u8(d.text);
    orvelt::ui::KeyedToolButton *b =
        tbToolBar->addButton(QString::fromLatin1(d.key), QString::fromLatin1(d.image), text,
                             orvelt::ui::ToolButtonStyle(d.style), text);
    if (b && d.placed) band->append(b);
  }
  tbToolBar->setImageList(&imlIcons);
  tbToolBar->setCurrentBand(band);
  // This sets the state only. The buttons themselves take it over at the first subApplyBar, when
  // the tree is loaded.
  m_bar = ws::initialWorkSpaceBar();
  tbToolBar->setRedraw(true);
}

// The event changes m_bar, and the whole of m_bar is then copied to the buttons. A handler for a
// two-state button must therefore store the user's press in m_bar first, or the next event puts
// the button back. Entries without a button are passed over.
void frmWorkSpace::subApplyBar(WorkSpaceBarEvent event, int selectedRows) {
  ws::applyWorkSpaceBarEvent(m_bar, event, selectedRows);
  tbToolBar->setRedraw(false);
  for (auto it = m_bar.cbegin(); it != m_bar.cend(); ++it) {
    orvelt::ui::KeyedToolButton *b = tbToolBar->button(it.key());
    if (!b) continue;
    b->setEnabled(it->enabled);
    if (b->style() == orvelt::ui::ToolButtonStyle::TwoState) b->setValue(it->down ? 1 : 0);
  }
  tbToolBar->setRedraw(true);
}

// Keys are "W" plus the worker or "C" plus the work space. A work space is found only once its
// worker's branch has been built; otherwise the answer is null.
QTreeWidgetItem *frmWorkSpace::node(const QString &key) const {
  for (int i = 0; i < trvCata->topLevelItemCount(); ++i) {
    QTreeWidgetItem *w = trvCata->topLevelItem(i);
    if (w->data(0, RoleKey).toString() == key) return w;
    for (int j = 0; j < w->childCount(); ++j)
      if (w->child(j)->data(0, RoleKey).toString() == key) return w->child(j);
  }
  return nullptr;
}

void frmWorkSpace::subUnload() {
  // closeEvent sets m_bClosing, so a failed load during closing does not unload the window again.
  if (m_bClosing) return;
  QPointer<QWidget> self(outerWindow());
  subUnloadForm(self);
}

void frmWorkSpace::subLoadCataTree() {
  trvCata->clear();
  QStringList owners;
  if (ws::intLoadWorkSpaceOwners(owners) != 0) {
    LIB_ReportError();
    subUnload();
    return;
  }
  for (const QString &owner : owners) {
    auto *w = new QTreeWidgetItem(trvCata, {owner});
    w->setData(0, RoleKey, QStringLiteral("W") + owner);
    // Tag 0 means the branch has not been built; intGetCata sets it to 1.
    w->setData(0, RoleTag, 0);
    w->setData(0, RoleImage, QStringLiteral("publclose"));
    w->setData(0, RoleExpandedImage, QStringLiteral("publopen"));
    w->setIcon(0, imageOf(style(), QStringLiteral("publclose")));
  }
  subEmptyList();
  subSetSelectionMode(false);
  SizeControls();
  m_blnSelectAll = false;
  subApplyBar(WorkSpaceBarEvent::TreeLoaded);
  // The pressed TimeLimit button means all work spaces, the raised one only the recent ones, hence
  // the negation in the call below. The rows of every owner are kept in m_varWkrCata, and
  // intGetCata filters them without another query.
  const bool all = tbToolBar->button(QStringLiteral("TimeLimit"))->value() == 1;
  if (ws::intLoadWorkSpaceRows(!all, m_varWkrCata) != 0) {
    m_varWkrCata.clear();
    trvCata->clear();
    LIB_ReportError();
    subUnload();
  }
}

// Rebuilds one worker's branch from m_varWkrCata. Old children are deleted first, so calling it
// again does not double them. The worker's name is the node's key without its "W".
int frmWorkSpace::intGetCata(QTreeWidgetItem *nodPubl) {
  qDeleteAll(nodPubl->takeChildren());
  nodPubl->setData(0, RoleTag, 1);
  const QString worker = nodPubl->data(0, RoleKey).toString().mid(1);
  const QString me = varGetSysValue(4).toString();
  int added = 0;
  for (const ws::WorkSpaceRow &row : std::as_const(m_varWkrCata)) {
    if (row.resp_wkr != worker || !ws::blnWorkSpaceVisible(row, me)) continue;
    auto *c = new QTreeWidgetItem(nodPubl, {ws::strWorkSpaceNodeText(row)});
    c->setData(0, RoleKey, QStringLiteral("C") + row.cata_no);
    c->setData(0, RoleImage, QStringLiteral("cata"));
    c->setIcon(0, imageOf(style(), QStringLiteral("cata")));
    ++added;
  }
  // A worker with no visible work space keeps the closed picture even when expanded.
  nodPubl->setData(0, RoleExpandedImage,
                   added > 0 ? QStringLiteral("publopen") : QStringLiteral("publclose"));
  return 0;
}

void frmWorkSpace::trvCata_NodeClick(QTreeWidgetItem *node) {
  if (!node || m_bBusy) return;
  const QString key = node->data(0, RoleKey).toString();
  if (key.startsWith(u'W')) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    subApplyBar(WorkSpaceBarEvent::WorkerClicked);
    // The branch is built at the first click only. Later clicks reuse it until subLoadCataTree
    // makes new nodes with tag 0.
    if (node->data(0, RoleTag).toInt() == 0) {
      m_strCurCataNo.clear();
      intGetCata(node);
    }
    subEmptyList();
    QApplication::restoreOverrideCursor();
  } else if (key.startsWith(u'C')) {
    subApplyBar(WorkSpaceBarEvent::WorkSpaceClicked);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The key without its "C" becomes the target of the commands. It is set before the list is
    // filled.
    m_strCurCataNo = key.mid(1);
    intGetCataDetl(m_strCurCataNo);
    QApplication::restoreOverrideCursor();
  }
}

void frmWorkSpace::setCorner(const QString &text) {
  spdMarcLine->setTextMatrix(0, 0, text);
  // The corner is a separate button inside the table view, so it is told to repaint after the text
  // it shows has changed.
  if (auto *corner = spdMarcLine->findChild<QAbstractButton *>()) corner->update();
}

void frmWorkSpace::subEmptyList() {
  spdMarcLine->setRows(1);
  setCorner(QStringLiteral("0"));
}

// Fills the list with the members of a work space. The summaries arrive in the shared
// g_arrHitList, are copied row by row into the grid and end up sorted by MARC number with nothing
// selected.
int frmWorkSpace::intGetCataDetl(const QString &strCataNo) {
  subLoadHitList(ws::workSpaceMembersQuery(strCataNo).literalText(), 0);
  if (g_intDbRet < 0) {
    // Reported by the load; no half-filled list is left.
    subEmptyList();
    subClearListSelection();
    return 0;
  }
  // The rows are copied at once: the summary list is shared.
  const QVector<typMarcListRow> rows = g_arrHitList;
  // The hit list holds one entry more than there are records: 101 entries make 100 rows. An empty
  // list would give -1, which max turns into 0.
  const int n = std::max(0, int(rows.size()) - 1);
  OGrid &g = *spdMarcLine;
  // subSplitCallNo returns its parts through these two globals. Their values are saved here and
  // put back after the loop, so other code that uses them sees no change.
  const QString callNoClass = g_strCallNoClass;
  const double callNoSerial = g_dblCallNoSerial;
  g.setRedraw(false);
  // Going down to the heading row first drops the old cells, so nothing of the previous work space
  // stays behind.
  g.setRows(1);
  g.setRows(n + 1);
  setCorner(QString::number(n));
  // Each distinct code is turned into its name once and then taken from these tables, which spares
  // a repeated lookup for every row of a long list.
  QHash<QString, QString> statusNames;
  QHash<QString, QString> typeTexts;
  for (int i = 0; i < n; ++i) {
    const typMarcListRow &row = rows[i];
    const int r = i + 1;
    g.setTextMatrix(r, 0, QString::number(r));
    g.setTextMatrix(r, ColCallNo, row.strCallNo);
    subSplitCallNo(row.strCallNo);
    g.setTextMatrix(r, ColClass, g_strCallNoClass);
    // Fifteen digits keep a long serial whole. With the default of six, 1234567 would become
    // "1.23457e+06" and spoil the sort.
    g.setTextMatrix(r, ColSerial, QString::number(g_dblCallNoSerial, 'g', 15));
    g.setTextMatrix(r, ColTitle, row.strTitle);
    g.setTextMatrix(r, ColAuthor, row.strAuthor);
    g.setTextMatrix(r, ColIsbn, row.strIsbn);
    g.setTextMatrix(r, ColPublisher, row.strPublisher);
    g.setTextMatrix(r, ColPubYear, row.strPubYear);
    g.setTextMatrix(r, ColMarcNo, row.strMarcNo);
    auto st = statusNames.find(row.strUseFlag);
    if (st == statusNames.end())
      st = statusNames.insert(row.strUseFlag, strMarcStatusName(row.strUseFlag));
    g.setTextMatrix(r, ColStatus, st.value());
    // The separator keeps different pairs apart: "a" with "bc" and "ab" with "c" would otherwise
    // share one key.
    const QString typeKey = row.strMarcType + u'|' + row.strDocType;
    auto ty = typeTexts.find(typeKey);
    if (ty == typeTexts.end())
      ty = typeTexts.insert(typeKey, strMarcTypeName(row.strMarcType) + u':' +
                                         strDocTypeName(row.strDocType));
    g.setTextMatrix(r, ColType, ty.value());
  }
  g_strCallNoClass = callNoClass;
  g_dblCallNoSerial = callNoSerial;
  subClearSortMarks();
  g.sort({{ColMarcNo, Qt::AscendingOrder}});
  // Sorting moves whole rows, running numbers included, so column 0 is numbered again from 1.
  for (int r = 1; r <= n; ++r) g.setTextMatrix(r, 0, QString::number(r));
  g.setRedraw(true);
  g.autoSizeCols(0, 0);
  g.autoSizeCols(ColPubYear, ColType);
  subClearListSelection();
  return 0;
}

void frmWorkSpace::subClearSortMarks() {
  OGrid &g = *spdMarcLine;
  // Starts at column 1 because the corner holds the count. Just the one leading arrow is cut off,
  // leaving the heading's own text.
  for (int c = 1; c < g.cols(); ++c) {
    const QString t = g.textMatrix(0, c);
    if (t.startsWith(kUp) || t.startsWith(kDown)) g.setTextMatrix(0, c, t.mid(1));
  }
}

void frmWorkSpace::subClearListSelection() {
  m_blnSelectAll = false;
  // The state is cleared together with the button, and before clearSelection. That call can fire
  // the selection handler, whose subApplyBar would otherwise press the button again from m_bar.
  m_bar[QStringLiteral("SelAll")].down = false;
  if (auto *b = tbToolBar->button(QStringLiteral("SelAll"))) b->setValue(0);
  spdMarcLine->clearSelection();
}

int frmWorkSpace::intSelectedCount() const {
  return int(spdMarcLine->selectedRows().size());
}

// A click on a record only updates the buttons; a click on the heading row sorts. Positions
// outside the grid are ignored.
void frmWorkSpace::spdMarcLine_Click(int Col, int Row) {
  OGrid &g = *spdMarcLine;
  if (Row < 0 || Col < 0 || Row >= g.rows() || Col >= g.cols()) return;
  if (Row > 0) {
    if (!m_strCurCataNo.isEmpty())
      subApplyBar(WorkSpaceBarEvent::RowsSelected, intSelectedCount());
    return;
  }
  std::vector<OGridSortKey> keys;
  if (Col > 0) {
    // Read before the marks are cleared. A column marked with the up arrow turns to descending; an
    // unmarked one, or one marked down, becomes ascending.
    const bool wasUp = g.textMatrix(0, Col).startsWith(kUp);
    subClearSortMarks();
    const Qt::SortOrder order = wasUp ? Qt::DescendingOrder : Qt::AscendingOrder;
    g.setTextMatrix(0, Col, (wasUp ? kDown : kUp) + g.textMatrix(0, Col));
    // Call numbers are compared by their class, then their serial, then the whole text, all in the
    // same direction. The first two come from the hidden columns.
    if (Col == ColCallNo)
      keys = {{ColClass, order}, {ColSerial, order}, {ColCallNo, order}};
    else
      keys = {{Col, order}};
  } else {
    // A click on the corner takes away the arrows and restores the order the list was loaded in.
    subClearSortMarks();
    keys = {{ColMarcNo, Qt::AscendingOrder}};
  }
  g.setRedraw(false);
  g.sort(keys);
  for (int r = 1; r < g.rows(); ++r) g.setTextMatrix(r, 0, QString::number(r));
  g.setRedraw(true);
  subClearListSelection();
}

// With MultiSelection each plain click adds or removes a row. With ExtendedSelection a plain click
// replaces the selection unless Ctrl or Shift is held.
void frmWorkSpace::subSetSelectionMode(bool multiple) {
  spdMarcLine->setSelectionMode(multiple ? QAbstractItemView::MultiSelection
                                         : QAbstractItemView::ExtendedSelection);
}

// A column's width in widths of the digit "0", rounded to one decimal: with a digit of 105 twips,
// a column of 1470 twips is 14. The lower bound of one pixel prevents a division by zero.
double frmWorkSpace::colWidthChars(int col) const {
  const double unit = orvelt::ui::pixelsToTwips(
      std::max(1, QFontMetrics(spdMarcLine->font()).horizontalAdvance(QLatin1Char('0'))));
  return std::round(spdMarcLine->colWidth(col) / unit * 10.0) / 10.0;
}

// The reverse of colWidthChars: 13.5 characters at 105 twips each are 1417.5, rounded to 1418
// twips. A negative width counts as 0.
void frmWorkSpace::setColWidthChars(int col, double chars) {
  const double unit = orvelt::ui::pixelsToTwips(
      std::max(1, QFontMetrics(spdMarcLine->font()).horizontalAdvance(QLatin1Char('0'))));
  spdMarcLine->setColWidth(col, int(std::lround(std::max(0.0, chars) * unit)));
}

void frmWorkSpace::closeEvent(QCloseEvent *event) {
  // An import or export in progress is still using this window, so the close is refused until it
  // has ended.
  if (m_bBusy) {
    event->ignore();
    return;
  }
  m_bClosing = true;
  auto store = orvelt::userSettings();
  store->beginGroup(orvelt::settingsSection());
  for (const WidthKey &w : kWidthKeys)
    store->setValue(QString::fromLatin1(w.key), QString::number(colWidthChars(w.col)));
  store->endGroup();
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------
// The commands

void frmWorkSpace::tbToolBar_ButtonClick(const QString &key) {
  if (m_bBusy) return;
  auto button = [this](const char *k) { return tbToolBar->button(QString::fromLatin1(k)); };
  if (key == u"TimeLimit" || key == u"fresh") {
    // Must be stored before the reload: subLoadCataTree applies m_bar to the buttons and only then
    // reads TimeLimit, so an old state would undo the press.
    if (key == u"TimeLimit") m_bar[key].down = button("TimeLimit")->value() == 1;
    subLoadCataTree();
  } else if (key == u"NewCata") {
    subNewCata();
  } else if (key == u"ModifyCata") {
    if (m_strCurCataNo.isEmpty()) return;
    QPointer<frmWorkSpace> self(this);
    const bool ok = ws::blnEditWorkSpace(this, m_strCurCataNo, QStringLiteral("1"));
    if (self && ok) subLoadCataTree();
  } else if (key == u"DelCata") {
    subDeleteCata();
  } else if (key == u"DelCataAndMarc") {
    subDeleteCataAndMarc();
  } else if (key == u"ExportFile") {
    subExportMarc();
  } else if (key == u"MultiSelect") {
    const bool down = button("MultiSelect")->value() == 1;
    m_bar[key].down = down;
    subSetSelectionMode(down);
  } else if (key == u"SelAll") {
    m_blnSelectAll = !m_blnSelectAll;
    m_bar[key].down = m_blnSelectAll;
    button("SelAll")->setValue(m_blnSelectAll ? 1 : 0);
    // With no records there is no row 1 to select, and the other branch merely clears the
    // selection.
    if (m_blnSelectAll && spdMarcLine->rows() > 1)
      spdMarcLine->selectRange(1, 0, spdMarcLine->rows() - 1, spdMarcLine->cols() - 1);
    else
      spdMarcLine->clearSelection();
    subApplyBar(WorkSpaceBarEvent::RowsSelected, intSelectedCount());
  } else if (key == u"Delete") {
    subDeleteDetl();
  } else if (key == u"EditCata") {
    EditCata();
  } else if (key == u"EditSelect") {
    EditSelect();
  } else if (key == u"Print") {
    subPrintList();
  } else if (key == u"AddDetl") {
    subAddDetl();
  } else if (key == u"Import") {
    subImportMarcNo();
  } else if (key == u"MarcType") {
    subChangeMarcInfo();
  } else if (key == u"DeleteField") {
    subDeleteField();
  } else if (key == u"DelSubField") {
    subDeleteSubField();
  } else if (key == u"RepSubField") {
    subReplaceSubField();
  } else if (key == u"Off") {
    subOffWorkspace();
  }
}

void frmWorkSpace::subNewCata() {
  QPointer<frmWorkSpace> self(this);
  frmWorkSpaceCreate dialog(this);
  dialog.Form_Load();
  dialog.exec();
  // Whatever happened in it.
  if (self) subLoadCataTree();
}

void frmWorkSpace::subAddDetl() {
  if (m_strCurCataNo.isEmpty()) return;
  QPointer<frmWorkSpace> self(this);
  {
    frmWorkSpaceAddDetl dialog(this);
    dialog.m_strCataNo = m_strCurCataNo;
    dialog.Form_Load();
    dialog.exec();
  }
  if (!self) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QCoreApplication::processEvents();
  // Handling events may have closed the window, so it is checked once more. The list is reloaded
  // however the dialog ended.
  if (self) intGetCataDetl(m_strCurCataNo);
  QApplication::restoreOverrideCursor();
}

namespace {

// The progress window as the number import's host.
class NumberHost final : public ws::NumberImportHost {
 public:
  explicit NumberHost(clsProgressBar &bar) : m_bar(bar) {}
  void events() override { QCoreApplication::processEvents(); }
  bool cancelled() override { return m_bar.Interrupt(); }
  void advance(int lines) override {
    while (lines > 0) {
      // ValueAdd gets a short, which ends at 32767, so a large count goes in parts: 70000 lines
      // become 30000, 30000 and 10000.
      const short step = short(std::min(lines, 30000));
      m_bar.ValueAdd(step);
      lines -= step;
    }
  }

 private:
  clsProgressBar &m_bar;
};

}  // namespace

void frmWorkSpace::subImportMarcNo() {
  if (m_strCurCataNo.isEmpty()) return;
  orvelt::ui::FileDialogRequest request;
  request.title = u8("打开");
  request.filter = u8("文本文件(*.txt)|*.txt");
  QPointer<frmWorkSpace> self(this);
  const orvelt::ui::FileDialogAnswer answer = orvelt::ui::runFileDialog(this, request);
  if (!self || answer.fileName.isEmpty()) return;
  QString error;
  // A first pass counts the lines to give the bar its maximum. A negative count means the file
  // could not be read, and a file without lines ends the command silently.
  const int n = ws::intCountNumberLines(answer.fileName, &error);
  if (n < 0) {
    intShowMsg(u8("E无法读取文件") + error);
    return;
  }
  if (n == 0) return;
  const QString cataNo = m_strCurCataNo;
  ws::NumberImportResult result;
  {
    clsProgressBar bar;
    bar.setMax(float(n));
    bar.setMin(0);
    bar.setTitle(u8("导入MARC号到工作区,请稍候!"));
    bar.Show();
    bar.SetLockSource(outerWindow());
    // The host handles events during the import, so toolbar clicks, tree clicks and closing must
    // be held off until it returns.
    m_bBusy = true;
    NumberHost host(bar);
    result = ws::importMarcNumbers(cataNo, answer.fileName, host);
    if (self) m_bBusy = false;
  }
  if (!self) return;
  // After a cancellation the list and the current work space stay as they were. Both other
  // outcomes go on to the reset below, an unreadable file after its message.
  if (result.outcome == ws::NumberImportResult::Outcome::Cancelled) {
    intShowMsg(u8("您已选择退出导入,可在适当时候再次执行!"));
    return;
  }
  if (result.outcome == ws::NumberImportResult::Outcome::Unreadable)
    intShowMsg(u8("E无法读取文件") + result.error);
  if (!self) return;
  subEmptyList();
  subClearListSelection();
  // No work space is current after an import. The event that follows a deletion puts the buttons
  // into that state, and the tree is read again.
  m_strCurCataNo.clear();
  subApplyBar(WorkSpaceBarEvent::WorkSpaceDeleted);
  subLoadCataTree();
}

void frmWorkSpace::subPrintList() {
  const OGrid &g = *spdMarcLine;
  const long rows = g.rows() - 1;
  const long cols = g.cols() - 2;
  orvelt::ui::subDimGridRpt(rows, cols);
  for (long c = 1; c <= cols; ++c) g_varGridRpt[0][int(c)] = g.textMatrix(0, int(c));
  for (long r = 1; r <= rows; ++r) {
    QStringList &line = g_varGridRpt[size_t(r)];
    const QString no = g.textMatrix(int(r), ColMarcNo);
    // Field 0 of a line gets the record number only when blnIsListRecordNo accepts it; the shown
    // columns are copied in either case.
    if (orvelt::recordwindow::blnIsListRecordNo(no)) line[0] = no;
    for (long c = 1; c <= cols; ++c) line[int(c)] = g.textMatrix(int(r), int(c));
  }
  orvelt::ui::GridReportRequest request;
  request.m_strApp = u8("MARC列表");
  request.m_iAddOrder = 1;
  request.lblInfo[0] = u8("MARC列表");
  request.lblInfo[3] = u8("日期：") + varGetSysValue(1).toString();
  request.lblInfo[4] = QStringLiteral(" ");
  request.modal = true;
  request.parent = this;
  orvelt::ui::openGridReport(request);
}

void frmWorkSpace::subAfterDeletion() {
  // The node is looked up while m_strCurCataNo still holds its name. Deleting it may move the
  // tree's current item, which does not count as a click because m_bTreeKey is false.
  if (QTreeWidgetItem *n = node(QStringLiteral("C") + m_strCurCataNo)) delete n;
  // Cleared before the list's selection is, so the selection handler finds no work space and
  // leaves the buttons alone.
  m_strCurCataNo.clear();
  subEmptyList();
  subClearListSelection();
  subApplyBar(WorkSpaceBarEvent::WorkSpaceDeleted);
}

void frmWorkSpace::subDeleteCata() {
  if (m_strCurCataNo.isEmpty()) return;
  QPointer<frmWorkSpace> self(this);
  if (intShowMsg(QStringLiteral("QCM003")) != 1 || !self) return;
  // The tree and the list change only after the database has done its part; on failure they stay
  // as they are.
  if (ws::intDeleteWorkSpace(m_strCurCataNo) != 0) {
    LIB_ReportError();
    return;
  }
  subAfterDeletion();
}

// Deletes the work space together with its records, after a confirmation and a check of the
// worker's right. Either prompt may outlast the window, so self is tested after both.
void frmWorkSpace::subDeleteCataAndMarc() {
  if (m_strCurCataNo.isEmpty()) return;
  QPointer<frmWorkSpace> self(this);
  if (intShowMsg(QStringLiteral("QCM003")) != 1 || !self) return;
  if (!blnCheckRight(QStringLiteral("2002"), 0, true) || !self) return;
  QString held;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int rc = ws::intDeleteWorkSpaceWithRecords(m_strCurCataNo, &held);
  QApplication::restoreOverrideCursor();
  // held names the record that stopped the deletion. In this case, as after a failure, the node
  // and the list are left standing.
  if (rc == ws::kWorkSpaceRecordHeld) {
    intShowMsg(QStringLiteral("WMARC ") + held + u8(" 存在引用,未删除该MARC"));
    return;
  }
  if (rc != 0) {
    LIB_ReportError();
    return;
  }
  if (self) subAfterDeletion();
}

// The numbers come in the order of the grid, not of the database. Row 0 is skipped because it
// holds the headings.
QStringList frmWorkSpace::listRecordNos(bool selectedOnly) const {
  QStringList nos;
  if (selectedOnly) {
    for (int r : spdMarcLine->selectedRows()) nos << spdMarcLine->textMatrix(r, ColMarcNo);
  } else {
    for (int r = 1; r < spdMarcLine->rows(); ++r) nos << spdMarcLine->textMatrix(r, ColMarcNo);
  }
  return nos;
}

void frmWorkSpace::subDeleteDetl() {
  if (m_strCurCataNo.isEmpty()) return;
  const QList<int> rows = spdMarcLine->selectedRows();
  QStringList nos;
  for (auto it = rows.crbegin(); it != rows.crend(); ++it)
    nos << spdMarcLine->textMatrix(*it, ColMarcNo);
  // The database comes first: if the removal fails, the rows stay in the list.
  if (ws::intRemoveWorkSpaceMembers(m_strCurCataNo, nos) != 0) {
    LIB_ReportError();
    return;
  }
  spdMarcLine->setRedraw(false);
  // Goes from the last row to the first: with rows 3 and 7 selected, taking out 7 leaves 3 in its
  // place, while the other way round 7 would have become 6. This relies on selectedRows() being in
  // ascending order.
  for (auto it = rows.crbegin(); it != rows.crend(); ++it) spdMarcLine->removeItem(*it);
  for (int r = 1; r < spdMarcLine->rows(); ++r)
    spdMarcLine->setTextMatrix(r, 0, QString::number(r));
  setCorner(QString::number(spdMarcLine->rows() - 1));
  spdMarcLine->setRedraw(true);
  // Nothing is selected any more: the buttons for a selection go off.
  subClearListSelection();
  subApplyBar(WorkSpaceBarEvent::RowsSelected, 0);
}

// Loads the shared hit list and then opens the record window on the given numbers. If the load
// fails, no window is opened; the load has already reported the error.
void frmWorkSpace::subOpenRecords(const typSelectResult &numbers, const QString &hitListText) {
  subLoadHitList(hitListText, 0);
  if (g_intDbRet < 0) return;
  orvelt::ui::RecordWindowRequest request;
  request.title = u8("【MARC】工作区") + m_strCurCataNo;
  request.loadMode = 0;
  request.kind = 0;
  request.resultList = numbers;
  orvelt::recordwindow::openRecordWindow(request);
}

namespace {
// The numbers in the query-result shape, field 0 "marc_rec_no" (text).
typSelectResult resultOf(const QStringList &nos) {
  typSelectResult r;
  r.intFieldCount = 1;
  r.lngRecordCount = int(nos.size());
  QVector<QVariant> col;
  col.reserve(nos.size() + 3);
  col << QStringLiteral("marc_rec_no") << DbTypeText;
  for (const QString &n : nos) col << n;
  col << QString();
  r.arrCell = {col};
  return r;
}
}  // namespace

// Opens all members, read from the database by number. The list's sort order and selection play no
// part.
void frmWorkSpace::EditCata() {
  if (m_strCurCataNo.isEmpty()) return;
  QStringList nos;
  if (ws::intLoadWorkSpaceMemberNos(m_strCurCataNo, true, nos) != 0) {
    LIB_ReportError();
    return;
  }
  if (nos.isEmpty()) return;
  subOpenRecords(resultOf(nos), ws::workSpaceMembersQuery(m_strCurCataNo).literalText());
}

void frmWorkSpace::EditSelect() {
  if (m_strCurCataNo.isEmpty()) return;
  const QStringList nos = listRecordNos(true);
  if (nos.isEmpty()) return;
  QString text;
  // A short selection is written out as quoted numbers joined by commas. From 1000 rows on the
  // member query stands in; it may cover more than the selection, but the window still gets only
  // the chosen numbers through resultOf.
  if (nos.size() < kSelectListMax) {
    QStringList quoted;
    quoted.reserve(nos.size());
    for (const QString &n : nos) quoted << strSqlQuote(n);
    text = quoted.join(u',');
  } else {
    text = ws::workSpaceMembersQuery(m_strCurCataNo).literalText();
  }
  subOpenRecords(resultOf(nos), text);
}

void frmWorkSpace::subExportMarc() {
  if (m_strCurCataNo.isEmpty()) return;
  orvelt::ui::FileDialogRequest dialog;
  dialog.title = u8("保存Marc(请注意选择格式和编码)");
  dialog.filter = u8("GBK编码文件(*.txt)|*.txt|Unicode编码文件(*.txt)|*.txt");
  dialog.save = true;
  dialog.defaultSuffix = QStringLiteral("txt");
  dialog.confirmOverwrite = false;
  QPointer<frmWorkSpace> self(this);
  const orvelt::ui::FileDialogAnswer answer = orvelt::ui::runFileDialog(this, dialog);
  if (!self || answer.fileName.isEmpty()) return;
  // The filters are counted from 1, so 2 is the second one, the Unicode text file.
  const bool unicode = answer.filterIndex == 2;
  g_strSaveMarcFileName = answer.fileName;
  g_blnSaveMarcFileUnicode = unicode;

  // The numbers are taken before the first write: a click on the tree
  // meanwhile refills the list, not the export.
  const QStringList nos = listRecordNos(false);
  ws::WorkSpaceExportResult result;
  // The progress callback handles events, so the window must not be closed or start another
  // command while the export is writing.
  m_bBusy = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int rc = ws::intExportWorkSpaceRecords(
      nos, answer.fileName, unicode,
      [this](int i, int n) {
        setWindowTitle(u8("工作区MARC导出 ") + QString::number(i) + u'/' + QString::number(n));
        // The caption repaints; clicks wait for the end.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      },
      result);
  QApplication::restoreOverrideCursor();
  m_bBusy = false;
  if (!self) return;
  setWindowTitle(u8("工作区"));
  // -2 is a database failure, described by the last-error record. Other failures bring their own
  // text in result.error.
  if (rc == -2) {
    LIB_ReportError();
    return;
  }
  if (rc != 0) {
    intShowMsg(QStringLiteral("E") + result.error);
    return;
  }
  // Records left out do not make the export fail: the file stands, and their numbers are listed in
  // a warning.
  if (!result.skipped.isEmpty())
    intShowMsg(u8("W以下MARC记录已不存在或无法生成ISO 2709格式，未导出：") +
               result.skipped.join(u8("，")));
}

namespace orvelt::workspace {

// Keeps to a single window: one already open is brought forward and returned. A new one is put
// into its frame and shown before Form_Load, which sizes that frame.
frmWorkSpace *openWorkSpace() {
  if (frmWorkSpace *open = openWindow()) {
    ui::subBringForward(open);
    return open;
  }
  auto *w = new frmWorkSpace;
  w->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<frmWorkSpace> self(w);
  QMdiArea *area = ui::mainWindowServices().mdiArea();
  if (area) {
    QMdiSubWindow *sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
  } else {
    w->show();
  }
  w->Form_Load();
  // A failed load unloads the window inside Form_Load. The QPointer then yields null where w would
  // point to a deleted object, so callers must allow for null.
  return self;
}

}  // namespace orvelt::workspace
