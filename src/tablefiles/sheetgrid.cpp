/*
 * Collects the cells of a worksheet in any order and turns them into a Table. add and addBad only
 * append; build finds the used range, takes its first row as titles, sorts the rest by row and
 * leaves the gaps between rows without storage. On request it also fills a dense map of cell
 * kinds, which has its own size limit because it covers the whole range.
 */
#include "tablefiles/sheetgrid_p.h"

#include <algorithm>
#include <cmath>

#include "tablefiles/codepage_p.h"

namespace orvelt::tablefiles::detail {

// Blank text is dropped here, so it cannot widen the used range; a cell from addBad does, though
// it has no text.
void SheetGrid::add(int row, int col, QString text, unsigned char kind) {
  text = trimmedOrNull(text);
  if (text.isNull()) return;
  m_cells.push_back({row, col, std::move(text), {}, kind});
}

void SheetGrid::addBad(int row, int col, QString why) {
  m_cells.push_back({row, col, {}, std::move(why), 0});
}

// NaN and infinity give a null text, which add drops. Whole numbers from 1e15 up are written in
// full, so 1e15 does not turn into "1e+15".
QString SheetGrid::numberText(double d) {
  if (!std::isfinite(d)) return {};
  if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
  if (d == std::trunc(d)) return QString::number(d, 'f', 0);
  return QString::number(d, 'g', 15);
}

std::optional<Table> SheetGrid::build(const QString &name, QString *why,
                                      std::vector<unsigned char> *kinds,
                                      unsigned char blankTitle) const {
  if (kinds) kinds->clear();
  if (m_cells.empty()) return Table(name, {});
  int r0 = kMaxSheetRows, r1 = -1, c0 = kMaxSheetColumns, c1 = -1;
  for (const Cell &c : m_cells) {
    r0 = std::min(r0, c.row);
    r1 = std::max(r1, c.row);
    c0 = std::min(c0, c.col);
    c1 = std::max(c1, c.col);
  }
  // Cells in rows 3 to 7 and columns 2 to 4 give 3 columns and 4 rows.
  const qint64 cols = c1 - c0 + 1;
  const qint64 rows = r1 - r0;  // below the title row
  // The rows are counted from the cells alone, and only the rows that
  // hold a value get cells: the span between two far cells costs nothing.
  if (rows > kMaxSheetRows) {
    *why = QStringLiteral("worksheet %1 too large: %2 rows").arg(name).arg(rows);
    return std::nullopt;
  }
  std::vector<const Cell *> body;
  body.reserve(m_cells.size());
  QStringList titles;
  for (int c = 0; c < cols; ++c) titles << QString();
  for (const Cell &c : m_cells) {
    if (c.row == r0) {
      if (!c.text.isNull()) titles[c.col - c0] = c.text;
    }
    else
      body.push_back(&c);
  }
  // In row order, a later value of the same cell last, as it was read.
  std::stable_sort(body.begin(), body.end(),
                   [](const Cell *a, const Cell *b) { return a->row < b->row; });
  qint64 usedRows = 0;
  for (size_t i = 0; i < body.size(); ++i)
    if (i == 0 || body[i]->row != body[i - 1]->row) ++usedRows;
  if (cols * (usedRows + 1) > kMaxSheetCells) {
    *why = QStringLiteral("worksheet %1 too large: %2 rows of %3 columns hold values")
               .arg(name)
               .arg(usedRows)
               .arg(cols);
    return std::nullopt;
  }
  for (int c = 0; c < cols; ++c)
    if (titles[c].isEmpty()) titles[c] = QStringLiteral("F%1").arg(c + 1);
  Table t(name, titles);
  t.reserveRows(int(usedRows));
  int next = 0;  // the table's next row
  for (size_t i = 0; i < body.size(); ++i) {
    const int row = body[i]->row - r0 - 1;
    // Relies on body being in row order. With next at 1, row 4 adds three empty rows and one with
    // cells, and next becomes 5; further cells of row 4 skip this.
    if (row >= next) {
      t.appendEmptyRows(row - next);
      t.appendRow();
      next = row + 1;
    }
    t.setCell(row, body[i]->col - c0, body[i]->text);
    if (!body[i]->bad.isEmpty()) t.markBad(row, body[i]->col - c0, body[i]->bad);
  }
  if (kinds) {
    // A rewrite writes every cell of the range, so here the span counts.
    if (cols * (rows + 1) > kMaxSheetCells) {
      *why = QStringLiteral("worksheet %1 too large: %2 rows of %3 columns")
                 .arg(name)
                 .arg(rows)
                 .arg(cols);
      return std::nullopt;
    }
    // Zeros first, then the blank titles, then the cells, so that a real cell overrides both. With
    // 3 columns, the third cell of the second row is at 1 * 3 + 2 = 5.
    kinds->assign(size_t(cols * (rows + 1)), 0);
    for (int c = 0; c < cols; ++c) (*kinds)[size_t(c)] = blankTitle;
    for (const Cell &c : m_cells)
      (*kinds)[size_t(c.row - r0) * size_t(cols) + size_t(c.col - c0)] = c.kind;
  }
  return t;
}

}  // namespace orvelt::tablefiles::detail
