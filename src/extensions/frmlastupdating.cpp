/*
 * Shows release-note items in a read-only grid, either under foldable group rows or as one flat,
 * sortable list. Form_Load reads the items into m_items; fillGrouped and subFillFlat rebuild the
 * rows from that list through setUpGrid and end with layoutGrid. A group row is known only by its
 * row data, and folding, bold text, row height and opening a file all ask blnIsGroupRow. The last
 * column is hidden and carries the item's file path. m_Signature and m_LoadPath must be set before
 * Form_Load.
 */
#include "extensions/frmlastupdating.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "common/ui/webopener.h"
#include "extensions/core/utility.h"
#include "platform/settings.h"
#include "platform/ui/twips.h"

using orvelt::ui::OGrid;

namespace {

// The folding marks of column 0 (the pictures "Minus" and "Plus").
const QString kMinus = QStringLiteral("⊟");
const QString kPlus = QStringLiteral("⊞");
const QString kPopup = QStringLiteral("☰");
const QColor kGroupText(55, 104, 185);

QString contentText(const typUpdateItem &i) {
  return i.Subject + QStringLiteral("\r\n  ") + i.Descript;
}

}  // namespace

frmLastUpdating::frmLastUpdating(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLastUpdating"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setSizeGripEnabled(true);
  resize(orvelt::ui::twipsToPixels(QSize(7680, 4560)));
  vsUpdating = new OGrid(this);
  vsUpdating->setObjectName(QStringLiteral("vsUpdating"));
  vsUpdating->setEditable(false);
  vsUpdating->setWordWrap(true);
  vsUpdating->setCornerSelectsAll(false);
  vsUpdating->horizontalHeader()->setSectionsMovable(true);
  // The focused grid gets F5, + and - first, so they are caught here; the key names in the menu
  // captions set no shortcut.
  vsUpdating->installEventFilter(this);
  connect(vsUpdating, &OGrid::cellClicked, this, &frmLastUpdating::vsUpdating_Click);
  connect(vsUpdating, &OGrid::cellDoubleClicked, this, &frmLastUpdating::vsUpdating_DblClick);
  connect(vsUpdating, &OGrid::fixedCellClicked, this,
          [this](int, int col) { vsUpdating_HeaderClick(col); });
  // Column 0 stays in front.
  connect(vsUpdating->horizontalHeader(), &QHeaderView::sectionMoved, this,
          [this](int logical, int, int newVisual) {
            QHeaderView *h = vsUpdating->horizontalHeader();
            // Either column 0 was dragged away or another column was dropped in front of it.
            // Putting it back is a move too, so the header's signals are blocked or this handler
            // would be called again.
            if (logical == 0 || newVisual == 0) {
              const QSignalBlocker block(h);
              h->moveSection(h->visualIndex(0), 0);
            }
          });

  mnuPop = new QMenu(this);
  mnuPop->setObjectName(QStringLiteral("mnuPop"));
  auto item = [this](const char *name, const char *caption, bool checkable) {
    QAction *a = mnuPop->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    return a;
  };
  mnuDisplayByGroup = item("mnuDisplayByGroup", "分组显示", true);
  mnuPop->addSeparator();
  mnuDisplayByIssueID = item("mnuDisplayByIssueID", "发布时间分组", true);
  mnuDisplayByCatalog = item("mnuDisplayByCatalog", "更新分类分组", true);
  mnuPop->addSeparator();
  mnuFontZoomIn = item("mnuFontZoomIn", "放大文本                ＋", false);
  mnuFontZoomOut = item("mnuFontZoomOut", "缩小文本                －", false);
  mnuPop->addSeparator();
  mnnViewInExplorer = item("mnnViewInExplorer", "在浏览器中查看    F5", false);
  // A tick is the item's own to change: the handlers decide.
  for (QAction *a : {mnuDisplayByGroup, mnuDisplayByIssueID, mnuDisplayByCatalog})
    a->setCheckable(false);
  connect(mnuDisplayByGroup, &QAction::triggered, this, &frmLastUpdating::mnuDisplayByGroup_Click);
  connect(mnuDisplayByIssueID, &QAction::triggered, this,
          &frmLastUpdating::mnuDisplayByIssueID_Click);
  connect(mnuDisplayByCatalog, &QAction::triggered, this,
          &frmLastUpdating::mnuDisplayByCatalog_Click);
  connect(mnuFontZoomIn, &QAction::triggered, this, &frmLastUpdating::mnuFontZoomIn_Click);
  connect(mnuFontZoomOut, &QAction::triggered, this, &frmLastUpdating::mnuFontZoomOut_Click);
  connect(mnnViewInExplorer, &QAction::triggered, this,
          &frmLastUpdating::mnnViewInExplorer_Click);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 4, 3, 4);
  layout->addWidget(vsUpdating);
}

static void setTick(QAction *a, bool on) {
  a->setCheckable(true);
  a->setChecked(on);
}

void frmLastUpdating::Form_Load() {
  m_items.clear();
  setWindowTitle(orvelt::programTitle() + QString::fromUtf8(" - 最新更新"));
  orvelt::extensions::LoadUpdatings(m_LoadPath, m_Signature, m_items);
  m_mode = 0;
  setTick(mnuDisplayByIssueID, true);
  setTick(mnuDisplayByGroup, true);
  setTick(mnuDisplayByCatalog, false);
  subFillByIssue();
}

// Brings the grid back to a bare heading row: 6 columns when grouped, 7 when flat, where the issue
// time has its own column. Zoom and sort memory start over, so a refill shows 9-point text and the
// first heading click sorts upwards.
void frmLastUpdating::setUpGrid(bool grouped) {
  OGrid *g = vsUpdating;
  g->setRedraw(false);
  m_fontSize = 9;
  m_sortedCol = -1;
  g->clearSpans();
  g->setRows(1);
  g->setCols(grouped ? 6 : 7);
  g->setFixedRows(1);
  g->setFixedCols(0);
  g->setGridLines(4, 1, palette().color(QPalette::Button));
  const QStringList titles =
      grouped ? QStringList{kPopup, QString::fromUtf8("内容"), QString::fromUtf8("分类"),
                            QString::fromUtf8("时间"), QString::fromUtf8("级别"), QString()}
              : QStringList{kPopup,
                            QString::fromUtf8("发布"),
                            QString::fromUtf8("内容"),
                            QString::fromUtf8("分类"),
                            QString::fromUtf8("时间"),
                            QString::fromUtf8("级别"),
                            QString()};
  for (int c = 0; c < titles.size(); ++c) {
    g->setTextMatrix(0, c, titles[c]);
    // The hidden column is 5 when grouped and 6 when flat. Setting the flag on each column shows
    // column 5 again after a change from grouped to flat.
    g->setColHidden(c, c == titles.size() - 1);
  }
  g->setRowHeight(0, 350);
  g->setColWidth(0, 270);
  // Item texts stand left and at the top; group rows set their own.
  for (int c = 1; c < titles.size() - 1; ++c) g->setColAlignment(c, Qt::AlignLeft | Qt::AlignTop);
  applyFont();
  g->setRedraw(true);
}

// Group rows carry a cell font of their own, which does not follow the grid's font, so each gets a
// bold copy in the new size.
void frmLastUpdating::applyFont() {
  QFont f = vsUpdating->font();
  f.setPointSizeF(m_fontSize);
  vsUpdating->setFont(f);
  QFont bold = f;
  bold.setBold(true);
  for (int r = 1; r < vsUpdating->rows(); ++r)
    if (blnIsGroupRow(r)) vsUpdating->setCellFont(r, 1, r, 4, bold);
}

// Adds an expanded group row at the end and returns its number. Columns 1 to 4 all get the text
// and are then merged; the hidden column gets none, so a group row has no path.
int frmLastUpdating::lngAddGroupRow(const QString &text) {
  OGrid *g = vsUpdating;
  g->addItem(kMinus + QStringLiteral("\t") + text + u'\t' + text + u'\t' + text + u'\t' + text);
  const int row = g->rows() - 1;
  g->setRowData(row, true);  // the merge mark: a group row
  QFont bold = g->font();
  bold.setBold(true);
  g->setCellFont(row, 1, row, 4, bold);
  g->setCellForeColor(row, 1, row, 4, kGroupText);
  g->setCellAlignment(row, 0, row, 4, Qt::AlignLeft | Qt::AlignVCenter);
  // Spans count rows below the heading: with one fixed row, grid row 1 is span row 0.
  g->setSpan(row - g->fixedRows(), 1, 1, 4);
  return row;
}

// Mode 0 groups by IssueTime, any other value by Catalog. Items 0, 1 and 2 with keys A, B and A
// come out as group A with items 2 and 0, then group B with item 1.
void frmLastUpdating::fillGrouped(int mode) {
  setUpGrid(true);
  OGrid *g = vsUpdating;
  // setUpGrid has turned redraw on again, so it is held off anew while rows are added.
  g->setRedraw(false);
  // Groups in the order their keys first come; in each, the item read last first.
  QStringList keys;
  QHash<QString, QList<int>> members;
  for (int i = 0; i < m_items.size(); ++i) {
    const QString key = mode == 0 ? m_items[i].IssueTime : m_items[i].Catalog;
    if (!members.contains(key)) keys << key;
    members[key].prepend(i);
  }
  for (const QString &key : keys) {
    lngAddGroupRow(key);
    for (int i : members.value(key)) {
      const typUpdateItem &it = m_items[i];
      g->addItem(QStringLiteral("\t") + contentText(it) + u'\t' + it.Catalog + u'\t' + it.Date +
                 u'\t' + it.Level + u'\t' + it.FilePath);
    }
  }
  g->setRedraw(true);
  layoutGrid();
}

void frmLastUpdating::subFillFlat() {
  setUpGrid(false);
  OGrid *g = vsUpdating;
  g->setRedraw(false);
  for (const typUpdateItem &it : m_items) {
    g->addItem(QStringLiteral("\t") + it.IssueTime + u'\t' + contentText(it) + u'\t' +
               it.Catalog + u'\t' + it.Date + u'\t' + it.Level + u'\t' + it.FilePath);
  }
  g->setRedraw(true);
  layoutGrid();
}

// Fits the columns first and the row heights after, because wrapped text needs a different height
// at each width. The content column takes what the others leave, but at least 1500 twips.
void frmLastUpdating::layoutGrid() {
  if (isMinimized()) return;
  OGrid *g = vsUpdating;
  const bool grouped = m_mode != 2;
  const int content = grouped ? 1 : 2;
  const int last = g->cols() - 2;
  for (int c = 1; c <= last; ++c)
    if (c != content) g->autoSizeCols(c, c);
  g->setColWidth(0, grouped ? 270 : 300);
  // 80 twips to spare, and a pixel per column for rounding twips to pixels.
  int others = g->colWidth(0) + 80 + 15 * last;
  // When grouped, the sum starts at 270 + 80 + 15 * 4 = 410 twips, and the widths of columns 2 to
  // 4 are added to it.
  for (int c = 1; c <= last; ++c)
    if (c != content) others += g->colWidth(c);
  const int total = orvelt::ui::pixelsToTwips(g->viewport()->width());
  g->setColWidth(content, std::max(1500, total - others));
  if (g->rows() > 1) g->autoSizeRows(1, g->rows() - 1);
  // autoSizeRows has just measured the group rows as well, so their fixed height is put back.
  for (int r = 1; r < g->rows(); ++r)
    if (blnIsGroupRow(r)) g->setRowHeight(r, 350);
  g->setRowHeight(0, 350);
}

void frmLastUpdating::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  layoutGrid();
}

// The bounds come first, so the heading row, -1 or a row past the end give false.
bool frmLastUpdating::blnIsGroupRow(int row) const {
  return row >= vsUpdating->fixedRows() && row < vsUpdating->rows() &&
         vsUpdating->rowData(row).toBool();
}

bool frmLastUpdating::blnIsGroupExpanded(int row) const {
  return blnIsGroupRow(row) && vsUpdating->textMatrix(row, 0) == kMinus;
}

// Hides or shows the rows down to the next group row or the end of the grid. The mark in column 0
// must change with them, since blnIsGroupExpanded reads the state from it.
void frmLastUpdating::subSetGroupExpanded(int row, bool open) {
  if (!blnIsGroupRow(row)) return;
  vsUpdating->setTextMatrix(row, 0, open ? kMinus : kPlus);
  for (int r = row + 1; r < vsUpdating->rows() && !blnIsGroupRow(r); ++r)
    vsUpdating->setRowHidden(r, !open);
}

void frmLastUpdating::mnuDisplayByIssueID_Click() {
  if (mnuDisplayByIssueID->isChecked()) return;
  setTick(mnuDisplayByCatalog, false);
  setTick(mnuDisplayByIssueID, true);
  m_mode = 0;
  subFillByIssue();
}

void frmLastUpdating::mnuDisplayByCatalog_Click() {
  if (mnuDisplayByCatalog->isChecked()) return;
  setTick(mnuDisplayByIssueID, false);
  setTick(mnuDisplayByCatalog, true);
  m_mode = 1;
  subFillByCatalog();
}

void frmLastUpdating::mnuDisplayByGroup_Click() {
  const bool grouped = !mnuDisplayByGroup->isChecked();
  setTick(mnuDisplayByGroup, grouped);
  mnuDisplayByIssueID->setEnabled(grouped);
  mnuDisplayByCatalog->setEnabled(grouped);
  if (grouped) {
    m_mode = mnuDisplayByIssueID->isChecked() ? 0 : 1;
    fillGrouped(m_mode);
  } else {
    m_mode = 2;
    subFillFlat();
  }
}

// From 9 points, 12 half-point steps reach the limit of 15; further calls do nothing. Text size
// affects widths and heights, so the layout is redone.
void frmLastUpdating::mnuFontZoomIn_Click() {
  if (m_fontSize >= 15) return;
  m_fontSize += 0.5;
  applyFont();
  layoutGrid();
}

void frmLastUpdating::mnuFontZoomOut_Click() {
  if (m_fontSize <= 8) return;
  m_fontSize -= 0.5;
  applyFont();
  layoutGrid();
}

// F5 calls this directly, whatever the menu item's enabled state, so heading and group rows are
// turned away here. The path comes from the row itself because grouping and sorting put rows in
// another order than m_items.
void frmLastUpdating::mnnViewInExplorer_Click() {
  const int row = vsUpdating->row();
  if (row < vsUpdating->fixedRows() || blnIsGroupRow(row)) return;
  orvelt::ui::openLocalFile(vsUpdating->textMatrix(row, vsUpdating->cols() - 1));
}

void frmLastUpdating::vsUpdating_Click(int row, int col) {
  mnnViewInExplorer->setEnabled(!blnIsGroupRow(row));
  // A click on the folding mark folds.
  if (col == 0 && blnIsGroupRow(row)) subSetGroupExpanded(row, !blnIsGroupExpanded(row));
}

// Column 0 is left to vsUpdating_Click, which already folds on a click; folding here as well would
// undo it.
void frmLastUpdating::vsUpdating_DblClick(int row, int col) {
  if (col != 0 && blnIsGroupRow(row)) subSetGroupExpanded(row, !blnIsGroupExpanded(row));
}

void frmLastUpdating::vsUpdating_HeaderClick(int col) {
  if (col == 0) {
    mnuPop->popup(vsUpdating->mapToGlobal(QPoint(0, vsUpdating->horizontalHeader()->height())));
    return;
  }
  // Groups keep their order; the flat list sorts, up and down in turn.
  if (m_mode != 2) return;
  // Clicking columns 2, 2 and 3 sorts ascending, descending, ascending: the order turns only when
  // the same column is clicked again.
  m_nextOrder = m_sortedCol == col && m_nextOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                        : Qt::AscendingOrder;
  m_sortedCol = col;
  vsUpdating->sort(col, m_nextOrder);
}

// Returns true for a key it has used, which keeps the grid from acting on it too. Plus and minus
// are matched by typed text, so keypad and main keys both work.
bool frmLastUpdating::handleKey(QKeyEvent *e) {
  if (e->key() == Qt::Key_F5) {
    mnnViewInExplorer_Click();
    return true;
  }
  if (e->text() == QLatin1String("+")) {
    mnuFontZoomIn_Click();
    return true;
  }
  if (e->text() == QLatin1String("-")) {
    mnuFontZoomOut_Click();
    return true;
  }
  return false;
}

bool frmLastUpdating::eventFilter(QObject *watched, QEvent *event) {
  if (watched == vsUpdating && event->type() == QEvent::KeyPress)
    return handleKey(static_cast<QKeyEvent *>(event));
  // The content column takes what the grid's new width leaves.
  if (watched == vsUpdating && event->type() == QEvent::Resize) {
    const bool handled = QDialog::eventFilter(watched, event);
    // The filter runs before the grid handles its resize, so the viewport still has its old width
    // here. The queued call comes after that, and is dropped if the dialog is gone by then.
    QMetaObject::invokeMethod(this, [this] { layoutGrid(); }, Qt::QueuedConnection);
    return handled;
  }
  return QDialog::eventFilter(watched, event);
}

namespace orvelt::extensions {

// The window lives on the stack, which is enough because exec returns only when the dialog has
// closed.
void showLastUpdating(QWidget *owner) {
  frmLastUpdating w(owner);
  w.m_Signature = QStringLiteral("qz.orvelt.bm");
  w.m_LoadPath = strProgramFolder() + QString::fromUtf8("Update/编目");
  w.Form_Load();
  w.exec();
}

}  // namespace orvelt::extensions
