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

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"
#include "marc/hitlist.h"
#include "marc/marcsave.h"
#include "marc/marccodec.h"
#include "platform/ui/ogrid.h"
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

#include <cstdio>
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

}  // namespace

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
  benchmark::RunSpecifiedBenchmarks();
  delete g_listWindow;
  frmWorkSpaceSel::unload();
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
