// The location choosers and the location order over 2,000 locations in 50
// groups: the multiple chooser's opening (the four reads and the first
// tree), a regrouping with 200 locations checked, one keystroke in the
// single chooser's search, and a save of a worker's order of 500
// locations in one transaction. SQLite runs on a temporary file;
// PostgreSQL on a database made in the cluster ORVELT_TEST_PG names, when
// it is set.

#include "batches/core/locationorder.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/locationlist.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/ui/frmmultiselectloca.h"
#include "common/ui/frmselectloca.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Each backend gets the same four benchmarks, bound to a pointer to its connection string. A
// benchmark first calls connectTo, which switches the program's global connection and fills the
// tables only when the backend changes, then drives the real forms or the save routine. main sets
// the silent prompter and the strings before it registers anything, and drops the PostgreSQL
// database after the last benchmark. The benchmarks of one backend must stay together: coming back
// to a filled database would insert the same rows again.
constexpr int kLocations = 2000;
constexpr int kGroups = 50;
constexpr int kChecked = 200;
constexpr int kSaved = 500;

QString g_sqliteDsn;
QString g_pgDsn;
// The string of the connection now open, empty until the first one succeeds.
QString g_current;

// Answers every prompt at once, so no dialog can stall a run that nobody watches. Yes-or-no style
// questions get their default; requests for text come back as cancelled, with ok false.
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

// The fixed width makes text order equal number order: 7 gives L00007, 1999 gives L01999.
QString code(int i) {
  return QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0'));
}

bool run(const QString &sql) {
  if (LIB_DB_Execute(sql) >= 0) return true;
  // Cut to 300 characters because the fill's inserts carry up to 250 rows each.
  std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(g_strErrText), qPrintable(sql.left(300)));
  return false;
}

// Names from a handful of beginnings, so that the search's prefixes match
// a share of the list.
QString name(int i) {
  static const char *const heads[] = {"图书", "期刊", "中文", "外文", "特藏", "报纸", "古籍", "样本"};
  // Every eighth location shares a beginning, 250 of the 2,000 for each; 10 gives 中文阅览室10.
  return QString::fromUtf8(heads[i % 8]) + QString::fromUtf8("阅览室") + QString::number(i);
}

bool connectTo(const QString &dsn) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_current = dsn;
  g_strWorkerNo = QStringLiteral("W1");
  DbTransaction tx;
  // Both order tables are emptied first, so they hold only what this fill and the later saves put
  // in.
  if (!run(QStringLiteral("DELETE FROM location_sort")) ||
      !run(QStringLiteral("DELETE FROM location_sort_wkr")))
    return false;
  for (int g = 0; g < kGroups; ++g)
    if (!run(QStringLiteral("INSERT INTO loca_group VALUES ('G%1', '%2', '1')")
                 .arg(g)
                 .arg(QString::fromUtf8("分组") + QString::number(g))))
      return false;
  QStringList locations, order;
  for (int i = 0; i < kLocations; ++i) {
    // Location 7 becomes L00007, 样本阅览室7, property 2, group G7, branch 02. Each group receives 40
    // locations.
    locations << QStringLiteral("('%1', '%2', '%3', '1', 'G%4', '0%5')")
                     .arg(code(i), name(i))
                     .arg(1 + i % 3)
                     .arg(i % kGroups)
                     .arg(1 + i % 2);
    order << QStringLiteral("(1, '%1', %2)").arg(code(i)).arg(i);
    // Rows go in batches of 250, eight inserts for each table; the second condition flushes a last
    // batch that is not full.
    if (locations.size() == 250 || i + 1 == kLocations) {
      if (!run(QStringLiteral("INSERT INTO location_lst (location, location_name, "
                              "location_property, loca_use, group_id, branch_id) VALUES ") +
               locations.join(u',')) ||
          !run(QStringLiteral("INSERT INTO location_sort (oper_type, location, sequence) VALUES ") +
               order.join(u',')))
        return false;
      locations.clear();
      order.clear();
    }
  }
  // The base codes are loaded only once the commit has succeeded.
  return tx.commit() == 0 && intLoadBaseCodes() == 0;
}

void runChooserOpening(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  for (auto _ : state) {
    frmMultiSelectLoca c;
    c.show();
    // Shows beside the timing how many locations the chooser really held.
    state.counters["offered"] = c.data().arrLoca.lngRecordCount;
    c.reject();
  }
}

void runRegrouping(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  QStringList checked;
  // Steps of 7 end at 1393, inside the 2,000, and spread the checks evenly, four in each of the 50
  // groups.
  for (int i = 0; i < kChecked; ++i) checked << code(i * 7);
  frmMultiSelectLoca c;
  // Set before show, so the chooser opens with these locations already given.
  c.strLocaList = orvelt::strFormatLocaList(checked);
  c.show();
  // The index flips between 1 and 0, because setting a button that is already checked emits no
  // toggle and would time nothing.
  int next = 1;
  // The option's toggle regroups, as the click does.
  for (auto _ : state) {
    c.optGroup[size_t(next)]->setChecked(true);
    next = 1 - next;
  }
  // The list may come back in another order, so a different string is still accepted when it holds
  // 200 entries.
  if (c.strLocaList != orvelt::strFormatLocaList(checked) &&
      orvelt::arrParseLocaList(c.strLocaList).size() != kChecked)
    state.SkipWithError("the checks did not survive");
  c.reject();
}

void runKeystroke(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  frmSelectLoca c;
  c.show();
  c.sstMode->setCurrentIndex(1);
  // By initials: t, ts, tsy, then back, as someone types and corrects.
  const QStringList texts{"t", "ts", "tsy", "ts"};
  int i = 0;
  for (auto _ : state) c.txtSearchCont->setText(texts[i++ % texts.size()]);
  c.reject();
}

void runOrderSave(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  QStringList codes;
  // Runs from L01999 down to L00502 in steps of 3: 500 distinct codes in the reverse of the order
  // the fill stored.
  for (int i = 0; i < kSaved; ++i) codes << code(kLocations - 1 - i * 3);
  for (auto _ : state)
    if (orvelt::batches::intSaveLocationSortWkr(1, codes) != 0)
      return state.SkipWithError("the order was not saved");
  typSelectResult n;
  // Every pass saves the same 500 codes, so exactly 500 rows at the end also shows that a save
  // replaces the worker's earlier order and does not add to it.
  LIB_DB_Select(QStringLiteral("SELECT count(*) FROM location_sort_wkr WHERE wkr_no = 'W1'"), n);
  if (n.text(0, 0) != QString::number(kSaved)) state.SkipWithError("the rows were not stored");
  state.counters["user locations"] = g_arrUserLocation.lngRecordCount;
}

// The string is read through the pointer when the benchmark runs, so it must outlive registration;
// the callers pass globals.
void registerAll(const char *backend, const QString *dsn) {
  const auto named = [backend](const char *what) { return std::string(what) + "/" + backend; };
  benchmark::RegisterBenchmark(named("multiple_chooser_opening_2000_locations_50_groups").c_str(),
                               [dsn](benchmark::State &s) { runChooserOpening(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(named("regrouping_2000_locations_200_checked").c_str(),
                               [dsn](benchmark::State &s) { runRegrouping(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(named("search_keystroke_2000_locations").c_str(),
                               [dsn](benchmark::State &s) { runKeystroke(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(named("worker_order_save_500").c_str(),
                               [dsn](benchmark::State &s) { runOrderSave(s, *dsn); })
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
  // Must stay alive until the benchmarks are done, as setPrompter is handed its address.
  SilentPrompter prompter;
  orvelt::setPrompter(&prompter);
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  registerAll("SQLite", &g_sqliteDsn);

  // Stays open for the whole run, since PostgreSQL will not drop a database from a connection to
  // that same database.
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
    // The process number keeps runs that share a cluster from using the same database.
    pgName = QStringLiteral("orvelt_bench_locations_%1").arg(QCoreApplication::applicationPid());
    // PostgreSQL accepts an encoding and locale other than the template's only from template0. The
    // C locale compares text by bytes, whatever the cluster's own default.
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    // The name is appended as another key=value pair, so ORVELT_TEST_PG has to be in that form.
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    registerAll("PostgreSQL", &g_pgDsn);
  }
  benchmark::RunSpecifiedBenchmarks();
  // The program's own connection is closed before the drop; FORCE ends sessions that may still be
  // attached.
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
