// Subject headings over large tables, on SQLite (a temporary file) and on
// PostgreSQL (the database ORVELT_BENCH_PG names, when set; the tables it
// fills are emptied at the end):
// - a MeSH heading with 5 tree numbers and 50 children each shown over a
//   mesh_tree of about 60,000 rows: the time and the statements run;
// - the rename of the heading in 1,000 records, in records/s, beside the
//   bare save of the same records in the same run;
// - over a subject table of 200,000 rows: class numbers to headings for
//   three class numbers that need shortening, a heading's class numbers by
//   "%...%", and the maintenance window's search, each in ms.

#include "authority/core/mesh.h"
#include "authority/core/subjects.h"
#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/session.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcload.h"
#include "marc/marcsave.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace orvelt::authority;

namespace {

constexpr int kTops = 60, kChildren = 20, kGrandchildren = 49;
constexpr int kHeadingTrees = 5, kHeadingChildren = 50;
constexpr int kRecords = 1000;
constexpr int kSubjectRows = 200000;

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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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

// Rows written 500 to a statement in one transaction.
class RowWriter {
 public:
  explicit RowWriter(QString head) : m_head(std::move(head)) {}
  bool add(const QString &row) {
    m_rows << row;
    return m_rows.size() < 500 || flush();
  }
  bool flush() {
    if (m_rows.isEmpty()) return true;
    const bool ok = exec(m_head + m_rows.join(u','));
    m_rows.clear();
    return ok;
  }

 private:
  QString m_head;
  QStringList m_rows;
};

QString num(int n, int width) {
  return QStringLiteral("%1").arg(n, width, 10, QChar(u'0'));
}

// Every top number with its children and grandchildren; the heading "HX"
// stands at child 000 of the first five tops, with 50 children of its own
// (two grandchildren each, for their counts).
bool fillTree() {
  DbTransaction tx;
  RowWriter w(QStringLiteral("INSERT INTO mesh_tree (id, cn, en, tree) VALUES "));
  for (int t = 0; t < kTops; ++t) {
    const QString top = u'T' + num(t, 2);
    if (!w.add(QStringLiteral("('D%1', '顶%1', 'Top %1', '%2')").arg(top, top))) return false;
    for (int c = 0; c < kChildren; ++c) {
      const QString child = top + u'.' + num(c, 3);
      const bool heading = t < kHeadingTrees && c == 0;
      const QString id = heading ? QStringLiteral("HX") : u'D' + child;
      if (!w.add(QStringLiteral("('%1', '%2', 'Name %2', '%3')")
                     .arg(id, heading ? QStringLiteral("主题") : u'类' + child, child)))
        return false;
      const int grand = heading ? kHeadingChildren : kGrandchildren;
      for (int g = 0; g < grand; ++g) {
        const QString gc = child + u'.' + num(g, 3);
        if (!w.add(QStringLiteral("('D%1', '类%1', 'Name %1', '%1')").arg(gc))) return false;
        if (!heading) continue;
        for (int h = 0; h < 2; ++h) {
          const QString ggc = gc + u'.' + num(h, 3);
          if (!w.add(QStringLiteral("('D%1', '类%1', 'Name %1', '%1')").arg(ggc))) return false;
        }
      }
    }
  }
  if (!w.flush() ||
      !exec(QString::fromUtf8("INSERT INTO mesh_subject (id, cn, en, items, vice) VALUES ('HX', "
                              "'主题', 'Heading', 'Entry', 'DITHPA')")))
    return false;
  return tx.commit() == 0;
}

// Class numbers like those of a large library, each with a few headings.
bool fillSubjects() {
  DbTransaction tx;
  RowWriter w(QStringLiteral("INSERT INTO subject (cls_no, cont) VALUES "));
  static const char *const letters = "ABCDEFGHIJKNOPQRSTUVXZ";
  for (int i = 0; i < kSubjectRows; ++i) {
    const int cls = i / 4;
    const QString clsNo = QChar(letters[cls % 22]) + QString::number(100 + cls / 22 % 900) + u'.' +
                          QString::number(cls / 19800);
    if (!w.add(QStringLiteral("('%1', '%2')")
                   .arg(clsNo, QString::fromUtf8("主题词%1-%2").arg(cls).arg(i % 4))))
      return false;
  }
  if (!w.flush() ||
      !exec(QString::fromUtf8("INSERT INTO subject (cls_no, cont) VALUES ('R735.7', '肝肿瘤'), "
                              "('TP311', '程序设计'), ('F27', '企业管理')")))
    return false;
  return tx.commit() == 0;
}

typMarcRecord meshRecord() {
  typMarcRecord r;
  r.strMarcType = "U";
  r.strDocType = "01";
  r.strUseFlag = "1";
  r.strLeader = "00026nam a2200025   4500";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, QString data) {
    data.replace(u'$', QChar(MarcSubfieldDelim));
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), data));
  };
  add("008", "240101s2024    cc            000 0 eng d");
  add("020", "  $a9787501345678");
  add("100", "1 $aSmith, John");
  add("245", "10$aLiver cancer today$cJohn Smith");
  add("260", "  $aBeijing$bPress$c2024");
  add("650", " 2$aHeading$xdiagnosis");
  add("650", " 2$aHeading$xtherapy");
  add("650", " 2$aOther$xhistory");
  return r;
}

void emptyTables() {
  for (const char *t : {"mesh_tree", "mesh_subject", "subject"})
    exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

void runBackend(const char *name, const QString &dsn) {
  if (!connect(dsn)) {
    std::printf("%s: cannot connect: %s\n", name, qPrintable(g_strErrText));
    return;
  }
  emptyTables();
  QElapsedTimer t;
  t.start();
  if (!fillTree()) return;
  exec("ANALYZE");
  typSelectResult count;
  LIB_DB_Select(QStringLiteral("SELECT count(*) FROM mesh_tree"), count);
  std::printf("%s: %s mesh_tree rows written in %.1f s\n", name, qPrintable(count.text(0, 0)),
              t.elapsed() / 1000.0);

  int statements = 0, rows = 0;
  const double showMs = medianMs(15, [&] {
    typMeshHeading h;
    intReadMeshHeading(QStringLiteral("HX"), 0, h, &statements);
    rows = int(h.rows.size());
  });
  std::printf("%s: a heading with %d tree numbers and %d children each (%d rows): %.1f ms, %d "
              "statements\n",
              name, kHeadingTrees, kHeadingChildren, rows, showMs, statements);
  QVector<typMeshHit> hits;
  const double searchMs = medianMs(15, [&] { intSearchMesh(QStringLiteral("heading"), 1, hits); });
  std::printf("%s: the heading search over mesh_subject: %.1f ms\n", name, searchMs);

  QStringList numbers;
  t.restart();
  for (int i = 0; i < kRecords; ++i) {
    typMarcRecord r = meshRecord();
    if (intSaveMarc(r, 0) != 0) return;
    numbers << r.strMarcNo;
  }
  const double saveRate = kRecords / (t.nsecsElapsed() / 1e9);
  const typMeshNames names{QString::fromUtf8("主题"), QString::fromUtf8("新主题"),
                           QStringLiteral("Heading"), QStringLiteral("New Heading")};
  t.restart();
  int renamed = 0;
  for (const QString &n : numbers)
    if (renameMeshInRecord(n, names) == MeshRename::Renamed) ++renamed;
  const double renameRate = kRecords / (t.nsecsElapsed() / 1e9);
  std::printf("%s: heading renamed in %d of %d records: %.0f records/s; the bare save of the "
              "same records %.0f records/s (%.2f)\n",
              name, renamed, kRecords, renameRate, saveRate, renameRate / saveRate);
  // What a rename is made of: the record read, and the save of a record
  // that is stored already.
  t.restart();
  std::vector<typMarcRecord> loaded;
  for (const QString &n : numbers) loaded.push_back(GetMarcFromDB(n));
  const double loadRate = kRecords / (t.nsecsElapsed() / 1e9);
  t.restart();
  for (typMarcRecord &r : loaded) intSaveMarc(r, 0);
  const double resaveRate = kRecords / (t.nsecsElapsed() / 1e9);
  std::printf("%s: of which the record read alone %.0f records/s, the save of a stored record "
              "alone %.0f records/s\n",
              name, loadRate, resaveRate);

  t.restart();
  if (!fillSubjects()) return;
  exec("ANALYZE");
  std::printf("%s: %d subject rows written in %.1f s\n", name, kSubjectRows + 3,
              t.elapsed() / 1000.0);
  QVector<typSubjectRow> found;
  const double classMs = medianMs(15, [&] {
    intLookupSubjects(QStringLiteral("R735.71234|TP311.139|F279.23|"), 0, found);
  });
  std::printf("%s: three class numbers shortened to their headings (%lld rows): %.1f ms\n", name,
              qint64(found.size()), classMs);
  const double textMs =
      medianMs(7, [&] { intLookupSubjects(QString::fromUtf8("词1234-"), 1, found); });
  std::printf("%s: a heading's class numbers by %%...%% (%lld rows): %.1f ms\n", name,
              qint64(found.size()), textMs);
  QString matched;
  QStringList headings;
  const double manMs =
      medianMs(15, [&] { intSubjectsOfClassNo(QStringLiteral("TP311.1398"), &matched, headings); });
  std::printf("%s: the maintenance search of a class number (found as %s): %.1f ms\n", name,
              qPrintable(matched), manMs);
  // Bad input: a pasted text far longer than any class number.
  const double longMs = medianMs(
      7, [&] { intSubjectsOfClassNo(QString(5000, u'Q'), &matched, headings); });
  std::printf("%s: a class number of 5,000 characters: %.1f ms\n", name, longMs);

  emptyTables();
  LIB_DB_Disconnect();
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  // The renamed records' log lines go to a home of the run's own.
  QDir(dir.path()).mkpath(QStringLiteral("LOG"));
  qputenv("ORVELT_HOME", dir.path().toUtf8());
  intReadEnvironment();
  runBackend("SQLite", dir.filePath(QStringLiteral("bench.db")));
  if (const char *pg = std::getenv("ORVELT_BENCH_PG"))
    runBackend("PostgreSQL", QString::fromUtf8(pg));
  else
    std::printf("PostgreSQL: not run (set ORVELT_BENCH_PG)\n");
  return 0;
}
