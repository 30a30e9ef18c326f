#pragma once
// The printer of the windows that print (cards, spine labels, reports): the
// installed printers by device name, the printer of one job, pages painted
// in twips on paper of a given size, and the print preview from which the
// user prints.
//
// A job names its printer itself: choosing one for a job never changes
// where other printing goes. Tests and benchmarks install a printer list of
// their own and send every job to a PDF file.

#include <QDialog>
#include <QList>
#include <QPageSize>
#include <QPrinter>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QPrintPreviewWidget;
class QPushButton;

namespace orvelt::ui {

struct PrinterList {
  QStringList names;    // device names, in the system's order
  QString defaultName;  // "" when there is none
};

// The printers the system lists (QPrinterInfo), or the stand-in's.
PrinterList installedPrinters();

// The printer a job goes to: the first installed printer whose device name
// is exactly `wanted` (case counts), else the default printer; "" when
// there is none. An empty `wanted` is the default printer.
QString strJobPrinter(const QString &wanted);

// The paper sizes the device offers, in the system's order.
QList<QPageSize> printerPageSizes(const QString &device);

// What tests and benchmarks put in place of the system's printers.
struct PrinterStandIn {
  // The printer list; null: the system's.
  std::function<PrinterList()> printers;
  // The PDF file a job on the device is written to instead of the device;
  // null or "": the device itself.
  std::function<QString(const QString &device)> pdfFile;
  // True when page `page` (from 0, within its job) is to fail as a printer
  // fault does.
  std::function<bool(int page)> pageFails;
  // The paper sizes a device offers; null: the system's.
  std::function<QList<QPageSize>(const QString &device)> pageSizes;
};
// A default-constructed stand-in puts the system's printers back.
void setPrinterStandIn(PrinterStandIn standIn);

// Paints one page; the painter works in twips from the paper's top-left
// corner.
using PagePainter = std::function<void(QPainter &painter, int page)>;

// One print job: pages of one paper size on one printer, nothing between
// the paper's edge and the painting.
class PrintJob {
 public:
  // device: the printer's name as strJobPrinter gives it.
  PrintJob(const QString &device, QSize paperTwips, const QString &documentName);
  PrintJob(const PrintJob &) = delete;
  PrintJob &operator=(const PrintJob &) = delete;

  QString device() const { return m_device; }
  QPrinter &printer() { return m_printer; }

  // Paints pages 0 to count - 1 and sends them to the printer. False when
  // the printer failed; the pages after the failure are not sent and
  // error() says what happened.
  bool print(int count, const PagePainter &paint);
  QString error() const { return m_error; }

 private:
  QString m_device;
  QPrinter m_printer;
  bool m_hasOutput = false;  // a printer or a PDF file to send the pages to
  QString m_error;
};

// Paints the pages of a job on the printer as the job and the preview do,
// with no fault injection (the preview's own pages).
void paintJobPages(QPrinter &printer, int count, const PagePainter &paint);

enum class PreviewResult {
  Closed,   // closed unprinted
  Printed,  // the pages reached the printer
  Failed,   // the printer failed (PrintJob::error)
};

// The print preview ("打印预览"): the job's pages as they will print, on the
// job's printer and paper; "打印" sends them to the printer and closes,
// "关闭" (and the close box) closes without printing.
class PrintPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  PrintPreviewDialog(PrintJob &job, int count, PagePainter paint, QWidget *parent = nullptr);

  QPrintPreviewWidget *ppvPages;
  QPushButton *cmdPrint, *cmdClose;

  PreviewResult result() const { return m_result; }
  void cmdPrint_Click();

 private:
  PrintJob &m_job;
  int m_count;
  PagePainter m_paint;
  PreviewResult m_result = PreviewResult::Closed;
};

// Shows the preview modally over parent and returns how it ended.
PreviewResult showPrintPreview(PrintJob &job, int count, const PagePainter &paint, QWidget *parent);

}  // namespace orvelt::ui
