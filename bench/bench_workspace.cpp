// The work-space chooser opening over 10,000 work spaces of 50 workers
// (the owners, the logged-in worker's recent names, the remembered name
// looked up), and 30,000 members added to a work space in one
// transaction. SQLite runs on a temporary file; PostgreSQL on a database
// made in the cluster ORVELT_TEST_PG names, when it is set.
//
// The work-space window: a work-space node clicked to the listed and
// painted list of 30,000 members (the summary query's share apart), the
// three-key call-number sort of those rows, the deletion with records of
// 10,000 records, and the export of 20,000 records in GBK and in UTF-16.
//
// Batch changes, printed first for each backend: the field deletion, the
// subfield deletion and the replacement over 10,000 records (every record
// changed; ORVELT_BENCH_BATCH_RECORDS another count) in records/s beside
// the bare save of new records between the job's slices in the same run,
// with the progress updates a second; the MARC-information change and the withdrawal with
// every setting on over 20,000 members, and the plans of the withdrawal's
// statements. ORVELT_BENCH_BATCH=0 leaves them out.
//
// Filling work spaces, printed before the benchmarks for each backend: a
// new work space filled from a MARC file of 20,000 real-looking GBK
// records, and 100,000 record numbers added from a number file, each in
// records/s beside the bare save (intSaveMarc mode 0) of the same records
// in the same run, with the peak memory of the fill (VmHWM, whole and above
// what the process held before) as a multiple of the file and its progress
// updates a second; each run a child process of its own. Then, over a
// catalogue of 1,000,000 records (heads, ISBN and title keys, one data row
// each, copies of half of them), the built-in queries 2, 3 and 4, a title
// value, a whole-text value and the typed statement of the creation
// dialog over the whole catalogue. ORVELT_BENCH_FILL=0 leaves them out,
// =fill leaves out the catalogue of a million records, =big measures that
// catalogue alone.

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"
#include "marc/hitlist.h"
#include "marc/marcsave.h"
#include "marc/marccodec.h"
#include "platform/ui/ogrid.h"
#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "platform/gbk.h"
#include "workspace/core/batchchanges.h"
#include "workspace/core/batchjob.h"
#include "workspace/core/marcfilefill.h"
#include "workspace/core/memberadders.h"
#include "workspace/core/workspacecreate.h"
#include "workspace/core/workspacejobs.h"
#include "workspace/core/workspacestore.h"
#include "workspace/frmworkspace.h"
#include "workspace/frmworkspacesel.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace ws = orvelt::workspace;

namespace {

constexpr int kWorkSpaces = 10000;
constexpr int kWorkers = 50;
constexpr int kMembers = 30000;

QString g_sqliteDsn;
QString g_pgDsn;
QString g_current;

class SilentPrompter final : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override { return r.defaultAnswer; }
  QString askText(const QString &, const QString &, const QString &initial, bool *ok) override {
    *ok = false;
    return initial;
  }
  QString askSecret(const QString &, const QString &, bool *ok) override {
    *ok = false;
    return {};
  }
};

QString worker(int i) {
  return QStringLiteral("W%1").arg(i, 3, 10, QLatin1Char('0'));
}

bool connectTo(const QString &dsn) {
  if (g_current == dsn) return true;
  frmWorkSpaceSel::unload();
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_current = dsn;
  g_strWorkerNo = worker(7);
  const QDate today = QDate::fromString(varGetSysValue(1).toString(), QStringLiteral("yyyy-MM-dd"));
  DbTransaction tx;
  QStringList batch;
  for (int i = 0; i < kWorkSpaces; ++i) {
    // Dates over a year, every third one shared.
    batch << QStringLiteral("('WS%1', '%2', '%3', NULL, '%4')")
                 .arg(i, 5, 10, QLatin1Char('0'))
                 .arg(worker(i % kWorkers))
                 .arg(today.addDays(-(i % 365)).toString(QStringLiteral("yyyy-MM-dd")))
                 .arg(i % 3 == 0 ? 1 : 0);
    if (batch.size() == 500 || i + 1 == kWorkSpaces) {
      if (LIB_DB_Execute(QStringLiteral("INSERT INTO workspace (cata_no, resp_wkr, create_date, "
                                        "remark, share_flag) VALUES ") +
                         batch.join(u',')) < 0) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(g_strErrText));
        return false;
      }
      batch.clear();
    }
  }
  orvelt::saveSettingValue(QStringLiteral("WorkSpaceCataNo"), QStringLiteral("WS00307"));
  return tx.commit() == 0;
}

void runChooserOpening(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  for (auto _ : state) {
    // The load step and the activation step of a first opening, shown and
    // cancelled at once.
    frmWorkSpaceSel::unload();
    frmWorkSpaceSel *d = frmWorkSpaceSel::instance();
    QTimer::singleShot(0, d, [d] { d->cmdCancel_Click(); });
    d->blnChoose();
    state.counters["names"] = d->cboCataNo->count();
    state.counters["owners"] = d->cboWorker->count();
  }
  frmWorkSpaceSel::unload();
}

void runAddMembers(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  QStringList numbers;
  for (int i = 0; i < kMembers; ++i)
    numbers << QStringLiteral("%1").arg(7000000000LL + i, 10, 10, QLatin1Char('0'));
  for (auto _ : state) {
    state.PauseTiming();
    LIB_DB_Execute(QStringLiteral("DELETE FROM workspace_detl WHERE cata_no = 'WS00007'"));
    state.ResumeTiming();
    DbTransaction tx;
    if (!tx.begun() || ws::intAddWorkSpaceMembers(QStringLiteral("WS00007"), numbers) != 0 ||
        tx.commit() != 0)
      return state.SkipWithError("the members were not added");
  }
  typSelectResult n;
  LIB_DB_Select(QStringLiteral("SELECT count(*) FROM workspace_detl WHERE cata_no = 'WS00007'"), n);
  if (n.text(0, 0) != QString::number(kMembers)) state.SkipWithError("the rows were not added");
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * kMembers, benchmark::Counter::kIsRate);
}

// --- the work-space window ----------------------------------------------------

constexpr int kListed = 30000;
constexpr int kDeleted = 10000;
constexpr int kExported = 20000;
QTemporaryDir *g_dir = nullptr;

bool pg() {
  return !g_current.startsWith(QLatin1String("sqlite:"));
}

// A CNMARC record of these fields ("$" for the subfield delimiter).
typMarcRecord cnRecord(const std::vector<std::pair<const char *, QString>> &fields) {
  QVector<orvelt::marc::MarcRow> rows;
  for (const auto &[tag, text] : fields) {
    QString t = text;
    t.replace(u'$', QChar(MarcSubfieldDelim));
    rows << orvelt::marc::marcRowFromField(QString::fromLatin1(tag), t);
  }
  typMarcRecord r;
  orvelt::marc::MarcCodecOptions o;
  o.marcType = QStringLiteral("C");
  orvelt::marc::intMarcRowsToRecord(QStringLiteral("00000nam0 2200000   450 "), rows, o, r);
  r.strMarcType = QStringLiteral("C");
  return r;
}

// Numbers from..from + n - 1 as 10-digit texts in SQL, over i from 0.
QString numbersCte(int n) {
  return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i "
                        "< %1) ")
      .arg(n - 1);
}
QString numberOf(qint64 from) {
  const QString n = QString::number(from);
  return pg() ? "lpad((i + " + n + ")::text, 10, '0')" : "printf('%010d', i + " + n + ")";
}

bool run(const QString &sql) {
  if (LIB_DB_Execute(sql) >= 0) return true;
  std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(g_strErrText), qPrintable(sql.left(300)));
  return false;
}

// n catalogue records numbered from `from`, each a copy of one stored
// record (head with summary columns, data rows, index rows), with a call
// number row, all members of the work space.
bool cloneRecords(const QString &cataNo, qint64 from, int n) {
  static QString source;
  if (source.isEmpty() || source.section(u'|', 1) != g_current) {
    typMarcRecord r = cnRecord({{"010", "  $a7-5013-0001-1"},
                                {"200", QString::fromUtf8("1 $a工作区中的书$f王五")},
                                {"210", QString::fromUtf8("  $a北京$c图书出版社$d2001")},
                                {"606", QString::fromUtf8("  $a图书馆学")},
                                {"905", "  $dI247.5/12"}});
    r.intKind = MarcKindBiblio;
    r.strDocType = QStringLiteral("01");
    r.strUseFlag = QStringLiteral("3");
    if (intSaveMarc(r, 0) != 0) return false;
    source = r.strMarcNo + u'|' + g_current;
  }
  const QString src = strSqlQuote(source.section(u'|', 0, 0));
  const QString no = numberOf(from);
  DbTransaction tx;
  return run(numbersCte(n) +
             "INSERT INTO marc (marc_rec_no, doc_type_code, marc_use_flag, marc_type, m_call_no, "
             "m_title, m_author, m_publisher, m_pub_year, m_isbn) SELECT " +
             no + ", '01', '3', 'C', 'I24' || (i % 7) || '/' || (i % 997), 'T' || i, 'A' || (i % "
             "50), 'P', '2001', '7-5013-0001-1' FROM n") &&
         run(numbersCte(n) +
             "INSERT INTO marc_data (marc_rec_no, data_serial, marc01, marc02, marc03) SELECT " +
             no + ", d.data_serial, d.marc01, d.marc02, d.marc03 FROM n, marc_data d WHERE "
             "d.marc_rec_no = " + src) &&
         run(numbersCte(n) +
             "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
             "SELECT " + no + ", d.marc_idx_grp, d.marc_data_code, d.marc_idx_cont FROM n, "
             "marc_idx d WHERE d.marc_rec_no = " + src) &&
         run(numbersCte(n) + "INSERT INTO call_no_lst (call_no, marc_rec_no) SELECT 'X' || " + no +
             ", " + no + " FROM n") &&
         run(numbersCte(n) + "INSERT INTO workspace_detl (cata_no, marc_rec_no) SELECT " +
             strSqlQuote(cataNo) + ", " + no + " FROM n") &&
         tx.commit() == 0;
}

bool seedList() {
  static QString seeded;
  if (seeded == g_current) return true;
  if (!run("INSERT INTO workspace (cata_no, resp_wkr, create_date, share_flag) VALUES ('BIG', "
           "'W007', '2000-01-01', '1')") ||
      !cloneRecords(QStringLiteral("BIG"), 8000000000LL, kListed))
    return false;
  seeded = g_current;
  return true;
}

QPointer<frmWorkSpace> g_listWindow;

frmWorkSpace *listWindow() {
  QPointer<frmWorkSpace> &w = g_listWindow;
  static QString on;
  if (w && on == g_current) return w;
  delete w;
  w = new frmWorkSpace;
  w->Form_Load();
  w->show();
  on = g_current;
  return w;
}

void runListFill(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn) || !seedList()) return state.SkipWithError("no database");
  frmWorkSpace *w = listWindow();
  double summary = 0;
  for (auto _ : state) {
    w->intGetCataDetl(QStringLiteral("BIG"));
    w->spdMarcLine->viewport()->repaint();
    state.PauseTiming();
    if (w->spdMarcLine->rows() != kListed + 1) return state.SkipWithError("not listed");
    QElapsedTimer t;
    t.start();
    subLoadHitList(ws::workSpaceMembersQuery(QStringLiteral("BIG")).literalText(), 0);
    summary += double(t.nsecsElapsed()) / 1e6;
    state.ResumeTiming();
  }
  state.counters["summary_query_ms"] = summary / double(state.iterations());
}

void runCallNoSort(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn) || !seedList()) return state.SkipWithError("no database");
  frmWorkSpace *w = listWindow();
  w->intGetCataDetl(QStringLiteral("BIG"));
  for (auto _ : state) w->spdMarcLine_Click(frmWorkSpace::ColCallNo, 0);
}

void runDeleteWithRecords(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  qint64 from = 6000000000LL;
  for (auto _ : state) {
    state.PauseTiming();
    from += kDeleted;
    if (!run("INSERT INTO workspace (cata_no, resp_wkr, create_date, share_flag) VALUES ('DEL', "
             "'W007', '2000-01-01', '1')") ||
        !cloneRecords(QStringLiteral("DEL"), from, kDeleted))
      return state.SkipWithError("not seeded");
    state.ResumeTiming();
    QString held;
    if (ws::intDeleteWorkSpaceWithRecords(QStringLiteral("DEL"), &held) != 0)
      return state.SkipWithError(qPrintable(QStringLiteral("not deleted: ") + g_strErrText));
  }
  typSelectResult n;
  LIB_DB_Select(QStringLiteral("SELECT count(*) FROM marc WHERE marc_rec_no >= '6000000000' AND "
                               "marc_rec_no < '7000000000'"),
                n);
  if (n.text(0, 0) != QStringLiteral("0")) state.SkipWithError("records left");
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()) * kDeleted, benchmark::Counter::kIsRate);
}

void runExport(benchmark::State &state, const QString &dsn, bool unicode) {
  if (!connectTo(dsn) || !seedList()) return state.SkipWithError("no database");
  QStringList nos;
  for (int i = 0; i < kExported; ++i)
    nos << QStringLiteral("%1").arg(8000000000LL + i, 10, 10, QLatin1Char('0'));
  const QString path = g_dir->filePath(unicode ? "export-u.txt" : "export-g.txt");
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(path);
    state.ResumeTiming();
    ws::WorkSpaceExportResult result;
    if (ws::intExportWorkSpaceRecords(nos, path, unicode, {}, result) != 0 ||
        result.written != kExported)
      return state.SkipWithError("not exported");
  }
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()) * kExported, benchmark::Counter::kIsRate);
}

void registerAll(const char *backend, const QString *dsn) {
  const auto name = [backend](const char *what) { return std::string(what) + "/" + backend; };
  benchmark::RegisterBenchmark(name("chooser_opening_10000_work_spaces_50_workers").c_str(),
                               [dsn](benchmark::State &s) { runChooserOpening(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("add_30000_members_one_transaction").c_str(),
                               [dsn](benchmark::State &s) { runAddMembers(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("window_node_click_list_30000_members").c_str(),
                               [dsn](benchmark::State &s) { runListFill(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("window_call_number_sort_30000").c_str(),
                               [dsn](benchmark::State &s) { runCallNoSort(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("delete_with_records_10000").c_str(),
                               [dsn](benchmark::State &s) { runDeleteWithRecords(s, *dsn); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark(name("export_20000_gbk").c_str(),
                               [dsn](benchmark::State &s) { runExport(s, *dsn, false); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark(name("export_20000_utf16").c_str(),
                               [dsn](benchmark::State &s) { runExport(s, *dsn, true); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
}

// ---------------------------------------------------------------------------
// Filling work spaces

constexpr int kFillRecords = 20000;
constexpr int kNumbers = 100000;
constexpr int kBigCatalogue = 1000000;

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// A record as other libraries send them: ISBN and price, coded data, a
// title with its pinyin, publication, a note, subjects, class and names;
// n varies it.
typMarcRecord sentRecord(int n) {
  typMarcRecord r;
  r.strMarcType = "C";
  r.strLeader = "00026nam0 2200025   450 ";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  static const char *subjects[] = {"图书馆史", "藏书楼", "目录学", "版本学", "校勘学",
                                   "文献学",   "典籍",   "出版史", "古籍整理", "藏书家"};
  static const char *names[] = {"张明", "李华", "王强", "赵丽", "陈静", "刘洋", "孙伟"};
  add("001", QStringLiteral("X%1").arg(n, 8, 10, QChar(u'0')));
  add("010", QStringLiteral("  $a978-7-5013-%1-%2$dCNY%3.00")
                 .arg(n % 10000, 4, 10, QChar(u'0'))
                 .arg(n % 10)
                 .arg(20 + n % 80));
  add("100", "  $a20240101d2024    em y0chiy50      ea");
  add("101", "0 $achi");
  add("102", "  $aCN$b110000");
  add("200", u8("1 $a中国古代图书馆史研究第%1卷$9zhong guo gu dai tu shu guan shi yan jiu$f%2著")
                 .arg(n)
                 .arg(u8(names[n % 7])));
  add("210", u8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", u8("  $a356页$c图$d24cm"));
  add("330", "  $a" + u8("本书系统论述了中国古代藏书楼的发展历程与管理制度。").repeated(6 + n % 6));
  for (int k = 0; k < 5; ++k)
    add("606", u8("0 $a%1$x研究$y中国").arg(u8(subjects[(n + k) % 10])));
  add("690", "  $aG259.29$v5");
  for (int k = 0; k < 3; ++k) add("701", u8(" 0$a%1$4著").arg(u8(names[(n + k) % 7])));
  add("801", " 0$aCN$b100001$c20240101");
  return r;
}

long statusKb(const char *key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(std::strlen(key))).trimmed().split(' ')[0].toLong();
  return -1;
}

struct FillFigures {
  double rate = 0, peakTimes = 0, aboveTimes = 0, progressPerSecond = 0;
  double drawMs = 0, saveMs = 0, restMs = 0;
  int done = 0;
  bool ok = false;
};

class QuietFill final : public ws::MarcFillHost {
 public:
  void events() override { QCoreApplication::processEvents(); }
  bool stopped() override { return false; }
  void progress(const QString &) override {}
  bool goOnAfterBadRecord() override { return true; }
  bool goOnAsGbk(const QString &) override { return true; }
  void summary(const QString &, bool) override {}
  void openLog(const QString &) override {}
};

class QuietNumbers final : public ws::NumberImportHost {
 public:
  void events() override { QCoreApplication::processEvents(); }
  bool cancelled() override { return false; }
  void advance(int) override {}
};

bool connectChild(const QString &dsn) {
  g_strDbName = dsn;
  g_strWorkerNo = QStringLiteral("0001");
  g_arrPath = QVector<QString>(11, g_dir->path() + u'/');
  g_arrPath[4] = g_dir->filePath(QStringLiteral("LOG/"));
  return LIB_DB_Connect() == 0 && intLoadMsgAndSysPara() == 0 && intInitMarcIdxParam() == 0;
}

// In the child: what = 0 the bare save of the file's records, 1 the fill,
// 2 the number import.
FillFigures runFill(int what, const QString &file, const QString &dsn, const QString &name) {
  FillFigures f;
  if (!connectChild(dsn)) {
    std::fprintf(stderr, "cannot connect: %s\n", qPrintable(g_strErrText));
    return f;
  }
  const long before = statusKb("VmRSS:");
  const double size = double(QFile(file).size());
  QElapsedTimer t;
  t.start();
  if (what == 0) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return f;
    while (!in.atEnd()) {
      QByteArray line = in.readLine();
      while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
      if (line.endsWith('\x1D')) line.chop(1);
      if (line.isEmpty()) continue;
      typMarcRecord r;
      if (intParseIso2709Gbk(line.constData(), line.size(), r) != 0) return f;
      r.strMarcType = "C";
      r.strDocType = "01";
      r.strUseFlag = "2";
      r.strMarcNo.clear();
      if (intSaveMarc(r, 0) != 0) return f;
      ++f.done;
    }
  } else if (what == 1) {
    ws::MarcFillRequest req;
    req.name = name;
    req.fileName = file;
    req.docType = "01";
    QuietFill host;
    const ws::MarcFillResult r = ws::intCreateByMarcFile(req, host);
    if (r.outcome != ws::MarcFillResult::Outcome::Done) return f;
    f.done = r.imported;
    f.progressPerSecond = r.progressUpdates / (t.nsecsElapsed() / 1e9);
    f.drawMs = r.drawNs / 1e6;
    f.saveMs = r.saveNs / 1e6;
    f.restMs = r.restNs / 1e6;
  } else {
    if (ws::intCreateWorkSpace(name, {}, false) != 0) return f;
    QuietNumbers host;
    const ws::NumberImportResult r = ws::importMarcNumbers(name, file, host);
    if (r.outcome != ws::NumberImportResult::Outcome::Done) return f;
    f.done = r.inserted;
  }
  f.rate = f.done / (t.nsecsElapsed() / 1e9);
  const long peak = statusKb("VmHWM:");
  f.peakTimes = peak * 1024.0 / size;
  f.aboveTimes = (peak - before) * 1024.0 / size;
  f.ok = true;
  LIB_DB_Disconnect();
  return f;
}

FillFigures inChild(int what, const QString &file, const QString &dsn, const QString &name) {
  int fds[2];
  FillFigures f;
  if (pipe(fds) != 0) return f;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const FillFigures got = runFill(what, file, dsn, name);
    if (write(fds[1], &got, sizeof got) != ssize_t(sizeof got)) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  if (read(fds[0], &f, sizeof f) != ssize_t(sizeof f)) f.ok = false;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return f;
}

void fillFigures(const char *backend, const QString &dsn) {
  const QString marcFile = g_dir->filePath(QStringLiteral("fill.iso"));
  const QString numberFile = g_dir->filePath(QStringLiteral("numbers.txt"));
  if (!QFile::exists(marcFile)) {
    QFile f(marcFile);
    if (!f.open(QIODevice::WriteOnly)) return;
    for (int i = 0; i < kFillRecords; ++i) f.write(gbk::encode(strBuildIso2709(sentRecord(i))) + "\r\n");
    QFile n(numberFile);
    if (!n.open(QIODevice::WriteOnly)) return;
    QByteArray text;
    for (int i = 0; i < kNumbers; ++i) text += QByteArray::number(8000000000LL + i) + "\r\n";
    n.write(text);
  }
  // The bare save on either side of the fill: a loaded machine's speed
  // moves within a run, and the two halves frame it.
  const FillFigures bare1 = inChild(0, marcFile, dsn, {});
  const FillFigures fill = inChild(1, marcFile, dsn, QStringLiteral("FILL%1").arg(getpid()));
  const FillFigures bare2 = inChild(0, marcFile, dsn, {});
  const FillFigures nos = inChild(2, numberFile, dsn, QStringLiteral("NOS%1").arg(getpid()));
  if (!bare1.ok || !bare2.ok || !fill.ok || !nos.ok) {
    std::printf("%s: filling failed (bare %d/%d, fill %d, numbers %d)\n", backend, bare1.ok,
                bare2.ok, fill.ok, nos.ok);
    return;
  }
  FillFigures bare = bare1;
  bare.rate = (bare1.rate + bare2.rate) / 2;
  std::printf(
      "%s MARC-file fill of %d records (%.1f MB): %.0f records/s (draws %.0f ms, saves %.0f ms, "
      "members, workload and logs with the commits %.0f ms); bare save %.0f and %.0f records/s; "
      "fill/bare %.2f; peak memory %.2fx the file (%.2fx above the start; the bare save's "
      "%.2fx); %.1f progress updates/s\n",
      backend, fill.done, QFile(marcFile).size() / 1e6, fill.rate, fill.drawMs, fill.saveMs,
      fill.restMs, bare1.rate, bare2.rate, fill.rate / bare.rate, fill.peakTimes, fill.aboveTimes,
      bare.peakTimes, fill.progressPerSecond);
  std::printf("%s number import of %d numbers: %.0f numbers/s; the bare save's %.0f records/s; "
              "import/bare %.1f\n",
              backend, nos.done, nos.rate, bare.rate, nos.rate / bare.rate);
  std::fflush(stdout);
}

// The first three figures of /proc/loadavg.
QByteArray machineLoad() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return "?";
  return f.readAll().split(' ').mid(0, 3).join(' ');
}

// A catalogue of a million records made by statements of the database
// itself: heads (a third not yet catalogued), one ISBN key each (a tenth
// of them shared by two records), one title key, one data row, copies of
// every second record and call numbers of every fourth.
bool bigCatalogue(bool pg) {
  orvelt::db::Connection *c = LIB_DB_Connection();
  const QString n = QString::number(kBigCatalogue);
  const QString series =
      pg ? QStringLiteral("SELECT i, lpad(i::text, 10, '0') AS no FROM generate_series(1, ") + n +
               QStringLiteral(") i")
         : QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE "
                          "i < ") +
               n + QStringLiteral(") SELECT i, printf('%010d', i) AS no FROM s");
  const QString cat = QStringLiteral("||");
  const QStringList statements{
      "INSERT INTO marc (marc_rec_no, marc_type, marc_use_flag, cata_date) SELECT no, 'C', "
      "CASE WHEN i % 3 = 0 THEN '2' ELSE '3' END, '2024-01-01' FROM (" + series + ") t",
      "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) SELECT no, "
      "'05', '010a', '97875' " + cat + " CAST(CASE WHEN i % 10 = 0 THEN i - 1 ELSE i END AS "
      "VARCHAR(20)) FROM (" + series + ") t",
      "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) SELECT no, "
      "'02', '200a', 'TITLE OF BOOK ' " + cat + " CAST(i AS VARCHAR(20)) FROM (" + series + ") t",
      "INSERT INTO marc_data (marc_rec_no, data_serial, marc01) SELECT no, 0, 'The text of book ' " +
          cat + " CAST(i AS VARCHAR(20)) FROM (" + series + ") t",
      "INSERT INTO indi_acct (prop_no, marc_rec_no) SELECT 'P' " + cat +
          " no, no FROM (" + series + ") t WHERE i % 2 = 0",
      "INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) SELECT 'I24/' " + cat +
          " no, '1', no FROM (" + series + ") t WHERE i % 4 = 1",
      "INSERT INTO order_check (chk_batch_no, marc_rec_no) SELECT 'B1', no FROM (" + series +
          ") t WHERE i % 100 = 3",
  };
  // A statement at a time, each committing by itself, so that SQLite's
  // log is copied back between them.
  for (const QString &st : statements)
    if (!c->execute(st)) {
      std::fprintf(stderr, "catalogue: %s\n", qPrintable(c->lastError().text));
      return false;
    }
  c->execute(QStringLiteral("ANALYZE"));
  return true;
}

void bigCatalogueFigures(const char *backend, const QString &dsn, bool pg) {
  LIB_DB_Disconnect();
  g_current.clear();
  if (!connectChild(dsn)) {
    std::printf("%s: no database for the catalogue of a million records\n", backend);
    return;
  }
  QElapsedTimer t;
  t.start();
  if (!bigCatalogue(pg)) return;
  std::printf("%s catalogue of %d records made in %.1f s\n", backend, kBigCatalogue,
              t.nsecsElapsed() / 1e9);
  for (int entry : {2, 3, 4}) {
    ws::WorkSpaceCreation c;
    c.name = QStringLiteral("BIG%1").arg(entry);
    c.fill = ws::WorkSpaceCreation::Fill::BuiltIn;
    c.builtInEntry = entry;
    t.restart();
    const ws::WorkSpaceCreated r = ws::createWorkSpace(c);
    std::printf("%s built-in query %d over %d records: %.2f s, %lld members%s\n", backend, entry,
                kBigCatalogue, t.nsecsElapsed() / 1e9, qlonglong(r.members),
                r.outcome == ws::WorkSpaceCreated::Outcome::Created ? "" : " (failed)");
  }
  // The creation dialog's template completed over the whole catalogue,
  // twice: its million numbers read and stored as members. The load of
  // the machine is printed beside each run.
  for (int k = 1; k <= 2; ++k) {
    ws::WorkSpaceCreation c;
    c.name = QStringLiteral("TYPED%1").arg(k);
    c.fill = ws::WorkSpaceCreation::Fill::Typed;
    c.statement = u8("INSERT INTO workspace_detl(cata_no,marc_rec_no)\r\n(SELECT DISTINCT "
                     "'工作区', marc_rec_no\r\nFROM marc);\r\n");
    const QByteArray load = machineLoad();
    t.restart();
    const ws::WorkSpaceCreated r = ws::createWorkSpace(c);
    std::printf("%s typed statement over %d records: %.2f s, %lld members%s (load %s)\n", backend,
                kBigCatalogue, t.nsecsElapsed() / 1e9, qlonglong(r.members),
                r.outcome == ws::WorkSpaceCreated::Outcome::Created ? "" : " (failed)",
                load.constData());
    std::fflush(stdout);
  }
  ws::intCreateWorkSpace(QStringLiteral("BIGV"), {}, false);
  const struct {
    ws::ConditionScope scope;
    const char *value, *what;
  } values[] = {{ws::ConditionScope::Title, "book+99999", "title"},
                {ws::ConditionScope::AllData, "book 77777", "whole-text"}};
  for (const auto &v : values) {
    qint64 added = 0;
    t.restart();
    const int rc = ws::intAddMembersByCondition(QStringLiteral("BIGV"), v.scope, v.value, &added);
    std::printf("%s %s value over %d rows: %.2f s, %lld members%s\n", backend, v.what,
                kBigCatalogue, t.nsecsElapsed() / 1e9, qlonglong(added), rc == 0 ? "" : " (failed)");
  }
  std::fflush(stdout);
  LIB_DB_Disconnect();
  // The catalogue takes room; it goes as soon as it is measured.
  if (!pg)
    for (const char *end : {"", "-wal", "-shm"})
      QFile::remove(QString(dsn).remove(QStringLiteral("sqlite:")) + QLatin1String(end));
}

}  // namespace


// --- batch changes -------------------------------------------------------------

class CountingHost final : public ws::BatchHost {
 public:
  int updates = 0;
  void begin(int) override {}
  void events() override { QCoreApplication::processEvents(); }
  bool cancelled() override { return false; }
  void progress(int, int, int) override { ++updates; }
  void end() override {}
};

double seconds(const QElapsedTimer &t) {
  return double(t.nsecsElapsed()) / 1e9;
}

// The bare save of n records (mode 0, each a new record): records/s.
double bareSave(int n, int offset) {
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < n; ++i) {
    typMarcRecord r = sentRecord(offset + i);
    r.intKind = MarcKindBiblio;
    r.strDocType = QStringLiteral("01");
    r.strUseFlag = QStringLiteral("3");
    if (intSaveMarc(r, 0) != 0) return 0;
  }
  return n / seconds(t);
}

struct JobFigure {
  double rate = 0, updatesPerSecond = 0;
  double bareRate = 0;  // the bare save between its slices
  int saved = 0;
};

// The job over the records in slices of 500, each slice followed by the
// bare save of a third as many new records (numbered from *offset on), so
// that the job and the bare save meet the same load of the machine, which
// moves a great deal over a run: records/s of each over its own slices.
// The progress counted as a whole run gives it (the last report of each
// slice but the last left out).
JobFigure timeJob(const QStringList &nos, std::function<bool(typMarcRecord &)> change,
                  int *offset) {
  constexpr qsizetype kSlice = 500;
  ws::BatchJob job;
  job.title = QStringLiteral("bench");
  job.change = std::move(change);
  job.saveUnchanged = true;
  JobFigure f;
  double jobSeconds = 0, bareSeconds = 0;
  int updates = 0, bare = 0;
  for (qsizetype from = 0; from < nos.size(); from += kSlice) {
    const QStringList slice = nos.mid(from, kSlice);
    CountingHost host;
    QElapsedTimer t;
    t.start();
    f.saved += ws::runBatchJob(slice, job, host).saved;
    jobSeconds += seconds(t);
    updates += host.updates - (from + kSlice < nos.size() ? 1 : 0);
    const int k = int(qMax<qsizetype>(1, slice.size() / 3));
    t.restart();
    if (bareSave(k, *offset) <= 0) return {};
    bareSeconds += seconds(t);
    *offset += k;
    bare += k;
  }
  f.rate = nos.size() / jobSeconds;
  f.updatesPerSecond = updates / jobSeconds;
  f.bareRate = bare / bareSeconds;
  return f;
}

// The plan of a statement, its lines joined.
QString planOf(const QString &sql) {
  typSelectResult r;
  const QString explain = pg() ? "EXPLAIN " + sql : "EXPLAIN QUERY PLAN " + sql;
  // EXPLAIN of a write on PostgreSQL runs nothing.
  if (LIB_DB_Select(explain, r) != 0) return "(no plan: " + g_strErrText + ")";
  QStringList lines;
  const int col = pg() ? 0 : r.intFieldCount - 1;
  for (int i = 0; i < r.lngRecordCount; ++i) lines << r.text(col, i).trimmed();
  return lines.join(QStringLiteral(" / "));
}

void batchFigures(const char *backend, const QString &dsn) {
  const int n = qEnvironmentVariableIntValue("ORVELT_BENCH_BATCH_RECORDS") > 0
                    ? qEnvironmentVariableIntValue("ORVELT_BENCH_BATCH_RECORDS")
                    : 10000;
  const int members = 2 * n;
  if (!connectChild(dsn)) {
    std::printf("%s: batch figures not measured: %s\n", backend, qPrintable(g_strErrText));
    return;
  }
  g_current = dsn;
  // The records the jobs change, each with its 606, 701 $4 and 200 $a.
  const double bare1 = bareSave(n, 0);
  if (!run("INSERT INTO workspace (cata_no, resp_wkr, create_date, share_flag) VALUES ('JOB', "
           "'0001', '2000-01-01', '1')") ||
      !run("INSERT INTO workspace_detl (cata_no, marc_rec_no) SELECT 'JOB', marc_rec_no FROM marc"))
    return;
  QStringList nos;
  if (ws::intWorkSpaceMemberNos(QStringLiteral("JOB"), nos) != 0 || nos.size() != n) return;
  int offset = n;
  const JobFigure field = timeJob(
      nos, [](typMarcRecord &r) { return ws::blnDeleteFieldsOf(r, "606"); }, &offset);
  const JobFigure sub = timeJob(
      nos, [](typMarcRecord &r) { return ws::blnDeleteSubFieldsOf(r, "2009"); }, &offset);
  const ws::SubFieldReplacement in{QStringLiteral("200a"), u8("中国"), u8("中华"), false};
  const JobFigure rep = timeJob(
      nos, [in](typMarcRecord &r) { return ws::intReplaceSubFieldIn(r, in) > 0; }, &offset);
  if (field.saved != n || sub.saved != n || rep.saved != n) {
    std::printf("%s batch jobs: not every record saved\n", backend);
    return;
  }
  std::printf(
      "%s batch jobs over %d records, stored first at %.0f records/s (records/s beside "
      "the bare save between the job's slices, and the share of it): field deletion %.0f "
      "against %.0f (%.2f), subfield deletion %.0f against %.0f (%.2f), replacement %.0f "
      "against %.0f (%.2f); progress updates/s %.1f, %.1f, %.1f\n",
      backend, n, bare1, field.rate, field.bareRate, field.rate / field.bareRate, sub.rate,
      sub.bareRate, sub.rate / sub.bareRate, rep.rate, rep.bareRate, rep.rate / rep.bareRate,
      field.updatesPerSecond, sub.updatesPerSecond, rep.updatesPerSecond);
  std::fflush(stdout);

  // The withdrawal and the head change over twice as many members, each
  // with a copy and a circulation copy and a second data row.
  if (!run("INSERT INTO workspace (cata_no, resp_wkr, create_date, share_flag) VALUES ('OFF', "
           "'0001', '2000-01-01', '1')") ||
      !cloneRecords(QStringLiteral("OFF"), 8500000000LL, members))
    return;
  // The rest of the catalogue, eight times as large, in a work space of
  // its own: the plans then choose between the indexes and a scan.
  if (!run("INSERT INTO workspace (cata_no, resp_wkr, create_date, share_flag) VALUES ('REST', "
           "'0001', '2000-01-01', '1')") ||
      !cloneRecords(QStringLiteral("REST"), 8600000000LL, 8 * members))
    return;
  for (const qint64 from : {8500000000LL, 8600000000LL}) {
    const int count = from == 8500000000LL ? members : 8 * members;
    const QString no = numberOf(from);
    if (!run(numbersCte(count) +
             "INSERT INTO indi_acct (marc_rec_no, prop_no, book_stat_code, dis_location, "
             "location, remark) SELECT " + no + ", 'P' || " + no +
             ", '41', '01001', '01001', 'old' FROM n") ||
        !run(numbersCte(count) +
             "INSERT INTO item (prop_no, marc_rec_no, book_stat_code, location) SELECT 'P' || " +
             no + ", " + no + ", '41', '01001' FROM n") ||
        !run(numbersCte(count) +
             "INSERT INTO marc_data (marc_rec_no, data_serial, marc01) SELECT " + no +
             ", 1, 'x' FROM n"))
      return;
  }
  if (pg()) run("ANALYZE");
  QElapsedTimer t;
  t.start();
  ws::MarcInfoChange change;
  change.useFlag = QStringLiteral("4");
  if (ws::intChangeWorkSpaceMarcInfo(QStringLiteral("OFF"), change) != 0) return;
  const double infoMs = seconds(t) * 1000;
  WithdrawSettings set;
  set.location = QStringLiteral("99001");
  set.status = QStringLiteral("42");
  set.isbn = true;
  set.blank = true;
  t.restart();
  if (ws::intWithdrawWorkSpace(QStringLiteral("OFF"), set, QStringLiteral("2026-01-02"),
                               QStringLiteral("03:04:05")) != 0) {
    std::printf("%s withdrawal failed: %s\n", backend, qPrintable(g_strErrText));
    return;
  }
  const double offMs = seconds(t) * 1000;
  std::printf("%s MARC-information change of %d members: %.0f ms; withdrawal of %d members with "
              "every setting on: %.0f ms\n",
              backend, members, infoMs, members, offMs);
  const QString w = QStringLiteral(" WHERE marc_rec_no IN (SELECT marc_rec_no FROM workspace_detl "
                                   "WHERE cata_no = 'OFF')");
  for (const QString &sql :
       {"UPDATE indi_acct SET dis_location = '1'" + w, "UPDATE item SET location = '1'" + w,
        "DELETE FROM marc_idx" + w, "DELETE FROM marc_data" + w})
    std::printf("  %s: %s\n", qPrintable(sql.section(u' ', 0, 2)), qPrintable(planOf(sql)));
  std::fflush(stdout);
  LIB_DB_Disconnect();
  g_current.clear();
}

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  g_dir = &dir;
  // A settings store of the run's own, not the user's.
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  SilentPrompter prompter;
  orvelt::setPrompter(&prompter);
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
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
    pgName = QStringLiteral("orvelt_bench_workspace_%1").arg(QCoreApplication::applicationPid());
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    registerAll("PostgreSQL", &g_pgDsn);
  }
  if (qEnvironmentVariable("ORVELT_BENCH_BATCH") != u"0") {
    batchFigures("SQLite", QStringLiteral("sqlite:") + dir.filePath("batch.db"));
    if (admin) {
      admin->execute(QStringLiteral("CREATE DATABASE %1_batch TEMPLATE template0 ENCODING 'UTF8' "
                                    "LC_COLLATE 'C' LC_CTYPE 'C'")
                         .arg(pgName));
      batchFigures("PostgreSQL", g_pgDsn + QStringLiteral("_batch"));
      admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1_batch WITH (FORCE)").arg(pgName));
    }
  }
  const QString fills = qEnvironmentVariable("ORVELT_BENCH_FILL");
  const bool big = fills != u"fill";
  const bool small = fills != u"big";
  if (fills != u"0") {
    if (small) fillFigures("SQLite", QStringLiteral("sqlite:") + dir.filePath("fill.db"));
    if (big) bigCatalogueFigures("SQLite", QStringLiteral("sqlite:") + dir.filePath("big.db"), false);
    if (admin) {
      for (const char *suffix : {"_fill", "_big"})
        admin->execute(QStringLiteral("CREATE DATABASE %1%2 TEMPLATE template0 ENCODING 'UTF8' "
                                      "LC_COLLATE 'C' LC_CTYPE 'C'")
                           .arg(pgName, QLatin1String(suffix)));
      if (small) fillFigures("PostgreSQL", g_pgDsn + QStringLiteral("_fill"));
      if (big) bigCatalogueFigures("PostgreSQL", g_pgDsn + QStringLiteral("_big"), true);
      admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1_big WITH (FORCE)").arg(pgName));
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  delete g_listWindow;
  frmWorkSpaceSel::unload();
  LIB_DB_Disconnect();
  if (admin)
    for (const char *suffix : {"", "_fill", "_big"})
      admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1%2 WITH (FORCE)")
                         .arg(pgName, QLatin1String(suffix)));
  benchmark::Shutdown();
  return 0;
}
