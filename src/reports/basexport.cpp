/*
 * Writes query rows or grid rows to .xlsx workbooks by two routes. The table route fills
 * g_arrExpField with the columns, lets dialogs set the file and table names, and collects the rows
 * in the workbook held by expBook() before saving it; writeRows does this for queries and for
 * subExportGridToTable, while subExportGridToAccess leaves the rows to frmExp2Table. The Excel
 * route, excelExport, uses none of that shared state and writes a grid straight through an
 * XlsxBook. Since the table route's state is global, the columns must be set and the dialogs
 * finished before rows are written, and two such exports must not overlap.
 */
#include "reports/basexport.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/progress.h"
#include "exchange/core/xlsxtable.h"
#include "platform/ui/ogrid.h"
#include "reports/core/reportbuild.h"
#include "reports/frmexport.h"

QString orvelt::reports::g_strExpFile;
QString orvelt::reports::g_strExpTable;
std::array<orvelt::reports::typExpField, orvelt::reports::kExpFieldSlots>
    orvelt::reports::g_arrExpField;
long orvelt::reports::g_lngExpFieldCount = 0;
std::array<orvelt::reports::typExpItem, orvelt::reports::kExpFieldSlots>
    orvelt::reports::g_arrExpItem;
long orvelt::reports::g_lngExpItemCount = 0;

namespace orvelt::reports {

namespace {

TableExportRowHook &rowHook() {
  static TableExportRowHook h;
  return h;
}

// The export columns from the grid's visible columns from first on; false
// when there are more than the slots hold.
bool gridFields(const ui::OGrid &grid, int first) {
  // Hidden columns take no slot, so intIndex keeps the grid column of each field: with first 1 and
  // column 2 hidden, slots 0 and 1 point to columns 1 and 3. 51 visible columns fit; the 52nd
  // returns false.
  g_lngExpFieldCount = 0;
  for (int c = first; c < grid.cols(); ++c) {
    if (grid.isColHidden(c)) continue;
    if (g_lngExpFieldCount >= kExpFieldSlots) return false;
    typExpField &f = g_arrExpField[size_t(g_lngExpFieldCount++)];
    // The slots are reused from export to export, so what an earlier one left in the other members
    // is cleared.
    f = typExpField{};
    f.strName = grid.textMatrix(0, c);
    f.intIndex = c;
  }
  return true;
}

// Which export columns are a report's number columns (序号, 价格, 册数 ...):
// their values go in as numbers.
std::vector<char> numberFields() {
  // One entry for each export column, in the order of g_arrExpField, as startRows takes them
  // beside the field names.
  std::vector<char> out;
  for (long i = 0; i < g_lngExpFieldCount; ++i)
    out.push_back(blnNumberTitle(g_arrExpField[size_t(i)].strName));
  return out;
}

QString docFolder() {
  return varGetSysValue(12).toString();
}

// The names are emptied before their dialogs open, so a name still empty afterwards means nothing
// was chosen. The workbook is reset with the file name, so no table of an earlier export is
// carried over.
bool chooseFileAndTable(QWidget *parent) {
  g_strExpFile.clear();
  expBook() = ExportBook{};
  {
    frmExpAccessFile dlg(parent);
    dlg.exec();
  }
  if (g_strExpFile.isEmpty()) return false;
  g_strExpTable.clear();
  {
    frmExpAccessTable dlg(parent);
    dlg.exec();
  }
  return !g_strExpTable.isEmpty();
}

// The rows of a table export, with the progress window; the workbook is
// written whole at the end, after a cancel or a failure as well.
template <typename RowOf>
TableExportResult writeRows(qint64 count, RowOf rowOf, std::vector<char> numbers = {}) {
  TableExportResult result;
  result.fileName = g_strExpFile;
  ExportBook &b = expBook();
  QString why;
  // A table that cannot be started returns before anything is saved, so this function leaves the
  // file on disk untouched.
  if (!b.book.startRows(g_strExpTable, expFieldNames(), &why, std::move(numbers))) {
    result.outcome = TableExportOutcome::Failed;
    result.error = why;
    return result;
  }
  auto bar = std::make_unique<clsProgressBar>();
  // At least 1, so that an export without rows still gives the bar a range.
  bar->setMax(float(qMax<qint64>(1, count)));
  bar->setMin(0);
  bar->setTitle(u8("正在导出数据..."));
  bar->Show();
  QStringList values;
  for (qint64 i = 0; i < count; ++i) {
    // Lets the click on the cancel button arrive before Interrupt is asked. Other events run here
    // too, so the source of the rows can change between two rows.
    QCoreApplication::processEvents();
    if (bar->Interrupt()) {
      result.outcome = TableExportOutcome::Cancelled;
      break;
    }
    // The list is reused and rowOf only appends to it, so it must be emptied for each row.
    values.clear();
    rowOf(i, values);
    if (!b.book.addRow(values, &why)) {
      result.outcome = TableExportOutcome::Failed;
      result.error = why;
      break;
    }
    bar->ValueAdd(1);
    tableExportRowDone(i + 1, bar.get());
  }
  bar.reset();
  result.rows = b.book.rowsAdded();
  QString saveError;
  // Reached after a cancel or a refused row too, which keeps the rows accepted so far. A failed
  // save overrides the earlier outcome and its error, and sets the row count to 0, since none of
  // them reached the file.
  if (!b.book.save(g_strExpFile, &saveError)) {
    result.outcome = TableExportOutcome::Failed;
    result.error = saveError;
    result.rows = 0;
  }
  return result;
}

}  // namespace

ExportBook &expBook() {
  static ExportBook b;
  return b;
}

bool blnLoadExpBook(QString *why) {
  ExportBook &b = expBook();
  why->clear();
  // A new workbook has nothing on disk to read, so it counts as loaded at once.
  if (b.loaded || b.isNew) {
    b.loaded = true;
    return true;
  }
  if (!QFileInfo::exists(g_strExpFile)) {
    *why = u8("文件 %1 不存在。").arg(g_strExpFile);
    return false;
  }
  if (!b.book.load(g_strExpFile, why)) return false;
  // On a refusal the workbook just read is thrown away and loaded stays false, so a later call
  // reads the file and asks again. why is still empty then, which tells the caller that there is
  // no error to show.
  if (b.book.loses() &&
      intShowMsg(u8("W工作簿 %1 含有公式、单元格格式或合并的单元格，导出后只保留各单元格的值。是否继续？")
                     .arg(g_strExpFile)) != 1) {
    b.book = TableBook{};
    return false;
  }
  b.loaded = true;
  return true;
}

QStringList expFieldNames() {
  QStringList names;
  for (long i = 0; i < g_lngExpFieldCount; ++i) names << g_arrExpField[size_t(i)].strName;
  return names;
}

void setTableExportRowHook(TableExportRowHook hook) {
  rowHook() = std::move(hook);
}

void tableExportRowDone(qint64 row, clsProgressBar *bar) {
  if (rowHook()) rowHook()(row, bar);
}

namespace {

// The table export of a query that select runs into its result.
template <typename Select>
bool exportQuery(const QString &names, QWidget *parent, Select select) {
  // The names are counted before any slot is written, since g_arrExpField holds only
  // kExpFieldSlots entries.
  const QStringList list = names.split(u',');
  if (list.size() > kExpFieldSlots) {
    intShowMsg(u8("导出错误\n导出的字段超过%1个").arg(kExpFieldSlots));
    return false;
  }
  g_lngExpFieldCount = 0;
  for (const QString &n : list) {
    typExpField &f = g_arrExpField[size_t(g_lngExpFieldCount++)];
    f = typExpField{};
    f.strName = n.toUpper();
  }
  if (!chooseFileAndTable(parent)) return false;
  typSelectResult rs;
  // The query runs only after both dialogs, so a worker who cancels there does not wait for it.
  g_intDbRet = select(rs);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    // The new table chosen stays, empty.
    QString why;
    expBook().book.save(g_strExpFile, &why);
    return false;
  }
  // Names and result columns are paired by position and the shorter list decides: 5 names over 3
  // result columns give rows of 3 values.
  const long fields = qMin<long>(g_lngExpFieldCount, rs.intFieldCount);
  const TableExportResult r = writeRows(rs.lngRecordCount, [&](qint64 i, QStringList &values) {
    for (long f = 0; f < fields; ++f) {
      const QVariant &v = rs.value(int(f), int(i));
      // A null becomes an empty text, and trailing spaces are cut from the others: "AB  " goes in
      // as "AB".
      QString text = v.isNull() ? QString() : rs.text(int(f), int(i));
      while (text.endsWith(u' ')) text.chop(1);
      values << text;
    }
  });
  if (r.outcome == TableExportOutcome::Failed) {
    // The text is shown as it stands: it starts with "导出错误".
    QString text = r.error;
    if (!text.startsWith(u8("导出错误"))) text = u8("导出错误\n") + text;
    LIB_WriteLogFile(QStringLiteral("subExportToTable"), text);
    intShowMsg(text);
    return false;
  }
  // A cancel returns false as well but shows no message; the rows written before it stay in the
  // file.
  return r.outcome == TableExportOutcome::Done;
}

}  // namespace

bool subExportToTable(const QString &statement, const QString &names, QWidget *parent) {
  return exportQuery(names, parent, [&](typSelectResult &rs) {
    g_strSQL = statement;
    return LIB_DB_Select(g_strSQL, rs);
  });
}

bool subExportToTable(const DbStatement &statement, const QString &names, QWidget *parent) {
  // g_strSQL gets the statement's literalText(), but what runs is the statement itself with its
  // bound values.
  return exportQuery(names, parent, [&](typSelectResult &rs) {
    g_strSQL = statement.literalText();
    return LIB_DB_Select(statement, rs);
  });
}

TableExportResult subExportGridToTable(ui::OGrid &grid, int firstRow, QWidget *parent) {
  TableExportResult result;
  g_lngExpFieldCount = 0;
  if (!gridFields(grid, 1)) {
    result.outcome = TableExportOutcome::Failed;
    result.error = u8("导出错误\n导出的列超过%1个").arg(kExpFieldSlots);
    return result;
  }
  if (!chooseFileAndTable(parent)) {
    // An empty choice has two causes: the failed flag, set by a dialog that has already shown its
    // error, tells a failure from a cancel. shown passes this on, so that the caller does not
    // report it twice.
    result.outcome = expBook().failed ? TableExportOutcome::Failed : TableExportOutcome::Cancelled;
    result.shown = expBook().failed;
    result.fileName = g_strExpFile;
    return result;
  }
  const qint64 count = qMax(0, grid.rows() - firstRow);
  return writeRows(
      count,
      [&](qint64 i, QStringList &values) {
        // The count is fixed before the first row, but events run between rows, so a grid that has
        // shrunk meanwhile gives empty cells instead of a read past its end. With firstRow 1 and
        // 101 grid rows the count is 100, and i runs over rows 1 to 100.
        const int r = firstRow + int(i);
        for (long f = 0; f < g_lngExpFieldCount; ++f)
          values << (r < grid.rows() ? grid.textMatrix(r, g_arrExpField[size_t(f)].intIndex)
                                     : QString());
      },
      numberFields());
}

void subExportGridToAccess(ui::OGrid &grid, int firstRow, QWidget *parent) {
  // The message is shown each time; the log entry is written only when system value 8 is on.
  const auto failed = [](const QString &why) {
    intShowMsg(QStringLiteral("ECM206") + why);
    if (varGetSysValue(8).toBool()) LIB_WriteLogFile(QStringLiteral("subExportGridToAccess"), why);
  };
  if (!gridFields(grid, 0)) {
    failed(u8("导出的列超过%1个").arg(kExpFieldSlots));
    return;
  }
  ui::FileDialogRequest request;
  request.title = u8("保存到工作簿");
  request.folder = docFolder();
  request.filter = u8("Excel工作簿(*.xlsx)|*.xlsx");
  request.defaultSuffix = QStringLiteral("xlsx");
  request.save = true;
  // An existing workbook is added to: its tables are offered.
  request.confirmOverwrite = false;
  const QString name = ui::runFileDialog(parent, request).fileName;
  if (name.isEmpty()) return;
  g_strExpFile = name;
  g_strExpTable.clear();
  // The fresh ExportBook starts as new. Only a file that exists turns isNew off, which makes
  // blnLoadExpBook read it instead of starting empty.
  expBook() = ExportBook{};
  frmExp2Table dlg(parent);
  if (QFileInfo::exists(name)) {
    expBook().isNew = false;
    dlg.mode = 1;
  } else {
    dlg.mode = 0;
  }
  // The grid and the first row have to be set before Form_Load is called.
  dlg.vsfExp = &grid;
  dlg.iRowStart = firstRow;
  // A load that fails with an empty loadError ends the export without a message.
  if (!dlg.Form_Load()) {
    if (!dlg.loadError().isEmpty()) failed(dlg.loadError());
    return;
  }
  dlg.exec();
}

namespace {

// Both Excel forms: the rows above the grid's rows, then the grid's rows
// from firstRow on, every column of the grid a sheet column.
void excelExport(ui::OGrid &grid, QWidget *parent, const QString &sheet,
                 const std::vector<QStringList> &above, int firstRow) {
  const auto failed = [](const QString &why) {
    intShowMsg(u8("E导出到Excel错误！") + why);
    if (varGetSysValue(8).toBool()) LIB_WriteLogFile(QStringLiteral("subExportGridToExcel"), why);
  };
  const int cols = grid.cols();
  // The rows above count against the sheet's limit too: 3 of them over a grid of 101 rows with
  // firstRow 1 make 103.
  const qint64 rows = qint64(above.size()) + qMax(0, grid.rows() - firstRow);
  // A transposed report can be wider than a sheet: refused before the dialog.
  if (cols > exchange::kXlsxMaxColumns) {
    failed(u8("报表有%1列，超过工作表的%2列。").arg(cols).arg(exchange::kXlsxMaxColumns));
    return;
  }
  if (rows > exchange::kXlsxMaxRows) {
    failed(u8("报表有%1行，超过工作表的%2行。").arg(rows).arg(exchange::kXlsxMaxRows));
    return;
  }
  ui::FileDialogRequest request;
  request.title = u8("保存到Excel文件");
  request.filter = u8("Excel工作簿(*.xlsx)|*.xlsx");
  request.defaultSuffix = QStringLiteral("xlsx");
  request.save = true;
  // The workbook takes the old file's place without a question.
  request.confirmOverwrite = false;
  const QString name = ui::runFileDialog(parent, request).fileName;
  if (name.isEmpty()) return;
  exchange::XlsxBook book(name);
  // The error text is taken before discard, while the book still holds the state of the failure.
  const auto bookFailed = [&] {
    const QString why = book.errorString();
    book.discard();
    failed(why);
  };
  if (!book.open() || !book.addSheet(sheet)) return bookFailed();
  // Hidden columns are hidden in the sheet rather than left out, so grid column c stays sheet
  // column c in every row.
  for (int c = 0; c < cols; ++c)
    if (grid.isColHidden(c) && !book.hideColumn(c)) return bookFailed();
  for (const QStringList &row : above)
    if (!book.addRow(row)) return failed(book.errorString());
  // The report's number columns keep their numbers as numbers.
  std::vector<char> numberCol(size_t(cols), 0);
  // Decided once for each column by its title in grid row 0, before the data rows are gone
  // through.
  for (int c = 0; c < cols; ++c) numberCol[size_t(c)] = blnNumberTitle(grid.textMatrix(0, c));
  QStringList cells;
  std::vector<exchange::XlsxCellType> types;
  for (int r = firstRow; r < grid.rows(); ++r) {
    cells.clear();
    types.clear();
    for (int c = 0; c < cols; ++c) {
      const QString text = grid.isColHidden(c) ? QString() : grid.textMatrix(r, c);
      // A cell goes in as a number only when its column is a number column and its own text is a
      // plain number; a remark in a price column stays text, and so do digits under any other
      // title.
      types.push_back(numberCol[size_t(c)] && blnPlainNumber(text) ? exchange::XlsxCellType::Number
                                                                   : exchange::XlsxCellType::Text);
      cells << text;
    }
    if (!book.addRow(cells, types)) return failed(book.errorString());
  }
  if (!book.close()) return failed(book.errorString());
  intShowMsg(u8("I导出到Excel完成！"));
}

// Hidden columns give an empty cell instead of none, which keeps the titles above their data.
QStringList titleRow(const ui::OGrid &grid) {
  QStringList cells;
  for (int c = 0; c < grid.cols(); ++c) cells << (grid.isColHidden(c) ? QString() : grid.textMatrix(0, c));
  return cells;
}

}  // namespace

void subExportGridToExcel(ui::OGrid &grid, QWidget *parent, const QString &info,
                          const QString &title) {
  // The title, the info line and the column titles become sheet rows 1 to 3, and the data follows
  // from row 4. The column titles come from grid row 0 alone, and the data starts after the grid's
  // fixed rows.
  excelExport(grid, parent, QStringLiteral("Sheet1"), {{title}, {info}, titleRow(grid)},
              grid.fixedRows());
}

void subExportGridToExcelNoTitle(ui::OGrid &grid, QWidget *parent) {
  excelExport(grid, parent, QStringLiteral("ExportData"), {titleRow(grid)}, grid.fixedRows());
}

}  // namespace orvelt::reports
