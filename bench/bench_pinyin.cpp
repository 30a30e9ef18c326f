// Pinyin of 10,000 distinct two- and three-character names on a fresh
// SQLite suite database: the first pass fills the cache from the database,
// the second reads only the cache.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "common/db.h"
#include "marc/pinyin.h"

namespace {

QStringList names() {
  const QString chars = QString::fromUtf8(
      "中国图书馆银行长城江河山水天地人文学社会科技历史经济政治法律教育艺术音乐电影新闻出版");
  QStringList out;
  for (int i = 0; out.size() < 10000; ++i) {
    QString n;
    // Writes v in base 42, the number of characters, lowest digit first: 1 gives 国, 42 gives 中国.
    // Starting at i + 1 avoids the empty name that 0 would give. The last digit written is never
    // zero, so no name comes twice.
    for (int v = i + 1; v > 0; v /= int(chars.size())) n += chars.at(v % chars.size());
    out << n;
  }
  return out;
}

bool connectOnce() {
  // Declared before ok, whose initializer uses it. Being static, the folder lasts until the
  // program ends, and both benchmarks share one connection attempt, failed or not.
  static QTemporaryDir dir;
  static const bool ok = [] {
    g_strDbName = dir.filePath("bench.db");
    return LIB_DB_Connect() >= 0;
  }();
  return ok;
}

void convertAll(benchmark::State &state, bool warm) {
  if (!connectOnce()) {
    state.SkipWithError("cannot create the database");
    return;
  }
  const QStringList list = names();
  // An untimed pass fills the cache before the loop measures it.
  if (warm)
    for (const QString &n : list) strToPinyin(n);
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      // Cleared with the clock stopped, so that only the conversions are timed.
      subClearPinyinCache();
      state.ResumeTiming();
    }
    for (const QString &n : list) benchmark::DoNotOptimize(strToPinyin(n));
  }
  state.SetItemsProcessed(state.iterations() * list.size());
}

void BM_PinyinColdCache(benchmark::State &state) {
  convertAll(state, false);
}
void BM_PinyinWarmCache(benchmark::State &state) {
  convertAll(state, true);
}

BENCHMARK(BM_PinyinColdCache)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PinyinWarmCache)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
