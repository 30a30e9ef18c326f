// The acquisitions and reporting day, timed step by step through the real
// program on a catalogue of 100,000 records and a log of 1,000,000 rows:
// the program started on a new suite database (SQLite on a temporary file;
// PostgreSQL on the empty database ORVELT_BENCH_PG names, when it is set),
// logged in, the catalogue and the log stored, then
// - the order import of a 20,000-row GBK text file (the most a file may
//   hold) through a stored format, and the same file with every 50th row
//   broken (bytes of no GBK character), each failed row answered "go on";
// - the acceptance of a vendor's file of 2,000 records with 4,000 copies as
//   one batch, and the batch deleted again;
// - the accession detail report of the day by copy filled in its window,
//   and its print: the report window opened on it with the first preview
//   page shown;
// - the operation-log search of one month for one worker (the menu's
//   search), to the first rows shown and to the whole list, and the same
//   search over a period that ends before it starts.
// Each step prints its wall time.

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "acquisition/core/acceptdelete.h"
#include "acquisition/core/acceptrun.h"
#include "acquisition/core/importformat.h"
#include "acquisition/core/importsource.h"
#include "acquisition/core/orderimport.h"
#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/ui/gridreport.h"
#include "common/windowglobals.h"
#include "installation.h"
#include "marc/marccodec.h"
#include "marc/marcedit.h"
#include "marc/marcsave.h"
#include "platform/gbk.h"
#include "platform/prompter.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/pagepreview.h"
#include "reports/frmflexprint.h"
#include "reports/open.h"
#include "shell/frmbmlogo.h"
#include "shell/frmmain.h"
#include "shell/desktop.h"
#include "common/ui/recordwindows.h"
#include "shell/startup.h"
#include "statistics/frmlogsearch.h"
#include "statistics/frmmarcindate.h"

namespace acq = orvelt::acquisition;

namespace {

// The updater is not started from a bench.
struct NoAutoUpdate : orvelt::shell::SystemDesktop {
  int startAutoUpdate() override { return 0; }
};

// fillLog writes this figure as a literal 100000 in its SQL when it spreads the log over record
// numbers, so the two have to be changed together.
constexpr int kRecords = 100000;
constexpr qint64 kLogRows = 1000000;
constexpr int kOrderRows = 20000;
constexpr int kVendorRecords = 2000;
// Set by start() from the mere presence of ORVELT_BENCH_PG, so a variable that is set but empty
// also counts as PostgreSQL. fillLog reads it to pick the date arithmetic, so it must be set
// before the log is stored.
bool g_pg = false;

// Stands in for a person at the screen: a question gets its own default answer, and a request for
// text or a secret is answered as cancelled, so no step can block on a dialog. Only ask() counts
// into the total that main() prints at the end.
class Quiet final : public orvelt::Prompter {
 public:
  int asked = 0;
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override {
    // Only the first five texts are printed, so that a step raising a message per row does not
    // bury the timings; the counter goes on rising after that.
    if (++asked <= 5) std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
    return r.defaultAnswer;
  }
  QString askText(const QString &, const QString &, const QString &initial, bool *ok) override {
    if (ok) *ok = false;
    return initial;
  }
  QString askSecret(const QString &, const QString &, bool *ok) override {
    if (ok) *ok = false;
    return {};
  }
};

// Lets the field texts be written with a readable $ for the subfield delimiter. Each $ is
// replaced, so a field text made this way cannot hold a real dollar sign.
QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// Gives repeatable text: the same seed yields the same characters on each run, and a shorter
// length yields the beginning of a longer one. The author of record i, hanText(i + 7, 3), is
// therefore also the first three characters of the title of record i + 7. The arithmetic relies on
// unsigned wrap-around.
QString hanText(int seed, int length) {
  static const QString pool = u8(
      "中国图书馆学文献信息资源建设理论方法研究现代技术应用发展历史概论基础教程实务管理服务系统"
      "数据网络数字化分类主题标引著录规则古籍善本期刊报纸档案目录索引检索读者阅读推广社会科学");
  QString out;
  unsigned x = unsigned(seed) * 2654435761u + 12345u;
  for (int i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very short periods, so the lowest eight are
    // dropped before the remainder picks a character.
    out += pool[int((x >> 8) % unsigned(pool.size()))];
  }
  return out;
}

// The record carries its own number, i padded to ten digits (1 gives 0000000001), instead of
// drawing one; start() moves the number drawer on afterwards to match.
typMarcRecord record(int i) {
  typMarcRecord r;
  r.intKind = MarcKindBiblio;
  r.strMarcType = QStringLiteral("C");
  r.strDocType = QStringLiteral("11");
  r.strUseFlag = QStringLiteral("3");
  r.strMarcNo = QStringLiteral("%1").arg(i, 10, 10, QChar(u'0'));
  r.strLeader = QStringLiteral("00026nam0 2200025   450 ");
  // The data begins as an empty record, the end mark alone, and add() then puts the fields in one
  // by one.
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  add("001", r.strMarcNo);
  add("100", QStringLiteral("  $a20240101d2024    em y0chiy0110    ea"));
  add("101", QStringLiteral("0 $achi"));
  // The title runs from 6 to 10 characters depending on i. The author uses the same seed and
  // length as field 701 below, so the two fields agree within a record.
  add("200", QStringLiteral("1 $a") + hanText(i, 6 + i % 5) + QStringLiteral("$f") + hanText(i + 7, 3));
  add("210", u8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", u8("  $a235页$d26cm"));
  add("690", QStringLiteral("  $aG25%1$v5").arg(i % 10));
  add("701", QStringLiteral(" 0$a") + hanText(i + 7, 3));
  return r;
}

bool exec(const QString &sql) {
  if (LIB_DB_Execute(sql) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", qPrintable(g_strErrText));
  return false;
}

// The opening of a statement that supplies a table n with i from 0 to n - 1: numbers(30) gives 0
// to 29. The first row comes from the anchor SELECT and does not depend on the limit, so even a
// count of 0 would yield one row. The trailing space lets the caller append its INSERT directly.
QString numbers(qint64 n) {
  return QStringLiteral(
             "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
      .arg(n - 1);
}

// The log: 1,000,000 rows of 30 workers over two years, the acquisitions
// and cataloguing types among them.
bool fillLog() {
  // Rounded up so that the rows fit into the 731 days of 2023 and 2024: 1,000,730 / 731 gives
  // 1,368 a day, and the last row, 999,999 / 1,368 = 730, falls on 2024-12-31. With plain division
  // the remainder would spill into 2025.
  const qint64 perDay = (kLogRows + 730) / 731;
  const QString day =
      g_pg ? QStringLiteral("to_char(date '2023-01-01' + (n.i / %1)::int, 'YYYY-MM-DD')").arg(perDay)
           : QStringLiteral("date('2023-01-01', '+' || (n.i / %1) || ' days')").arg(perDay);
  // The type is cut from one string of seven five-character codes, at positions 1, 6, 11 and so on
  // to 31. Workers run from 0001 to 0030, and because 7 and 30 share no factor, each worker gets
  // rows of all seven types. The second INSERT, which names the same 30 workers, runs only if the
  // first succeeded.
  return exec(numbers(kLogRows) +
              QStringLiteral(
                  "INSERT INTO log_detl (log_type, log_date, log_time, wkr_no, computer, "
                  "location_name, marc_rec_no, prop_no, cert_id, data1, data2, data3) SELECT "
                  "substr('10004100101001220001200036004260043', (n.i % 7) * 5 + 1, 5), %1, "
                  "'10:00:00', lpad(cast(n.i % 30 + 1 AS VARCHAR(4)), 4, '0'), 'PC', '', "
                  "lpad(cast(n.i % 100000 AS VARCHAR(10)), 10, '0'), '', '', '', '', '' FROM n")
                  .arg(day)) &&
         exec(numbers(30) + QStringLiteral("INSERT INTO lib_worker (wkr_no, wkr_name) SELECT "
                                           "lpad(cast(n.i + 1 AS VARCHAR(4)), 4, '0'), 'W' || n.i "
                                           "FROM n"));
}

// Copies the program's home folder but leaves out the contents of DAT and LOG, which are then made
// empty along with TMP. QFile::copy neither creates folders nor overwrites, hence the mkpath
// before each copy and the need for a fresh target.
bool copyTree(const QString &from, const QString &to) {
  QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    const QString rel = QDir(from).relativeFilePath(f);
    if (rel.startsWith(QLatin1String("DAT/")) || rel.startsWith(QLatin1String("LOG/"))) continue;
    QDir().mkpath(QFileInfo(to + u'/' + rel).path());
    if (!QFile::copy(f, to + u'/' + rel)) return false;
  }
  for (const char *d : {"DAT", "LOG", "TMP"}) QDir(to).mkpath(QString::fromLatin1(d));
  return true;
}

// Brings the program up as a user would, through its ini file, Main() and the login window, and
// then fills the database. The home copy, the ini file and the prompter must be in place before
// Main() runs. The prompter is passed by address, so main() keeps it alive for the whole run.
bool start(QTemporaryDir &dir, Quiet &quiet) {
  const QString home = dir.filePath(QStringLiteral("home"));
  if (!copyTree(QStringLiteral(ORVELT_SOURCE_DIR "/home"), home)) return false;
  qputenv("ORVELT_HOME", home.toUtf8());
  const char *pg = std::getenv("ORVELT_BENCH_PG");
  g_pg = pg != nullptr;
  const QString dsn = pg ? QString::fromUtf8(pg) : dir.filePath(QStringLiteral("day.db"));
  QFile ini(home + QStringLiteral("/orvelt.ini"));
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  ini.write("[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n\r\n[LOCAL]\r\nDSN=" + dsn.toUtf8() +
            "\r\nUID=\r\nPWD=\r\n");
  ini.close();
  orvelt::setPrompter(&quiet);
  orvelt::installProgramServices();
  orvelt::shell::setDesktop(std::make_unique<NoAutoUpdate>());
  QPointer<frmBMLogo> logo = Main({QStringLiteral("--admin-password=Adm1nPass")});
  if (!logo) return false;
  logo->cboUser->setEditText(QStringLiteral("root"));
  logo->txtPwd->setText(QStringLiteral("Adm1nPass"));
  logo->cmdLogin_Click();
  // No event loop is running yet, so objects handed to deleteLater would stay alive; this call
  // carries out those deletions at once. The main window's reference is checked afterwards as the
  // sign that the login succeeded.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!g_frmMainRef) return false;
  QElapsedTimer t;
  t.start();
  {
    // One transaction around all the records spares a commit for each of the 100,000 saves.
    DbTransaction tx;
    for (int i = 1; i <= kRecords; ++i) {
      typMarcRecord r = record(i);
      if (intSaveMarc(r, 1) != 0) return false;
    }
    if (tx.commit() < 0) return false;
  }
  // The records above brought their own numbers, so the drawer is set to the last one; otherwise
  // records saved by the later steps could be given numbers already in use.
  exec(QStringLiteral("UPDATE number_drawer SET last_no = %1 WHERE drawer = 'marc'").arg(kRecords));
  if (!fillLog()) return false;
  exec(u8("INSERT INTO publish_busi (publ_code, publ_name) VALUES ('V01', '新华书店')"));
  // Refreshes the planner's statistics after the bulk load, so that the timed queries are planned
  // for the full tables.
  exec(QStringLiteral("ANALYZE"));
  std::printf("%d records and %lld log rows stored in %.1f s\n", kRecords, kLogRows,
              t.elapsed() / 1000.0);
  return true;
}

double seconds(const QElapsedTimer &t) {
  return t.nsecsElapsed() / 1e9;
}

// The order file of the day: ISBN, title, author, price, publisher, class.
QByteArray orderFile(int brokenEvery) {
  QByteArray out;
  for (int i = 1; i <= kOrderRows; ++i) {
    // The zero test comes first and so keeps 0, meaning no broken rows, out of the remainder. In
    // the broken title 0x81 may begin a GBK pair but 0x20 cannot finish one, and 0xFF cannot begin
    // one. With 50, that makes 400 bad rows out of 20,000.
    const QByteArray title = brokenEvery && i % brokenEvery == 0
                                 ? QByteArray("\x81\x20\xFF\xFE")
                                 : gbk::encode(hanText(i, 8) + QString::number(i));
    out += QStringLiteral("978-7-5013-%1,").arg(i, 5, 10, QChar(u'0')).toLatin1() + title + ',' +
           gbk::encode(hanText(i + 5, 3)) + ",CNY" + QByteArray::number(20 + i % 50) + ".00," +
           gbk::encode(u8("国家图书馆出版社")) + ",G25" + QByteArray::number(i % 10) + "\r\n";
  }
  return out;
}

void orderImport(const QString &dir, int brokenEvery, const QString &cata) {
  acq::EditedFormat e;
  e.publCode = QStringLiteral("V01");
  e.oldName = e.name = QStringLiteral("TXT");
  e.kind = 1;
  e.delimiterOption = 1;
  // Both lists follow the column order that orderFile() writes. Each spec is split into a
  // three-character field tag and its subfield: 010a becomes 010 and a.
  const char *const specs[] = {"010a", "200a", "200f", "010d", "210c", "690a"};
  const char *const names[] = {"ISBN", "TITLE", "AUTHOR", "PRICE", "PUBL", "CLS"};
  for (int i = 0; i < 6; ++i) {
    acq::EditorRow r;
    r.fieldCode = QString::fromLatin1(names[i]);
    r.convert = true;
    r.marcSeg = QString::fromLatin1(specs[i]).left(3);
    r.marcSub = QString::fromLatin1(specs[i]).mid(3);
    e.rows << r;
  }
  acq::saveEditedFormat(e);
  acq::ImportFormat format;
  if (acq::intLoadImportFormat(QStringLiteral("V01"), QStringLiteral("TXT"), format) != 0) return;
  const QString file = dir + QStringLiteral("/orders%1.txt").arg(brokenEvery);
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(orderFile(brokenEvery));
  f.close();
  QElapsedTimer t;
  // The clock starts before the file is opened, so the rate covers reading the source as well as
  // storing the orders.
  t.start();
  acq::ExtSource source;
  if (acq::openExtDB(file, QFileInfo(file).fileName(), 1, format.m_varTransDetail, source) != 0)
    return;
  acq::OrderImportParams p;
  p.publCode = QStringLiteral("V01");
  p.asordCata = cata;
  p.endDate = QStringLiteral("2024-12-31");
  p.docTypeCode = QStringLiteral("11");
  p.fileNameShown = file;
  acq::OrderImportCallbacks cb;
  cb.events = [] { QCoreApplication::processEvents(); };
  // Answers "go on" after each failed row, so the broken file is worked through to its end.
  cb.askContinue = [](const QString &) { return true; };
  const auto res = acq::intTransMacrAndFixed(format, *source.rstAsord, p, cb);
  const double s = seconds(t);
  std::printf("  order import%s: %d rows in, %d failed, %.1f s (%.0f rows/s)\n",
              brokenEvery ? ", every 50th row broken" : "", res.imported, res.failed, s,
              (res.imported + res.failed) / s);
}

class Host : public acq::AcceptRunHost {
 public:
  void events() override { QCoreApplication::processEvents(); }
  bool stopped() override { return false; }
  void progress(const QString &) override {}
  bool goOnAfterBadRecord() override { return true; }
};

QString vendorRecord(int i) {
  QVector<orvelt::marc::MarcRow> rows;
  auto add = [&rows](const char *tag, const QString &text) {
    rows << orvelt::marc::marcRowFromField(QString::fromLatin1(tag), sf(text));
  };
  add("010", QStringLiteral("  $a7-5013-%1-X$dCNY30.00").arg(i));
  add("101", QStringLiteral("0 $achi"));
  add("200", u8("1 $a") + hanText(300000 + i, 8) + u8("$f") + hanText(i, 2));
  add("210", u8("  $a北京$c国家图书馆出版社$d2024"));
  add("690", QStringLiteral("  $aTP31%1$v5").arg(i % 10));
  // Numbering by i * 2 + c keeps the copies apart across records: record 1 gets 00000002 and
  // 00000003, record 2 gets 00000004 and 00000005. Both copies of a record share one call number
  // but go to different locations.
  for (int c = 0; c < 2; ++c)
    add("906", QStringLiteral("  $aDA%1$bDB%1$cTP31%2/%3$d%4$e30.00")
                   .arg(i * 2 + c, 8, 10, QChar(u'0'))
                   .arg(i % 10)
                   .arg(i)
                   .arg(c ? QStringLiteral("01001") : QStringLiteral("01002")));
  orvelt::marc::MarcCodecOptions o;
  o.units = orvelt::marc::MarcUnits::Gbk;
  o.marcType = QStringLiteral("C");
  orvelt::marc::MarcBuilt b;
  orvelt::marc::blnBuildMarcRows(QStringLiteral("     nam  22        450 "), rows, o, b);
  return b.isoText();
}

// Accepts, deletes and accepts the same file under one batch name. The last run can bring the same
// accession numbers only because the delete came before it, and it leaves the copies in place that
// report() looks for.
void acceptance(const QString &dir) {
  const QString file = dir + QStringLiteral("/vendor.iso");
  QString text;
  for (int i = 1; i <= kVendorRecords; ++i) {
    text += vendorRecord(i);
    if (i % 5 == 0) text += QStringLiteral("\r\n");
  }
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(gbk::encode(text));
  f.close();
  acq::AcceptRunRequest req;
  const char *codes[] = {"a", "b", "c", "d", "e", "", "", "", ""};
  // The codes are matched to the boxes by position, a to e being the subfields vendorRecord()
  // writes into 906. The list has nine entries, so the box count must not grow beyond that without
  // extending it.
  for (int i = 0; i < acq::AcceptBoxCount; ++i) req.options.subFields[size_t(i)] = QLatin1String(codes[i]);
  req.options.defaultLocation = QStringLiteral("01001");
  req.options.batch = QStringLiteral("YS0501");
  req.docType = QStringLiteral("11");
  req.fileName = file;
  Host host;
  QElapsedTimer t;
  t.start();
  const auto res = acq::intRunAcceptance(req, host);
  double s = seconds(t);
  std::printf("  acceptance: %d records, %d copies in %.1f s (%.0f records/s)\n", res.kept,
              res.copies, s, res.kept / s);
  t.restart();
  const auto del = acq::intDeleteAcceptBatch(req.options.batch, [](const QString &) {});
  std::printf("  the batch deleted: %d records in %.2f s\n", del.records, seconds(t));
  t.restart();
  const auto again = acq::intRunAcceptance(req, host);
  std::printf("  accepted again: %d records in %.1f s\n", again.kept, seconds(t));
}

void report() {
  orvelt::statistics::frmMarcInDate w;
  w.show();
  w.Form_Load();
  w.cboType->setCurrentIndex(0);
  // Setting the index in code does not emit activated, which Qt sends only for a user's choice, so
  // it is emitted by hand.
  emit w.cboType->activated(0);
  w.DTPicker1[0]->setDate(QDate::currentDate());
  w.DTPicker1[1]->setDate(QDate::currentDate());
  QElapsedTimer t;
  t.start();
  w.cmdStat_Click();
  QCoreApplication::processEvents();
  std::printf("  accession report of the day by copy: %d rows filled in %.2f s\n",
              w.vsfDetail->rows() - 1, seconds(t));
  // The print: the report's input built, the report window opened on it
  // and its first preview page shown.
  orvelt::ui::GridReportRequest request;
  // The print button is first given an opener that merely stores the request. The real opener is
  // then installed again, which also drops the reference to the local variable, and the request is
  // reopened as non-modal, since a modal window would hold up the bench.
  orvelt::ui::setGridReportOpener(
      [&request](const orvelt::ui::GridReportRequest &r) { request = r; });
  t.restart();
  w.cmdPrint_Click();
  orvelt::reports::installGridReport();
  request.modal = false;
  orvelt::ui::openGridReport(request);
  orvelt::reports::frmFlexPrint *f = orvelt::reports::openReportWindow();
  if (!f) return;
  f->menuPreview_Click();
  QCoreApplication::processEvents();
  std::printf("  its report window with the first preview page: %.2f s (%d pages)\n", seconds(t),
              f->vpOrder->pageCount());
  f->close();
  delete f;
}

void logSearch() {
  // The window lists the worker logged in when it loads.
  g_strWorkerNo = QStringLiteral("0007");
  orvelt::statistics::frmLogSearch w;
  w.m_strLogHead = QStringLiteral("1");
  w.Form_Load();
  w.show();
  w.cboType->setCurrentIndex(0);
  w.cboType_Click();
  // May 2024 holds 31 x 1,368 = 42,408 log rows, about 1,413 for each worker before any choice by
  // type. The second case swaps the dates.
  for (const auto &[what, from, to] :
       {std::tuple{"one worker, one month", QDate(2024, 5, 1), QDate(2024, 5, 31)},
        std::tuple{"a period that ends before it starts", QDate(2024, 5, 31), QDate(2024, 5, 1)}}) {
    w.DTPicker1[0]->setDate(from);
    w.DTPicker1[1]->setDate(to);
    QElapsedTimer t;
    t.start();
    w.subSearchLog();
    // repaint() draws immediately, where update() would only queue it, so the first figure
    // includes putting the rows on the screen. The clock is not restarted, so the figure for the
    // whole list contains the first one.
    w.spdLog->viewport()->repaint();
    const double first = t.nsecsElapsed() / 1e6;
    w.spdLog->gridModel()->writeDeferredRows();
    std::printf("  log search, %s: %d rows, first shown %.0f ms, the whole list %.0f ms\n", what,
                w.spdLog->rows() - 1, first, t.nsecsElapsed() / 1e6);
  }
  g_strWorkerNo = QStringLiteral("ROOT");
}

}  // namespace

int main(int argc, char **argv) {
  // Qt reads the platform when the application object is made, so this has to come first. A
  // platform already chosen in the environment is kept.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QTemporaryDir dir;
  Quiet quiet;
  if (!start(dir, quiet)) {
    std::printf("the program did not start: %s\n", qPrintable(g_strErrText));
    return 1;
  }
  std::printf("%s:\n", g_pg ? "PostgreSQL" : "SQLite");
  orderImport(dir.path(), 0, QStringLiteral("DD-1"));
  orderImport(dir.path(), 50, QStringLiteral("DD-2"));
  // Has to run before report(), which asks for today's accessions.
  acceptance(dir.path());
  report();
  logSearch();
  std::printf("%d messages shown (answered with their defaults)\n", quiet.asked);
  // subWindowList() returns a list of its own, so deleting the windows does not disturb the loop.
  // They go before the main window that holds them.
  for (QMdiSubWindow *s : g_frmMainRef->mdiArea()->subWindowList()) delete s;
  delete g_frmMainRef.data();
  return 0;
}
