// The extensions' costs at the moments a cataloguer waits for them: the help
// window's contents from 20 books of 500 items each (read, and read into the
// window's tree), and the registration check of 50 add-in libraries that
// the add-ins run at each start.
//
// The 50 libraries are copies of one test library at 50 paths, registered
// in turn: the check reads the same keys whichever copy it asks about, so
// its cost is that of 50 libraries; only the last copy answers 1. The keys
// of 49 other libraries of two classes each are written beside them, so
// that the registry file is as large as 50 libraries leave it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "extensions/core/helpbooks.h"
#include "extensions/core/libraryregistration.h"
#include "extensions/core/registry.h"
#include "extensions/frmhelp.h"
#include "platform/prompter.h"

namespace {

QTemporaryDir *g_home = nullptr;

QString helpFolder() {
  return g_home->filePath("help");
}

// 20 books, each of 50 chapters holding 9 pages.
void makeBooks() {
  static bool made = false;
  if (made) return;
  made = true;
  for (int b = 0; b < 20; ++b) {
    const QString folder = helpFolder() + QStringLiteral("/qzhelp.orvelt.bm/book%1").arg(b);
    QDir().mkpath(folder);
    QString toc = QStringLiteral("<toc title='第%1册'>\n").arg(b);
    for (int c = 0; c < 50; ++c) {
      toc += QStringLiteral("<level1 name='第%1册第%2章'/>\n").arg(b).arg(c);
      for (int p = 0; p < 9; ++p)
        toc += QStringLiteral("<level2 name='第%1节' href='c%2/p%1.htm'/>\n").arg(p).arg(c);
    }
    toc += QStringLiteral("</toc>\n");
    QFile f(folder + QStringLiteral("/help_toc.xml"));
    f.open(QIODevice::WriteOnly);
    f.write(toc.toUtf8());
  }
}

void BM_HelpContentsOf20BooksOf500Items(benchmark::State &state) {
  makeBooks();
  qsizetype nodes = 0;
  for (auto _ : state) {
    const auto contents = orvelt::extensions::loadHelpContents(helpFolder(), QStringLiteral("bm"));
    nodes = contents.nodes.size();
    benchmark::DoNotOptimize(nodes);
  }
  state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_HelpContentsOf20BooksOf500Items)->Unit(benchmark::kMillisecond);

void BM_HelpWindowTreeOf20BooksOf500Items(benchmark::State &state) {
  makeBooks();
  int books = 0;
  for (auto _ : state) {
    frmHelp w;
    w.m_strModuleID = QStringLiteral("bm");
    w.Form_Load();
    books = w.tvHelp->topLevelItemCount();
    benchmark::DoNotOptimize(books);
  }
  state.counters["books"] = books;
}
BENCHMARK(BM_HelpWindowTreeOf20BooksOf500Items)->Unit(benchmark::kMillisecond);

void BM_RegistrationCheckOf50Libraries(benchmark::State &state) {
  QStringList files;
  for (int i = 0; i < 50; ++i) {
    const QString folder = g_home->filePath(QStringLiteral("addins/addin%1").arg(i));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/libtools.so");
    QFile::copy(QStringLiteral(ORVELT_BENCH_ADDIN), file);
    blnRegisterComLibrary(file, true);
    files << file;
  }
  for (int i = 0; i < 49; ++i) {
    cRegistry reg;
    reg.setClassKey(HKEY_CLASSES_ROOT);
    const QString lib = QStringLiteral("Library%1").arg(i);
    const auto write = [&](const QString &key, const QString &text) {
      reg.setSectionKey(key);
      reg.setValueKey(QString());
      reg.setValueType(REG_SZ);
      reg.setValue(text);
    };
    for (const char *cls : {"Reader", "Writer"}) {
      const QString p = lib + u'.' + QLatin1String(cls);
      write(p, p);
      write(p + QStringLiteral("\\InprocServer32"),
            g_home->filePath(QStringLiteral("addins/%1/lib%1.so").arg(lib)));
      write(p + QStringLiteral("\\VERSION"), QStringLiteral("1.0"));
    }
    write(QStringLiteral("TypeLib\\%1\\1.a").arg(lib), QStringLiteral("第%1个工具库").arg(i));
  }
  int registered = 0;
  for (auto _ : state) {
    registered = 0;
    for (const QString &f : files) registered += intComLibraryRegistered(f) == 1;
    benchmark::DoNotOptimize(registered);
  }
  state.counters["answered1"] = registered;
  state.counters["registryBytes"] = double(QFileInfo(strRegistryFile()).size());
}
BENCHMARK(BM_RegistrationCheckOf50Libraries)->Unit(benchmark::kMillisecond);

// Answers every box with its default, without a window.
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
  // Nothing of the user's own: the registry and the program home are the
  // benchmark's.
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
