// Taking back the last deletion, cut or paste of fields in the editor grid.
// The undo record is the window's own and holds only what was done to the
// record the grid shows: filling the grid from a record empties it.

#include <algorithm>
#include <numeric>

#include "common/ui/mainwindowservices.h"
#include "recordwindow/frmmarcbrowse.h"

using namespace orvelt::editor;

namespace {

bool blnRowHolds(EditorGrid &g, int row, const typMarcFieldEntry &field) {
  return row >= FirstFieldRow && row < g.rows() && !field.strTag.isEmpty() &&
         g.varGetGridTag(row) == field.strTag && g.varGetGridInd(row) == field.strInd &&
         g.strGetGridData(row) == field.strData;
}

}  // namespace

void frmMarcBrowse::subRecordUndo(int kind) {
  editGrid().subRecordUndo(kind);
}

void frmMarcBrowse::Undo() {
  EditorGrid &g = editGrid();
  typUndoRecord &undo = g.undo();
  const int kind = undo.intKind;
  const int n = int(std::min(undo.arrFields.size(), undo.arrRows.size()));
  if (kind == 3 || kind == 4) {
    // From the smallest row to the largest, so each field takes its old row.
    for (int i = n - 1; i >= 0; --i) {
      if (undo.arrFields[i].strTag.isEmpty()) continue;
      int after = undo.arrRows[i] - 1;
      if (after < LeaderRow) continue;
      const int row = g.intInsertGridField(undo.arrFields[i], after);
      if (row > 0) g.subMarkGridRow(row);
    }
    if (kind == 3) {
      if (auto *b = tbEditWindow->button(QStringLiteral("Delete"))) b->setEnabled(true);
      orvelt::ui::mainWindowServices().setMenuItemEnabled(QStringLiteral("mnuMarcEditDeleteField"),
                                                          m_iEditMode == 1);
    }
  } else if (kind == 5) {
    // Where each pasted field stands now: a field pasted later above it
    // moved it down a row. A row that no longer holds its field stays, and
    // the rows below it are still found.
    QVector<int> rows(undo.arrRows.mid(0, n));
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        if (undo.arrRows[j] <= rows[i]) ++rows[i];
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return rows[a] > rows[b]; });
    for (int i : order)
      if (blnRowHolds(g, rows[i], undo.arrFields[i])) g.subDeleteGridRow(rows[i]);
  } else {
    return;
  }
  undo.clear();
}
