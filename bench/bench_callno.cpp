// The class-serial windows' heavy paths: the missing numbers of a class
// with maximum 50,000 and 40,000 numbers in use (top ten off), from the
// query to the list, and a manager search that finds 100,000 rows, from the
// query to the filled grid. The call-number frame of the copy dialogs:
// draw-and-confirm cycles, in this process and in four worker processes
// (in one class, where they wait for each other, and in four), F4 over 5,000
// numbers under a prefix with 200 serials taken, F3 for a 30-character name
// over 10,000 Cutter entries, and a browser search listing 5,000 numbers.
// SQLite runs on a temporary file; PostgreSQL on a database made in the
// cluster ORVELT_TEST_PG names, when it is set.

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "holdings/callno/callnumberframe.h"
#include "holdings/callno/classserial.h"
#include "holdings/callno/codelists.h"
#include "holdings/callno/frmclsmanauthormodal.h"
#include "platform/dbconnection.h"
#include "platform/ui/ogrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The seeded serials end at 49999 and leave out the multiples of five, so 10,000 numbers up to
// this maximum are free.
constexpr int kMaximum = 50000;
constexpr int kClassRows = 100000;

QString g_sqliteDsn;
QString g_pgDsn;
// DSN the layer is connected to. Only the current one is remembered, so it is the registration
// order, SQLite first and PostgreSQL after it, that keeps connectTo() from filling a database
// twice.
QString g_current;

// Rows in statements of a few hundred, so that filling takes seconds.
bool insertRows(const QString &head, int count, const std::function<QString(int)> &values) {
  // Each call of values gives one bracketed row, and head ends in VALUES.
  QStringList batch;
  for (int i = 0; i < count; ++i) {
    batch << values(i);
    // Sends at 500 rows and again at the last row, so 1,200 rows go out as 500, 500 and 200. A
    // count of 0 sends nothing and succeeds.
    if (batch.size() == 500 || i + 1 == count) {
      if (LIB_DB_Execute(head + batch.join(QLatin1Char(','))) < 0) return false;
      batch.clear();
    }
  }
  return true;
}

// Connects the layer and fills the tables once per backend; not timed.
bool connectTo(const QString &dsn) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_current = dsn;
  // One transaction for the several hundred statements, so that they aren't committed one by one.
  LIB_DB_BeginTrans();
  const bool ok =
      insertRows("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ", 1000,
                 [](int i) {
                   // Records 0 to 999; those whose number is a multiple of ten get type 12, the
                   // rest type 11.
                   return QStringLiteral("('%1','%2')")
                       .arg(i, 10, 10, QLatin1Char('0'))
                       .arg(i % 10 ? "11" : "12");
                 }) &&
      // Every fifth serial of TP3 is free: 40,000 in use up to 50,000, and
      // as many again in other classes around it.
      insertRows("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ", 80000,
                 [](int i) {
                   const int n = i % 40000;
                   // Four serials, then a hole: n = 0 .. 3 give 1 .. 4, n = 4 gives 6, and n =
                   // 39999 gives 49999.
                   const int serial = n / 4 * 5 + n % 4 + 1;
                   const char *cls = i < 40000 ? "TP3" : "TP31";
                   // Serials divisible by seven carry a suffix, as in TP3/7:2. The record numbers
                   // run 1, 11, 21 up to 991 and are never multiples of ten, so these numbers
                   // belong to records of type 11, the type runMissing() asks for.
                   return QStringLiteral("('%1/%2%3','1','%4')")
                       .arg(QLatin1String(cls))
                       .arg(serial)
                       .arg(serial % 7 ? QString() : QStringLiteral(":2"))
                       .arg((i % 100) * 10 + 1, 10, 10, QLatin1Char('0'));
                 }) &&
      insertRows(
          "INSERT INTO max_class_serial (grp_code, doc_type_code, cls_id, cls_no, "
          "max_serial) VALUES ",
          kClassRows, [](int i) {
            // The running number makes each class distinct, and all of them begin with TP, the
            // text runManagerSearch() looks for.
            return QStringLiteral("('%1','11','1','TP%2','%3')")
                .arg(i % 19 + 1, 2, 10, QLatin1Char('0'))
                .arg(i)
                .arg(i % 997);
          });
  LIB_DB_CommitTrans();
  if (!ok) std::fprintf(stderr, "filling failed: %s\n", qPrintable(g_strErrText));
  return ok;
}

void runMissing(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("cannot connect");
  // The slash keeps TP3 apart from TP31, whose numbers don't begin with this text.
  const QString base = QStringLiteral("TP3/");
  qsizetype listed = 0;
  for (auto _ : state) {
    // Declared inside the loop, so that building and releasing the result are part of the timed
    // work, as are the copying into a list and the finder.
    typSelectResult used;
    if (LIB_DB_Select(orvelt::callno::strUsedCallNumbersSql(base, "1", "11"), used) < 0) {
      state.SkipWithError("query failed");
      break;
    }
    QStringList callNos;
    callNos.reserve(used.lngRecordCount);
    for (int i = 0; i < used.lngRecordCount; ++i) callNos << used.text(0, i);
    const auto missing = orvelt::callno::findMissingNumbers(base, kMaximum, "", callNos, false);
    listed = missing.rows.size();
  }
  state.counters["missing listed"] = double(listed);
}

void runManagerSearch(benchmark::State &state, const QString &dsn) {
  if (!connectTo(dsn)) return state.SkipWithError("cannot connect");
  orvelt::ui::OGrid grid;
  // The columns are set up once, untimed; the loop covers the query and the filling.
  orvelt::callno::initClassSerialGrid(&grid);
  for (auto _ : state) {
    typSelectResult found;
    if (LIB_DB_Select(orvelt::callno::strClassSerialSearchSql("TP", "", ""), found) < 0) {
      state.SkipWithError("search failed");
      break;
    }
    orvelt::callno::showClassSerialRows(&grid, found);
  }
  // The heading row is taken off.
  state.counters["rows"] = double(grid.rows() - 1);
}

// The finder alone, on the same numbers.
void BM_FinderOnly(benchmark::State &state) {
  QStringList used;
  // Same serials as connectTo() makes for TP3, but without the suffixes and without a database.
  for (int n = 0; n < 40000; ++n) used << QStringLiteral("TP3/%1").arg(n / 4 * 5 + n % 4 + 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        orvelt::callno::findMissingNumbers("TP3/", kMaximum, "", used, false).rows.size());
}

// --- The call-number frame --------------------------------------------------

struct Host final : orvelt::callno::CallNumberFrameHost {
  // Stands for the dialog's edit box: the controller reads and writes the call number here.
  QString text;
  // Counts the calls of reloadRecordCallNos(). cycle() compares it before and after Enter to tell
  // whether the confirmation went through.
  int reloads = 0;
  QString callNoText() const override { return text; }
  void setCallNoText(const QString &t) override { text = t; }
  QString schemeId() const override { return QStringLiteral("1"); }
  QString schemeText() const override { return QString(); }
  QString lendGrade() const override { return QStringLiteral("A"); }
  QString circType() const override { return QStringLiteral("11"); }
  void setCircTypeRow(int) override {}
  int operationMode() const override { return 0; }
  bool callNoEditChosen() const override { return false; }
  QString callNoEditText() const override { return {}; }
  void setCaption(const QString &) override {}
  void setConfirmEnabled(bool) override {}
  void reloadRecordCallNos() override {
    ++reloads;
    text.clear();
  }
  QWidget *window() const override { return nullptr; }
};

// Windows virtual-key codes, which differ from the Qt::Key values; the key handler gets these
// numbers directly.
constexpr int Enter = 13, F1 = 112, F3 = 114, F4 = 115;

// Sets the session's worker and replaces its rights with a result of one field and one row, in the
// form a rights query would give. No rights held before are kept.
void grantConfirmRight(const QString &worker) {
  g_strWorkerNo = worker;
  typSelectResult r;
  r.intFieldCount = 1;
  r.lngRecordCount = 1;
  r.arrCell = {{QStringLiteral("modu_code"), DbTypeText, QStringLiteral("2007")}};
  g_arrRights = r;
}

// DSNs whose frame tables were filled. This is separate from g_current because the missing-number
// and manager benchmarks connect without needing these rows.
QSet<QString> g_frameFilled;

// The frame's tables, once per backend: classes C0 .. C3 for the cycles,
// 5,000 numbers under F4/Z12 (F4/Z12-1 .. -200 among them), 10,000 Cutter
// entries and 5,000 numbers under BR/ for the browser.
bool fillFrame(const QString &dsn) {
  if (!connectTo(dsn)) return false;
  if (g_frameFilled.contains(dsn)) return true;
  g_frameFilled.insert(dsn);
  // The messages, parameters and base codes come from the database, so they are loaded after the
  // connection stands and before a controller uses them.
  if (intLoadMsgAndSysPara() < 0 || intLoadBaseCodes() < 0) return false;
  grantConfirmRight(QStringLiteral("ROOT"));
  LIB_DB_BeginTrans();
  const bool ok =
      insertRows(
          "INSERT INTO max_class_serial (grp_code, doc_type_code, cls_id, cls_no, "
          "max_serial) VALUES ",
          4, [](int i) { return QStringLiteral("('01','11','1','C%1','0')").arg(i); }) &&
      insertRows("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ", 5000,
                 [](int i) {
                   // Row 0 is the bare number, rows 1 to 200 take the serials -1 to -200, and rows
                   // 201 to 4999 share the prefix but have a letter in place of the dash. So the
                   // next free serial is 201, which runF4() checks.
                   const QString no = i == 0     ? QStringLiteral("F4/Z12")
                                      : i <= 200 ? QStringLiteral("F4/Z12-%1").arg(i)
                                                 : QStringLiteral("F4/Z12A%1").arg(i);
                   return QStringLiteral("('%1','1','0000000001')").arg(no);
                 }) &&
      insertRows("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ", 5000,
                 [](int i) {
                   // BR/1 to BR/5000, five numbers for each of the 1,000 records.
                   return QStringLiteral("('BR/%1','1','%2')")
                       .arg(i + 1)
                       .arg(i % 1000, 10, 10, QLatin1Char('0'));
                 }) &&
      insertRows("INSERT INTO cartable (auth_name, auth_code) VALUES ", 10000, [](int i) {
        // Names of 3 to 10 capitals, spread over the alphabet.
        QString name;
        // Seeded from i alone, with unsigned arithmetic that wraps, so every run gets the same
        // names.
        quint32 x = quint32(i) * 2654435761u + 12345u;
        // The remainder is 0 to 7, which gives lengths of 3 to 10.
        const int len = 3 + int(x % 8);
        for (int k = 0; k < len; ++k) {
          x = x * 1103515245u + 12345u;
          // Takes the upper bits because the low bits of such a generator repeat after short
          // periods.
          name += QChar(u'A' + int((x >> 16) % 26));
        }
        return QStringLiteral("('%1','%2')").arg(name).arg(i % 1000);
      });
  LIB_DB_CommitTrans();
  if (!ok) std::fprintf(stderr, "filling failed: %s\n", qPrintable(g_strErrText));
  return ok;
}

// One draw and its confirmation, as Enter after F1 does it.
bool cycle(orvelt::callno::CallNumberFrameController &frame, Host &host, const QString &cls) {
  // The text is set anew each time, since the host clears it when a confirmation reloads the
  // numbers.
  host.text = cls + QLatin1Char('/');
  frame.txtCallNoEdit_KeyDown(F1, 0);
  // Without a drawn serial there is nothing to confirm, so the cycle ends as failed before Enter
  // is sent.
  if (!frame.m_blnSerialDrawn) return false;
  const int before = host.reloads;
  frame.txtCallNoEdit_KeyDown(Enter, 0);
  return host.reloads > before;
}

void runCycles(benchmark::State &state, const QString &dsn) {
  if (!fillFrame(dsn)) return state.SkipWithError("cannot fill");
  Host host;
  orvelt::callno::CallNumberFrameController frame(orvelt::callno::CopyDialog::CreateItem, &host);
  // Type 11 together with the host's scheme 1 matches the seeded rows of classes C0 to C3. Record
  // 0000000001 exists and has this type too.
  frame.m_strDocType = QStringLiteral("11");
  frame.m_strMarcNo = QStringLiteral("0000000001");
  for (auto _ : state)
    if (!cycle(frame, host, QStringLiteral("C0"))) return state.SkipWithError("cycle failed");
  state.counters["cycles/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Four processes of this program, each making its share of cycles; timed
// from the first worker's start to the last one's end of work.
void runWorkers(benchmark::State &state, const QString &dsn, bool oneClass) {
  // The parent fills the tables before it starts the workers, which only connect and never fill
  // anything.
  if (!fillFrame(dsn)) return state.SkipWithError("cannot fill");
  // Four workers fit the four seeded classes, and a round makes 4 * 250 = 1,000 cycles.
  constexpr int kWorkers = 4, kEach = 250;
  int round = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 0; w < kWorkers; ++w) {
      auto p = std::make_unique<QProcess>();
      // Starts this same program; after the flag come DSN, class, number of cycles and worker
      // number, the order in which workerMain() reads them. The worker number joins round and
      // index, as in B02 or B13, so the four of a round differ.
      p->start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--callno-worker"), dsn, QStringLiteral("C%1").arg(oneClass ? 0 : w),
                QString::number(kEach), QStringLiteral("B%1%2").arg(round).arg(w)});
      procs.push_back(std::move(p));
    }
    ++round;
    double slowest = 0;
    for (auto &p : procs) {
      // Waits at most ten minutes for each process. On failure the return destroys the QProcess
      // objects, which kills workers still running.
      if (!p->waitForFinished(600000) || p->exitCode() != 0)
        return state.SkipWithError("a worker failed");
      // The slowest worker's own time stands for the round. Its clock starts after it has
      // connected, so starting the processes isn't counted.
      slowest =
          std::max(slowest, QString::fromUtf8(p->readAllStandardOutput()).trimmed().toDouble());
    }
    // Workers report milliseconds, while the library wants seconds.
    state.SetIterationTime(slowest / 1000);
  }
  state.counters["cycles/s"] = benchmark::Counter(double(state.iterations()) * kWorkers * kEach,
                                                  benchmark::Counter::kIsRate);
}

// Body of a worker process. A result other than 0 makes the parent give up the benchmark.
int workerMain(const QStringList &args) {
  g_strDbName = args.value(0);
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0 || intLoadBaseCodes() < 0) return 1;
  grantConfirmRight(args.value(3));
  Host host;
  orvelt::callno::CallNumberFrameController frame(orvelt::callno::CopyDialog::CreateItem, &host);
  frame.m_strDocType = QStringLiteral("11");
  frame.m_strMarcNo = QStringLiteral("0000000001");
  const int count = args.value(2).toInt();
  QElapsedTimer t;
  t.start();
  // A failed cycle isn't counted and is tried again, whereas runCycles() stops at the first one.
  // Nothing here limits the attempts; the parent's waiting time does.
  for (int done = 0; done < count;)
    if (cycle(frame, host, args.value(1))) ++done;
  // The parent turns the whole standard output into one number, so nothing else may be printed
  // there; extra text would be read as 0.
  std::printf("%lld\n", static_cast<long long>(t.elapsed()));
  LIB_DB_Disconnect();
  return 0;
}

void runF4(benchmark::State &state, const QString &dsn) {
  if (!fillFrame(dsn)) return state.SkipWithError("cannot fill");
  Host host;
  orvelt::callno::CallNumberFrameController frame(orvelt::callno::CopyDialog::CreateItem, &host);
  for (auto _ : state) {
    // F4 only proposes a number and no Enter follows, so each iteration starts from the same taken
    // serials and must arrive at 201 again.
    host.text = QStringLiteral("F4/Z12");
    frame.txtCallNoEdit_KeyDown(F4, 0);
    if (host.text != QStringLiteral("F4/Z12-201")) return state.SkipWithError("wrong serial");
  }
}

void runF3(benchmark::State &state, const QString &dsn) {
  if (!fillFrame(dsn)) return state.SkipWithError("cannot fill");
  Host host;
  orvelt::callno::CallNumberFrameController frame(orvelt::callno::CopyDialog::CreateItem, &host);
  // Thirty letters, the long name the benchmark is named after.
  frame.strCNCart = QStringLiteral("SMITHERSONWELLINGTONBRADFORDXY");
  for (auto _ : state) {
    host.text = QStringLiteral("I247/");
    frame.txtCallNoEdit_KeyDown(F3, 0);
    // Checks only that something beginning with the name's initial was put after the slash, not
    // which code was chosen.
    if (!host.text.startsWith(QStringLiteral("I247/S"))) return state.SkipWithError("no number");
  }
}

void runBrowser(benchmark::State &state, const QString &dsn) {
  if (!fillFrame(dsn)) return state.SkipWithError("cannot fill");
  frmClsManAuthorModal browser;
  // The window is loaded once, before the timing.
  browser.Form_Load();
  for (auto _ : state) {
    browser.txtContent->setText(QStringLiteral("BR/"));
    browser.cmdSearch_Click();
    // Only the numbers filled under BR/ begin with that text, so another count means that the
    // search or the filling went wrong.
    if (browser.hits().lngRecordCount != 5000) return state.SkipWithError("wrong hits");
  }
}

// The lambdas hold the pointer and read the DSN when they run.
void registerFrame(const char *backend, const QString *dsn) {
  const auto name = [backend](const char *what) {
    return (QLatin1String(what) + QLatin1Char('/') + QLatin1String(backend)).toStdString();
  };
  // Measured by wall clock, since time spent waiting for a database server doesn't show in this
  // process's CPU time.
  benchmark::RegisterBenchmark(name("draw_and_confirm").c_str(),
                               [dsn](benchmark::State &s) { runCycles(s, *dsn); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(name("f4_5000_numbers_200_serials").c_str(),
                               [dsn](benchmark::State &s) { runF4(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("f3_30_characters_10000_cutter_rows").c_str(),
                               [dsn](benchmark::State &s) { runF3(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(name("browser_search_5000_numbers").c_str(),
                               [dsn](benchmark::State &s) { runBrowser(s, *dsn); })
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Branches off before the benchmark library sees the arguments and before a temporary folder is
  // made. QApplication already exists, as the argument list comes from it; mid(2) drops the
  // program name and the flag.
  if (argc > 1 && qstrcmp(argv[1], "--callno-worker") == 0)
    return workerMain(QCoreApplication::arguments().mid(2));
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  benchmark::RegisterBenchmark("missing_numbers_50000_max_40000_used/finder_only", BM_FinderOnly)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("missing_numbers_50000_max_40000_used/SQLite",
                               [](benchmark::State &s) { runMissing(s, g_sqliteDsn); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("manager_search_100000_rows/SQLite", [](benchmark::State &s) {
    runManagerSearch(s, g_sqliteDsn);
  })->Unit(benchmark::kMillisecond);
  registerFrame("SQLite", &g_sqliteDsn);

  // A connection of its own for creating and dropping the database, apart from the one the layer
  // uses.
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
    pgName = QStringLiteral("orvelt_bench_callno_%1").arg(QCoreApplication::applicationPid());
    // With the C locale text compares by bytes, and an ordinary index can serve prefix searches.
    // PostgreSQL requires template0 when encoding or locale differ from those of the default
    // template.
    admin->execute(
        QStringLiteral(
            "CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
            .arg(pgName));
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    benchmark::RegisterBenchmark("missing_numbers_50000_max_40000_used/PostgreSQL",
                                 [](benchmark::State &s) { runMissing(s, g_pgDsn); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("manager_search_100000_rows/PostgreSQL", [](benchmark::State &s) {
      runManagerSearch(s, g_pgDsn);
    })->Unit(benchmark::kMillisecond);
    registerFrame("PostgreSQL", &g_pgDsn);
    // The worker benchmarks are registered for PostgreSQL alone. The time comes from
    // SetIterationTime(), and the fixed count stops the library from adding rounds of four
    // processes each.
    for (bool one : {true, false})
      benchmark::RegisterBenchmark(one ? "draw_and_confirm_4_workers_one_class/PostgreSQL"
                                       : "draw_and_confirm_4_workers_four_classes/PostgreSQL",
                                   [one](benchmark::State &s) { runWorkers(s, g_pgDsn, one); })
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(3);
  }
  benchmark::RunSpecifiedBenchmarks();
  LIB_DB_Disconnect();
  // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
