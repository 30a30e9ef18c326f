// The copies' heavy paths: new copies saved one after another as the copy
// dialog's add buttons save them (each with its circulation copy, log and
// workload rows, one transaction each), and the holdings panel filled with
// the 2,000 copies of one record and sorted once by call number (class,
// serial as a number, text). SQLite runs on a temporary file; PostgreSQL on
// a database made in the cluster ORVELT_TEST_PG names, when it is set.
// Also the copy editor's All over those 2,000 copies, the call-number check
// of 30,000 listed records (its queries of 500 numbers each, alone and with
// the list coloured), and the
// accession-number change of a copy beside 1,000,000 loan-history rows.

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/session.h"
#include "holdings/callnocheck.h"
#include "holdings/copysave.h"
#include "holdings/holdingspanel.h"
#include "holdings/itemeditsave.h"
#include "holdings/propnochange.h"
#include "marc/holdings906.h"
#include "platform/dbconnection.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/frmmarcbrowse.h"

#include <QApplication>
#include <QColor>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kPanelCopies = 2000;
constexpr int kCheckedRecords = 30000;
constexpr int kLendHistRows = 1000000;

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
  // One copy for each of 30,000 other records, every seventh without call
  // number, and the loan history of 50,000 copies.
  for (int from = 0; ok && from < kCheckedRecords; from += 1000) {
    QStringList records, rows;
    for (int i = from; i < from + 1000; ++i) {
      records << QStringLiteral("('R%1', '11')").arg(i, 9, 10, QLatin1Char('0'));
      rows << QStringLiteral("('R%1', 'C%1', %2)")
                  .arg(i, 9, 10, QLatin1Char('0'))
                  .arg(i % 7 == 0 ? QStringLiteral("NULL") : QStringLiteral("'K1/1'"));
    }
    ok = LIB_DB_Execute(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ") +
                        records.join(u',')) == 0 &&
         LIB_DB_Execute(
             QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, call_no) VALUES ") +
             rows.join(u',')) == 0;
  }
  if (ok)
    ok = LIB_DB_Execute(
             dsn.startsWith(QLatin1String("sqlite:"))
                 ? QStringLiteral("INSERT INTO lend_hist (row_id, prop_no_f) WITH RECURSIVE "
                                  "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                  "SELECT i, 'P' || substr('00000' || (i %% 50000), -6, 6) "
                                  "FROM n")
                       .arg(kLendHistRows)
                       .replace(QLatin1String("%%"), QLatin1String("%"))
                 : QStringLiteral("INSERT INTO lend_hist (row_id, prop_no_f) SELECT i, 'P' || "
                                  "lpad((i %% 50000)::text, 6, '0') FROM generate_series(1, %1) i")
                       .arg(kLendHistRows)
                       .replace(QLatin1String("%%"), QLatin1String("%"))) == 0;
  LIB_DB_CommitTrans();
  // A working database has its statistics; a freshly filled one has them
  // once the planner is told.
  if (ok && !dsn.startsWith(QLatin1String("sqlite:"))) ok = LIB_DB_Execute("ANALYZE") == 0;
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

// All: the record's one call number given to its 2,000 copies.
void runAll(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) {
    state.SkipWithError("no database");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    const QString callNo = QStringLiteral("I247/%1").arg(++n % 2 + 1);
    if (orvelt::holdings::intGiveRecordCallNo(QStringLiteral("0000000002"), callNo, kPanelCopies) !=
        0) {
      state.SkipWithError(qPrintable(QStringLiteral("All failed: ") + g_strErrText));
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPanelCopies);
}

// Which of 30,000 listed records have a copy without call number.
void runCallNoCheck(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) {
    state.SkipWithError("no database");
    return;
  }
  QStringList numbers;
  for (int i = 0; i < kCheckedRecords; ++i)
    numbers << QStringLiteral("R%1").arg(i, 9, 10, QLatin1Char('0'));
  for (auto _ : state) {
    const QSet<QString> missing = orvelt::holdings::setRecordsWithoutCallNo(numbers);
    if (missing.size() != (kCheckedRecords + 6) / 7) {
      state.SkipWithError("wrong records found");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCheckedRecords);
}

// The same check as the record window runs it: its list of 30,000 rows
// coloured by the answers.
void runCallNoCheckWindow(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) {
    state.SkipWithError("no database");
    return;
  }
  frmMarcBrowse window;
  window.m_iLoadMode = 0;
  window.m_arrMarc.resize(kCheckedRecords);
  orvelt::ui::OGrid *list = window.spdMarcLine;
  list->setCols(10);
  list->setRows(kCheckedRecords + 1);
  for (int i = 0; i < kCheckedRecords; ++i) {
    window.m_arrMarc[i].strMarcNo = QStringLiteral("R%1").arg(i, 9, 10, QLatin1Char('0'));
    list->setTextMatrix(i + 1, window.listIndexCol(), QString::number(i + 1));
  }
  for (auto _ : state) orvelt::holdings::CallNoCheck(window);
  if (list->cellBackColor(1, 1) != QColor::fromRgb(orvelt::holdings::kCallNoMissingRgb))
    state.SkipWithError("the first row is not marked");
  state.SetItemsProcessed(state.iterations() * kCheckedRecords);
}

// A copy with 20 loan-history rows among 1,000,000 renumbered, back and
// forth.
void runPropNoChange(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) {
    state.SkipWithError("no database");
    return;
  }
  // Where the last run left the copy.
  QString from = QStringLiteral("P000000"), to = QStringLiteral("X000000");
  typSelectResult at;
  if (LIB_DB_Select(QStringLiteral("SELECT prop_no FROM indi_acct WHERE prop_no = 'X000000'"),
                    at) == 0 &&
      at.lngRecordCount > 0)
    std::swap(from, to);
  for (auto _ : state) {
    if (orvelt::holdings::intChangePropNo(from, to, QStringLiteral("0000000002")) != 0) {
      state.SkipWithError(qPrintable(QStringLiteral("change failed: ") + g_strErrText));
      return;
    }
    std::swap(from, to);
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
  benchmark::RegisterBenchmark("copy_editor_all_2000/SQLite", [](benchmark::State &s) {
    runAll(s, g_sqliteDsn);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("call_number_check_30000/SQLite", [](benchmark::State &s) {
    runCallNoCheck(s, g_sqliteDsn);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("call_number_check_window_30000/SQLite", [](benchmark::State &s) {
    runCallNoCheckWindow(s, g_sqliteDsn);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("accession_change_lend_hist_1000000/SQLite",
                               [](benchmark::State &s) { runPropNoChange(s, g_sqliteDsn); })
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
    benchmark::RegisterBenchmark("copy_editor_all_2000/PostgreSQL", [](benchmark::State &s) {
      runAll(s, g_pgDsn);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("call_number_check_30000/PostgreSQL", [](benchmark::State &s) {
      runCallNoCheck(s, g_pgDsn);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("call_number_check_window_30000/PostgreSQL",
                                 [](benchmark::State &s) { runCallNoCheckWindow(s, g_pgDsn); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("accession_change_lend_hist_1000000/PostgreSQL",
                                 [](benchmark::State &s) { runPropNoChange(s, g_pgDsn); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
