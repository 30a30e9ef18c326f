#pragma once
// The marks of the rows of a candidate list: which field rows the
// cataloguer takes. The windows paint a marked row in the mark colour over
// the columns they choose and read the marks from here, never back from the
// colours.

#include <QVector>

namespace orvelt::authority {

// RGB(255, 225, 225) and ivory RGB(255, 251, 240).
inline constexpr unsigned MarkRgb = 0xFFE1E1, IvoryRgb = 0xFFFBF0;

class RowMarks {
 public:
  // Rows 0 .. rows - 1, none marked; row 0 is the grid's empty first row.
  void reset(int rows);
  int rows() const { return int(m_marks.size()); }
  // Row 0 marks every row from 1 on; row 0 itself is never marked.
  void mark(int row);
  void unmark(int row);
  bool isMarked(int row) const;
  // The marked rows from 1 down.
  QVector<int> markedRows() const;

 private:
  QVector<bool> m_marks;
};

}  // namespace orvelt::authority
