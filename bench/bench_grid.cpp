// Filling the grid as a report or record list does: redraw off, every cell
// by row and column, redraw on. Prints rows filled per second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QHeaderView>

#include "platform/ui/ogrid.h"

namespace {

void fill(orvelt::ui::OGrid &g, int rows, int cols) {
  g.setRedraw(false);
  g.setCols(cols + 1);
  g.setRows(rows + 1);
  g.setFixedRows(1);
  g.setFixedCols(1);
  for (int c = 1; c <= cols; ++c) g.setTextMatrix(0, c, QString::fromUtf8("列%1").arg(c));
  for (int r = 1; r <= rows; ++r) {
    g.setTextMatrix(r, 0, QString::number(r));
    for (int c = 1; c <= cols; ++c)
      g.setTextMatrix(r, c, QString::fromUtf8("题名%1-%2").arg(r).arg(c));
  }
  g.setRedraw(true);
}

void BM_GridFill(benchmark::State &state) {
  const int rows = int(state.range(0));
  for (auto _ : state) {
    orvelt::ui::OGrid g;
    g.resize(1000, 700);
    fill(g, rows, 12);
    g.show();
    QApplication::processEvents();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_GridFill)->Arg(30000)->Unit(benchmark::kMillisecond);

// Row by row through addItem, as the editor grid inserts fields.
void BM_GridAddItem(benchmark::State &state) {
  const int rows = int(state.range(0));
  for (auto _ : state) {
    orvelt::ui::OGrid g;
    g.setCols(13);
    g.setRows(1);
    g.setFixedRows(1);
    g.setRedraw(false);
    for (int r = 0; r < rows; ++r)
      g.addItem(QStringLiteral("%1\ta\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl").arg(r));
    g.setRedraw(true);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_GridAddItem)->Arg(30000)->Unit(benchmark::kMillisecond);

// A report laid out by a template: word wrap on, every column sized to its
// widest text, then every row fitted (texts of one width sit on their
// column's edge). Prints rows fitted per second.
void BM_GridFitRowsToSizedColumns(benchmark::State &state) {
  const int rows = int(state.range(0));
  orvelt::ui::OGrid g;
  g.resize(1000, 700);
  fill(g, rows, 12);
  g.setWordWrap(true);
  g.horizontalHeader()->setResizeContentsPrecision(-1);  // widest of all rows
  g.show();
  QApplication::processEvents();
  g.autoSizeCols(1, 12);
  const int points = g.font().pointSize();
  int round = 0;
  for (auto _ : state) {
    // Another font each round, so the fit is measured, not remembered.
    state.PauseTiming();
    QFont f = g.font();
    f.setPointSize(points + (++round % 2));
    g.setFont(f);
    g.autoSizeCols(1, 12);
    state.ResumeTiming();
    g.autoSizeRows(1, rows);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_GridFitRowsToSizedColumns)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
