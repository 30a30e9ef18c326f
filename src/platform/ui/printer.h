#pragma once
// The printer of the windows that print (cards, spine labels, reports): the
// installed printers by device name, the printer of one job, pages painted
// in twips on paper of a given size, and the print preview from which the
// user prints.
//
// A job names its printer itself: choosing one for a job never changes
// where other printing goes. Beside the installed printers every job may
// go to a PDF file (QPrinter's PDF output), and does when no printer is
// installed: every print path reaches paper or a file through here. Tests
// and benchmarks install a printer list of their own and send every job to
// a PDF file.

#include <QDialog>
#include <QList>
#include <QPageSize>
#include <QPrinter>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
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

// The device name of the PDF choice ("PDF文件"): the job is written to a PDF
// file the user names when the job is sent.
QString strPdfPrinterName();
bool blnIsPdfPrinter(const QString &device);

// What a job may be sent to: the installed printers in the system's order,
// then the PDF choice.
QStringList printerChoices();

// The printer a job goes to: the first installed printer whose device name
// is exactly `wanted` (case counts), else the default printer, else the
// PDF choice; the PDF choice also when it is what is wanted. An empty
// `wanted` is the default printer.
QString strJobPrinter(const QString &wanted);

// Asks for the PDF file of a job on the PDF choice, starting at `suggested`
// (a full path); "" when the user cancels. The default is Qt's save dialog;
// the program installs its own file dialog, tests a scripted answer.
using PdfFileAsker = std::function<QString(QWidget *parent, const QString &suggested)>;
// An empty asker puts the default back.
void setPdfFileAsker(PdfFileAsker asker);

// While one lives, the jobs on the PDF choice make one run (the cards of a
// list, one job a record): the first asks for its file, the later ones are
// written beside it with a number added ("卡片-2.pdf"), and a cancelled
// first question cancels them all. Runs do not nest: an inner one joins
// the outer.
class PdfRun {
 public:
  PdfRun();
  ~PdfRun();
  PdfRun(const PdfRun &) = delete;
  PdfRun &operator=(const PdfRun &) = delete;
};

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
  // Sends the job to another device instead (a choice of printerChoices).
  void setDevice(const QString &device);
  // The window over which the PDF file is asked for.
  void setParentWidget(QWidget *parent) { m_parent = parent; }
  // Where the PDF file of a job on the PDF choice is suggested: the folder
  // of the last one written and the job's name.
  QString suggestedPdfFile() const;
  // The job goes to that PDF file, already named (by the system's print
  // dialog): it is not asked for again.
  void setPdfFile(const QString &file);
  // True when the job is on the PDF choice and its file is still to be
  // asked for.
  bool asksPdfFile() const { return m_askPdf; }

  // Paints pages 0 to count - 1 and sends them to the printer. False when
  // the printer failed; the pages after the failure are not sent and
  // error() says what happened. False and cancelled() when the user gave
  // no PDF file: nothing was sent, and nothing failed.
  bool print(int count, const PagePainter &paint);
  QString error() const { return m_error; }
  bool cancelled() const { return m_cancelled; }
  // The PDF file the pages went to ("" for a printer).
  QString pdfFile() const { return m_pdfFile; }

 private:
  void setOutput();
  bool choosePdfFile();

  QString m_device;
  QString m_documentName;
  QPrinter m_printer;
  QWidget *m_parent = nullptr;
  bool m_hasOutput = false;  // a printer or a PDF file to send the pages to
  bool m_askPdf = false;     // the PDF choice: the file is asked for when sent
  bool m_cancelled = false;
  QString m_pdfFile;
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
// job's printer and paper; the printer list ("打印机") holds the installed
// printers and the PDF choice; "打印" sends the pages and closes, "关闭"
// (and the close box) closes without printing. A PDF file not chosen
// leaves the preview open.
class PrintPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  PrintPreviewDialog(PrintJob &job, int count, PagePainter paint, QWidget *parent = nullptr);

  QPrintPreviewWidget *ppvPages;
  QComboBox *cboPrinter;
  QPushButton *cmdPrint, *cmdClose;

  PreviewResult result() const { return m_result; }
  // New pages for the preview and the print (a document laid out again).
  void setPages(int count, PagePainter paint);
  void cmdPrint_Click();
  void cboPrinter_Click();

 private:
  void subSetTitle();

  PrintJob &m_job;
  int m_count;
  PagePainter m_paint;
  PreviewResult m_result = PreviewResult::Closed;
};

// Shows the preview modally over parent and returns how it ended.
PreviewResult showPrintPreview(PrintJob &job, int count, const PagePainter &paint, QWidget *parent);

}  // namespace orvelt::ui
