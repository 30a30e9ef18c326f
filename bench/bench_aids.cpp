// The cataloguing aids' windows as the cataloguer opens them: the special-
// character picker with 1,200 user characters (100 rows) from construction
// to shown, the phrase dialog's largest sheet (86 cells) filled anew, and
// the USMARC fixed-field editor opened on the shipped 008 and switched
// through all its layouts; and the find dialog through a 30,000-row list:
// the cells per second of a search without a hit (goal: at least 1,000,000,
// the list's current cell not moved) and the time to a hit in the last row.
// The other figures have no goal; they catch regressions.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "aids/core/charsheets.h"
#include "aids/frmfindtext.h"
#include "aids/frmfixfieldinput.h"
#include "aids/frmshortword.h"
#include "aids/frmunichar.h"
#include "common/environment.h"
#include "common/settingsregistry.h"
#include "common/ui/unichar.h"
#include "common/windowglobals.h"
#include "marc/cataparam.h"
#include "platform/prompter.h"
#include "platform/ui/ogrid.h"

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

// The find dialog over a record list of 30,000 rows and 8 columns in a
// child window of a main window, the end message answered silently.
struct SilentPrompter final : orvelt::Prompter {
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &) override { return orvelt::AnswerOk; }
  QString askText(const QString &, const QString &, const QString &, bool *ok) override {
    if (ok) *ok = false;
    return {};
  }
};

struct FindBench {
  static constexpr int kRows = 30000;
  static constexpr int kCols = 8;
  FindBench() {
    orvelt::setPrompter(&prompter);
    main.setCentralWidget(area);
    auto *child = new QWidget;
    new QVBoxLayout(child);
    list = new orvelt::ui::OGrid(child);
    list->setObjectName(QStringLiteral("spdMarcLine"));
    list->setFamily(orvelt::ui::OGrid::Family::Spread);
    child->layout()->addWidget(list);
    list->setFixedRows(1);
    list->setFixedCols(1);
    list->setCols(kCols + 1);
    list->setRows(kRows + 1);
    list->gridModel()->setBatch(true);
    for (int r = 1; r <= kRows; ++r) {
      const QString n = QString::number(r);
      list->setTextMatrix(r, 0, n);
      list->setTextMatrix(r, 1, QString::number(1000000000 + r));
      list->setTextMatrix(r, 2, QString::fromUtf8("中国图书馆学报 第") + n + QString::fromUtf8("卷"));
      list->setTextMatrix(r, 3, QStringLiteral("Zhang San, Li Si"));
      list->setTextMatrix(r, 4, QString::fromUtf8("北京图书馆出版社"));
      list->setTextMatrix(r, 5, QStringLiteral("2024"));
      list->setTextMatrix(r, 6, QStringLiteral("978-7-5013-%1-X").arg(r % 10000, 4, 10, QChar(u'0')));
      list->setTextMatrix(r, 7, QStringLiteral("G25/%1").arg(r));
      list->setTextMatrix(r, 8, QStringLiteral("ab%1cd").arg(r));
    }
    list->setTextMatrix(kRows, 8, QStringLiteral("LASTROW"));
    list->gridModel()->setBatch(false);
    area->addSubWindow(child)->show();
    main.show();
    list->setCurrentCell(5, 2);
    orvelt::aids::subShowFindText(&main);
    dialog = orvelt::aids::findTextWindow();
    dialog->optSearch[1]->click();
  }
  ~FindBench() { orvelt::setPrompter(nullptr); }
  SilentPrompter prompter;
  QMainWindow main;
  QMdiArea *area = new QMdiArea;
  orvelt::ui::OGrid *list = nullptr;
  frmFindText *dialog = nullptr;
};

FindBench &findBench() {
  static FindBench b;
  return b;
}

void BM_FindThroughThirtyThousandRowsWithoutAHit(benchmark::State &state) {
  FindBench &b = findBench();
  b.dialog->cmbValue->setEditText(QStringLiteral("nowhere"));
  for (auto _ : state) b.dialog->cmdFind_Click();
  // Every cell but the row headers: the column headers and the data.
  const qint64 cells = qint64(FindBench::kRows + 1) * FindBench::kCols;
  state.SetItemsProcessed(state.iterations() * cells);
  state.counters["cells/s"] =
      benchmark::Counter(double(cells), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["current cell moved"] = b.list->row() != 5 || b.list->col() != 2;
}
BENCHMARK(BM_FindThroughThirtyThousandRowsWithoutAHit)->Unit(benchmark::kMillisecond);

void BM_FindTheFirstHitInTheLastRow(benchmark::State &state) {
  FindBench &b = findBench();
  b.dialog->cmbValue->setEditText(QStringLiteral("LASTROW"));
  int row = -1;
  for (auto _ : state) {
    b.dialog->cmdCancel_Click();  // ends the pass: the next find starts afresh
    b.dialog->show();
    b.dialog->subSetFindTarget(&b.main);
    b.dialog->cmdFind_Click();
    row = b.list->row();
  }
  state.counters["hit row"] = row;
}
BENCHMARK(BM_FindTheFirstHitInTheLastRow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
