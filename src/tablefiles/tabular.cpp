/*
 * Holds a table as one flat run of cells, row after row, with a cursor over it. Table starts
 * dense, where a row's position follows from its number; the first appendEmptyRows that adds rows
 * turns it sparse, and slot then looks rows up in m_stored. Bad marks live beside the cells, under
 * row * columns + col. Recordset moves one index between -1 (BOF) and RecordCount (EOF).
 */
#include "tablefiles/tabular.h"

#include <algorithm>

namespace orvelt::tablefiles {

Table::Table(QString name, QStringList columns)
    : m_name(std::move(name)), m_columns(std::move(columns)) {}

int Table::columnIndex(QStringView name) const {
  for (int i = 0; i < m_columns.size(); ++i)
    if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool Table::isBad(int row, int col) const {
  if (m_badCells.empty()) return false;
  const qint64 at = qint64(row) * m_columns.size() + col;
  return std::binary_search(m_badCells.begin(), m_badCells.end(), at);
}

const QString &Table::cell(int row, int col) const {
  // Serves the cells of unstored rows, since the method has to return a reference to something
  // that outlives the call.
  static const QString null;
  const size_t at = slot(row);
  return at == npos ? null : m_cells[at + size_t(col)];
}

size_t Table::slot(int row) const {
  const size_t cols = size_t(m_columns.size());
  if (!m_sparse) return size_t(row) * cols;
  // With rows 0, 1 and 5 stored and 2 columns, row 5 is third and starts at cell 4; row 3 gives
  // npos.
  const auto it = std::lower_bound(m_stored.begin(), m_stored.end(), row);
  if (it == m_stored.end() || *it != row) return npos;
  return size_t(it - m_stored.begin()) * cols;
}

int Table::appendRow() {
  const int row = rowCount();
  if (m_sparse) m_stored.push_back(row);
  m_cells.resize(m_cells.size() + size_t(m_columns.size()));
  ++m_rows;
  return row;
}

void Table::appendEmptyRows(int rows) {
  if (rows <= 0 || m_columns.isEmpty()) return;
  if (!m_sparse) {
    m_stored.resize(size_t(m_rows));
    // The rows so far all hold cells and have to be listed before slot starts searching.
    for (int r = 0; r < m_rows; ++r) m_stored[size_t(r)] = r;
    m_sparse = true;
  }
  m_rows += rows;
}

void Table::markBad(int row, int col, const QString &why) {
  const qint64 at = qint64(row) * m_columns.size() + col;
  // Kept ascending and without duplicates, as isBad does a binary search.
  const auto it = std::lower_bound(m_badCells.begin(), m_badCells.end(), at);
  if (it == m_badCells.end() || *it != at) m_badCells.insert(it, at);
  if (!why.isEmpty()) m_badWhy.insert(at, why);
}

QString Table::badReason(int row, int col) const {
  return m_badWhy.value(qint64(row) * m_columns.size() + col);
}

Recordset::Recordset(Table table) : m_table(std::move(table)) {}

void Recordset::MoveFirst() {
  m_row = 0;
}

void Recordset::MoveLast() {
  // On an empty table this gives 0, which equals RecordCount, so both marks are set.
  m_row = std::max(0, RecordCount() - 1);
}

void Recordset::MoveNext() {
  if (m_row < RecordCount()) ++m_row;
}

void Recordset::MovePrevious() {
  if (m_row >= 0) --m_row;
}

void Recordset::Move(int rows) {
  // 64 bits keep the sum from overflowing. With 10 rows and the cursor at 8, Move(5) gives 13,
  // held at 10, the EOF mark.
  const qint64 to = qint64(m_row) + rows;
  m_row = int(std::clamp<qint64>(to, -1, RecordCount()));
}

QVariant Recordset::value(QStringView column, bool *ok) const {
  const int col = m_table.columnIndex(column);
  const bool here = col >= 0 && !isBOF() && !isEOF();
  if (ok) *ok = here;
  if (!here) return {};
  const QString &text = m_table.cell(m_row, col);
  return text.isNull() ? QVariant() : QVariant(text);
}

QString Recordset::badColumn() const {
  if (isBOF() || isEOF()) return {};
  for (int c = 0; c < m_table.columnCount(); ++c)
    if (m_table.isBad(m_row, c)) return m_table.columns()[c];
  return {};
}

}  // namespace orvelt::tablefiles
