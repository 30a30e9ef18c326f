// Records saved and loaded per second, with their index rows, for a typical
// 2 KB record of about 40 keys. SQLite runs on a temporary file; PostgreSQL
// on the database that ORVELT_BENCH_PG names (a conninfo), when it is set.
//
// Beside the save, the same rows are written raw over the same connection:
// the number drawn in a transaction of its own, then head, data and index
// rows in one transaction, through prepared statements of libsqlite3, or
// libpq in pipeline mode with one round trip per transaction and the index
// rows as one multi-row insert, as the save sends them. The run ends with
// the save's rate and CPU time per record beside the raw ones; under
// --benchmark_repetitions each is the median of its repetitions.
//
// BM_Save/N/1 saves inside a caller's transaction, one savepoint per
// record, committed every hundred records, as a batch job does.

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/session.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcload.h"
#include "marc/marcsave.h"
#include "platform/dbconnection.h"
#include "platform/gbk.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <vector>
#include <optional>
#include <thread>

namespace {

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

typMarcRecord typicalRecord() {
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
  add("100", "  $a20240101d2024    em y0chiy50      ea");
  add("101", "0 $achi");
  add("102", "  $aCN$b110000");
  add("200", QString::fromUtf8("1 $a中国古代图书馆史研究$9zhong guo gu dai tu shu guan shi yan jiu"
                               "$f张明著$g李华校"));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", QString::fromUtf8("  $a356页$c图$d24cm"));
  add("225", QString::fromUtf8("2 $a图书馆学研究丛书$v第3辑"));
  add("330",
      "  $a" +
          QString::fromUtf8("本书系统论述了中国古代藏书楼的发展历程与管理制度。").repeated(12));
  add("517", QString::fromUtf8("1 $a中国藏书楼研究$9zhong guo cang shu lou yan jiu"));
  for (const char *s : {"图书馆史", "藏书楼", "目录学", "版本学", "校勘学", "文献学", "典籍",
                        "出版史", "古籍整理", "藏书家", "刻书", "书院"})
    add("606", QString::fromUtf8("0 $a%1$x研究$y中国$z古代").arg(QString::fromUtf8(s)));
  add("690", "  $aG259.29$v5");
  for (const char *a : {"张明", "李华", "王强", "赵丽"})
    add("701", QString::fromUtf8(" 0$a%1$4著").arg(QString::fromUtf8(a)));
  for (const char *a : {"陈静", "刘洋", "孙伟"})
    add("702", QString::fromUtf8(" 0$a%1$4校").arg(QString::fromUtf8(a)));
  add("711", QString::fromUtf8("02$a中国图书馆学会$4编"));
  add("801", " 0$aCN$b100001$c20240101");
  return r;
}

bool connect(const QString &dsn) {
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  g_strCatalogLevel = "1";
  return LIB_DB_Connect() == 0 && intInitMarcIdxParam() == 0;
}

QString dsnOf(int backend, QTemporaryDir &dir) {
  if (backend == 0) return dir.filePath(QStringLiteral("bench.db"));
  const char *pg = std::getenv("ORVELT_BENCH_PG");
  return pg ? QString::fromUtf8(pg) : QString();
}

// Connects to the benchmark's backend, or skips it with the reason.
bool open(benchmark::State &state, QTemporaryDir &dir) {
  const QString dsn = dsnOf(int(state.range(0)), dir);
  if (dsn.isEmpty()) {
    state.SkipWithError("no database (set ORVELT_BENCH_PG for PostgreSQL)");
    return false;
  }
  if (!connect(dsn)) {
    state.SkipWithError(("cannot connect: " + g_strErrText).toUtf8().constData());
    return false;
  }
  return true;
}

double indexRows() {
  typSelectResult r;
  return LIB_DB_Select(QStringLiteral("SELECT count(*) FROM marc_idx"), r) == 0
             ? r.text(0, 0).toDouble()
             : 0;
}

// The largest size the SQLite log reached while the body ran, sampled
// every few milliseconds.
class LogWatch {
 public:
  explicit LogWatch(const QString &file)
      : m_file(file.toStdString()), m_thread([this] { run(); }) {}
  ~LogWatch() { stop(); }
  double stop() {
    if (m_thread.joinable()) {
      m_stop = true;
      m_thread.join();
    }
    return double(m_max) / (1024 * 1024);
  }

 private:
  void run() {
    while (!m_stop) {
      struct stat st {};
      if (::stat(m_file.c_str(), &st) == 0 && st.st_size > m_max) m_max = st.st_size;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string m_file;
  std::atomic<bool> m_stop{false};
  off_t m_max = 0;
  std::thread m_thread;
};

void BM_Save(benchmark::State &state) {
  QTemporaryDir dir;
  if (!open(state, dir)) return;
  const typMarcRecord base = typicalRecord();
  const double keysBefore = indexRows();
  std::optional<LogWatch> watch;
  if (state.range(0) == 0) watch.emplace(dir.filePath(QStringLiteral("bench.db-wal")));
  const bool batch = state.range(1) != 0;
  std::optional<DbTransaction> outer;
  int inOuter = 0;
  for (auto _ : state) {
    if (batch && !outer) outer.emplace();
    typMarcRecord r = base;
    if (intSaveMarc(r, 0) != 0) {
      state.SkipWithError("save failed");
      break;
    }
    if (batch && ++inOuter == 100) {
      inOuter = 0;
      if (outer->commit() != 0) {
        state.SkipWithError("batch commit failed");
        break;
      }
      outer.reset();
    }
  }
  if (outer && outer->commit() != 0) state.SkipWithError("batch commit failed");
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  typMarcRecord sized = base;
  state.counters["GBK bytes/record"] = double(gbk::width(strMarcStoreText(sized)));
  // The index rows are the bulk of a save: a figure without them means nothing.
  if (state.iterations())
    state.counters["keys/record"] = (indexRows() - keysBefore) / double(state.iterations());
  if (watch) state.counters["largest log MB"] = watch->stop();
  LIB_DB_Disconnect();
}

// SQLite only: a second process saves into the same file all the while;
// records/s counts this process's saves, and the log's largest size is
// the figure that matters.
void BM_SaveTwoWriters(benchmark::State &state) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("bench.db"));
  if (!connect(file)) return state.SkipWithError("cannot connect");
  const typMarcRecord base = typicalRecord();
  LIB_DB_Disconnect();
  const pid_t other = fork();
  if (other == 0) {
    if (!connect(file)) _exit(1);
    for (;;) {
      typMarcRecord r = base;
      if (intSaveMarc(r, 0) != 0) _exit(2);
    }
  }
  if (!connect(file)) return state.SkipWithError("cannot connect");
  LogWatch watch(file + QStringLiteral("-wal"));
  for (auto _ : state) {
    typMarcRecord r = base;
    if (intSaveMarc(r, 0) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  kill(other, SIGKILL);
  int status = 0;
  waitpid(other, &status, 0);
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["largest log MB"] = watch.stop();
  LIB_DB_Disconnect();
}

void BM_Load(benchmark::State &state) {
  QTemporaryDir dir;
  if (!open(state, dir)) return;
  QStringList numbers;
  for (int i = 0; i < 100; ++i) {
    typMarcRecord r = typicalRecord();
    if (intSaveMarc(r, 0) != 0) {
      state.SkipWithError("save failed");
      return;
    }
    numbers << r.strMarcNo;
  }
  qsizetype i = 0;
  for (auto _ : state) {
    int result = -1;
    benchmark::DoNotOptimize(GetMarcFromDB(numbers[i++ % numbers.size()], &result));
    if (result != 0) {
      state.SkipWithError("load failed");
      break;
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  LIB_DB_Disconnect();
}

// Records per second and CPU microseconds per record of the save, the
// save inside a batch and the raw rows, by backend: one figure per
// repetition.
std::map<int, std::vector<double>> g_saveRate, g_batchRate, g_rawRate;
std::map<int, std::vector<double>> g_saveCpu, g_batchCpu, g_rawCpu;

// The median of a run's repetitions.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The rows one save wrote, read back once: table, columns, then each row's
// values as UTF-8 (a null as a null array), the record number first.
struct Table {
  QByteArray name;
  QList<QByteArray> columns;
  QList<QList<QByteArray>> rows;
};

bool readRows(const QString &no, QList<Table> *tables) {
  orvelt::db::Connection *c = LIB_DB_Connection();
  for (const char *t : {"marc", "marc_data", "marc_idx"}) {
    orvelt::db::Rows r;
    if (!c->query(
            QStringLiteral("SELECT * FROM %1 WHERE marc_rec_no = '%2'").arg(QLatin1String(t), no),
            r))
      return false;
    Table table;
    table.name = t;
    for (const auto &col : r.columns) table.columns << col.name.toUtf8();
    if (table.columns.value(0) != "marc_rec_no") return false;
    for (const auto &row : r.rows) {
      QList<QByteArray> values;
      for (const QVariant &v : row) values << (v.isNull() ? QByteArray() : v.toString().toUtf8());
      table.rows << values;
    }
    *tables << table;
  }
  return true;
}

// The table's insert of rowCount rows.
QByteArray insertText(const Table &t, bool dollar, qsizetype rowCount = 1) {
  QByteArray sql = "INSERT INTO " + t.name + " (" + t.columns.join(',') + ") VALUES ";
  int n = 0;
  for (qsizetype r = 0; r < rowCount; ++r) {
    sql += r ? ",(" : "(";
    for (qsizetype i = 0; i < t.columns.size(); ++i)
      sql += (i ? "," : "") + QByteArray(dollar ? "$" : "?") + QByteArray::number(++n);
    sql += ')';
  }
  return sql;
}

bool isIndex(const Table &t) {
  return t.name == "marc_idx";
}

const char kDraw[] =
    "UPDATE number_drawer SET last_no = last_no + 1 WHERE drawer = 'marc' RETURNING last_no";

struct RawSqlite {
  explicit RawSqlite(sqlite3 *handle) : db(handle) {}
  RawSqlite(const RawSqlite &) = delete;
  RawSqlite &operator=(const RawSqlite &) = delete;
  sqlite3 *db;
  sqlite3_stmt *draw = nullptr;
  QList<sqlite3_stmt *> inserts;

  bool prepare(const QList<Table> &tables) {
    if (sqlite3_prepare_v2(db, kDraw, -1, &draw, nullptr) != SQLITE_OK) return false;
    for (const Table &t : tables) {
      sqlite3_stmt *st = nullptr;
      if (sqlite3_prepare_v2(db, insertText(t, false).constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
      inserts << st;
    }
    return true;
  }
  ~RawSqlite() {
    sqlite3_finalize(draw);
    for (sqlite3_stmt *st : inserts) sqlite3_finalize(st);
  }
  bool exec(const char *sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  bool save(const QList<Table> &tables) {
    if (!exec("BEGIN IMMEDIATE") || sqlite3_step(draw) != SQLITE_ROW) return false;
    const QByteArray no = QByteArray::number(sqlite3_column_int64(draw, 0)).rightJustified(10, '0');
    sqlite3_reset(draw);
    if (!exec("COMMIT") || !exec("BEGIN IMMEDIATE")) return false;
    for (qsizetype t = 0; t < tables.size(); ++t) {
      sqlite3_stmt *st = inserts[t];
      for (const auto &row : tables[t].rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
          const QByteArray &v = i == 0 ? no : row[i];
          if (v.isNull())
            sqlite3_bind_null(st, int(i + 1));
          else
            sqlite3_bind_text(st, int(i + 1), v.constData(), int(v.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(st) != SQLITE_DONE) return false;
        sqlite3_reset(st);
      }
    }
    return exec("COMMIT");
  }
};

struct RawPostgres {
  explicit RawPostgres(PGconn *handle) : conn(handle) {}
  RawPostgres(const RawPostgres &) = delete;
  RawPostgres &operator=(const RawPostgres &) = delete;
  PGconn *conn;

  bool prepare(const QList<Table> &tables) {
    bool ok = true;
    auto run = [&](PGresult *r) {
      ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
    };
    run(PQprepare(conn, "raw_draw", kDraw, 0, nullptr));
    for (qsizetype t = 0; t < tables.size(); ++t)
      run(PQprepare(conn, ("raw_" + QByteArray::number(t)).constData(),
                    insertText(tables[t], true, isIndex(tables[t]) ? tables[t].rows.size() : 1)
                        .constData(),
                    0, nullptr));
    return ok && PQenterPipelineMode(conn) == 1;
  }
  ~RawPostgres() { PQexitPipelineMode(conn); }

  // The results of one pipeline up to its sync; false when any failed.
  bool results(QByteArray *first = nullptr) {
    bool ok = true;
    for (;;) {
      PGresult *r = PQgetResult(conn);
      if (!r) continue;  // the end of one command's results
      const ExecStatusType st = PQresultStatus(r);
      if (st == PGRES_PIPELINE_SYNC) {
        PQclear(r);
        return ok;
      }
      if (st == PGRES_TUPLES_OK && first && first->isEmpty() && PQntuples(r) == 1)
        *first = PQgetvalue(r, 0, 0);
      ok = ok && (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK);
      PQclear(r);
    }
  }
  void send(const char *sql) {
    PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
  }

  bool save(const QList<Table> &tables) {
    send("BEGIN");
    PQsendQueryPrepared(conn, "raw_draw", 0, nullptr, nullptr, nullptr, 0);
    send("COMMIT");
    PQpipelineSync(conn);
    QByteArray number;
    if (!results(&number) || number.isEmpty()) return false;
    const QByteArray no = number.rightJustified(10, '0');
    send("BEGIN");
    for (qsizetype t = 0; t < tables.size(); ++t) {
      const QByteArray name = "raw_" + QByteArray::number(t);
      // The index rows go as one statement, the others one by one.
      const bool together = isIndex(tables[t]);
      QVarLengthArray<const char *, 256> values;
      for (const auto &row : tables[t].rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
          values.append(i == 0 ? no.constData() : row[i].isNull() ? nullptr : row[i].constData());
        if (together) continue;
        PQsendQueryPrepared(conn, name.constData(), int(values.size()), values.constData(), nullptr,
                            nullptr, 0);
        values.clear();
      }
      if (together && !values.isEmpty())
        PQsendQueryPrepared(conn, name.constData(), int(values.size()), values.constData(), nullptr,
                            nullptr, 0);
    }
    send("COMMIT");
    PQpipelineSync(conn);
    return results();
  }
};

template <class Raw>
void rawLoop(benchmark::State &state, Raw &raw, const QList<Table> &tables) {
  if (!raw.prepare(tables)) return state.SkipWithError("cannot prepare the raw statements");
  for (auto _ : state) {
    if (!raw.save(tables)) {
      state.SkipWithError("raw insert failed");
      break;
    }
  }
}

void BM_RawInsert(benchmark::State &state) {
  QTemporaryDir dir;
  if (!open(state, dir)) return;
  typMarcRecord r = typicalRecord();
  QList<Table> tables;
  if (intSaveMarc(r, 0) != 0 || !readRows(r.strMarcNo, &tables))
    return state.SkipWithError("cannot read the rows of one save");
  orvelt::db::Connection *c = LIB_DB_Connection();
  if (c->backend() == orvelt::db::Backend::SQLite) {
    RawSqlite raw{static_cast<sqlite3 *>(c->nativeHandle())};
    rawLoop(state, raw, tables);
  } else {
    RawPostgres raw{static_cast<PGconn *>(c->nativeHandle())};
    rawLoop(state, raw, tables);
  }
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  LIB_DB_Disconnect();
}

// Argument: 0 SQLite, 1 PostgreSQL.
// Arguments: 0 SQLite, 1 PostgreSQL; 0 each save its own transaction, 1
// inside a batch's.
BENCHMARK(BM_Save)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_SaveTwoWriters)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Remembers the rates of the save and of the raw rows.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      // The mean, median and deviation rows of repetitions are no run: their
      // times are statistics, not a count of iterations in so long.
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
        continue;
      // "BM_Save/backend/batch/real_time"
      const QStringList parts = QString::fromStdString(run.benchmark_name()).split(u'/');
      const std::string name = parts.value(0).toStdString() + '/';
      const int backend = parts.value(1) == u"1";
      const bool batch = parts.value(2) == u"1";
      const double rate = double(run.iterations) / run.real_accumulated_time;
      const double cpu = run.cpu_accumulated_time * 1e6 / double(run.iterations);
      if (name.rfind("BM_Save/", 0) == 0) {
        (batch ? g_batchRate : g_saveRate)[backend].push_back(rate);
        (batch ? g_batchCpu : g_saveCpu)[backend].push_back(cpu);
      }
      if (name.rfind("BM_RawInsert/", 0) == 0) {
        g_rawRate[backend].push_back(rate);
        g_rawCpu[backend].push_back(cpu);
      }
    }
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int backend : {0, 1}) {
    const char *name = backend ? "PostgreSQL" : "SQLite";
    if (g_saveRate.count(backend) && g_rawRate.count(backend)) {
      const double save = median(g_saveRate[backend]), raw = median(g_rawRate[backend]);
      const double saveCpu = median(g_saveCpu[backend]), rawCpu = median(g_rawCpu[backend]);
      std::printf(
          "%s: save %.0f records/s, raw %.0f records/s, save/raw %.2f; CPU per record save %.0f "
          "us, raw %.0f us, save/raw %.2f (medians of %zu and %zu runs)\n",
          name, save, raw, save / raw, saveCpu, rawCpu, saveCpu / rawCpu,
          g_saveRate[backend].size(), g_rawRate[backend].size());
    } else if (g_saveRate.count(backend) || g_rawRate.count(backend)) {
      std::printf("%s: save/raw not paired: the %s did not run\n", name,
                  g_saveRate.count(backend) ? "raw rows (BM_RawInsert)" : "save (BM_Save)");
    }
    if (g_saveRate.count(backend) && g_batchRate.count(backend))
      std::printf("%s: the save in a batch, a savepoint each, %.0f records/s, %.2f of the save "
                  "alone; CPU per record %.0f us\n",
                  name, median(g_batchRate[backend]),
                  median(g_batchRate[backend]) / median(g_saveRate[backend]),
                  median(g_batchCpu[backend]));
  }
  benchmark::Shutdown();
  return 0;
}
