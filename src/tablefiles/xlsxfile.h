#pragma once
// Excel workbooks: .xlsx read from the package's parts (workbook, its
// relations, shared strings with rich runs, styles for dates, worksheets),
// .xls through FreeXL. Each visible worksheet is a table whose first row
// names the columns; hidden ones are left out (.xlsx). Numbers are written
// plainly (whole numbers without ".0" or an exponent), dates as
// "yyyy-mm-dd" (with " hh:mm:ss" when they hold a time), booleans as
// "True" and "False", empty cells Null.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "tablefiles/tabular.h"

namespace orvelt::tablefiles {

// nullptr with why when the file is no workbook it can read.
std::unique_ptr<TableFile> openXlsx(const QString &path, QString *why);
std::unique_ptr<TableFile> openXlsxBytes(const QByteArray &bytes, QString *why);
std::unique_ptr<TableFile> openXls(const QString &path, QString *why);

// Every worksheet of an .xlsx, hidden ones included, each read as a table
// (its first row the column names), for a caller that rewrites the
// workbook with its values: what such a rewrite cannot keep is flagged.
// Each cell's kind is kept beside the table, and a cell that is no text
// holds the value the file gives it: a number's digits, a date's serial
// day (counted as from 1900 whatever the workbook counts from), a
// boolean's "1" or "0", an error's code ("#N/A").
enum class XlsxKind : unsigned char { Text, Number, Boolean, Date, Error, BlankTitle };
struct XlsxSheet {
  Table table;
  bool hidden = false;
  // Row by row from the title row, (rows + 1) * columns of them.
  std::vector<XlsxKind> kinds;
};
struct XlsxWorkbook {
  std::vector<XlsxSheet> sheets;
  bool formulas = false;  // a cell holds a formula (its value is kept)
  bool formats = false;   // a cell has a format of its own
  bool merged = false;    // cells are merged
};
std::optional<XlsxWorkbook> readXlsxWorkbook(const QString &path, QString *why);

}  // namespace orvelt::tablefiles
