// The cataloguing aids' windows as the cataloguer opens them: the special-
// character picker with 1,200 user characters (100 rows) from construction
// to shown, the phrase dialog's largest sheet (86 cells) filled anew, and
// the USMARC fixed-field editor opened on the shipped 008 and switched
// through all its layouts.
// The notes set no goal; the figures catch regressions.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "aids/core/charsheets.h"
#include "aids/frmfixfieldinput.h"
#include "aids/frmshortword.h"
#include "aids/frmunichar.h"
#include "common/environment.h"
#include "common/settingsregistry.h"
#include "common/ui/unichar.h"
#include "common/windowglobals.h"
#include "marc/cataparam.h"

namespace {

// A program home with a copy of the shipped base parameters, read.
struct AidsHome {
  AidsHome() {
    const QString from = QStringLiteral(ORVELT_SOURCE_DIR "/home/CFG/BM/BaseParam/");
    const QString to = dir.filePath(QStringLiteral("CFG/BM/BaseParam/"));
    QDir().mkpath(to);
    QDir().mkpath(dir.filePath(QStringLiteral("LOG")));
    for (const QString &name : QDir(from).entryList(QDir::Files))
      QFile::copy(from + name, to + name);
    QFile ini(dir.filePath(QStringLiteral("orvelt.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n");
    ini.close();
    qputenv("ORVELT_HOME", dir.path().toUtf8());
    intReadEnvironment();
    ok = intInitCataParam(0) == 0;
  }
  QTemporaryDir dir;
  bool ok = false;
};

AidsHome &home() {
  static AidsHome h;
  return h;
}

void BM_PickerOpensWithAHundredUserRows(benchmark::State &state) {
  if (!home().ok) return state.SkipWithError("the base parameters did not load");
  QString user;
  for (int i = 0; i < 1200; ++i) user += QChar(char16_t(0x0100 + i % 0x17F));
  orvelt::settings().set(QStringLiteral("BM_UnicodeChar"), user);
  g_strUniCharText = QStringLiteral("abcd");
  for (auto _ : state) {
    frmUniChar picker;
    picker.show();
    QApplication::processEvents();
    picker.close();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PickerOpensWithAHundredUserRows)->Unit(benchmark::kMillisecond);

void BM_LargestSheetFilled(benchmark::State &state) {
  if (!home().ok) return state.SkipWithError("the base parameters did not load");
  frmShortWord dialog;
  dialog.show();
  QApplication::processEvents();
  // 日文平假名: 86 codes, each decoded on its own.
  int sheet = 4;
  for (auto _ : state) {
    dialog.cboType->setCurrentIndex(sheet);
    dialog.cboType_Click();
    QApplication::processEvents();
    sheet = sheet == 4 ? 5 : 4;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LargestSheetFilled)->Unit(benchmark::kMicrosecond);

// The 008 of a continuing resource, as the editor grid hands it over, in a
// dialog shown; false when the shipped definition is missing.
bool blnShowUs008(frmUSFixFieldInput &dialog) {
  g_strCurFieldTag = QStringLiteral("008");
  g_strEditBuffer = QStringLiteral("240101c20249999nyuar#p#######0###a0eng#d");
  dialog.iMarcType = 1;
  dialog.strRecType = QStringLiteral("as");
  if (!dialog.blnLoad()) return false;
  dialog.show();
  QApplication::processEvents();
  return true;
}

void BM_Us008EditorOpens(benchmark::State &state) {
  if (!home().ok) return state.SkipWithError("the base parameters did not load");
  for (auto _ : state) {
    frmUSFixFieldInput dialog;
    if (!blnShowUs008(dialog)) return state.SkipWithError("no 008 definition");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Us008EditorOpens)->Unit(benchmark::kMillisecond);

void BM_Us008AllLayoutsSwitchedThrough(benchmark::State &state) {
  if (!home().ok) return state.SkipWithError("the base parameters did not load");
  frmUSFixFieldInput dialog;
  if (!blnShowUs008(dialog)) return state.SkipWithError("no 008 definition");
  const int layouts = dialog.edit().partCount();
  for (auto _ : state) {
    for (int i = 0; i < layouts; ++i) dialog.cmdSubField_Click();
    QApplication::processEvents();
  }
  state.counters["layouts"] = layouts;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Us008AllLayoutsSwitchedThrough)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
