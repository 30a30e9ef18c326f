// The grid's check-box and picture cells: the cell keeps its text ("1" for
// a ticked box), the delegate draws the box or the picture in its place.

#include <QStyleOptionViewItem>

#include "platform/ui/ogrid.h"

namespace orvelt::ui {

// The flags grow only when a column is switched on; columns past their end count as taking text.
// Switching on column 4 first makes five entries, the first four 0.
void OGridModel::setColTakesNoText(int col, bool on) {
  if (col < 0) return;
  if (size_t(col) >= m_noTextCols.size()) {
    if (!on) return;
    m_noTextCols.resize(size_t(col) + 1, 0);
  }
  m_noTextCols[size_t(col)] = on ? 1 : 0;
}

bool OGridModel::colTakesNoText(int col) const {
  return col >= 0 && size_t(col) < m_noTextCols.size() && m_noTextCols[size_t(col)];
}

const OGrid::CellKindInfo *OGrid::cellKindInfo(int col) const {
  const auto it = m_cellKinds.find(col);
  // Points into the map, so it must not be kept across a setColPlain of the same column.
  return it == m_cellKinds.end() ? nullptr : &it->second;
}

void OGrid::setColCheckBox(int col, bool toggles) {
  if (col < 0 || col >= cols()) return;
  m_cellKinds[col] = CellKindInfo{CellKind::CheckBox, toggles, QIcon()};
  // The model is told as well, since it keeps its own flag apart from m_cellKinds; the two must
  // change together.
  m_model->setColTakesNoText(col, true);
  ++m_displayVersion;
  // Setting the flag emits no model signal, so the repaint is asked for here.
  viewport()->update();
}

void OGrid::setColPicture(int col, const QIcon &picture) {
  if (col < 0 || col >= cols()) return;
  m_cellKinds[col] = CellKindInfo{CellKind::Picture, false, picture};
  m_model->setColTakesNoText(col, true);
  ++m_displayVersion;
  viewport()->update();
}

void OGrid::setColPlain(int col) {
  // A column that was never given a kind has nothing to undo. The cell texts are untouched, so a
  // ticked box shows its "1" again.
  if (!m_cellKinds.erase(col)) return;
  m_model->setColTakesNoText(col, false);
  ++m_displayVersion;
  viewport()->update();
}

OGrid::CellKind OGrid::colCellKind(int col) const {
  const CellKindInfo *info = cellKindInfo(col);
  return info ? info->kind : CellKind::Text;
}

bool OGrid::colCheckToggles(int col) const {
  const CellKindInfo *info = cellKindInfo(col);
  return info && info->kind == CellKind::CheckBox && info->toggles;
}

bool OGrid::cellChecked(int row, int col) const {
  // An exact match: an empty cell, "true" or "1" with a blank beside it counts as clear.
  return m_model->text(row, col) == QLatin1String("1");
}

void OGrid::setCellChecked(int row, int col, bool checked) {
  m_model->setText(row, col, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void OGrid::initCellKindOption(QStyleOptionViewItem *option, int row, int col) const {
  // Fixed rows keep their header text even in a check-box or picture column.
  if (row < fixedRows()) return;
  const CellKindInfo *info = cellKindInfo(col);
  if (!info) return;
  // Clears only what is drawn; the model's text stays and still decides the tick below.
  option->text.clear();
  if (info->kind == CellKind::CheckBox) {
    option->features |= QStyleOptionViewItem::HasCheckIndicator;
    option->checkState = cellChecked(row, col) ? Qt::Checked : Qt::Unchecked;
    option->features &= ~QStyleOptionViewItem::HasDecoration;
  } else if (info->kind == CellKind::Picture) {
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = info->picture;
    const QList<QSize> sizes = info->picture.availableSizes();
    // Each side is capped at 16 separately, so a first size of 12 by 20 becomes 12 by 16. An icon
    // that lists no sizes gets 16 by 16.
    option->decorationSize = sizes.isEmpty() ? QSize(16, 16) : sizes.first().boundedTo({16, 16});
    option->decorationAlignment = Qt::AlignCenter;
    option->decorationPosition = QStyleOptionViewItem::Top;
  }
}

bool OGrid::toggleCheckCell(int row, int col) {
  // No upper check on col is needed for a column without a kind, as colCheckToggles is false for
  // it.
  if (row < fixedRows() || row >= rows() || col < fixedCols() || !colCheckToggles(col))
    return false;
  setCellChecked(row, col, !cellChecked(row, col));
  // Emitted after the write, so a slot reading the cell finds the new state. An empty cell goes to
  // "1", then to "0".
  emit cellToggled(row, col);
  return true;
}

}  // namespace orvelt::ui
