/*
 * Keeps one flag per grid row, with row 0 as a command: marking it marks all the others, while it
 * is never reported as marked itself. Rows outside the grid are ignored.
 */
#include "authority/core/rowmarks.h"

namespace orvelt::authority {

void RowMarks::reset(int rows) {
  m_marks = QVector<bool>(std::max(0, rows), false);
}

void RowMarks::mark(int row) {
  if (row == 0) {
    for (int r = 1; r < rows(); ++r) m_marks[r] = true;
    return;
  }
  if (row > 0 && row < rows()) m_marks[row] = true;
}

void RowMarks::unmark(int row) {
  if (row > 0 && row < rows()) m_marks[row] = false;
}

bool RowMarks::isMarked(int row) const {
  return row > 0 && row < rows() && m_marks[row];
}

QVector<int> RowMarks::markedRows() const {
  QVector<int> out;
  for (int r = 1; r < rows(); ++r)
    if (m_marks[r]) out << r;
  return out;
}

}  // namespace orvelt::authority
