// The book search over a catalogue of 1,000,000 synthetic records (summary
// columns; title, author, ISBN, publisher, year and edition index rows):
// the latency of a title
// prefix, title plus author, an ISBN with its other-length form, a search
// anywhere in the author keys (every key of the group read), a search of
// 100,000 hits and a title prefix with three additional conditions, each
// with its summary rows; the summary load of 30,000 hits; and the
// value-list inserts of 10,000- and 100,000-line files. The duplicate check
// of one record with title, author and ISBN ticked, with every shipped
// strategy ticked, and its worst case, a one-character title key shared by
// some 30,000 records joined with an author's surname, each with the
// summary rows of its hits. SQLite runs on a temporary file; PostgreSQL
// on a database of its own made on the cluster ORVELT_TEST_PG names, when set. Seeding takes a few
// minutes per backend and is not timed.

#include "common/db.h"
#include "common/windowglobals.h"
#include "marc/hitlist.h"
#include "platform/dbconnection.h"
#include "search/core/bookseek.h"
#include "search/core/findsamequery.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace orvelt::search;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRecords = 1000000;
// Titles begin with one of 33 characters and then one of 30: a first
// character finds some 30,000 records, the first two some 1,000.
constexpr int kFirst = 33, kSecond = 30, kSurnames = 100;
constexpr int kHan = 0x4E00;

QString g_sqliteDsn, g_pgAdmin, g_pgDb, g_current;

QString pgDsn() {
  return g_pgAdmin + QStringLiteral(" dbname=") + g_pgDb;
}

bool run(const QString &sql) {
  if (LIB_DB_Execute(sql) >= 0) return true;
  std::fprintf(stderr, "seed failed: %s\n%s\n", qPrintable(g_strErrText), qPrintable(sql));
  return false;
}

// The rows, written by the server from a number series. (Concatenated, not
// QString::arg: the SQL holds "%".)
bool seed(bool pg) {
  const QString n = QString::number(kRecords);
  auto from = [&](const QString &cols) {
    return pg ? u"SELECT "_s + cols + u" FROM generate_series(1,"_s + n + u") i"_s
              : u"WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM s WHERE i<"_s + n +
                    u") SELECT "_s + cols + u" FROM s"_s;
  };
  const QString chr = pg ? QStringLiteral("chr") : QStringLiteral("char");
  const QString num = pg ? QStringLiteral("i::text") : QStringLiteral("CAST(i AS TEXT)");
  const QString no =
      pg ? QStringLiteral("lpad(i::text,10,'0')") : QStringLiteral("substr('000000000'||i,-10,10)");
  const QString nine =
      pg ? QStringLiteral("lpad(i::text,9,'0')") : QStringLiteral("substr('00000000'||i,-9,9)");
  // title: two characters and the number; author: a surname, "A" and the
  // number; ISBN: 978, nine digits, a check character.
  const QString title = chr + u"("_s + QString::number(kHan) + u"+i%"_s + QString::number(kFirst) +
                        u")||"_s + chr + u"("_s + QString::number(kHan + kFirst) + u"+(i/"_s +
                        QString::number(kFirst) + u")%"_s + QString::number(kSecond) + u")||"_s +
                        num;
  const QString author = chr + u"("_s + QString::number(kHan + 2000) + u"+(i/7)%"_s +
                         QString::number(kSurnames) + u")||'A'||"_s + num;
  const QString isbn = u"'978'||"_s + nine + u"||'X'"_s;
  // Some 500 records per publisher, 33,000 per year, 333,000 per edition.
  const QString publisher = u"'P'||"_s + (pg ? u"(i%2000)::text"_s : u"CAST(i%2000 AS TEXT)"_s);
  const QString year = pg ? u"(1990+i%30)::text"_s : u"CAST(1990+i%30 AS TEXT)"_s;
  const QString edition =
      u"'第'||"_s + (pg ? u"(1+i%3)::text"_s : u"CAST(1+i%3 AS TEXT)"_s) + u"||'版'"_s;
  const QString idx = QStringLiteral(
      "INSERT INTO marc_idx(marc_rec_no,marc_idx_grp,marc_data_code,marc_idx_cont) ");
  if (LIB_DB_BeginTrans() < 0) return false;
  const bool ok =
      run(u"INSERT INTO marc(marc_rec_no,marc_type,doc_type_code,lang_code,marc_use_flag,"_s
          u"cata_oper,cata_date,m_title,m_author,m_publisher,m_pub_year,m_isbn,m_call_no) "_s +
          from(no +
               u", CASE WHEN i%10=0 THEN 'U' ELSE 'C' END, CASE WHEN i%5=0 THEN '02' ELSE "_s
               u"'01' END,'CHI','3', CASE WHEN i%4=0 THEN '0008' ELSE '0007' END,"_s
               u"'2024-01-01',"_s +
               title + u","_s + author + u",'出版社','2001',"_s + isbn + u",'I247.5/'||"_s +
               num)) &&
      run(idx + from(no + u",'02','200a',"_s + title)) &&
      run(idx + from(no + u",'03','200f',"_s + author)) &&
      run(idx + from(no + u",'05','010a',"_s + isbn)) &&
      run(idx + from(no + u",'14','210c',"_s + publisher)) &&
      run(idx + from(no + u",'11','210d',"_s + year)) &&
      run(idx + from(no + u",'15','205a',"_s + edition));
  if (!ok) {
    LIB_DB_Rollback();
    return false;
  }
  if (LIB_DB_CommitTrans() < 0) return false;
  // The server's statistics, as its autovacuum would gather them.
  return !pg || run(QStringLiteral("ANALYZE"));
}

bool connectTo(const QString &dsn, bool pg) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  if (LIB_DB_Connect() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  std::fprintf(stderr, "seeding %d records...\n", kRecords);
  if (!seed(pg)) return false;
  g_current = dsn;
  return true;
}

QString han(int offset) {
  return QString(QChar(char16_t(kHan + offset)));
}

BookSeekConditions rows(std::initializer_list<std::pair<int, SeekIndexRow>> list) {
  BookSeekConditions c;
  for (const auto &[n, r] : list) c.rows[size_t(n)] = r;
  return c;
}

BookSeekConditions conditions(int which) {
  const QString title2 = han(3) + han(kFirst + 5);  // some 1,000 records
  switch (which) {
    case 0:
      return rows({{0, {"02", 0, title2, {}}}});
    case 1:
      return rows({{0, {"02", 0, title2, {}}}, {1, {"03", 0, han(2000 + 8), {}}}});
    case 2:
      // A 10-digit ISBN: its 978 form matches one record.
      return rows({{0, {"05", 0, "0001234565", {}}}});
    case 3:
      return rows({{0, {"03", 1, "A12345", {}}}});
    case 4:
      // 100,000 hits, with their summary rows: linear beside the 30,000.
      return rows({{0, {"05", 0, "9780001", {}}}});
    default: {
      BookSeekConditions c = rows({{0, {"02", 0, title2, {}}}});
      c.more.shown = true;
      c.more.worker = "0008";
      c.more.marcType = 1;
      c.more.docType = "01";
      return c;
    }
  }
}

void BM_Search(benchmark::State &state, bool pg, int which) {
  if (!connectTo(pg ? pgDsn() : g_sqliteDsn, pg)) return state.SkipWithError("no database");
  const BookSeekConditions c = conditions(which);
  for (auto _ : state) {
    if (intBookSeek(c) != 0) return state.SkipWithError("search failed");
  }
  state.counters["hits"] = g_varResultList.lngRecordCount;
  state.counters["hits/s"] = benchmark::Counter(
      double(state.iterations()) * g_varResultList.lngRecordCount, benchmark::Counter::kIsRate);
}

void BM_SummaryLoad(benchmark::State &state, bool pg) {
  if (!connectTo(pg ? pgDsn() : g_sqliteDsn, pg)) return state.SkipWithError("no database");
  const BookSeekConditions c = rows({{0, {"02", 0, han(7), {}}}});
  const QString sql = buildBookSeekStatement(c, SqlLiteralStyle::current()).sql;
  for (auto _ : state) subLoadHitList(sql, 0);
  state.counters["rows"] = double(g_arrHitList.size() - 1);
  state.counters["rows/s"] = benchmark::Counter(
      double(state.iterations()) * double(g_arrHitList.size() - 1), benchmark::Counter::kIsRate);
}

void BM_ValueList(benchmark::State &state, bool pg, int lines) {
  if (!connectTo(pg ? pgDsn() : g_sqliteDsn, pg)) return state.SkipWithError("no database");
  QStringList values;
  for (int i = 0; i < lines; ++i) values << QStringLiteral("978%1X").arg(i, 9, 10, QChar(u'0'));
  for (auto _ : state) {
    LIB_DB_BeginTrans();
    if (intFillValueList(values) != 0) state.SkipWithError("insert failed");
    LIB_DB_Rollback();
  }
  state.counters["lines/s"] =
      benchmark::Counter(double(state.iterations()) * lines, benchmark::Counter::kIsRate);
}

// The keys of record i as the seed wrote them.
QString titleOf(int i) {
  return han(i % kFirst) + han(kFirst + (i / kFirst) % kSecond) + QString::number(i);
}
QString authorOf(int i) {
  return han(2000 + (i / 7) % kSurnames) + u'A' + QString::number(i);
}
QString isbnOf(int i) {
  return u"978"_s + QString::number(i).rightJustified(9, u'0') + u'X';
}

// The shipped strategies in their order: 题名, 责任者, ISBN/ISSN, 出版者,
// 出版年, 版本; record i's values in the ticked ones.
FindSameConditions findSame(int which, int i) {
  FindSameConditions c;
  c.kind = kKindCatalogue;
  c.rows = {{"02", false, titleOf(i)},
            {"03", false, authorOf(i)},
            {"05", false, isbnOf(i)},
            {"14", false, u"P"_s + QString::number(i % 2000)},
            {"11", false, QString::number(1990 + i % 30)},
            {"15", false, u"第"_s + QString::number(1 + i % 3) + u"版"_s}};
  // As for a record not yet saved: the record itself is the duplicate found,
  // with its summary row.
  switch (which) {
    case 0:
      for (int r : {0, 1, 2}) c.rows[r].ticked = true;
      break;
    case 1:
      for (FindSameRow &r : c.rows) r.ticked = true;
      break;
    default:
      // A first character alone: some 30,000 titles; a surname: some
      // 10,000 authors; both: some 300 records.
      c.rows[0] = {"02", true, han(i % kFirst)};
      c.rows[1] = {"03", true, han(2000 + (i / 7) % kSurnames)};
      break;
  }
  return c;
}

void BM_FindSame(benchmark::State &state, bool pg, int which) {
  if (!connectTo(pg ? pgDsn() : g_sqliteDsn, pg)) return state.SkipWithError("no database");
  // A different record each time, spread over the catalogue.
  int i = 12345;
  double hitsSeen = 0;
  for (auto _ : state) {
    const int n = intFindSameQuery(findSame(which, i));
    if (n < 0) return state.SkipWithError("check failed");
    hitsSeen += n;
    i = (i + 99991) % kRecords + 1;
  }
  state.counters["hits"] =
      hitsSeen / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void registerAll(const char *backend, bool pg) {
  const char *names[] = {"title_prefix",    "title_and_author", "isbn_other_form",
                         "author_anywhere", "isbn_100000_hits", "title_prefix_three_conditions"};
  for (int i = 0; i < 6; ++i)
    benchmark::RegisterBenchmark((std::string("search/") + names[i] + "/" + backend).c_str(),
                                 [pg, i](benchmark::State &s) { BM_Search(s, pg, i); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RegisterBenchmark((std::string("summary_load_30000/") + backend).c_str(),
                               [pg](benchmark::State &s) { BM_SummaryLoad(s, pg); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  const char *checks[] = {"title_author_isbn", "every_shipped_strategy",
                          "worst_title_30000_with_author"};
  for (int i = 0; i < 3; ++i)
    benchmark::RegisterBenchmark((std::string("find_same/") + checks[i] + "/" + backend).c_str(),
                                 [pg, i](benchmark::State &s) { BM_FindSame(s, pg, i); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (int lines : {10000, 100000})
    benchmark::RegisterBenchmark(
        (std::string("value_list_") + std::to_string(lines) + "/" + backend).c_str(),
        [pg, lines](benchmark::State &s) { BM_ValueList(s, pg, lines); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  registerAll("SQLite", false);

  std::unique_ptr<orvelt::db::Connection> admin;
  g_pgAdmin = qEnvironmentVariable("ORVELT_TEST_PG");
  if (g_pgAdmin.isEmpty()) {
    std::fprintf(stderr, "ORVELT_TEST_PG not set: PostgreSQL figures not measured\n");
  } else {
    orvelt::db::Error e;
    admin = orvelt::db::Connection::open(g_pgAdmin, QString(), QString(), &e);
    if (!admin) {
      std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(e.text));
      return 1;
    }
    g_pgDb = QStringLiteral("orvelt_bench_search_%1").arg(QCoreApplication::applicationPid());
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(g_pgDb));
    registerAll("PostgreSQL", true);
  }
  benchmark::RunSpecifiedBenchmarks();
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(g_pgDb));
  benchmark::Shutdown();
  return 0;
}
