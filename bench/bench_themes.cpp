// Themes: the start-up scan of 30 theme folders, reading a description of
// 500 entries, and applying it over the main window with two record
// windows open, beside the same settings made by direct calls on controls
// found beforehand (the floor the by-name walk is measured against).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include "common/ui/mainwindowservices.h"
#include "extensions/core/theme.h"
#include "extensions/themeapply.h"
#include "platform/prompter.h"
#include "recordwindow/frmmarcbrowse.h"
#include "shell/frmmain.h"

namespace {

// Points at a temporary directory on main()'s stack, so it holds only from the start of main() to
// its end. The benchmarks put their theme files under it.
QTemporaryDir *g_home = nullptr;

// The path must hold a "/": what stands before the last one is created as the folder, with its
// parents, and an existing file is overwritten.
void write(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(path.left(path.lastIndexOf(u'/')));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

void BM_LoadThemes(benchmark::State &state) {
  // The library may call this function more than once while it settles the number of rounds. The
  // same files are then written again under the same names, so the count stays 30.
  const QString themes = g_home->filePath(QStringLiteral("scan"));
  for (int i = 0; i < 30; ++i)
    write(themes + QStringLiteral("/qzui.orvelt.bm.t.%1/theme.xml").arg(i),
          QStringLiteral("<theme id='t%1' name='主题%1' version='1.0' description='d'>"
                         "<Form id='frmMain'/></theme>")
              .arg(i)
              .toUtf8());
  // Folders of other modules and names are passed over.
  for (int i = 0; i < 10; ++i) QDir().mkpath(themes + QStringLiteral("/qzui.orvelt.cf.t.%1").arg(i));
  cThemesCollection col;
  col.Module = 1;
  col.ConfigFile = QStringLiteral("theme.xml");
  for (auto _ : state) col.LoadThemes(themes);
  // Checked after the last round on the one collection, so a scan that added to the earlier result
  // would fail here as well.
  if (col.Themes().Count() != 30) state.SkipWithError("not every theme was found");
  // 40 folders a round: the 30 themes and the 10 that are passed over.
  state.counters["folders/s"] = benchmark::Counter(40.0 * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadThemes)->Unit(benchmark::kMillisecond);

// One setting: the window, the control and what is set.
struct Setting {
  QString form, control;
  int kind;  // 0 tool tip, 1 enabled, 2 background colour
};

// The main window and two record windows in its area, and 500 settings
// over their named controls.
struct Scene {
  // Null until scene() has built the windows; main() deletes it after the benchmarks.
  frmMain *main = nullptr;
  QList<Setting> settings;
  QString description;
};

// Built on the first call and shared by the later ones, outside their timed loops. It needs the
// QApplication and g_home to exist.
Scene &scene() {
  static Scene s;
  if (s.main) return s;
  s.main = new frmMain;
  s.main->pInitialize();
  s.main->resize(1200, 800);
  s.main->show();
  for (int i = 0; i < 2; ++i) {
    auto *w = new frmMarcBrowse;
    w->subBuildToolbars();
    s.main->mdiArea()->addSubWindow(w)->show();
  }
  QList<QPair<QString, QObject *>> controls;
  // Only the first of the two record windows gives controls. Names starting with "qt_" are Qt's
  // own internal widgets.
  for (QWidget *top : {static_cast<QWidget *>(s.main), static_cast<QWidget *>(
                                                           s.main->mdiArea()->subWindowList()[0]->widget())})
    for (QWidget *c : top->findChildren<QWidget *>())
      if (!c->objectName().isEmpty() && !c->property("index").isValid() &&
          !c->objectName().startsWith(u"qt_"))
        controls.append({top->objectName(), c});
  QString body;
  for (int i = 0; i < 500 && !controls.isEmpty(); ++i) {
    // With fewer than 500 controls the list is gone through again: of 200 controls, setting 450
    // falls on control 50.
    const auto &c = controls[i % controls.size()];
    // By the last digit of i: 0 to 5 is a tool tip, 6 to 8 enabled, 9 a colour. Over 500 settings
    // that makes 300, 150 and 50.
    const int kind = i % 10 < 6 ? 0 : i % 10 < 9 ? 1 : 2;
    s.settings.append({c.first, c.second->objectName(), kind});
    // Indexed by kind, so the order must match Setting::kind and the branches in
    // BM_DirectCalls500.
    static const char *const items[] = {
        "<Property><Name>ToolTipText</Name><Type>String</Type><Value>提示</Value></Property>",
        "<Property><Name>Enabled</Name><Type>CBool</Type><Value>True</Value></Property>",
        "<Property><Name>BackColor</Name><Type>RGBColor</Type><Value>240,240,255</Value>"
        "</Property>"};
    body += QStringLiteral("<Form id='%1'><Controls><Control id='%2'><ApplyParam>%3</ApplyParam>"
                           "</Control></Controls></Form>")
                .arg(c.first, c.second->objectName(), QString::fromUtf8(items[kind]));
  }
  s.description = g_home->filePath(QStringLiteral("big/qzui.orvelt.bm.big.1/theme.xml"));
  write(s.description, (QStringLiteral("<theme id='big'>") + body + QStringLiteral("</theme>")).toUtf8());
  return s;
}

void BM_LoadTheme500(benchmark::State &state) {
  Scene &s = scene();
  qsizetype n = 0;
  for (auto _ : state) {
    // A new object each round, so that every round reads the whole description from an empty
    // state.
    cTheme t;
    t.Initialize(s.description);
    t.LoadTheme();
    n = t.entries().size();
  }
  if (n != 500) state.SkipWithError("the description did not read whole");
  state.counters["entries/s"] =
      benchmark::Counter(500.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadTheme500)->Unit(benchmark::kMillisecond);

void BM_ApplyTheme500(benchmark::State &state) {
  Scene &s = scene();
  cTheme t;
  t.Initialize(s.description);
  // Read once before the loop, so that the rounds time the applying alone.
  t.LoadTheme();
  for (auto _ : state) orvelt::extensions::ApplyTheme(t);
  state.counters["entries/s"] =
      benchmark::Counter(500.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApplyTheme500)->Unit(benchmark::kMillisecond);

// The same settings on controls found beforehand, by direct calls.
void BM_DirectCalls500(benchmark::State &state) {
  Scene &s = scene();
  QList<QPair<QWidget *, int>> targets;
  // The same window scene() took the control names from; every form name other than the main
  // window's leads to it.
  QWidget *record = s.main->mdiArea()->subWindowList()[0]->widget();
  for (const Setting &st : s.settings) {
    QWidget *top = st.form == s.main->objectName() ? static_cast<QWidget *>(s.main) : record;
    // The search by name is done here, outside the timed loop, which keeps it out of the floor.
    targets.append({top->findChild<QWidget *>(st.control), st.kind});
  }
  for (auto _ : state)
    for (const auto &[w, kind] : targets) {
      if (kind == 0)
        w->setToolTip(QString::fromUtf8("提示"));
      else if (kind == 1)
        w->setEnabled(true);
      else
        w->setStyleSheet(u'#' + w->objectName() + QStringLiteral(" { background-color: #f0f0ff; }"));
    }
  state.counters["entries/s"] =
      benchmark::Counter(500.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectCalls500)->Unit(benchmark::kMillisecond);

// Answers at once with the default, and text questions as cancelled, so no dialog can halt an
// unattended run.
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
  // Must come before the QApplication, which picks its platform when constructed. A platform
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settings, home;
  g_home = &home;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
  qputenv("ORVELT_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  QuietPrompter quiet;
  orvelt::setPrompter(&quiet);
  // Installed before scene() creates the first window; ApplyTheme is handed the theme alone,
  // without any windows.
  orvelt::extensions::installWindowTracker();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The window goes while the application and the prompter still exist. If a filter left out the
  // benchmarks that use the scene, this call builds it first.
  delete scene().main;
  // The prompter is a local of main(), so the pointer to it is cleared before it goes out of
  // scope.
  orvelt::setPrompter(nullptr);
  return 0;
}
