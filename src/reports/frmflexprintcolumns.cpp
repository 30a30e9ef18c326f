// frmFlexPrint's column set-up, user templates and history reports: the
// commands of 输出项设置, 模板 and 保存到历史报表, and the rebuild of the
// report grid from a set-up plan.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/gridreport.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "reports/core/marccolumns.h"
#include "reports/frmflexprint.h"
#include "reports/frmflexprtcustom.h"
#include "reports/reportpainter.h"

namespace orvelt::reports {

using orvelt::ui::OGrid;

namespace {

// The one hide mark used both as column data on the grid and as the "tag" property of a text box.
const QString kHide = QStringLiteral("Hide");

// The hourglass while a command runs; the pointer comes back however it ends.
struct WaitPointer {
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() {
    // CustomPrint takes the hourglass off itself before its failure message, so there may be
    // nothing left to restore here.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
};

// Turns a plan's alignment code into Qt flags; any code but 1 and 2 falls to the left. Negative
// codes do not get here from subRebuildColumns, which clears the column's alignment for them.
Qt::Alignment alignmentOfCode(int code) {
  switch (code) {
    case 1: return Qt::AlignCenter;
    case 2: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// The Windows paper codes the page set-up text keeps, as Qt knows them.
int paperCode(const QPageSize &size) {
  // A4, for example, gives 9. subLoadPrtCustom turns the number back with QPageSize::id.
  return size.windowsId();
}

QString cfgFolder() {
  return varGetSysValue(14).toString();
}

}  // namespace

// ---- the set-up dialog -----------------------------------------------------

frmFlexPrtCustom *frmFlexPrint::customDialog() {
  // The window is the dialog's parent and deletes it. The QPointer turns null if the dialog goes
  // earlier, and the next call then makes a new one.
  if (!m_customDialog) m_customDialog = new frmFlexPrtCustom(this);
  return m_customDialog;
}

// A column outside m_colSort, negative ones included, counts as unsorted.
int frmFlexPrint::colSort(int col) const {
  return col >= 0 && col < int(m_colSort.size()) ? m_colSort[size_t(col)] : 0;
}

void frmFlexPrint::menuChan_Click() {
  // Column 0 holds the row numbers, so whether it is shown now decides the numbering flag,
  // whatever the opener set.
  m_iAddOrder = grdOrder->isColHidden(0) ? 0 : 1;
  frmFlexPrtCustom *d = customDialog();
  d->subReadGrid(*grdOrder);
  d->exec();
}

// Data cells are read again from the input, not from the present grid, so edited cells and the
// present row order are lost; titles, widths, sorting and hiding come from the plan. With 3 input
// rows and 4 planned columns the grid becomes 5 by 5: row 0 the shown titles, row 1 the hidden
// titles, input row r at grid row r + 1, column 0 the numbers.
void frmFlexPrint::subRebuildColumns(const GridPlan &plan) {
  OGrid &g = *grdOrder;
  const GridRptInput in = orvelt::ui::gridRptInput();
  const long n = in.lastRow;
  const int cols = int(plan.columns.size()) + 1;
  g.setRedraw(false);
  orvelt::ui::OGridModel *m = g.gridModel();
  m->setBatch(true);
  // Column 0 stays with its texts; every other column is made anew.
  g.setCols(1);
  g.setRows(int(n) + 2);
  g.setFixedRows(2);
  g.setFixedCols(1);
  g.setCols(cols);
  // Both lists are indexed by grid column and must be resized with the grid. Merging starts off
  // everywhere; for a template, applyGridFormat turns it on again afterwards.
  m_colMerge.assign(size_t(cols), 0);
  m_colSort.assign(size_t(cols), 0);
  // Input column 0 is the key the MARC columns are filled by; it is kept as row data, not as
  // visible text.
  for (long r = 1; r <= n; ++r) g.setRowData(int(r) + 1, in.cell(r, 0));
  QStringList keys;
  // The keys are gathered once, at the first MARC column, and shared by the rest; a plan without
  // such a column skips the work. They stand in input order, so keys[0] belongs to grid row 2.
  for (const ColumnPlan &p : plan.columns)
    if (p.marc) {
      for (long r = 1; r <= n; ++r) keys << in.cell(r, 0);
      break;
    }
  bool loadFailed = false;
  for (int c = 1; c < cols; ++c) {
    // The plan leaves out the number column, so grid column 1 is plan entry 0.
    const ColumnPlan &p = plan.columns[size_t(c - 1)];
    g.setColData(c, QVariant());
    g.setColHidden(c, false);
    g.setColMerge(c, false);
    m->setText(0, c, p.name);
    m->setText(1, c, p.content);
    // A column with neither an input column nor a MARC source gets its two titles and no data.
    if (p.inputCol > 0) {
      for (long r = 1; r <= n; ++r) m->setText(int(r) + 1, c, in.cell(r, p.inputCol));
    } else if (p.marc) {
      QStringList cells;
      // A failure is only noted here, so that the rebuild still finishes and turns batch mode and
      // redrawing back on before the error is reported at the end.
      if (intFillMarcColumn(keys, p.cn, p.us, &cells) < 0) loadFailed = true;
      for (int i = 0; i < cells.size(); ++i) m->setText(i + 2, c, cells[i]);
    }
    if (p.hidden) {
      g.setColHidden(c, true);
      g.setColData(c, kHide);
    }
    if (p.sort >= 0) m_colSort[size_t(c)] = p.sort;
    if (p.alignment >= 0)
      g.setColAlignment(c, alignmentOfCode(p.alignment));
    else
      g.setColAlignment(c, Qt::Alignment());
    g.setColWidth(c, p.width);
  }
  g.setCellBackColor(0, 0, 0, cols - 1, QColor(QRgb(kHeaderBackRgb)));
  // A plan from elsewhere has its sort settings recorded in m_colSort, but its rows stay in input
  // order here. For a template the loop runs from right to left: with columns 2 and 4 set, 4 is
  // sorted first and 2 last, so column 2 has the final say.
  if (plan.fromTemplate) {
    g.setCellAlignment(0, 0, 0, cols - 1, Qt::AlignCenter);
    // Sorted by each column's own setting, the leftmost deciding first.
    for (int c = cols - 1; c >= 1; --c)
      if (m_colSort[size_t(c)] == 1 || m_colSort[size_t(c)] == 2)
        m->sortRows(c, m_colSort[size_t(c)] == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
  // The numbers follow the rows as they now stand.
  m_iAddOrder = plan.numbered ? 1 : 0;
  // This has to follow the sort, or the numbers would move with their rows. Grid row 2 gets number
  // 1; without numbering the old texts are cleared.
  for (int r = 2; r < g.rows(); ++r)
    m->setText(r, 0, plan.numbered ? QString::number(r - 1) : QString());
  g.setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
  m->setBatch(false);
  g.setColHidden(0, !plan.numbered);
  g.setColData(0, plan.numbered ? QVariant() : QVariant(kHide));
  m_blnTransposed = false;
  // Row 1 holds the hidden titles by which applyGridFormat finds a column again; it must exist but
  // not show.
  g.setRowHidden(1, true);
  g.setRedraw(true);
  g.autoSizeCols(1, cols - 1);
  g.autoSizeRows(0, g.rows() - 1);
  hideAgain();
  g.setHighlight(false);
  if (loadFailed) LIB_ReportError();
}

// ---- templates ----------------------------------------------------------------

ReportGridFormat frmFlexPrint::gridFormat() const {
  ReportGridFormat f;
  const GridStyle s = gridStyle();
  f.back = s.back;
  f.fore = s.fore;
  f.line = s.line;
  f.border = s.border;
  f.lineStyle = s.lineStyle;
  f.lineWidth = s.lineWidth;
  f.textStyle = s.textStyle;
  f.fixedBack = s.fixedBack;
  f.fixedFore = s.fixedFore;
  f.fixedLine = s.fixedLine;
  f.fixedLineStyle = s.fixedLineStyle;
  f.font = reportFontOf(grdOrder->font());
  const orvelt::ui::OGridModel &m = *grdOrder->gridModel();
  // Column 0 is included, so that index i in the saved list is grid column i; applyGridFormat
  // relies on this when it starts at 1.
  for (int c = 0; c < grdOrder->cols(); ++c) {
    ReportGridFormat::Column col;
    col.content = grdOrder->textMatrix(1, c);
    col.width = grdOrder->colWidth(c);
    col.alignment = int(grdOrder->colAlignment(c));
    col.merge = colMerge(c);
    col.hidden = grdOrder->isColHidden(c);
    // A header cell without a style of its own is saved with the defaults.
    if (m.hasCellStyle(0, c)) {
      const orvelt::ui::OGridCellStyle st = m.cellStyle(0, c);
      col.header.back = st.back;
      col.header.fore = st.fore;
      if (st.font) col.header.font = reportFontOf(*st.font);
      col.header.alignment = st.alignment;
      col.header.textStyle = st.textStyle;
    }
    f.columns.push_back(col);
  }
  return f;
}

// Called twice around a rebuild: first with columns false for the grid-wide style and font, then
// with true. The second part must wait, because the rebuild makes the columns anew, clears the
// merge flags and repaints the header row.
void frmFlexPrint::applyGridFormat(const ReportGridFormat &f, bool columns) {
  if (!columns) {
    GridStyle s;
    s.back = f.back;
    s.fore = f.fore;
    s.line = f.line;
    s.border = f.border;
    s.lineStyle = f.lineStyle;
    s.lineWidth = f.lineWidth;
    s.textStyle = f.textStyle;
    s.fixedBack = f.fixedBack;
    s.fixedFore = f.fixedFore;
    s.fixedLine = f.fixedLine;
    s.fixedLineStyle = f.fixedLineStyle;
    setGridStyle(s);
    grdOrder->setFont(screenFontOf(f.font));
    return;
  }
  // The rebuilt columns take the merge flag and header style of the saved
  // column with the same hidden title, each saved column used once.
  std::vector<char> used(f.columns.size(), 0);
  for (int c = 1; c < grdOrder->cols(); ++c) {
    const QString content = grdOrder->textMatrix(1, c);
    for (size_t i = 1; i < f.columns.size(); ++i) {
      // If two saved columns share the hidden title "A", the first "A" in the grid takes the first
      // and the second takes the other. A grid column without a match keeps what the rebuild gave
      // it.
      if (used[i] || f.columns[i].content != content) continue;
      used[i] = 1;
      const ReportGridFormat::Column &col = f.columns[i];
      if (size_t(c) < m_colMerge.size()) m_colMerge[size_t(c)] = col.merge;
      grdOrder->setColMerge(c, col.merge);
      const ReportGridFormat::CellStyle &h = col.header;
      // Invalid colours, a missing font and a negative text style mean "not set", and leave the
      // header as it is.
      if (h.back.isValid()) grdOrder->setCellBackColor(0, c, 0, c, h.back);
      if (h.fore.isValid()) grdOrder->setCellForeColor(0, c, 0, c, h.fore);
      if (h.font) grdOrder->setCellFont(0, c, 0, c, screenFontOf(*h.font));
      if (h.textStyle >= 0) grdOrder->setCellTextStyle(0, c, 0, c, h.textStyle);
      break;
    }
  }
}

void frmFlexPrint::subSaveTxtStyle(OGrid &grid) {
  // The table is read from the grid, extended and written back, so the column set-up already there
  // is carried along. Boxes beyond kSetupBoxRows are not saved.
  SetupTable t = setupTableOfGrid(grid);
  std::vector<SetupBox> boxes;
  for (int i = 0; i < kSetupBoxRows && i < int(lblInfo.size()); ++i) {
    SetupBox b;
    b.text = lblInfo[size_t(i)]->toPlainText();
    b.hidden = boxTag(i) == kHide;
    b.font = boxFont(i);
    b.fore = boxFore(i);
    boxes.push_back(b);
  }
  orvelt::reports::subSaveTxtStyle(t, boxes, m_iAddOrder);
  fillSetupGrid(grid, t);
}

void frmFlexPrint::subLoadTxtStyle(OGrid &grid) {
  const SetupTable t = setupTableOfGrid(grid);
  // A set-up grid without box settings leaves the sheet's boxes untouched.
  if (!t.hasBoxColumn) return;
  for (int i = 0; i < kSetupBoxRows && i < int(lblInfo.size()) && size_t(i) < t.boxes.size(); ++i) {
    const SetupBox &b = t.boxes[size_t(i)];
    setBoxFont(i, b.font);
    setBoxFore(i, b.fore);
    lblInfo[size_t(i)]->setProperty("tag", b.hidden ? kHide : QString());
  }
  // Only the title box gets its saved text back; the other boxes take font, colour and hide mark
  // but keep their present text.
  lblInfo[0]->setPlainText(t.boxes[0].text);
}

void frmFlexPrint::subSavePrtCustom(OGrid &grid) {
  SetupTable t = setupTableOfGrid(grid);
  PageSetupValues v;
  v.paper = paperCode(m_pageSize);
  v.orientation = m_orientation == QPageLayout::Landscape ? 1 : 0;
  v.left = m_margins.left();
  v.right = m_margins.right();
  v.top = m_margins.top();
  v.bottom = m_margins.bottom();
  t.pageSetup = strPageSetup(v);
  fillSetupGrid(grid, t);
}

void frmFlexPrint::subLoadPrtCustom(OGrid &grid) {
  PageSetupValues v;
  // Page settings that cannot be parsed leave the present ones in force.
  if (!blnParsePageSetup(setupTableOfGrid(grid).pageSetup, &v)) return;
  const QPageSize::PageSizeId id = QPageSize::id(v.paper);
  // A paper code Qt does not know comes back as Custom; the present paper then stays, while the
  // saved orientation and margins still apply.
  const QPageSize size = id == QPageSize::Custom ? m_pageSize : QPageSize(id);
  setPageSettings(size, v.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMargins(v.left, v.top, v.right, v.bottom));
}

bool frmFlexPrint::SaveGridText(OGrid &grid, const QString &path) {
  QFile f(path + QStringLiteral(".txt"));
  const QByteArray bytes = bytGridText(setupTableOfGrid(grid));
  // A short write counts as failure too.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool frmFlexPrint::LoadGridText(OGrid &grid, const QString &path) {
  QFile f(path + QStringLiteral(".txt"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  // The text is parsed into a copy of the grid's table, and the grid is filled only on success, so
  // a bad file changes nothing in it.
  SetupTable t = setupTableOfGrid(grid);
  QString why;
  if (!blnLoadGridText(f.readAll(), t, &why)) return false;
  fillSetupGrid(grid, t);
  return true;
}

void frmFlexPrint::menuCustom1_Click() {
  if (const QString fault = strTemplateNameFault(m_strApp); !fault.isEmpty()) {
    intShowMsg(u8("E模板未保存：") + fault);
    return;
  }
  WaitPointer wait;
  ReportTemplate t;
  t.format = gridFormat();
  frmFlexPrtCustom *d = customDialog();
  m_iAddOrder = grdOrder->isColHidden(0) ? 0 : 1;
  // The order matters: subReadGrid fills the dialog's grid from the report, the next two calls add
  // boxes and page settings to it, and only then is the whole taken as the template's set-up.
  d->subReadGrid(*grdOrder);
  subSaveTxtStyle(*d->grdSetup);
  subSavePrtCustom(*d->grdSetup);
  t.setup = setupTableOfGrid(*d->grdSetup);
  QString why;
  if (intSaveTemplate(cfgFolder(), m_strApp, t, &why) < 0) {
    LIB_WriteLogFile(QStringLiteral("frmFlexPrint"), u8("模板保存失败：") + why);
    intShowMsg(u8("E模板保存失败：") + why);
  }
}

void frmFlexPrint::CustomPrint() {
  if (const QString fault = strTemplateNameFault(m_strApp); !fault.isEmpty()) {
    intShowMsg(u8("E模板不能使用：") + fault);
    return;
  }
  ReportTemplate t;
  QString why;
  {
    WaitPointer wait;
    // All three files are read and checked before the report changes.
    if (intLoadTemplate(cfgFolder(), m_strApp, &t, &why) < 0) {
      LIB_WriteLogFile(QStringLiteral("frmFlexPrint"), u8("模板不能使用：") + why);
      // The hourglass must go before the message, which waits for the worker while this block is
      // still open.
      if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
      intShowMsg(u8("E配置文件不存在或被破坏"));
      return;
    }
    applyGridFormat(t.format, false);
    frmFlexPrtCustom *d = customDialog();
    fillSetupGrid(*d->grdSetup, t.setup);
    // The set-up grid must hold the template before the report is drawn from it, and the header
    // styles after it need the new columns in place.
    d->subDrawGrid(*grdOrder);
    applyGridFormat(t.format, true);
    subLoadTxtStyle(*d->grdSetup);
    subLoadPrtCustom(*d->grdSetup);
    subLayout();
    // Sized again because the header fonts just applied can need other widths.
    grdOrder->autoSizeCols(1, grdOrder->cols() - 1);
    hideAgain();
  }
}

// ---- history ---------------------------------------------------------------------

HistoryReport frmFlexPrint::historyReport() const {
  HistoryReport r;
  r.app = m_strApp;
  r.addOrder = m_iAddOrder == 1 ? 1 : 0;
  r.simplePrint = m_iSimplePrint;
  // Just the first seven boxes go into the history; text boxes added later are left out.
  for (int i = 0; i < 7 && i < int(lblInfo.size()); ++i)
    r.labels[size_t(i)] = lblInfo[size_t(i)]->toPlainText();
  HistoryGrid g;
  g.rows = grdOrder->rows();
  g.cols = grdOrder->cols();
  g.fixedCols = grdOrder->fixedCols();
  for (int c = 0; c < g.cols; ++c) g.colShown.push_back(!grdOrder->isColHidden(c));
  const orvelt::ui::OGridModel *m = grdOrder->gridModel();
  // Cells are read straight from the model, not copied, so the grid must stay unchanged until
  // subHistoryFromGrid returns.
  g.cell = [m](int row, int col) -> const QString & { return m->cellText(row, col); };
  subHistoryFromGrid(g, &r);
  return r;
}

void frmFlexPrint::subSaveHistory() {
  int saved = -1;
  {
    // The inner block ends the hourglass before the message below. Any result but 0 shows no
    // message here.
    WaitPointer wait;
    const HistoryReport r = historyReport();
    QString no;
    saved = intSaveHistory(r, &no);
  }
  if (saved == 0) intShowMsg(u8("I保存完毕！"));
}

}  // namespace orvelt::reports
