#include "platform/ui/printer.h"

#include <QHBoxLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QPushButton>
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
  const double s = printer.resolution() / kTwipsPerInch;
  p.scale(s, s);
}

}  // namespace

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
  return list.defaultName;
}

void setPrinterStandIn(PrinterStandIn s) {
  standIn() = std::move(s);
}

PrintJob::PrintJob(const QString &device, QSize paperTwips, const QString &documentName)
    : m_device(device), m_printer(QPrinter::HighResolution) {
  const QString pdf = standIn().pdfFile ? standIn().pdfFile(device) : QString();
  if (!pdf.isEmpty()) {
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setOutputFileName(pdf);
    m_hasOutput = true;
  } else if (!device.isEmpty()) {
    m_printer.setPrinterName(device);
    m_hasOutput = true;
  }
  m_printer.setDocName(documentName);
  m_printer.setFullPage(true);
  const QPageSize paper(QSizeF(paperTwips) / kTwipsPerInch, QPageSize::Inch, QString(),
                        QPageSize::ExactMatch);
  m_printer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF()));
}

bool PrintJob::print(int count, const PagePainter &paint) {
  m_error.clear();
  if (count <= 0) return true;
  if (!m_hasOutput) {
    m_error = QString::fromUtf8("没有可用的打印机");
    return false;
  }
  QPainter p;
  if (!p.begin(&m_printer)) {
    m_error = QString::fromUtf8("打印机“%1”无法开始打印").arg(m_device);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const bool fails = standIn().pageFails && standIn().pageFails(i);
    if (fails || (i > 0 && !m_printer.newPage())) {
      m_error = QString::fromUtf8("打印机“%1”在第%2页出错").arg(m_device).arg(i + 1);
      m_printer.abort();
      p.end();
      return false;
    }
    p.save();
    toTwips(p, m_printer);
    paint(p, i);
    p.restore();
  }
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
  setWindowTitle(QString::fromUtf8("打印预览 - %1")
                     .arg(job.device().isEmpty() ? QString::fromUtf8("没有打印机") : job.device()));
  ppvPages = new QPrintPreviewWidget(&job.printer(), this);
  ppvPages->setObjectName(QStringLiteral("ppvPages"));
  connect(ppvPages, &QPrintPreviewWidget::paintRequested, this,
          [this](QPrinter *printer) { paintJobPages(*printer, m_count, m_paint); });
  cmdPrint = new QPushButton(QString::fromUtf8("打印(&P)"), this);
  cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
  cmdPrint->setDefault(true);
  cmdClose = new QPushButton(QString::fromUtf8("关闭(&C)"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  connect(cmdPrint, &QPushButton::clicked, this, &PrintPreviewDialog::cmdPrint_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdPrint);
  buttons->addWidget(cmdClose);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(ppvPages, 1);
  layout->addLayout(buttons);
  resize(720, 560);
}

void PrintPreviewDialog::cmdPrint_Click() {
  m_result = m_job.print(m_count, m_paint) ? PreviewResult::Printed : PreviewResult::Failed;
  accept();
}

PreviewResult showPrintPreview(PrintJob &job, int count, const PagePainter &paint,
                               QWidget *parent) {
  PrintPreviewDialog dialog(job, count, paint, parent);
  dialog.exec();
  return dialog.result();
}

}  // namespace orvelt::ui
