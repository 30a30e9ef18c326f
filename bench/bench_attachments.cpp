// Attachments and covers on SQLite and PostgreSQL (when ORVELT_TEST_PG
// names a cluster):
// - the query window's name-prefix query over 100,000 attachment rows with
//   its grid filled, with and without the attach_name index; the label
//   names the index the plan uses;
// - 10,000 listed rows added to a work space, beside the work-space
//   store's own insert of 10,000 members;
// - a 5 MB cover uploaded and shown, beside a bare bound insert and select
//   of the same bytes, with the picture's decoding and the file write
//   measured apart; and a file that is no picture refused.

#include "attachments/attachmentstore.h"
#include "attachments/coverstore.h"
#include "attachments/frmattachmentlist.h"
#include "attachments/frmcover.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"
#include "platform/ui/ogrid.h"
#include "workspace/core/workspacestore.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace at = orvelt::attachments;

namespace {

// With 20,000 records under 100,000 rows, i % kRecords gives each record five attachments: rows 7,
// 20007, 40007, 60007 and 80007 all point to record 7.
constexpr int kRows = 100000;
constexpr int kRecords = 20000;
// Size of the BIG batch and of both member inserts, so their rows/s compare. It must not exceed
// kRecords: the first 10,000 rows then name 10,000 different records, while a larger batch would
// name some twice.
constexpr int kListed = 10000;
constexpr int kCoverBytes = 5 * 1024 * 1024;

// The benchmarks hold pointers to these two strings and read them only when they run, so both must
// live until RunSpecifiedBenchmarks returns.
QString g_sqliteDsn;
QString g_pgDsn;
// The database now connected, empty before the first connectTo. pg() takes the SQL dialect from
// it.
QString g_current;
QTemporaryDir *g_dir = nullptr;

// Answers at once in place of a dialog: a modal question would wait for ever in a run without a
// user. Questions get their own default answer, text prompts count as cancelled.
class SilentPrompter final : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override { return r.defaultAnswer; }
  QString askText(const QString &, const QString &, const QString &initial, bool *ok) override {
    *ok = false;
    return initial;
  }
};

// Whatever does not start with "sqlite:" counts as PostgreSQL, even the empty string, so the
// answer means something only once connectTo has set g_current.
bool pg() {
  return !g_current.startsWith(QLatin1String("sqlite:"));
}

// Negative means failure; zero and above pass. The message cuts the statement at 120 characters,
// as the inserts are long. Callers for whom a failure is no obstacle ignore the result.
bool run(const QString &sql) {
  if (LIB_DB_Execute(sql) >= 0) return true;
  std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(120)), qPrintable(g_strErrText));
  return false;
}

// The head of a statement, giving a table n with i from 0 to n - 1: numbers(3) recurses while i <
// 2 and yields 0, 1, 2. The caller appends the INSERT ... SELECT that reads from n. The first row
// comes without a test, so n must be at least 1.
QString numbers(int n) {
  return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                        "%1) ")
      .arg(n - 1);
}
// Returns an SQL expression, not a value: the database pads the number to ten digits, 123 to
// '0000000123'. The inner parentheses matter on PostgreSQL, where ::text binds tighter than %, so
// "i % 20000" without them would cast 20000 alone.
QString padded(const char *expr) {
  const QString e = QLatin1String(expr);
  return pg() ? "lpad((" + e + ")::text, 10, '0')" : "printf('%010d', " + e + ")";
}

// 20,000 records, 100,000 attachment rows: names spread over 100,000
// prefixes, five batches of which "BIG" holds 10,000 rows.
bool connectTo(const QString &dsn) {
  // The benchmarks of one backend share its filled tables, and the library may call a benchmark
  // function several times to settle the iteration count; both end here. Coming back to a database
  // after the other one would insert the rows a second time, so all benchmarks of a backend must
  // run in one block.
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0 || intLoadBaseCodes() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  // Must come before the inserts: padded() asks pg(), which reads g_current.
  g_current = dsn;
  g_strWorkerNo = QStringLiteral("0001");
  DbTransaction tx;
  // 7919 shares no factor with 100000, so (i * 7919) % 100000 takes each value once, in scattered
  // order: row 1 becomes N0000007919, row 2 N0000015838. The largest product, 99999 * 7919 =
  // 791,892,081, still fits PostgreSQL's 32-bit integer. Rows below 10,000 go to BIG, the other
  // 90,000 to B0 to B3 by i % 4.
  if (!run(numbers(kRecords) + "INSERT INTO marc (marc_rec_no, m_title, m_author) SELECT " +
           padded("i") + ", 'Title ' || i, 'Author ' || i FROM n") ||
      !run(numbers(kRows) +
           "INSERT INTO attachment_lst (call_no, attach_name, attach_isbn, attach_count, "
           "location, carrier_code, remark, move_batch, marc_rec_no, in_date, upt_date, wkr_no) "
           "SELECT 'C/' || (i % " + QString::number(kRecords) + "), 'N' || " +
           padded("(i * 7919) % 100000") + ", '7301' || i, 1 + i % 3, '01001', '5', '', "
           "CASE WHEN i < " + QString::number(kListed) + " THEN 'BIG' ELSE 'B' || (i % 4) END, " +
           padded("i % " + QByteArray::number(kRecords)) +
           ", '2026-01-01 10:00:00', '2026-01-01 10:00:00', '0001' FROM n") ||
      !run("INSERT INTO workspace (cata_no, resp_wkr, create_date, remark, share_flag) VALUES "
           "('BENCH', '0001', '2026-01-01', NULL, '0')"))
    return false;
  if (tx.commit() != 0) return false;
  // Gives the planner statistics on the new rows, without which it may choose another plan. The
  // result is ignored because the queries work either way.
  run(QStringLiteral("ANALYZE"));
  return true;
}

// The index the plan of the window's name query uses, "" for none.
QString planIndex(const DbStatement &st) {
  orvelt::db::Connection *c = LIB_DB_Connection();
  QVector<QVariant> values;
  for (const DbValue &v : st.values()) values << v.value;
  orvelt::db::Rows r;
  // SQLite's plain EXPLAIN lists byte code; only EXPLAIN QUERY PLAN names the index in readable
  // text.
  const QString prefix = pg() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ");
  if (!c->query(prefix + st.boundText(*c), r, values)) return QStringLiteral("<no plan>");
  for (const auto &row : r.rows)
    for (const QVariant &cell : row) {
      const QString t = cell.toString();
      // The name index is tested first, since its name also contains the shorter "attachment_lst_"
      // of the next test. A plan that merely scans mentions the table without the trailing
      // underscore, matches neither and ends as "none".
      if (t.contains(QLatin1String("attachment_lst_name_idx"))) return QStringLiteral("name_idx");
      if (t.contains(QLatin1String("attachment_lst_"))) return QStringLiteral("other index");
    }
  return QStringLiteral("none");
}

// Times the window's own search, grid filling included. Without the index, the index is dropped
// before the loop and created again after it, so that later benchmarks find the database as they
// expect it.
void runNameQuery(benchmark::State &state, const QString &dsn, bool withIndex) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  if (!withIndex) run(QStringLiteral("DROP INDEX attachment_lst_name_idx"));
  frmAttachmentList w;
  w.Form_Load();
  // 100 of the 100,000 names begin so.
  w.txtContent->setText(QStringLiteral("N00000123"));
  // The label explains a statement built from this query, not the one the window ran, so the text
  // must stay the same as in txtContent.
  at::AttachmentQuery q;
  q.text = QStringLiteral("N00000123");
  int listed = 0;
  for (auto _ : state) {
    w.cmdSearch_Click();
    // Less the header row.
    listed = w.spdAttachmentList->rows() - 1;
  }
  state.counters["listed"] = listed;
  // The plan must be read before the index is created again below, or the label would name an
  // index the timed searches did not have.
  state.SetLabel(("plan: " + planIndex(at::attachmentQueryStatement(q))).toStdString());
  // In a collation other than C, PostgreSQL serves a LIKE prefix only from an index with pattern
  // operators; a plain one would leave the query scanning. SQLite has no such operator class,
  // hence the two statements.
  if (!withIndex)
    run(pg() ? QStringLiteral("CREATE INDEX attachment_lst_name_idx ON attachment_lst "
                              "(attach_name varchar_pattern_ops)")
             : QStringLiteral("CREATE INDEX attachment_lst_name_idx ON attachment_lst "
                              "(attach_name)"));
}

// Empties the work space but keeps its BENCH row, so each round inserts the same members into the
// same empty list.
void clearMembers() {
  run(QStringLiteral("DELETE FROM workspace_detl WHERE cata_no = 'BENCH'"));
}

// Drives the window to list exactly the BIG batch, then times reading the grid and storing the
// members. The search itself stays outside the timing.
void runAddListed(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  frmAttachmentList w;
  w.Form_Load();
  w.optTimeLimit[0]->setChecked(true);
  w.fillBatchList();
  w.lvMoveBatch_ColumnClick();  // every batch checked ...
  for (int i = 0; i < w.lvMoveBatch->topLevelItemCount(); ++i)  // ... but BIG
    if (w.lvMoveBatch->topLevelItem(i)->text(0) != u"BIG")
      w.lvMoveBatch->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  w.cmdSearch_Click();
  const int n = w.spdAttachmentList->rows() - 1;
  // The rate below counts kListed rows a round, so any other grid size would make it false.
  if (n != kListed) return state.SkipWithError("the grid does not hold the listed rows");
  for (auto _ : state) {
    state.PauseTiming();
    clearMembers();
    state.ResumeTiming();
    // What the command does after the chooser: the grid read, one transaction.
    QStringList listed;
    // Read from the grid within the timing, as part of the command's cost; row 0 is the header.
    for (int r = 1; r <= n; ++r) listed << w.spdAttachmentList->textMatrix(r, 11);
    if (at::intAddListedToWorkSpace(QStringLiteral("BENCH"), listed) != 0)
      return state.SkipWithError("not added");
  }
  // kIsRate divides the total by the measured time, which leaves out the paused deletes: 5 rounds
  // count as 50,000 rows.
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * kListed, benchmark::Counter::kIsRate);
}

// The baseline for runAddListed: the same record numbers, 0000000000 to 0000009999, but made
// beforehand and handed straight to the store, so the difference is what the grid and the listing
// layer cost.
void runStoreMembers(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  QStringList numbers;
  for (int i = 0; i < kListed; ++i)
    numbers << QStringLiteral("%1").arg(i % kRecords, 10, 10, QLatin1Char('0'));
  for (auto _ : state) {
    state.PauseTiming();
    clearMembers();
    state.ResumeTiming();
    DbTransaction tx;
    // The order of the tests counts: nothing is inserted without a transaction, and nothing
    // committed after a failed insert.
    if (!tx.begun() || orvelt::workspace::intAddWorkSpaceMembers(QStringLiteral("BENCH"), numbers) != 0 ||
        tx.commit() != 0)
      return state.SkipWithError("not added");
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * kListed, benchmark::Counter::kIsRate);
}

// A JPEG padded with trailing bytes to 5 MB.
const QByteArray &bigCover() {
  // Built once, at the first call, and shared. Callers fetch it before their loops so that drawing
  // and encoding are not timed.
  static const QByteArray bytes = [] {
    QImage image(1200, 1800, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    while (b.size() < kCoverBytes) b += char(b.size() % 251);
    // The padding loop stops at exactly kCoverBytes, so this cuts only when the JPEG alone is
    // larger.
    b.truncate(kCoverBytes);
    return b;
  }();
  return bytes;
}

// Times a full round trip under one ISBN: store the bytes, then have the form show them. From the
// second round on, the upload follows one already stored for that ISBN.
void runCoverUploadShow(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  frmCover d;
  d.m_strISBN = QStringLiteral("7301048157|");
  const QByteArray &bytes = bigCover();
  for (auto _ : state) {
    if (at::uploadCoverBytes(QStringLiteral("7301048157"), bytes, nullptr) !=
        at::UploadResult::Stored)
      return state.SkipWithError("not stored");
    if (d.iShowCover(QStringLiteral("7301048157")) != 0) return state.SkipWithError("not shown");
  }
  // The bytes count once a round although they go in and come back; runBareBytes counts the same
  // way, so the two rates compare.
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void runBareBytes(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  const QByteArray &bytes = bigCover();
  for (auto _ : state) {
    DbTransaction tx;
    // Clears the row of the round before, so that BARE is stored once at a time; in the first
    // round it simply finds nothing.
    DbStatement del = DbStatement::sql(u"DELETE FROM cover_img WHERE isbn = ");
    del.text(QStringLiteral("BARE"));
    DbStatement ins = DbStatement::sql(u"INSERT INTO cover_img (isbn, cover_img) VALUES (");
    ins.text(QStringLiteral("BARE")).append(u",").bytes(bytes).append(u")");
    if (LIB_DB_Run(del) < 0 || LIB_DB_Run(ins) < 0 || tx.commit() < 0)
      return state.SkipWithError("not stored");
    DbStatement sel = DbStatement::sql(u"SELECT cover_img FROM cover_img WHERE isbn = ");
    sel.text(QStringLiteral("BARE"));
    QByteArray back;
    // Only the length is compared, which shows that the whole picture came back without adding a
    // byte-by-byte check to the timing.
    if (LIB_DB_SelectBytes(sel, back) < 0 || back.size() != bytes.size())
      return state.SkipWithError("not read");
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void runDecode(benchmark::State &state) {
  const QByteArray &bytes = bigCover();
  for (auto _ : state) {
    QImage image;
    if (!image.loadFromData(bytes)) return state.SkipWithError("not decoded");
    // Keeps the compiler from dropping a decode whose result is not otherwise used.
    benchmark::DoNotOptimize(image.width());
  }
}

void runFileWrite(benchmark::State &state) {
  const QByteArray &bytes = bigCover();
  for (auto _ : state)
    if (at::strWritePortrait(g_dir->path(), bytes, nullptr).isEmpty())
      return state.SkipWithError("not written");
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

// 5 MB of the letter x carry no picture format's signature. Any result but NotAPicture ends the
// benchmark with an error instead of a figure.
void runNotAPicture(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("no database");
  const QByteArray junk(kCoverBytes, 'x');
  for (auto _ : state)
    if (at::uploadCoverBytes(QStringLiteral("7301"), junk, nullptr) != at::UploadResult::NotAPicture)
      return state.SkipWithError("taken");
}

// Registers the set that needs a database under names ending in the backend. The lambdas copy the
// pointer, not the string, and connect only when they run.
void registerAll(const char *backend, const QString *dsn) {
  const auto name = [backend](const char *what) { return std::string(what) + "/" + backend; };
  benchmark::RegisterBenchmark(name("name_prefix_query_100000_rows_grid_filled").c_str(),
                               [dsn](benchmark::State &s) { runNameQuery(s, *dsn, true); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("name_prefix_query_100000_rows_no_name_index").c_str(),
                               [dsn](benchmark::State &s) { runNameQuery(s, *dsn, false); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("add_10000_listed_rows_to_work_space").c_str(),
                               [dsn](benchmark::State &s) { runAddListed(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("work_space_store_insert_10000_members").c_str(),
                               [dsn](benchmark::State &s) { runStoreMembers(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("cover_5mb_upload_and_show").c_str(),
                               [dsn](benchmark::State &s) { runCoverUploadShow(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("bare_bound_insert_and_select_5mb").c_str(),
                               [dsn](benchmark::State &s) { runBareBytes(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("upload_refused_5mb_not_a_picture").c_str(),
                               [dsn](benchmark::State &s) { runNotAPicture(s, *dsn); })
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char **argv) {
  // Read when QApplication is constructed, so it must be set before; the windows then need no
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Declared first and so destroyed last, after the application and the prompter; the SQLite file
  // and the written covers go with it.
  QTemporaryDir dir;
  g_dir = &dir;
  // On Linux this is where Qt keeps settings, so the run neither reads nor changes the user's own.
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  SilentPrompter prompter;
  orvelt::setPrompter(&prompter);
  if (intReadEnvironment() < 0) std::fprintf(stderr, "no program folders: covers go to /tmp\n");
  QDir().mkpath(varGetSysValue(12).toString());
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  registerAll("SQLite", &g_sqliteDsn);
  // These two need no database and so are registered once, not per backend.
  benchmark::RegisterBenchmark("cover_5mb_decode_apart", runDecode)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cover_5mb_file_write_apart", runFileWrite)
      ->Unit(benchmark::kMillisecond);

  // A second connection, to the cluster itself, held until the end: PostgreSQL does not drop the
  // database a session is connected to.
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
      // A cluster that is named but cannot be reached ends the run before any figure, SQLite's
      // included.
      return 1;
    }
    // The process number keeps two runs on one cluster apart.
    pgName = QStringLiteral("orvelt_bench_attachments_%1").arg(QCoreApplication::applicationPid());
    // A collation other than C, where only the pattern index serves a prefix.
    if (!admin->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                       "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'")
                            .arg(pgName)))
      admin->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                         .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    registerAll("PostgreSQL", &g_pgDsn);
  }
  benchmark::RunSpecifiedBenchmarks();
  // The benchmarks' own session must end before its database is dropped; FORCE ends any that
  // remain. It also closes the SQLite file before its folder is removed.
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
