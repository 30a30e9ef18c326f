/*
 * Writes the visible part of a grid to a new workbook with one named sheet. The file name, the
 * consent to overwrite and the sheet name are settled first, so cancelling any of them leaves the
 * disk untouched. Titles and rows then go through XlsxTable one at a time, while a progress bar
 * lets the user interrupt. The outcome, error text and row count come back to the caller, which
 * has to report them.
 */
#include "exchange/gridexport.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

#include "aids/frminputbox.h"
#include "common/messages.h"
#include "common/ui/filedialog.h"
#include "common/ui/progress.h"
#include "exchange/core/xlsxtable.h"
#include "platform/ui/ogrid.h"

namespace orvelt::exchange {

namespace {

QString u8(const char *s) {
  return QString::fromUtf8(s);
}

// The sheet's name: asked until it is one a workbook takes, or cancelled.
QString askSheetName(QWidget *parent) {
  for (;;) {
    // Trimming and upper-casing come before the check, so the name tested is the one returned: "
    // list " is tested and returned as "LIST".
    const QString name =
        strInputBox(parent, u8("导出到工作簿"), u8("请输入新工作表的名称："), 31).trimmed().toUpper();
    if (name.isEmpty()) return {};
    const QString fault = strSheetNameFault(name);
    if (fault.isEmpty()) return name;
    intShowMsg(u'E' + fault);
  }
}

}  // namespace

GridExportResult subExportGridToTable(ui::OGrid &grid, int firstRow, QWidget *parent) {
  GridExportResult result;
  ui::FileDialogRequest request;
  request.title = u8("导出到工作簿");
  request.filter = u8("工作簿文件(*.xlsx)|*.xlsx");
  request.defaultSuffix = QStringLiteral("xlsx");
  request.save = true;
  // The question below says why the file cannot be added to.
  request.confirmOverwrite = false;
  const QString fileName = ui::runFileDialog(parent, request).fileName.trimmed();
  if (fileName.isEmpty()) {
    result.outcome = GridExportOutcome::Cancelled;
    return result;
  }
  result.fileName = fileName;
  if (QFileInfo::exists(fileName) &&
      intShowMsg(u8("Q工作簿不能追加数据，文件 %1 已存在，是否覆盖？").arg(fileName)) != 1) {
    result.outcome = GridExportOutcome::Cancelled;
    return result;
  }
  const QString sheet = askSheetName(parent);
  if (sheet.isEmpty()) {
    result.outcome = GridExportOutcome::Cancelled;
    return result;
  }
  QVector<int> cols;
  QStringList titles;
  // Column 0 is left out and row 0 supplies the titles. The same column list serves the rows
  // below, keeping cells under their titles.
  for (int c = 1; c < grid.cols(); ++c) {
    if (grid.isColHidden(c)) continue;
    cols << c;
    titles << grid.textMatrix(0, c);
  }
  XlsxTable table(fileName, sheet);
  if (!table.open(titles)) {
    result.outcome = GridExportOutcome::Failed;
    result.error = table.errorString();
    return result;
  }
  const int last = grid.rows() - 1;
  auto bar = std::make_unique<clsProgressBar>();
  bar->setMin(0);
  // For 10 rows and firstRow 1, last is 9 and the maximum 9. A grid without data rows would give
  // 0, so 1 is the least.
  bar->setMax(float(qMax(1, last - firstRow + 1)));
  bar->setTitle(u8("正在导出数据..."));
  bar->Show();
  QStringList cells;
  for (int r = firstRow; r <= last; ++r) {
    // Processing events lets the bar notice an interrupt, but also lets the grid change.
    QCoreApplication::processEvents();
    if (bar->Interrupt()) {
      table.discard();
      result.outcome = GridExportOutcome::Cancelled;
      return result;
    }
    // The row count is read again, because the grid may have shrunk since last was computed; the
    // rows written so far are kept.
    if (r >= grid.rows()) break;
    cells.clear();
    for (int c : cols) cells << grid.textMatrix(r, c);
    if (!table.addRow(cells)) {
      result.outcome = GridExportOutcome::Failed;
      result.error = table.errorString();
      return result;
    }
    bar->ValueAdd(1);
  }
  // Removes the bar before the file is finished.
  bar.reset();
  if (!table.close()) {
    result.outcome = GridExportOutcome::Failed;
    result.error = table.errorString();
    return result;
  }
  result.rows = table.rowsWritten();
  return result;
}

}  // namespace orvelt::exchange
