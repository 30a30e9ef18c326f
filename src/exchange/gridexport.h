#pragma once
// A grid's rows exported as a workbook table: the titles of its visible
// columns from column 1 on (row 0) and one row per grid row from the first
// data row on. A later report export takes this over; until then it is the
// least the export windows need: a new .xlsx file (an existing one replaced
// only after a question, since a workbook cannot be added to), a sheet
// named through frmInputBox (trimmed, upper-cased, checked), a progress
// window "正在导出数据..." whose Cancel leaves no file.

#include <QString>

class QWidget;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::exchange {

enum class GridExportOutcome {
  Done,
  Cancelled,  // a dialog, the overwrite question or the progress window's Cancel
  Failed,     // error names the file; the file is as it was
};

struct GridExportResult {
  GridExportOutcome outcome = GridExportOutcome::Done;
  QString fileName;
  qint64 rows = 0;
  QString error;
};

// Asks for the file and the sheet, then writes the rows, letting events run
// between rows. Shows no message of its own: the caller reports a failure.
GridExportResult subExportGridToTable(orvelt::ui::OGrid &grid, int firstRow, QWidget *parent);

}  // namespace orvelt::exchange
