// The record check and the information line: a 200-field record checked
// against the shipped field rules, without a window and in the record
// window with its check list; and the information line of a catalogue
// record being edited, with the query of its authority links, on SQLite (a
// temporary file) and on the PostgreSQL database that ORVELT_BENCH_PG names
// (a conninfo), when it is set. Prints milliseconds per check or line.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "common/codetables.h"
#include "common/db.h"
#include "common/session.h"
#include "marc/cataparam.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "recordwindow/editor/recordcheck.h"
#include "recordwindow/frmmarcbrowse.h"

using namespace orvelt::editor;

namespace {

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// A CNMARC book record with its usual fields, grown to n fields with
// subjects and holdings as a much-held record has them; with a wrong check
// digit in its ISBN when asked for.
typMarcRecord bookRecord(int n, bool wrongIsbn = false) {
  typMarcRecord r;
  r.strMarcType = "C";
  r.strDocType = "01";
  r.strUseFlag = "3";
  r.strLeader = "00026nam0 2200025   450 ";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  add("001", "0000012345");
  add("005", "20240305090700.0");
  add("010", wrongIsbn ? "  $a978-7-5013-4567-8$dCNY45.00" : "  $a978-7-5013-4567-0$dCNY45.00");
  add("100", "  $a20240101d2024    em y0chiy50      ea");
  add("101", "0 $achi");
  add("102", "  $aCN$b110000");
  add("200", QString::fromUtf8("1 $a中国古代图书馆史研究$f张明著$g李华校"));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", QString::fromUtf8("  $a356页$c图$d24cm"));
  add("225", QString::fromUtf8("2 $a图书馆学研究丛书$v第3辑"));
  add("330", "  $a" + QString::fromUtf8("本书系统论述了中国古代藏书楼的发展历程。").repeated(8));
  add("690", "  $aG259.29$v5");
  add("701", QString::fromUtf8(" 0$a张明$4著"));
  add("702", QString::fromUtf8(" 0$a李华$4校"));
  add("801", " 0$aCN$b100001$c20240101");
  for (int i = 0; r.intFieldCount < n; ++i) {
    if (i % 3 == 0)
      add("606", QString::fromUtf8("0 $a程序设计$x方法$y中国$z%1").arg(i));
    else
      add("905",
          QString::fromUtf8("  $aLIB$b%1$dTP311.12$eZ%2$f普通图书借阅区").arg(100000 + i).arg(i));
  }
  return r;
}

typSelectResult codeTable(const QString &code) {
  typSelectResult t;
  t.lngRecordCount = 1;
  t.intFieldCount = 1;
  t.arrCell = {{QStringLiteral("code"), 10, code}};
  return t;
}

// The shipped rules of CNMARC records and the codes the record uses.
bool loadShippedRules() {
  const QString folder = QStringLiteral(ORVELT_SOURCE_DIR "/home/CFG/BM/BaseParam/");
  g_arrLanguage = codeTable(QStringLiteral("chi"));
  g_arrCountry = codeTable(QStringLiteral("CN"));
  return intReadFieldInfoFile(0, folder + strFieldInfoFileName(0)) == 0;
}

// The check alone, on a grid that no view shows.
void BM_CheckRecord(benchmark::State &state) {
  if (!loadShippedRules()) {
    state.SkipWithError("cannot read the shipped field rules");
    return;
  }
  const typMarcRecord rec = bookRecord(int(state.range(0)));
  EditorValues host;
  host.record = &rec;
  EditorGrid grid(host);
  grid.subRecordToGrid(rec);
  int rows = 0;
  for (auto _ : state) {
    const CheckResult r = checkRecordGrid(grid, rec.strMarcType, 0);
    rows = int(r.arrRows.size());
    benchmark::DoNotOptimize(r.intCode);
  }
  state.counters["list rows"] = rows;
}
BENCHMARK(BM_CheckRecord)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

// MARC_EDIT_bCheck in the record window before a save: the check and its
// list; with a wrong ISBN (range 1) also the window laid out again with the
// list under the grid.
void BM_CheckInWindow(benchmark::State &state) {
  if (!loadShippedRules()) {
    state.SkipWithError("cannot read the shipped field rules");
    return;
  }
  frmMarcBrowse w;
  w.resize(1000, 700);
  w.subBuildToolbars();
  w.m_typCurMarc = bookRecord(200, state.range(0) == 1);
  w.m_iMarcFormat = 0;
  w.m_iEditMode = 1;
  w.subRecordToGrid(w.m_typCurMarc);
  for (auto _ : state) benchmark::DoNotOptimize(w.MARC_EDIT_bCheck(1));
  state.counters["list rows"] = w.lsvCheckInfo->topLevelItemCount();
}
BENCHMARK(BM_CheckInWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The information line of a catalogue record being edited, which reads its
// five authority links each time.
void BM_InfoLineWithLinks(benchmark::State &state) {
  QTemporaryDir dir;
  QString dsn;
  if (state.range(0) == 0) {
    dsn = dir.filePath(QStringLiteral("bench.db"));
  } else if (const char *pg = std::getenv("ORVELT_BENCH_PG")) {
    dsn = QString::fromUtf8(pg);
  } else {
    state.SkipWithError("no database (set ORVELT_BENCH_PG for PostgreSQL)");
    return;
  }
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  if (LIB_DB_Connect() != 0 || intInitMarcIdxParam() != 0) {
    state.SkipWithError(("cannot connect: " + g_strErrText).toUtf8().constData());
    return;
  }
  intLoadBaseCodes();
  typMarcRecord rec = bookRecord(40);
  rec.intKind = MarcKindBiblio;
  if (intSaveMarc(rec, 0) != 0) {
    state.SkipWithError("cannot store the record");
    return;
  }
  for (int i = 0; i < 5; ++i)
    LIB_DB_CallProc(QStringLiteral("insert_marc_au 'B%1',%2,'70%3'")
                        .arg(i, 9, 10, QChar(u'0'))
                        .arg(strSqlQuote(rec.strMarcNo))
                        .arg(i % 3));
  {
    frmMarcBrowse w;
    w.resize(1000, 700);
    w.subBuildToolbars();
    w.m_arrMarc = {rec};
    w.m_iMarcTotalNum = 1;
    w.m_iCurMarc = 0;
    w.m_iEditMode = 1;
    for (auto _ : state) w.intRecordInfoLine(w.m_arrMarc[0]);
    if (orvelt::editor::intAuthLinkCount(w.m_arrAuLinks) != 5)
      state.SkipWithError("the links were not read");
  }
  LIB_DB_CallProc("delete01_marc_au " + strSqlQuote(rec.strMarcNo));
  LIB_DB_CallProc("BM_DeleteWholeMarc " + strSqlQuote(rec.strMarcNo));
  LIB_DB_Disconnect();
}
BENCHMARK(BM_InfoLineWithLinks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
