/*
 * Shows a record's copies in the window's grid, sorts them and starts the drag that carries a copy
 * to another window. A fill reads the copies into m_varItemRows and writes their texts to the
 * grid. Sorting then moves grid rows while m_varItemRows keeps the query's order, so the two are
 * tied by the position in hidden column 23. A drag passes through three mouse events: the right
 * press arms it and reads the copy into globals, the next move starts it, and a release before
 * that calls it off. The window reaches its panel through hooks, which must be installed first.
 */
#include "holdings/holdingspanel.h"

#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/textinput.h"
#include "holdings/callnocheck.h"
#include "holdings/copyglobals.h"
#include "holdings/holdingsrows.h"
#include "holdings/open.h"
#include "marc/holdings906.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

namespace orvelt::holdings {

namespace {

// Indexed by column number, so there must be kHoldingsCols + 1 = 24 entries in the order in which
// arrHoldingsRowTexts builds its cells. The first is replaced by the number of copies at each
// successful fill.
const char *const kHeaders[] = {"",         "索书号", "财产号",   "条码号",   "馆藏地",
                                "年代",     "卷期",   "书刊状态", "借阅状态", "借阅次数",
                                "码洋",     "实洋",   "载体类型", "入藏日期", "记录变更日期",
                                "附件",     "工号",   "验收批次", "编目批次", "说明",
                                "OPAC显示", "类号",   "种次",     ""};

// The arrow in front of a header is also the record of the sort direction: spdProject_Click reads
// it back to decide which way the next click sorts.
const QString kUp = QString::fromUtf8("↑");
const QString kDown = QString::fromUtf8("↓");

}  // namespace

HoldingsPanel::HoldingsPanel(frmMarcBrowse &window)
    : QObject(&window), m_window(window), m_grid(window.spdProject) {
  // of() finds the panel by this name among the window's direct children; with another name here
  // it would build a further panel on each call.
  setObjectName(QStringLiteral("holdingsPanel"));
  orvelt::ui::OGrid *g = window.spdProject;
  for (int c = 0; c <= kHoldingsCols; ++c) g->setTextMatrix(0, c, QString::fromUtf8(kHeaders[c]));
  for (int c : {9, 10, 11}) g->setColAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  g->setColAlignment(kColOpac, Qt::AlignCenter);
  connect(g, &orvelt::ui::OGrid::cellClicked, this, [this](int row, int col) {
    // The right button prepares a drag; only the left one clicks.
    if (QGuiApplication::mouseButtons() & Qt::RightButton) return;
    // The grid's signals give the row first, spdProject_Click takes the column first, so the
    // arguments change places here and in the connections below.
    if (row > 0) spdProject_Click(col, row);
  });
  // The headers and the corner: sorts, and the query's order back.
  g->setCornerSelectsAll(false);
  connect(g, &orvelt::ui::OGrid::fixedCellClicked, this,
          [this](int row, int col) { spdProject_Click(col, row); });
  // The viewport receives the mouse and drag events, the grid itself the keys. Both get this
  // filter, and eventFilter tells them apart by comparing the watched object with m_grid.
  g->viewport()->installEventFilter(this);
  // The commands: a double-click on a copy, the keys, a dropped copy.
  connect(g, &orvelt::ui::OGrid::cellDoubleClicked, this,
          [this](int row, int col) { spdProject_DblClick(col, row); });
  g->installEventFilter(this);
  g->viewport()->setAcceptDrops(true);
}

HoldingsPanel &HoldingsPanel::of(frmMarcBrowse &window) {
  if (auto *p = window.findChild<HoldingsPanel *>(QStringLiteral("holdingsPanel"),
                                                  Qt::FindDirectChildrenOnly))
    return *p;
  // Not a leak: the constructor makes the window the parent, so Qt deletes the panel along with
  // it.
  return *new HoldingsPanel(window);
}

void HoldingsPanel::ShowItemInfo(const QString &strMarcNo) {
  orvelt::ui::OGrid *g = m_window.spdProject;
  m_window.subClearHoldingsSortMark();
  // Both selects first: the rows and the grid are replaced together, so a
  // grid row always names the copy it shows.
  HoldingsRead read;
  // A failed read returns before m_varItemRows or the grid rows are touched and before redrawing
  // is switched off, so the copies of the last fill stay on show.
  if (intReadHoldings(strMarcNo, g_blnHasOpacFlagCol, read) < 0) {
    LIB_ReportError();
    return;
  }
  m_varItemRows = std::move(read.rows);
  const int n = m_varItemRows.lngRecordCount;
  g->setRedraw(false);
  g->setRows(1);
  g->setRows(n + 1);
  // Copy i goes to grid row i + 1 because row 0 holds the headers. A copy without a circulation
  // row is passed as nullptr and gets empty loan cells.
  for (int i = 0; i < n; ++i) {
    const auto it = read.loans.constFind(m_varItemRows.text(FldPropNo, i));
    const QStringList cells =
        arrHoldingsRowTexts(m_varItemRows, i, it == read.loans.constEnd() ? nullptr : &*it);
    for (int c = 0; c < cells.size(); ++c) g->setTextMatrix(i + 1, c, cells[c]);
  }
  g->setTextMatrix(0, 0, QString::number(n));

  // The copy a dialog handed back, by accession number, else by barcode.
  const int keyCol = !m_window.m_strPropNo.isEmpty()    ? kColPropNo
                     : !m_window.m_strBarCode.isEmpty() ? kColBarCode
                                                        : -1;
  const QString key = keyCol == kColPropNo ? m_window.m_strPropNo : m_window.m_strBarCode;
  // The row is looked up before the click on row 1 below, because that click overwrites
  // m_strPropNo with the first copy's number. It stays -1 when no key was handed back or no row
  // carries it.
  int active = -1;
  for (int r = 1; keyCol > 0 && r <= n && active < 0; ++r)
    if (g->textMatrix(r, keyCol) == key) active = r;
  // The last column fitted is 23 - 3 = 20, the OPAC mark; columns 21 to 23 serve sorting and
  // lookup and are hidden next.
  subAutoFitSpreadCols(g, 0, kHoldingsCols - 3);
  for (int c = kColClass; c <= kColPosition; ++c) g->setColHidden(c, true);
  if (n > 0) spdProject_Click(kColCallNo, 1);
  g->setRedraw(true);
  // Once the view has taken the new rows.
  if (active > 0) g->setCurrentCell(active, keyCol);
}

void HoldingsPanel::RefreshItemInfo() {
  m_window.RefreshItemInfo();
}

void HoldingsPanel::spdProject_Click(int col, int row) {
  orvelt::ui::OGrid *g = m_window.spdProject;
  if (row > 0) {
    // The hook passes rows in from outside the grid's own signals, so a row past the end is
    // ignored.
    if (row >= g->rows()) return;
    g->setToolTip(g->textMatrix(row, col));
    m_window.m_strPropNo = g->textMatrix(row, kColPropNo);
    orvelt::ui::mainWindowServices().SetStatus(2, m_window.m_strPropNo);
    return;
  }
  if (col > 0) {
    // Read before the marks are cleared, or the direction would be lost. A header without an arrow
    // gets the up arrow and sorts ascending; the next click finds that arrow and turns to
    // descending; the one after finds the down arrow and is ascending again.
    const bool wasAscending = g->textMatrix(0, col).startsWith(kUp);
    m_window.subClearHoldingsSortMark();
    g->setTextMatrix(0, col, (wasAscending ? kDown : kUp) + g->textMatrix(0, col));
    sortBy(col, wasAscending);
    if (g->rows() > 1) subAutoFitSpreadCols(g, 1, kHoldingsCols - 3);
    return;
  }
  // The corner: back to the order of the query, positions compared as
  // numbers.
  m_window.subClearHoldingsSortMark();
  sortBy(kColPosition, false);
}

void HoldingsPanel::sortBy(int col, bool descending) {
  orvelt::ui::OGrid *g = m_window.spdProject;
  // Fewer than three rows means the header and at most one copy, which leaves nothing to order.
  if (g->rows() < 3) return;
  const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
  // A call number sorts by its class, then by its serial as a number, then
  // by its text; equal rows keep the query's order, the order they came in.
  const std::vector<orvelt::ui::OGridSortKey> keys =
      col == kColCallNo ? std::vector<orvelt::ui::OGridSortKey>{{kColClass, order},
                                                                {kColSerial, order},
                                                                {kColCallNo, order}}
                        : std::vector<orvelt::ui::OGridSortKey>{{col, order}};
  const int current = g->row(), currentCol = g->col();
  // The active copy is remembered by accession number, since its row number means nothing once the
  // rows have moved.
  const QString currentProp = current > 0 ? g->textMatrix(current, kColPropNo) : QString();
  // The earlier state is put back rather than true, so that a caller who has switched redrawing
  // off keeps it off.
  const bool redraw = g->redraw();
  g->setRedraw(false);
  g->sort(keys);
  renumberRows();
  g->setRedraw(redraw);
  // The active copy stays the active copy.
  for (int r = 1; !currentProp.isEmpty() && r < g->rows(); ++r)
    if (g->textMatrix(r, kColPropNo) == currentProp) {
      g->setCurrentCell(r, std::max(1, currentCol));
      break;
    }
}

// Column 0 counts places in the present view and is rewritten after each sort. The copy's lasting
// index is in column 23: after a sort, row 1 may well hold position 7.
void HoldingsPanel::renumberRows() {
  orvelt::ui::OGrid *g = m_window.spdProject;
  for (int r = 1; r < g->rows(); ++r) g->setTextMatrix(r, 0, QString::number(r));
}

void subClearDragState() {
  g_blnDragArmed = false;
  g_frmDragSource = nullptr;
  g_strDragPropNo.clear();
  g_varDragItemRow = {};
}

void HoldingsPanel::spdProject_MouseDown(int button) {
  if (button != Qt::RightButton) return;
  orvelt::ui::OGrid *g = m_window.spdProject;
  // Armed on a right press even with no active copy; the number is then empty and startDrag gives
  // up on it.
  g_blnDragArmed = true;
  g_varItemRows = m_varItemRows;
  // The active copy, not the one under the mouse.
  const int row = g->row();
  g_strDragPropNo = row > 0 ? g->textMatrix(row, kColPropNo) : QString();
  // The fields follow ItemRowField except for two: field 3 is location, not dis_location, and
  // field 15 is dis_location, not chk_batch_no. FldDisLocation and FldChkBatch therefore do not
  // fit g_varDragItemRow.
  DbStatement st = DbStatement::sql(
      u"SELECT call_no,prop_no,bar_code,location,year,vol_peri,book_stat_code,price,"
      u"carrier_code,in_date,rec_flag_upt_date,attachment,resp_wkr,remark,get_mode_code,"
      u"dis_location,move_batch,real_price");
  // Added last, so that its absence shifts no other field.
  if (g_blnHasOpacFlagCol) st.append(u",indi_opac_flag");
  st.append(u" FROM indi_acct WHERE prop_no = ").text(g_strDragPropNo);
  typSelectResult copy;
  g_intDbRet = LIB_DB_Select(st, copy);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  g_varDragItemRow = std::move(copy);
}

void HoldingsPanel::spdProject_MouseMove() {
  if (!g_blnDragArmed) return;
  m_window.setFocus();
  g_frmDragSource = &m_window;
  // Disarmed before the drag runs: its event loop may deliver further moves, and those must not
  // start a second drag.
  g_blnDragArmed = false;
  startDrag();
}

void HoldingsPanel::spdProject_MouseUp() {
  g_blnDragArmed = false;
}

std::function<void(QDrag *)> &copyDragRunner() {
  static std::function<void(QDrag *)> run = [](QDrag *drag) { drag->exec(Qt::MoveAction); };
  return run;
}

void HoldingsPanel::startDrag() {
  if (g_strDragPropNo.isEmpty()) {
    subClearDragState();
    return;
  }
  // Qt may delete the drag object itself once the drag has ended. The guarded pointer then turns
  // null, and the deletion at the end is skipped.
  QPointer<QDrag> drag = new QDrag(m_window.spdProject);
  auto *data = new QMimeData;
  data->setData(QString::fromLatin1(kCopyMimeType), g_strDragPropNo.toUtf8());
  drag->setMimeData(data);
  // The default runner blocks until the drop has been handled, so the drag globals are still set
  // while the target window works; clearing them earlier would take the copy away from it.
  copyDragRunner()(drag);
  // Whatever the drop made of it, the drag is over: no later drop finds it.
  subClearDragState();
  if (drag) drag->deleteLater();
}

bool HoldingsPanel::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_grid) {
    return event->type() == QEvent::KeyPress && keyPress(static_cast<QKeyEvent *>(event));
  }
  // From here the events are the viewport's. Mouse events are only observed and fall through to
  // false, so the grid still handles them; for drag events dropEvent decides.
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return dropEvent(event);
    case QEvent::MouseButtonPress:
      spdProject_MouseDown(static_cast<QMouseEvent *>(event)->button());
      break;
    case QEvent::MouseMove:
      spdProject_MouseMove();
      break;
    case QEvent::MouseButtonRelease:
      spdProject_MouseUp();
      break;
    default:
      break;
  }
  return false;
}

void installHoldingsPanel() {
  // The functions capture nothing and look the panel up by window at each call, so one
  // installation serves all record windows.
  auto &h = orvelt::recordwindow::recordWindowHooks();
  h.showItemInfo = [](frmMarcBrowse &w, const QString &no) {
    HoldingsPanel::of(w).ShowItemInfo(no);
  };
  h.holdingsClick = [](frmMarcBrowse &w, int col, int row) {
    HoldingsPanel::of(w).spdProject_Click(col, row);
  };
  h.holdingsKeyDown = [](frmMarcBrowse &w, int keyCode, int shift) {
    HoldingsPanel::of(w).spdProject_KeyDown(keyCode, shift);
  };
  h.holdingsToPrintQueue = [](frmMarcBrowse &w) { HoldingsPanel::of(w).subHoldingsToPrintQueue(); };
  h.callNoCheck = [](frmMarcBrowse &w) { CallNoCheck(w); };
}

}  // namespace orvelt::holdings
