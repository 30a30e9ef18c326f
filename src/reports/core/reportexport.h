#pragma once
// The report as it stands on the sheet, written to a text file, an HTML
// page or an XML file. Each writer builds the whole file in a temporary
// file beside the target (QSaveFile), which takes the target's place only
// once it is whole: a failure leaves the old file as it was.
//
// Text and HTML are GBK, as the page's charset says. A character GBK lacks
// becomes "?" in the text file and a numeric character reference in the
// page; in the XML file (UTF-8) a character XML 1.0 forbids (the subfield
// delimiter among them) becomes "?". The writers count what they changed,
// so the worker is told.
//
// Plain code, no messages: the caller shows error, which names the file.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orvelt::reports {

struct ReportSheet;

// What the exports read of the sheet: the titles and cells of the visible
// non-fixed columns (in grid order), the data rows below the header rows,
// and the texts of the title box and the six label boxes.
struct ReportExportTable {
  QStringList titles;
  std::vector<QStringList> rows;
  QStringList boxes;  // 7 texts: the title, then boxes 1 to 6

  QString box(int i) const { return boxes.value(i); }
};

ReportExportTable reportExportTable(const ReportSheet &sheet);

struct ReportExportResult {
  bool ok = true;
  QString error;      // names the file
  qint64 changed = 0; // characters written as "?" or as a reference
};

// The rule line of the text file: 81 "=".
QString reportRuleLine();

ReportExportResult writeReportText(const QString &fileName, const ReportExportTable &t);
ReportExportResult writeReportHtml(const QString &fileName, const ReportExportTable &t);
ReportExportResult writeReportXml(const QString &fileName, const ReportExportTable &t);

// The completion message: "文件导出完毕！", and how many characters were
// changed when there were any.
QString reportExportDoneText(const ReportExportResult &r, bool references);

// A test puts in a fault: asked before each data row (counted from 1) is
// written, true makes that write fail as a full disk would. Empty takes it
// out.
using ReportWriteFault = std::function<bool(qint64 row)>;
void setReportWriteFault(ReportWriteFault fault);

}  // namespace orvelt::reports
