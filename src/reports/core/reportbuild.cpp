/*
 * Maps places of a report grid back to the input table and settles column alignment and widths,
 * keeping no state between calls. strBuiltCell first holds the place against shapeOfView, then
 * lets inputPlace turn it into input indexes; GridRptInput::cell gives empty text for a place the
 * input lacks. The title and width functions work on their arguments alone.
 */
#include "reports/core/reportbuild.h"

#include <cmath>

namespace orvelt::reports {

QString GridRptInput::cell(long row, long col) const {
  if (!arr || row < 0 || col < 0 || row >= long(arr->size())) return {};
  const QStringList &r = (*arr)[size_t(row)];
  return col < r.size() ? r[col] : QString();
}

BuiltShape shapeOfView(const GridRptInput &in, bool transposed) {
  if (transposed) return {in.lastCol + 1, in.lastRow + 2};
  return {in.lastRow + 2, in.lastCol + 1};
}

namespace {

// The grid's row 1 and below straight from the input.
QString inputPlace(const GridRptInput &in, bool transposed, long row, long col) {
  // Grid row 1 is input row 0, hence the minus one: normal place (3, 2) reads input (2, 2), while
  // transposed it reads input (1, 3).
  if (transposed) return col >= 1 ? in.cell(col - 1, row) : QString();
  return col >= 1 ? in.cell(row - 1, col) : QString();
}

}  // namespace

QString strBuiltCell(const GridRptInput &in, bool transposed, bool addOrder, long row, long col) {
  const BuiltShape s = shapeOfView(in, transposed);
  if (row < 0 || col < 0 || row >= s.rows || col >= s.cols) return {};
  if (col == 0) {
    if (row == 0) return QString::fromUtf8(kSequenceTitle);
    if (row >= 2 && addOrder) return QString::number(row - 1);
    return {};
  }
  return inputPlace(in, transposed, row == 0 ? 1 : row, col);
}

QString strBuiltKey(const GridRptInput &in, bool transposed, long row) {
  if (transposed || row < 1) return {};
  return in.cell(row - 1, 0);
}

namespace {

bool blnNumberWord(const QString &title) {
  for (const char *ch : {"数", "套", "价", "洋"})
    if (title.contains(QString::fromUtf8(ch))) return true;
  return false;
}

}  // namespace

bool blnAlignRightByTitle(const QString &title, long col) {
  return col > 1 && blnNumberWord(title);
}

bool blnNumberTitle(const QString &title) {
  return title == QString::fromUtf8(kSequenceTitle) || blnNumberWord(title);
}

bool blnProperSizeRuns(long gridCols) {
  return gridCols <= 12;
}

std::vector<int> arrProperSize(const std::vector<int> &contentWidths, int gridWidth) {
  double sum = 0;
  for (int w : contentWidths) sum += w;
  // Keeps the division below from a zero sum, which an empty list also gives.
  if (sum <= 0) return contentWidths;
  std::vector<int> out;
  out.reserve(contentWidths.size());
  // Each width is rounded alone, so the sum can miss gridWidth: 1, 1, 1 in 100 gives 33 each, 99
  // together.
  for (int w : contentWidths) out.push_back(int(std::lround(double(w) * gridWidth / sum)));
  return out;
}

bool blnTooManyColumns(long lastRow, long lastCol) {
  return lastCol > lastRow && lastCol > 45;
}

QString strTooManyColumnsHint() {
  return QString::fromUtf8("I表格中的列数过多，建议在“数据”菜单中选择转置后再打印");
}

}  // namespace orvelt::reports
