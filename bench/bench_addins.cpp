// The add-ins' costs at start-up and at install: loading 0, 10 and 50
// add-ins of one library (brought by the first) with five menu items each (descriptions read,
// libraries checked, objects made), running their start shortcuts, and the
// main window's start with them (its menu items placed); and a package of
// about 50 MB unpacked by the package reader beside a bare libzip
// extraction of the same archive in the same run.
//
// Goals: 50 add-ins add under 100 ms to the start; the reader unpacks at
// least 0.8 of the bare extraction's speed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <zip.h>

#include "common/environment.h"
#include "extensions/core/addins.h"
#include "extensions/core/unzip.h"
#include "platform/prompter.h"
#include "shell/frmmain.h"

namespace {

QTemporaryDir *g_home = nullptr;

QString addinsFolder(int n) {
  return g_home->filePath(QStringLiteral("set%1/addins").arg(n));
}

// n add-ins, each a copy of the library and five menu items under the
// tools menu, one start shortcut each.
void makeAddins(int n) {
  const QString root = addinsFolder(n);
  if (QDir(root).exists()) return;
  for (int i = 0; i < n; ++i) {
    const QString folder = root + QStringLiteral("/addin%1").arg(i);
    QDir().mkpath(folder);
    // The one library comes with the first add-in; the others' shortcuts
    // address its class (a class is registered from one file).
    const QString runtime =
        i == 0 ? QStringLiteral("<Runtime><Import assembly='tools.so' class='Tools.Reader'/></Runtime>")
               : QString();
    if (i == 0) QFile::copy(QStringLiteral(ORVELT_BENCH_ADDIN), folder + QStringLiteral("/tools.so"));
    QString xml = QStringLiteral("<addin id='a%1' name='插件%1' version='1.0'>").arg(i) + runtime +
                  QStringLiteral(
                      "<Initialize><Process shortcut='[Interface(greet,%C001%)]' "
                      "class='Tools.Reader'/></Initialize>"
                      "<Extension path='%frmMain%\\%MainMenu%\\mnuTool'>");
    for (int k = 0; k < 5; ++k)
      xml += QStringLiteral("<MenuItem id='a%1m%2' label='命令%2' class='Tools.Reader' "
                            "Shortcut='[Interface(greet,%B002%)]'/>")
                 .arg(i)
                 .arg(k);
    xml += QStringLiteral("</Extension></addin>");
    QFile f(folder + QStringLiteral("/addin.xml"));
    f.open(QIODevice::WriteOnly);
    f.write(xml.toUtf8());
  }
  QDir().mkpath(root);
  // The first start registers the libraries; the timed ones are the later
  // starts, which find them registered.
  cAddinsCollection first;
  first.ConfigFile = QStringLiteral("addin.xml");
  first.LoadAddins(root);
}

void BM_LoadAddins(benchmark::State &state) {
  const int n = int(state.range(0));
  makeAddins(n);
  size_t loaded = 0;
  for (auto _ : state) {
    cAddinsCollection c;
    c.ConfigFile = QStringLiteral("addin.xml");
    c.LoadAddins(addinsFolder(n));
    loaded = c.Addins().size();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["addins"] = double(loaded);
}
BENCHMARK(BM_LoadAddins)->Arg(0)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_StartShortcuts(benchmark::State &state) {
  const int n = int(state.range(0));
  makeAddins(n);
  g_objAddins = std::make_unique<cAddinsCollection>();
  g_objAddins->ConfigFile = QStringLiteral("addin.xml");
  g_objAddins->LoadAddins(addinsFolder(n));
  for (auto _ : state) subRunAddinInitShortcuts();
  g_objAddins.reset();
}
BENCHMARK(BM_StartShortcuts)->Arg(0)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The whole start of the main window: its bars, the add-ins and their menu
// items; the difference to 0 add-ins is what they add.
void BM_MainWindowStartWithAddins(benchmark::State &state) {
  const int n = int(state.range(0));
  makeAddins(n);
  g_arrPath = QVector<QString>(11, QString());
  g_arrPath[0] = g_home->filePath(QStringLiteral("set%1/").arg(n));
  int items = 0;
  for (auto _ : state) {
    auto *w = new frmMain;
    w->pInitialize();
    items = int(w->menuBarControl()->band(QStringLiteral("mnuTool"))->items().size());
    state.PauseTiming();
    g_objAddins.reset();
    delete w;
    state.ResumeTiming();
  }
  state.counters["toolItems"] = items;
  g_arrPath.clear();
}
BENCHMARK(BM_MainWindowStartWithAddins)->Arg(0)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// About 50 MB: 50 files of 1 MB that compress little, in 5 folders.
QString bigPackage() {
  const QString file = g_home->filePath(QStringLiteral("big.hpz"));
  if (QFile::exists(file)) return file;
  int error = 0;
  zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  std::vector<QByteArray> kept;
  kept.reserve(51);
  QRandomGenerator gen(42);
  kept.emplace_back("<addin id='big' name='大插件'/>");
  zip_file_add(z, "big/addin.xml",
               zip_source_buffer(z, kept.back().constData(), zip_uint64_t(kept.back().size()), 0),
               0);
  for (int i = 0; i < 50; ++i) {
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (qsizetype k = 0; k < bytes.size(); k += 4) {
      const quint32 v = gen.generate() & 0x3f3f3f3f;  // some redundancy, as program files have
      memcpy(bytes.data() + k, &v, 4);
    }
    kept.push_back(bytes);
    const QByteArray name = QStringLiteral("big/part%1/file%2.bin").arg(i % 5).arg(i).toUtf8();
    zip_file_add(z, name.constData(),
                 zip_source_buffer(z, kept.back().constData(), zip_uint64_t(kept.back().size()), 0),
                 0);
  }
  zip_close(z);
  return file;
}

void BM_UnpackPackageByTheReader(benchmark::State &state) {
  const QString pkg = bigPackage();
  const QString out = g_home->filePath(QStringLiteral("out-reader"));
  qint64 bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QDir(out).removeRecursively();
    state.ResumeTiming();
    cUnzip u;
    u.setZipFile(pkg);
    u.Directory();
    u.setUnzipFolder(out);
    u.UseFolderNames = true;
    if (!u.Unzip()) state.SkipWithError("unzip failed");
    bytes = 0;
    for (int i = 1; i <= u.FileCount(); ++i) bytes += u.FileSize(i);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_UnpackPackageByTheReader)->Unit(benchmark::kMillisecond);

// libzip alone: every entry read and written, folders made, no checks.
void BM_UnpackPackageBareLibzip(benchmark::State &state) {
  const QString pkg = bigPackage();
  const QString out = g_home->filePath(QStringLiteral("out-bare"));
  qint64 bytes = 0;
  std::vector<char> buf(1 << 18);
  for (auto _ : state) {
    state.PauseTiming();
    QDir(out).removeRecursively();
    state.ResumeTiming();
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(pkg).constData(), ZIP_RDONLY, &error);
    bytes = 0;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
      const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
      const QString target = out + u'/' + name;
      QDir().mkpath(QFileInfo(target).absolutePath());
      zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
      QFile file(target);
      file.open(QIODevice::WriteOnly);
      for (zip_int64_t got; (got = zip_fread(f, buf.data(), buf.size())) > 0;) {
        file.write(buf.data(), got);
        bytes += got;
      }
      zip_fclose(f);
    }
    zip_discard(z);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_UnpackPackageBareLibzip)->Unit(benchmark::kMillisecond);

class QuietPrompter : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override { return r.defaultAnswer; }
  QString askText(const QString &, const QString &, const QString &, bool *ok) override {
    if (ok) *ok = false;
    return {};
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settings, home;
  g_home = &home;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
  qputenv("ORVELT_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  QuietPrompter quiet;
  orvelt::setPrompter(&quiet);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orvelt::setPrompter(nullptr);
  return 0;
}
