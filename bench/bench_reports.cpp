// The grid report beside the bare grid fill of the same rows: 100,000 rows
// of 12 columns built, their pages counted and the first preview page shown
// (with the memory pages first touched meanwhile); the pages counted alone
// and every page laid out; 100 pages to PDF; 30,000 rows of 18 columns
// built and sorted by one column; a user template applied to 30,000 rows.
//
// On a database (SQLite on a temporary file, PostgreSQL on the database
// ORVELT_BENCH_PG names, a conninfo, when it is set; argument 0 and 1): a
// MARC-subfield column filled over 5,000 rows of 1,000 distinct records
// beside a bare GetMarcFromDB loop over the same numbers, also with keys
// that name no record; the history save of 10,000 rows of 12 columns
// beside a bare bound insert of the same rows in one transaction.
//
// The exports, 100,000 rows of 12 columns beside 10,000 (linear), with bad
// input (characters GBK and XML cannot hold) in every tenth row: the text,
// HTML, XML and Excel files in rows/s; the table export beside a bare
// libxlsxwriter write of the same cells; 10,000 rows added to a workbook of
// 100,000 rows (read and rewrite).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>

#include <cstdlib>

#include <sys/resource.h>

#include <xlsxwriter.h>

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/session.h"
#include "common/ui/gridreport.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcload.h"
#include "marc/marcsave.h"
#include "platform/dbconnection.h"
#include "exchange/core/xlsxtable.h"
#include "reports/core/marccolumns.h"
#include "reports/core/reportexport.h"
#include "reports/core/tablebook.h"
#include "reports/core/reporthistory.h"
#include "reports/core/reporttemplate.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/pagepreview.h"
#include "platform/ui/printer.h"
#include "reports/frmflexprint.h"
#include "reports/open.h"
#include "reports/reportpainter.h"

namespace {

// Memory pages the process touched for the first time so far: on a
// machine where that is dear, a figure is bound by how much memory it fills.
long pageFaults() {
  // Both counters run from the start of the process, so one reading means little: callers read
  // before and after their work and keep the difference. The zeroed struct gives 0 if the call
  // fails.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

// Fills the global table that the report benchmarks set before they call open(). Row 0 holds the
// column headings and column 0 the row number, so data starts at [1][1]; with 12 columns, row 5
// reads 5, 题名5-1 up to 题名5-12. Both loops include their upper bound, so rows and cols are highest
// indexes, not sizes. Cell [0][0] is left as dimensioned.
void fillInput(long rows, long cols) {
  orvelt::ui::subDimGridRpt(rows, cols);
  for (long c = 1; c <= cols; ++c) g_varGridRpt[0][c] = QString::fromUtf8("列%1").arg(c);
  for (long r = 1; r <= rows; ++r) {
    g_varGridRpt[size_t(r)][0] = QString::number(r);
    for (long c = 1; c <= cols; ++c)
      g_varGridRpt[size_t(r)][c] = QString::fromUtf8("题名%1-%2").arg(r).arg(c);
  }
}

// The baseline for the report: the same cell texts as fillInput writes, formatted in the loop and
// put straight into a grid, with no global table in between. The headings and row numbers are not
// written, only the 12 data columns.
void BM_BareGridFill(benchmark::State &state) {
  const int rows = int(state.range(0));
  long faults = 0;
  for (auto _ : state) {
    const long before = pageFaults();
    orvelt::ui::OGrid g;
    g.resize(1000, 700);
    // Redraw stays off while the cells go in, so that the fill is not mixed with repainting, and
    // is turned on again before the grid is shown.
    g.setRedraw(false);
    // 12 data columns and the fixed column 0; the row count below likewise adds one for the fixed
    // heading row.
    g.setCols(13);
    g.setRows(rows + 1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= 12; ++c)
        g.setTextMatrix(r, c, QString::fromUtf8("题名%1-%2").arg(r).arg(c));
    g.setRedraw(true);
    g.show();
    // Handles the pending show and paint events inside the timed part, so the figure covers a grid
    // on screen and not just a filled one.
    QApplication::processEvents();
    faults += pageFaults() - before;
  }
  state.counters["faults"] = double(faults);
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
// One iteration, fixed here instead of chosen by the library. The fault counter is a sum over
// iterations, so with one it is the figure for a single fill.
BENCHMARK(BM_BareGridFill)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Opens the report window and hands it to the caller, who closes and deletes it. The input is not
// passed in: fillInput must have run first. The request is non-modal so that the call can return
// while the window is still open for the benchmark to drive.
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
  int pages = 0, painted = 0, laidOut = 0;
  long faults = 0;
  for (auto _ : state) {
    const long before = pageFaults();
    // Building the report is part of the timed work, and of the page faults counted, as the user
    // waits for it before the first page appears.
    frmFlexPrint *w = open();
    w->menuPreview_Click();
    QApplication::processEvents();
    // The three figures are read while the window lives. Side by side they show how many pages
    // were only counted, how many were laid out and how many were painted.
    pages = w->vpOrder->pageCount();
    painted = w->vpOrder->paintedPages();
    laidOut = w->document()->laidOutPages();
    faults += pageFaults() - before;
    // The fault count is already taken, and the clock stops too, so tearing down a window of up to
    // 100,000 rows counts in neither figure.
    state.PauseTiming();
    w->close();
    delete w;
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["painted"] = painted;
  state.counters["laidout"] = laidOut;
  state.counters["faults"] = double(faults);
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_ReportFirstPreviewPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pages alone, without the preview that shows them: counted (what the
// preview waits for), and every page laid out (what printing them all does,
// a page at a time).
static void BM_ReportLaidOut(benchmark::State &state) {
  const long rows = long(state.range(0));
  fillInput(rows, 12);
  int pages = 0;
  // The window is built once, before the loop, so only making the paged document and counting its
  // pages is timed.
  frmFlexPrint *w = open();
  for (auto _ : state) pages = w->subPrintReport()->count();
  w->close();
  delete w;
  state.counters["pages"] = pages;
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_ReportLaidOut)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ReportEveryPageLaidOut(benchmark::State &state) {
  const long rows = long(state.range(0));
  fillInput(rows, 12);
  int pages = 0;
  frmFlexPrint *w = open();
  for (auto _ : state) {
    // The document is made anew on each pass, so pages laid out in an earlier pass cannot shorten
    // this one.
    const auto doc = w->subPrintReport();
    pages = doc->count();
    size_t items = 0;
    // Asking for a page's items is what gets it laid out. The sum of their sizes goes to
    // DoNotOptimize so that the compiler cannot drop the loop as unused.
    for (int p = 0; p < pages; ++p) items += doc->items(p)->size();
    benchmark::DoNotOptimize(items);
  }
  w->close();
  delete w;
  state.counters["pages"] = pages;
  state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_ReportEveryPageLaidOut)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ReportPagesToPdf(benchmark::State &state) {
  QTemporaryDir dir;
  orvelt::ui::PrinterStandIn s;
  s.printers = [] { return orvelt::ui::PrinterList{{"pdf"}, "pdf"}; };
  s.pdfFile = [&](const QString &) { return dir.filePath("bench.pdf"); };
  orvelt::ui::setPrinterStandIn(s);
  fillInput(5000, 6);
  frmFlexPrint *w = open();
  // Made outside the loop: the timing covers painting the pages and writing the PDF, not building
  // the report.
  auto pages = w->subPrintReport();
  state.counters["pages"] = 100;
  for (auto _ : state) {
    // The job is local to the pass, so whatever its destructor does to finish the output is timed
    // as well.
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
    // The sort handler takes no column argument, so the column is set in the window first, as a
    // mouse click on it would.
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

// A user template of the 18-column report (every other column sorted,
// one MARC-less layout) applied to 30,000 rows: read, checked, the grid
// rebuilt and sorted, the page laid out.
static void BM_TemplateApplied(benchmark::State &state) {
  const long rows = long(state.range(0));
  // A program home of the benchmark's own, with its CFG and LOG folders.
  QTemporaryDir home;
  QDir(home.path()).mkdir(QStringLiteral("CFG"));
  QDir(home.path()).mkdir(QStringLiteral("LOG"));
  const QByteArray before = qgetenv("ORVELT_HOME");
  // The variable must be set before intReadEnvironment runs, since that call picks up the new
  // home. The old value is kept in before for the end of the benchmark.
  qputenv("ORVELT_HOME", home.path().toUtf8());
  intReadEnvironment();
  fillInput(rows, 18);
  frmFlexPrint *w = open();
  w->m_strApp = QStringLiteral("bench");
  w->m_iMouseCol = 2;
  // The sort and the custom menu call prepare the window before the timing starts; the loop times
  // CustomPrint alone, over and over on the same window.
  w->menuSort_Click(Qt::DescendingOrder);
  w->menuCustom1_Click();
  for (auto _ : state) w->CustomPrint();
  state.counters["rows"] = double(rows);
  w->close();
  delete w;
  // Puts the former home back and reads the environment again, because the temporary folder is
  // deleted on return and later benchmarks run in the same process.
  qputenv("ORVELT_HOME", before);
  intReadEnvironment();
}
BENCHMARK(BM_TemplateApplied)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- on a database -------------------------------------------------------------

namespace {

// Backend 0 is a SQLite file in the benchmark's own temporary folder; any other number takes the
// conninfo from the environment. An empty result means that the variable is not set, and openDb
// then skips the benchmark.
QString dsnOf(int backend, QTemporaryDir &dir) {
  if (backend == 0) return dir.filePath(QStringLiteral("bench.db"));
  const char *pg = std::getenv("ORVELT_BENCH_PG");
  return pg ? QString::fromUtf8(pg) : QString();
}

// Connects to the backend that the benchmark's first argument chooses. On false the state already
// carries the error, and the caller must return without running its loop.
bool openDb(benchmark::State &state, QTemporaryDir &dir) {
  const QString dsn = dsnOf(int(state.range(0)), dir);
  if (dsn.isEmpty()) {
    state.SkipWithError("no database (set ORVELT_BENCH_PG for PostgreSQL)");
    return false;
  }
  // Any earlier connection is closed before the globals that describe it are overwritten.
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  g_strCatalogLevel = "1";
  if (LIB_DB_Connect() != 0 || intInitMarcIdxParam() != 0) {
    state.SkipWithError(("cannot connect: " + g_strErrText).toUtf8().constData());
    return false;
  }
  return true;
}

// Lets the field texts below be written with $ for the subfield delimiter. Every $ is replaced, so
// a text passed here cannot hold a literal one.
QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// 1,000 records, every other one USMARC, once per database.
QStringList g_recordNos[2];
bool seedRecords(benchmark::State &state) {
  QStringList &nos = g_recordNos[state.range(0)];
  if (!nos.isEmpty()) return true;
  // One transaction spans all the saves, so the database commits once and not a thousand times.
  DbTransaction tx;
  for (int i = 0; i < 1000; ++i) {
    typMarcRecord r;
    r.strMarcType = i % 2 ? "U" : "C";
    r.strDocType = "01";
    r.strUseFlag = "1";
    r.strLeader = "00026nam0 2200025   450 ";
    r.strData = QChar(MarcRecordEnd);
    intAppendField(r, NewFieldEntry("001", QString(), QStringLiteral("B%1").arg(i)));
    // Even numbers become type C with the title in field 200, odd ones type U with it in 245. The
    // column fill therefore has to work with both tags. The $a subfield occurs twice, so the
    // records also hold a repeated subfield.
    intAppendField(r, NewFieldEntry(i % 2 ? "245" : "200", "1 ",
                                    sf(QStringLiteral("$a题名 %1$b副题名$a又一题名").arg(i))));
    intAppendField(r, NewFieldEntry("690", "  ", sf(QStringLiteral("$aTP3%1").arg(i))));
    if (intSaveMarc(r, 0) != 0) {
      state.SkipWithError("record save failed");
      // A filled list is taken as a sign that seeding is done, so a failure part way must empty
      // it, or the next call would return true on half the records.
      nos.clear();
      return false;
    }
    // Nothing above sets the record number, so it is read only after the save has succeeded.
    nos << r.strMarcNo;
  }
  if (tx.commit() < 0) {
    state.SkipWithError("commit failed");
    nos.clear();
    return false;
  }
  return true;
}

// 5,000 row keys over the 1,000 records, each record five times, spread out.
QStringList rowKeys(const QStringList &nos) {
  QStringList keys;
  // 7 and 1,000 have no common factor, so each run of 1,000 keys visits every record once, and
  // neighbouring rows name different records: 0, 7, 14 and so on, with i = 143 giving 1,001 %
  // 1,000 = 1. The list must not be empty, as its size is the divisor.
  for (int i = 0; i < 5000; ++i) keys << nos[(i * 7) % nos.size()];
  return keys;
}

}  // namespace

static void BM_MarcColumnFill(benchmark::State &state) {
  QTemporaryDir dir;
  if (!openDb(state, dir) || !seedRecords(state)) return;
  const QStringList keys = rowKeys(g_recordNos[state.range(0)]);
  QStringList cells;
  for (auto _ : state)
    if (orvelt::reports::intFillMarcColumn(keys, "200a", "245a", &cells) != 0) {
      // SkipWithError does not leave the loop by itself, hence the break after it.
      state.SkipWithError("fill failed");
      break;
    }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * keys.size(), benchmark::Counter::kIsRate);
  // Disconnects while dir still exists: the folder, and the SQLite file in it, is deleted on
  // return.
  LIB_DB_Disconnect();
}
// Arguments 0 and 1 choose the backend. Real time is used because waiting for a database server
// costs this process no CPU time and would otherwise go unseen.
BENCHMARK(BM_MarcColumnFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows loaded one by one, as a fill without a cache would.
static void BM_BareRecordLoads(benchmark::State &state) {
  QTemporaryDir dir;
  if (!openDb(state, dir) || !seedRecords(state)) return;
  const QStringList keys = rowKeys(g_recordNos[state.range(0)]);
  for (auto _ : state)
    for (const QString &k : keys) benchmark::DoNotOptimize(GetMarcFromDB(k));
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * keys.size(), benchmark::Counter::kIsRate);
  LIB_DB_Disconnect();
}
BENCHMARK(BM_BareRecordLoads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bad input: 5,000 keys that name no record.
static void BM_MarcColumnFillNoRecords(benchmark::State &state) {
  QTemporaryDir dir;
  if (!openDb(state, dir)) return;
  QStringList keys;
  // The number is padded to nine digits, so i = 1,234 gives X000000234. As with the real keys,
  // there are 1,000 distinct ones, each used five times.
  for (int i = 0; i < 5000; ++i) keys << QStringLiteral("X%1").arg(i % 1000, 9, 10, QChar(u'0'));
  QStringList cells;
  for (auto _ : state) orvelt::reports::intFillMarcColumn(keys, "200a", "245a", &cells);
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * keys.size(), benchmark::Counter::kIsRate);
  LIB_DB_Disconnect();
}
BENCHMARK(BM_MarcColumnFillNoRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// Builds a report in the form the history save takes: one text line per row with the cells joined
// by |+|, and the headings as the first line. The details thus hold rows + 1 lines, 10,001 for
// 10,000 rows; rowCount leaves the heading out.
orvelt::reports::HistoryReport historyOf(int rows, int cols) {
  orvelt::reports::HistoryReport r;
  r.app = QStringLiteral("MARC列表");
  r.addOrder = 1;
  r.labels[0] = QStringLiteral("基准报表");
  r.colCount = cols;
  r.rowCount = rows;
  QStringList cells;
  for (int c = 1; c <= cols; ++c) cells << QStringLiteral("列%1").arg(c);
  r.details << cells.join(QStringLiteral("|+|"));
  for (int i = 1; i <= rows; ++i) {
    cells.clear();
    for (int c = 1; c <= cols; ++c) cells << QStringLiteral("题名%1-%2").arg(i).arg(c);
    r.details << cells.join(QStringLiteral("|+|"));
  }
  return r;
}

}  // namespace

static void BM_HistorySave(benchmark::State &state) {
  QTemporaryDir dir;
  if (!openDb(state, dir)) return;
  const auto report = historyOf(10000, 12);
  for (auto _ : state) {
    QString no;
    if (orvelt::reports::intSaveHistory(report, &no) != 0) {
      state.SkipWithError(("save failed: " + g_strErrText).toUtf8().constData());
      break;
    }
  }
  // The rate counts the detail lines, heading included. The bare insert below counts the same way,
  // so the two figures compare directly.
  state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * report.details.size(),
                                                benchmark::Counter::kIsRate);
  LIB_DB_Disconnect();
}
BENCHMARK(BM_HistorySave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows as bound single-row inserts in one transaction.
static void BM_BareHistoryInsert(benchmark::State &state) {
  QTemporaryDir dir;
  if (!openDb(state, dir)) return;
  const auto report = historyOf(10000, 12);
  // Borrowed from the database layer, which stays its owner; it is not deleted here. The
  // placeholders are asked of the connection because SQL dialects write them differently.
  orvelt::db::Connection *c = LIB_DB_Connection();
  const QString insert =
      QStringLiteral("INSERT INTO stat_result_detl (result_no, detl_no, detl_text) VALUES (%1, %2, %3)")
          .arg(c->placeholder(1), c->placeholder(2), c->placeholder(3));
  int round = 0;
  for (auto _ : state) {
    const QString no = QStringLiteral("B%1").arg(++round, 9, 10, QChar(u'0'));
    // The transaction begins and commits within the pass, so the cost of the commit is part of the
    // figure, as a save's would be.
    DbTransaction tx;
    bool ok = true;
    // Stops at the first insert that fails. Line numbers start at 1, so the heading line is number
    // 1 and the first data row number 2.
    for (qsizetype i = 0; i < report.details.size() && ok; ++i)
      ok = c->execute(insert, {no, qint64(i + 1), report.details[i]});
    if (!ok || tx.commit() < 0) {
      state.SkipWithError("insert failed");
      break;
    }
  }
  state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * report.details.size(),
                                                benchmark::Counter::kIsRate);
  LIB_DB_Disconnect();
}
BENCHMARK(BM_BareHistoryInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------
// Exports

static orvelt::reports::ReportExportTable exportTable(long rows) {
  orvelt::reports::ReportExportTable t;
  for (int i = 0; i < 7; ++i) t.boxes << QStringLiteral("框%1").arg(i);
  for (int c = 1; c <= 12; ++c) t.titles << QStringLiteral("列%1").arg(c);
  t.rows.reserve(size_t(rows));
  // A Thai letter, which GBK lacks, a control character that XML 1.0 forbids, and two characters
  // that HTML and XML need escaped.
  const QString odd = QString::fromUtf8("\u0E01\x1f<&");
  for (long r = 1; r <= rows; ++r) {
    QStringList row;
    for (int c = 1; c <= 12; ++c) row << QStringLiteral("第%1行%2").arg(r).arg(c);
    // Index 3 is the fourth column; of 10,000 rows, 1,000 carry the odd characters.
    if (r % 10 == 0) row[3] += odd;
    t.rows.push_back(std::move(row));
  }
  return t;
}

using Writer = orvelt::reports::ReportExportResult (*)(const QString &,
                                                       const orvelt::reports::ReportExportTable &);

// The common body of the text, HTML and XML benchmarks, which differ only in the writer and the
// file suffix. Each pass writes to the same path again.
static void fileExport(benchmark::State &state, Writer w, const char *suffix) {
  const orvelt::reports::ReportExportTable t = exportTable(long(state.range(0)));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.") + QLatin1String(suffix));
  for (auto _ : state) {
    if (!w(file, t).ok) {
      state.SkipWithError("export failed");
      break;
    }
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * double(t.rows.size()), benchmark::Counter::kIsRate);
}

static void BM_ExportText(benchmark::State &state) {
  fileExport(state, orvelt::reports::writeReportText, "txt");
}
BENCHMARK(BM_ExportText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
static void BM_ExportHtml(benchmark::State &state) {
  fileExport(state, orvelt::reports::writeReportHtml, "html");
}
BENCHMARK(BM_ExportHtml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
static void BM_ExportXml(benchmark::State &state) {
  fileExport(state, orvelt::reports::writeReportXml, "xml");
}
BENCHMARK(BM_ExportXml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The Excel export's writer: every column a sheet column, as the grid's.
static void BM_ExportExcel(benchmark::State &state) {
  const orvelt::reports::ReportExportTable t = exportTable(long(state.range(0)));
  QTemporaryDir dir;
  for (auto _ : state) {
    orvelt::exchange::XlsxBook book(dir.filePath(QStringLiteral("e.xlsx")));
    // The steps depend on each other, so the chain stops at the first that fails; the titles
    // become the first row of the sheet.
    bool ok = book.open() && book.addSheet(QStringLiteral("Sheet1")) && book.addRow(t.titles);
    for (const QStringList &row : t.rows)
      if (ok) ok = book.addRow(row);
    // Closing is part of the timed work, and its result counts: an export whose close fails is a
    // failed export.
    if (!ok || !book.close()) {
      state.SkipWithError("export failed");
      break;
    }
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * double(t.rows.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportExcel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The table export: rows under their fields into a new table, written whole.
static void BM_ExportTable(benchmark::State &state) {
  const orvelt::reports::ReportExportTable t = exportTable(long(state.range(0)));
  QTemporaryDir dir;
  for (auto _ : state) {
    orvelt::reports::TableBook b;
    QString why;
    // The table must exist before rows can be started in it, and startRows names the fields that
    // the cells of each later row fall under, in that order.
    bool ok = b.addTable(QStringLiteral("BOOKS"), t.titles, &why) &&
              b.startRows(QStringLiteral("BOOKS"), t.titles, &why);
    for (const QStringList &row : t.rows)
      if (ok) ok = b.addRow(row, &why);
    if (!ok || !b.save(dir.filePath(QStringLiteral("t.xlsx")), &why)) {
      state.SkipWithError("export failed");
      break;
    }
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * double(t.rows.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportTable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same cells through libxlsxwriter alone.
static void BM_BareXlsxWrite(benchmark::State &state) {
  const orvelt::reports::ReportExportTable t = exportTable(long(state.range(0)));
  QTemporaryDir dir;
  // Kept in a variable because constData() points into it and the loop uses it on every pass.
  const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("b.xlsx")));
  for (auto _ : state) {
    lxw_workbook_options o = {};
    // In this mode libxlsxwriter keeps only the current row in memory and flushes it when a later
    // one starts, so cells must be written row by row. The loops below do so: titles in row 0,
    // then data row r in sheet row r + 1.
    o.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(file.constData(), &o);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "BOOKS");
    for (int c = 0; c < t.titles.size(); ++c)
      worksheet_write_string(ws, 0, lxw_col_t(c), t.titles[c].toUtf8().constData(), nullptr);
    for (size_t r = 0; r < t.rows.size(); ++r)
      for (int c = 0; c < t.rows[r].size(); ++c)
        worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), t.rows[r][c].toUtf8().constData(),
                               nullptr);
    // This call assembles the file and frees the workbook, so it belongs in the timing, and wb
    // must not be used after it.
    if (workbook_close(wb) != LXW_NO_ERROR) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * double(t.rows.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareXlsxWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 rows added to a workbook of 100,000: read whole, rewritten whole.
static void BM_TableAddedTo(benchmark::State &state) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("big.xlsx"));
  const orvelt::reports::ReportExportTable big = exportTable(100000);
  const orvelt::reports::ReportExportTable more = exportTable(10000);
  QString why;
  {
    // The inner block frees the book that wrote the 100,000-row file before the timing begins.
    orvelt::reports::TableBook b;
    bool ok = b.addTable(QStringLiteral("BOOKS"), big.titles, &why) &&
              b.startRows(QStringLiteral("BOOKS"), big.titles, &why);
    for (const QStringList &row : big.rows)
      if (ok) ok = b.addRow(row, &why);
    if (!ok || !b.save(file, &why)) {
      state.SkipWithError("fixture failed");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass starts from a fresh copy, since the save below overwrites it with the added rows.
    // QFile::copy does not replace an existing file, so the old copy is removed first.
    QFile::remove(dir.filePath(QStringLiteral("copy.xlsx")));
    QFile::copy(file, dir.filePath(QStringLiteral("copy.xlsx")));
    state.ResumeTiming();
    orvelt::reports::TableBook b;
    // No addTable here: BOOKS comes in with the loaded workbook, and the new rows are started
    // under the same titles.
    bool ok = b.load(dir.filePath(QStringLiteral("copy.xlsx")), &why) &&
              b.startRows(QStringLiteral("BOOKS"), more.titles, &why);
    for (const QStringList &row : more.rows)
      if (ok) ok = b.addRow(row, &why);
    if (!ok || !b.save(dir.filePath(QStringLiteral("copy.xlsx")), &why)) {
      state.SkipWithError("add failed");
      break;
    }
  }
}
BENCHMARK(BM_TableAddedTo)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
  // Qt reads this variable when the application object is made, so it has to be set before that.
  // The offscreen platform lets the windows open without a display; a platform the user has chosen
  // is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
