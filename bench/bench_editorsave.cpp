// Saving an edited record in the record window: a CNMARC book record of
// about 300 Chinese characters saved under the default AutoPinyin, beside
// the record store's own save of the same record (the difference is what
// the editor's steps add: rights, status, pinyin, leader, stamps, check,
// year, creation stamp, 001, links, the window's copy, workload and log);
// the save with every pinyin lookup asked of the database; a second save of
// a record that has its pinyin; and audit-all over 500 records. SQLite runs
// on a temporary file, PostgreSQL on a database made in the cluster that
// ORVELT_TEST_PG names, when it is set. Pinyin queries per save are counted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "marc/cataparam.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcload.h"
#include "marc/marcsave.h"
#include "platform/dbconnection.h"
#include "recordwindow/editor/pinyinfields.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;
using namespace orvelt::editor;

namespace {

QString g_sqliteDsn;
QString g_pgDsn;

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// A CNMARC book record: about 300 Chinese characters, some 40 of them in
// subfields that get pinyin.
typMarcRecord bookRecord(int i) {
  typMarcRecord r;
  r.strMarcType = "C";
  r.strDocType = "01";
  r.strUseFlag = "3";
  r.strLeader = "00026nam0 2200025   450 ";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  add("010", "  $a978-7-5013-4567-0$dCNY45.00");
  add("100", "  $a20240101d2024    em y0chiy50      ea");
  add("101", "0 $achi");
  add("102", "  $aCN$b110000");
  add("200", QString::fromUtf8("1 $a中国古代图书馆史研究第%1卷$f张明著$g李华校").arg(i));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", QString::fromUtf8("  $a356页$c图$d24cm"));
  add("225", QString::fromUtf8("2 $a图书馆学研究丛书$v第3辑"));
  add("330", "  $a" + QString::fromUtf8("本书系统论述了中国古代藏书楼的发展历程。").repeated(9));
  for (const char *s : {"图书馆史", "藏书楼", "目录学", "版本学", "文献学"})
    add("606", QString::fromUtf8("0 $a%1$x研究$y中国").arg(QString::fromUtf8(s)));
  add("690", "  $aG259.29$v5");
  add("701", QString::fromUtf8(" 0$a张明$4著"));
  add("702", QString::fromUtf8(" 0$a李华$4校"));
  add("905", QString::fromUtf8("  $aLIB$b%1$dG259.29/%1").arg(100000 + i));
  return r;
}

typSelectResult codeTable(const QString &code) {
  typSelectResult t;
  t.lngRecordCount = 1;
  t.intFieldCount = 1;
  t.arrCell = {{QStringLiteral("code"), 10, code}};
  return t;
}

bool connect(benchmark::State &state, const QString &dsn) {
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "ROOT";
  g_strCatalogLevel = "9";
  if (LIB_DB_Connect() != 0 || intLoadMsgAndSysPara() != 0 || intInitMarcIdxParam() != 0) {
    state.SkipWithError(("cannot connect: " + g_strErrText).toUtf8().constData());
    return false;
  }
  intLoadBaseCodes();
  const QString folder = QStringLiteral(ORVELT_SOURCE_DIR "/home/CFG/BM/BaseParam/");
  if (intReadFieldInfoFile(0, folder + strFieldInfoFileName(0)) != 0) {
    state.SkipWithError("cannot read the shipped field rules");
    return false;
  }
  g_arrLanguage = codeTable(QStringLiteral("chi"));
  g_arrCountry = codeTable(QStringLiteral("CN"));
  return true;
}

QString storeRecord(int i) {
  typMarcRecord r = bookRecord(i);
  if (intSaveMarc(r, 0) != 0) return {};
  LIB_DB_Execute(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES "
                                "('G259.29/%1', '1', '%2')")
                     .arg(r.strMarcNo, r.strMarcNo));
  return r.strMarcNo;
}

// A window editing one stored record, as the editor opens it.
struct EditingWindow {
  frmMarcBrowse w;
  typMarcRecord stored;
  explicit EditingWindow(const QString &no) {
    w.resize(1000, 700);
    w.subBuildToolbars();
    w.subInitEditGrid();
    int result = -1;
    stored = GetMarcFromDB(no, &result);
    stored.intKind = MarcKindBiblio;
    reset();
  }
  // The grid as the record was stored, without the pinyin a save adds.
  void reset() {
    w.m_arrMarc = {stored};
    w.m_arrMarcDeleted = {false};
    w.m_iMarcTotalNum = 1;
    w.m_iCurMarc = 0;
    w.m_iEditMode = 1;
    w.m_typCurMarc = stored;
    w.m_iMarcFormat = 0;
    w.subRecordToGrid(stored);
  }
};

// The record store's save of the record the editor builds.
void runStoreOnly(benchmark::State &state, const QString &dsn) {
  if (dsn.isEmpty() || !connect(state, dsn)) return;
  const QString no = storeRecord(0);
  EditingWindow e(no);
  e.w.MARC_EDIT_iSave(0);
  typMarcRecord built = e.w.m_typCurMarc;
  for (auto _ : state) {
    typMarcRecord r = built;
    if (intSaveMarc(r, 0, 1, QStringLiteral("2024")) != 0) state.SkipWithError("store failed");
  }
}

// The editor's save: the grid refilled from the stored record before each
// save (not timed), so that every save adds the pinyin again. cold: every
// pinyin lookup asked of the database.
void runEditorSave(benchmark::State &state, const QString &dsn, bool cold) {
  if (dsn.isEmpty() || !connect(state, dsn)) return;
  const QString no = storeRecord(0);
  EditingWindow e(no);
  subClearPinyinRows();
  e.w.MARC_EDIT_iSave(0);
  int queries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    e.reset();
    if (cold) subClearPinyinRows();
    const int before = intPinyinQueryCount();
    state.ResumeTiming();
    if (e.w.MARC_EDIT_iSave(0) != 0) {
      state.SkipWithError("the save failed");
      break;
    }
    queries = intPinyinQueryCount() - before;
  }
  state.counters["pinyin queries"] = queries;
}

// A second save of a record whose grid already holds its pinyin.
void runSecondSave(benchmark::State &state, const QString &dsn) {
  if (dsn.isEmpty() || !connect(state, dsn)) return;
  const QString no = storeRecord(0);
  EditingWindow e(no);
  subClearPinyinRows();
  if (e.w.MARC_EDIT_iSave(0) != 0) {
    state.SkipWithError("the first save failed");
    return;
  }
  const int before = intPinyinQueryCount();
  for (auto _ : state)
    if (e.w.MARC_EDIT_iSave(0) != 0) state.SkipWithError("the save failed");
  state.counters["pinyin queries"] = intPinyinQueryCount() - before;
}

// Audit-all over a window of 500 stored records, each with a call number.
void runAuditAll(benchmark::State &state, const QString &dsn) {
  constexpr int kRecords = 500;
  if (dsn.isEmpty() || !connect(state, dsn)) return;
  QVector<typMarcRecord> entries;
  for (int i = 0; i < kRecords; ++i) {
    typMarcRecord entry;
    entry.intKind = MarcKindBiblio;
    entry.strMarcNo = storeRecord(i);
    entry.strMarcType.clear();
    entry.strData.clear();
    entries << entry;
  }
  rw::recordWindowHooks().loaders[0] = [entries](frmMarcBrowse &w) {
    w.subSetListColumns(0);
    w.m_arrMarc = entries;
    w.m_iMarcTotalNum = int(entries.size());
    w.m_arrMarcDeleted = QVector<bool>(entries.size(), false);
    w.m_iCurMarc = 0;
    w.subSetListRows(w.m_iMarcTotalNum);
    w.subFillListRows();
    return w.m_iMarcTotalNum;
  };
  auto *w = new frmMarcBrowse;
  w->resize(1000, 700);
  w->m_iLoadMode = 0;
  w->Form_Load();
  int audited = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w->txtPointer->setText("1");
    w->subShowRecordAt(1);
    w->MARC_BROWSE_Edit();
    state.ResumeTiming();
    w->mnuAuditAll_Click();
    audited += w->txtPointerEdit->text().toInt();
  }
  if (audited != kRecords * int(state.iterations())) state.SkipWithError("audit-all stopped early");
  state.counters["records/s"] = benchmark::Counter(audited, benchmark::Counter::kIsRate);
  w->m_bModified = false;
  delete w;
  rw::resetRecordWindowHooks();
}

void registerAll(const char *backend, const QString *dsn) {
  const std::string b = backend;
  benchmark::RegisterBenchmark(("store_only/" + b).c_str(), [dsn](benchmark::State &s) {
    runStoreOnly(s, *dsn);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("editor_save/" + b).c_str(), [dsn](benchmark::State &s) {
    runEditorSave(s, *dsn, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("editor_save_pinyin_from_database/" + b).c_str(),
                               [dsn](benchmark::State &s) { runEditorSave(s, *dsn, true); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("second_save/" + b).c_str(), [dsn](benchmark::State &s) {
    runSecondSave(s, *dsn);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("audit_all_500/" + b).c_str(),
                               [dsn](benchmark::State &s) { runAuditAll(s, *dsn); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  g_sqliteDsn = dir.filePath(QStringLiteral("bench.db"));
  registerAll("SQLite", &g_sqliteDsn);

  std::unique_ptr<orvelt::db::Connection> admin;
  QString pgName;
  const QString cluster = qEnvironmentVariable("ORVELT_TEST_PG");
  if (cluster.isEmpty()) {
    std::fprintf(stderr, "ORVELT_TEST_PG not set: PostgreSQL figures not measured\n");
  } else {
    orvelt::db::Error e;
    admin = orvelt::db::Connection::open(cluster, QString(), QString(), &e);
    if (!admin) {
      std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(e.text));
      return 1;
    }
    pgName = QStringLiteral("orvelt_bench_editorsave_%1").arg(QCoreApplication::applicationPid());
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    registerAll("PostgreSQL", &g_pgDsn);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgName));
  return 0;
}
