/*
 * Holds a workbook in memory as a list of sheets, checks what is added to it and writes it out
 * whole. The order of calls is load or a fresh object, then addTable if the table is new, then
 * startRows, addRow for each row, and save. startRows resolves the field names to column numbers
 * once, and addRow relies on that target and those columns by position. Nothing reaches the disk
 * before save. An added sheet's kinds stay empty until a cell is something other than text, and
 * kind() hides that from the writer.
 */
#include "reports/core/tablebook.h"

#include <QSet>

#include <algorithm>

#include "common/u8.h"
#include "exchange/core/xlsxtable.h"
#include "tablefiles/xlsxfile.h"

namespace orvelt::reports {

QString strTableNameFault(const QString &name, const QStringList &existing) {
  const QString sheet = orvelt::exchange::strSheetNameFault(name);
  if (!sheet.isEmpty()) return sheet;
  if (name.startsWith(u'\'') || name.endsWith(u'\''))
    return u8("工作表名称“%1”不能以撇号开始或结束。").arg(name);
  // The workbook keeps this name for itself.
  if (name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
    return u8("工作表名称“%1”是保留的名称。").arg(name);
  for (const QString &e : existing)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return u8("表“%1”已经存在。").arg(name);
  return {};
}

bool blnPlainNumber(const QString &text) {
  qsizetype i = 0, digits = 0;
  const qsizetype n = text.size();
  if (i < n && text[i] == u'-') ++i;
  const qsizetype start = i;
  while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i, ++digits;
  // At least one digit is needed, and a leading zero is allowed only alone: "0" and "0.5" pass
  // this test, "-" and "007" fail, so a code such as "007" keeps its zeros as text.
  if (i == start || (text[start] == u'0' && i - start > 1)) return false;
  if (i < n && text[i] == u'.') {
    const qsizetype fraction = ++i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i, ++digits;
    if (i == fraction) return false;
  }
  // Digits on both sides of the point count, so "1234567890.12345" with its 15 passes and one more
  // digit fails. A double keeps 15 decimal digits, so a longer number could come back changed.
  return i == n && digits <= 15;
}

using orvelt::tablefiles::XlsxKind;

XlsxKind TableBook::Sheet::kind(int row, int col) const {
  // The field row takes the first columnCount() entries, hence row + 1: with 3 columns, row 1 and
  // column 2 is entry 2 * 3 + 2 = 8. A place past the end reads as text, which covers an empty
  // list.
  const size_t at = size_t(row + 1) * size_t(table.columnCount()) + size_t(col);
  return at < kinds.size() ? kinds[at] : XlsxKind::Text;
}

QString strFieldNamesFault(const QStringList &fields) {
  QSet<QString> seen;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const QString &f = fields[i];
    if (f.trimmed().isEmpty()) return u8("第%1列没有字段名。").arg(i + 1);
    if (f.size() > kTableCellMaxChars) return u8("第%1列的字段名太长。").arg(i + 1);
    const QString key = f.toCaseFolded();
    if (seen.contains(key)) return u8("字段名“%1”重复（第%2列）。").arg(f).arg(i + 1);
    seen.insert(key);
  }
  if (fields.size() > orvelt::exchange::kXlsxMaxColumns)
    return u8("字段超过%1个。").arg(orvelt::exchange::kXlsxMaxColumns);
  return {};
}

bool TableBook::load(const QString &path, QString *why) {
  QString cause;
  std::optional<orvelt::tablefiles::XlsxWorkbook> book =
      orvelt::tablefiles::readXlsxWorkbook(path, &cause);
  if (!book) {
    *why = u8("无法读取工作簿 %1：%2").arg(path, cause);
    return false;
  }
  // The old sheets are cleared only after the read succeeded, so a failed load leaves the book as
  // it was.
  m_sheets.clear();
  for (orvelt::tablefiles::XlsxSheet &s : book->sheets) {
    const bool typed =
        std::any_of(s.kinds.begin(), s.kinds.end(), [](XlsxKind k) { return k != XlsxKind::Text; });
    m_sheets.push_back(
        {std::move(s.table), s.hidden, typed ? std::move(s.kinds) : std::vector<XlsxKind>{}});
  }
  m_loses = book->formulas || book->formats || book->merged;
  return true;
}

QStringList TableBook::sheetNames(bool visibleOnly) const {
  QStringList out;
  for (const Sheet &s : m_sheets)
    if (!visibleOnly || !s.hidden) out << s.table.name();
  return out;
}

int TableBook::sheetIndex(const QString &name) const {
  for (size_t i = 0; i < m_sheets.size(); ++i)
    if (m_sheets[i].table.name().compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

bool TableBook::addTable(const QString &name, const QStringList &fields, QString *why) {
  // sheetNames() includes hidden sheets, so a name used by one is refused too.
  QString fault = strTableNameFault(name, sheetNames());
  if (fault.isEmpty()) fault = strFieldNamesFault(fields);
  if (!fault.isEmpty()) {
    *why = fault;
    return false;
  }
  m_sheets.push_back({orvelt::tablefiles::Table(name, fields), false, {}});
  return true;
}

bool TableBook::startRows(const QString &table, const QStringList &fields, QString *why,
                          std::vector<char> numbers) {
  m_target = sheetIndex(table);
  m_columns.clear();
  m_numbers = std::move(numbers);
  // A short or missing list is filled with 0, so its fields stay text and addRow can index it by
  // any field.
  m_numbers.resize(size_t(fields.size()), 0);
  m_given = 0;
  m_added = 0;
  if (m_target < 0) {
    *why = u8("导出错误\n没有表 %1").arg(table);
    return false;
  }
  const orvelt::tablefiles::Table &t = m_sheets[size_t(m_target)].table;
  for (const QString &f : fields) {
    const int c = t.columnIndex(f);
    if (c < 0) {
      *why = u8("导出错误\n表 %1 没有字段 %2").arg(table, f);
      // Without a target addRow refuses every row, so a half-filled column list is never used.
      m_target = -1;
      return false;
    }
    m_columns.push_back(c);
  }
  return true;
}

bool TableBook::addRow(const QStringList &values, QString *why) {
  if (m_target < 0) {
    *why = u8("导出错误\n没有选定的表");
    return false;
  }
  Sheet &sheet = m_sheets[size_t(m_target)];
  orvelt::tablefiles::Table &t = sheet.table;
  // Blank and refused rows count too, so the row number in a message is the row's place among
  // those given.
  ++m_given;
  // This pass only checks. The row is appended after it, so a value that is too long leaves the
  // table unchanged.
  bool any = false;
  for (qsizetype i = 0; i < values.size() && size_t(i) < m_columns.size(); ++i) {
    if (values[i].isEmpty()) continue;
    if (values[i].size() > kTableCellMaxChars) {
      *why = u8("导出错误\n第%1行字段 %2 的值超过%3个字符")
                 .arg(m_given)
                 .arg(t.columns().value(m_columns[size_t(i)]))
                 .arg(kTableCellMaxChars);
      return false;
    }
    any = true;
  }
  if (!any) return true;
  // The field row and the rows under it.
  if (t.rowCount() + 1 >= orvelt::exchange::kXlsxMaxRows) {
    *why = u8("导出错误\n表 %1 已满（%2行）").arg(t.name()).arg(orvelt::exchange::kXlsxMaxRows);
    return false;
  }
  const int r = t.appendRow();
  const size_t cols = size_t(t.columnCount());
  // Rows 0 to r and the field row make r + 2 rows: r = 4 with 3 columns needs 18 entries.
  if (!sheet.kinds.empty()) sheet.kinds.resize(size_t(r + 2) * cols, XlsxKind::Text);
  for (qsizetype i = 0; i < values.size() && size_t(i) < m_columns.size(); ++i) {
    if (values[i].isEmpty()) continue;
    const int c = m_columns[size_t(i)];
    t.setCell(r, c, values[i]);
    if (!m_numbers[size_t(i)] || !blnPlainNumber(values[i])) continue;
    // The first number in an all-text sheet creates the list, with the cells before it marked as
    // text.
    if (sheet.kinds.empty()) sheet.kinds.assign(size_t(r + 2) * cols, XlsxKind::Text);
    sheet.kinds[size_t(r + 1) * cols + size_t(c)] = XlsxKind::Number;
  }
  ++m_added;
  return true;
}

bool TableBook::save(const QString &path, QString *why) const {
  orvelt::exchange::XlsxBook book(path);
  if (!book.open()) {
    *why = book.errorString();
    return false;
  }
  using orvelt::exchange::XlsxCellType;
  QStringList cells;
  std::vector<XlsxCellType> types;
  // A cell as the writer takes it: a value of its kind, an error's code and
  // any other as text, a title that was empty as nothing.
  const auto put = [&](const Sheet &s, int row, int col, const QString &text) {
    XlsxCellType type = XlsxCellType::Text;
    QString out = text;
    switch (s.kind(row, col)) {
      case XlsxKind::Number:
        type = XlsxCellType::Number;
        break;
      case XlsxKind::Boolean:
        type = XlsxCellType::Boolean;
        break;
      case XlsxKind::Date:
        type = XlsxCellType::Date;
        break;
      case XlsxKind::BlankTitle:
        out.clear();
        break;
      default:
        break;
    }
    cells << out;
    types.push_back(type);
  };
  for (const Sheet &s : m_sheets) {
    const orvelt::tablefiles::Table &t = s.table;
    const int cols = t.columnCount();
    cells.clear();
    types.clear();
    for (int c = 0; c < cols; ++c) put(s, -1, c, t.columns()[c]);
    if (!book.addSheet(t.name(), s.hidden) || !book.addRow(cells, types)) {
      *why = book.errorString();
      book.discard();
      return false;
    }
    for (int r = 0; r < t.rowCount(); ++r) {
      cells.clear();
      types.clear();
      for (int c = 0; c < cols; ++c) put(s, r, c, t.cell(r, c));
      if (!book.addRow(cells, types)) {
        *why = book.errorString();
        return false;
      }
    }
  }
  if (!book.close()) {
    *why = book.errorString();
    return false;
  }
  return true;
}

}  // namespace orvelt::reports
