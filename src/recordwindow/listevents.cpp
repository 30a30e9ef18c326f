// The record list's clicks (tooltip, the selection reported to the main
// window, selecting from a row down, sorting by a column with its mark and
// back to the loaded order), its double click and column widths, and the
// splitter drag.

#include <QHeaderView>

#include "common/ui/mainwindowservices.h"
#include "platform/ui/twips.h"
#include "recordwindow/browserules.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/layout.h"

namespace rw = orvelt::recordwindow;
using orvelt::ui::OGrid;
using orvelt::ui::OGridSortKey;

namespace {

const QChar kUp(0x2191);    // ↑
const QChar kDown(0x2193);  // ↓

// The call-number column and its two hidden sort keys: class, then serial.
constexpr int kCallNoCol = 4;
constexpr int kCallNoClassCol = 10;
constexpr int kCallNoSerialCol = 11;

void clearSortMarks(OGrid &g) {
  for (int c = 1; c < g.cols(); ++c) {
    const QString t = g.textMatrix(0, c);
    if (t.startsWith(kUp) || t.startsWith(kDown)) g.setTextMatrix(0, c, t.mid(1));
  }
}

}  // namespace

void frmMarcBrowse::spdMarcLine_Click(int Col, int Row) {
  if (m_bSearching) return;
  OGrid &g = *spdMarcLine;
  if (Row < 0 || Col < 0 || Row >= g.rows() || Col >= g.cols()) return;

  if (Row > 0) {
    // A click has made the cell current already; a call names it.
    if (Col > 0 && (g.row() != Row || g.col() != Col)) g.setCurrentCell(Row, Col);
    const QString text = g.textMatrix(Row, Col);
    g.setToolTip(text);
    if (Col >= 5 && Col <= 8) orvelt::ui::mainWindowServices().SetStatus(short(Col - 1), text);
    if (Col == 0) {
      g.setRedraw(false);
      g.selectRange(Row, 1, g.rows() - 1, g.cols() - 1);
      g.setRedraw(true);
    }
    return;
  }

  // The rows are moved while they are written would go to the wrong
  // entries: the fill takes each unwritten row for the entry of its place.
  if (m_bListFilling) return;
  std::vector<OGridSortKey> keys;
  if (Col > 0) {
    const bool wasUp = g.textMatrix(0, Col).startsWith(kUp);
    subClearListSortMark();
    const Qt::SortOrder order = wasUp ? Qt::DescendingOrder : Qt::AscendingOrder;
    g.setTextMatrix(0, Col, (wasUp ? kDown : kUp) + g.textMatrix(0, Col));
    if (Col == kCallNoCol)
      keys = {{kCallNoClassCol, order}, {kCallNoSerialCol, order}, {kCallNoCol, order}};
    else
      keys = {{Col, order}};
  } else {
    subClearListSortMark();
    keys = {{listIndexCol(), Qt::AscendingOrder}};
  }
  // Equal rows keep their loaded order, so nothing of an earlier sort's
  // keys carries over.
  g.setRedraw(false);
  g.sort(keys);
  // The row header numbers places, not records.
  for (int r = 1; r < g.rows(); ++r) g.setTextMatrix(r, 0, QString::number(r));
  g.setRedraw(true);
}

void frmMarcBrowse::spdMarcLine_DblClick(int Col, int Row) {
  (void)Col;
  if (Row > 0) MARC_BROWSE_ChangeMarcBrowseMode();
}

void frmMarcBrowse::spdMarcLine_ColWidthChange(int Col1, int Col2) {
  (void)Col2;
  if (Col1 < 0 || Col1 >= spdMarcLine->cols() || spdMarcLine->isColHidden(Col1)) return;
  if (colWidthChars(Col1) > rw::kListWidthMax) setColWidthChars(Col1, rw::kListWidthMax);
}

void frmMarcBrowse::subClearListSortMark() {
  clearSortMarks(*spdMarcLine);
}

void frmMarcBrowse::subClearHoldingsSortMark() {
  clearSortMarks(*spdProject);
}

void frmMarcBrowse::picSplit_MouseDown(int button, int shift, double x, double y) {
  (void)button, (void)shift, (void)x, (void)y;
  lblSplit->setGeometry(picSplit->geometry());
  lblSplit->show();
  lblSplit->raise();
}

void frmMarcBrowse::picSplit_MouseMove(int button, int shift, double x, double y) {
  (void)shift, (void)x;
  if (!(button & 1)) return;
  const int top = rw::splitBarTopWhileDragging(orvelt::ui::pixelsToTwips(picSplit->y()), y,
                                               clientHeightTwips());
  lblSplit->move(lblSplit->x(), orvelt::ui::twipsToPixels(top));
}

void frmMarcBrowse::picSplit_MouseUp(int button, int shift, double x, double y) {
  (void)button, (void)shift, (void)x;
  lblSplit->hide();
  m_iSplitTop = rw::splitTopOnRelease(m_iSplitTop, y);
  subArrangeLayout();
}
