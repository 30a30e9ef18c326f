#pragma once
// Tables exported into a workbook (.xlsx): a table is a sheet whose first
// row names its fields. A new workbook or an existing one read whole
// (every sheet kept with its cells' values and kinds, numbers, booleans
// and dates as such, hidden sheets too) is held here, tables are added
// and rows go under their fields; the whole workbook then takes the old
// file's place in one step (XlsxBook), so the old file is only ever
// replaced by a whole one.
//
// Rows mean what a row statement means: a row's non-empty values go under
// the fields of those names (compared without case), an all-empty row
// writes nothing. Names are checked against the workbook's rules before
// anything is written; no text is ever read as a statement.
//
// Plain code, no messages: the caller shows the texts.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "tablefiles/tabular.h"
#include "tablefiles/xlsxfile.h"

namespace orvelt::reports {

// The longest text a cell holds.
inline constexpr int kTableCellMaxChars = 32767;

// Why a new table cannot have that name in a workbook holding those sheets,
// "" when it can: the sheet rules (empty, over 31 characters, : \ / ? * [ ],
// an apostrophe at either end, "History") or a name already there, case
// ignored.
QString strTableNameFault(const QString &name, const QStringList &existing);

// Whether a text reads as a number and says nothing more: an optional
// minus, digits without a leading zero, an optional fraction, at most 15
// digits in all ("007", "1e5", "12元" do not).
bool blnPlainNumber(const QString &text);

// Why these field names cannot make a table, "" when they can: an empty or
// a repeated name (case ignored), named with its column.
QString strFieldNamesFault(const QStringList &fields);

class TableBook {
 public:
  struct Sheet {
    orvelt::tablefiles::Table table;
    bool hidden = false;
    // What each cell holds, row by row from the field row; empty while
    // every cell is text.
    std::vector<orvelt::tablefiles::XlsxKind> kinds;
    orvelt::tablefiles::XlsxKind kind(int row, int col) const;  // row -1: the field row
  };

  // A new workbook, nothing in it yet.
  TableBook() = default;

  // Reads an existing workbook; false with why when it cannot be read.
  bool load(const QString &path, QString *why);
  // True when the workbook read holds what only values cannot keep
  // (formulas, cell formats, merged cells).
  bool loses() const { return m_loses; }

  // The sheets' names: all, or the visible ones.
  QStringList sheetNames(bool visibleOnly = false) const;
  int sheetIndex(const QString &name) const;
  const Sheet &sheet(int i) const { return m_sheets[size_t(i)]; }
  int sheetCount() const { return int(m_sheets.size()); }

  // A new, empty table; false with why when the name or a field is refused.
  bool addTable(const QString &name, const QStringList &fields, QString *why);

  // The rows that follow go to that table under these fields (one per
  // value of a row, by position); a value of a field marked in numbers
  // that reads as a plain number goes in as a number. False with
  // "导出错误" and the name when the table lacks one of the fields.
  bool startRows(const QString &table, const QStringList &fields, QString *why,
                 std::vector<char> numbers = {});
  // One row; false with why (naming the row by its place among the rows
  // given since startRows, and the column) when a value is longer than a
  // cell holds or the sheet is full. Nothing of that row goes in then.
  bool addRow(const QStringList &values, QString *why);
  qint64 rowsAdded() const { return m_added; }

  // Writes the whole workbook in the file's place.
  bool save(const QString &path, QString *why) const;

 private:
  std::vector<Sheet> m_sheets;
  bool m_loses = false;
  int m_target = -1;
  std::vector<int> m_columns;  // the target's column of each field
  std::vector<char> m_numbers;  // beside m_columns
  qint64 m_given = 0;
  qint64 m_added = 0;
};

}  // namespace orvelt::reports
