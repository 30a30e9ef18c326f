// The cataloguing configuration files: the template chooser's listing of a
// folder of 5,000 files (a tab's two patterns, and a folder where nothing
// matches; the chooser's tab filled from it, pictures and all, to its
// list painted), and the field-rule editor's save and reload of a 301-row
// field-info file, beside the refusal of a row the reader would not take
// and the reader's refusal of a 302-line file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/environment.h"
#include "marc/cataparam.h"
#include "options/core/templatefiles.h"
#include "options/frmtemplatesel.h"

namespace {

struct ConfigHome {
  ConfigHome() {
    for (const char *f : {"CFG/BM/BaseParam", "CFG/BM/Template", "CFG/BM/CardParam", "LOG"})
      QDir().mkpath(dir.filePath(QLatin1String(f)));
    QFile ini(dir.filePath(QStringLiteral("orvelt.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n");
    ini.close();
    QFile compose(dir.filePath(QStringLiteral("CFG/BM/CardParam/BM_ComposeParam")));
    if (compose.open(QIODevice::WriteOnly)) compose.write("card.inb\r\ncard.inf\r\nspinelabel.ini\r\n");
    compose.close();
    qputenv("ORVELT_HOME", dir.path().toUtf8());
    intReadEnvironment();
  }
  QTemporaryDir dir;
};

ConfigHome &home() {
  static ConfigHome h;
  return h;
}

// 5,000 files in the template folder: record templates of every kind, or
// (bad input) names no tab lists.
void fillTemplates(bool matching) {
  const QString folder = orvelt::options::strTemplateTabFolder(0);
  for (const QString &name : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + name);
  const char *const kinds[] = {".C01", ".U02", ".C11", ".C00", ".U00"};
  for (int i = 0; i < 5000; ++i) {
    QFile f(folder + QStringLiteral("模板%1").arg(i) +
            (matching ? QLatin1String(kinds[i % 5]) : QStringLiteral(".bak%1").arg(i % 7)));
    if (f.open(QIODevice::WriteOnly)) f.write("x");
  }
}

void BM_ListTemplateTab(benchmark::State &state) {
  home();
  fillTemplates(state.range(0) != 0);
  size_t listed = 0;
  for (auto _ : state) {
    const QVector<orvelt::options::TemplateItem> items = orvelt::options::listTemplateTab(0, {});
    listed = size_t(items.size());
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["listed"] = double(listed);
  state.counters["files"] = 5000;
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_ListTemplateTab)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The chooser's first tab listed again (a tab click), to its list painted.
void BM_ChooserTabOf5000(benchmark::State &state) {
  home();
  fillTemplates(true);
  frmTemplateSel d;
  d.show();
  d.Form_Load();
  QApplication::processEvents();
  for (auto _ : state) {
    d.tbsTemplate_Click();
    d.lsvFile->repaint();
    QApplication::processEvents();
  }
  state.counters["listed"] = d.lsvFile->count();
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_ChooserTabOf5000)->Unit(benchmark::kMillisecond);

QVector<typFieldInfo> rows301() {
  QVector<typFieldInfo> rows;
  for (int i = 0; i < FieldInfoRows; ++i) {
    typFieldInfo f;
    f.strTag = QString::number(100 + i);
    f.strName = QStringLiteral("字段名称%1").arg(i);
    f.strName2 = QStringLiteral("Field description %1").arg(i);
    f.strMandatory = i % 3 ? QStringLiteral("0") : QStringLiteral("1");
    f.strRepeatable = QStringLiteral("1");
    f.strInd1 = QStringLiteral("_未定义");
    f.strInd2 = QStringLiteral("_01");
    for (const char *code : {"a", "b", "c", "x", "y", "z"})
      f.arrSubField << typSubFieldInfo{QLatin1String(code), QStringLiteral("0"),
                                       QStringLiteral("1"), QStringLiteral("子字段说明")};
    f.intSubFieldCount = short(f.arrSubField.size());
    rows << f;
  }
  return rows;
}

void BM_SaveAndReloadFieldInfo301(benchmark::State &state) {
  home();
  const QVector<typFieldInfo> rows = rows301();
  orvelt::cataparam::ParamFault fault;
  for (auto _ : state)
    if (intWriteFieldInfoFile(3, rows, &fault) != 0) state.SkipWithError("the save failed");
  state.counters["rows"] = g_intFieldInfoCount[3];
  state.SetItemsProcessed(state.iterations() * FieldInfoRows);
}
BENCHMARK(BM_SaveAndReloadFieldInfo301)->Unit(benchmark::kMillisecond);

// Bad input: a comma in the last row's last subfield, found after every
// other row was built; the file is not touched.
void BM_RefuseFieldInfoCommaInRow301(benchmark::State &state) {
  home();
  QVector<typFieldInfo> rows = rows301();
  rows.last().arrSubField.last().strName += QStringLiteral(",");
  orvelt::cataparam::ParamFault fault;
  for (auto _ : state)
    if (intWriteFieldInfoFile(3, rows, &fault) != -1) state.SkipWithError("not refused");
  state.SetItemsProcessed(state.iterations() * FieldInfoRows);
}
BENCHMARK(BM_RefuseFieldInfoCommaInRow301)->Unit(benchmark::kMillisecond);

// Bad input: a file of 302 lines, refused by the reader.
void BM_ReadFieldInfo302Lines(benchmark::State &state) {
  home();
  QVector<typFieldInfo> rows = rows301();
  orvelt::cataparam::ParamFault fault;
  const QString path = strBaseParamFolder() + QStringLiteral("302.ini");
  QByteArray bytes = *fieldInfoFileBytes(rows, &fault);
  bytes += bytes.left(bytes.indexOf('\n') + 1);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  f.close();
  for (auto _ : state)
    if (intReadFieldInfoFile(2, path) != -1) state.SkipWithError("not refused");
  state.SetItemsProcessed(state.iterations() * (FieldInfoRows + 1));
}
BENCHMARK(BM_ReadFieldInfo302Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
