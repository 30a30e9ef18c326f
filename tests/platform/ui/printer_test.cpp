// The printer of one job: chosen by device name against a printer list of
// the test's own, pages painted in twips on the paper asked for (checked in
// the PDF with poppler's tools), a printer fault in the middle of a job,
// and the preview from which the user prints.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/ui/printer.h"

using namespace orvelt::ui;

namespace {

QString popplerOutput(const QString &tool, const QStringList &args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << tool.toStdString() << " did not run (Debian package poppler-utils)";
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPageCount(const QString &pdf) {
  const QString info = popplerOutput("pdfinfo", {pdf});
  const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class Printers : public testing::Test {
 protected:
  void SetUp() override { use({"Office", "Cards", "Cards 2"}, "Office"); }
  void TearDown() override { setPrinterStandIn({}); }
  void use(QStringList names, QString defaultName) {
    PrinterStandIn s;
    s.printers = [names, defaultName] { return PrinterList{names, defaultName}; };
    s.pdfFile = [this](const QString &device) {
      devices << device;
      return dir.filePath(QStringLiteral("job%1.pdf").arg(devices.size()));
    };
    s.pageFails = [this](int page) { return page == failAt; };
    setPrinterStandIn(s);
  }
  QString job(int n) const { return dir.filePath(QStringLiteral("job%1.pdf").arg(n)); }

  QTemporaryDir dir;
  QStringList devices;
  int failAt = -1;
};

TEST_F(Printers, AJobGoesToTheNamedPrinterWhenItIsInstalledElseToTheDefault) {
  struct Case {
    const char *wanted, *device;
  } cases[] = {{"Cards", "Cards"},  {"Cards 2", "Cards 2"}, {"cards", "Office"},
               {"Card", "Office"},  {"Cards ", "Office"},   {"", "Office"},
               {"Office", "Office"}};
  for (const Case &c : cases) EXPECT_EQ(strJobPrinter(c.wanted), c.device) << c.wanted;
  // Choosing for one job changes nothing for the next.
  EXPECT_EQ(strJobPrinter("Cards"), "Cards");
  EXPECT_EQ(strJobPrinter(""), "Office");

  // No printer at all: a job has nowhere to go.
  PrinterStandIn empty;
  empty.printers = [] { return PrinterList{}; };
  setPrinterStandIn(empty);
  EXPECT_EQ(strJobPrinter("Cards"), "");
  PrintJob nowhere("", QSize(1440, 720), "nothing");
  EXPECT_FALSE(nowhere.print(1, [](QPainter &, int) {}));
  EXPECT_EQ(nowhere.error(), QString::fromUtf8("没有可用的打印机"));
}

TEST_F(Printers, PagesArePaintedInTwipsOnThePaperAskedFor) {
  PrintJob j(strJobPrinter("Cards"), QSize(2880, 1440), "two by one");
  ASSERT_TRUE(j.print(3, [](QPainter &p, int page) {
    // The left half of the paper black on the second page.
    if (page == 1) p.fillRect(QRect(0, 0, 1440, 1440), Qt::black);
  })) << j.error().toStdString();
  EXPECT_EQ(devices, QStringList{"Cards"});
  const QString info = popplerOutput("pdfinfo", {"-f", "1", "-l", "3", job(1)});
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.toStdString();
  EXPECT_EQ(info.count(QRegularExpression("size:\\s+144 x 72 pts")), 3) << info.toStdString();

  QTemporaryDir out;
  popplerOutput("pdftoppm", {"-gray", "-r", "20", "-f", "2", "-l", "2", "-singlefile", job(1),
                             out.filePath("p")});
  const QImage page(out.filePath("p.pgm"));
  ASSERT_EQ(page.size(), QSize(40, 20));
  EXPECT_LT(qGray(page.pixel(5, 10)), 50);
  EXPECT_LT(qGray(page.pixel(18, 10)), 50);
  EXPECT_GT(qGray(page.pixel(22, 10)), 200);
  EXPECT_GT(qGray(page.pixel(35, 10)), 200);
}

TEST_F(Printers, APrinterFaultEndsTheJobAndSaysWhere) {
  failAt = 1;
  PrintJob j(strJobPrinter(""), QSize(1440, 1440), "fault");
  QList<int> painted;
  EXPECT_FALSE(j.print(4, [&](QPainter &, int page) { painted << page; }));
  EXPECT_EQ(painted, QList<int>{0});
  EXPECT_EQ(j.error(), QString::fromUtf8("打印机“Office”在第2页出错"));
  // Nothing is left over for the next job.
  failAt = -1;
  PrintJob next(strJobPrinter(""), QSize(1440, 1440), "next");
  EXPECT_TRUE(next.print(2, [](QPainter &, int) {}));
  EXPECT_EQ(pdfPageCount(job(2)), 2);
}

TEST_F(Printers, ThePreviewHoldsTheJobsPagesAndPrintsOnlyWhenAsked) {
  struct Case {
    bool print;
    PreviewResult result;
  } cases[] = {{false, PreviewResult::Closed}, {true, PreviewResult::Printed}};
  int n = 0;
  for (const Case &c : cases) {
    PrintJob j(strJobPrinter("Cards"), QSize(7200, 4320), "cards");
    ++n;
    int shownPages = -1, paintedDuringPreview = 0;
    QString title;
    QTimer::singleShot(0, [&] {
      auto *d = qobject_cast<PrintPreviewDialog *>(QApplication::activeModalWidget());
      ASSERT_TRUE(d);
      shownPages = d->ppvPages->pageCount();
      title = d->windowTitle();
      (c.print ? d->cmdPrint : d->cmdClose)->click();
    });
    const PreviewResult r = showPrintPreview(
        j, 5, [&](QPainter &, int) { ++paintedDuringPreview; }, nullptr);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(shownPages, 5);
    EXPECT_EQ(title, QString::fromUtf8("打印预览 - Cards"));
    EXPECT_GE(paintedDuringPreview, 5);
    EXPECT_EQ(QFile::exists(job(n)), c.print);
    if (c.print) {
      EXPECT_EQ(pdfPageCount(job(n)), 5);
    }
  }
  // A fault while printing from the preview.
  failAt = 0;
  PrintJob j(strJobPrinter(""), QSize(7200, 4320), "cards");
  QTimer::singleShot(0, [] {
    if (auto *d = qobject_cast<PrintPreviewDialog *>(QApplication::activeModalWidget()))
      d->cmdPrint->click();
  });
  EXPECT_EQ(showPrintPreview(
                j, 2, [](QPainter &, int) {}, nullptr),
            PreviewResult::Failed);
  EXPECT_FALSE(j.error().isEmpty());
}

}  // namespace
