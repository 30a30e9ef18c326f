// Authority control over a large authority index, on SQLite (a temporary
// file) and on PostgreSQL (the database ORVELT_BENCH_PG names, when set;
// the rows it adds are numbered "B..." and removed at the end):
// - the one-character prefix search over 500,000 au_marc_idx rows, until
//   the candidate list's texts are made (capped at 500);
// - the exact look-up of one name;
// - the replacement of the heading in 1,000 linked records, in records/s,
//   beside the bare save of the same records in the same run.

#include "authority/core/authsearch.h"
#include "authority/core/headingchange.h"
#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/session.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Must be a multiple of 500, as fillIndex always writes whole batches of 500.
constexpr int kIndexRows = 500000;
constexpr int kLinked = 1000;

// Lets test fields be written with a readable $ for the subfield delimiter. Every $ is replaced,
// so the data itself cannot hold one.
QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// User and password are emptied, so the DSN must carry whatever the server asks for. The index
// parameters are loaded only after a successful connection.
bool connect(const QString &dsn) {
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  g_strCatalogLevel = "1";
  return LIB_DB_Connect() == 0 && intInitMarcIdxParam() == 0;
}

bool exec(const QString &sql) {
  if (LIB_DB_Execute(sql) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", qPrintable(g_strErrText));
  return false;
}

// Keys spread over the alphabet as names are: a letter, then letters and
// digits from the row number.
QString keyOf(int i) {
  // The same i always gives the same key, so the look-ups can rebuild a stored one. The
  // multiplications wrap at 32 bits, which unsigned arithmetic defines: for i = 1, x is
  // 2654435761, and x % 26 = 3 gives D. Eight letters come before the row number, so no two rows
  // share a key.
  static const char *const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  QString k;
  unsigned x = unsigned(i) * 2654435761u;
  k += QChar(letters[x % 26]);
  for (int j = 0; j < 7; ++j) {
    x = x * 1103515245u + 12345u;
    k += QChar(letters[(x >> 16) % 26]);
  }
  return k + QString::number(i);
}

// Writes one heading and one index row per number, 500 to a statement and all in one transaction,
// which spares a commit per batch.
bool fillIndex() {
  DbTransaction tx;
  for (int start = 0; start < kIndexRows; start += 500) {
    QStringList heads, rows;
    for (int i = start; i < start + 500; ++i) {
      // Nine digits after the B, 42 becoming B000000042; the B is what the deletes in runBackend
      // select by.
      const QString no = QStringLiteral("B%1").arg(i, 9, 10, QChar(u'0'));
      heads << QStringLiteral("('%1','c','X','%2')").arg(no, keyOf(i));
      rows << QStringLiteral("('%1','02','200a','%2')").arg(no, keyOf(i));
    }
    if (!exec("INSERT INTO au_marc (au_marc_rec_no, marc_type, marc_use_flag, m_heading) VALUES " +
              heads.join(u',')) ||
        !exec("INSERT INTO au_marc_idx (au_marc_rec_no, marc_idx_grp, marc_data_code, "
              "marc_idx_cont) VALUES " +
              rows.join(u',')))
      return false;
  }
  if (tx.commit() < 0) return false;
  exec("ANALYZE");
  return true;
}

// Sorts its own copy. The list must not be empty; of an even count it returns the upper of the two
// middle values.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Builds a record whose 701 field holds the old heading of runBackend followed by a $4, so the
// replacement meets a field that is longer than the heading.
typMarcRecord linkedRecord() {
  typMarcRecord r;
  r.strMarcType = "C";
  r.strDocType = "01";
  r.strUseFlag = "1";
  r.strLeader = "00026nam0 2200025   450 ";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  add("010", "  $a978-7-5013-4567-8$dCNY45.00");
  add("200", QString::fromUtf8("1 $a中国古代图书馆史研究$f张明著"));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  for (const char *s : {"图书馆史", "藏书楼", "目录学", "版本学"})
    add("606", QString::fromUtf8("0 $a%1$x研究$y中国").arg(QString::fromUtf8(s)));
  add("701", QString::fromUtf8(" 0$a张明$f1950-$4著"));
  add("801", " 0$aCN$b100001$c20240101");
  return r;
}

// Runs every measurement on one backend in a fixed order: the searches need the filled index, and
// the replacement needs the records saved just before it.
void runBackend(const char *name, const QString &dsn) {
  if (!connect(dsn)) {
    std::printf("%s: cannot connect: %s\n", name, qPrintable(g_strErrText));
    return;
  }
  // Clears rows left by a run that broke off, whose numbers would be inserted again; a new SQLite
  // file has none.
  exec("DELETE FROM au_marc_idx WHERE au_marc_rec_no LIKE 'B%'");
  exec("DELETE FROM au_marc WHERE au_marc_rec_no LIKE 'B%'");
  QElapsedTimer t;
  t.start();
  if (!fillIndex()) return;
  std::printf("%s: %d index rows written in %.1f s\n", name, kIndexRows, t.elapsed() / 1000.0);

  std::vector<double> prefixMs;
  // Seven runs with S twice; the median keeps one slow first search from setting the figure.
  for (const char *p : {"S", "M", "Z", "A", "Q", "S", "K"}) {
    t.restart();
    QVector<orvelt::authority::typAuHit> hits;
    bool capped = false;
    orvelt::authority::intSearchAuthPrefix(QString::fromLatin1(p), hits, &capped);
    QStringList shown;
    // The captions are made within the timing, as the candidate list needs them before it can show
    // anything.
    for (const auto &h : hits) shown << orvelt::authority::strHitCaption(h);
    prefixMs.push_back(t.nsecsElapsed() / 1e6);
    // A letter has about 500,000 / 26 = 19,230 keys, far above the cap, so an uncapped result
    // means the figure does not measure what its label says.
    if (!capped) std::printf("%s: prefix %s not capped (%lld hits)\n", name, p, qint64(hits.size()));
  }
  std::printf("%s: one-character prefix, 500 of about %d hits listed: median %.1f ms\n", name,
              kIndexRows / 26, median(prefixMs));
  // A prefix that matches nothing scans no more than one that matches.
  t.restart();
  QVector<orvelt::authority::typAuHit> none;
  orvelt::authority::intSearchAuthPrefix(QStringLiteral("ZZZZZZZZZZ"), none);
  std::printf("%s: a prefix without hits: %.1f ms\n", name, t.nsecsElapsed() / 1e6);

  t.restart();
  for (int i = 0; i < 1000; ++i) {
    QVector<orvelt::authority::typAuHit> hits;
    // The highest row asked for is 999 * 397 = 396,603, below kIndexRows, so every key exists.
    orvelt::authority::intSearchAuthExact(keyOf(i * 397), hits);
  }
  // Nanoseconds for 1,000 look-ups, divided by 1e9, are milliseconds for one: 50,000,000 ns in all
  // is 0.050 ms each.
  std::printf("%s: exact look-up of one name: %.3f ms\n", name, t.nsecsElapsed() / 1e9);

  QStringList numbers;
  t.restart();
  for (int i = 0; i < kLinked; ++i) {
    typMarcRecord r = linkedRecord();
    if (intSaveMarc(r, 0) != 0) return;
    // linkedRecord leaves the number blank; it is read back after the save so that the second loop
    // can find the record.
    numbers << r.strMarcNo;
  }
  const double saveRate = kLinked / (t.nsecsElapsed() / 1e9);
  // Ends before the $4 of the saved field; the new heading differs only in the closing year.
  const QString oldH = sf(QString::fromUtf8(" 0$a张明$f1950-"));
  const QString newH = sf(QString::fromUtf8(" 0$a张明$f1950-2020"));
  t.restart();
  int replaced = 0;
  for (const QString &n : numbers)
    if (orvelt::authority::replaceHeadingInRecord(n, "701", oldH, newH) ==
        orvelt::authority::HeadingReplace::Replaced)
      ++replaced;
  // Counts all attempts, replaced or not, so the rate holds only when the printed count equals
  // kLinked. A ratio of 0.50 means a replacement takes twice as long as a bare save.
  const double replaceRate = kLinked / (t.nsecsElapsed() / 1e9);
  std::printf("%s: heading replaced in %d of %d records: %.0f records/s; the bare save of the "
              "same records %.0f records/s (%.2f)\n",
              name, replaced, kLinked, replaceRate, saveRate, replaceRate / saveRate);
  exec("DELETE FROM au_marc_idx WHERE au_marc_rec_no LIKE 'B%'");
  exec("DELETE FROM au_marc WHERE au_marc_rec_no LIKE 'B%'");
  LIB_DB_Disconnect();
}

}  // namespace

// No windows are opened here, so the core application is enough. The temporary folder outlives
// runBackend, which disconnects before the SQLite file is removed.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  runBackend("SQLite", dir.filePath(QStringLiteral("bench.db")));
  if (const char *pg = std::getenv("ORVELT_BENCH_PG"))
    runBackend("PostgreSQL", QString::fromUtf8(pg));
  else
    std::printf("PostgreSQL: not run (set ORVELT_BENCH_PG)\n");
  return 0;
}
