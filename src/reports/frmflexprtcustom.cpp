/*
 * Moves a report's column layout between three forms: the report grid's columns, an editable
 * set-up grid with one row per column, and the plain SetupTable that the planning functions take.
 * Reading goes from column states through tblReadGrid and fillSetupGrid into the set-up grid;
 * applying goes back through setupTableOfGrid and a plan to the report's subRebuildColumns. What
 * the cells cannot show travels in each row's data map, so code that moves or rewrites a row has
 * to carry that map along. The picked row, 0 for none, is shared by the mouse filter, which sets
 * it, and the move and delete buttons, which act on it.
 */
#include "reports/frmflexprtcustom.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/u8.h"
#include "common/ui/gridreport.h"
#include "common/ui/namedcontrol.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "reports/core/marccolumns.h"
#include "reports/frmflexprint.h"
#include "reports/frmflexprtnode.h"
#include "reports/reportpainter.h"

namespace orvelt::reports {

using orvelt::ui::OGrid;
using orvelt::ui::namedButton;
using orvelt::ui::EnterKey;

namespace {

// Pure blue, &HFF0000 as the grid's colours are written (blue-green-red).
const QColor kPicked(0, 0, 255);
// Widths in twips from column 0, the picking strip, onwards; together 5955, which the constructor
// turns into pixels column by column for the grid's minimum width.
const int kWidths[kSetupCols] = {225, 1560, 1545, 825, 900, 900};

// Keys of the map kept as a row's data. RowData means the sequence flag on row 0 but the input
// column on the rows below, so a reader has to know which kind of row it holds.
const QString kRowData = QStringLiteral("RowData");
const QString kWidth = QStringLiteral("Width");
const QString kMarker = QStringLiteral("Marker");
const QString kPageSetup = QStringLiteral("PageSetup");
const QString kBoxText = QStringLiteral("BoxText");
const QString kBoxHidden = QStringLiteral("BoxHidden");

// A row without a map gives an empty one, from which a missing key reads as 0, false or empty
// text.
QVariantMap dataOf(const OGrid &g, int row) {
  return g.rowData(row).toMap();
}

}  // namespace

// Rows out of range answer false, so a caller may pass a row unchecked. The subfield pop-up also
// relies on the answer to tell a set-up row from a column of the report grid.
bool blnIsNewFieldRow(const OGrid &grid, int row) {
  return row >= 0 && row < grid.rows() &&
         dataOf(grid, row).value(kMarker).toString() == QLatin1String(kNewFieldMarker);
}

// The reverse of fillSetupGrid; it only reads the grid, so it can be called at any moment to get
// the rows in their present order.
SetupTable setupTableOfGrid(const OGrid &g) {
  SetupTable t;
  const QVariantMap head = dataOf(g, 0);
  // Column 0 has no caption, hence the shift by one: column 1 fills captions[0].
  for (int c = 1; c < kSetupCols; ++c) t.captions[c - 1] = g.textMatrix(0, c);
  t.sequenceFlag = head.value(kRowData).toInt();
  t.pageSetup = head.value(kPageSetup).toString();
  // The column count alone tells whether there are text boxes; that the column is hidden does not
  // matter.
  t.hasBoxColumn = g.cols() > kSetupBoxCol;
  for (int r = 1; r < g.rows(); ++r) {
    const QVariantMap d = dataOf(g, r);
    SetupRow row;
    row.content = g.textMatrix(r, 1);
    row.name = g.textMatrix(r, 2);
    row.output = g.cellChecked(r, 3);
    row.sort = g.textMatrix(r, 4);
    row.align = g.textMatrix(r, 5);
    row.inputCol = d.value(kRowData).toInt();
    // Only a row with no stored width takes the new-row width; a stored 0 stays 0.
    row.width = d.value(kWidth, kSetupNewRowWidth).toInt();
    row.newField = d.value(kMarker).toString() == QLatin1String(kNewFieldMarker);
    row.hidden = g.isRowHidden(r);
    t.rows.push_back(row);
  }
  if (t.hasBoxColumn) {
    // The boxes lie over the rows from row 0 on, so the caption row carries the first box and this
    // loop starts one row earlier than the one above.
    for (int r = 0; r < kSetupBoxRows && r < g.rows(); ++r) {
      const QVariantMap d = dataOf(g, r);
      const orvelt::ui::OGridCellStyle s = g.gridModel()->cellStyle(r, kSetupBoxCol);
      SetupBox b;
      b.hidden = d.value(kBoxHidden).toBool();
      // A hidden box's own text is kept in the row data; for a shown box the cell counts, with
      // whatever it holds now.
      b.text = b.hidden ? d.value(kBoxText).toString() : g.textMatrix(r, kSetupBoxCol);
      // A cell without a font or text colour of its own leaves the defaults of SetupBox in place.
      if (s.font) b.font = reportFontOf(*s.font);
      if (s.fore.isValid()) b.fore = s.fore;
      t.boxes.push_back(b);
    }
    // A grid with too few rows yields fewer boxes; padding with default ones makes a table with
    // boxes hold exactly kSetupBoxRows of them.
    t.boxes.resize(size_t(kSetupBoxRows));
  }
  return t;
}

// Replaces the whole content of the grid by the table, with redrawing off until the last cell is
// written.
void fillSetupGrid(OGrid &g, const SetupTable &t) {
  g.setRedraw(false);
  // Going down to the caption row first drops the old rows instead of reusing them for the new
  // table.
  g.setRows(1);
  g.setCols(t.hasBoxColumn ? kSetupBoxCol + 1 : kSetupCols);
  g.setRows(int(t.rows.size()) + 1);
  for (int c = 1; c < kSetupCols; ++c) g.setTextMatrix(0, c, t.captions.value(c - 1));
  // This replaces row 0's whole map, so it has to come before the box loop, which adds its own
  // keys to the same map.
  g.setRowData(0, QVariantMap{{kRowData, t.sequenceFlag}, {kPageSetup, t.pageSetup}});
  for (size_t i = 0; i < t.rows.size(); ++i) {
    const int r = int(i) + 1;
    const SetupRow &row = t.rows[i];
    g.setTextMatrix(r, 1, row.content);
    g.setTextMatrix(r, 2, row.name);
    g.setCellChecked(r, 3, row.output);
    g.setTextMatrix(r, 4, row.sort);
    g.setTextMatrix(r, 5, row.align);
    QVariantMap d{{kRowData, row.inputCol}, {kWidth, row.width}};
    // The key is left out for ordinary rows; a missing marker reads back as empty text and so as
    // not new.
    if (row.newField) d.insert(kMarker, QLatin1String(kNewFieldMarker));
    g.setRowData(r, d);
    g.setRowHidden(r, row.hidden);
    // An invalid colour takes away a row's own background, the same way paintRow lets a picked row
    // go.
    g.setCellBackColor(r, 1, r, g.cols() - 1, QColor());
  }
  if (t.hasBoxColumn) {
    for (int r = 0; r < kSetupBoxRows && r < g.rows(); ++r) {
      // A table with fewer boxes than box rows gets default boxes for the rest.
      const SetupBox b = size_t(r) < t.boxes.size() ? t.boxes[size_t(r)] : SetupBox();
      g.setTextMatrix(r, kSetupBoxCol, b.cellText());
      g.setCellFont(r, kSetupBoxCol, r, kSetupBoxCol, screenFontOf(b.font));
      g.setCellForeColor(r, kSetupBoxCol, r, kSetupBoxCol, b.fore);
      // The keys are added to the map the row already has; a fresh map would lose the input
      // column, width and marker written above.
      QVariantMap d = dataOf(g, r);
      d.insert(kBoxText, b.text);
      d.insert(kBoxHidden, b.hidden);
      g.setRowData(r, d);
    }
    g.setColHidden(kSetupBoxCol, true);
  }
  g.setRedraw(true);
}

frmFlexPrtCustom::frmFlexPrtCustom(frmFlexPrint *report) : QDialog(report), m_report(report) {
  setObjectName(QStringLiteral("frmFlexPrtCustom"));
  setWindowTitle(u8("订单输出设置"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  Frame1 = new QGroupBox(u8("输出内容"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  grdSetup = new OGrid(Frame1);
  grdSetup->setObjectName(QStringLiteral("grdSetup"));
  grdSetup->setCols(kSetupCols);
  grdSetup->setRows(1);
  grdSetup->setFixedRows(1);
  grdSetup->setFixedCols(1);
  for (int c = 0; c < kSetupCols; ++c) grdSetup->setColWidth(c, kWidths[c]);
  const QStringList captions = setupCaptions();
  for (int c = 1; c < kSetupCols; ++c) grdSetup->setTextMatrix(0, c, captions[c - 1]);
  grdSetup->setColCheckBox(3);
  grdSetup->setColComboList(4, u8(kSortList));
  grdSetup->setColComboList(5, u8(kAlignList));
  grdSetup->setHighlight(false);
  grdSetup->setEditable(true);
  // The content is never typed: a MARC row's changes through its pop-up.
  grdSetup->setEditFilter([](int row, int col) { return row >= 1 && col >= 2 && col != 3; });
  grdSetup->setRowHeaderSelects(false);
  // Presses arrive at the viewports, not at the grid itself, so both are watched: the header's for
  // picking a row, the cells' for letting the pick go.
  grdSetup->verticalHeader()->viewport()->installEventFilter(this);
  grdSetup->viewport()->installEventFilter(this);
  connect(grdSetup, &OGrid::cellDoubleClicked, this, &frmFlexPrtCustom::grdSetup_DblClick);
  int gridWidth = 0;
  for (int w : kWidths) gridWidth += orvelt::ui::twipsToPixels(w);
  // Room for all columns plus the vertical scroll bar and 4 pixels, so that the bar does not cover
  // the last column.
  grdSetup->setMinimumSize(gridWidth + grdSetup->verticalScrollBar()->sizeHint().width() + 4,
                           orvelt::ui::twipsToPixels(3600));

  cmdNewMarc = namedButton("cmdNewMarc", u8("自定义Marc子字段"), this, EnterKey::LeavesToDefault);
  cmdDel = namedButton("cmdDel", u8("×"), this, EnterKey::LeavesToDefault);
  cmdUp = namedButton("cmdUp", u8("↑"), this, EnterKey::LeavesToDefault);
  cmdDown = namedButton("cmdDown", u8("↓"), this, EnterKey::LeavesToDefault);
  // These three act on the picked row and stay disabled until pressed() picks one.
  for (QPushButton *b : {cmdDel, cmdUp, cmdDown}) {
    b->setEnabled(false);
    b->setFixedWidth(orvelt::ui::twipsToPixels(450));
  }
  chkOrder = new QCheckBox(u8("是否打印行序号"), this);
  chkOrder->setObjectName(QStringLiteral("chkOrder"));
  cmdOK = namedButton("cmdOK", u8("确定(&O)"), this, EnterKey::LeavesToDefault);
  cmdCancel = namedButton("cmdCancel", u8("取消(&C)"), this, EnterKey::LeavesToDefault);
  cmdOK->setDefault(true);

  auto *frameLayout = new QVBoxLayout(Frame1);
  frameLayout->addWidget(grdSetup, 1);
  auto *row = new QHBoxLayout;
  row->addWidget(cmdNewMarc);
  row->addStretch(1);
  row->addWidget(cmdDel);
  row->addWidget(cmdUp);
  row->addWidget(cmdDown);
  frameLayout->addLayout(row);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(chkOrder);
  bottom->addStretch(1);
  bottom->addWidget(cmdOK);
  bottom->addWidget(cmdCancel);
  auto *outer = new QVBoxLayout(this);
  outer->addWidget(Frame1, 1);
  outer->addLayout(bottom);
  // The size is frozen from the layouts' hint, so this has to follow the last widget added to
  // them.
  setFixedSize(sizeHint());

  connect(cmdOK, &QPushButton::clicked, this, &frmFlexPrtCustom::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmFlexPrtCustom::cmdCancel_Click);
  connect(cmdUp, &QPushButton::clicked, this, &frmFlexPrtCustom::cmdUp_Click);
  connect(cmdDown, &QPushButton::clicked, this, &frmFlexPrtCustom::cmdDown_Click);
  connect(cmdDel, &QPushButton::clicked, this, &frmFlexPrtCustom::cmdDel_Click);
  connect(cmdNewMarc, &QPushButton::clicked, this, &frmFlexPrtCustom::cmdNewMarc_Click);

  // Loading: the report's switches as they are now.
  cmdNewMarc->setVisible(report->m_iSimplePrint != 1);
  // The change is made in the report itself: whoever reads its switch after this finds 1.
  if (report->m_iAddOrder == 2) report->m_iAddOrder = 1;
  chkOrder->setChecked(true);
}

// Describes each report column from 1 on, has tblReadGrid make set-up rows of them and refills the
// set-up grid, so edits there that were not applied are lost.
void frmFlexPrtCustom::subReadGrid(OGrid &grid) {
  std::vector<ReportColumnState> cols;
  for (int c = 1; c < grid.cols(); ++c) {
    ReportColumnState s;
    s.hiddenTitle = grid.textMatrix(1, c);
    s.shownTitle = grid.textMatrix(0, c);
    s.visible = !grid.isColHidden(c);
    s.sort = m_report->colSort(c);
    // The alignment of the cell in row 1 wins; 0 means that it has none and the column's is taken.
    const int own = grid.gridModel()->cellStyle(1, c).alignment;
    s.alignment = own ? own : int(grid.colAlignment(c));
    s.width = grid.colWidth(c);
    cols.push_back(s);
  }
  SetupTable t = tblReadGrid(cols, orvelt::ui::gridRptInput());
  // Row 0 keeps what a template put there.
  const SetupTable before = setupTableOfGrid(*grdSetup);
  t.sequenceFlag = before.sequenceFlag;
  t.pageSetup = before.pageSetup;
  // The refill gives the row numbers new meanings, so the pick and its buttons are cleared first.
  m_iCurRow = 0;
  for (QPushButton *b : {cmdDel, cmdUp, cmdDown}) b->setEnabled(false);
  fillSetupGrid(*grdSetup, t);
}

void frmFlexPrtCustom::subApplyGrid(OGrid &grid) {
  (void)grid;
  // The set-up grid is read afresh, so moved, edited and removed rows count as they stand now; the
  // tick for row numbers goes to the plan separately.
  m_report->subRebuildColumns(planApplyGrid(setupTableOfGrid(*grdSetup), chkOrder->isChecked()));
}

void frmFlexPrtCustom::subDrawGrid(OGrid &grid) {
  (void)grid;
  // Here the numbering follows from the table: the plan sets the check box, whereas on OK the
  // check box feeds the plan.
  const GridPlan plan = planDrawGrid(setupTableOfGrid(*grdSetup));
  chkOrder->setChecked(plan.numbered);
  m_report->subRebuildColumns(plan);
}

void frmFlexPrtCustom::cmdOK_Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  subApplyGrid(*m_report->grdOrder);
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  // Hiding also ends a running exec(); the dialog and its grid live on for the next showing.
  hide();
}

// Nothing reaches the report, but nothing is taken back either: the edited rows stay in the set-up
// grid until it is refilled.
void frmFlexPrtCustom::cmdCancel_Click() {
  hide();
}

// Row 0 and rows out of range are ignored, so callers may pass m_iCurRow even when no row is
// picked.
void frmFlexPrtCustom::paintRow(int row, bool on) {
  if (row < 1 || row >= grdSetup->rows()) return;
  grdSetup->setCellBackColor(row, 1, row, grdSetup->cols() - 1, on ? kPicked : QColor());
}

// Only looks on: the press still goes to the base class and then to the grid, so editing and check
// boxes work as usual.
bool frmFlexPrtCustom::eventFilter(QObject *watched, QEvent *event) {
  const bool header = watched == grdSetup->verticalHeader()->viewport();
  if ((header || watched == grdSetup->viewport()) && event->type() == QEvent::MouseButtonPress) {
    auto *me = static_cast<QMouseEvent *>(event);
    // The event's position is relative to the viewport that got it, while cellAt is asked in the
    // grid's own coordinates.
    const QPoint p = static_cast<QWidget *>(watched)->mapTo(grdSetup, me->position().toPoint());
    // With -1 as the start, a press for which no cell is filled in picks nothing in pressed().
    int r = -1, c = -1;
    grdSetup->cellAt(p, &r, &c);
    // A press on the row header counts as column 0 whatever cellAt found.
    if (header) c = 0;
    pressed(me->button() == Qt::LeftButton, r, c);
  }
  return QDialog::eventFilter(watched, event);
}

// Clearing comes before the tests, so a press that picks nothing still unpicks. With row 3 picked,
// a left press on row 5, column 2 ends with no pick and the three buttons disabled; the same press
// in column 0 picks row 5.
void frmFlexPrtCustom::pressed(bool left, int row, int col) {
  // Every press first lets the picked row go.
  paintRow(m_iCurRow, false);
  m_iCurRow = 0;
  for (QPushButton *b : {cmdDel, cmdUp, cmdDown}) b->setEnabled(false);
  // Only the left button picks a row: the right one paints nothing.
  if (!left || col != 0 || row < 1 || row >= grdSetup->rows()) return;
  m_iCurRow = row;
  paintRow(row, true);
  cmdUp->setEnabled(true);
  cmdDown->setEnabled(true);
  // Only a row bound to no input column, RowData 0, can be deleted; cmdNewMarc_Click makes such
  // rows.
  cmdDel->setEnabled(dataOf(*grdSetup, row).value(kRowData).toInt() == 0);
}

// Exchanges cell texts, row data and the hidden state. The background is not exchanged, so the
// callers unpaint the picked row before and paint it at its new place after.
void frmFlexPrtCustom::swapRows(int a, int b) {
  OGrid &g = *grdSetup;
  for (int c = 1; c < g.cols(); ++c) {
    const QString t = g.textMatrix(a, c);
    g.setTextMatrix(a, c, g.textMatrix(b, c));
    g.setTextMatrix(b, c, t);
  }
  // The input column, width and marker live in the row data; without this exchange a title would
  // move but its column's input would stay behind.
  const QVariant d = g.rowData(a);
  g.setRowData(a, g.rowData(b));
  g.setRowData(b, d);
  const bool h = g.isRowHidden(a);
  g.setRowHidden(a, g.isRowHidden(b));
  g.setRowHidden(b, h);
}

void frmFlexPrtCustom::showRow(int row) {
  // The model does not count the fixed rows: with one of them, grid row 5 is model row 4. Row 0
  // would give -1, an invalid index, and no scrolling.
  const QModelIndex i = grdSetup->model()->index(row - grdSetup->fixedRows(), 0);
  if (i.isValid()) grdSetup->scrollTo(i);
}

void frmFlexPrtCustom::cmdUp_Click() {
  const int r = m_iCurRow;
  // Row 1 is the highest place, as row 0 holds the captions; 0, no pick, ends here too.
  if (r <= 1 || r >= grdSetup->rows()) return;
  paintRow(r, false);
  swapRows(r, r - 1);
  // The pick follows the moved row, so repeated clicks carry the same row further up.
  m_iCurRow = r - 1;
  paintRow(m_iCurRow, true);
  showRow(m_iCurRow);
  cmdDel->setEnabled(dataOf(*grdSetup, m_iCurRow).value(kRowData).toInt() == 0);
}

void frmFlexPrtCustom::cmdDown_Click() {
  const int r = m_iCurRow;
  // The last row has nowhere to go: in a grid of 6 rows, row 5 stays.
  if (r < 1 || r >= grdSetup->rows() - 1) return;
  paintRow(r, false);
  swapRows(r, r + 1);
  m_iCurRow = r + 1;
  paintRow(m_iCurRow, true);
  showRow(m_iCurRow);
  cmdDel->setEnabled(dataOf(*grdSetup, m_iCurRow).value(kRowData).toInt() == 0);
}

void frmFlexPrtCustom::cmdDel_Click() {
  const int r = m_iCurRow;
  if (r < 1 || r >= grdSetup->rows()) return;
  // The same test that enables the button, repeated so that a direct call cannot remove an input
  // column's row either.
  if (dataOf(*grdSetup, r).value(kRowData).toInt() != 0) return;
  grdSetup->removeItem(r);
  // The rows below have moved up by one, so the old number would now point at a different row; the
  // pick is dropped.
  m_iCurRow = 0;
  for (QPushButton *b : {cmdDel, cmdUp, cmdDown}) b->setEnabled(false);
}

// Appends the row first and lets the pop-up write into it; a content cell still empty afterwards
// means the pop-up was left without a pair, and the row goes again.
void frmFlexPrtCustom::cmdNewMarc_Click() {
  OGrid &g = *grdSetup;
  // Rows count from 0, so the old count is the new row's number.
  const int r = g.rows();
  g.setRows(r + 1);
  g.setCellChecked(r, 3, true);
  g.setTextMatrix(r, 4, QStringLiteral("0"));
  // The marker must be set before ShowNote: the pop-up finds its target by it and would otherwise
  // treat the cell as a column of the report grid.
  g.setRowData(r, QVariantMap{{kRowData, 0},
                              {kWidth, kSetupNewRowWidth},
                              {kMarker, QLatin1String(kNewFieldMarker)}});
  showRow(r);
  auto *node = new frmFlexPrtNode(this);
  // Returns only when the pop-up has closed, so it can be deleted and the cell examined right
  // after.
  node->ShowNote(grdSetup, r, 1);
  delete node;
  if (g.textMatrix(r, 1).isEmpty()) {
    if (m_iCurRow == r) m_iCurRow = 0;
    g.removeItem(r);
  }
}

// Only the content of a marked row can be changed; a double-click elsewhere does nothing.
void frmFlexPrtCustom::grdSetup_DblClick(int row, int col) {
  if (col != 1 || !blnIsNewFieldRow(*grdSetup, row)) return;
  auto *node = new frmFlexPrtNode(this);
  QString cn, us;
  // The cell holds a pair in the form CN;US. so that 200a;245a. puts 200a in the first box and
  // 245a in the second. Leaving the pop-up without accepting keeps the cell.
  subSplitSpecPair(grdSetup->textMatrix(row, 1), &cn, &us);
  node->txtCN->setText(cn);
  node->txtUS->setText(us);
  node->ShowNote(grdSetup, row, 1);
  delete node;
}

void frmFlexPrtCustom::closeEvent(QCloseEvent *event) {
  // The close box unloads it; it is made afresh when next used. (Not by
  // WA_DeleteOnClose: exec would delete it after every showing.)
  QDialog::closeEvent(event);
  // Deferred, because the dialog is still inside its own event here; a refused close keeps it.
  if (event->isAccepted()) deleteLater();
}

}  // namespace orvelt::reports
