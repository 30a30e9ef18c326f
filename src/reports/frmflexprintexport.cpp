// The report window's exports: the text file, the HTML page and the XML
// file written here from the sheet as it stands; the workbook table and
// the Excel workbook through basExport.

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>

#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "platform/ui/ogrid.h"
#include "reports/basexport.h"
#include "reports/core/reportexport.h"
#include "reports/frmflexprint.h"

namespace orvelt::reports {

namespace {

struct WaitPointer {
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() { QApplication::restoreOverrideCursor(); }
  WaitPointer(const WaitPointer &) = delete;
  WaitPointer &operator=(const WaitPointer &) = delete;
};

QString askFile(QWidget *parent, const char *title, const char *filter, const QString &suffix) {
  ui::FileDialogRequest request;
  request.title = u8(title);
  request.folder = varGetSysValue(12).toString();
  request.filter = u8(filter);
  request.defaultSuffix = suffix;
  request.save = true;
  // The text export asks WCF011 itself; the others write over the file.
  request.confirmOverwrite = false;
  return ui::runFileDialog(parent, request).fileName;
}

// The outcome told: the completion message, or the failure shown and
// logged (the file is as it was).
void told(const ReportExportResult &r, bool references) {
  if (!r.ok) {
    LIB_WriteLogFile(QStringLiteral("frmFlexPrint"), r.error);
    intShowMsg(u'E' + r.error);
    return;
  }
  intShowMsg(u'I' + reportExportDoneText(r, references));
}

}  // namespace

void frmFlexPrint::subExportText() {
  const QString file = askFile(this, "保存到文本文件", "文本文件|*.txt", QString());
  if (file.isEmpty()) return;
  if (QFileInfo::exists(file) && intShowMsg(QStringLiteral("WCF011")) != 1) return;
  ReportExportResult r;
  {
    WaitPointer wait;
    r = writeReportText(file, reportExportTable(sheetSnapshot()));
  }
  told(r, false);
}

void frmFlexPrint::menuExp02_Click() {
  subExportGridToAccess(*grdOrder, 2, this);
}

void frmFlexPrint::menuExp03_Click() {
  QStringList info;
  for (int i = 1; i <= 6; ++i)
    info << (size_t(i) < lblInfo.size() && lblInfo[size_t(i)] ? lblInfo[size_t(i)]->toPlainText()
                                                               : QString());
  const QString title = !lblInfo.empty() && lblInfo[0] ? lblInfo[0]->toPlainText() : QString();
  subExportGridToExcel(*grdOrder, this, info.join(u' '), title);
}

void frmFlexPrint::menuExp04_Click() {
  const QString file = askFile(this, "保存到html文件", "html文件|*.html", QStringLiteral("html"));
  if (file.isEmpty()) return;
  ReportExportResult r;
  {
    WaitPointer wait;
    r = writeReportHtml(file, reportExportTable(sheetSnapshot()));
  }
  told(r, true);
}

void frmFlexPrint::menuExp05_Click() {
  const QString file = askFile(this, "保存到xml文件", "xml文件|*.xml", QStringLiteral("xml"));
  if (file.isEmpty()) return;
  ReportExportResult r;
  {
    WaitPointer wait;
    r = writeReportXml(file, reportExportTable(sheetSnapshot()));
  }
  told(r, false);
}

}  // namespace orvelt::reports
