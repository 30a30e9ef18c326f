// The Z39.50 configuration of 500 sites with 20 databases each (every
// password protected) and 200 favourites of five databases: the load of
// the three files, and the fill of the site-and-database tree.

#include "common/environment.h"
#include "common/ui/z39targettree.h"
#include "platform/gbk.h"
#include "platform/secretstore.h"
#include "remote/core/z39config.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// These sizes shape both the generated files and the node count in BM_FillTree, which multiplies
// by kDatabases.
constexpr int kSites = 500;
constexpr int kDatabases = 20;
constexpr int kFavourites = 200;

// Writes the text as GBK bytes over any earlier content. It aborts when the file cannot be opened,
// so no benchmark runs on a missing configuration.
void writeFile(const QString &path, const QString &text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(gbk::encode(text));
}

void writeConfiguration() {
  QVector<typZ39Host> hosts;
  for (int s = 0; s < kSites; ++s) {
    typZ39Host h;
    h.strHostName = QString::fromUtf8("站点%1").arg(s);
    // The address splits the site number at 250 to keep its last part in range: site 499 becomes
    // 10.0.1.249.
    for (int d = 0; d < kDatabases; ++d)
      h.arrDb << typZ39Db{QStringLiteral("DB%1").arg(d), QStringLiteral("10.0.%1.%2/210").arg(s / 250).arg(s % 250),
                          QStringLiteral("user%1").arg(d), QStringLiteral("pw%1").arg(d), false,
                          QStringLiteral("A"), QStringLiteral("001")};
    hosts << h;
  }
  writeFile(orvelt::z39::strHostsFile(), orvelt::z39::strHostsText(hosts));
  QString favourites;
  for (int f = 0; f < kFavourites; ++f) {
    favourites += QString::fromUtf8("最爱%1=$$$").arg(f);
    // The steps pick five different sites per favourite and databases 0, 3, 6, 9 and 12, all below
    // kDatabases. Favourite 199 with k = 4 gives (1393 + 388) % 500 = site 281.
    for (int k = 0; k < 5; ++k)
      favourites += QString::fromUtf8(",站点%1/DB%2").arg((f * 7 + k * 97) % kSites).arg(k * 3);
    favourites += QStringLiteral("\r\n");
  }
  writeFile(orvelt::z39::strFavorFile(), favourites);
}

void BM_LoadConfiguration(benchmark::State &state) {
  for (auto _ : state) {
    if (intInitZ3950() != 0) state.SkipWithError("intInitZ3950 failed");
    benchmark::DoNotOptimize(g_typSearchSet.size());
  }
  state.counters["sites"] = double(g_typZ39Host.size());
  state.counters["favourites"] = double(g_typSearchSet.size() - 1);
}

// The configuration is loaded once outside the timed loop, and the same tree is then refilled on
// each pass. The node count is computed rather than walked: each top-level item counts as itself
// plus 20 databases.
void BM_FillTree(benchmark::State &state) {
  intInitZ3950();
  orvelt::ui::Z39TargetTree tree;
  for (auto _ : state) benchmark::DoNotOptimize(tree.intFillTargetTree());
  state.counters["nodes"] = double(tree.topLevelItemCount() * (kDatabases + 1));
}

}  // namespace

BENCHMARK(BM_LoadConfiguration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTree)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  QDir(home.path()).mkpath(QStringLiteral("CFG/BM/Z3950"));
  QFile::copy(QStringLiteral(ORVELT_SOURCE_DIR "/home/CFG/BM/Z3950/BM_Z3950Attr.ini"),
              home.filePath(QStringLiteral("CFG/BM/Z3950/BM_Z3950Attr.ini")));
  // Both environment variables and the settings path are set before the application object and
  // intReadEnvironment, since Qt picks its platform plugin when the application is built and
  // setPath does not affect existing QSettings objects.
  qputenv("ORVELT_HOME", home.path().toLocal8Bit());
  // The secret key beside a settings store of the run's own.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QApplication app(argc, argv);
  intReadEnvironment();
  writeConfiguration();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
