#pragma once
// Tables exported into a workbook (.xlsx): a table is a sheet whose first
// row names its fields, every cell text. A new workbook or an existing one
// read whole (every sheet kept with its cell texts, hidden ones too) is
// held here, tables are added and rows go under their fields; the whole
// workbook then takes the old file's place in one step (XlsxBook), so the
// old file is only ever replaced by a whole one.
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

namespace orvelt::reports {

// The longest text a cell holds.
inline constexpr int kTableCellMaxChars = 32767;

// Why a new table cannot have that name in a workbook holding those sheets,
// "" when it can: the sheet rules (empty, over 31 characters, : \ / ? * [ ],
// an apostrophe at either end, "History") or a name already there, case
// ignored.
QString strTableNameFault(const QString &name, const QStringList &existing);

// Why these field names cannot make a table, "" when they can: an empty or
// a repeated name (case ignored), named with its column.
QString strFieldNamesFault(const QStringList &fields);

class TableBook {
 public:
  struct Sheet {
    orvelt::tablefiles::Table table;
    bool hidden = false;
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
  // value of a row, by position). False with "导出错误" and the name when
  // the table lacks one of the fields.
  bool startRows(const QString &table, const QStringList &fields, QString *why);
  // One row; false with why (naming the row and the column) when a value
  // is longer than a cell holds or the sheet is full. Nothing of that row
  // goes in then.
  bool addRow(const QStringList &values, QString *why);
  qint64 rowsAdded() const { return m_added; }

  // Writes the whole workbook in the file's place.
  bool save(const QString &path, QString *why) const;

 private:
  std::vector<Sheet> m_sheets;
  bool m_loses = false;
  int m_target = -1;
  std::vector<int> m_columns;  // the target's column of each field
  qint64 m_added = 0;
};

}  // namespace orvelt::reports
