#include "tablefiles/sheetgrid_p.h"

#include <algorithm>
#include <cmath>

#include "tablefiles/codepage_p.h"

namespace orvelt::tablefiles::detail {

void SheetGrid::add(int row, int col, QString text, unsigned char kind) {
  text = trimmedOrNull(text);
  if (text.isNull()) return;
  m_cells.push_back({row, col, std::move(text), kind});
}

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
  const qint64 cols = c1 - c0 + 1;
  const qint64 rows = r1 - r0;  // below the title row
  if (cols * (rows + 1) > kMaxSheetCells) {
    *why = QStringLiteral("worksheet %1 too large: %2 rows of %3 columns").arg(name).arg(rows).arg(cols);
    return std::nullopt;
  }
  QStringList titles;
  for (int c = 0; c < cols; ++c) titles << QString();
  std::vector<const Cell *> body;
  body.reserve(m_cells.size());
  for (const Cell &c : m_cells) {
    if (c.row == r0)
      titles[c.col - c0] = c.text;
    else
      body.push_back(&c);
  }
  for (int c = 0; c < cols; ++c)
    if (titles[c].isEmpty()) titles[c] = QStringLiteral("F%1").arg(c + 1);
  Table t(name, titles);
  t.reserveRows(int(rows));
  for (qint64 r = 0; r < rows; ++r) t.appendRow();
  for (const Cell *c : body) t.setCell(c->row - r0 - 1, c->col - c0, c->text);
  if (kinds) {
    kinds->assign(size_t(cols * (rows + 1)), 0);
    for (int c = 0; c < cols; ++c) (*kinds)[size_t(c)] = blankTitle;
    for (const Cell &c : m_cells)
      (*kinds)[size_t(c.row - r0) * size_t(cols) + size_t(c.col - c0)] = c.kind;
  }
  return t;
}

}  // namespace orvelt::tablefiles::detail
