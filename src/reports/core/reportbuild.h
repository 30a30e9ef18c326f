#pragma once
// The grid report's input and what building the report grid from it
// decides without a widget: the cell of each grid place in the normal and
// the transposed view, the columns aligned right by their title, the
// column widths scaled to the grid, and the hint for a very wide table.

#include <QString>
#include <QStringList>

#include <vector>

namespace orvelt::reports {

// A view of the grid-report input: rows of texts, row 0 the titles (from
// column 1), column 0 the row keys; lastRow N and lastCol M are its last
// indexes. The input is not checked: a cell past a short row, or in a row
// that is missing, reads empty.
struct GridRptInput {
  const std::vector<QStringList> *arr = nullptr;
  long lastRow = 0;
  long lastCol = 0;
  QString cell(long row, long col) const;
};

inline constexpr const char *kSequenceTitle = "序号";
// Grey of the header row, &HE0E0E0.
inline constexpr unsigned kHeaderBackRgb = 0xE0E0E0;

// Grid size of a view: normal N + 2 rows and M + 1 columns; transposed
// M + 1 rows and N + 2 columns. Both have two fixed rows (row 1 hidden,
// the titles the report was opened with) and one fixed column (the
// sequence column).
struct BuiltShape {
  long rows = 0;
  long cols = 0;
};
BuiltShape shapeOfView(const GridRptInput &in, bool transposed);

// The text of grid cell (row, col) right after the build: row 1 the input
// (row 1 of the transposed view is input column 1), row 0 a copy of row 1
// with "序号" at (0, 0), the sequence column numbered from row 2 when
// addOrder, the input's cells below.
QString strBuiltCell(const GridRptInput &in, bool transposed, bool addOrder, long row, long col);
// The key of grid row `row` (input column 0 of row - 1); the transposed view
// has none.
QString strBuiltKey(const GridRptInput &in, bool transposed, long row);

// Whether the data cells of grid column `col` go right: its header holds
// "数", "套", "价" or "洋" and it is not the first data column.
bool blnAlignRightByTitle(const QString &title, long col);

// Whether a report column holds numbers, which a workbook keeps as
// numbers: the sequence column "序号" and the columns whose title holds
// "数", "套", "价" or "洋".
bool blnNumberTitle(const QString &title);

// Column widths are fitted to the page only for at most 12 grid columns
// (M <= 11); wider grids keep their widths.
bool blnProperSizeRuns(long gridCols);

// ProperSize: each width w becomes w * gridWidth / (sum of the widths,
// hidden ones included), rounded to the nearest twip. All zero: unchanged.
std::vector<int> arrProperSize(const std::vector<int> &contentWidths, int gridWidth);

// More than 45 columns and more columns than rows.
bool blnTooManyColumns(long lastRow, long lastCol);
QString strTooManyColumnsHint();  // the message, type letter "I" first

}  // namespace orvelt::reports
