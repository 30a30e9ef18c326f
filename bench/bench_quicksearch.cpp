// The main window's quick search over a catalogue of 1,000,000 synthetic
// records (summary columns, one title key each, and a second for every
// 33rd): Enter in the box with a prefix that 30,000 records share, either
// the first 30,000 (contiguous) or every 33rd (apart, so that the summary
// rows lie on pages far from each other), to the new record window with its list
// written and its first record shown (the capped query, the summary rows
// of its numbers bound as one value, the list fill); the search alone for the same
// prefix; and a prefix every record shares, which is refused after 30,001
// record numbers. SQLite runs on a temporary file; PostgreSQL on a database
// of its own made on the cluster ORVELT_TEST_PG names, when set. Seeding
// takes a minute or two per backend and is not timed. The search's two
// statements also run raw, through libsqlite3 and libpq on the same
// connection, every value read as text: beside them the program's own
// share of Enter to first row shows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "common/db.h"
#include "common/dbresultrelease.h"
#include "common/environment.h"
#include "common/session.h"
#include "common/windowglobals.h"
#include "marc/hitlist.h"
#include "marc/hitlistnumbers.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "marc/searchpath.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/shellrecordwindows.h"
#include "shell/frmmain.h"
#include "shell/quicksearch.h"
#include "common/ui/recordwindows.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kHits = 30000;
constexpr int kApart = 33;  // every 33rd record up to 990,000 holds the apart key

// The two hit layouts: the prefix typed and the key the search makes of it.
struct Layout {
  const char *typed;
  const char *key;
};
constexpr Layout kContiguous{"kqs", "KQS"};
constexpr Layout kApartHits{"ksp", "KSP"};

QString g_sqliteDsn, g_pgAdmin, g_pgDb, g_current;

// Answers every box with its default and counts them.
struct QuietPrompter final : orvelt::Prompter {
  int asked = 0;
  QString last;
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override {
    ++asked;
    last = r.text;
    return r.defaultAnswer;
  }
  QString askText(const QString &, const QString &, const QString &initial, bool *ok) override {
    if (ok) *ok = false;
    return initial;
  }
} g_prompter;

// The event loop until it waits for events, when what a search replaced is
// freed.
void runEventLoop() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
  if (orvelt::common::waitingReleases() != 0) std::fprintf(stderr, "replaced results kept\n");
}

bool run(const QString &sql) {
  if (LIB_DB_Execute(sql) >= 0) return true;
  std::fprintf(stderr, "seed failed: %s\n%s\n", qPrintable(g_strErrText), qPrintable(sql));
  return false;
}

// Keys "KQS<n>" for the first 30,000 records and "KZZ<n>" for the rest,
// and "KSP<n>" beside them for every 33rd record up to 990,000: "KQS" and
// "KSP" find 30,000 each, "K" every record. Each record holds the data of
// one stored book record, so that any hit can be shown.
bool seed(bool pg) {
  typMarcRecord book;
  book.strMarcType = "C";
  book.strDocType = "01";
  book.strUseFlag = "3";
  book.strLeader = "00026nam0 2200025   450 ";
  book.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    QString d = data;
    d.replace(u'$', QChar(MarcSubfieldDelim));
    intAppendField(book, NewFieldEntry(QString::fromLatin1(tag), QString(), d));
  };
  add("010", "  $a978-7-5013-4567-8$dCNY45.00");
  add("200", QString::fromUtf8("1 $a中国古代图书馆史研究$f张明著"));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  add("690", "  $aG259.29$v5");
  if (intSaveMarc(book, 0) != 0) {
    std::fprintf(stderr, "cannot store the book record: %s\n", qPrintable(g_strErrText));
    return false;
  }
  const QString n = QString::number(kRecords);
  auto from = [&](const QString &cols) {
    return pg ? QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM generate_series(1,") + n +
                    QStringLiteral(") i")
              : QStringLiteral(
                    "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM s "
                    "WHERE i<") +
                    n + QStringLiteral(") SELECT ") + cols + QStringLiteral(" FROM s");
  };
  const QString no = pg ? QStringLiteral("'Q'||lpad(i::text,9,'0')")
                        : QStringLiteral("'Q'||substr('00000000'||i,-9,9)");
  const QString num = pg ? QStringLiteral("i::text") : QStringLiteral("CAST(i AS TEXT)");
  const QString key = QStringLiteral("CASE WHEN i<=") + QString::number(kHits) +
                      QStringLiteral(" THEN 'KQS' ELSE 'KZZ' END||") + num;
  if (LIB_DB_BeginTrans() < 0) return false;
  const bool ok =
      run(QStringLiteral(
              "INSERT INTO marc(marc_rec_no,marc_type,doc_type_code,lang_code,"
              "marc_use_flag,m_title,m_author,m_publisher,m_pub_year,m_isbn,m_call_no) ") +
          from(no + QStringLiteral(",'C','01','chi','3','题名'||") + num +
               QStringLiteral(",'著者','出版社','2001','9787501345678','G259.29/'||") + num)) &&
      run(QStringLiteral("INSERT INTO marc_data(marc_rec_no,data_serial,marc01,marc02,marc03) "
                         "SELECT m.marc_rec_no,d.data_serial,d.marc01,d.marc02,d.marc03 FROM "
                         "marc m, marc_data d WHERE m.marc_rec_no LIKE 'Q%' AND d.marc_rec_no=") +
          strSqlQuote(book.strMarcNo)) &&
      run(QStringLiteral("INSERT INTO marc_idx(marc_rec_no,marc_idx_grp,marc_data_code,"
                         "marc_idx_cont) ") +
          from(no + QStringLiteral(",'02','200a',") + key)) &&
      run(QStringLiteral("INSERT INTO marc_idx(marc_rec_no,marc_idx_grp,marc_data_code,"
                         "marc_idx_cont) ") +
          from(no + QStringLiteral(",'02','200a','KSP'||") + num) +
          QStringLiteral(" WHERE i % %1 = 0 AND i <= %2").arg(kApart).arg(kApart * kHits));
  if (!ok) {
    LIB_DB_Rollback();
    return false;
  }
  if (LIB_DB_CommitTrans() < 0) return false;
  return !pg || run(QStringLiteral("ANALYZE"));
}

bool connectTo(const QString &dsn, bool pg) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  if (LIB_DB_Connect() < 0 || intInitMarcIdxParam() != 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  std::fprintf(stderr, "seeding %d records...\n", kRecords);
  if (!seed(pg)) return false;
  g_current = dsn;
  return true;
}

// A main window with the title path as its only scope and the real record
// window behind its opener.
struct Main {
  Main() {
    g_arrSearchPath = {{"02", QString::fromUtf8("题名"), 0}};
    g_intSearchPathCount = 1;
    orvelt::ui::setRecordWindows(std::make_unique<orvelt::recordwindow::ShellRecordWindows>());
    w.pInitialize();
    w.quickSearchScope()->setCurrentIndex(0);
  }
  frmMain w;
};

// Enter with the prefix: 30,000 hits to the window's first record shown.
void BM_EnterToFirstRow(benchmark::State &state, bool pg, Layout layout) {
  if (!connectTo(pg ? g_pgAdmin + " dbname=" + g_pgDb : g_sqliteDsn, pg))
    return state.SkipWithError("no database");
  Main m;
  QWidget *opened = nullptr;
  struct Opened : orvelt::recordwindow::ShellRecordWindows {
    QWidget *&opened;
    explicit Opened(QWidget *&o) : opened(o) {}
    QWidget *openRecordWindow(const orvelt::ui::RecordWindowRequest &r) override {
      opened = ShellRecordWindows::openRecordWindow(r);
      return opened;
    }
  };
  orvelt::ui::setRecordWindows(std::make_unique<Opened>(opened));
  m.w.quickSearchBox()->setText(QString::fromLatin1(layout.typed));
  for (auto _ : state) {
    m.w.txtQuickSearch_Enter();
    state.PauseTiming();
    auto *win = qobject_cast<frmMarcBrowse *>(opened);
    if (!win || win->m_iMarcTotalNum != kHits || win->m_typCurMarc.strMarcNo.isEmpty()) {
      state.SkipWithError(("the hits were not shown: " + g_prompter.last).toUtf8().constData());
      break;
    }
    QWidget *frame = win->parentWidget() ? win->parentWidget() : win;
    delete frame;
    opened = nullptr;
    // Between two Enters the main window runs its event loop.
    runEventLoop();
    state.ResumeTiming();
  }
  state.counters["hits"] = kHits;
  orvelt::ui::setRecordWindows(nullptr);
}

// The search alone: the capped query and the summary rows of 30,000.
void BM_SearchAlone(benchmark::State &state, bool pg, Layout layout) {
  if (!connectTo(pg ? g_pgAdmin + " dbname=" + g_pgDb : g_sqliteDsn, pg))
    return state.SkipWithError("no database");
  for (auto _ : state) {
    if (intQuickSearch(QStringLiteral("02"), QString::fromLatin1(layout.key)) != kHits)
      return state.SkipWithError("not 30,000 hits");
    state.PauseTiming();
    runEventLoop();  // as the main window does between two searches
    state.ResumeTiming();
  }
  state.counters["hits/s"] =
      benchmark::Counter(double(state.iterations()) * kHits, benchmark::Counter::kIsRate);
}

// The parts of the search: the capped number query alone, and the summary
// rows of its 30,000 numbers alone.
void BM_CappedNumbers(benchmark::State &state, bool pg, Layout layout) {
  if (!connectTo(pg ? g_pgAdmin + " dbname=" + g_pgDb : g_sqliteDsn, pg))
    return state.SkipWithError("no database");
  const auto s = orvelt::search::quickSearchStatement(
      QStringLiteral("02"), QString::fromLatin1(layout.key), orvelt::search::SqlLiteralStyle::current());
  for (auto _ : state) {
    typSelectResult r;
    if (LIB_DB_SelectAtMost(s.sql, r, kHits + 1) != 0 || r.lngRecordCount != kHits)
      return state.SkipWithError("not 30,000 numbers");
  }
}

void BM_SummaryRows(benchmark::State &state, bool pg, Layout layout) {
  if (!connectTo(pg ? g_pgAdmin + " dbname=" + g_pgDb : g_sqliteDsn, pg))
    return state.SkipWithError("no database");
  const auto s = orvelt::search::quickSearchStatement(
      QStringLiteral("02"), QString::fromLatin1(layout.key), orvelt::search::SqlLiteralStyle::current());
  typSelectResult numbers;
  if (LIB_DB_SelectAtMost(s.sql, numbers, kHits + 1) != 0 || numbers.lngRecordCount != kHits)
    return state.SkipWithError("not 30,000 numbers");
  QStringList marcNos;
  for (int i = 0; i < kHits; ++i) marcNos << numbers.text(0, i);
  for (auto _ : state) {
    subLoadHitListOf(marcNos, 0);
    if (g_arrHitList.size() != kHits + 1) return state.SkipWithError("not 30,000 rows");
    state.PauseTiming();
    runEventLoop();
    state.ResumeTiming();
  }
}

// The capped number query and the summary rows of its numbers, as the
// search sends them (the numbers bound as one value: a PostgreSQL array, an
// SQLite JSON array), each row's values read as text and nothing kept.
void BM_RawStatements(benchmark::State &state, bool pg, Layout layout) {
  if (!connectTo(pg ? g_pgAdmin + " dbname=" + g_pgDb : g_sqliteDsn, pg))
    return state.SkipWithError("no database");
  const auto s = orvelt::search::quickSearchStatement(
      QStringLiteral("02"), QString::fromLatin1(layout.key), orvelt::search::SqlLiteralStyle::current());
  const QByteArray numbersSql = s.sql.toUtf8();
  const QByteArray summarySql =
      QByteArray("SELECT /*+ INDEX(marc) */  MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,LANG_CODE,"
                 "COUNTRY_CODE,M_CALL_NO,M_TITLE,M_AUTHOR,M_PUBLISHER,M_PUB_YEAR,M_ISBN,"
                 "MARC_USE_FLAG FROM marc WHERE marc_rec_no") +
      (pg ? " = ANY((SELECT $1::varchar[])::varchar[])" : " IN (SELECT value FROM json_each(?1))") +
      " ORDER BY marc_rec_no";
  orvelt::db::Connection *c = LIB_DB_Connection();
  for (auto _ : state) {
    qint64 rows = 0, bytes = 0;
    // The numbers, read as text, become the summary's one value.
    QByteArray list(pg ? "{" : "[");
    auto take = [&](const char *v, int n) {
      if (list.size() > 1) list += ',';
      list += '"';
      list.append(v, n);
      list += '"';
    };
    if (!pg) {
      auto *db = static_cast<sqlite3 *>(c->nativeHandle());
      for (int k = 0; k < 2; ++k) {
        const QByteArray &sql = k == 0 ? numbersSql : summarySql;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
          return state.SkipWithError(sqlite3_errmsg(db));
        if (k == 1) {
          list += ']';
          sqlite3_bind_text(st, 1, list.constData(), int(list.size()), SQLITE_STATIC);
        }
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
          ++rows;
          for (int i = 0; i < cols; ++i) {
            const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            const int n = sqlite3_column_bytes(st, i);
            bytes += n;
            if (k == 0 && i == 0 && rows <= kHits) take(v, n);
          }
        }
        sqlite3_finalize(st);
      }
    } else {
      auto *conn = static_cast<PGconn *>(c->nativeHandle());
      for (int k = 0; k < 2; ++k) {
        PGresult *r = nullptr;
        if (k == 0) {
          r = PQexec(conn, numbersSql.constData());
        } else {
          list += '}';
          const char *values[] = {list.constData()};
          r = PQexecParams(conn, summarySql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
        }
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
          PQclear(r);
          return state.SkipWithError(PQerrorMessage(conn));
        }
        const int n = PQntuples(r), cols = PQnfields(r);
        rows += n;
        for (int t = 0; t < n; ++t) {
          for (int i = 0; i < cols; ++i) bytes += PQgetlength(r, t, i);
          if (k == 0 && t < kHits) take(PQgetvalue(r, t, 0), PQgetlength(r, t, 0));
        }
        PQclear(r);
      }
    }
    if (rows != 2 * kHits) return state.SkipWithError("not 30,000 numbers and rows");
    benchmark::DoNotOptimize(bytes);
  }
}

// "K": every record matches; refused once 30,001 numbers are read.
void BM_RefusedPrefix(benchmark::State &state, bool pg) {
  if (!connectTo(pg ? g_pgAdmin + " dbname=" + g_pgDb : g_sqliteDsn, pg))
    return state.SkipWithError("no database");
  const int before = g_prompter.asked;
  for (auto _ : state)
    if (intQuickSearch(QStringLiteral("02"), QStringLiteral("K")) != -1)
      return state.SkipWithError("not refused");
  state.counters["numbers_read"] = g_varResultList.lngRecordCount;
  state.counters["refusals"] = g_prompter.asked - before;
}

void registerAll(const char *backend, bool pg) {
  const std::string b(backend);
  auto add = [&](const std::string &name, auto bench) {
    benchmark::RegisterBenchmark((name + "/" + b).c_str(),
                                 [pg, bench](benchmark::State &s) { bench(s, pg); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  for (const auto &[layout, suffix] :
       {std::pair{kContiguous, std::string()}, std::pair{kApartHits, std::string("_apart")}}) {
    const Layout l = layout;
    add("quick_search_enter_to_first_row_30000" + suffix,
        [l](benchmark::State &s, bool p) { BM_EnterToFirstRow(s, p, l); });
    add("quick_search_query_and_summary_30000" + suffix,
        [l](benchmark::State &s, bool p) { BM_SearchAlone(s, p, l); });
    add("quick_search_capped_numbers_30000" + suffix,
        [l](benchmark::State &s, bool p) { BM_CappedNumbers(s, p, l); });
    add("quick_search_summary_rows_30000" + suffix,
        [l](benchmark::State &s, bool p) { BM_SummaryRows(s, p, l); });
    add("quick_search_raw_statements_30000" + suffix,
        [l](benchmark::State &s, bool p) { BM_RawStatements(s, p, l); });
  }
  add("quick_search_refused_all_1000000", [](benchmark::State &s, bool p) { BM_RefusedPrefix(s, p); });
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvelt::setPrompter(&g_prompter);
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
    g_pgDb = QStringLiteral("orvelt_bench_quick_%1").arg(QCoreApplication::applicationPid());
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
  orvelt::setPrompter(nullptr);
  return 0;
}
