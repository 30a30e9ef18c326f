// The work-space chooser opening over 10,000 work spaces of 50 workers
// (the owners, the logged-in worker's recent names, the remembered name
// looked up), and 30,000 members added to a work space in one
// transaction. SQLite runs on a temporary file; PostgreSQL on a database
// made in the cluster ORVELT_TEST_PG names, when it is set.

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"
#include "workspace/core/workspacestore.h"
#include "workspace/frmworkspacesel.h"

#include <QApplication>
#include <QDate>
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

void registerAll(const char *backend, const QString *dsn) {
  const auto name = [backend](const char *what) { return std::string(what) + "/" + backend; };
  benchmark::RegisterBenchmark(name("chooser_opening_10000_work_spaces_50_workers").c_str(),
                               [dsn](benchmark::State &s) { runChooserOpening(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("add_30000_members_one_transaction").c_str(),
                               [dsn](benchmark::State &s) { runAddMembers(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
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
  frmWorkSpaceSel::unload();
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
