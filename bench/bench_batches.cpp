// Batches of copies on SQLite and PostgreSQL (when ORVELT_TEST_PG names a
// cluster), over 2,000 documents (1,000 hand-over documents and 1,000
// retrospective batches) and 200,000 copies:
// - the statistics of one row of each kind, with and without the
//   (move_batch, chk_batch_no) index of the copies;
// - "显示所有信息" over 200 hand-over documents: the longest stretch between
//   two yields is reported as a counter;
// - the archive moving 100 documents of 500 rows in all (and back, untimed);
// - the gap walk over a range of 1,000,000 serials with 100,000 gaps beside
//   a plain merge (std::set_difference) of the same data in memory.

#include "batches/batchwindow.h"
#include "batches/core/copybatches.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/session.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"
#include "platform/ui/ogrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

namespace bt = orvelt::batches;

namespace {

// Document numbers carry four digits (H0000 to H0999), so this can't go above 10,000: lpad on
// PostgreSQL cuts longer text to the width, and 10000 would become 1000.
constexpr int kDocs = 1000;         // of each kind
// Times the 5 copies per row this must equal kCopiesPerDoc, because the seeding derives a copy's
// row as i / 5 and its document as i / kCopiesPerDoc separately.
constexpr int kRecordsPerDoc = 20;  // hand-over: 20 records, 5 copies each
constexpr int kCopiesPerDoc = 100;
constexpr int kRecords = 20000;

// The benchmarks get the addresses of these strings and read them when they run, so they must
// outlive main's registration phase.
QString g_sqliteDsn;
QString g_pgDsn;
// DSN of the last connection that succeeded. pg() derives the SQL dialect from it.
QString g_current;

// Answers each prompt at once with its default, since nobody can close a dialog on the offscreen
// platform. A text prompt counts as cancelled (ok is false), although the initial text comes back.
class SilentPrompter final : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override { return r.defaultAnswer; }
  QString askText(const QString &, const QString &, const QString &initial, bool *ok) override {
    *ok = false;
    return initial;
  }
};

bool pg() {
  return !g_current.startsWith(QLatin1String("sqlite:"));
}

// Prints the start of the failing statement with the error text. setIndex() and the ANALYZE calls
// ignore the result, so there a failure shows on stderr alone.
bool run(const QString &sql) {
  if (LIB_DB_Execute(sql) >= 0) return true;
  std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(160)), qPrintable(g_strErrText));
  return false;
}

// Opens a statement with a table n holding i = 0 .. n - 1. For n = 3 the recursion adds a row
// while i < 2, giving 0, 1, 2. Values below 1 still give the single row 0.
QString numbers(int n) {
  return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                        "%1) ")
      .arg(n - 1);
}

// SQL that pads an integer expression with zeros to the width in the current dialect. The SQLite
// format is joined with + because QString::arg would take the %01 in %010d for a place marker.
QString padded(const QString &e, int width) {
  return pg() ? QStringLiteral("lpad((%1)::text, %2, '0')").arg(e).arg(width)
              : "printf('%0" + QString::number(width) + "d', " + e + ")";
}

// Tells whether the database in g_current was filled completely; g_current alone can't, as it is
// set before the filling starts.
bool g_seeded = false;

// Holds one connection at a time and seeds after each change of DSN. Registration puts the SQLite
// benchmarks before the PostgreSQL ones, so in that order each database is filled once. A failed
// seeding isn't retried for the same DSN.
bool connectTo(const QString &dsn) {
  if (g_current == dsn) return g_seeded;
  g_seeded = false;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0 || intLoadBaseCodes() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  // Must come before the inserts are built: padded() asks pg(), which would otherwise still see
  // the previous backend.
  g_current = dsn;
  g_strWorkerNo = QStringLiteral("0001");
  const QString today = varGetSysValue(1).toString();
  const QString perDoc = QString::number(kRecordsPerDoc);
  // The integer divisions keep rows and copies in step. Copy 137 gets record 137 / 5 = 27,
  // document H0001 and acceptance batch C1; row 27 of transfer_doc has the same record, 27 / 20 =
  // 1 and so the same document and batch. In the retrospective batches the factor 7 sets the
  // records of neighbouring copies seven apart, so the 100 copies of a batch belong to 100
  // records.
  DbTransaction tx;
  // Records; hand-over rows H0000..H0999 (20 records each, acceptance batch
  // per document); their copies (5 per row); retrospective batches
  // R0000..R0999 with 100 copies each, no acceptance batch.
  if (!run(numbers(kRecords) + "INSERT INTO marc (marc_rec_no, marc_use_flag, cata_oper) SELECT " +
           padded("i", 10) + ", CASE WHEN i % 3 = 0 THEN '2' ELSE '4' END, 'W' || (i % 7) FROM n") ||
      !run(numbers(kDocs * kRecordsPerDoc) +
           "INSERT INTO transfer_doc (move_batch, marc_rec_no, chk_batch_no, send_cata_date, "
           "copys, store_flag) SELECT 'H' || " + padded("i / " + perDoc, 4) + ", " +
           padded("i % " + QString::number(kRecords), 10) + ", 'C' || (i / " + perDoc + "), '" +
           today + "', 5, '0' FROM n") ||
      !run(numbers(kDocs * kCopiesPerDoc) +
           "INSERT INTO indi_acct (prop_no, marc_rec_no, move_batch, chk_batch_no, location, "
           "price, check_time) SELECT 'H' || " + padded("i", 7) + ", " +
           padded("(i / 5) % " + QString::number(kRecords), 10) + ", 'H' || " +
           padded("i / " + QString::number(kCopiesPerDoc), 4) + ", 'C' || (i / " +
           QString::number(kCopiesPerDoc) + "), '01001', 12.5, '" + today + "' FROM n") ||
      !run(numbers(kDocs) + "INSERT INTO move_batch_lst (move_batch, create_date) SELECT 'R' || " +
           padded("i", 4) + ", '" + today + "' FROM n") ||
      !run(numbers(kDocs * kCopiesPerDoc) +
           "INSERT INTO indi_acct (prop_no, marc_rec_no, move_batch, chk_batch_no, location, "
           "price, in_date) SELECT 'R' || " + padded("i", 7) + ", " +
           padded("(i * 7) % " + QString::number(kRecords), 10) + ", 'R' || " +
           padded("i / " + QString::number(kCopiesPerDoc), 4) + ", NULL, '01001', 20, '" +
           today + "' FROM n"))
    return false;
  if (tx.commit() != 0) return false;
  // Gives the query planner statistics of the filled tables; without them its choice of index
  // would rest on defaults.
  run(QStringLiteral("ANALYZE"));
  g_seeded = true;
  return true;
}

// Drops first in both cases, so the create can't meet an existing index. Statistics are renewed
// because the planner's choices depend on them.
void setIndex(bool on) {
  run(QStringLiteral("DROP INDEX IF EXISTS indi_acct_move_chk_idx"));
  if (on) run(QStringLiteral("CREATE INDEX indi_acct_move_chk_idx ON indi_acct (move_batch, chk_batch_no)"));
  run(QStringLiteral("ANALYZE"));
}

// The index is switched before the loop and so isn't timed. The library may call this several
// times while it looks for an iteration count, and each call sets the index up again.
void runStats(benchmark::State &state, const QString *dsn, bt::BatchKind kind, bool index) {
  if (!connectTo(*dsn)) return state.SkipWithError("no database");
  setIndex(index);
  int i = 0;
  bt::BatchStats s;
  for (auto _ : state) {
    // 37 has no common factor with 1000, so the names run H0000, H0037, H0074 and so on through
    // the whole thousand before one repeats.
    const QString name = QStringLiteral("%1%2")
                             .arg(QChar(kind == bt::BatchKind::HandOver ? u'H' : u'R'))
                             .arg((i++ * 37) % kDocs, 4, 10, QLatin1Char('0'));
    if (bt::intBatchStats(kind, name, s) != 0) return state.SkipWithError("stats failed");
  }
  // Figures of the last batch read; the seeding gives the batches of a kind the same size.
  state.counters["copies"] = double(s.copies);
  state.counters["records"] = double(s.records);
  // The show-all and archive benchmarks registered after these are meant to run with the index in
  // place.
  setIndex(true);
}

void runShowAll(benchmark::State &state, const QString *dsn) {
  if (!connectTo(*dsn)) return state.SkipWithError("no database");
  frmTransferDoc w;
  w.optTimeLimit[0]->setChecked(true);
  w.txtBatch->setText(QStringLiteral("H0"));
  if (w.intListBatches() != 0) return state.SkipWithError("no listing");
  // Row 0 is the heading, so 201 rows leave 200 documents. A shorter listing stays as it is.
  w.spdList->setRows(std::min(w.spdList->rows(), 201));
  qint64 longest = 0;
  QElapsedTimer since;
  // The first call finds the timer invalid and only starts it, so the time before the first row
  // isn't counted.
  w.afterShowInfoRow = [&](int) {
    if (since.isValid()) longest = std::max(longest, since.nsecsElapsed());
    since.restart();
  };
  for (auto _ : state) {
    // Keeps the pause between two iterations from being taken for a stretch between rows.
    since.invalidate();
    w.cmdShowInfo_Click();
  }
  state.counters["rows"] = w.spdList->rows() - 1;
  state.counters["longest_ms"] = double(longest) / 1e6;
}

void runArchive(benchmark::State &state, const QString *dsn) {
  if (!connectTo(*dsn)) return state.SkipWithError("no database");
  // 100 documents of 5 rows each: 500 rows.
  run(QStringLiteral("DELETE FROM transfer_doc WHERE move_batch LIKE 'A%'"));
  run(QStringLiteral("DELETE FROM transfer_doc_bak WHERE move_batch LIKE 'A%'"));
  // Row i goes to document i / 5, so rows 495 to 499 form A099, the last of the names listed
  // below.
  run(numbers(500) + "INSERT INTO transfer_doc (move_batch, marc_rec_no, chk_batch_no, copys) "
                     "SELECT 'A' || " + padded("i / 5", 3) + ", " + padded("i", 10) + ", 'CA', 1 FROM n");
  QStringList names;
  for (int d = 0; d < 100; ++d) names << QStringLiteral("A%1").arg(d, 3, 10, QLatin1Char('0'));
  bool failed = false;
  for (auto _ : state) {
    if (bt::intMoveDocuments(bt::ArchiveDirection::Archive, names, &failed) != 100)
      return state.SkipWithError("not moved");
    // Moving the documents back lets the next iteration find the same 100 in the source table. The
    // pause keeps this out of the figure.
    state.PauseTiming();
    bt::intMoveDocuments(bt::ArchiveDirection::Restore, names, &failed);
    state.ResumeTiming();
  }
  state.counters["docs/s"] =
      benchmark::Counter(double(state.iterations()) * 100, benchmark::Counter::kIsRate);
}

// A range of 1,000,000 with every tenth serial missing.
const QStringList &existing() {
  // Built once, on first use, and shared by both gap benchmarks, which fetch it before their timed
  // loops. Seven digits with leading zeros make text order equal to numeric order.
  static const QStringList list = [] {
    QStringList l;
    l.reserve(900000);
    for (int n = 1; n <= 1000000; ++n)
      if (n % 10 != 0) l << QStringLiteral("PA%1").arg(n, 7, 10, QLatin1Char('0'));
    return l;
  }();
  return list;
}

void runGapWalk(benchmark::State &state) {
  const QStringList &have = existing();
  qsizetype gaps = 0;
  for (auto _ : state) {
    gaps = bt::missingNumbers(QStringLiteral("PA"), 7, 1, 1000000, have).size();
    benchmark::DoNotOptimize(gaps);
  }
  state.counters["gaps"] = double(gaps);
}

void runPlainMerge(benchmark::State &state) {
  const QStringList &have = existing();
  qsizetype gaps = 0;
  for (auto _ : state) {
    // The same candidates made, then one set difference.
    QStringList all;
    all.reserve(1000000);
    // Making the candidates is timed together with the merge.
    for (int n = 1; n <= 1000000; ++n) all << QStringLiteral("PA%1").arg(n, 7, 10, QLatin1Char('0'));
    QStringList out;
    // Needs both lists sorted alike. What remains is PA0000010, PA0000020 and so on, 100,000 in
    // all.
    std::set_difference(all.begin(), all.end(), have.begin(), have.end(), std::back_inserter(out));
    gaps = out.size();
    benchmark::DoNotOptimize(gaps);
  }
  state.counters["gaps"] = double(gaps);
}

// The dsn pointer is only stored here and read when a benchmark runs; the names may be temporaries
// because the library copies them.
void registerAll(const char *backend, const QString *dsn) {
  const std::string b = backend;
  for (bool index : {true, false}) {
    const std::string with = index ? "with_index" : "without_index";
    benchmark::RegisterBenchmark(("stats_handover_" + with + "/" + b).c_str(), runStats, dsn,
                                 bt::BatchKind::HandOver, index)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("stats_retrospective_" + with + "/" + b).c_str(), runStats, dsn,
                                 bt::BatchKind::Retrospective, index)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark(("show_all_200_rows/" + b).c_str(), runShowAll, dsn)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark(("archive_100_documents_500_rows/" + b).c_str(), runArchive, dsn)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

// The platform and the settings folder must be in the environment before QApplication and
// intReadEnvironment() look for them.
int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Registered by address, so it lives in main until the benchmarks are over.
  SilentPrompter prompter;
  orvelt::setPrompter(&prompter);
  intReadEnvironment();
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  registerAll("SQLite", &g_sqliteDsn);
  benchmark::RegisterBenchmark("gap_walk_1000000_range_100000_gaps", runGapWalk)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plain_merge_1000000_range_100000_gaps", runPlainMerge)
      ->Unit(benchmark::kMillisecond);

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
    // The process id keeps runs on the same cluster apart.
    pgName = QStringLiteral("orvelt_bench_batches_%1").arg(QCoreApplication::applicationPid());
    admin->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pgName));
    // The cluster text must be in keyword=value form, since dbname is simply appended.
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    registerAll("PostgreSQL", &g_pgDsn);
  }
  benchmark::RunSpecifiedBenchmarks();
  // The layer's connection has to go before the database is dropped and before the temporary
  // folder with the SQLite file is removed.
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
