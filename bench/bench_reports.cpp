// The grid report beside the bare grid fill of the same rows: 100,000 rows
// of 12 columns built and laid out to pages with the count and the first
// preview page shown; 100 pages to PDF; 30,000 rows of 18 columns built and
// sorted by one column.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>

#include "common/ui/gridreport.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/pagepreview.h"
#include "platform/ui/printer.h"
#include "reports/frmflexprint.h"
#include "reports/open.h"
#include "reports/reportpainter.h"

namespace {

void fillInput(long rows, long cols) {
  orvelt::ui::subDimGridRpt(rows, cols);
  for (long c = 1; c <= cols; ++c) g_varGridRpt[0][c] = QString::fromUtf8("列%1").arg(c);
  for (long r = 1; r <= rows; ++r) {
    g_varGridRpt[size_t(r)][0] = QString::number(r);
    for (long c = 1; c <= cols; ++c)
      g_varGridRpt[size_t(r)][c] = QString::fromUtf8("题名%1-%2").arg(r).arg(c);
  }
}

void BM_BareGridFill(benchmark::State &state) {
  const int rows = int(state.range(0));
  for (auto _ : state) {
    orvelt::ui::OGrid g;
    g.resize(1000, 700);
    g.setRedraw(false);
    g.setCols(13);
    g.setRows(rows + 1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= 12; ++c)
        g.setTextMatrix(r, c, QString::fromUtf8("题名%1-%2").arg(r).arg(c));
    g.setRedraw(true);
    g.show();
    QApplication::processEvents();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_BareGridFill)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

orvelt::reports::frmFlexPrint *open() {
  orvelt::reports::installGridReport();
  orvelt::ui::GridReportRequest r;
  r.modal = false;
  orvelt::ui::openGridReport(r);
  return orvelt::reports::openReportWindow();
}

}  // namespace

using orvelt::reports::frmFlexPrint;

static void BM_ReportFirstPreviewPage(benchmark::State &state) {
  const long rows = long(state.range(0));
  fillInput(rows, 12);
  int pages = 0, painted = 0;
  for (auto _ : state) {
    frmFlexPrint *w = open();
    w->menuPreview_Click();
    QApplication::processEvents();
    pages = w->vpOrder->pageCount();
    painted = w->vpOrder->paintedPages();
    state.PauseTiming();
    w->close();
    delete w;
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["painted"] = painted;
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_ReportFirstPreviewPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pages alone, without the preview that shows them.
static void BM_ReportLaidOut(benchmark::State &state) {
  const long rows = long(state.range(0));
  fillInput(rows, 12);
  int pages = 0;
  frmFlexPrint *w = open();
  for (auto _ : state) pages = w->subPrintReport()->count();
  w->close();
  delete w;
  state.counters["pages"] = pages;
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_ReportLaidOut)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ReportPagesToPdf(benchmark::State &state) {
  QTemporaryDir dir;
  orvelt::ui::PrinterStandIn s;
  s.printers = [] { return orvelt::ui::PrinterList{{"pdf"}, "pdf"}; };
  s.pdfFile = [&](const QString &) { return dir.filePath("bench.pdf"); };
  orvelt::ui::setPrinterStandIn(s);
  fillInput(5000, 6);
  frmFlexPrint *w = open();
  auto pages = w->subPrintReport();
  state.counters["pages"] = 100;
  for (auto _ : state) {
    orvelt::ui::PrintJob job("pdf", w->paperTwips(), "bench");
    job.print(std::min(100, pages->count()), orvelt::reports::reportPagePainter(pages));
  }
  w->close();
  delete w;
  orvelt::ui::setPrinterStandIn({});
}
BENCHMARK(BM_ReportPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ReportBuildAndSort(benchmark::State &state) {
  const long rows = long(state.range(0));
  fillInput(rows, 18);
  for (auto _ : state) {
    frmFlexPrint *w = open();
    w->m_iMouseCol = 3;
    w->menuSort_Click(Qt::DescendingOrder);
    state.PauseTiming();
    w->close();
    delete w;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_ReportBuildAndSort)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
