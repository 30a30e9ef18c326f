// Spine labels: 2,000 labels laid out from the label queue with their copy
// rows and records read from the database (1,000 records of two copies
// each), with the Qt measurer and the booking of the layout; the reads per
// label beside it. Then 100 pages of labels painted to PDF through a print
// job. The label window: from opening it on 2,000 queued labels to its
// first page shown, and turning its preview to a page of a 100-page
// document. SQLite runs on a temporary file; PostgreSQL on a database made in the
// cluster ORVELT_TEST_PG names, when it is set.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "platform/dbconnection.h"
#include "platform/settings.h"
#include "platform/ui/printer.h"
#include "printing/core/cardparams.h"
#include "printing/core/spinelabellayout.h"
#include "printing/frmbookmark.h"
#include "printing/spinelabelface.h"

#include <QPrintPreviewWidget>

namespace {

using namespace orvelt::printing;

constexpr int kRecords = 1000;
// Must stay at two per record: a larger number would queue prop_no values that connectTo() never
// writes.
constexpr int kLabels = 2000;
constexpr int kPages = 100;

QString g_sqliteDsn, g_pgDsn, g_current;
QString g_pdfFolder;

// Builds a small record that differs by n only in its title and year. strMarcNo is left unset
// here, so connectTo() can use it only after the save.
typMarcRecord record(int n) {
  typMarcRecord r;
  r.strMarcType = QStringLiteral("C");
  r.strDocType = QStringLiteral("01");
  r.strUseFlag = QStringLiteral("3");
  // The first two characters of data are the indicators and the rest is the field. A readable $
  // stands for the subfield delimiter, so no literal $ can appear in these texts.
  auto add = [&](const char *tag, const QString &data) {
    typMarcFieldEntry e;
    e.strTag = QString::fromLatin1(tag);
    e.strInd = data.left(2);
    e.strData = data.mid(2);
    e.strData.replace(u'$', QChar(MarcSubfieldDelim));
    intAppendField(r, e);
  };
  add("200", QString::fromUtf8("1 $a书名%1$b图书$f著者").arg(n));
  // The year cycles through 2000 to 2024: n = 30 gives 30 % 25 = 5, padded to 05, so 2005.
  add("210", QString::fromUtf8("  $a北京$c出版社$d20%1").arg(n % 25, 2, 10, QLatin1Char('0')));
  add("215", QString::fromUtf8("  $a200页$e光盘1张"));
  add("690", QStringLiteral("  $aI247.5$v5"));
  return r;
}

// Connects, and stores the records and their copies once per backend; not
// timed.
bool connectTo(const QString &dsn) {
  // The benchmark library may call a benchmark function several times while it settles on an
  // iteration count, so a repeated call with the same DSN must neither reconnect nor fill again.
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strWorkerNo = QStringLiteral("0001");
  g_strCatalogLevel = QStringLiteral("1");
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0 || intInitMarcIdxParam() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_current = dsn;
  // The window's benchmark comes back to a database filled before.
  static QStringList filled;
  if (filled.contains(dsn)) return true;
  filled << dsn;
  QStringList copies;
  for (int i = 0; i < kRecords; ++i) {
    typMarcRecord r = record(i);
    if (intSaveMarc(r, 0) != 0) {
      std::fprintf(stderr, "save failed: %s\n", qPrintable(g_strErrText));
      return false;
    }
    for (int c = 0; c < 2; ++c) {
      // Copies are numbered straight through: record 3 has P000006 and P000007, and the second of
      // them gets call number I247.5/3-2. The queues count from P000000 in the same six-digit
      // form.
      const QString prop = QStringLiteral("P%1").arg(i * 2 + c, 6, 10, QLatin1Char('0'));
      copies << QStringLiteral("(%1, '%2', 'B%2', 'I247.5/%3-%4', '2020', '%4', '01001', 'S1')")
                    .arg(strSqlQuote(r.strMarcNo), prop)
                    .arg(i)
                    .arg(c + 1);
    }
  }
  // Inserts 500 rows per statement, so the 2,000 copies take four; mid() simply returns fewer rows
  // when the last batch is short.
  for (qsizetype from = 0; from < copies.size(); from += 500)
    if (LIB_DB_Execute(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code, "
                                      "call_no, year, vol_peri, dis_location, shelf_no) VALUES ") +
                       copies.mid(from, 500).join(u',')) != 0) {
      std::fprintf(stderr, "fill failed: %s\n", qPrintable(g_strErrText));
      return false;
    }
  // Gives the PostgreSQL planner statistics on the rows just loaded, so its plans do not rest on
  // the state before the fill.
  if (!dsn.startsWith(QLatin1String("sqlite:"))) LIB_DB_Execute(QStringLiteral("ANALYZE"));
  return true;
}

// The sizes decide how many labels fit on a page. On the paper used here that is 13 rows of 6, the
// product runPdf() and runWindowTurn() multiply by; if a size changes, both stop with "not 100
// pages" until that product is adjusted.
typBookMarkParam labelTemplate() {
  typBookMarkParam t;
  t.dblWidth = 30;
  t.dblHeight = 20;
  t.dblTop = t.dblBottom = 10;
  t.dblLeft = t.dblRight = 5;
  t.intNumPerItem = 1;
  t.intCallNoReturn = 3;
  t.intAutoSize = 1;
  for (typBookMarkPrintItem &i : t.arrPrintItem) {
    i.intPrint = 1;
    i.strFontName = QString::fromUtf8("宋体");
    i.intFontSize = 9;
  }
  t.arrPrintItem[2].intPrint = t.arrPrintItem[3].intPrint = 0;
  return t;
}

void runQueue(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  SpineLabelRequest r = spineLabelRequest(SpineLabelQueue);
  r.param = labelTemplate();
  r.sizPaperTwips = QSizeF(11906, 16838);
  for (int i = 0; i < kLabels; ++i)
    r.arrQueue.push_back({QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QString()});
  // Kept outside the loop so that the counters after it can read the figures of the last layout.
  SpineLabelLayout last;
  for (auto _ : state) {
    const QtTextMeasurer m;  // as each layout of the window measures afresh
    last = layOutSpineLabels(r, m);
    if (!last.blnDone()) return state.SkipWithError(qPrintable(g_strErrText));
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
  state.counters["pages"] = double(last.arrPages.size());
  // The cast comes before the division; two integers would round a ratio below one down to zero.
  state.counters["copy_reads/label"] = double(last.intCopyReads) / last.intLabels;
  state.counters["record_loads/record"] = double(last.intRecordLoads) / kRecords;
  // A record load is two statements (head, data); the booking two more.
  state.counters["statements/label"] =
      double(last.intCopyReads + 2 * last.intRecordLoads + 2) / last.intLabels;
}

// Only painting is timed: the layout is made once, before the loop. The texts are supplied
// directly and booking is off, so connectTo() is not called.
void runPdf(benchmark::State &state) {
  SpineLabelRequest r;
  r.param = labelTemplate();
  r.sizPaperTwips = QSizeF(11906, 16838);
  r.blnBook = false;
  // 13 * 6 * 100 = 7,800 labels, exactly 100 full pages.
  const int labels = 13 * 6 * kPages;
  for (int i = 0; i < labels; ++i)
    r.arrLabelText << QStringList{QString::fromUtf8("图书"),
                                  QStringLiteral("I247.5/%1-2").arg(i),
                                  "2020-5",
                                  "",
                                  QStringLiteral("P%1").arg(i),
                                  QStringLiteral("B%1").arg(i),
                                  "2020",
                                  "",
                                  ""};
  // A row of nine empty cells closes the table. It must not open page 101, or the page check below
  // ends the benchmark.
  r.arrLabelText << QStringList(9);
  const QtTextMeasurer m;
  const SpineLabelLayout l = layOutSpineLabels(r, m);
  if (int(l.arrPages.size()) != kPages) return state.SkipWithError("not 100 pages");
  for (auto _ : state) {
    // Each iteration makes a whole new print job, so opening and finishing the PDF is part of the
    // time.
    orvelt::ui::PrintJob job(QStringLiteral("pdf"), QSizeF(l.sizPaperTwips).toSize(),
                             QStringLiteral("spine labels"));
    if (!job.print(int(l.arrPages.size()), spineLabelPagePainter(l)))
      return state.SkipWithError(qPrintable(job.error()));
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}

void windowSource(short mode) {
  cardParams().g_typBookMarkParam = labelTemplate();
  orvelt::saveSetting(orvelt::settingsSection(), QStringLiteral("BookMarkPrinter"),
                      QStringLiteral("pdf"));
  BookMarkShared &s = bookMarkShared();
  s = BookMarkShared{};
  s.m_iMode = mode;
  s.m_iPrintStart = 1;
}

void runWindowOpen(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  windowSource(SpineLabelQueue);
  for (int i = 0; i < kLabels; ++i)
    bookMarkShared().source.arrQueue.push_back(
        {QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QString()});
  int pages = 0;
  for (auto _ : state) {
    // The window lives inside the loop, so building it, showing it, laying out the queue and
    // destroying it all count. processEvents() delivers the pending show and paint events before
    // the iteration ends.
    frmBookMark w;
    w.resize(1000, 760);
    w.show();
    QApplication::processEvents();
    pages = w.pageCount();
  }
  state.counters["pages"] = pages;
}

void runWindowTurn(benchmark::State &state) {
  windowSource(SpineLabelTable);
  QVector<QStringList> &table = bookMarkShared().source.arrLabelText;
  for (int i = 0; i < 13 * 6 * kPages; ++i)
    table << QStringList{QString::fromUtf8("图书"),
                         QStringLiteral("I247.5/%1-2").arg(i),
                         "",
                         "",
                         QStringLiteral("P%1").arg(i),
                         QStringLiteral("B%1").arg(i),
                         "",
                         "",
                         ""};
  table << QStringList(9);
  // Opened once outside the loop, so only the page turns are timed.
  frmBookMark w;
  w.resize(1000, 760);
  w.show();
  QApplication::processEvents();
  if (w.pageCount() != kPages) return state.SkipWithError("not 100 pages");
  int page = 1;
  for (auto _ : state) {
    // Jumps between the two ends, 100, 1, 100 and so on, so every iteration really changes the
    // page.
    page = page == kPages ? 1 : kPages;
    w.vspBookMark->setCurrentPage(page);
    QApplication::processEvents();
  }
}

}  // namespace

int main(int argc, char **argv) {
  // Qt picks its platform plugin when QApplication is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  // Keeps the settings that windowSource() saves inside the temporary folder instead of the user's
  // own; it must precede the first use of such settings.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
  g_pdfFolder = dir.filePath("pdf");
  orvelt::ui::PrinterStandIn s;
  s.printers = [] {
    return orvelt::ui::PrinterList{{QStringLiteral("pdf")}, QStringLiteral("pdf")};
  };
  // Every job gets the same path, so repeated iterations do not pile up files.
  s.pdfFile = [](const QString &) { return g_pdfFolder + QStringLiteral(".pdf"); };
  orvelt::ui::setPrinterStandIn(s);

  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  // Registering only stores the function. The DSN is read from the global when
  // RunSpecifiedBenchmarks() calls it.
  benchmark::RegisterBenchmark("queue_2000_labels_laid_out/SQLite", [](benchmark::State &st) {
    runQueue(st, g_sqliteDsn);
  })->Unit(benchmark::kMillisecond);

  std::unique_ptr<orvelt::db::Connection> admin;
  QString pgName;
  const QString cluster = qEnvironmentVariable("ORVELT_TEST_PG");
  if (cluster.isEmpty()) {
    std::fprintf(stderr, "ORVELT_TEST_PG not set: PostgreSQL figures not measured\n");
  } else {
    orvelt::db::Error e;
    admin = orvelt::db::Connection::open(cluster, QString(), QString(), &e);
    if (!admin) {
      std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(e.text));
      return 1;
    }
    // The process id keeps two runs against the same cluster from sharing a database name.
    pgName = QStringLiteral("orvelt_bench_spine_%1").arg(QCoreApplication::applicationPid());
    // PostgreSQL accepts an encoding or locale that differs from the default template only with
    // template0.
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    benchmark::RegisterBenchmark("queue_2000_labels_laid_out/PostgreSQL", [](benchmark::State &st) {
      runQueue(st, g_pgDsn);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("labels_100_pages_to_pdf", runPdf)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("window_2000_queued_labels_to_first_page/SQLite",
                               [](benchmark::State &st) { runWindowOpen(st, g_sqliteDsn); })
      ->Unit(benchmark::kMillisecond);
  if (!g_pgDsn.isEmpty())
    benchmark::RegisterBenchmark("window_2000_queued_labels_to_first_page/PostgreSQL",
                                 [](benchmark::State &st) { runWindowOpen(st, g_pgDsn); })
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("window_turn_to_a_page_of_100", runWindowTurn)
      ->Unit(benchmark::kMillisecond);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // PostgreSQL refuses to drop a database that still has sessions, so the benchmark connection
  // closes first; the drop then goes through the admin connection, which is on another database.
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgName));
  orvelt::ui::setPrinterStandIn({});
  return 0;
}
