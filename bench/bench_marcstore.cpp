// Records saved and loaded per second, with their index rows, for a typical
// 2 KB record of about 40 keys. SQLite runs on a temporary file; PostgreSQL
// on the database that ORVELT_BENCH_PG names (a conninfo), when it is set.

#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcload.h"
#include "marc/marcsave.h"
#include "platform/gbk.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

typMarcRecord typicalRecord() {
  typMarcRecord r;
  r.strMarcType = "C";
  r.strDocType = "01";
  r.strUseFlag = "1";
  r.strLeader = "00026nam0 2200025   450 ";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  add("010", "  $a978-7-5013-4567-8$dCNY45.00");
  add("100", "  $a20240101d2024    em y0chiy50      ea");
  add("101", "0 $achi");
  add("102", "  $aCN$b110000");
  add("200", QString::fromUtf8("1 $a中国古代图书馆史研究$9zhong guo gu dai tu shu guan shi yan jiu"
                               "$f张明著$g李华校"));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", QString::fromUtf8("  $a356页$c图$d24cm"));
  add("225", QString::fromUtf8("2 $a图书馆学研究丛书$v第3辑"));
  add("330",
      "  $a" +
          QString::fromUtf8("本书系统论述了中国古代藏书楼的发展历程与管理制度。").repeated(12));
  add("517", QString::fromUtf8("1 $a中国藏书楼研究$9zhong guo cang shu lou yan jiu"));
  for (const char *s : {"图书馆史", "藏书楼", "目录学", "版本学", "校勘学", "文献学", "典籍",
                        "出版史", "古籍整理", "藏书家", "刻书", "书院"})
    add("606", QString::fromUtf8("0 $a%1$x研究$y中国$z古代").arg(QString::fromUtf8(s)));
  add("690", "  $aG259.29$v5");
  for (const char *a : {"张明", "李华", "王强", "赵丽"})
    add("701", QString::fromUtf8(" 0$a%1$4著").arg(QString::fromUtf8(a)));
  for (const char *a : {"陈静", "刘洋", "孙伟"})
    add("702", QString::fromUtf8(" 0$a%1$4校").arg(QString::fromUtf8(a)));
  add("711", QString::fromUtf8("02$a中国图书馆学会$4编"));
  add("801", " 0$aCN$b100001$c20240101");
  return r;
}

bool connect(const QString &dsn) {
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  g_strCatalogLevel = "1";
  return LIB_DB_Connect() == 0 && intInitMarcIdxParam() == 0;
}

QString dsnOf(int backend, QTemporaryDir &dir) {
  if (backend == 0) return dir.filePath(QStringLiteral("bench.db"));
  const char *pg = std::getenv("ORVELT_BENCH_PG");
  return pg ? QString::fromUtf8(pg) : QString();
}

// Connects to the benchmark's backend, or skips it with the reason.
bool open(benchmark::State &state, QTemporaryDir &dir) {
  const QString dsn = dsnOf(int(state.range(0)), dir);
  if (dsn.isEmpty()) {
    state.SkipWithError("no database (set ORVELT_BENCH_PG for PostgreSQL)");
    return false;
  }
  if (!connect(dsn)) {
    state.SkipWithError(("cannot connect: " + g_strErrText).toUtf8().constData());
    return false;
  }
  return true;
}

double indexRows() {
  typSelectResult r;
  return LIB_DB_Select(QStringLiteral("SELECT count(*) FROM marc_idx"), r) == 0
             ? r.text(0, 0).toDouble()
             : 0;
}

void BM_Save(benchmark::State &state) {
  QTemporaryDir dir;
  if (!open(state, dir)) return;
  const typMarcRecord base = typicalRecord();
  const double keysBefore = indexRows();
  for (auto _ : state) {
    typMarcRecord r = base;
    if (intSaveMarc(r, 0) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  typMarcRecord sized = base;
  state.counters["GBK bytes/record"] = double(gbk::width(strMarcStoreText(sized)));
  // The index rows are the bulk of a save: a figure without them means nothing.
  if (state.iterations())
    state.counters["keys/record"] = (indexRows() - keysBefore) / double(state.iterations());
  LIB_DB_Disconnect();
}

void BM_Load(benchmark::State &state) {
  QTemporaryDir dir;
  if (!open(state, dir)) return;
  QStringList numbers;
  for (int i = 0; i < 100; ++i) {
    typMarcRecord r = typicalRecord();
    if (intSaveMarc(r, 0) != 0) {
      state.SkipWithError("save failed");
      return;
    }
    numbers << r.strMarcNo;
  }
  qsizetype i = 0;
  for (auto _ : state) {
    int result = -1;
    benchmark::DoNotOptimize(GetMarcFromDB(numbers[i++ % numbers.size()], &result));
    if (result != 0) {
      state.SkipWithError("load failed");
      break;
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  LIB_DB_Disconnect();
}

// Argument: 0 SQLite, 1 PostgreSQL.
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
