// The exports of catalogue records: a book search's 10,000 records as a MARC
// file in GBK and in UTF-16, without and with their copies' 906 fields; the
// summary list of 10,000 and of 100,000 records as a workbook; and the
// bibliographic data export's 1,000-row list as a workbook table and a GBK
// MARC file appended to. SQLite runs on a temporary file; PostgreSQL on a
// database made in the cluster ORVELT_TEST_PG names, when it is set.

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "exchange/core/recordexport.h"
#include "exchange/core/xlsxtable.h"
#include "marc/marccodec.h"
#include "marc/marcsave.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace ex = orvelt::exchange;

namespace {

// Seeding writes kListRows records and gives copies to the first kSearched of them, so kSearched
// and kWindowRows must not exceed kListRows. The benchmark names spell out 10000 and 1000 as text
// and do not follow these constants.
constexpr int kListRows = 100000;
constexpr int kSearched = 10000;
constexpr int kWindowRows = 1000;
// Every seeded number from kFirst up has ten digits, so comparing record numbers as strings orders
// them as numbers do.
constexpr qint64 kFirst = 8000000000LL;

QString g_sqliteDsn;
QString g_pgDsn;
// The DSN now connected, empty before the first connection. connectTo compares against it and pg()
// takes the SQL dialect from it.
QString g_current;
QTemporaryDir *g_dir = nullptr;

// Answers each prompt at once so that no export waits for a person: a question gets its default
// answer, a text or secret request is reported as not accepted (ok false).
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

bool pg() {
  return !g_current.startsWith(QLatin1String("sqlite:"));
}

// Zero counts as success, since a statement may touch no rows; a negative result is failure. The
// statement is cut to 300 characters in the message.
bool run(const QString &sql) {
  if (LIB_DB_Execute(sql) >= 0) return true;
  std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(g_strErrText), qPrintable(sql.left(300)));
  return false;
}

// A CTE named n whose column i runs from 0 to n - 1: for 3 the recursion continues while i < 2,
// giving 0, 1, 2. The statement that uses it is appended directly, hence the closing space.
QString numbersCte(int n) {
  return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i "
                        "< %1) ")
      .arg(n - 1);
}
// SQL text that turns the CTE's i into a ten-digit record number, in the dialect of the current
// connection. It must agree with no(): with kFirst, i = 5 gives 8000000005 in both.
QString numberOf(qint64 from) {
  const QString n = QString::number(from);
  return pg() ? "lpad((i + " + n + ")::text, 10, '0')" : "printf('%010d', i + " + n + ")";
}
QString no(qint64 i) {
  return QStringLiteral("%1").arg(kFirst + i, 10, 10, QLatin1Char('0'));
}

// 100,000 copies of one stored record (head with summary columns and data
// rows), the first 10,000 with two copies each.
bool seed() {
  typMarcRecord r;
  QVector<orvelt::marc::MarcRow> rows;
  // The literals are split after \x1f because a hex escape takes in every hex digit that follows:
  // "\x1fa7" would be read as one longer escape instead of the delimiter and "a7".
  for (const auto &[tag, text] :
       std::initializer_list<std::pair<const char *, const char *>>{
           {"010", "  \x1f" "a7-5013-0001-1\x1f" "dCNY25.00"},
           {"101", "0 \x1f" "achi"},
           {"200", "1 \x1f" "a导出的书\x1f" "f王五著"},
           {"210", "  \x1f" "a北京\x1f" "c图书出版社\x1f" "d2001"},
           {"606", "  \x1f" "a图书馆学"},
           {"690", "  \x1f" "aG250\x1f" "v5"}})
    rows << orvelt::marc::marcRowFromField(QString::fromLatin1(tag), QString::fromUtf8(text));
  orvelt::marc::MarcCodecOptions o;
  o.marcType = QStringLiteral("C");
  orvelt::marc::intMarcRowsToRecord(QStringLiteral("00000nam0 2200000   450 "), rows, o, r);
  r.strMarcType = QStringLiteral("C");
  r.intKind = MarcKindBiblio;
  r.strDocType = QStringLiteral("01");
  r.strUseFlag = QStringLiteral("3");
  // Saved through the record store so that its marc_data rows can serve as the pattern for the
  // bulk copies below; the save also supplies the number that src quotes.
  if (intSaveMarc(r, 0) != 0) return false;
  const QString src = strSqlQuote(r.strMarcNo);
  const QString num = numberOf(kFirst);
  // One transaction spans the four bulk inserts. The && chain stops at the first failure, so
  // commit is reached only when all of them succeeded.
  DbTransaction tx;
  // The marc_data insert joins n with the pattern's rows, so each number receives the full set.
  // The two indi_acct inserts cover the same numbers and differ in the prefixes of prop_no and
  // bar_code (P and B, then Q and C) and in dis_location.
  return run(numbersCte(kListRows) +
             "INSERT INTO marc (marc_rec_no, doc_type_code, marc_use_flag, marc_type, m_call_no, "
             "m_title, m_author, m_publisher, m_pub_year, m_isbn) SELECT " +
             num + ", '01', '3', 'C', 'G250/' || i, 'T' || i, 'A' || (i % 50), 'P', '2001', "
             "'7-5013-0001-1' FROM n") &&
         run(numbersCte(kListRows) +
             "INSERT INTO marc_data (marc_rec_no, data_serial, marc01, marc02, marc03) SELECT " +
             num + ", d.data_serial, d.marc01, d.marc02, d.marc03 FROM n, marc_data d WHERE "
             "d.marc_rec_no = " + src) &&
         run(numbersCte(kSearched) +
             "INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code, location, dis_location, "
             "call_no, price, in_date) SELECT " + num + ", 'P' || " + num + ", 'B' || " + num +
             ", '01001', '01001', 'G250/' || i, '25.00', '2024-01-10' FROM n") &&
         run(numbersCte(kSearched) +
             "INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code, location, dis_location, "
             "call_no, price, in_date) SELECT " + num + ", 'Q' || " + num + ", 'C' || " + num +
             ", '01001', '01002', 'G250/' || i, '25.00', '2024-01-10' FROM n") &&
         tx.commit() == 0;
}

// Connects and seeds when the DSN changes; benchmarks of one backend then share the data. The
// callers do this before their timing loop, so seeding is not measured.
bool connectTo(const QString &dsn) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  // Set before seed(), whose number expressions depend on pg().
  g_current = dsn;
  g_strWorkerNo = QStringLiteral("ROOT");
  return seed();
}

QStringList numbers(int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << no(i);
  return out;
}

void runSearchExport(benchmark::State &state, const QString &dsn, bool unicode, bool with906) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  const QStringList nos = numbers(kSearched);
  const QString path = g_dir->filePath(QStringLiteral("search.txt"));
  ex::HoldingChoice h;
  h.add906 = with906;
  for (auto _ : state) {
    const ex::RecordExportResult r = ex::exportSearchRecords(nos, path, unicode, h);
    // The count is checked too, so an export that finishes with fewer records does not pass as a
    // fast one.
    if (!r.complete() || r.written != kSearched)
      return state.SkipWithError(qPrintable(QStringLiteral("not exported: ") + r.error));
  }
  // The total over all iterations, divided by the measured time: 2 iterations make 20,000 records.
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()) * kSearched, benchmark::Counter::kIsRate);
}

void runListExport(benchmark::State &state, const QString &dsn, int rows) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  // A half-open range: for 10,000 rows it runs from 8000000000 up to but excluding 8000010000.
  const QString select = QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no >= '") +
                         no(0) + QStringLiteral("' AND marc_rec_no < '") + no(rows) +
                         QStringLiteral("'");
  const QString path = g_dir->filePath(QStringLiteral("list.xlsx"));
  for (auto _ : state) {
    // As the book search prepares it, in its transaction.
    LIB_DB_Execute(QStringLiteral("DROP TABLE tmp_marc_list"));
    // On the first pass there is no table to drop, so that error is discarded. The drop stays
    // outside the transaction because PostgreSQL refuses further statements in a transaction after
    // one fails.
    LIB_DB_ClearError();
    // WHERE 1=2 selects nothing: the table starts empty, with only the column names and types.
    if (!run(QStringLiteral("CREATE TEMP TABLE tmp_marc_list AS SELECT marc_rec_no MARC号,m_title "
                            "题名,m_author 责任者,m_publisher 出版社,m_pub_year 出版年,m_isbn "
                            "ISBN,m_call_no 索书号 FROM marc  WHERE 1=2")))
      return state.SkipWithError("no list table");
    DbTransaction tx;
    const ex::RecordExportResult r = ex::exportListWorkbook(select, path, QStringLiteral("S"));
    // Ended before the result is examined, so the next pass drops the table outside this
    // transaction.
    tx.commit();
    if (!r.complete() || r.written != rows)
      return state.SkipWithError(qPrintable(QStringLiteral("not exported: ") + r.error));
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
}

// The window's export: its 1,000 rows as a workbook table, then the records
// appended to a GBK MARC file.
void runWindowExport(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  const QStringList nos = numbers(kWindowRows);
  const QString book = g_dir->filePath(QStringLiteral("window.xlsx"));
  const QString marc = g_dir->filePath(QStringLiteral("window.txt"));
  for (auto _ : state) {
    state.PauseTiming();
    // The MARC export appends; without the removal the file would grow by 1,000 records each pass.
    QFile::remove(marc);
    state.ResumeTiming();
    ex::XlsxTable t(book, QStringLiteral("LIST"));
    bool ok = t.open({"题名", "责任者", "出版社", "出版年", "ISBN", "价格", "册数"});
    for (int i = 0; ok && i < kWindowRows; ++i)
      ok = t.addRow({QStringLiteral("导出的书 %1").arg(i), "王五", "图书出版社", "2001",
                     "7-5013-0001-1", "CNY25.00", "1"});
    if (!ok || !t.close()) return state.SkipWithError("workbook not written");
    const ex::RecordExportResult r = ex::appendListRecords(nos, marc);
    if (!r.complete()) return state.SkipWithError("not appended");
  }
  // Each row counts once although it goes through both the workbook and the MARC file.
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * kWindowRows, benchmark::Counter::kIsRate);
}

// The lambdas keep the pointer and read the DSN only when the benchmark runs, so the string must
// outlive the run; both callers pass globals.
void registerAll(const char *backend, const QString *dsn) {
  const auto name = [backend](const char *what) { return std::string(what) + "/" + backend; };
  // Four variants, from search_export_10000_gbk to search_export_10000_utf16_906. The fixed
  // iteration count spares the library's trial runs, costly at this size.
  for (const bool unicode : {false, true})
    for (const bool with906 : {false, true})
      benchmark::RegisterBenchmark(
          name((std::string("search_export_10000_") + (unicode ? "utf16" : "gbk") +
                (with906 ? "_906" : ""))
                   .c_str())
              .c_str(),
          [dsn, unicode, with906](benchmark::State &s) { runSearchExport(s, *dsn, unicode, with906); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(2);
  for (const int rows : {10000, kListRows})
    benchmark::RegisterBenchmark(name(("list_workbook_" + std::to_string(rows)).c_str()).c_str(),
                                 [dsn, rows](benchmark::State &s) { runListExport(s, *dsn, rows); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  benchmark::RegisterBenchmark(name("window_export_1000_rows").c_str(),
                               [dsn](benchmark::State &s) { runWindowExport(s, *dsn); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
}

}  // namespace

int main(int argc, char **argv) {
  QTemporaryDir dir;
  g_dir = &dir;
  // Set before the application object exists, so that per-user configuration is looked up in the
  // temporary folder.
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  SilentPrompter prompter;
  orvelt::setPrompter(&prompter);
  // pg() recognises SQLite by this prefix.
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
    // A cluster that is named but unreachable ends the program before any benchmark runs, the
    // SQLite ones included.
    if (!admin) {
      std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(e.text));
      return 1;
    }
    // The process id keeps simultaneous runs on one cluster apart.
    pgName = QStringLiteral("orvelt_bench_export_%1").arg(QCoreApplication::applicationPid());
    // template0 is what PostgreSQL requires when encoding or locale differ from the cluster's
    // default; the C collation compares strings by bytes.
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    registerAll("PostgreSQL", &g_pgDsn);
  }
  benchmark::RunSpecifiedBenchmarks();
  // Disconnected first, as PostgreSQL does not drop a database in use; admin is connected through
  // the original cluster string, and FORCE ends sessions left over.
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
