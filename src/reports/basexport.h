#pragma once
// basExport: tables out of the system. A query's rows or a grid's rows go
// into a table of a workbook (.xlsx, a table being a sheet whose first row
// names its fields), new or added to; a grid goes whole into an Excel
// workbook with or without the report's title and info lines.
//
// The state below is shared with the export dialogs (frmexport.h) and
// describes one export at a time; each procedure resets what it uses before
// it opens a dialog. The workbook chosen stays in memory between the
// dialogs and the rows, and is written whole at the end: on a cancel or a
// failure the rows accepted so far are written, and the old file is only
// ever replaced by a whole workbook.

#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "reports/core/tablebook.h"

class QWidget;
class clsProgressBar;
class DbStatement;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::reports {

struct typExpField {
  QString strName;
  int intIndex = 0;
  int intItem = 0;
  QString strSub1;
  QString strSub2;
};

struct typExpItem {
  QString strName;
  int intCode = 0;
};

inline constexpr int kExpFieldSlots = 51;

extern QString g_strExpFile;
extern QString g_strExpTable;
extern std::array<typExpField, kExpFieldSlots> g_arrExpField;
extern long g_lngExpFieldCount;
extern std::array<typExpItem, kExpFieldSlots> g_arrExpItem;
extern long g_lngExpItemCount;

// The workbook of the current export, as the dialogs left it: read from
// g_strExpFile, or new (and then not yet on the disk until its first table
// is made).
struct ExportBook {
  TableBook book;
  bool isNew = true;
  bool loaded = false;
  // A dialog failed and showed why: the export stops as failed.
  bool failed = false;
};
ExportBook &expBook();
// Reads g_strExpFile into expBook() unless it is new or read already;
// false with why (naming the file) when it cannot be read. A workbook that
// holds what a rewrite of values would lose asks first (false, why empty,
// when the worker declines).
bool blnLoadExpBook(QString *why);

// The export columns' names, in order.
QStringList expFieldNames();

enum class TableExportOutcome { Done, Cancelled, Failed };

struct TableExportResult {
  TableExportOutcome outcome = TableExportOutcome::Done;
  QString fileName;
  qint64 rows = 0;
  QString error;
  bool shown = false;  // the error was shown already
};

// The query's rows into a table chosen through frmExpAccessFile and
// frmExpAccessTable; names, separated by ",", are the fields of the
// query's fields 0, 1, ... (upper-cased). Shows "导出错误" on a failure.
// True when it ran to the end.
bool subExportToTable(const QString &statement, const QString &names, QWidget *parent = nullptr);
// The same for a statement with bound values.
bool subExportToTable(const DbStatement &statement, const QString &names,
                      QWidget *parent = nullptr);

// The grid's visible columns from column 1 on, rows from firstRow on, into
// a table chosen as above. Shows nothing: the caller reports a failure.
TableExportResult subExportGridToTable(orvelt::ui::OGrid &grid, int firstRow,
                                       QWidget *parent = nullptr);

// The grid's visible columns from column 0 on, rows from firstRow on, into
// a workbook chosen in a save box; frmExp2Table chooses the table and
// writes the rows.
void subExportGridToAccess(orvelt::ui::OGrid &grid, int firstRow, QWidget *parent = nullptr);

// The whole grid into a new workbook (an existing one replaced): the title
// row, the info row, the column titles, the data rows; the no-title form
// on sheet "ExportData" with the column titles above the data. Hidden
// columns are hidden and empty; the grid is left as it was.
void subExportGridToExcel(orvelt::ui::OGrid &grid, QWidget *parent, const QString &info,
                          const QString &title);
void subExportGridToExcelNoTitle(orvelt::ui::OGrid &grid, QWidget *parent = nullptr);

// Tests look at the rows as they go: called after each row written with
// its count; the progress controller lets them cancel. Empty takes it out.
using TableExportRowHook = std::function<void(qint64 row, clsProgressBar *bar)>;
void setTableExportRowHook(TableExportRowHook hook);
void tableExportRowDone(qint64 row, clsProgressBar *bar);

}  // namespace orvelt::reports
