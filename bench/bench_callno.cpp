// The class-serial windows' heavy paths: the missing numbers of a class
// with maximum 50,000 and 40,000 numbers in use (top ten off), from the
// query to the list, and a manager search that finds 100,000 rows, from the
// query to the filled grid. SQLite runs on a temporary file; PostgreSQL on a
// database made in the cluster ORVELT_TEST_PG names, when it is set.

#include "common/db.h"
#include "holdings/callno/classserial.h"
#include "holdings/callno/codelists.h"
#include "platform/dbconnection.h"
#include "platform/ui/ogrid.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kMaximum = 50000;
constexpr int kClassRows = 100000;

QString g_sqliteDsn;
QString g_pgDsn;
QString g_current;

// Rows in statements of a few hundred, so that filling takes seconds.
bool insertRows(const QString &head, int count, const std::function<QString(int)> &values) {
  QStringList batch;
  for (int i = 0; i < count; ++i) {
    batch << values(i);
    if (batch.size() == 500 || i + 1 == count) {
      if (LIB_DB_Execute(head + batch.join(QLatin1Char(','))) < 0) return false;
      batch.clear();
    }
  }
  return true;
}

// Connects the layer and fills the tables once per backend; not timed.
bool connectTo(const QString &dsn) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_current = dsn;
  LIB_DB_BeginTrans();
  const bool ok =
      insertRows("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ", 1000,
                 [](int i) {
                   return QStringLiteral("('%1','%2')")
                       .arg(i, 10, 10, QLatin1Char('0'))
                       .arg(i % 10 ? "11" : "12");
                 }) &&
      // Every fifth serial of TP3 is free: 40,000 in use up to 50,000, and
      // as many again in other classes around it.
      insertRows("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ", 80000,
                 [](int i) {
                   const int n = i % 40000;
                   const int serial = n / 4 * 5 + n % 4 + 1;
                   const char *cls = i < 40000 ? "TP3" : "TP31";
                   return QStringLiteral("('%1/%2%3','1','%4')")
                       .arg(QLatin1String(cls))
                       .arg(serial)
                       .arg(serial % 7 ? QString() : QStringLiteral(":2"))
                       .arg((i % 100) * 10 + 1, 10, 10, QLatin1Char('0'));
                 }) &&
      insertRows(
          "INSERT INTO max_class_serial (grp_code, doc_type_code, cls_id, cls_no, "
          "max_serial) VALUES ",
          kClassRows, [](int i) {
            return QStringLiteral("('%1','11','1','TP%2','%3')")
                .arg(i % 19 + 1, 2, 10, QLatin1Char('0'))
                .arg(i)
                .arg(i % 997);
          });
  LIB_DB_CommitTrans();
  if (!ok) std::fprintf(stderr, "filling failed: %s\n", qPrintable(g_strErrText));
  return ok;
}

void runMissing(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("cannot connect");
  const QString base = QStringLiteral("TP3/");
  qsizetype listed = 0;
  for (auto _ : state) {
    typSelectResult used;
    if (LIB_DB_Select(orvelt::callno::strUsedCallNumbersSql(base, "1", "11"), used) < 0) {
      state.SkipWithError("query failed");
      break;
    }
    QStringList callNos;
    callNos.reserve(used.lngRecordCount);
    for (int i = 0; i < used.lngRecordCount; ++i) callNos << used.text(0, i);
    const auto missing = orvelt::callno::findMissingNumbers(base, kMaximum, "", callNos, false);
    listed = missing.rows.size();
  }
  state.counters["missing listed"] = double(listed);
}

void runManagerSearch(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("cannot connect");
  orvelt::ui::OGrid grid;
  orvelt::callno::initClassSerialGrid(&grid);
  for (auto _ : state) {
    typSelectResult found;
    if (LIB_DB_Select(orvelt::callno::strClassSerialSearchSql("TP", "", ""), found) < 0) {
      state.SkipWithError("search failed");
      break;
    }
    orvelt::callno::showClassSerialRows(&grid, found);
  }
  state.counters["rows"] = double(grid.rows() - 1);
}

// The finder alone, on the same numbers.
void BM_FinderOnly(benchmark::State &state) {
  QStringList used;
  for (int n = 0; n < 40000; ++n) used << QStringLiteral("TP3/%1").arg(n / 4 * 5 + n % 4 + 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        orvelt::callno::findMissingNumbers("TP3/", kMaximum, "", used, false).rows.size());
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  benchmark::RegisterBenchmark("missing_numbers_50000_max_40000_used/finder_only", BM_FinderOnly)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("missing_numbers_50000_max_40000_used/SQLite",
                               [](benchmark::State &s) { runMissing(s, g_sqliteDsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("manager_search_100000_rows/SQLite", [](benchmark::State &s) {
    runManagerSearch(s, g_sqliteDsn);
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
    pgName = QStringLiteral("orvelt_bench_callno_%1").arg(QCoreApplication::applicationPid());
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    benchmark::RegisterBenchmark("missing_numbers_50000_max_40000_used/PostgreSQL",
                                 [](benchmark::State &s) { runMissing(s, g_pgDsn); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("manager_search_100000_rows/PostgreSQL", [](benchmark::State &s) {
      runManagerSearch(s, g_pgDsn);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
