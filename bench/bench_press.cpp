// The publisher list over 20,000 rows: the load and fill of the list
// window, a header sort by name, and one step of a search by name that
// finds the next hit near the end. SQLite runs on a temporary file;
// PostgreSQL on a database made in the cluster ORVELT_TEST_PG names, when it
// is set.

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/messages.h"
#include "options/frmpress.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 20000;

QString g_sqliteDsn;
QString g_pgDsn;
QString g_current;

// Every message box answered at once: a search that finds nothing asks.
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

bool connectTo(const QString &dsn) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_current = dsn;
  LIB_DB_BeginTrans();
  QStringList batch;
  for (int i = 0; i < kRows; ++i) {
    // Codes of a few hundred groups, several publishers to a code.
    batch << QStringLiteral(
                 "('7-%1', '出版社%2', '北京', '100000', '010-1', '010-2', "
                 "'ftp://p', 'http://p', 'p@x', '地址', '2024-01-01', 'CN', '110000', "
                 "'说明')")
                 .arg(i / 3, 5, 10, QLatin1Char('0'))
                 .arg((i * 7919) % kRows, 5, 10, QLatin1Char('0'));
    if (batch.size() == 500 || i + 1 == kRows) {
      if (LIB_DB_Execute(QStringLiteral("INSERT INTO press VALUES ") + batch.join(u',')) < 0) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(g_strErrText));
        return false;
      }
      batch.clear();
    }
  }
  return LIB_DB_CommitTrans() >= 0;
}

void runLoad(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  frmPress w;
  w.resize(900, 600);
  w.show();
  for (auto _ : state) {
    w.Form_Load();
    QApplication::processEvents();
  }
  state.counters["rows"] = w.pressRows().lngRecordCount;
}

void runSort(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  frmPress w;
  w.resize(900, 600);
  w.show();
  w.Form_Load();
  for (auto _ : state) {
    state.PauseTiming();
    w.spdPress_HeaderClick(1);  // by code again: each sort starts alike
    QApplication::processEvents();
    state.ResumeTiming();
    w.spdPress_HeaderClick(2);
    QApplication::processEvents();
  }
}

void runSearch(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  frmPress w;
  w.resize(900, 600);
  w.show();
  w.Form_Load();
  w.cmbSearch->setCurrentIndex(1);
  for (auto _ : state) {
    // A name near the end of the list by code, typed anew so that the step
    // starts at row 1 and reads most rows.
    w.txtInputCode->clear();
    w.txtInputCode->setText(
        QStringLiteral("出版社%1").arg((kRows - 2) * 7919 % kRows, 5, 10, QLatin1Char('0')));
    w.cmdSearch_Click();
    QApplication::processEvents();
  }
  state.counters["row"] = w.currentRow();
}

void registerAll(const char *backend, const QString *dsn) {
  const auto name = [backend](const char *what) { return std::string(what) + "/" + backend; };
  benchmark::RegisterBenchmark(name("load_and_fill_20000_rows").c_str(), [dsn](
                                                                             benchmark::State &s) {
    runLoad(s, *dsn);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("header_sort_by_name_20000_rows").c_str(),
                               [dsn](benchmark::State &s) { runSort(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("search_step_by_name_20000_rows").c_str(),
                               [dsn](benchmark::State &s) { runSearch(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  SilentPrompter prompter;
  orvelt::setPrompter(&prompter);
  QTemporaryDir dir;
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
    pgName = QStringLiteral("orvelt_bench_press_%1").arg(QCoreApplication::applicationPid());
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    registerAll("PostgreSQL", &g_pgDsn);
  }
  benchmark::RunSpecifiedBenchmarks();
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
