#pragma once
// One table of a vendor's order file held in memory, and the row cursor
// the import reads it through: columns named by position, a row count,
// first/next/previous/last and relative moves with begin and end marks, and
// values by column name (names compare without case), Null included.
//
// A cell whose bytes made no character in the file's code page (or a
// double-byte character cut by a fixed-width field boundary) is marked bad:
// its text is not the file's, so a caller that stores values fails the row
// instead (badColumn()). A cell may be marked bad with no text at all, as a
// formula whose value the file does not hold: a Null that is no empty cell.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace orvelt::tablefiles {

class Table {
 public:
  Table() = default;
  Table(QString name, QStringList columns);

  const QString &name() const { return m_name; }
  const QStringList &columns() const { return m_columns; }
  int columnCount() const { return int(m_columns.size()); }
  int rowCount() const { return m_columns.isEmpty() ? 0 : m_rows; }
  // The first column of that name, compared without case; -1 when none.
  int columnIndex(QStringView name) const;

  // A null text is Null.
  const QString &cell(int row, int col) const;
  bool isBad(int row, int col) const;

  // Appends a row of Nulls and returns its index; cells are then set.
  int appendRow();
  // Appends rows that hold no value and stay Null: they take no memory,
  // so a sheet of a few cells far apart stays small.
  void appendEmptyRows(int rows);
  // Only on a row appendRow made.
  void setCell(int row, int col, QString text) { m_cells[slot(row) + size_t(col)] = std::move(text); }
  // why, when given, says what is wrong beyond its text (a reader's words).
  void markBad(int row, int col, const QString &why = {});
  QString badReason(int row, int col) const;
  void reserveRows(int rows) { m_cells.reserve(size_t(rows) * m_columns.size()); }

 private:
  // Where a row's cells begin in m_cells; npos for a row without them.
  size_t slot(int row) const;
  static constexpr size_t npos = size_t(-1);

  QString m_name;
  QStringList m_columns;
  int m_rows = 0;
  std::vector<QString> m_cells;    // the rows that hold cells, row by row
  // The rows that hold cells, ascending, once an empty row was appended;
  // while it is empty every row holds its cells.
  std::vector<int> m_stored;
  bool m_sparse = false;
  std::vector<qint64> m_badCells;  // row * columns + col, ascending
  QHash<qint64, QString> m_badWhy;  // of those, the ones a reader said why
};

// The row cursor over one table, as the import moves through it.
class Recordset {
 public:
  Recordset() = default;
  explicit Recordset(Table table);

  int RecordCount() const { return m_table.rowCount(); }
  // At the first row; both marks set when there is none.
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  // Relative to the current row; past either end the cursor stops at the
  // mark of that end. The marks are BOF and EOF (named isBOF and isEOF:
  // EOF is the C library's macro).
  void Move(int rows);
  bool isBOF() const { return m_row < 0 || RecordCount() == 0; }
  bool isEOF() const { return m_row >= RecordCount(); }
  int position() const { return m_row; }

  int fieldCount() const { return m_table.columnCount(); }
  QString fieldName(int i) const { return m_table.columns().value(i); }

  // The current row's value of a column: a null QVariant for Null, else
  // its text. ok is false when there is no such column or no current row.
  QVariant value(QStringView column, bool *ok = nullptr) const;
  // The first column of the current row whose value is bad, "" when none.
  QString badColumn() const;

  const Table &table() const { return m_table; }

 private:
  Table m_table;
  int m_row = 0;
};

// A file that holds several tables (a workbook, an Access database): their
// names in the file's order, and one read whole.
class TableFile {
 public:
  virtual ~TableFile() = default;
  // The ordinary tables: no system, hidden or linked ones.
  virtual QStringList tableNames() const = 0;
  // The table of that name; nullopt with why set when it cannot be read.
  virtual std::optional<Table> readTable(const QString &name, QString *why) = 0;
};

}  // namespace orvelt::tablefiles
