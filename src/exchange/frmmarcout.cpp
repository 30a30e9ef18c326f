/*
 * Lets the user search for bibliographic records, collects the chosen ones in an export list and
 * writes that list to a workbook, a MARC text file or both. A search with one hit goes straight to
 * the list, while several hits wait in a selection grid until one is chosen. Both paths fill the
 * summary grid first and then call subAddToExportList, which copies from it. m_typCurMarc holds
 * the record on show and also backs the preview grid. m_exporting holds off list changes and
 * closing while the workbook is written, and m_inListEvent mutes the handler for cell moves made
 * in code.
 */
#include "exchange/frmmarcout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "exchange/core/recordexport.h"
#include "marc/displayitem.h"
#include "marc/marcload.h"
#include "marc/searchpath.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "recordwindow/editor/editorgrid.h"
#include "reports/basexport.h"

namespace ex = orvelt::exchange;
using orvelt::ui::OGrid;

namespace {

// This colour is also data: isRowMarked compares a cell's background with it to decide whether a
// list row is marked.
const QColor kMark{255, 225, 225};

QColor infoBackground() {
  return QApplication::palette().color(QPalette::ToolTipBase);
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
// guarantees that on every way out of a scope, and a copy would restore twice, hence the deleted
// copy operations.
struct WaitPointer {
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() { QApplication::restoreOverrideCursor(); }
  WaitPointer(const WaitPointer &) = delete;
  WaitPointer &operator=(const WaitPointer &) = delete;
};

// Records named in a message; the rest are counted.
constexpr int kListedSkipped = 20;

// The last line gives the total, not the remainder: 25 numbers give 20 lines followed by a line
// that says 25.
QString skippedText(const QStringList &nos) {
  QString text = nos.mid(0, kListedSkipped).join(u'\n');
  if (nos.size() > kListedSkipped) text += u8("\n……共%1条").arg(nos.size());
  return text;
}

bool isEnterKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// The order matters here: the preview is built over m_host and vsfBM, so both must exist before
// it, and Form_Load uses the preview and the filled-in grids, so it comes last.
frmMarcOut::frmMarcOut(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMarcOut"));
  setWindowTitle(u8("书目数据导出"));
  auto named = [](QWidget *w, const char *name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  cboQuickSearch = new QComboBox(this);
  named(cboQuickSearch, "cboQuickSearch");
  txtSearch = new QLineEdit(this);
  named(txtSearch, "txtSearch");
  vsfCont = new OGrid(this);
  named(vsfCont, "vsfCont");
  cmdSelAll = new QPushButton(u8("全选"), this);
  named(cmdSelAll, "cmdSelAll");
  cmdDeSelAll = new QPushButton(u8("取消全选"), this);
  named(cmdDeSelAll, "cmdDeSelAll");
  cmdDel = new QPushButton(u8("删除"), this);
  named(cmdDel, "cmdDel");
  lblSaveType = new QLabel(u8("保存类型"), this);
  named(lblSaveType, "lblSaveType");
  chkType[0] = new QCheckBox(u8("Marc"), this);
  chkType[1] = new QCheckBox(u8("工作簿"), this);
  for (int i = 0; i < 2; ++i) {
    named(chkType[size_t(i)], "chkType");
    chkType[size_t(i)]->setProperty("index", i);
  }
  cmdOutput = new QPushButton(u8("导出"), this);
  named(cmdOutput, "cmdOutput");
  vsfBM = new OGrid(this);
  named(vsfBM, "vsfBM");
  lblWarning = new QLabel(u8("命中多个结果，请选择正确的Marc记录"), this);
  named(lblWarning, "lblWarning");
  vsfBookSel = new OGrid(this);
  named(vsfBookSel, "vsfBookSel");
  vsfBookLst = new OGrid(this);
  named(vsfBookLst, "vsfBookLst");

  m_host = std::make_unique<orvelt::editor::EditorValues>();
  // The host keeps the address of m_typCurMarc, so showRecord assigns a new record into that
  // member and the pointer stays valid.
  m_host->record = &m_typCurMarc;
  auto profile = orvelt::editor::GridProfile::forWindow(orvelt::editor::GridWindow::RecordWindow);
  // A preview: no state colours.
  profile.fillColours = false;
  m_preview = std::make_unique<orvelt::editor::EditorGrid>(*m_host, vsfBM, nullptr, profile);

  layoutControls();
  setupGrids();

  connect(cmdSelAll, &QPushButton::clicked, this, &frmMarcOut::cmdSelAll_Click);
  connect(cmdDeSelAll, &QPushButton::clicked, this, &frmMarcOut::cmdDeSelAll_Click);
  connect(cmdDel, &QPushButton::clicked, this, &frmMarcOut::cmdDel_Click);
  connect(cmdOutput, &QPushButton::clicked, this, &frmMarcOut::cmdOutput_Click);
  connect(vsfBookSel, &OGrid::cellDoubleClicked, this, [this] { vsfBookSel_Choose(); });
  connect(vsfBookSel, &OGrid::currentCellChanged, this, [this] { vsfBookSel_RowColChange(); });
  connect(vsfBookLst, &OGrid::cellClicked, this, [this](int row, int) { vsfBookLst_Click(row); });
  connect(vsfBookLst, &OGrid::currentCellChanged, this, [this] { vsfBookLst_RowColChange(); });
  // The search box and the two record grids send their key presses through eventFilter, which
  // gives Enter a different meaning in each.
  txtSearch->installEventFilter(this);
  vsfBookSel->installEventFilter(this);
  vsfBookLst->installEventFilter(this);
  Form_Load();
}

// Defined here because the header only forward-declares EditorValues and EditorGrid, and
// unique_ptr needs the complete types to delete them.
frmMarcOut::~frmMarcOut() = default;

void frmMarcOut::layoutControls() {
  auto *left = new QVBoxLayout;
  left->addWidget(cboQuickSearch);
  left->addWidget(txtSearch);
  left->addWidget(vsfCont);
  auto *marks = new QHBoxLayout;
  for (QPushButton *b : {cmdSelAll, cmdDeSelAll, cmdDel}) marks->addWidget(b);
  left->addLayout(marks);
  auto *types = new QHBoxLayout;
  types->addWidget(lblSaveType);
  types->addWidget(chkType[0]);
  types->addWidget(chkType[1]);
  types->addStretch(1);
  types->addWidget(cmdOutput);
  left->addLayout(types);
  left->addStretch(1);
  auto *right = new QVBoxLayout;
  right->addWidget(lblWarning);
  right->addWidget(vsfBookSel, 1);
  right->addWidget(vsfBM, 1);
  auto *top = new QHBoxLayout;
  top->addLayout(left);
  top->addLayout(right, 1);
  auto *all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addWidget(vsfBookLst, 1);
  // Width of the summary grid: its two columns.
  const int summaryWidth = orvelt::ui::twipsToPixels(1140 + 4320) + 6;
  vsfCont->setFixedWidth(summaryWidth);
  cboQuickSearch->setFixedWidth(summaryWidth);
  txtSearch->setFixedWidth(summaryWidth);
  setMinimumSize(600, 400);
  resize(1000, 640);
}

void frmMarcOut::setupGrids() {
  using orvelt::ui::twipsToPixels;
  // The summary: fixed labels in column 0, row 0 hidden.
  vsfCont->setCols(2);
  // With row 0 hidden, the five values sit in rows 1 to 5. Those numbers equal the columns of the
  // same fields in vsfBookLst, and subAddToExportList copies by that match.
  vsfCont->setRows(6);
  vsfCont->setFixedRows(1);
  vsfCont->setFixedCols(1);
  vsfCont->setRowHidden(0, true);
  vsfCont->setColWidth(0, 1140);
  vsfCont->setColWidth(1, 4320);
  vsfCont->setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
  vsfCont->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const char *labels[] = {" 题名", "责任者", "出版社", "出版年", " ISBN"};
  for (int r = 1; r <= 5; ++r) vsfCont->setTextMatrix(r, 0, u8(labels[r - 1]));

  vsfBookSel->setCols(6);
  vsfBookSel->setRows(1);
  vsfBookSel->setFixedRows(1);
  vsfBookSel->setFixedCols(0);
  vsfBookSel->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Column 0 stays out of sight and gets no value, so the hit's five fields start at column 1.
  vsfBookSel->setColHidden(0, true);
  const char *selTitles[] = {"", "题名", "责任者", "出版社", "出版年", "ISBN"};
  const int selWidths[] = {1140, 3120, 3195, 1800, 1080, 1860};
  for (int c = 0; c < 6; ++c) {
    vsfBookSel->setTextMatrix(0, c, u8(selTitles[c]));
    vsfBookSel->setColWidth(c, selWidths[c]);
    vsfBookSel->setColAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
  }

  // The title and width arrays below need one entry for each of the ListCols columns, since the
  // loop indexes both up to that count.
  vsfBookLst->setCols(ListCols);
  vsfBookLst->setRows(1);
  vsfBookLst->setFixedRows(1);
  vsfBookLst->setFixedCols(1);
  const char *lstTitles[] = {"", "题名", "责任者", "出版社", "出版年", "ISBN", "价格", "册数", "Marc号"};
  const int lstWidths[] = {465, 3810, 3255, 2430, 1125, 1695, 1140, 600, 1140};
  for (int c = 0; c < ListCols; ++c) {
    vsfBookLst->setTextMatrix(0, c, u8(lstTitles[c]));
    vsfBookLst->setColWidth(c, lstWidths[c]);
    if (c >= 1 && c <= 7) vsfBookLst->setColAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
  }
  // Hidden but essential: the record number in this column is what reloads a row's record and what
  // the MARC export is given.
  vsfBookLst->setColHidden(ColMarcNo, true);
  // The mask "999": at most three digits, none required.
  vsfBookLst->setColEditPattern(ColCopies, QStringLiteral("[0-9]{0,3}"));
  vsfBookLst->setEditable(true);
  // setEditable opens the whole grid, and this filter narrows it to the copies cells below the
  // header.
  vsfBookLst->setEditFilter([](int row, int col) { return row >= 1 && col == ColCopies; });
}

void frmMarcOut::Form_Load() {
  // A second call returns at once, so the user's choices and the state of the grids are not reset.
  if (m_loaded) return;
  m_loaded = true;
  m_preview->subInitEditGrid();
  vsfBM->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vsfBM->setRowHidden(0, true);
  // This call shows the warning and the hit list in place of the preview. Both are hidden again
  // further down, so the right side starts empty.
  showPreview(false);
  vsfBM->hide();
  cboQuickSearch->clear();
  for (const typSearchPath &p : g_arrSearchPath) cboQuickSearch->addItem(p.strName);
  // Index 2 needs at least three search paths; with fewer, the combo keeps its own first choice.
  // The default is set before the restore so that a remembered choice can replace it.
  if (cboQuickSearch->count() > 2) cboQuickSearch->setCurrentIndex(2);
  subRestoreControlState(cboQuickSearch);
  lblWarning->hide();
  vsfBookSel->hide();
  for (QCheckBox *c : chkType) c->setChecked(true);
  subFitSummaryGrid();
}

// The filter is installed here because the parent becomes the sub-window only once the form has
// been placed in one. Showing the form again does no harm, as Qt moves a filter that is already
// installed instead of adding it twice.
void frmMarcOut::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The window stays maximised: a restore from a maximised frame is undone.
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) sub->installEventFilter(this);
}

bool frmMarcOut::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::WindowStateChange && watched == parentWidget()) {
    auto *sub = static_cast<QWidget *>(watched);
    const Qt::WindowStates s = sub->windowState();
    // Neither flag set means the frame went back to its normal size. Maximising is queued so that
    // it runs after this state change has been dealt with, and with sub as the context object the
    // call is dropped if sub is destroyed first.
    if (!(s & (Qt::WindowMinimized | Qt::WindowMaximized)))
      QMetaObject::invokeMethod(sub, [sub] { sub->showMaximized(); }, Qt::QueuedConnection);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  if (watched == txtSearch) {
    if (isEnterKey(key->key())) {
      txtSearch_Enter();
      return true;
    }
    // The keypad modifier tells this key from the plus of the main keyboard, which still types its
    // character into the search text.
    if (key->key() == Qt::Key_Plus && key->modifiers().testFlag(Qt::KeypadModifier)) {
      txtSearch_KeypadPlus();
      return true;
    }
  } else if (watched == vsfBookSel && isEnterKey(key->key())) {
    vsfBookSel_Choose();
    return true;
  } else if (watched == vsfBookLst && isEnterKey(key->key()) && !vsfBookLst->cellEdit()) {
    // Reached only with no cell editor open; during an edit, Enter is passed on instead of moving
    // the focus.
    focusSearch();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void frmMarcOut::closeEvent(QCloseEvent *event) {
  // The list must stay whole while the workbook step reads it.
  if (m_exporting) {
    event->ignore();
    return;
  }
  // Stands after the check above, so the search path is remembered only when the close is not
  // refused.
  subSaveControlState(cboQuickSearch);
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Quick search

int frmMarcOut::intQuickSearch() {
  // m_hits is replaced only when the outcome is Found; the other ways out return 0 and leave it as
  // the caller set it. The combo index is used directly on g_arrSearchPath, which works because
  // Form_Load adds the names in that order.
  const int i = cboQuickSearch->currentIndex();
  if (i < 0 || i >= g_arrSearchPath.size()) return 0;
  ex::MarcOutSearch s;
  {
    // The inner braces end the wait cursor before any of the messages below appears.
    WaitPointer wait;
    s = ex::marcOutQuickSearch(g_arrSearchPath[i].strCode, txtSearch->text());
  }
  switch (s.outcome) {
    case ex::MarcOutSearch::NothingRun:
      return 0;
    case ex::MarcOutSearch::Failed:
      LIB_ReportError();
      return 0;
    case ex::MarcOutSearch::TooMany:
      intShowMsg(u8("E查询的结果集数目过多,请修改条件后再查询。"));
      return 0;
    case ex::MarcOutSearch::Found:
      break;
  }
  m_hits = s.hits;
  if (m_hits.isEmpty()) intShowMsg(QStringLiteral("IBM001"));
  return int(m_hits.size());
}

void frmMarcOut::txtSearch_Enter() {
  if (m_exporting || txtSearch->text().isEmpty()) return;
  clearSummary();
  // vsfBookSel still shows the earlier hits, and a row there is looked up by position in m_hits.
  // The copy allows the two to be kept in step when the new search brings nothing.
  const QVector<ex::MarcOutHit> before = m_hits;
  m_hits.clear();
  const int n = intQuickSearch();
  if (n == 1) {
    m_strCurMarcNo = m_hits[0].marcNo;
    showRecord(m_strCurMarcNo);
    // The summary must be filled before subAddToExportList runs, because the new list row takes
    // its first five fields from there.
    fillSummary(m_hits[0]);
    subAddToExportList();
    return;
  }
  if (n < 2) {
    // A search that did not run or failed keeps the hits it had.
    if (n == 0 && m_hits.isEmpty()) m_hits = before;
    // Only 0 gets this far, as a single hit has returned above. The list, the preview and the
    // selection grid are left as they were; the summary has already been cleared.
    return;
  }
  showPreview(false);
  // Drops the rows of the earlier search but keeps the header. Hit r then goes into row r + 1, so
  // m_hits[0] is in row 1.
  vsfBookSel->setRows(1);
  for (int r = 0; r < n; ++r) {
    const ex::MarcOutHit &h = m_hits[r];
    vsfBookSel->setRows(r + 2);
    const QString cells[] = {h.title, h.author, h.publisher, h.year, h.isbn};
    for (int c = 0; c < 5; ++c) vsfBookSel->setTextMatrix(r + 1, c + 1, cells[c]);
    vsfBookSel->setCellBackColor(r + 1, 1, r + 1, 5, Qt::white);
  }
  vsfBookSel->setFocus();
  vsfBookSel->setCurrentCell(1, 1);
  // Called directly so that row 1 is highlighted even when setCurrentCell changes nothing and
  // therefore emits no signal.
  vsfBookSel_RowColChange();
  vsfBookSel->autoSizeCols(1, 5);
}

void frmMarcOut::txtSearch_KeypadPlus() {
  if (m_exporting || vsfBookLst->rows() < 2) return;
  int row = vsfBookLst->row();
  // Without a current data row the newest one is taken: with three records rows() is 4, so row 3
  // is edited.
  if (row < 1) row = vsfBookLst->rows() - 1;
  // Muting the change handler keeps the move from reloading the record and from opening the editor
  // before editCopies does.
  m_inListEvent = true;
  vsfBookLst->setCurrentCell(row, ColCopies);
  m_inListEvent = false;
  editCopies();
}

void frmMarcOut::vsfBookSel_Choose() {
  const int r = vsfBookSel->row();
  // The header row, the hidden column and a row beyond the stored hits are all turned away before
  // m_hits is indexed. Row 3 reads m_hits[2].
  if (m_exporting || r < 1 || vsfBookSel->col() < 1 || r > m_hits.size()) return;
  const ex::MarcOutHit hit = m_hits[r - 1];
  showRecord(hit.marcNo);
  fillSummary(hit);
  m_strCurMarcNo = hit.marcNo;
  subAddToExportList();
}

void frmMarcOut::vsfBookSel_RowColChange() {
  const int r = vsfBookSel->row();
  if (r < 1 || vsfBookSel->col() < 1) return;
  // Repaints all data rows, so exactly one carries the highlight. Here the colour is for display
  // alone; vsfBookSel_Choose goes by the current row.
  for (int i = 1; i < vsfBookSel->rows(); ++i)
    vsfBookSel->setCellBackColor(i, 1, i, 5, i == r ? kMark : QColor(Qt::white));
}

void frmMarcOut::clearSummary() {
  for (int r = 1; r <= 5; ++r) vsfCont->setTextMatrix(r, 1, QString());
  subFitSummaryGrid();
}

void frmMarcOut::fillSummary(const ex::MarcOutHit &hit) {
  const QString cells[] = {hit.title, hit.author, hit.publisher, hit.year, hit.isbn};
  for (int r = 1; r <= 5; ++r) vsfCont->setTextMatrix(r, 1, cells[r - 1]);
  subFitSummaryGrid();
}

// Adds up the heights of the five visible rows in twips. Five rows of 300 give 1500, and with the
// 66 added that is 1566 twips, about 104 pixels at 96 dpi, before the last 2 pixels.
void frmMarcOut::subFitSummaryGrid() {
  int h = 0;
  for (int r = 1; r <= 5; ++r) h += vsfCont->rowHeight(r);
  vsfCont->setFixedHeight(orvelt::ui::twipsToPixels(h + 66) + 2);
}

// ---------------------------------------------------------------------------
// The preview and the export list

void frmMarcOut::showPreview(bool on) {
  // The preview takes turns with the hit list and its warning. The flag is kept separately because
  // isVisible() would also be false while the window itself is hidden.
  m_previewShown = on;
  vsfBM->setVisible(on);
  lblWarning->setVisible(!on);
  vsfBookSel->setVisible(!on);
}

void frmMarcOut::showRecord(const QString &marcNo) {
  // The record is replaced before the grid is refilled, since the preview's host points at this
  // same member.
  m_typCurMarc = GetMarcFromDB(marcNo);
  m_strCurMarcNo = marcNo;
  showPreview(true);
  m_preview->subRecordToGrid(m_typCurMarc);
  m_preview->subFitDataColumn();
  m_preview->subAutoSizeDataCol();
}

void frmMarcOut::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The data column takes the width the preview has now.
  if (!m_previewShown) return;
  m_preview->subFitDataColumn();
  m_preview->subAutoSizeDataCol();
}

// Expects m_strCurMarcNo and the summary grid to describe the same record. No check for duplicates
// is made, so choosing a record twice gives it two rows.
void frmMarcOut::subAddToExportList() {
  showRecord(m_strCurMarcNo);
  const QString price = ex::strMarcOutPrice(m_typCurMarc);
  // Row 0 is the header, so last is 0 for an empty list. Otherwise the previous row's copies text
  // is handed on as the basis for the new one; it must be read before the list grows.
  const int last = vsfBookLst->rows() - 1;
  const int copies =
      ex::intInheritedCopies(last < 1, last < 1 ? QString() : vsfBookLst->textMatrix(last, ColCopies));
  const int row = vsfBookLst->rows();
  vsfBookLst->setRows(row + 1);
  vsfBookLst->setTextMatrix(row, ColSeq, QString::number(row));
  for (int c = 1; c <= 5; ++c) vsfBookLst->setTextMatrix(row, c, vsfCont->textMatrix(c, 1));
  // The summary cuts the title, author and publisher at 100 bytes: the
  // list, and the workbook after it, take them whole from the record.
  const short items[] = {0, 1, 3};
  // Columns 1, 2 and 3 take display items 0, 1 and 3. If the record did not load, its number is
  // empty and the loop does not run; an empty item is skipped too, and in both cases the summary's
  // text stays.
  for (int c = 1; c <= 3 && !m_typCurMarc.strMarcNo.isEmpty(); ++c) {
    const QString whole = strGetDisplayItem(m_typCurMarc, items[c - 1]);
    if (!whole.isEmpty()) vsfBookLst->setTextMatrix(row, c, whole);
  }
  vsfBookLst->setTextMatrix(row, ColPrice, price);
  vsfBookLst->setTextMatrix(row, ColCopies, QString::number(copies));
  vsfBookLst->setTextMatrix(row, ColMarcNo, m_strCurMarcNo);
  paintListRow(row, false);
  vsfBookLst->autoSizeCols(1, 7);
  // The record is already on show, so the handler is muted; otherwise landing on the copies column
  // would load it again and open an editor just as the focus returns to the search box.
  m_inListEvent = true;
  // The last shown column: the record number's is hidden.
  vsfBookLst->setCurrentCell(row, ColCopies);
  m_inListEvent = false;
  focusSearch();
}

void frmMarcOut::focusSearch() {
  txtSearch->setFocus();
  txtSearch->selectAll();
}

bool frmMarcOut::isRowMarked(int row) const {
  // The mark has no storage of its own, so painting column 1 in another colour unmarks the row,
  // and cmdDel_Click will then keep it. The header never counts as marked.
  return row >= 1 && row < vsfBookLst->rows() && vsfBookLst->cellBackColor(row, 1) == kMark;
}

void frmMarcOut::paintListRow(int row, bool marked) {
  // Covers columns 1 to 7; the sequence column and the hidden record number keep their colours.
  vsfBookLst->setCellBackColor(row, 1, row, ColCopies, marked ? kMark : infoBackground());
}

void frmMarcOut::editCopies() {
  const int row = vsfBookLst->row();
  if (row < 1) return;
  // The grid may refuse the edit or have no editor to offer, and then nothing happens. Selecting
  // the text lets a typed number replace the old one.
  if (vsfBookLst->startEdit(row, ColCopies))
    if (QLineEdit *e = vsfBookLst->cellEditor()) e->selectAll();
}

void frmMarcOut::vsfBookLst_Click(int row) {
  if (m_exporting || row < 1 || row >= vsfBookLst->rows()) return;
  // A click toggles the mark, while moving with the keyboard goes through vsfBookLst_RowColChange
  // and leaves marks alone.
  paintListRow(row, !isRowMarked(row));
  showRecord(vsfBookLst->textMatrix(row, ColMarcNo));
  m_inListEvent = true;
  vsfBookLst->setCurrentCell(row, ColCopies);
  m_inListEvent = false;
  editCopies();
}

void frmMarcOut::vsfBookLst_RowColChange() {
  // Without the first test, moves made by this class would come back here and start a second load
  // and edit.
  if (m_inListEvent || m_exporting) return;
  const int row = vsfBookLst->row();
  if (row < 1 || row >= vsfBookLst->rows()) return;
  showRecord(vsfBookLst->textMatrix(row, ColMarcNo));
  if (vsfBookLst->col() == ColCopies) editCopies();
}

void frmMarcOut::cmdSelAll_Click() {
  for (int r = 1; r < vsfBookLst->rows(); ++r) paintListRow(r, true);
}

void frmMarcOut::cmdDeSelAll_Click() {
  for (int r = 1; r < vsfBookLst->rows(); ++r) paintListRow(r, false);
}

void frmMarcOut::cmdDel_Click() {
  if (m_exporting) return;
  // Runs from the bottom up because a removal shifts the rows below it. With rows 2 and 3 marked,
  // an upward count would remove row 2, move row 3 into its place and step past it.
  for (int r = vsfBookLst->rows() - 1; r >= 1; --r)
    if (isRowMarked(r)) vsfBookLst->removeItem(r);
  cmdDeSelAll_Click();
}

// Gives the numbers of all rows in list order, marked or not; marks matter for deletion, not for
// what is exported.
QStringList frmMarcOut::listMarcNos() const {
  QStringList nos;
  for (int r = 1; r < vsfBookLst->rows(); ++r) nos << vsfBookLst->textMatrix(r, ColMarcNo);
  return nos;
}

// ---------------------------------------------------------------------------
// Export

void frmMarcOut::cmdOutput_Click() {
  if (m_exporting) return;
  if (chkType[1]->isChecked()) {
    // Disabling the window stops mouse and keyboard input, but a close requested in code would
    // still arrive, and closeEvent refuses it by this flag. Both are undone before the result is
    // looked at, so every return below leaves the window usable.
    m_exporting = true;
    setEnabled(false);
    // Into a new workbook or added to an existing one.
    const orvelt::reports::TableExportResult r =
        orvelt::reports::subExportGridToTable(*vsfBookLst, 1, this);
    setEnabled(true);
    m_exporting = false;
    // A failed workbook step also cancels the MARC step; any other outcome goes on to it. When
    // r.shown is set, no second message is given.
    if (r.outcome == orvelt::reports::TableExportOutcome::Failed) {
      if (!r.shown) intShowMsg(u'E' + r.error);
      return;
    }
  }
  if (!chkType[0]->isChecked()) return;
  orvelt::ui::FileDialogRequest request;
  request.title = u8("保存Marc");
  // UTF-16 keeps what GBK has no form for.
  request.filter = u8("GBK编码文件(*.txt)|*.txt|Unicode编码文件(*.txt)|*.txt");
  request.defaultSuffix = QStringLiteral("txt");
  request.save = true;
  // The records are added after what the file holds.
  request.confirmOverwrite = false;
  const orvelt::ui::FileDialogAnswer answer = orvelt::ui::runFileDialog(this, request);
  const QString file = answer.fileName.trimmed();
  // A dialog left without a file name ends the command quietly; a workbook written above stays
  // written.
  if (file.isEmpty()) return;
  ex::RecordExportResult r;
  {
    WaitPointer wait;
    // Index 2 stands for the second entry of request.filter, the Unicode one, so the two must be
    // kept in step. Only record numbers are passed, which means the copies typed in the list do
    // not reach this file.
    r = ex::appendListRecords(listMarcNos(), file, answer.filterIndex == 2);
  }
  switch (r.outcome) {
    case ex::ExportOutcome::DbFailed:
      LIB_ReportError();
      return;
    case ex::ExportOutcome::Failed:
      intShowMsg(u'E' + r.error);
      return;
    case ex::ExportOutcome::Done:
      break;
  }
  // Done can still mean a partial result: some characters may have been replaced and some records
  // skipped, and each case gets its own message.
  ex::subLogReplacedRecords(file, r.replaced);
  if (!r.replaced.isEmpty()) intShowMsg(u'W' + ex::strReplacedNote(r.replaced.size()));
  if (!r.skipped.isEmpty())
    intShowMsg(u8("E以下记录已不存在或无法读取，没有导出：\n") + skippedText(r.skipped));
}
