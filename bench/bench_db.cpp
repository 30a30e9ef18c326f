// Throughput of the database layer: a 100,000-row select into
// typSelectResult and stored-procedure calls, on SQLite and, when
// ORVELT_TEST_PG names a cluster, on PostgreSQL.

#include "common/db.h"
#include "platform/dbconnection.h"
#include "suitedb/creation.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Registers Google Benchmark cases that differ only in the DSN they hand to two shared bodies, one
// timing a select and one a procedure call. Each body first goes through connectTo, which points
// the database layer's global connection at that DSN and loads the table. The DSN globals are
// filled in main before the benchmarks run, because the cases read them only when called. The
// scratch databases last for one run.
constexpr int kRows = 100000;

QString g_pgAdmin;
QString g_pgDb;

QString g_sqliteDsn;
QString g_current;

// Connects the layer to dsn and fills lc_class once; not timed.
bool connectTo(const QString &dsn) {
  // The library may enter a benchmark function several times while it settles on an iteration
  // count, so an unchanged DSN keeps its connection and rows.
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_current = dsn;
  LIB_DB_Execute("DELETE FROM lc_class");
  // One transaction around the load spares a commit for each row.
  LIB_DB_BeginTrans();
  // Row 1234 gets marc_rec_no '0000001234', zero-padded to ten digits, and value 234.
  for (int i = 0; i < kRows; ++i)
    LIB_DB_Execute(
        QStringLiteral(
            "INSERT INTO lc_class (marc_rec_no, lc, cls, value) VALUES ('%1','QA76.73 ','QA',%2)")
            .arg(i, 10, 10, QLatin1Char('0'))
            .arg(i % 1000));
  LIB_DB_CommitTrans();
  // Adds the record 0000000001 that runProc then updates on each iteration.
  LIB_DB_CallProc("Insert_Marc '0000000001','b','1','C','W','d','CHI','CN','1','A'");
  return true;
}

QString pgDsn() {
  return g_pgAdmin + QStringLiteral(" dbname=") + g_pgDb;
}

void runSelect(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("cannot connect");
  typSelectResult r;
  for (auto _ : state) {
    if (LIB_DB_Select("SELECT marc_rec_no, lc, cls, value FROM lc_class", r) < 0)
      state.SkipWithError("select failed");
    benchmark::DoNotOptimize(r.lngRecordCount);
  }
  // Counts rows, not selects: 5 iterations report 500,000 items.
  state.SetItemsProcessed(state.iterations() * kRows);
}

void runProc(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("cannot connect");
  for (auto _ : state) {
    if (LIB_DB_CallProc("Update01_Marc '0000000001','b','1','C','W','d','CHI','CN','1','A'") < 0)
      state.SkipWithError("call failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SelectSqlite(benchmark::State &state) {
  runSelect(state, g_sqliteDsn);
}
void BM_CallProcSqlite(benchmark::State &state) {
  runProc(state, g_sqliteDsn);
}
void BM_SelectPostgres(benchmark::State &state) {
  runSelect(state, pgDsn());
}
void BM_CallProcPostgres(benchmark::State &state) {
  runProc(state, pgDsn());
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  benchmark::RegisterBenchmark("select_100k_rows/SQLite", BM_SelectSqlite)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("callproc/SQLite", BM_CallProcSqlite);

  std::unique_ptr<orvelt::db::Connection> admin;
  g_pgAdmin = qEnvironmentVariable("ORVELT_TEST_PG");
  if (g_pgAdmin.isEmpty()) {
    std::fprintf(stderr, "ORVELT_TEST_PG not set: PostgreSQL figures not measured\n");
  } else {
    orvelt::db::Error e;
    // This session stays open to the end, since PostgreSQL cannot drop a database from a
    // connection to it.
    admin = orvelt::db::Connection::open(g_pgAdmin, QString(), QString(), &e);
    if (!admin) {
      std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(e.text));
      // An unset variable only leaves out the PostgreSQL cases, but a failed connection ends the
      // program before SQLite is measured.
      return 1;
    }
    // The process id keeps simultaneous runs apart, for example orvelt_bench_4321.
    g_pgDb = QStringLiteral("orvelt_bench_%1").arg(QCoreApplication::applicationPid());
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(g_pgDb));
    benchmark::RegisterBenchmark("select_100k_rows/PostgreSQL", BM_SelectPostgres)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("callproc/PostgreSQL", BM_CallProcPostgres);
  }
  benchmark::RunSpecifiedBenchmarks();
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(g_pgDb));
  benchmark::Shutdown();
  return 0;
}
