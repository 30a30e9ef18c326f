#pragma once
// One table of a vendor's order file held in memory, and the row cursor
// the import reads it through: columns named by position, a row count,
// first/next/previous/last and relative moves with begin and end marks, and
// values by column name (names compare without case), Null included.
//
// A cell whose bytes made no character in the file's code page (or a
// double-byte character cut by a fixed-width field boundary) is marked bad:
// its text is not the file's, so a caller that stores values fails the row
// instead (badColumn()).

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
  int rowCount() const { return m_columns.isEmpty() ? 0 : int(m_cells.size() / m_columns.size()); }
  // The first column of that name, compared without case; -1 when none.
  int columnIndex(QStringView name) const;

  // A null text is Null.
  const QString &cell(int row, int col) const { return m_cells[size_t(row) * m_columns.size() + col]; }
  bool isBad(int row, int col) const;

  // Appends a row of Nulls and returns its index; cells are then set.
  int appendRow();
  void setCell(int row, int col, QString text) {
    m_cells[size_t(row) * m_columns.size() + col] = std::move(text);
  }
  void markBad(int row, int col);
  void reserveRows(int rows) { m_cells.reserve(size_t(rows) * m_columns.size()); }

 private:
  QString m_name;
  QStringList m_columns;
  std::vector<QString> m_cells;    // row by row
  std::vector<qint64> m_badCells;  // row * columns + col, ascending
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
