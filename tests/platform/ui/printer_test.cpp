// The printer of one job: chosen by device name against a printer list of
// the test's own, pages painted in twips on the paper asked for (checked in
// the PDF with poppler's tools), a printer fault in the middle of a job,
// and the preview from which the user prints.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/ui/printer.h"
#include "support/whenmodal.h"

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

  // The PDF choice comes after the printers, and is taken when asked for.
  EXPECT_EQ(printerChoices(), (QStringList{"Office", "Cards", "Cards 2", strPdfPrinterName()}));
  EXPECT_EQ(strJobPrinter(strPdfPrinterName()), strPdfPrinterName());

  // No printer at all: every job goes to the PDF choice.
  PrinterStandIn empty;
  empty.printers = [] { return PrinterList{}; };
  setPrinterStandIn(empty);
  EXPECT_EQ(strJobPrinter("Cards"), strPdfPrinterName());
  EXPECT_EQ(strJobPrinter(""), strPdfPrinterName());
  EXPECT_EQ(printerChoices(), QStringList{strPdfPrinterName()});
  // A job given no device at all still has nowhere to go.
  PrintJob nowhere("", QSize(1440, 720), "nothing");
  EXPECT_FALSE(nowhere.print(1, [](QPainter &, int) {}));
  EXPECT_EQ(nowhere.error(), QString::fromUtf8("没有可用的打印机"));
  EXPECT_FALSE(nowhere.cancelled());
}

// A job on the PDF choice asks for its file when its pages are sent, with
// a name made from the document's; no file given cancels it without a
// failure. The jobs of one run ask once and go to numbered files beside
// the first.
TEST_F(Printers, ThePdfChoiceAsksForItsFileOnceARun) {
  PrinterStandIn empty;
  empty.printers = [] { return PrinterList{}; };
  setPrinterStandIn(empty);
  QStringList suggested;
  QStringList answers;
  setPdfFileAsker([&](QWidget *, const QString &s) {
    suggested << s;
    return answers.isEmpty() ? QString() : answers.takeFirst();
  });
  const auto blackPage = [](QPainter &p, int) { p.fillRect(QRect(0, 0, 720, 720), Qt::black); };

  answers << dir.filePath("cards");  // ".pdf" is added
  PrintJob first(strJobPrinter(""), QSize(1440, 1440), QString::fromUtf8("卡片 0000000001/2"));
  ASSERT_TRUE(first.print(2, blackPage)) << first.error().toStdString();
  ASSERT_EQ(suggested.size(), 1);
  EXPECT_TRUE(suggested[0].endsWith(QString::fromUtf8("卡片 0000000001_2.pdf")))
      << suggested[0].toStdString();
  EXPECT_EQ(first.pdfFile(), dir.filePath("cards.pdf"));
  EXPECT_EQ(pdfPageCount(dir.filePath("cards.pdf")), 2);

  // Cancelled: nothing written, nothing failed.
  PrintJob cancelled(strJobPrinter(""), QSize(1440, 1440), "none");
  EXPECT_FALSE(cancelled.print(1, blackPage));
  EXPECT_TRUE(cancelled.cancelled());
  EXPECT_TRUE(cancelled.error().isEmpty());
  // The next question starts where the last file went.
  EXPECT_TRUE(suggested.last().startsWith(dir.path())) << suggested.last().toStdString();

  suggested.clear();
  {
    PdfRun run;
    answers << dir.filePath("run.pdf");
    for (int n = 0; n < 3; ++n) {
      PrintJob j(strJobPrinter(""), QSize(1440, 1440), QStringLiteral("job %1").arg(n));
      EXPECT_TRUE(j.print(1, blackPage)) << n;
    }
  }
  EXPECT_EQ(suggested.size(), 1);
  for (const char *name : {"run.pdf", "run-2.pdf", "run-3.pdf"})
    EXPECT_EQ(pdfPageCount(dir.filePath(name)), 1) << name;
  // A run whose question was cancelled cancels every job of it.
  {
    PdfRun run;
    for (int n = 0; n < 2; ++n) {
      PrintJob j(strJobPrinter(""), QSize(1440, 1440), "cancelled run");
      EXPECT_FALSE(j.print(1, blackPage));
      EXPECT_TRUE(j.cancelled());
    }
  }
  EXPECT_EQ(suggested.size(), 2);
  setPdfFileAsker({});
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
    QStringList choices;
    orvelt::test::whenModalShown<PrintPreviewDialog>([&](PrintPreviewDialog *d) {
      shownPages = d->ppvPages->pageCount();
      title = d->windowTitle();
      for (int i = 0; i < d->cboPrinter->count(); ++i) choices << d->cboPrinter->itemText(i);
      EXPECT_EQ(d->cboPrinter->currentText(), "Cards");
      (c.print ? d->cmdPrint : d->cmdClose)->click();
    });
    const PreviewResult r = showPrintPreview(
        j, 5, [&](QPainter &, int) { ++paintedDuringPreview; }, nullptr);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(shownPages, 5);
    EXPECT_EQ(title, QString::fromUtf8("打印预览 - Cards"));
    EXPECT_EQ(choices, (QStringList{"Office", "Cards", "Cards 2", strPdfPrinterName()}));
    EXPECT_GE(paintedDuringPreview, 5);
    EXPECT_EQ(QFile::exists(job(n)), c.print);
    if (c.print) {
      EXPECT_EQ(pdfPageCount(job(n)), 5);
    }
  }
  // A fault while printing from the preview.
  failAt = 0;
  PrintJob j(strJobPrinter(""), QSize(7200, 4320), "cards");
  orvelt::test::whenModalShown<PrintPreviewDialog>(
      [](PrintPreviewDialog *d) { d->cmdPrint->click(); });
  EXPECT_EQ(showPrintPreview(
                j, 2, [](QPainter &, int) {}, nullptr),
            PreviewResult::Failed);
  EXPECT_FALSE(j.error().isEmpty());
}

// Without a printer the preview offers the PDF choice alone; a file not
// given leaves the preview open, and one given prints there.
TEST_F(Printers, ThePreviewWithoutAPrinterPrintsToTheFileAsked) {
  PrinterStandIn empty;
  empty.printers = [] { return PrinterList{}; };
  setPrinterStandIn(empty);
  QStringList answers{QString(), dir.filePath("preview.pdf")};
  int asked = 0;
  setPdfFileAsker([&](QWidget *parent, const QString &) {
    ++asked;
    EXPECT_TRUE(qobject_cast<PrintPreviewDialog *>(parent)) << "asked over the preview";
    return answers.takeFirst();
  });
  PrintJob j(strJobPrinter("Cards"), QSize(7200, 4320), "cards");
  bool stayed = false;
  QStringList choices;
  orvelt::test::whenModalShown<PrintPreviewDialog>([&](PrintPreviewDialog *d) {
    for (int i = 0; i < d->cboPrinter->count(); ++i) choices << d->cboPrinter->itemText(i);
    d->cmdPrint->click();  // no file given
    stayed = d->isVisible();
    d->cmdPrint->click();
  });
  EXPECT_EQ(showPrintPreview(
                j, 3, [](QPainter &, int) {}, nullptr),
            PreviewResult::Printed);
  EXPECT_EQ(choices, QStringList{strPdfPrinterName()});
  EXPECT_TRUE(stayed);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(pdfPageCount(dir.filePath("preview.pdf")), 3);
  setPdfFileAsker({});
}

// Changing the printer in the preview sends the job there.
TEST_F(Printers, ThePreviewSendsTheJobToThePrinterChosenInIt) {
  PrintJob j(strJobPrinter("Cards"), QSize(7200, 4320), "cards");
  orvelt::test::whenModalShown<PrintPreviewDialog>([&](PrintPreviewDialog *d) {
    d->cboPrinter->setCurrentIndex(d->cboPrinter->findText("Cards 2"));
    d->cboPrinter_Click();
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("打印预览 - Cards 2"));
    d->cmdPrint->click();
  });
  EXPECT_EQ(showPrintPreview(
                j, 1, [](QPainter &, int) {}, nullptr),
            PreviewResult::Printed);
  EXPECT_EQ(devices.last(), "Cards 2");
}

}  // namespace
