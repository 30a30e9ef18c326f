// The operation-log windows and the workload totals over a large log, on
// SQLite (a temporary file) and on PostgreSQL (the database ORVELT_BENCH_PG
// names, when set; the tables it fills are emptied at the end). The log has
// ORVELT_BENCH_LOG_ROWS rows (1,000,000 unless set) of 30 workers over two
// years; the counters one row per worker, day and job.
// - the menu search (one worker, one month): the time until the first rows
//   are shown, and until the whole list is written with its columns fitted;
// - the search of one month for every worker: the same two times, beside
//   reading the same rows alone;
// - the count of one month and of one year, and the workload totals of one
//   worker over one year, each with the indexes its plan uses;
// - bad input: a period that ends before it starts, a data value of 5,000
//   characters.
// The accession report over 20,000 copies in 5,000 groups (one in five
// whose numbers do not run): the list by record filled in the window
// beside its queries and ranges read alone, with the range queries run;
// a grouping switch of the list by copy beside a bare stable sort of the
// same rows; the grouped print of those rows and a 500-field work sheet
// laid out, pages per second.

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "platform/ui/ogrid.h"
#include "statistics/accessionquery.h"
#include "statistics/frmlogsearch.h"
#include "statistics/frmmarcindate.h"
#include "statistics/frmnewprint.h"
#include "statistics/frmprtindate.h"
#include "statistics/logquery.h"

using namespace orvelt::statistics;

namespace {

// Measures the log search, the workload totals and the accession report against generated tables,
// once per backend. runBackend() connects, empties and refills the log tables, drives the real
// windows and the bare statements side by side, then hands over to accessionBench() on the same
// connection. The SQL that makes the rows is built from small text helpers, and this flag, set by
// runBackend() before any of them is called, picks the dialect for dates and query plans. Timings
// are medians of a few runs, printed as plain lines.
bool g_pg = false;

bool exec(const QString &sql) {
  if (LIB_DB_Execute(sql) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", qPrintable(g_strErrText));
  return false;
}

// Takes a copy so that sorting leaves the caller's order alone. It needs at least one value; five
// values give the third smallest, and an even number gives the upper of the middle two.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs f the given number of times, at least once. Whatever f writes through its captures is left
// from the last run, which is how callers pick up row and page counts.
double medianMs(int runs, const std::function<void()> &f) {
  std::vector<double> ms;
  QElapsedTimer t;
  for (int i = 0; i < runs; ++i) {
    t.restart();
    f();
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  return median(ms);
}

// Numbers 0 to n - 1 as rows of column i, on either backend.
QString numbers(qint64 n) {
  // The recursion stops at n - 1, so 30 gives 0 to 29; n of 1 or less still yields the row 0. The
  // text ends in a space so that an INSERT can be appended directly.
  return QStringLiteral(
             "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
      .arg(n - 1);
}
// Turns an SQL expression for a day offset into a YYYY-MM-DD text: 0 is 2023-01-01 and 31 is
// 2023-02-01. PostgreSQL adds only an integer to a date, hence the cast.
QString dayOf(const QString &expr) {
  return g_pg ? QStringLiteral("to_char(date '2023-01-01' + (%1)::int, 'YYYY-MM-DD')").arg(expr)
              : QStringLiteral("date('2023-01-01', '+' || (%1) || ' days')").arg(expr);
}
// Meant for values of at most two digits, since lpad cuts longer text: 100 would become 10.
QString pad2(const QString &expr) {
  return QStringLiteral("lpad(cast(%1 AS VARCHAR(4)), 2, '0')").arg(expr);
}

// Five-character codes packed without separators. fill() takes code i % kTypeCount with substr,
// which counts from 1, so i = 21 reads from position 6 and gets 20001. kTypeCount must not exceed
// the number of codes here.
const char *const kTypes =
    "1000420001200032000520006200072000820009200112001820019"
    "2001220013200142001520016200172002060042600434000170001";
constexpr int kTypeCount = 20;
// Covers 2023 and the leap year 2024, 365 + 366 days, so offset 730 is 2024-12-31.
constexpr int kDays = 731;
constexpr int kWorkers = 30;

bool fill(qint64 rows) {
  // Rounds up so that the last row stays within kDays: 1,000,000 rows give 1,368 a day, and row
  // 999,999 falls on day 730.
  const qint64 perDay = (rows + kDays - 1) / kDays;
  const QString i = QStringLiteral("n.i");
  const QString day = QStringLiteral("(%1 / %2)").arg(i).arg(perDay);
  const QString slot = QStringLiteral("(%1 % %2)").arg(i).arg(perDay);
  // Row 5000 at 1,368 a day lands on day 3, slot 896: 896 * 50 / 1368 = 32, so it is logged on
  // 2023-01-04 at 08:32:56. The slots of a day spread over minutes 0 to 49. The space after each
  // SQL modulo sign is needed, because arg() would take "%7" for a placeholder but leaves "% 7"
  // alone.
  const QString sql =
      numbers(rows) +
      QStringLiteral(
          "INSERT INTO log_detl (log_type, log_date, log_time, wkr_no, computer, location_name, "
          "marc_rec_no, prop_no, cert_id, data1, data2, data3) SELECT substr('%1', "
          "(%2 % %3) * 5 + 1, 5), %4, %5 || ':' || %6 || ':' || %7, %8, 'PC-' || (%2 % 7), '', "
          "lpad(cast(%2 % 100000 AS VARCHAR(10)), 10, '0'), '', '', '', '', '' FROM n")
          .arg(QLatin1String(kTypes), i)
          .arg(kTypeCount)
          .arg(
              dayOf(day), pad2(QStringLiteral("(%1 * 50 / %2) / 60 + 8").arg(slot).arg(perDay)),
              pad2(QStringLiteral("(%1 * 50 / %2) % 60").arg(slot).arg(perDay)),
              pad2(QStringLiteral("%1 % 60").arg(slot)),
              QStringLiteral("lpad(cast(%1 % %2 + 1 AS VARCHAR(4)), 4, '0')").arg(i).arg(kWorkers));
  if (!exec(sql)) return false;
  if (!exec(numbers(kWorkers) +
            QStringLiteral("INSERT INTO lib_worker (wkr_no, wkr_name) SELECT "
                           "lpad(cast(n.i + 1 AS VARCHAR(4)), 4, '0'), 'W' || n.i FROM n")))
    return false;
  // Counters: every worker, every day, ten jobs.
  const qint64 counters = qint64(kWorkers) * kDays * 10;
  // The row number splits into job, worker and day, so each combination occurs once. Row 3457
  // gives job 3457 % 10 + 1 = 8, written 208, worker 345 % 30 + 1 = 16 and day 3457 / 300 = 11,
  // which is 2023-01-12.
  return exec(numbers(counters) +
              QStringLiteral(
                  "INSERT INTO wkr_job_qty (job_type, wkr_no_f, oper_date, kind, volume, amount) "
                  "SELECT '2' || lpad(cast(n.i % 10 + 1 AS VARCHAR(2)), 2, '0'), "
                  "lpad(cast(n.i / 10 % %1 + 1 AS VARCHAR(4)), 4, '0'), %2, 1, 2, 3.5 FROM n")
                  .arg(kWorkers)
                  .arg(dayOf(QStringLiteral("n.i / %1").arg(10 * kWorkers))));
}

// The indexes the backend's plan of the statement names.
QString planIndexes(const DbStatement &st) {
  typSelectResult r;
  // Plain EXPLAIN plans the statement without running it. The literal text is used so that the
  // plan is made for the actual values.
  const QString sql = (g_pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                      st.literalText();
  if (LIB_DB_Select(sql, r) < 0) return QStringLiteral("(no plan: ") + g_strErrText + u')';
  QStringList found;
  // Only names of these three shapes are recognised; an index named otherwise would be reported as
  // a scan.
  static const QRegularExpression idx(
      QStringLiteral("\\b(\\w+_idx|pk_\\w+|sqlite_autoindex_\\w+)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  for (int row = 0; row < r.lngRecordCount; ++row)
    for (int f = 0; f < r.intFieldCount; ++f) {
      auto m = idx.globalMatch(r.text(f, row));
      while (m.hasNext()) {
        const QString name = m.next().captured(1);
        if (!found.contains(name)) found << name;
      }
    }
  return found.isEmpty() ? QStringLiteral("no index (a scan)") : found.join(u',');
}

// Both times start from the same moment, so the whole-list figure includes the first-rows figure.
void searchTimes(const char *name, const char *what, frmLogSearch &w) {
  std::vector<double> first, whole;
  int rows = 0;
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer t;
    t.start();
    w.subSearchLog();
    // repaint() paints at once instead of queueing an event, so the clock covers the drawing. It
    // does nothing on a hidden widget, so callers must have shown the window.
    w.spdLog->viewport()->repaint();
    first.push_back(t.nsecsElapsed() / 1e6);
    // The search leaves part of the rows unwritten; this forces the rest into the grid.
    w.spdLog->gridModel()->writeDeferredRows();
    whole.push_back(t.nsecsElapsed() / 1e6);
    // The header row is not counted.
    rows = w.spdLog->rows() - 1;
  }
  std::printf("%s: %s (%d rows): first rows shown %.1f ms, the whole list %.1f ms\n", name, what,
              rows, median(first), median(whole));
}

void accessionBench(const char *name) {
  // Clears what an interrupted run may have left; the BN and 8 prefixes mark the rows this
  // function owns.
  exec("DELETE FROM indi_acct WHERE prop_no LIKE 'BN%'");
  exec("DELETE FROM marc WHERE marc_rec_no LIKE '8%'");
  constexpr int kGroups = 5000, kPerGroup = 4;
  QElapsedTimer t;
  t.start();
  // One transaction spans all ten batches, so they are not committed one by one and a failed
  // insert can be undone as a whole.
  LIB_DB_BeginTrans();
  for (int g0 = 0; g0 < kGroups; g0 += 500) {
    QString marc = "INSERT INTO marc (marc_rec_no, doc_type_code, m_title) VALUES ";
    QString copies =
        "INSERT INTO indi_acct (prop_no, marc_rec_no, call_no, price, dis_location, "
        "resp_wkr, in_date, chk_batch_no, bar_code) VALUES ";
    for (int g = g0; g < g0 + 500; ++g) {
      const QString no = QStringLiteral("8%1").arg(g, 9, 10, QLatin1Char('0'));
      marc += QStringLiteral("%1('%2', '11', 'T%3')").arg(g > g0 ? "," : "", no).arg(g);
      for (int k = 0; k < kPerGroup; ++k) {
        // One group in five skips a number.
        const int n = g * 10 + k + (g % 5 == 0 && k == 3 ? 2 : 0);
        // Group 1 gets 10, 11, 12, 13 and runs; group 5 gets 50, 51, 52, 55, because its last copy
        // is moved up by two. That makes 1,000 of the 5,000 groups broken.
        const QString prop = QStringLiteral("BN%1").arg(n, 7, 10, QLatin1Char('0'));
        // The days run from 01 to 28 in June 2024, so the window's period, set to that month
        // below, takes in every copy.
        copies += QStringLiteral("%1('%2','%3','TP%4',%5,'0100%6','000%7','2024-06-%8','CB','%9')")
                      .arg(g > g0 || k ? "," : "", prop, no)
                      .arg(g % 97)
                      .arg(10.5)
                      .arg(1 + g % 3)
                      .arg(1 + g % 2)
                      .arg(1 + g % 28, 2, 10, QLatin1Char('0'))
                      .arg(QStringLiteral("Z") + prop);
      }
    }
    if (!exec(marc) || !exec(copies)) {
      LIB_DB_Rollback();
      return;
    }
  }
  LIB_DB_CommitTrans();
  exec("ANALYZE");
  std::printf("%s: accession: %d copies in %d groups written in %.1f s\n", name,
              kGroups * kPerGroup, kGroups, t.elapsed() / 1000.0);

  frmMarcInDate w;
  w.Form_Load();
  w.DTPicker1[0]->setDate(QDate(2024, 6, 1));
  w.DTPicker1[1]->setDate(QDate(2024, 6, 30));
  w.cboType->setCurrentIndex(1);
  w.cboType_Click();
  // The choice is read back from the window, so the bare queries work on the same period as the
  // window fill they are compared with.
  AccessionChoice c;
  w.blnChoice(c);
  const SqlPieces cond = accessionCond(c, true);
  AccessionList list;
  const double queryMs = medianMs(3, [&] { intListByRecord(cond, list); });
  // The click covers the queries as well as the grid, so the difference from queryMs is roughly
  // the cost of filling the window.
  const double fillMs = medianMs(3, [&] { w.cmdStat_Click(); });
  std::printf(
      "%s: accession by record, %lld rows: window fill %.1f ms, queries and ranges "
      "alone %.1f ms, %d range queries for %d groups that do not run\n",
      name, qint64(list.rows.size()), fillMs, queryMs, list.subQueries, kGroups / 5);

  w.cboType->setCurrentIndex(0);
  w.cboType_Click();
  w.cmdStat_Click();
  const int rows = w.vsfDetail->rows() - 1;
  // Clicking a radio button that is already checked changes nothing, so each run goes to another
  // grouping and back. That is two switches, hence the division by 2.
  const double groupMs = medianMs(3,
                                  [&] {
                                    w.optTotal[2]->click();
                                    w.optTotal[0]->click();
                                  }) /
                         2;
  AccessionList copies;
  intListByCopy(accessionCond(c, false), copies);
  const double sortMs = medianMs(3, [&] {
    // Sorting works on a fresh copy each run. Without it the second and third runs would get rows
    // already in order.
    QVector<QStringList> r = copies.rows;
    std::stable_sort(r.begin(), r.end(), [](const QStringList &a, const QStringList &b) {
      return orvelt::ui::compareCellTexts(a[14], b[14]) < 0;
    });
  });
  std::printf("%s: a grouping switch on %d rows: %.1f ms; a bare stable sort of them %.1f ms\n",
              name, rows, groupMs, sortMs);

  w.optTotal[1]->click();
  frmPrtInDate preview;
  int pages = 0;
  const double previewMs = medianMs(3, [&] {
    w.subPrintGrouped(preview, false);
    pages = preview.pages()->count();
  });
  // Pages per second is the page count over seconds: 400 pages in 200 ms would print as 2000.
  std::printf("%s: the grouped print of %d rows: %d pages in %.1f ms, %.0f pages/s\n", name, rows,
              pages, previewMs, pages / (previewMs / 1000.0));

  orvelt::ui::OGrid editor;
  editor.setCols(4);
  editor.setRows(502);
  // Fields start at row 2, so 502 rows hold 500 of them, with tags from 202 to 701. Column 3 marks
  // each subfield with the delimiter U+001F.
  for (int r = 2; r < 502; ++r) {
    editor.setTextMatrix(r, 1, QString::number(200 + r % 700));
    editor.setTextMatrix(r, 2, "  ");
    editor.setTextMatrix(r, 3,
                         QString(QChar(0x1F)) + "aTitle proper" + QChar(0x1F) + "bGMD" +
                             QChar(0x1F) + "fStatement of responsibility");
  }
  int sheetPages = 0;
  // A new sheet is made in every run, so its construction is timed too, and no pages carry over
  // from the run before.
  const double sheetMs = medianMs(3, [&] {
    frmNewPrint sheet;
    sheet.Flex2Flex(editor);
    sheet.FormatWorkList(0);
    sheet.m_iDrtPrint = 0;
    sheetPages = sheet.pages()->count();
  });
  std::printf("%s: a 500-field work sheet: %d pages in %.1f ms, %.0f pages/s\n", name, sheetPages,
              sheetMs, sheetPages / (sheetMs / 1000.0));
  exec("DELETE FROM indi_acct WHERE prop_no LIKE 'BN%'");
  exec("DELETE FROM marc WHERE marc_rec_no LIKE '8%'");
}

void runBackend(const char *name, const QString &dsn, qint64 rows) {
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  // The backend is told from the DSN's ending alone: main() names the SQLite file bench.db, and a
  // PostgreSQL DSN must not end in .db.
  g_pg = !dsn.endsWith(QLatin1String(".db"));
  g_strWorkerNo = QStringLiteral("0001");
  if (LIB_DB_Connect() != 0 || intLoadMsgAndSysPara() != 0 || intLoadBaseCodes() != 0) {
    std::printf("%s: cannot connect: %s\n", name, qPrintable(g_strErrText));
    return;
  }
  // Empties whole tables, not just rows written here, and removes every worker but ROOT, so the
  // DSN must name a database kept for this purpose.
  exec("DELETE FROM log_detl");
  exec("DELETE FROM wkr_job_qty");
  exec("DELETE FROM lib_worker WHERE wkr_no <> 'ROOT'");
  QElapsedTimer t;
  t.start();
  if (!fill(rows)) return;
  exec("ANALYZE");
  std::printf("%s: %lld log rows and %d counters written in %.1f s\n", name, rows,
              kWorkers * kDays * 10, t.elapsed() / 1000.0);

  frmLogSearch w;
  w.m_strLogHead = QStringLiteral("1");
  w.Form_Load();
  w.show();
  w.cboType->setCurrentIndex(0);
  w.cboType_Click();
  w.DTPicker1[0]->setDate(QDate(2024, 5, 1));
  w.DTPicker1[1]->setDate(QDate(2024, 5, 31));
  // Read after the dates are set, so the plan printed below belongs to the search just timed.
  LogChoice c = w.choice();
  searchTimes(name, "the menu search, one worker, one month", w);
  std::printf("%s:   its plan: %s\n", name, qPrintable(planIndexes(stLogSearch(c))));

  frmLogSearch all;
  all.m_strLogHead.clear();
  all.Form_Load();
  all.show();
  all.DTPicker1[0]->setDate(QDate(2024, 5, 1));
  all.DTPicker1[1]->setDate(QDate(2024, 5, 31));
  searchTimes(name, "one month of every worker", all);
  c = all.choice();
  int read = 0;
  // Reads the same rows without a window, which separates the database's share of the search time
  // from the grid's.
  const double readMs = medianMs(5, [&] {
    typSelectTexts r;
    LIB_DB_SelectTexts(stLogSearch(c), r);
    read = r.lngRecordCount;
  });
  std::printf("%s:   the same %d rows read alone: %.1f ms; plan: %s\n", name, read, readMs,
              qPrintable(planIndexes(stLogSearch(c))));

  for (const auto &[label, from, to] :
       {std::tuple{"the count of one month", "2024-05-01", "2024-05-31"},
        std::tuple{"the count of one year", "2024-01-01", "2024-12-31"}}) {
    // Only the period changes; the other choices stay as read from the window. The row count
    // printed is that of the grouped result, not of the log rows counted.
    c.fromDate = QLatin1String(from);
    c.toDate = QLatin1String(to);
    int groups = 0;
    const double ms = medianMs(5, [&] {
      typSelectTexts r;
      LIB_DB_SelectTexts(stLogCount(c), r);
      groups = r.lngRecordCount;
    });
    std::printf("%s: %s (%d rows): %.1f ms; plan: %s\n", name, label, groups, ms,
                qPrintable(planIndexes(stLogCount(c))));
  }
  // fill() gives every worker ten jobs on every day, so worker 0007 has 366 * 10 = 3,660 counters
  // to total for 2024.
  const DbStatement job = stWorkload(QStringLiteral("0007"), JobPeriod::Year, "2024-05-17", {}, {});
  int jobs = 0;
  const double jobMs = medianMs(9, [&] {
    typSelectResult r;
    LIB_DB_Select(job, r);
    jobs = r.lngRecordCount;
  });
  std::printf("%s: the workload of one worker over one year (%d job types): %.1f ms; plan: %s\n",
              name, jobs, jobMs, qPrintable(planIndexes(job)));

  // Bad input.
  all.DTPicker1[0]->setDate(QDate(2024, 5, 31));
  all.DTPicker1[1]->setDate(QDate(2024, 5, 1));
  searchTimes(name, "a period that ends before it starts", all);
  // Puts the period back in order, so that the long text is the only odd input in the last search.
  // fill() leaves data1 to data3 empty, so no generated row holds it.
  all.DTPicker1[0]->setDate(QDate(2024, 5, 1));
  all.DTPicker1[1]->setDate(QDate(2024, 5, 31));
  all.txtData[0]->setText(QString(5000, u'x'));
  searchTimes(name, "a data value of 5,000 characters", all);

  accessionBench(name);

  exec("DELETE FROM log_detl");
  exec("DELETE FROM wkr_job_qty");
  exec("DELETE FROM lib_worker WHERE wkr_no <> 'ROOT'");
  LIB_DB_Disconnect();
}

}  // namespace

int main(int argc, char **argv) {
  // An outer setting wins, so the windows can be run on a real screen. Either way it must be
  // settled before QApplication exists.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // Set before the environment is read, so that the program's home is the temporary folder for
  // this run.
  qputenv("ORVELT_HOME", dir.path().toUtf8());
  intReadEnvironment();
  const qint64 rows = qEnvironmentVariableIsSet("ORVELT_BENCH_LOG_ROWS")
                          ? qEnvironmentVariable("ORVELT_BENCH_LOG_ROWS").toLongLong()
                          : 1000000;
  runBackend("SQLite", dir.filePath(QStringLiteral("bench.db")), rows);
  if (const char *pg = std::getenv("ORVELT_BENCH_PG"))
    runBackend("PostgreSQL", QString::fromUtf8(pg), rows);
  else
    std::printf("PostgreSQL: not run (set ORVELT_BENCH_PG)\n");
  return 0;
}
