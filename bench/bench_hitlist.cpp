// Filling the hit list of 30,000 records from their summary columns and
// finding every row again by record number. SQLite runs on a temporary
// file; PostgreSQL on the database that ORVELT_BENCH_PG names (a conninfo),
// when it is set.

#include "common/db.h"
#include "marc/hitlist.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kRecords = 30000;

QString dsnOf(int backend, QTemporaryDir &dir) {
  if (backend == 0) return dir.filePath(QStringLiteral("bench.db"));
  const char *pg = std::getenv("ORVELT_BENCH_PG");
  return pg ? QString::fromUtf8(pg) : QString();
}

QString number(int i) {
  return QStringLiteral("H%1").arg(i, 9, 10, QChar(u'0'));
}

// Head rows with summary columns, written in batches inside one transaction.
bool seed() {
  if (LIB_DB_Execute(QStringLiteral("DELETE FROM marc WHERE marc_rec_no LIKE 'H%'")) < 0)
    return false;
  if (LIB_DB_BeginTrans() < 0) return false;
  for (int from = 0; from < kRecords; from += 500) {
    QStringList rows;
    for (int i = from; i < qMin(from + 500, kRecords); ++i)
      rows << QStringLiteral(
                  "('%1','C','01','chi','CN','1','I247.5/%2','题名 %2','著者','出版社',"
                  "'1998','7532712346')")
                  .arg(number(i))
                  .arg(i);
    if (LIB_DB_Execute(QStringLiteral("INSERT INTO marc(marc_rec_no,marc_type,doc_type_code,"
                                      "lang_code,country_code,marc_use_flag,m_call_no,m_title,"
                                      "m_author,m_publisher,m_pub_year,m_isbn) VALUES ") +
                       rows.join(u',')) < 0) {
      LIB_DB_Rollback();
      return false;
    }
  }
  return LIB_DB_CommitTrans() >= 0;
}

void BM_FillHitList(benchmark::State &state) {
  QTemporaryDir dir;
  const QString dsn = dsnOf(int(state.range(0)), dir);
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  if (dsn.isEmpty() || LIB_DB_Connect() != 0 || !seed()) {
    state.SkipWithError("no database (set ORVELT_BENCH_PG for PostgreSQL)");
    return;
  }
  const QString list = QStringLiteral("select marc_rec_no from marc where marc_rec_no like 'H%'");
  for (auto _ : state) {
    subLoadHitList(list, 0);
    // A list fill looks every record up once.
    long found = 0;
    for (int i = 0; i < kRecords; ++i) found += intFindInHitList(number(i)) != HitListNotFound;
    if (found != kRecords) {
      state.SkipWithError("rows missing from the hit list");
      break;
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
  LIB_DB_Execute(QStringLiteral("DELETE FROM marc WHERE marc_rec_no LIKE 'H%'"));
  LIB_DB_Disconnect();
}

}  // namespace

BENCHMARK(BM_FillHitList)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
