#include "platform/ui/printer.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace orvelt::ui {

namespace {

constexpr double kTwipsPerInch = 1440;

PrinterStandIn &standIn() {
  static PrinterStandIn s;
  return s;
}

// The painter in twips from the paper's corner.
void toTwips(QPainter &p, const QPrinter &printer) {
  // resolution() is an int, so the constant being a double keeps the fraction: 600 dots an inch
  // give 600 / 1440 = 0.4167 dots a twip.
  const double s = printer.resolution() / kTwipsPerInch;
  p.scale(s, s);
}

PdfFileAsker &pdfAsker() {
  static PdfFileAsker a;
  return a;
}

// Where the last PDF file went: the next one is suggested there.
QString &lastPdfFolder() {
  static QString folder;
  return folder;
}

// What the jobs of one PdfRun share. Once asked is set, choosePdfFile answers from here instead of
// asking the user.
struct RunState {
  int depth = 0;
  bool asked = false;
  bool cancelled = false;
  QString base;  // the first file's path without ".pdf"
  int count = 0;
};
RunState &runState() {
  static RunState r;
  return r;
}

// A document name as a file name: characters no file name takes become "_".
QString safeFileName(const QString &name) {
  QString out = name.trimmed();
  for (QChar &c : out)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
        c == u'>' || c == u'|' || c.unicode() < 32)
      c = u'_';
  return out.isEmpty() ? QString::fromUtf8("打印") : out;
}

QString askPdfFile(QWidget *parent, const QString &suggested) {
  if (pdfAsker()) return pdfAsker()(parent, suggested);
  return QFileDialog::getSaveFileName(parent, QString::fromUtf8("打印到PDF文件"), suggested,
                                      QString::fromUtf8("PDF文件 (*.pdf)"));
}

}  // namespace

QString strPdfPrinterName() {
  return QString::fromUtf8("PDF文件");
}

bool blnIsPdfPrinter(const QString &device) {
  return device == strPdfPrinterName();
}

QStringList printerChoices() {
  QStringList out = installedPrinters().names;
  out.removeAll(strPdfPrinterName());
  out << strPdfPrinterName();
  return out;
}

void setPdfFileAsker(PdfFileAsker asker) {
  pdfAsker() = std::move(asker);
}

PdfRun::PdfRun() {
  // An inner run just raises the depth, so the answer given to the outer one stays. The outermost
  // starts from a fresh state, which sets depth to 0 and so needs the 1 put back.
  if (runState().depth++ > 0) return;
  runState() = RunState();
  runState().depth = 1;
}

PdfRun::~PdfRun() {
  if (--runState().depth == 0) runState() = RunState{};
}

QList<QPageSize> printerPageSizes(const QString &device) {
  if (standIn().pageSizes) return standIn().pageSizes(device);
  return QPrinterInfo::printerInfo(device).supportedPageSizes();
}

PrinterList installedPrinters() {
  if (standIn().printers) return standIn().printers();
  PrinterList list;
  for (const QPrinterInfo &info : QPrinterInfo::availablePrinters())
    list.names << info.printerName();
  list.defaultName = QPrinterInfo::defaultPrinterName();
  return list;
}

QString strJobPrinter(const QString &wanted) {
  const PrinterList list = installedPrinters();
  if (!wanted.isEmpty())
    for (const QString &name : list.names)
      if (name == wanted) return name;
  if (blnIsPdfPrinter(wanted)) return wanted;
  return list.defaultName.isEmpty() ? strPdfPrinterName() : list.defaultName;
}

void setPrinterStandIn(PrinterStandIn s) {
  standIn() = std::move(s);
}

PrintJob::PrintJob(const QString &device, QSize paperTwips, const QString &documentName)
    : m_device(device), m_documentName(documentName), m_printer(QPrinter::HighResolution) {
  setOutput();
  m_printer.setDocName(documentName);
  m_printer.setFullPage(true);
  // ExactMatch keeps the size as given rather than taking a nearby standard one; 11906 by 16838
  // twips become about 8.27 by 11.69 inches.
  const QPageSize paper(QSizeF(paperTwips) / kTwipsPerInch, QPageSize::Inch, QString(),
                        QPageSize::ExactMatch);
  m_printer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF()));
}

void PrintJob::setOutput() {
  m_hasOutput = m_askPdf = false;
  m_pdfFile.clear();
  const QString pdf = standIn().pdfFile ? standIn().pdfFile(m_device) : QString();
  if (!pdf.isEmpty()) {
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setOutputFileName(pdf);
    m_pdfFile = pdf;
    m_hasOutput = true;
  } else if (blnIsPdfPrinter(m_device)) {
    // The file is named when the pages are sent; the preview draws on the
    // PDF writer's page meanwhile.
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_hasOutput = m_askPdf = true;
  } else if (!m_device.isEmpty()) {
    m_printer.setOutputFormat(QPrinter::NativeFormat);
    m_printer.setPrinterName(m_device);
    m_hasOutput = true;
  }
}

void PrintJob::setDevice(const QString &device) {
  // Leaving early keeps a file named by setPdfFile when the PDF choice is picked again.
  if (device == m_device) return;
  // Changing the format or the printer may alter the page layout, so it is saved and put back to
  // keep the job's paper.
  const QPageLayout layout = m_printer.pageLayout();
  m_device = device;
  setOutput();
  m_printer.setFullPage(true);
  m_printer.setPageLayout(layout);
}

QString PrintJob::suggestedPdfFile() const {
  QString folder = lastPdfFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir(folder).filePath(safeFileName(m_documentName) + QStringLiteral(".pdf"));
}

void PrintJob::setPdfFile(const QString &file) {
  const QPageLayout layout = m_printer.pageLayout();
  m_device = strPdfPrinterName();
  m_printer.setOutputFormat(QPrinter::PdfFormat);
  m_printer.setOutputFileName(file);
  m_printer.setFullPage(true);
  m_printer.setPageLayout(layout);
  m_pdfFile = file;
  m_hasOutput = true;
  m_askPdf = false;
  lastPdfFolder() = QFileInfo(file).absolutePath();
}

// Outside a run, or for the first PDF job in one, the user is asked. If that answer is /a/b.pdf,
// base is /a/b and count is 1, so the next job gets /a/b-2.pdf, or /a/b-3.pdf when the former
// exists. Later jobs thus neither ask nor take the name of a file already there.
bool PrintJob::choosePdfFile() {
  RunState &run = runState();
  if (run.depth > 0 && run.asked) {
    if (run.cancelled) return false;
    QString file;
    do {
      file = run.base + QStringLiteral("-%1.pdf").arg(++run.count);
    } while (QFileInfo::exists(file));
    m_pdfFile = file;
    return true;
  }
  QString file = askPdfFile(m_parent, suggestedPdfFile());
  // The ending is settled before base is cut below: taking off four characters relies on the name
  // ending in .pdf, in upper or lower case.
  if (!file.isEmpty() && !file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
    file += QStringLiteral(".pdf");
  if (run.depth > 0) {
    run.asked = true;
    run.cancelled = file.isEmpty();
    run.base = file.left(file.size() - 4);
    run.count = 1;
  }
  if (file.isEmpty()) return false;
  lastPdfFolder() = QFileInfo(file).absolutePath();
  m_pdfFile = file;
  return true;
}

bool PrintJob::print(int count, const PagePainter &paint) {
  m_error.clear();
  m_cancelled = false;
  // Nothing to print counts as success, and is settled before the user could be asked for a file.
  if (count <= 0) return true;
  if (!m_hasOutput) {
    m_error = QString::fromUtf8("没有可用的打印机");
    return false;
  }
  if (m_askPdf) {
    if (!choosePdfFile()) {
      m_cancelled = true;
      return false;
    }
    m_printer.setOutputFileName(m_pdfFile);
  }
  QPainter p;
  if (!p.begin(&m_printer)) {
    m_error = m_askPdf ? QString::fromUtf8("无法写入PDF文件“%1”").arg(m_pdfFile)
                       : QString::fromUtf8("打印机“%1”无法开始打印").arg(m_device);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const bool fails = standIn().pageFails && standIn().pageFails(i);
    // begin() has already opened the first page, so newPage() is called from the second on. A
    // failure at index 1 is reported as page 2.
    if (fails || (i > 0 && !m_printer.newPage())) {
      m_error = QString::fromUtf8("打印机“%1”在第%2页出错").arg(m_device).arg(i + 1);
      m_printer.abort();
      p.end();
      return false;
    }
    // Without save and restore the twips scale would multiply from page to page, and pens or
    // transforms set by the callback would carry over.
    p.save();
    toTwips(p, m_printer);
    paint(p, i);
    p.restore();
  }
  // A device may report a fault only when the job is closed, so the result of end() counts too.
  if (!p.end()) {
    m_error = QString::fromUtf8("打印机“%1”未能完成打印").arg(m_device);
    return false;
  }
  return true;
}

void paintJobPages(QPrinter &printer, int count, const PagePainter &paint) {
  QPainter p;
  if (count <= 0 || !p.begin(&printer)) return;
  for (int i = 0; i < count; ++i) {
    if (i > 0) printer.newPage();
    p.save();
    toTwips(p, printer);
    paint(p, i);
    p.restore();
  }
  p.end();
}

PrintPreviewDialog::PrintPreviewDialog(PrintJob &job, int count, PagePainter paint, QWidget *parent)
    : QDialog(parent), m_job(job), m_count(count), m_paint(std::move(paint)) {
  setObjectName(QStringLiteral("frmPrintPreview"));
  subSetTitle();
  ppvPages = new QPrintPreviewWidget(&job.printer(), this);
  ppvPages->setObjectName(QStringLiteral("ppvPages"));
  // The lambda reads the count and the painter at the time of painting, so setPages needs just a
  // refresh.
  connect(ppvPages, &QPrintPreviewWidget::paintRequested, this,
          [this](QPrinter *printer) { paintJobPages(*printer, m_count, m_paint); });
  auto *printerLabel = new QLabel(QString::fromUtf8("打印机(&R)："), this);
  cboPrinter = new QComboBox(this);
  cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
  cboPrinter->addItems(printerChoices());
  if (!job.device().isEmpty() && cboPrinter->findText(job.device()) < 0)
    cboPrinter->addItem(job.device());
  cboPrinter->setCurrentIndex(std::max(0, cboPrinter->findText(job.device())));
  printerLabel->setBuddy(cboPrinter);
  // activated comes from the user's picks, even of the entry already shown, so a job without a
  // device can still be given the first entry.
  connect(cboPrinter, &QComboBox::activated, this, [this] { cboPrinter_Click(); });
  cmdPrint = new QPushButton(QString::fromUtf8("打印(&P)"), this);
  cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
  cmdPrint->setDefault(true);
  cmdClose = new QPushButton(QString::fromUtf8("关闭(&C)"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  connect(cmdPrint, &QPushButton::clicked, this, &PrintPreviewDialog::cmdPrint_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(printerLabel);
  buttons->addWidget(cboPrinter, 1);
  buttons->addStretch();
  buttons->addWidget(cmdPrint);
  buttons->addWidget(cmdClose);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(ppvPages, 1);
  layout->addLayout(buttons);
  resize(720, 560);
}

void PrintPreviewDialog::subSetTitle() {
  setWindowTitle(
      QString::fromUtf8("打印预览 - %1")
          .arg(m_job.device().isEmpty() ? QString::fromUtf8("没有打印机") : m_job.device()));
}

void PrintPreviewDialog::cboPrinter_Click() {
  const QString device = cboPrinter->currentText();
  if (device == m_job.device()) return;
  m_job.setDevice(device);
  subSetTitle();
  ppvPages->updatePreview();
}

void PrintPreviewDialog::setPages(int count, PagePainter paint) {
  m_count = count;
  m_paint = std::move(paint);
  ppvPages->updatePreview();
}

void PrintPreviewDialog::cmdPrint_Click() {
  // The file question opens over this dialog. The parent is withdrawn afterwards because the job
  // outlives the dialog.
  m_job.setParentWidget(this);
  const bool printed = m_job.print(m_count, m_paint);
  m_job.setParentWidget(nullptr);
  // No file named: the preview stays for another choice or its close.
  if (!printed && m_job.cancelled()) return;
  m_result = printed ? PreviewResult::Printed : PreviewResult::Failed;
  accept();
}

PreviewResult showPrintPreview(PrintJob &job, int count, const PagePainter &paint,
                               QWidget *parent) {
  PrintPreviewDialog dialog(job, count, paint, parent);
  dialog.exec();
  // This is the dialog's own result(), which hides QDialog's int code; it stays Closed unless
  // cmdPrint_Click has set it.
  return dialog.result();
}

}  // namespace orvelt::ui
