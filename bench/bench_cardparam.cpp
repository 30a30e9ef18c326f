// Loading the shipped default card and spine-label files, as start-up and a
// change of defaults do: loads per second of the three together and of each.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/environment.h"
#include "printing/core/cardparams.h"

namespace {

// A program home holding a copy of the shipped card folder.
struct CardHome {
  // The folder, the log directory and the ini file are all in place before ORVELT_HOME is set and
  // intReadEnvironment() runs, so the environment is not read from a half-made home.
  CardHome() {
    const QString from = QStringLiteral(ORVELT_SOURCE_DIR "/home/CFG/BM/CardParam/");
    const QString to = dir.filePath(QStringLiteral("CFG/BM/CardParam/"));
    QDir().mkpath(to);
    QDir().mkpath(dir.filePath(QStringLiteral("LOG")));
    for (const QString &name : QDir(from).entryList(QDir::Files))
      QFile::copy(from + name, to + name);
    QFile ini(dir.filePath(QStringLiteral("orvelt.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n");
    // Closing flushes the buffered text to disk, which has to happen before the environment is
    // read.
    ini.close();
    qputenv("ORVELT_HOME", dir.path().toUtf8());
    intReadEnvironment();
  }
  // The name is appended with no separator, so this relies on the folder text ending in one.
  QString file(const char *name) const {
    return orvelt::printing::cardParamFolder() + QLatin1String(name);
  }
  // Built before the constructor body uses its path; the folder is removed when the static home is
  // destroyed at program exit.
  QTemporaryDir dir;
};

// The first call builds the home and later calls return the same one, so the benchmarks share a
// single copy whichever of them a filter selects.
CardHome &home() {
  static CardHome h;
  return h;
}

void BM_LoadComposeParam(benchmark::State &state) {
  // Called only for its side effect: the home must exist before the loads, and making it outside
  // the loop keeps the file copying out of the timing.
  home();
  for (auto _ : state)
    if (intLoadComposeParam() != 0) state.SkipWithError("the defaults did not load");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadComposeParam);

void BM_LoadCardBaseParam(benchmark::State &state) {
  const QString path = home().file("card.inb");
  for (auto _ : state)
    if (intLoadCardBaseParam(path) != 0) state.SkipWithError("card.inb did not load");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadCardBaseParam);

void BM_LoadCardFieldParam(benchmark::State &state) {
  const QString path = home().file("card.inf");
  for (auto _ : state)
    if (intLoadCardFieldParam(path) != 0) state.SkipWithError("card.inf did not load");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadCardFieldParam);

void BM_LoadBookMarkParam(benchmark::State &state) {
  const QString path = home().file("spinelabel.ini");
  for (auto _ : state)
    if (intLoadBookMarkParam(path) != 0) state.SkipWithError("spinelabel.ini did not load");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadBookMarkParam);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
