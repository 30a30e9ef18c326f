// Derived fields and the web-page paste: a 300-line MARC page read and
// pasted into the record window's grid; a configured rule and the
// responsibility names (without their lookups) on a 200-field record; and
// the name lookup itself against 100,000 authority index keys, on SQLite (a
// temporary file) and on the PostgreSQL database that ORVELT_BENCH_PG names
// (a conninfo), when it is set. Prints milliseconds per operation.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/session.h"
#include "marc/cataparam.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "recordwindow/editor/autofields.h"
#include "recordwindow/editor/htmlmarc.h"
#include "recordwindow/frmmarcbrowse.h"

using namespace orvelt::editor;

namespace {

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// A CNMARC record grown to n fields with subjects and holdings.
typMarcRecord bookRecord(int n) {
  typMarcRecord r;
  r.strMarcType = "C";
  r.strDocType = "01";
  r.strUseFlag = "3";
  r.strLeader = "00026nam0 2200025   450 ";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  add("001", "0000012345");
  add("010", "  $a978-7-5013-4567-0$dCNY45.00");
  add("200",
      QString::fromUtf8(
          "1 $a中国古代图书馆史研究$f张明，王立，(美)约翰·史密斯主编$g李华等译$gJohn Smith校"));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  add("517", QString::fromUtf8("1 $a旧题名"));
  for (int i = 0; r.intFieldCount < n; ++i) {
    if (i % 3 == 0)
      add("606", QString::fromUtf8("0 $a程序设计$x方法$y中国$z%1").arg(i));
    else
      add("905",
          QString::fromUtf8("  $aLIB$b%1$dTP311.12$eZ%2$f普通图书借阅区").arg(100000 + i).arg(i));
  }
  return r;
}

// A MARC view of lines fields (layout 0: "|" marks, blanks around them).
QString webPage(int lines) {
  QStringList out{QStringLiteral("000 01234nam  2200265   4500"), QStringLiteral("001 0000777")};
  for (int i = 0; out.size() < lines; ++i) {
    if (i % 2 == 0)
      out << QString::fromUtf8("606 0  |a 程序设计 |x 方法 |y 中国 |z %1").arg(i);
    else
      out << QString::fromUtf8("905    |a LIB |b %1 |d TP311.12 |e Z%2 |f 普通图书借阅区")
                 .arg(100000 + i)
                 .arg(i);
  }
  return out.join(QStringLiteral("\r\n"));
}

void BM_HtmlMarcRead(benchmark::State &state) {
  const QString page = webPage(int(state.range(0)));
  HtmlMarcOptions o;
  o.strMarcType = "C";
  size_t rows = 0;
  for (auto _ : state) rows = size_t(htmlMarcRows(page, o).rows.size());
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_HtmlMarcRead)->Arg(300)->Unit(benchmark::kMillisecond);

// The whole paste in the record window: the kept fields copied and pasted
// again, the grid filled, the rows sized.
void BM_HtmlPasteInWindow(benchmark::State &state) {
  const QString page = webPage(int(state.range(0)));
  frmMarcBrowse w;
  w.resize(1000, 700);
  w.subBuildToolbars();
  w.m_typCurMarc = bookRecord(40);
  w.m_iMarcFormat = 0;
  w.m_iEditMode = 1;
  w.subRecordToGrid(w.m_typCurMarc);
  for (auto _ : state) {
    state.PauseTiming();
    w.subRecordToGrid(w.m_typCurMarc);
    state.ResumeTiming();
    w.MARC_EDIT_ShowHtmlMarc(page);
  }
  state.counters["rows"] = w.editGrid().rows();
}
BENCHMARK(BM_HtmlPasteInWindow)->Arg(300)->Unit(benchmark::kMillisecond);

// A configured rule on a 200-field record: the record rebuilt from the grid
// with its stamps, the values read and written into the first 517.
void BM_ConfiguredRule(benchmark::State &state) {
  frmMarcBrowse w;
  w.resize(1000, 700);
  w.subBuildToolbars();
  w.m_typCurMarc = bookRecord(int(state.range(0)));
  w.m_iMarcFormat = 0;
  w.m_iEditMode = 1;
  w.subRecordToGrid(w.m_typCurMarc);
  StampSource s;
  s.serverDateTime = [] { return QStringLiteral("2024-05-0612:30:00"); };
  s.workerNo = [] { return QStringLiteral("0007"); };
  s.institutionCode = [] { return QStringLiteral("123456"); };
  w.editGrid().setStampSource(s);
  QVector<typAutoFieldRule> rules(11);
  rules[0] = {"200a", "=", "517a", 0};
  g_arrAutoField[0] = rules;
  for (auto _ : state) w.subApplyAutoFieldRule(0);
}
BENCHMARK(BM_ConfiguredRule)->Arg(200)->Unit(benchmark::kMillisecond);

// The responsibility names of a 200-field record without their lookups:
// the statements split and every name added as a 701 or 702 in tag order.
void BM_ResponsibilityNames(benchmark::State &state) {
  g_arrRespWord = {QString::fromUtf8("主编"), QString::fromUtf8("著"), QString::fromUtf8("译"),
                   QString::fromUtf8("校")};
  const typMarcRecord rec = bookRecord(int(state.range(0)));
  EditorValues host;
  host.record = &rec;
  host.iEditMode = 1;
  EditorGrid grid(host);
  int added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    grid.subRecordToGrid(rec);
    state.ResumeTiming();
    added = 0;
    for (const char *spec : {"200f", "200g"}) {
      grid.subResetGridCursor();
      QStringList statements;
      for (QString v; !(v = grid.strGetGridSubField(QString::fromLatin1(spec))).isEmpty();)
        statements << v;
      for (const QString &s : statements) {
        const typRespStatement st = respStatement(s, grid.displayDelimiter());
        for (const typRespName &n : st.arrNames) {
          typMarcFieldEntry e;
          e.strTag = spec[3] == 'f' ? QStringLiteral("701") : QStringLiteral("702");
          e.strInd = n.strInd;
          e.strData = n.strSubField + st.strRole;
          int after = 0;
          grid.intInsertGridField(e, after);
          ++added;
        }
      }
    }
  }
  state.counters["names"] = added;
}
BENCHMARK(BM_ResponsibilityNames)->Arg(200)->Unit(benchmark::kMillisecond);

// One lookup of a name key among 100,000 authority index keys of 1,000
// authority records in 20 groups, as the names routine makes it.
void BM_NameLookup(benchmark::State &state) {
  QTemporaryDir dir;
  QString dsn;
  if (state.range(0) == 0) {
    dsn = dir.filePath(QStringLiteral("bench.db"));
  } else if (const char *pg = std::getenv("ORVELT_BENCH_PG")) {
    dsn = QString::fromUtf8(pg);
  } else {
    state.SkipWithError("no database (set ORVELT_BENCH_PG for PostgreSQL)");
    return;
  }
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  if (LIB_DB_Connect() != 0) {
    state.SkipWithError(("cannot connect: " + g_strErrText).toUtf8().constData());
    return;
  }
  LIB_DB_Execute("DELETE FROM au_marc_idx WHERE au_marc_rec_no LIKE 'BN%'");
  LIB_DB_Execute("DELETE FROM au_marc WHERE au_marc_rec_no LIKE 'BN%'");
  const bool filled =
      LIB_DB_Execute(
          "INSERT INTO au_marc (au_marc_rec_no) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
          "SELECT i + 1 FROM n WHERE i < 999) SELECT 'BN' || i FROM n") == 0 &&
      LIB_DB_Execute(
          "INSERT INTO au_marc_idx (au_marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
          "SELECT 'BN' || (i % 1000), 'G' || (i % 20), '0', 'NAME KEY ' || i FROM n") == 0 &&
      LIB_DB_Execute("ANALYZE au_marc_idx") == 0;
  if (!filled) {
    state.SkipWithError(("cannot fill the index: " + g_strErrText).toUtf8().constData());
    return;
  }
  int i = 0, found = 0;
  for (auto _ : state) {
    DbStatement q =
        DbStatement::sql(u"SELECT au_marc_rec_no FROM au_marc_idx WHERE marc_idx_cont = ");
    q.stored(QStringLiteral("NAME KEY %1").arg((i++ * 7919) % 200000));
    typSelectResult r;
    if (LIB_DB_Select(q, r) == 0) found += r.lngRecordCount;
  }
  state.counters["found"] = found;
  LIB_DB_Execute("DELETE FROM au_marc_idx WHERE au_marc_rec_no LIKE 'BN%'");
  LIB_DB_Execute("DELETE FROM au_marc WHERE au_marc_rec_no LIKE 'BN%'");
  LIB_DB_Disconnect();
}
BENCHMARK(BM_NameLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
