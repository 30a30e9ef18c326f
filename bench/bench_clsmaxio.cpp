// The class-serial import and export window over 20,000 rows, on SQLite
// (a temporary file) and PostgreSQL (when ORVELT_TEST_PG names a cluster),
// each figure beside its bare counterpart in the same run:
// - the import through the window (the workbook read, one transaction a
//   row with its delete and insert, the progress display and a yield
//   before each row) beside a bare loop of the same bound DELETE and
//   INSERT pairs, one transaction each; every row replaces a stored one;
// - the same import with every tenth row too long (refused before it is
//   written, reported and answered "go on");
// - the export through the window (the query included) beside the table
//   export writing the same rows from a grid in memory.
// The dialogs are answered by the program's own controls; rows/s counters.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/ui/filedialog.h"
#include "holdings/callno/clsmaxio.h"
#include "holdings/callno/frmclsmaxio.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"
#include "platform/ui/ogrid.h"
#include "reports/basexport.h"
#include "reports/core/tablebook.h"
#include "reports/frmexport.h"

namespace cn = orvelt::callno;

namespace {

// Six digits in rowOf's class number hold every index below this, so no two good rows share a
// class number.
constexpr int kRows = 20000;

// The benchmarks receive pointers to these two strings and read them only when they run, so both
// must outlive registration.
QString g_sqliteDsn;
QString g_pgDsn;
// The DSN of the last connection that was fully set up; connectTo compares against it to avoid
// reconnecting between benchmarks on one database.
QString g_current;
// Points at main's local directory, so file() may be called only after main has set it and before
// main returns.
QTemporaryDir *g_dir = nullptr;

// Keeps a run from waiting for a person: a question gets its own default answer, and a text prompt
// is reported as cancelled with its initial text returned. The caller must pass a valid ok
// pointer.
class SilentPrompter final : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override { return r.defaultAnswer; }
  QString askText(const QString &, const QString &, const QString &initial, bool *ok) override {
    *ok = false;
    return initial;
  }
};

QString file(const char *name) {
  return g_dir->filePath(QLatin1String(name));
}

// Row i of the exchange table; bad: the class number one character too long.
cn::ClassSerialRow rowOf(int i, bool bad = false) {
  // For i = 9 the good form is TP000009, 8 characters; the bad form is T and twenty digits, 21
  // characters.
  const QString cls = bad ? QStringLiteral("T%1").arg(i, 20, 10, QLatin1Char('0'))
                          : QStringLiteral("TP%1").arg(i, 6, 10, QLatin1Char('0'));
  // Fields stand in the order group, document type, class scheme, class number, serial, postfix.
  // Row 42 gives 05, 11, 1, TP000042, 0042, a; row 43 has an empty postfix, since only multiples
  // of three carry one.
  return {QStringLiteral("%1").arg(1 + i % 19, 2, 10, QLatin1Char('0')), QStringLiteral("11"),
          QStringLiteral("1"), cls, QStringLiteral("%1").arg(i % 1000, 4, 10, QLatin1Char('0')),
          i % 3 ? QString() : QStringLiteral("a")};
}

bool writeWorkbook(const QString &path, bool bad) {
  orvelt::reports::TableBook book;
  QString why;
  const QStringList &titles = cn::classSerialTitles();
  if (!book.addTable(QStringLiteral("CLS"), titles, &why) ||
      !book.startRows(QStringLiteral("CLS"), titles, &why))
    return false;
  for (int i = 0; i < kRows; ++i) {
    // With bad set, rows 9, 19, 29 and so on are spoiled, 2,000 of the 20,000; the others equal
    // those of the good workbook.
    const cn::ClassSerialRow r = rowOf(i, bad && i % 10 == 9);
    if (!book.addRow(QStringList(r.begin(), r.end()), &why)) return false;
  }
  if (book.save(path, &why)) return true;
  std::fprintf(stderr, "%s\n", qPrintable(why));
  return false;
}

// The stored table as the import finds it: every row of the file there.
bool fillTable() {
  if (LIB_DB_Execute(QStringLiteral("DELETE FROM max_class_serial")) < 0) return false;
  // One transaction around all the inserts makes the refill cost one commit instead of 20,000.
  DbTransaction tx;
  for (int i = 0; i < kRows; ++i) {
    const cn::ClassSerialRow r = rowOf(i);
    DbStatement st = DbStatement::sql(u"INSERT INTO max_class_serial(grp_code,doc_type_code,"
                                      u"cls_id,cls_no,class_prefix,max_serial,postfix) VALUES(");
    st.text(r[0]).append(u",").text(r[1]).append(u",").text(r[2]).append(u",").text(r[3]);
    st.append(u",'X',").text(r[4]).append(u",");
    // An empty postfix is stored as NULL, as the bare loop also does.
    if (r[5].isEmpty())
      st.null();
    else
      st.text(r[5]);
    st.append(u")");
    if (LIB_DB_Run(st) < 0) return false;
  }
  return tx.commit() == 0;
}

// Returns at once when the DSN is already current. Otherwise it drops the old connection, connects
// and reloads messages, parameters and codes, and records the DSN only when all of that succeeded.
bool connectTo(const QString &dsn) {
  if (g_current == dsn) return true;
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  if (LIB_DB_Connect() < 0 || intLoadMsgAndSysPara() < 0 || intLoadBaseCodes() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  g_current = dsn;
  return true;
}

void runImport(benchmark::State &state, const QString *dsn, bool bad) {
  if (!connectTo(*dsn)) return state.SkipWithError("no database");
  const QString book = file(bad ? "bad.xlsx" : "good.xlsx");
  // Each workbook is written once per run and then reused, by later calls and by the other
  // database too; this happens before the timed loop.
  if (!QFile::exists(book) && !writeWorkbook(book, bad))
    return state.SkipWithError("workbook not written");
  frmClsMaxIO w;
  w.show();
  w.txtFileName->setText(book);
  for (auto _ : state) {
    state.PauseTiming();
    // Refilled with the clock stopped, so each iteration starts from the same table and finds a
    // stored row to replace.
    if (!fillTable()) return state.SkipWithError(qPrintable(g_strErrText));
    state.ResumeTiming();
    w.cmdImport->click();
  }
  // Refused rows count too: two iterations give 40,000 rows whether or not the workbook has bad
  // ones.
  state.counters["rows/s"] =
      benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The baseline for runImport: the same rows come straight from rowOf, with no workbook, window or
// progress display, so the difference between the two figures is what those add.
void runBareLoop(benchmark::State &state, const QString *dsn) {
  if (!connectTo(*dsn)) return state.SkipWithError("no database");
  for (auto _ : state) {
    state.PauseTiming();
    if (!fillTable()) return state.SkipWithError(qPrintable(g_strErrText));
    state.ResumeTiming();
    for (int i = 0; i < kRows; ++i) {
      const cn::ClassSerialRow r = rowOf(i);
      // Opened inside the row loop and committed at its end, so each delete and insert pair pays
      // for its own commit.
      DbTransaction tx;
      DbStatement del = DbStatement::sql(u"DELETE FROM max_class_serial  WHERE grp_code=");
      del.text(r[0]).append(u"   AND doc_type_code=").text(r[1]).append(u"   AND cls_id=");
      del.text(r[2]).append(u"   AND cls_no=").text(r[3]);
      LIB_DB_Run(del);
      DbStatement ins = DbStatement::sql(
          u"INSERT INTO max_class_serial(grp_code,doc_type_code,cls_id,cls_no,max_serial,postfix)"
          u" VALUES(");
      // The column list follows rowOf's field order, so the index serves both; a comma goes before
      // each value but the first.
      for (int f = 0; f < 6; ++f) {
        if (f) ins.append(u",");
        if (r[size_t(f)].isEmpty())
          ins.null();
        else
          ins.text(r[size_t(f)]);
      }
      ins.append(u")");
      if (LIB_DB_Run(ins) < 0) return state.SkipWithError(qPrintable(g_strErrText));
      tx.commit();
    }
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Answers the two export dialogs as a cataloguer does: a new workbook, a
// new table.
void answerExportDialogs() {
  // On the heap because this function returns before either dialog opens; the timer then ticks
  // inside the dialogs' modal event loops.
  auto *timer = new QTimer;
  auto done = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, done] {
    // Null while no dialog is open; both casts then give null and the tick does nothing.
    QWidget *m = QApplication::activeModalWidget();
    if (auto *f = qobject_cast<orvelt::reports::frmExpAccessFile *>(m)) {
      f->optFile[0]->setChecked(true);
      f->cmdOK->click();
    } else if (auto *t = qobject_cast<orvelt::reports::frmExpAccessTable *>(m)) {
      t->txtTable->setText(QStringLiteral("CLS"));
      t->cmdOK->click();
      // The table dialog is the last one to answer. The timer is deleted later, not here, because
      // this code runs inside its own timeout signal.
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(1);
}

// Both export benchmarks go through here, so removing the old file and answering the dialogs weigh
// on both figures alike. The name is kept as a bare pointer by the installed runner, so pass a
// string literal.
void exportIteration(const char *name, const std::function<void()> &run) {
  QFile::remove(file(name));
  orvelt::ui::setFileDialogRunner([name](QWidget *, const orvelt::ui::FileDialogRequest &) {
    orvelt::ui::FileDialogAnswer a;
    a.fileName = file(name);
    return a;
  });
  // Must be started before run(), which does not return until the modal dialogs have been
  // answered.
  answerExportDialogs();
  run();
}

void runExport(benchmark::State &state, const QString *dsn) {
  // Filled once before the loop is enough, since exporting leaves the table's rows in place.
  if (!connectTo(*dsn) || !fillTable()) return state.SkipWithError("no database");
  frmClsMaxIO w;
  w.show();
  w.cboDocType->setCurrentIndex(w.cboDocType->count() - 1);
  // Scheme 1 is the one rowOf gives every row.
  w.cboCls->setCurrentIndex(intClsSchemeIndex(QStringLiteral("1")));
  for (auto _ : state) exportIteration("export.xlsx", [&] { w.cmdExport->click(); });
  // The size is also 0 when the file does not exist, so this catches an export that ended without
  // writing. Only the last iteration's file is looked at.
  if (QFileInfo(file("export.xlsx")).size() == 0) state.SkipWithError("nothing written");
  state.counters["rows/s"] =
      benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void runGridExport(benchmark::State &state) {
  orvelt::ui::OGrid grid;
  grid.setCols(7);
  grid.setRows(kRows + 1);
  grid.setFixedRows(1);
  grid.setFixedCols(1);
  for (int c = 0; c < 6; ++c) grid.setTextMatrix(0, c + 1, cn::classSerialTitles()[c]);
  for (int i = 0; i < kRows; ++i) {
    const cn::ClassSerialRow r = rowOf(i);
    grid.setTextMatrix(i + 1, 0, QString::number(i + 1));
    for (int c = 0; c < 6; ++c) grid.setTextMatrix(i + 1, c + 1, r[size_t(c)]);
  }
  for (auto _ : state)
    exportIteration("grid.xlsx", [&] { orvelt::reports::subExportGridToTable(grid, 1, nullptr); });
  state.counters["rows/s"] =
      benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Fixed iteration counts stop the library from repeating these long runs until its minimum time is
// reached. Only the pointer to the DSN is stored here.
void registerAll(const char *backend, const QString *dsn) {
  const std::string b = backend;
  benchmark::RegisterBenchmark(("import_20000/" + b).c_str(), runImport, dsn, false)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark(("bare_delete_insert_20000/" + b).c_str(), runBareLoop, dsn)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark(("import_20000_every_tenth_refused/" + b).c_str(), runImport, dsn,
                               true)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark(("export_20000/" + b).c_str(), runExport, dsn)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Declared before the application object and so destroyed after it, which keeps the folder in
  // place while the application exists.
  QTemporaryDir dir;
  g_dir = &dir;
  // Points the configuration folder into the temporary directory, before the application object is
  // made, so a run keeps off the user's own settings.
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  SilentPrompter prompter;
  orvelt::setPrompter(&prompter);
  intReadEnvironment();
  g_sqliteDsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  registerAll("SQLite", &g_sqliteDsn);
  benchmark::RegisterBenchmark("table_export_from_memory_20000", runGridExport)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);

  // A separate connection to the cluster, held through the run because it both creates the scratch
  // database and drops it at the end.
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
    // The process number keeps runs at the same time from sharing a database.
    pgName = QStringLiteral("orvelt_bench_clsmaxio_%1").arg(QCoreApplication::applicationPid());
    admin->execute(
        QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(pgName));
    // Appending a keyword this way requires ORVELT_TEST_PG to be in keyword=value form, not a URI.
    g_pgDsn = cluster + QStringLiteral(" dbname=") + pgName;
    registerAll("PostgreSQL", &g_pgDsn);
  }
  benchmark::RunSpecifiedBenchmarks();
  // The program's own connection is closed before the scratch database is dropped; FORCE ends
  // sessions still attached to it, which would otherwise block the drop.
  LIB_DB_Disconnect();
  if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
  benchmark::Shutdown();
  return 0;
}
