// The print queues over a large copy register: a 10,000-line "Prop" file
// and a 10,000-line barcode list read into the label queue (call numbers
// looked up as the program does), the call-number pass alone 200 to a
// statement and one by one, and the fill dialog's and the batch label
// dialog's queries with and without the indexes the upgrade adds (accession
// date, batch with acceptance batch, cataloguer). Lines and copies per
// second are in the counters. SQLite runs on a temporary file; PostgreSQL
// on a database made in the cluster ORVELT_TEST_PG names, when it is set.
// ORVELT_BENCH_COPIES sets the register's size (1,000,000 by default; ten
// copies a record).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/session.h"
#include "platform/dbconnection.h"
#include "platform/gbk.h"
#include "printing/core/labelselection.h"
#include "printing/core/printqueue.h"

namespace {

using namespace orvelt::printing;

constexpr int kLines = 10000;
constexpr int kCopiesARecord = 10;
constexpr int kBatches = 1000;
constexpr int kWorkers = 50;

// The queue files and the register are both derived from this number, so it may change only before
// main() writes the files.
int g_copies = 1000000;
QString g_sqliteDsn, g_pgDsn, g_current;
QString g_propFile, g_barcodeFile;

// Copy 42 is P0000042. The register, the "Prop" file and the blank labels all take their numbers
// from here, so that each line finds its copy.
QString propNo(int i) {
  return QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0'));
}

// The days repeat after 1,500: copy 1499 falls on 2024-02-08 and copy 1500 on 2020-01-01 again.
QString day(int i) {
  return QDate(2020, 1, 1).addDays(i % 1500).toString(QStringLiteral("yyyy-MM-dd"));
}

// The register: records of ten copies, spread over 1,500 accession days,
// 50 cataloguers and 1,000 batches, half of each batch accepted. Made once
// per backend, not timed.
bool fill() {
  const int records = g_copies / kCopiesARecord;
  QStringList rows;
  // Sends the gathered rows as one INSERT and empties the list. An empty list counts as success,
  // so the call after each loop does no harm when the rows came out at a multiple of 500.
  auto flush = [&rows](const char *head) {
    if (rows.isEmpty()) return true;
    const bool ok = LIB_DB_Execute(QString::fromLatin1(head) + rows.join(u',')) == 0;
    rows.clear();
    if (!ok) std::fprintf(stderr, "fill failed: %s\n", qPrintable(g_strErrText));
    return ok;
  };
  // One transaction spans both tables, so that the many INSERT statements do not each pay for a
  // commit of their own.
  DbTransaction tx;
  if (!tx.begun()) return false;
  const char *marcHead = "INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, cata_oper) VALUES ";
  for (int r = 0; r < records; ++r) {
    rows << QStringLiteral("('%1', 'C', '11', 'W%2')")
                .arg(r + 1, 10, 10, QLatin1Char('0'))
                .arg(r % kWorkers, 2, 10, QLatin1Char('0'));
    if (rows.size() == 500 && !flush(marcHead)) return false;
  }
  if (!flush(marcHead)) return false;
  const char *copyHead =
      "INSERT INTO indi_acct (prop_no, bar_code, marc_rec_no, call_no, in_date, resp_wkr, "
      "move_batch, chk_batch_no) VALUES ";
  // Copy 12345, for example, belongs to r = 1234 (record number 0000001235) and batch 234: it gets
  // P0012345, B10012345, 2020-12-11, W45, M234 and, being odd, the acceptance batch A234. An even
  // copy gets NULL there.
  for (int i = 0; i < g_copies; ++i) {
    const int r = i / kCopiesARecord;
    const int batch = r % kBatches;
    // The values go in as strings in a single arg() call, which replaces all the places in one
    // pass; that is why the numbers are turned into text first.
    rows << QStringLiteral("('%1', 'B%2', '%3', 'I247.5/%4', '%5', 'W%6', 'M%7', %8)")
                .arg(propNo(i), QString::number(i + 10000000), QStringLiteral("%1").arg(r + 1, 10, 10, QLatin1Char('0')),
                     QString::number(r), day(i), QStringLiteral("%1").arg(i % kWorkers, 2, 10, QLatin1Char('0')),
                     QString::number(batch), i % 2 ? QStringLiteral("'A%1'").arg(batch) : QStringLiteral("NULL"));
    if (rows.size() == 500 && !flush(copyHead)) return false;
  }
  if (!flush(copyHead)) return false;
  if (tx.commit() != 0) return false;
  // Refreshes the planner's statistics after the bulk load, so that the timed queries are planned
  // for the full tables. The fill does not depend on its result.
  LIB_DB_Execute(QStringLiteral("ANALYZE"));
  return true;
}

// Makes dsn the live connection and fills its database the first time. Later calls for the same
// dsn return at once, so each benchmark can call this before its timed loop. The list of filled
// databases keeps a return to an earlier one from inserting the rows again.
bool connectTo(const QString &dsn) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strWorkerNo = QStringLiteral("0001");
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_current = dsn;
  static QStringList filled;
  if (filled.contains(dsn)) return true;
  filled << dsn;
  std::fprintf(stderr, "filling %d copies ...\n", g_copies);
  return fill();
}

// Every tenth copy from the start, so the lines reach across the register.
bool writeFiles(const QString &dir) {
  QByteArray prop = QByteArrayLiteral("Prop\r\n"), codes;
  for (int n = 0; n < kLines; ++n) {
    const int i = int((qint64(n) * g_copies / kLines)) % g_copies;
    prop += propNo(i).toLatin1() + "\r\n";
    // The offset must match the one fill() adds to its bar codes.
    codes += "B" + QByteArray::number(i + 10000000) + "\r\n";
  }
  g_propFile = dir + QStringLiteral("/prop.txt");
  g_barcodeFile = dir + QStringLiteral("/codes.txt");
  for (const auto &[name, bytes] : {std::pair{g_propFile, prop}, std::pair{g_barcodeFile, codes}}) {
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
  }
  return true;
}

void readFile(benchmark::State &st, const QString &dsn, const QString &file) {
  if (!connectTo(dsn)) {
    st.SkipWithError("no database");
    return;
  }
  for (auto _ : st) {
    if (intReadQueueFile(0, file, true) != 0) {
      st.SkipWithError(qPrintable(g_strErrText));
      return;
    }
    benchmark::DoNotOptimize(printQueues().lvPrintQueue[0].size());
  }
  // The library multiplies kLines by the iterations and divides by the time, which gives lines per
  // second.
  st.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
  // The queues are shared by all the benchmarks here, so nothing is left in them for the next one.
  printQueues().clear();
}

// The call-number pass alone over 10,000 labels without one.
void callNumbers(benchmark::State &st, const QString &dsn, int batch) {
  if (!connectTo(dsn)) {
    st.SkipWithError("no database");
    return;
  }
  QVector<typQueueEntry> blank;
  for (int n = 0; n < kLines; ++n) blank.append({propNo(int(qint64(n) * g_copies / kLines)), QString()});
  for (auto _ : st) {
    st.PauseTiming();
    // GetCallNo() works on the shared queue, so each pass needs the blank labels back; otherwise
    // it would start from the results of the pass before. The reset is kept off the clock.
    printQueues().lvPrintQueue[0] = blank;
    st.ResumeTiming();
    if (printQueues().GetCallNo(batch) != 0) {
      st.SkipWithError(qPrintable(g_strErrText));
      return;
    }
  }
  // Checks the last label as a sample. value() gives a default entry when the list is shorter, so
  // a missing label is reported too.
  if (printQueues().lvPrintQueue[0].value(kLines - 1).strCallNo.isEmpty())
    st.SkipWithError("a call number was not found");
  st.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
  printQueues().clear();
}

// Index name, then table and columns. The names must be those of the upgrade's indexes: with IF
// EXISTS, a wrong name would drop nothing and raise no error.
const char *kIndexes[][2] = {
    {"indi_acct_in_date_idx", "indi_acct (in_date)"},
    {"indi_acct_move_chk_idx", "indi_acct (move_batch, chk_batch_no)"},
    {"indi_acct_resp_wkr_idx", "indi_acct (resp_wkr)"},
};

// Creates or drops all three indexes, and does nothing when the current database is already in the
// wanted state. A database seen for the first time is taken to have them.
bool setIndexes(bool on) {
  // As the upgrade left them, per database.
  static QHash<QString, bool> present;
  auto it = present.find(g_current);
  if (it == present.end()) it = present.insert(g_current, true);
  if (*it == on) return true;
  *it = on;
  for (const auto &ix : kIndexes) {
    const QString sql = on ? QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2")
                                 .arg(QString::fromLatin1(ix[0]), QString::fromLatin1(ix[1]))
                           : QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(ix[0]));
    if (LIB_DB_Execute(sql) != 0) return false;
  }
  LIB_DB_Execute(QStringLiteral("ANALYZE"));
  return true;
}

enum Query { FillOneDay, FillOneWorkerMonth, BatchLabels };

void query(benchmark::State &st, const QString &dsn, Query q, bool indexed) {
  if (!connectTo(dsn) || !setIndexes(indexed)) {
    st.SkipWithError("no database");
    return;
  }
  int day = 0;
  qint64 rows = 0;
  for (auto _ : st) {
    // Each pass moves on by a day or a batch, so that it does not repeat the query just before it.
    ++day;
    if (q == BatchLabels) {
      BatchCopySets sets;
      if (intReadBatchCopies(QStringLiteral("M%1").arg(day % kBatches), 1, &sets) != 0) {
        st.SkipWithError(qPrintable(g_strErrText));
        return;
      }
      rows += sets.varRowsByPropNo.lngRecordCount;
      continue;
    }
    QueueFillRequest r;
    r.blnDates = true;
    // The latest start is day 1399 and the longest range ends 29 days later, on day 1428, still
    // inside the 1,500 days the register covers.
    r.datFrom = QDate(2020, 1, 1).addDays(day % 1400);
    r.datTo = q == FillOneDay ? r.datFrom : r.datFrom.addDays(29);
    if (q == FillOneWorkerMonth) r.strWorker = QStringLiteral("W07");
    QVector<typQueueEntry> entries;
    if (intQueueFillEntries(r, &entries) != 0) {
      st.SkipWithError(qPrintable(g_strErrText));
      return;
    }
    rows += entries.size();
  }
  // Divides the total by the iterations: the copies found per pass.
  st.counters["copies"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
  // Puts the indexes back, so that later benchmarks run on the database as the upgrade left it.
  if (!indexed) setIndexes(true);
}

// The benchmarks run only after main() has registered them, so the lambdas keep the pointer dsn
// and read the string then; it must point to something that lasts as long, here a global.
void registerBackend(const QString &name, const QString *dsn) {
  auto reg = [&](const QString &what, auto fn) {
    benchmark::RegisterBenchmark(qPrintable(what + u'/' + name), fn)->Unit(benchmark::kMillisecond);
  };
  reg(QStringLiteral("prop_file_10000_lines"),
      [dsn](benchmark::State &st) { readFile(st, *dsn, g_propFile); });
  reg(QStringLiteral("barcode_list_10000_lines"),
      [dsn](benchmark::State &st) { readFile(st, *dsn, g_barcodeFile); });
  reg(QStringLiteral("call_numbers_10000_by_200"),
      [dsn](benchmark::State &st) { callNumbers(st, *dsn, 200); });
  reg(QStringLiteral("call_numbers_10000_one_by_one"),
      [dsn](benchmark::State &st) { callNumbers(st, *dsn, 1); });
  const struct {
    const char *name;
    Query q;
  } queries[] = {{"fill_one_day", FillOneDay},
                 {"fill_one_cataloguer_30_days", FillOneWorkerMonth},
                 {"batch_labels_retrospective", BatchLabels}};
  for (const auto &q : queries)
    for (const bool indexed : {true, false})
      reg(QString::fromLatin1(q.name) + (indexed ? QStringLiteral("/indexed") : QStringLiteral("/no_index")),
          [dsn, q = q.q, indexed](benchmark::State &st) { query(st, *dsn, q, indexed); });
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // An unset or unreadable value gives 0 and so keeps the default, as does anything below kLines,
  // which would make queue lines repeat.
  if (const int n = qEnvironmentVariableIntValue("ORVELT_BENCH_COPIES"); n >= kLines) g_copies = n;
  QTemporaryDir dir;
  // Sends user settings in INI format to the temporary folder. It affects only QSettings objects
  // made afterwards, so it comes before any benchmark.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
  if (!writeFiles(dir.path())) {
    std::fprintf(stderr, "cannot write the queue files\n");
    return 1;
  }
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  registerBackend(QStringLiteral("SQLite"), &g_sqliteDsn);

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
    // The process id keeps two runs on the same cluster from sharing a database.
    pgName = QStringLiteral("orvelt_bench_queue_%1").arg(QCoreApplication::applicationPid());
    // PostgreSQL accepts an encoding or locale that differs from the template's only with
    // template0.
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    registerBackend(QStringLiteral("PostgreSQL"), &g_pgDsn);
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // PostgreSQL refuses to drop a database that still has sessions, so the benchmarks' connection
  // closes first; admin, connected separately, then drops it.
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgName));
  return 0;
}
