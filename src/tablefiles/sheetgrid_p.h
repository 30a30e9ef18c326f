#pragma once
// The cells of one worksheet as a reader finds them (sparse, in any order),
// made into a table: the used range (the rows and columns between the first
// and the last value), its first row naming the columns (a blank title
// gives "F" + the column number), rows between without a value Null and
// taking no memory: only the rows that hold a value get their cells.

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

#include "tablefiles/tabular.h"

namespace orvelt::tablefiles::detail {

// Excel's own bounds; a reference past them is damage.
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;
// More cells than this in the rows that hold values is no order file.
inline constexpr qint64 kMaxSheetCells = 40'000'000;

class SheetGrid {
 public:
  // row and col from 0; a null or blank text is no value. kind: what the
  // cell held, for a reader that keeps it (0 a text).
  void add(int row, int col, QString text, unsigned char kind = 0);
  // A cell whose value cannot be read: Null, marked bad for why.
  void addBad(int row, int col, QString why);
  void reserve(qsizetype cells) { m_cells.reserve(size_t(std::max<qsizetype>(0, cells))); }
  // With kinds: the kind of every cell of the used range, row by row from
  // the title row; a title cell with no value is `blankTitle`.
  std::optional<Table> build(const QString &name, QString *why,
                             std::vector<unsigned char> *kinds = nullptr,
                             unsigned char blankTitle = 0) const;

  // A number as an order file means it: whole numbers in their digits (an
  // ISBN typed as a number), others in up to 15 significant digits.
  static QString numberText(double value);

 private:
  struct Cell {
    int row;
    int col;
    QString text;
    QString bad;  // why the cell is bad; "" when it is not
    unsigned char kind;
  };
  std::vector<Cell> m_cells;
};

}  // namespace orvelt::tablefiles::detail
