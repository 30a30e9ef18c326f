// The copies' heavy paths: new copies saved one after another as the copy
// dialog's add buttons save them (each with its circulation copy, log and
// workload rows, one transaction each), and the holdings panel filled with
// the 2,000 copies of one record and sorted once by call number (class,
// serial as a number, text). SQLite runs on a temporary file; PostgreSQL on
// a database made in the cluster ORVELT_TEST_PG names, when it is set.

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/session.h"
#include "holdings/copysave.h"
#include "holdings/holdingspanel.h"
#include "marc/holdings906.h"
#include "platform/dbconnection.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/frmmarcbrowse.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kPanelCopies = 2000;

QString g_sqliteDsn;
QString g_pgDsn;
QString g_current;
int g_nextCopy = 0;

// Connects the layer and gives record 2 its 2,000 copies once per backend;
// not timed.
bool connectTo(const QString &dsn) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0 || intLoadBaseCodes() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_strWorkerNo = QStringLiteral("ROOT");
  if (intLoadUserLocation(1) < 0) return false;
  g_blnHasOpacFlagCol = bHasOpacFlagColumn();
  g_current = dsn;
  g_nextCopy = 0;
  LIB_DB_BeginTrans();
  bool ok = LIB_DB_Execute(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES "
                                          "('0000000001', '11'), ('0000000002', '11')")) == 0;
  QStringList copies, items;
  for (int i = 0; ok && i < kPanelCopies; ++i) {
    // Serials up to 200 in ten classes, so that the sort has work on every key.
    const QString prop = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
    copies << QStringLiteral(
                  "('0000000002', '%1', 'B%1', 'I24%2/%3', '01001', '01001', '41', "
                  "25.5, '2024-03-01', '2024-03-0110:00:00', 'ROOT', '1')")
                  .arg(prop)
                  .arg(i % 10)
                  .arg((i * 7919) % 200 + 1);
    if (i % 2 == 0) items << QStringLiteral("('%1', '0000000002', '0', %2)").arg(prop).arg(i % 17);
    if (copies.size() == 500) {
      ok = LIB_DB_Execute(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code, "
                                         "call_no, location, dis_location, book_stat_code, price, "
                                         "in_date, rec_flag_upt_date, resp_wkr, carrier_code) "
                                         "VALUES ") +
                          copies.join(u',')) == 0 &&
           LIB_DB_Execute(QStringLiteral("INSERT INTO item (prop_no, marc_rec_no, "
                                         "book_lend_flag, total_circ_times) VALUES ") +
                          items.join(u',')) == 0;
      copies.clear();
      items.clear();
    }
  }
  LIB_DB_CommitTrans();
  if (!ok) std::fprintf(stderr, "fill failed: %s\n", qPrintable(g_strErrText));
  return ok;
}

// One new copy per iteration, as "新增量(&S)" saves it.
void runSaves(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) {
    state.SkipWithError("no database");
    return;
  }
  const typSelectResult batches;
  orvelt::holdings::CopySaveContext context;
  context.mode = 0;
  context.marcNo = QStringLiteral("0000000001");
  context.moveBatches = &batches;
  for (auto _ : state) {
    orvelt::holdings::CopySaveForm f;
    const int n = ++g_nextCopy;
    f.propNo = QStringLiteral("N%1").arg(n, 7, 10, QLatin1Char('0'));
    f.barCode = QStringLiteral("NB%1").arg(n, 7, 10, QLatin1Char('0'));
    f.price = QStringLiteral("25.50");
    f.year = QStringLiteral("2024");
    f.callNoIndex = 0;
    f.callNo = QStringLiteral("I247/1");
    f.locationIndex = 0;
    f.statusIndex = 0;
    f.carrierIndex = 0;
    f.getModeIndex = 0;
    if (orvelt::holdings::intSaveCopyForm(context, f) != 0) {
      state.SkipWithError(qPrintable(QStringLiteral("save failed: ") + g_strErrText));
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// The panel filled with the record's 2,000 copies, then sorted by call
// number once.
void runPanel(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) {
    state.SkipWithError("no database");
    return;
  }
  frmMarcBrowse window;
  orvelt::holdings::HoldingsPanel &panel = orvelt::holdings::HoldingsPanel::of(window);
  for (auto _ : state) {
    panel.ShowItemInfo(QStringLiteral("0000000002"));
    panel.spdProject_Click(1, 0);
    if (window.spdProject->rows() != kPanelCopies + 1) {
      state.SkipWithError("the panel does not hold the copies");
      return;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  // The dialog writes the last accession number to the settings store: a
  // store of the run's own, not the user's.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  benchmark::RegisterBenchmark("copy_saved_with_item/SQLite",
                               [](benchmark::State &s) { runSaves(s, g_sqliteDsn); })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0)
      ->UseRealTime();
  benchmark::RegisterBenchmark("holdings_fill_and_call_number_sort_2000/SQLite",
                               [](benchmark::State &s) { runPanel(s, g_sqliteDsn); })
      ->Unit(benchmark::kMillisecond);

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
    pgName = QStringLiteral("orvelt_bench_holdings_%1").arg(QCoreApplication::applicationPid());
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    benchmark::RegisterBenchmark("copy_saved_with_item/PostgreSQL",
                                 [](benchmark::State &s) { runSaves(s, g_pgDsn); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->UseRealTime();
    benchmark::RegisterBenchmark("holdings_fill_and_call_number_sort_2000/PostgreSQL",
                                 [](benchmark::State &s) { runPanel(s, g_pgDsn); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
