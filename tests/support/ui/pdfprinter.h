#pragma once
// A printer stand-in for window tests: one printer, "办公室", whose jobs go
// to numbered PDF files in a folder of its own; a page can be made to fail.

#include <QString>
#include <QTemporaryDir>

#include "platform/ui/printer.h"

namespace orvelt::test {

class PdfPrinter {
 public:
  explicit PdfPrinter(bool installed = true) {
    orvelt::ui::PrinterStandIn s;
    s.printers = [installed] {
      return installed ? orvelt::ui::PrinterList{{QString::fromUtf8("办公室")},
                                                 QString::fromUtf8("办公室")}
                       : orvelt::ui::PrinterList{};
    };
    s.pdfFile = [this, installed](const QString &) {
      return installed ? m_dir.filePath(QStringLiteral("job%1.pdf").arg(++m_jobs)) : QString();
    };
    s.pageFails = [this](int page) { return failAtPage >= 0 && page == failAtPage; };
    orvelt::ui::setPrinterStandIn(s);
  }
  ~PdfPrinter() { orvelt::ui::setPrinterStandIn({}); }
  PdfPrinter(const PdfPrinter &) = delete;
  PdfPrinter &operator=(const PdfPrinter &) = delete;
  QString job(int n) const { return m_dir.filePath(QStringLiteral("job%1.pdf").arg(n)); }
  QString dir() const { return m_dir.path(); }
  int jobs() const { return m_jobs; }
  int failAtPage = -1;

 private:
  QTemporaryDir m_dir;
  int m_jobs = 0;
};

}  // namespace orvelt::test
