// The acquisitions and reporting day through the real program, on SQLite
// and on PostgreSQL: a vendor's order files (text with Schema.ini, dBase,
// both workbook kinds) imported into the pool through saved import
// formats; the vendor's MARC file accepted as a batch, deleted and accepted
// again; the worker's locations set and the batch handed over, changed,
// labelled, carded and passed to holdings; the accession report grouped,
// printed and exported and kept in the history; an accompanying disc and a
// cover picture; an add-in and a theme installed from packages; the day's
// workload and log. Then each step again with the fault a day brings (a
// broken row, a full disk, a failed save, a refused package): reported, the
// work on screen kept, the database and the files as they were.

#include "dayfixture.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScreen>
#include <QTextStream>
#include <QTreeWidget>

#include <zip.h>

#include <list>

#include "acquisition/core/acceptrun.h"
#include "acquisition/core/orderimport.h"
#include "acquisition/frmasordautoin.h"
#include "acquisition/frmautoinimple.h"
#include "acquisition/frmcheckauto.h"
#include "acquisition/frmnewdatatype.h"
#include "aids/frmchangemarcinfo.h"
#include "attachments/coverstore.h"
#include "attachments/frmattachment.h"
#include "attachments/frmattachmentlist.h"
#include "attachments/frmcover.h"
#include "batches/batchwindow.h"
#include "batches/frmlocationsortwkr.h"
#include "common/environment.h"
#include "common/ui/filedialog.h"
#include "extensions/core/addins.h"
#include "extensions/core/theme.h"
#include "extensions/frmaddinmanager.h"
#include "extensions/frmthememanager.h"
#include "extensions/open.h"
#include "holdings/callno/frmclsmaxio.h"
#include "marc/marccodec.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/printer.h"
#include "printing/frmbookmark.h"
#include "printing/frmlabelselect.h"
#include "reports/frmexport.h"
#include "reports/frmflexprint.h"
#include "statistics/frmlogsearch.h"
#include "statistics/frmmarcindate.h"
#include "statistics/frmstatjob.h"
#include "statistics/open.h"
#include "support/readonlypath.h"
#include "support/tablefixtures.h"

using namespace daytest;

// Texts in failures as text.
void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

namespace acq = orvelt::acquisition;

// Vendor code, acceptance batch and hand-over batch for the day. SetUp inserts the vendor under
// the same literal 'V01', so a change here has to be made in those two INSERT statements as well.
const QString kVendor = QStringLiteral("V01");
const QString kBatch = QStringLiteral("YS0501");
const QString kHandOver = QStringLiteral("JJ0501");
// Keep this at three digits. Order numbers are padded to three places (DD-TXT-001), but the check
// of the last row builds its number without padding, so 120 gives DD-XLSX-120, while 50 would look
// for DD-XLSX-50 and not for DD-XLSX-050.
constexpr int kOrderRows = 120;   // rows of each order file
// A multiple of three on purpose of writeVendorFile: it closes a line after every third record, so
// after record 12 the pending line is empty and the refused record stands alone on the last one.
constexpr int kVendorRecords = 12;

// ---------------------------------------------------------------------------
// Files the vendor sends.

// One order row: ISBN, title, author, price, publisher, class.
QStringList orderRow(int kind, int i) {
  // Both the files and the expected values come from this row, so a check can work out again what
  // was sent. The file kind goes into the ISBN and into the seed of the title: kind 0, row 7 has
  // 978-7-1-00007, price 27.50 and class G257. Kinds lie 1000 seeds apart, far more than the 120
  // rows of one file.
  return {QStringLiteral("978-7-%1-%2").arg(kind + 1).arg(i, 5, 10, QChar(u'0')),
          hanText(kind * 1000 + i, 5 + i % 4) + QString::number(i), hanText(7000 + i, 2) + u8("著"),
          QStringLiteral("%1.50").arg(20 + i % 30), u8("国家图书馆出版社"),
          QStringLiteral("G25%1").arg(i % 10)};
}
// Three lists run in step: the cells of orderRow, these headings and kOrderTargets. An entry moved
// in one of them has to move in the other two, or a column is imported into the wrong subfield.
const QStringList kOrderColumns{u8("ISBN"), u8("题名"), u8("著者"), u8("定价"), u8("出版社"),
                                u8("分类号")};
// Where each column goes.
const QStringList kOrderTargets{"010a", "200a", "200f", "010d", "210c", "690a"};

// Text order file without a heading line; the columns are known by position only. Rows count from
// 1, so a brokenRow of 0 breaks none. Cells are joined without quotes, which works as long as no
// cell of orderRow holds a comma.
QByteArray csvBytes(int kind, int rows, int brokenRow) {
  QByteArray out;
  for (int i = 1; i <= rows; ++i) {
    QStringList cells = orderRow(kind, i);
    QByteArray line;
    for (int c = 0; c < cells.size(); ++c) {
      if (c) line += ',';
      // A title whose bytes are no GBK text: the vendor's broken row.
      if (i == brokenRow && c == 1)
        line += "\x81\x20\xFF\xFE";
      else
        line += gbk::encode(cells[c]);
    }
    out += line + "\r\n";
  }
  return out;
}

// Column names and cells are written as GBK bytes to agree with the code page mark 0x4D in the
// header. The blank that goes with each row is dBase's flag for a record that is not deleted.
QByteArray dbfFile(int kind, int rows) {
  std::vector<orvelt::test::DbfField> fields;
  for (const QString &c : kOrderColumns)
    fields.push_back({gbk::encode(c), 'C', c == u8("题名") ? 60 : 30});
  std::vector<std::pair<char, std::vector<QByteArray>>> out;
  for (int i = 1; i <= rows; ++i) {
    std::vector<QByteArray> cells;
    for (const QString &v : orderRow(kind, i)) cells.push_back(gbk::encode(v));
    out.emplace_back(' ', cells);
  }
  return orvelt::test::dbfBytes(fields, out, 0x4D);  // code page 936
}

// Heading row first, then the orders, so the result has rows + 1 entries. Both workbook kinds are
// written from it, and the headings are what the format editor later reads as column names.
QVector<QStringList> workbookRows(int kind, int rows) {
  QVector<QStringList> out{kOrderColumns};
  for (int i = 1; i <= rows; ++i) out << orderRow(kind, i);
  return out;
}

// An Excel 97-2003 workbook through python3-xlwt (Debian's interpreter).
bool writeXls(const QString &path, const QVector<QStringList> &rows) {
  // The rows travel to the script as tab-separated lines on its standard input, so no cell may
  // hold a tab or a line break. Each cell is written as text, including prices.
  QString tsv;
  for (const QStringList &r : rows) tsv += r.join(u'\t') + u'\n';
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"),
           {QStringLiteral("-c"),
            QStringLiteral("import sys, xlwt\n"
                           "b = xlwt.Workbook(encoding='utf-8'); s = b.add_sheet('orders')\n"
                           "for r, line in enumerate(sys.stdin.read().splitlines()):\n"
                           "    for c, v in enumerate(line.split('\\t')): s.write(r, c, v)\n"
                           "b.save(sys.argv[1])\n"),
            path});
  py.write(tsv.toUtf8());
  // The script reads its input to the end before it writes a single cell. Without closing the
  // channel it would wait for more and the call would run into the 60 second limit.
  py.closeWriteChannel();
  return py.waitForFinished(60000) && py.exitCode() == 0;
}

// A CNMARC record of the vendor's file with its copies in 906.
struct VendorCopy {
  // The fields stand in the order of subfields a to e of 906. acceptanceWindow sets the same
  // letters in its boxes, so a field added or moved here has to be followed there.
  QString prop, barcode, callNo, location, price;
};
// The number i decides all that differs between records. For i = 3 the price in 010 is CNY33.00,
// the title ends in 3 and the class in 690 is TP313. The copies come from the caller, one 906
// field each.
QString vendorRecord(int i, const QVector<VendorCopy> &copies) {
  QVector<orvelt::marc::MarcRow> rows;
  auto add = [&rows](const char *tag, QString text) {
    // Field texts are written with $ as a readable subfield mark and turned into the real
    // delimiter here, so no data may contain a dollar sign itself. The first two characters of
    // each text are the indicators.
    text.replace(u'$', QChar(MarcSubfieldDelim));
    rows << orvelt::marc::marcRowFromField(QString::fromLatin1(tag), text);
  };
  add("010", QStringLiteral("  $a7-5013-%1-X$dCNY%2.00").arg(1000 + i).arg(30 + i));
  add("101", QStringLiteral("0 $achi"));
  add("200", u8("1 $a") + u8("验收图书") + hanText(300 + i, 4) + QString::number(i) + u8("$f") +
                 hanText(400 + i, 2));
  add("210", u8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", u8("  $a235页$d26cm$e光盘1片"));
  add("690", QStringLiteral("  $aTP31%1$v5").arg(i % 10));
  for (const VendorCopy &c : copies)
    add("906", QStringLiteral("  $a%1$b%2$c%3$d%4$e%5")
                   .arg(c.prop, c.barcode, c.callNo, c.location, c.price));
  orvelt::marc::MarcCodecOptions o;
  // The record comes back as a QString and is turned into GBK only when the file is written. The
  // lengths in an ISO 2709 record count bytes, so they have to be counted in GBK already here,
  // where a Chinese character takes two.
  o.units = orvelt::marc::MarcUnits::Gbk;
  o.marcType = QStringLiteral("C");
  orvelt::marc::MarcBuilt b;
  // An EXPECT and not an ASSERT, because the fatal form returns without a value and cannot be used
  // in a function that returns one. The same holds for the other helpers here that return a
  // result.
  EXPECT_TRUE(orvelt::marc::blnBuildMarcRows(QStringLiteral("     nam  22        450 "), rows, o, b));
  return b.isoText();
}

// The day's vendor file: records of two copies each, at the two locations
// the worker keeps, and one record whose only copy repeats an accession
// number of the file, which the database refuses.
struct VendorFile {
  QString path;
  QStringList props;      // the accession numbers written
  int records = 0;        // records kept
  QString refusedTitle;   // the record whose copies were all refused
};
// Writes twelve good records and one to be refused. The prefix starts every accession number and
// keeps files of different tests apart: with DA, record 1 gets DA000010 and DA000011, record 12
// gets DA000120 and DA000121, 24 numbers in all. Copy 0 goes to location 01002, copy 1 to 01001.
VendorFile writeVendorFile(const QString &path, const QString &prefix) {
  VendorFile v;
  v.path = path;
  QStringList lines;
  QString line;
  for (int i = 1; i <= kVendorRecords; ++i) {
    QVector<VendorCopy> copies;
    for (int c = 0; c < 2; ++c) {
      const QString prop = prefix + QStringLiteral("%1").arg(i * 10 + c, 6, 10, QChar(u'0'));
      copies.push_back({prop, u8("B") + prop, QStringLiteral("TP31%1/%2").arg(i % 10).arg(i),
                        c ? QStringLiteral("01001") : QStringLiteral("01002"),
                        QStringLiteral("%1.00").arg(30 + i)});
      v.props << prop;
    }
    line += vendorRecord(i, copies);
    // Three records share a line before the line break, so the reader has to find records by their
    // own end and cannot take one line for one record.
    if (i % 3 == 0) {
      lines << line;
      line.clear();
    }
  }
  // Counts the records expected to be kept. The thirteenth record, added next, is left out, and
  // props likewise holds no entry for its copy, since that number is in the list already.
  v.records = kVendorRecords;
  // Its only copy has the first record's accession number.
  lines << line + vendorRecord(99, {{v.props.first(), u8("B") + prefix + u8("X"),
                                     QStringLiteral("TP399/1"), QStringLiteral("01002"),
                                     QStringLiteral("9.00")}});
  // Must match the title vendorRecord(99, ...) builds: its seed is 300 + 99 = 399 and its number
  // 99. The barcode of that record differs from the others, so the repeated accession number is
  // the one clash in its copy.
  v.refusedTitle = u8("验收图书") + hanText(399, 4) + QStringLiteral("99");
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The joined text is encoded in one go, and the last line gets its line break too, since join
  // puts breaks between lines only.
  f.write(gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  return v;
}

// A zip package of the entries (name, bytes), names stored as given.
bool writePackage(const QString &path, const QList<std::pair<QString, QByteArray>> &items) {
  // An older package of that name is removed first, so the result holds just the given entries.
  // Names are not checked or normalised here: the refusal tests need entries such as one with ../
  // in its path to arrive in the archive as they are.
  QFile::remove(path);
  int error = 0;
  zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  // libzip does not copy a buffer source; with the last argument 0 the memory stays the caller's
  // and is read when the archive is closed. The bytes therefore have to live until zip_close, and
  // a std::list keeps its elements in place while it grows.
  std::list<QByteArray> kept;
  for (const auto &[name, bytes] : items) {
    const QByteArray &copy = kept.emplace_back(bytes);
    zip_source_t *src = zip_source_buffer(z, copy.constData(), zip_uint64_t(copy.size()), 0);
    if (zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
      // zip_file_add takes over the source only when it succeeds. After a failure it is still ours
      // to free, and zip_discard gives up the archive without writing it.
      zip_source_free(src);
      zip_discard(z);
      return false;
    }
  }
  // The archive is written by this call, so a path that cannot be written to may show up only here
  // and not at zip_open.
  return zip_close(z) == 0;
}

// Every file below the folder with its bytes.
QMap<QString, QByteArray> folderState(const QString &root) {
  // Maps the path relative to root to the bytes, hidden files included. A file that cannot be
  // opened is kept with a ? as its content so that it still counts, and a folder that does not
  // exist gives an empty map.
  QMap<QString, QByteArray> out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    QFile f(p);
    out.insert(QDir(root).relativeFilePath(p), f.open(QIODevice::ReadOnly) ? f.readAll() : "?");
  }
  return out;
}

// A file that is missing or cannot be opened reads as empty. Checks that look for text in it then
// fail with a message instead of stopping the program.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dash sends the text to standard output. pdftotext ends each page with a form feed, which the
// report step counts to get the number of pages.
QString pdfText(const QString &path) {
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  EXPECT_TRUE(text.waitForFinished(30000));
  return QString::fromUtf8(text.readAllStandardOutput());
}

// The rows of a workbook's first sheet through xlsx2csv, tab-separated.
QStringList workbookLines(const QString &path) {
  QProcess p;
  p.start(QStringLiteral("xlsx2csv"), {QStringLiteral("-d"), QStringLiteral("tab"), path});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "xlsx2csv: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Inserts into the table fail as a full disk fails them.
void fillTheDisk(Backend b, const char *table) {
  // Puts a trigger on the table that raises the database's out-of-space error before a row goes
  // in. Reading, updating and deleting still work. The trigger carries the table's name, so
  // several tables can be full at once, but one table must be freed before it is filled again,
  // because CREATE TRIGGER fails on a name in use.
  const QString t = QString::fromLatin1(table);
  const QString full = orvelt::test::strLackOfSpaceStatement(
      b, QStringLiteral("ORA-01653: unable to extend table LIB.%1 in tablespace USERS")
             .arg(t.toUpper()));
  if (b == Backend::SQLite) {
    run("CREATE TRIGGER day_full_" + t + " BEFORE INSERT ON " + t + " BEGIN " + full + " END");
  } else {
    // OR REPLACE is needed because freeTheDisk drops the trigger and leaves the function behind;
    // filling the same table a second time would otherwise fail here.
    run("CREATE OR REPLACE FUNCTION day_full_" + t +
        "() RETURNS trigger AS $$ BEGIN " + full + " RETURN NEW; END $$ LANGUAGE plpgsql");
    run("CREATE TRIGGER day_full_" + t + " BEFORE INSERT ON " + t +
        " FOR EACH ROW EXECUTE FUNCTION day_full_" + t + "()");
  }
}
void freeTheDisk(Backend b, const char *table) {
  const QString t = QString::fromLatin1(table);
  // PostgreSQL names triggers per table and wants the table in DROP TRIGGER; SQLite's trigger
  // names are enough alone and its syntax has no ON part.
  run("DROP TRIGGER day_full_" + t + (b == Backend::SQLite ? QString() : " ON " + t));
}

// Deletes from the table refused, as a lost lock or a server's rule does.
void refuseDeletes(Backend b, const char *table) {
  // The trigger fires per row, so a DELETE that matches nothing still goes through. On SQLite,
  // RAISE(ABORT) takes back the current statement but leaves the transaction open, so what was
  // deleted earlier in it comes back only if the program rolls back. That is what the batch delete
  // is tested for.
  const QString t = QString::fromLatin1(table);
  if (b == Backend::SQLite) {
    run("CREATE TRIGGER day_keep_" + t + " BEFORE DELETE ON " + t +
        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  } else {
    // One function serves every table whose deletes are refused; just the trigger's name depends
    // on the table. It stays in the database after allowDeletes, hence OR REPLACE.
    run(QStringLiteral("CREATE OR REPLACE FUNCTION day_keep() RETURNS trigger LANGUAGE plpgsql "
                       "AS 'BEGIN RAISE EXCEPTION ''refused by the test''; END'"));
    run("CREATE TRIGGER day_keep_" + t + " BEFORE DELETE ON " + t +
        " FOR EACH ROW EXECUTE FUNCTION day_keep()");
  }
}
void allowDeletes(Backend b, const char *table) {
  const QString t = QString::fromLatin1(table);
  run("DROP TRIGGER day_keep_" + t + (b == Backend::SQLite ? QString() : " ON " + t));
}

// What a step may change, read whole: the rows of the day's tables.
QString tablesState() {
  // Joins the row counts of fourteen tables into one string, so two calls can be compared and
  // printed in one check. Counts see rows added or removed, not values changed in place. In
  // return, a batch accepted again gives the same string even if its records received other
  // numbers.
  QStringList out;
  for (const char *q :
       {"SELECT count(*) FROM marc", "SELECT count(*) FROM marc_data", "SELECT count(*) FROM marc_idx",
        "SELECT count(*) FROM indi_acct", "SELECT count(*) FROM item", "SELECT count(*) FROM call_no_lst",
        "SELECT count(*) FROM asord_cata", "SELECT count(*) FROM asord_cata_detl",
        "SELECT count(*) FROM asord_marc", "SELECT count(*) FROM stat_result",
        "SELECT count(*) FROM stat_result_detl", "SELECT count(*) FROM marc_transform",
        "SELECT count(*) FROM attachment_lst", "SELECT count(*) FROM cover_img"})
    out << value(QString::fromLatin1(q));
  return out.join(u'|');
}

class AcquisitionsDay : public DayTest {
 protected:
  // An ASSERT that fails in the base class only leaves the base class's function, so its outcome
  // has to be asked for before going on.
  void SetUp() override {
    DayTest::SetUp();
    if (HasFatalFailure()) return;
    // The vendor acquisitions works with, there before the program starts.
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    // Written over a connection of the test's own, which is closed again before the program opens
    // its connection at login. Both rows are there by then, so the import window finds the vendor.
    run(u8("INSERT INTO publish_busi (publ_code, publ_name) VALUES ('V01', '新华书店')"));
    run("INSERT INTO publish_sort (publ_code, oper_type, sequence) VALUES ('V01', '0', 1)");
    LIB_DB_Close();
    // Each file dialog takes the next path from files and its title and filter are noted. With the
    // queue empty the answer has an empty name. Steps therefore queue a path just before the click
    // that opens the dialog; a path not taken would be handed to whichever dialog comes next.
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      dialogs << r.title + u'|' + r.filter;
      return orvelt::ui::FileDialogAnswer{files.isEmpty() ? QString() : files.takeFirst(), 1};
    });
    orvelt::ui::PrinterStandIn printers;
    printers.printers = [] { return orvelt::ui::PrinterList{{u8("打印机")}, u8("打印机")}; };
    // Each print job gets its own file, and pdfs lists them in order. The number comes from the
    // size of that list, so a step that clears it starts again at job1.pdf. Whether something was
    // printed is told by the list, not by the file, which may be left from an earlier job.
    printers.pdfFile = [this](const QString &) {
      pdfs << dir.filePath(QStringLiteral("job%1.pdf").arg(pdfs.size() + 1));
      return pdfs.last();
    };
    orvelt::ui::setPrinterStandIn(printers);
    orvelt::printing::frmBookMark::setPrintDialogRunner([](QPrinter &, QWidget *) { return true; });
    // The path of the log is noted where the program would open it, so a test can check that the
    // right one was offered and no viewer is started.
    acq::setAcceptLogOpener([this](const QString &p) { logsOpened << p; });
  }
  void TearDown() override {
    // The two manager windows may not have been opened in a test; deleting a null pointer does
    // nothing, so no check is needed.
    delete orvelt::extensions::openedAddinManager();
    delete orvelt::extensions::openedThemeManager();
    // These hooks are global and several of them hold this fixture's address. They have to go
    // before the fixture does, or a dialog in the next test would call into a destroyed object.
    orvelt::ui::setFileDialogRunner({});
    orvelt::ui::setPrinterStandIn({});
    orvelt::printing::frmBookMark::setPrintDialogRunner(nullptr);
    acq::setAcceptLogOpener({});
    DayTest::TearDown();
  }

  template <class T>
  T *window() const {
    // Child windows of the main window are searched first, then visible top-level ones; a hidden
    // top-level window of the class does not count. The first match is returned, so with two
    // windows of one class the caller cannot choose.
    for (QMdiSubWindow *s : childWindows())
      if (auto *t = dynamic_cast<T *>(s->widget())) return t;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *t = dynamic_cast<T *>(w); t && t->isVisible()) return t;
    return nullptr;
  }
  template <class T>
  T *open(const char *menuKey) {
    // Goes through the menu as a user would. When no window of the class turns up, the failure
    // carries the prompts shown, which usually tell why, and null is returned; callers have to
    // assert on it before use.
    main->cmdBar_ItemClick(QString::fromLatin1(menuKey));
    QCoreApplication::processEvents();
    T *w = window<T>();
    if (!w) ADD_FAILURE() << menuKey << " opened nothing: " << asked().join(u'|').toStdString();
    return w;
  }
  // Answers the next modal dialog of that class with body, which closes it;
  // a dialog the body left open (a failed step) is closed, so that the path
  // fails instead of waiting.
  void onModal(const char *className, std::function<void(QWidget *)> body) {
    // Bodies capture locals of the caller by reference. The caller therefore clears the class
    // again after the click that should have opened the dialog: if it never came, a leftover
    // handler would later run with references to variables that are gone.
    modals.on(className, [this, className, body = std::move(body)](QWidget *w) {
      // Taken off before the body runs, so each registration answers one dialog. The body may
      // register a new handler for the same class without losing it afterwards.
      modals.clear(className);
      // The body normally closes the dialog, which may also destroy it. The guarded pointer turns
      // null in that case, so the check below does not touch freed memory.
      QPointer<QWidget> alive(w);
      body(w);
      if (alive && alive->isVisible()) {
        ADD_FAILURE() << className << " was left open";
        if (auto *d = qobject_cast<QDialog *>(alive.data())) d->reject();
      }
    });
  }

  // --- Step 1: the import formats and the order files.

  // A format saved through the editor opened by the window's 新增 key: the
  // file's kind, the name typed, a row per column with its target.
  // beforeOk runs with the editor filled, before its OK.
  void saveFormat(frmAsordAutoIn *w, const QString &name, int kind, const QString &columnsFrom,
                  const std::function<void(frmNewDataType *)> &beforeOk = {}) {
    // Fills the editor inside the modal handler, since cmdNew returns only when the dialog has
    // closed. The kind picks the option button, 1 for the text format and 2 for the table one; it
    // is not the file kind of orderRow, which runs from 0 to 3.
    bool shown = false;
    onModal("frmNewDataType", [&](QWidget *d) {
      shown = true;
      auto *e = static_cast<frmNewDataType *>(d);
      e->optFixed[kind]->click();
      if (kind == 1) e->optDelimited[1]->click();  // comma
      e->txtDataType->setFocus();
      // Sent as key events that carry the character itself: the names are Chinese, and such
      // characters have no key of their own to click.
      for (QChar c : name) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e->txtDataType, &press);
      }
      if (!columnsFrom.isEmpty()) {
        // The workbook's column names read into the grid.
        files << columnsFrom;
        e->cmdReadFormat->click();
      } else {
        while (e->spdMarcTrans->rows() - 1 < kOrderColumns.size()) e->cmdNew->click();
        // Row 0 of the grid is its heading, so data row r belongs to column r - 1. Rows are added
        // until there are as many as columns, whatever number the editor starts with.
        for (int r = 1; r <= kOrderColumns.size(); ++r)
          e->spdMarcTrans->setTextMatrix(r, 0, kOrderColumns[r - 1]);
      }
      // A failed ASSERT in here leaves the lambda only. onModal then closes the dialog, and the
      // test itself has to ask HasFatalFailure after the call to stop.
      ASSERT_EQ(e->spdMarcTrans->rows() - 1, kOrderColumns.size());
      for (int r = 1; r <= kOrderColumns.size(); ++r) {
        // The target is looked up by the column's name and not by its row, so the format comes out
        // right even if the names were read in another order.
        const int at = int(kOrderColumns.indexOf(e->spdMarcTrans->textMatrix(r, 0)));
        ASSERT_GE(at, 0) << e->spdMarcTrans->textMatrix(r, 0).toStdString();
        // A target is cut after the three characters of the tag: 200f becomes tag 200 in grid
        // column 4 and subfield f in column 5.
        e->spdMarcTrans->setTextMatrix(r, 4, kOrderTargets[at].left(3));
        e->spdMarcTrans->setTextMatrix(r, 5, kOrderTargets[at].mid(3));
      }
      shot(kind == 1 ? "1-format-text" : "1-format-table", e);
      ASSERT_TRUE(e->cmdOk->isEnabled());
      // Called before the answer for the real save is queued, because a fault check may clear the
      // prompter and use up answers of its own. The order also lets it make a first, failing save
      // and then leave the editor to the normal one.
      if (beforeOk) beforeOk(e);
      ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // save it?
      e->cmdOk->click();
    });
    w->cmdNew->click();
    modals.clear("frmNewDataType");
    EXPECT_TRUE(shown) << modals.seen.join(u'|').toStdString();
  }

  void chooseFormat(frmAsordAutoIn *w, const QString &name) {
    // Looks the format up by name, as its place in the list depends on what else is stored. The
    // final check on the number of rows shows that the selection has loaded the format's columns
    // into the window's grid.
    const int at = w->cboDataType->findText(name);
    ASSERT_GE(at, 0) << name.toStdString();
    w->cboDataType->setFocus();
    w->cboDataType->setCurrentIndex(at);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->spdMarcTrans->rows() - 1, kOrderColumns.size());
  }

  // The file opened through 源文件选择 and imported under the catalogue;
  // the answers after a failed row in turn. The texts shown. previewShot
  // names the picture of its first row's preview.
  QStringList importFile(frmAsordAutoIn *w, const QString &path, const QString &cata,
                         QList<orvelt::PromptAnswer> answers = {},
                         const char *previewShot = nullptr) {
    // Runs one import in two parts: choosing the file, which enables OK, and OK itself, which
    // brings up the parameter dialog. The texts returned are those of the second part, in the
    // order shown, so failed rows come first and the summary last.
    ScriptedPrompter::instance().clear();
    files << path;
    w->cmdPrevSel->click();
    if (!w->cmdOK->isEnabled()) {
      ADD_FAILURE() << path.toStdString() << " did not open: " << asked().join(u'|').toStdString();
      // An answer no dialog took would go to the next dialog, another step's.
      files.removeOne(path);
      return {};
    }
    if (previewShot) shot(previewShot, main);
    bool params = false;
    // Registered before OK is clicked, since that click does not return until the dialog is
    // answered. The flag tells a dialog that never came from one that was filled in.
    onModal("frmAutoInImple", [&](QWidget *d) {
      params = true;
      auto *p = static_cast<frmAutoInImple *>(d);
      p->cboPubl->setFocus();
      QTest::keyClick(p->cboPubl, Qt::Key_Down);
      p->txtAsordCataNo->setFocus();
      QTest::keyClicks(p->txtAsordCataNo, cata);
      p->txtAsordEndDate->setFocus();
      QTest::keyClicks(p->txtAsordEndDate, QStringLiteral("-12-31"));
      shot("1-import-parameters", p);
      EXPECT_TRUE(p->cmdOk->isEnabled());
      p->cmdOk->click();
    });
    // Choosing the file may have shown prompts of its own. Clearing once more keeps them out of
    // the result and makes the first queued answer meet the first question of the import.
    ScriptedPrompter::instance().clear();
    for (auto a : answers) ScriptedPrompter::instance().answer(a);
    w->cmdOK->click();
    QCoreApplication::processEvents();
    modals.clear("frmAutoInImple");
    EXPECT_TRUE(params);
    return asked();
  }

  // --- Step 2: the acceptance window.

  frmCheckAuto *acceptanceWindow() {
    auto *w = open<frmCheckAuto>("mnuCheckAuto");
    if (!w) return nullptr;
    w->txtPropField->setText(QStringLiteral("906"));
    // The first five boxes take the letters vendorRecord writes into 906; the others are left
    // blank. The list has nine entries, so AcceptBoxCount must not go beyond that.
    const char *codes[] = {"a", "b", "c", "d", "e", "", "", "", ""};
    for (int i = 0; i < acq::AcceptBoxCount; ++i)
      w->txtSubField[i]->setText(QString::fromLatin1(codes[i]));
    w->chkSaveMarc->setChecked(false);
    return w;
  }
  void accept(frmCheckAuto *w, const QString &file) {
    // The batch number is typed afresh each time, as the window is used for a second acceptance.
    // Prompts are cleared after the file is chosen, so asked() afterwards holds just what the
    // acceptance itself showed.
    w->txtBatch->clear();
    w->txtBatch->setFocus();
    QTest::keyClicks(w->txtBatch, kBatch);
    files << file;
    w->cmdSearch->click();  // 浏览...: previews the first record
    ScriptedPrompter::instance().clear();
    w->cmdOK->click();
    QCoreApplication::processEvents();
  }

  QString today() const { return varGetSysValue(1).toString(); }

  frmMain *main = nullptr;
  // The database of the day once the program has moved to a new one.
  std::unique_ptr<orvelt::test::TestDatabase> earlierDb;
  ModalWatch modals;
  QTemporaryDir dir;
  // files goes in: the answers for coming file dialogs, used up from the front. The other three
  // come out: what dialogs were shown, which PDFs were printed and which logs were to be opened.
  QStringList files, dialogs, pdfs, logsOpened;
};

// ---------------------------------------------------------------------------
TEST_P(AcquisitionsDay, FromTheOrderFileToTheLogSearch) {
  // The steps build on one another and cannot be reordered freely. The batch accepted in step 2 is
  // handed over in step 3, the records opened there carry the disc and cover of step 6, and the
  // log search of step 8 asks for record numbers kept from both acceptances.
  main = startAndLogIn();
  ASSERT_TRUE(main);
  main->resize(1024, 740);

  // 1. The order files: a text file through a format of its own, the three
  // table kinds through a second one read from a workbook's columns.
  auto *imp = open<frmAsordAutoIn>("mnuFileAsordIn");
  ASSERT_TRUE(imp);
  ASSERT_EQ(imp->cboPubl->currentText(), u8("新华书店"));
  const QString xlsx = dir.filePath(QStringLiteral("orders.xlsx"));
  // The same workbook serves twice: its heading row gives the second format its column names, and
  // later its 120 rows are imported.
  ASSERT_TRUE(orvelt::test::writeXlsx(xlsx, {{QStringLiteral("Sheet1"), workbookRows(2, kOrderRows)}}));
  saveFormat(imp, u8("订单文本"), 1, QString());
  if (HasFatalFailure()) return;
  saveFormat(imp, u8("订单表格"), 2, xlsx);
  if (HasFatalFailure()) return;
  QStringList formats = column("SELECT DISTINCT data_type FROM marc_transform WHERE publ_code = 'V01'");
  // Both lists are sorted the same way in the program, because a DISTINCT query promises no order
  // and the two databases may give different ones.
  formats.sort();
  QStringList wantedFormats{u8("订单文本"), u8("订单表格")};
  wantedFormats.sort();
  EXPECT_EQ(formats, wantedFormats);
  // A format is stored as one row per column, so two formats of six columns make twelve rows.
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform"), 2 * int(kOrderColumns.size()));

  // The text file: its broken row reported with the reason, the rest in.
  const QString csv = dir.filePath(QStringLiteral("orders.txt"));
  ASSERT_TRUE(orvelt::test::writeFile(csv, csvBytes(0, kOrderRows, 7)));
  chooseFormat(imp, u8("订单文本"));
  shot("1-import-format", main);
  // One answer is enough: the file has one broken row, and Yes to the question after it lets the
  // import go on with row 8.
  QStringList shown = importFile(imp, csv, QStringLiteral("DD-TXT"), {orvelt::AnswerYes});
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(shown.first().startsWith(u8("第7条记录转入失败!（")) &&
              shown.first().contains(u8("题名")))
      << shown.join(u'|').toStdString();
  // The rows in and the row that failed.
  EXPECT_EQ(shown.last(), u8("成功转入%1条征订记录，1条失败").arg(kOrderRows - 1));
  // The text driver looks for Schema.ini in the folder of the text file, so it has to have been
  // written next to orders.txt.
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Schema.ini"))));
  const QString failures = gbk::decode(readAll(acq::strAutoInLogPath()));
  EXPECT_TRUE(failures.contains(csv + u8(":第7条记录转入失败!")) ||
              failures.contains(u8("orders.txt:第7条记录转入失败!")))
      << failures.toStdString();
  // The order numbers the catalogue gives its rows, the pool records tied.
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata_detl WHERE asord_cata_no = 'DD-TXT'"),
            kOrderRows - 1);
  EXPECT_EQ(value("SELECT min(asord_no) FROM asord_cata_detl WHERE asord_cata_no = 'DD-TXT'"),
            QStringLiteral("DD-TXT-001"));
  // The number of the broken row stays unused. Order numbers follow the place in the file, so row
  // 8 is DD-TXT-008 and does not move up to 007.
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata_detl WHERE asord_no = 'DD-TXT-007'"), 0);
  // The join proves that each order row points at an existing pool record of the same catalogue;
  // equal counts in the two tables would not show that.
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata_detl d JOIN asord_marc m ON m.asord_marc_rec_no = "
                  "d.asord_marc_rec_no WHERE d.asord_cata_no = 'DD-TXT' AND m.asord_cata_no = 'DD-TXT'"),
            kOrderRows - 1);
  EXPECT_EQ(value("SELECT publ_code FROM asord_cata WHERE asord_cata_no = 'DD-TXT'"), kVendor);

  // The table kinds, every row in.
  const QString dbf = dir.filePath(QStringLiteral("orders.dbf"));
  ASSERT_TRUE(orvelt::test::writeFile(dbf, dbfFile(1, kOrderRows)));
  const QString xls = dir.filePath(QStringLiteral("orders.xls"));
  ASSERT_TRUE(writeXls(xls, workbookRows(3, kOrderRows))) << "python3-xlwt is needed";
  // kind is the one the file was built with, so the expected last row can be made again with
  // orderRow.
  const struct {
    QString file, cata;
    int kind;
  } tables[] = {{dbf, QStringLiteral("DD-DBF"), 1},
                {xlsx, QStringLiteral("DD-XLSX"), 2},
                {xls, QStringLiteral("DD-XLS"), 3}};
  for (const auto &t : tables) {
    SCOPED_TRACE(t.file.toStdString());
    // Each completed import resets the window to the vendor's first format.
    chooseFormat(imp, u8("订单表格"));
    shown = importFile(imp, t.file, t.cata, {}, t.kind == 2 ? "1-import-preview" : nullptr);
    // Without a failed row the summary has no second half, and it is the single text shown.
    EXPECT_EQ(shown, QStringList{u8("成功转入%1条征订记录").arg(kOrderRows)});
    EXPECT_EQ(count("SELECT count(*) FROM asord_cata_detl WHERE asord_cata_no = " +
                    strSqlQuote(t.cata)),
              kOrderRows);
    // The last row's ISBN and title reached the pool record.
    const QStringList last = orderRow(t.kind, kOrderRows);
    const QString no = value("SELECT asord_marc_rec_no FROM asord_cata_detl WHERE asord_no = " +
                             strSqlQuote(t.cata + QStringLiteral("-%1").arg(kOrderRows)));
    EXPECT_FALSE(no.isEmpty());
    EXPECT_TRUE(value("SELECT m_title FROM asord_marc WHERE asord_marc_rec_no = " + strSqlQuote(no))
                    .startsWith(last[1]));
    // Compared as numbers, since a price may come back as 20.5 or 20.50 depending on the database.
    // Row 120 costs 20 + 120 % 30 = 20, plus the .50.
    EXPECT_EQ(value("SELECT price FROM asord_cata_detl WHERE asord_marc_rec_no = " + strSqlQuote(no))
                  .toDouble(),
              last[3].toDouble());
  }
  // Four files of 120 rows, less the broken one: 479 pool records.
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 4 * kOrderRows - 1);
  imp->cmdExit->click();
  QCoreApplication::processEvents();

  // 2. The vendor's MARC file accepted as one batch.
  const VendorFile vendor = writeVendorFile(dir.filePath(QStringLiteral("vendor.iso")), "DA");
  frmCheckAuto *chk = acceptanceWindow();
  ASSERT_TRUE(chk);
  // Later counts are taken against this, so records the new database may already hold do not
  // matter.
  const int recordsBefore = count("SELECT count(*) FROM marc");
  accept(chk, vendor.path);
  shot("2-acceptance", main);
  const QString logPath = acq::strAcceptLogPath(QDate::currentDate().toString("yyyy-MM-dd"), kBatch);
  // Twelve records and 24 copies. The refused record counts in neither number.
  EXPECT_EQ(chk->lblProgress->text(),
            u8("导入%1条MARC,%2个财产。日志文件:").arg(kVendorRecords).arg(vendor.props.size()) +
                QDir::toNativeSeparators(logPath))
      << asked().join(u'|').toStdString();
  // The log is offered for opening exactly once, and under the path made of today's date and the
  // batch number.
  EXPECT_EQ(logsOpened, QStringList{logPath});
  auto batchCopies = [] {
    return column("SELECT prop_no FROM indi_acct WHERE chk_batch_no = " + strSqlQuote(kBatch) +
                  " ORDER BY prop_no");
  };
  QStringList props = vendor.props;
  props.sort();
  EXPECT_EQ(batchCopies(), props);
  EXPECT_EQ(count("SELECT count(*) FROM marc") - recordsBefore, kVendorRecords);
  EXPECT_EQ(count("SELECT count(*) FROM item WHERE prop_no LIKE 'DA%'"), vendor.props.size());
  // Both copies of a record carry the same call number and no two records share one (TP311/1,
  // TP312/2 up to TP312/12), so there are as many call numbers as records.
  EXPECT_EQ(count("SELECT count(DISTINCT call_no) FROM call_no_lst WHERE marc_rec_no IN (SELECT "
                  "marc_rec_no FROM indi_acct WHERE chk_batch_no = " +
                  strSqlQuote(kBatch) + ")"),
            kVendorRecords);
  // The record whose copies were all refused is not kept; the log says so.
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE m_title LIKE " +
                  strSqlQuote(vendor.refusedTitle + u'%')),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE m_title LIKE " +
                  strSqlQuote(u8("验收图书") + u'%')),
            kVendorRecords);
  // The refused copy repeats the first accession number, so that number is the one the log has to
  // name.
  const QString acceptLog = gbk::decode(readAll(logPath));
  EXPECT_TRUE(acceptLog.contains(vendor.props.first())) << acceptLog.toStdString();
  const QString acceptedState = tablesState();
  // Read before the batch is deleted, since afterwards no table row connects these records with
  // the batch. Step 8 looks them up in the log.
  const QStringList firstRun =
      column("SELECT DISTINCT marc_rec_no FROM indi_acct WHERE chk_batch_no = " +
             strSqlQuote(kBatch) + " ORDER BY marc_rec_no");

  // Deleted as a whole, then accepted again.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  chk->cmdDel->click();
  EXPECT_EQ(chk->lblProgress->text(), u8("验收记录成功删除")) << asked().join(u'|').toStdString();
  EXPECT_TRUE(batchCopies().isEmpty());
  EXPECT_EQ(count("SELECT count(*) FROM marc"), recordsBefore);
  EXPECT_EQ(count("SELECT count(*) FROM item WHERE prop_no LIKE 'DA%'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM call_no_lst WHERE call_no LIKE 'TP31%'"), 0);
  // The same file again, with the same accession numbers. The database refuses a number in use, so
  // this run can succeed only if the delete has taken out every copy.
  accept(chk, vendor.path);
  EXPECT_EQ(batchCopies(), props);
  EXPECT_EQ(tablesState(), acceptedState);
  const QStringList accepted =
      column("SELECT DISTINCT marc_rec_no FROM indi_acct WHERE chk_batch_no = " +
             strSqlQuote(kBatch) + " ORDER BY marc_rec_no");
  ASSERT_EQ(accepted.size(), kVendorRecords);
  chk->cmdCancel->click();  // 退出
  QCoreApplication::processEvents();

  // 3. The worker's locations: the two the batch went to and one it did
  // not, the others taken out; 01002 first.
  auto *order = open<frmLocationSortWkr>("mnuLocationSort");
  ASSERT_TRUE(order);
  // The list items carry the location code under one data role and its name under the next. The
  // code is what gets stored; the names are what the other windows show.
  auto codes = [](QListWidget *l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->data(Qt::UserRole + 1).toString();
    return out;
  };
  for (const char *gone : {"01003", "01004", "02001"}) {
    const int at = int(codes(order->lstUse).indexOf(QLatin1String(gone)));
    ASSERT_GE(at, 0) << gone;
    order->lstUse->setCurrentRow(at);
    order->cmdDel->click();
  }
  order->lstUse->setCurrentRow(int(codes(order->lstUse).indexOf(QStringLiteral("01002"))));
  order->cmdFirst->click();
  // cmdFirst moves the chosen row to the top and leaves the rest as it was, so 01005 stays ahead
  // of 01001.
  const QStringList wanted{QStringLiteral("01002"), QStringLiteral("01005"), QStringLiteral("01001")};
  ASSERT_EQ(codes(order->lstUse), wanted);
  QStringList names;
  for (int i = 0; i < order->lstUse->count(); ++i)
    names << order->lstUse->item(i)->data(Qt::UserRole + 2).toString();
  ScriptedPrompter::instance().clear();
  order->cmdOK->click();
  EXPECT_EQ(asked(), QStringList{u8("处理完毕！")});
  EXPECT_EQ(column("SELECT location FROM location_sort_wkr WHERE wkr_no = 'ROOT' AND oper_type = 1 "
                   "ORDER BY sequence"),
            wanted);
  order->cmdExit->click();
  QCoreApplication::processEvents();
  // The acceptance window's locations follow at once.
  chk = acceptanceWindow();
  ASSERT_TRUE(chk);
  // Names and order are both compared: the window has to follow the new sequence and leave out the
  // three locations removed.
  QStringList offered;
  for (int i = 0; i < chk->cboLocation->count(); ++i) offered << chk->cboLocation->itemText(i);
  EXPECT_EQ(offered, names);
  chk->cmdCancel->click();  // 退出

  // Acquisitions hands the batch over to cataloguing.
  for (const QString &no : accepted)
    run(QStringLiteral("INSERT INTO transfer_doc (move_batch, marc_rec_no, chk_batch_no, "
                       "send_cata_date, copys) VALUES (%1, %2, %3, %4, 2)")
            .arg(strSqlQuote(kHandOver), strSqlQuote(no), strSqlQuote(kBatch), strSqlQuote(today())));
  run("UPDATE indi_acct SET move_batch = " + strSqlQuote(kHandOver) +
      " WHERE chk_batch_no = " + strSqlQuote(kBatch));

  auto *doc = open<frmTransferDoc>("mnuFileTransferDoc");
  ASSERT_TRUE(doc);
  // Row 0 is the heading and the search starts at 1, so a row of 0 means the hand-over is not
  // listed.
  int row = 0;
  for (int r = 1; r < doc->spdList->rows(); ++r)
    if (doc->spdList->textMatrix(r, 1) == kHandOver) row = r;
  ASSERT_GT(row, 0);
  doc->spdList->setCurrentCell(row, 1);
  ASSERT_EQ(doc->spdList_Click(1, row), 0);
  EXPECT_EQ(doc->spdList->textMatrix(row, 2), QString::number(kVendorRecords));
  EXPECT_EQ(doc->spdList->textMatrix(row, 4), QString::number(vendor.props.size()));
  EXPECT_EQ(doc->spdList->textMatrix(row, 7), kBatch);
  shot("3-hand-over", main);

  // Its MARC information changed: another document type, shown in the OPAC.
  const QString docType = value("SELECT doc_type_code FROM doc_type_code WHERE doc_type_code <> "
                                "'11' AND code_use_flag = '1' ORDER BY doc_type_sort");
  ASSERT_FALSE(docType.isEmpty());
  bool changed = false;
  onModal("frmChangeMarcInfo", [&](QWidget *d) {
    auto *c = static_cast<frmChangeMarcInfo *>(d);
    for (int i = 0; i < c->cboDocType->count(); ++i)
      if (c->cboDocType->itemData(i).toString() == docType ||
          c->cboDocType->itemText(i).startsWith(docType))
        c->cboDocType->setCurrentIndex(i);
    changed = true;
    shot("3-marc-information", c);
    c->cmdOK->click();
  });
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  doc->cmdModiInfo->click();
  modals.clear("frmChangeMarcInfo");
  ScriptedPrompter::instance().clear();
  EXPECT_TRUE(changed);
  // DISTINCT with a single row in the result means that all twelve records have the new type; one
  // left behind would add a second row.
  EXPECT_EQ(column("SELECT DISTINCT doc_type_code FROM marc WHERE marc_rec_no IN (SELECT marc_rec_no "
                   "FROM transfer_doc WHERE move_batch = " +
                   strSqlQuote(kHandOver) + ")"),
            QStringList{docType})
      << asked().join(u'|').toStdString();

  // Spine labels of the batch's copies to PDF.
  pdfs.clear();
  bool labels = false;
  onModal("frmBookMarkPrintSel", [&](QWidget *d) {
    labels = true;
    auto *s = static_cast<orvelt::printing::frmBookMarkPrintSel *>(d);
    EXPECT_EQ(s->labelCopies().lngRecordCount, vendor.props.size());
    // Registered from inside the first dialog, because its print button opens the label window and
    // returns only when that one is closed.
    onModal("frmBookMark", [&](QWidget *b) {
      shot("3-spine-labels", b);
      static_cast<orvelt::printing::frmBookMark *>(b)->subPrint();
      static_cast<QDialog *>(b)->close();
    });
    s->cmdPrint_Click();
  });
  doc->cmdPrintBookMark->click();
  modals.clear("frmBookMarkPrintSel");
  modals.clear("frmBookMark");
  QCoreApplication::processEvents();
  EXPECT_TRUE(labels) << modals.seen.join(u'|').toStdString();
  // All 24 labels go out as one job, unlike the cards further down, which make at least one file
  // per record.
  ASSERT_EQ(pdfs.size(), 1) << asked().join(u'|').toStdString();
  EXPECT_GT(readAll(pdfs.first()).size(), 1000);
  // The window was hidden for the labels; opened again, its cards.
  doc = open<frmTransferDoc>("mnuFileTransferDoc");
  ASSERT_TRUE(doc);
  for (int r = 1; r < doc->spdList->rows(); ++r)
    if (doc->spdList->textMatrix(r, 1) == kHandOver) row = r;
  doc->spdList->setCurrentCell(row, 1);
  doc->spdList_Click(1, row);
  pdfs.clear();
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // print the cards?
  doc->cmdPrintCard->click();
  QCoreApplication::processEvents();
  // A lower bound, as a record may take more than one card.
  EXPECT_GE(pdfs.size(), kVendorRecords) << asked().join(u'|').toStdString();
  if (!pdfs.isEmpty()) {
    // The text layer gives some ideographs as their radicals' forms.
    const QString card = pdfText(pdfs.first()).normalized(QString::NormalizationForm_KC);
    EXPECT_TRUE(card.contains(u8("验收图书").normalized(QString::NormalizationForm_KC)))
        << card.toStdString();
  }
  // Passed to holdings.
  doc = open<frmTransferDoc>("mnuFileTransferDoc");
  ASSERT_TRUE(doc);
  for (int r = 1; r < doc->spdList->rows(); ++r)
    if (doc->spdList->textMatrix(r, 1) == kHandOver) row = r;
  doc->spdList->setCurrentCell(row, 1);
  doc->spdList_Click(1, row);
  ScriptedPrompter::instance().clear();
  // Two answers, as passing the batch on puts up two prompts. Whatever is left over is cleared
  // after the checks so that it cannot answer a later step.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  doc->cmdTransfer->click();
  EXPECT_EQ(doc->spdList->textMatrix(row, 6), today()) << asked().join(u'|').toStdString();
  EXPECT_EQ(count("SELECT count(*) FROM transfer_doc WHERE move_batch = " + strSqlQuote(kHandOver) +
                  " AND send_store_date = " + strSqlQuote(today())),
            kVendorRecords);
  ScriptedPrompter::instance().clear();
  // The records open for cataloguing: used by the attachment step.
  doc->cmdCata->click();
  QCoreApplication::processEvents();
  frmMarcBrowse *records = activeRecordWindow();
  ASSERT_TRUE(records) << asked().join(u'|').toStdString();
  EXPECT_EQ(records->m_iMarcTotalNum, kVendorRecords);

  // 4. The accession report of the day, by copy, grouped by location.
  auto *rep = open<orvelt::statistics::frmMarcInDate>("mnuMarcIndate");
  ASSERT_TRUE(rep);
  QStringList reportLocations;
  // Starts after the first entry and stops before the last one; what lies between must be the
  // worker's locations in their order.
  for (int i = 1; i + 1 < rep->cboLocation->count(); ++i)
    reportLocations << rep->cboLocation->itemText(i);
  EXPECT_EQ(reportLocations, names);
  rep->cboType->setCurrentIndex(0);
  // Setting the index from code does not emit activated in Qt, which is sent for a user's choice
  // only. It is emitted by hand so that the window reacts as it would to a click.
  emit rep->cboType->activated(0);
  rep->DTPicker1[0]->setDate(QDate::currentDate());
  rep->DTPicker1[1]->setDate(QDate::currentDate());
  rep->cmdStat->click();
  QStringList listed;
  int propCol = -1;
  // The column is found by its heading, so the check holds if columns are added or moved.
  for (int c = 0; c < rep->vsfDetail->cols(); ++c)
    if (rep->vsfDetail->textMatrix(0, c) == u8("财产号")) propCol = c;
  ASSERT_GE(propCol, 0);
  for (int r = 1; r < rep->vsfDetail->rows(); ++r)
    if (!rep->blnSubtotalRow(r)) listed << rep->vsfDetail->textMatrix(r, propCol);
  listed.sort();
  // An exact match: the report for today lists the 24 copies of the second acceptance and neither
  // the deleted batch nor anything else.
  EXPECT_EQ(listed, props);
  rep->optTotal[2]->click();
  int groups = 0;
  for (int r = 1; r < rep->vsfDetail->rows(); ++r) groups += rep->blnSubtotalRow(r);
  EXPECT_EQ(groups, 2);  // the two locations
  shot("4-accession-report", main);

  const QString txt = dir.filePath(QStringLiteral("report.txt")),
                html = dir.filePath(QStringLiteral("report.html")),
                xml = dir.filePath(QStringLiteral("report.xml")),
                book = dir.filePath(QStringLiteral("report.xlsx"));
  bool reported = false;
  int pdfPages = 0;
  const int historyBefore = count("SELECT count(*) FROM stat_result");
  // Registered ahead of the report window, whose print command opens this dialog from within its
  // own handler.
  onModal("QPrintDialog", [](QWidget *d) { static_cast<QDialog *>(d)->accept(); });
  onModal("frmFlexPrint", [&](QWidget *d) {
    reported = true;
    auto *f = static_cast<orvelt::reports::frmFlexPrint *>(d);
    f->resize(QSize(1000, 700).boundedTo(f->screen()->availableGeometry().size()));
    f->menuPreview->trigger();
    shot("4-report-preview", f);
    f->menuPreview->trigger();
    pdfs.clear();
    f->menuPrint->trigger();
    QCoreApplication::processEvents();
    if (!pdfs.isEmpty()) pdfPages = int(pdfText(pdfs.first()).count(u'\f'));
    // Cleared so that the four exports are counted alone: one message each. A path is queued right
    // before each export, which keeps file name and format together even if one of them asks for
    // none.
    ScriptedPrompter::instance().clear();
    files << txt;
    f->menuExp01->trigger();
    files << html;
    f->menuExp04->trigger();
    files << xml;
    f->menuExp05->trigger();
    files << book;
    f->menuExp03->trigger();
    EXPECT_EQ(asked().size(), 4) << asked().join(u'|').toStdString();
    f->menuSave->trigger();
    f->close();
  });
  rep->cmdPrint->click();
  modals.clear("QPrintDialog");
  modals.clear("frmFlexPrint");
  QCoreApplication::processEvents();
  ASSERT_TRUE(reported) << modals.seen.join(u'|').toStdString();
  EXPECT_GE(pdfPages, 1);
  // Each format is read in its own encoding: text and HTML as GBK, XML as UTF-8, the workbook
  // through the converter. Reading one with the wrong one could spoil the text around the numbers.
  const QString textExport = gbk::decode(readAll(txt)), htmlExport = gbk::decode(readAll(html)),
                xmlExport = QString::fromUtf8(readAll(xml)),
                bookExport = workbookLines(book).join(u'\n');
  for (const QString &p : props) {
    EXPECT_TRUE(textExport.contains(p)) << p.toStdString();
    EXPECT_TRUE(htmlExport.contains(p)) << p.toStdString();
    EXPECT_TRUE(xmlExport.contains(p)) << p.toStdString();
    EXPECT_TRUE(bookExport.contains(p)) << p.toStdString();
  }
  // Kept in the history: its head and a detail row per grid row.
  EXPECT_EQ(count("SELECT count(*) FROM stat_result"), historyBefore + 1);
  // The highest number belongs to the report just saved, as the count before shows exactly one new
  // head.
  const QString stored = value("SELECT max(result_no) FROM stat_result");
  QString details = column("SELECT detl_text FROM stat_result_detl WHERE result_no = " +
                           strSqlQuote(stored)).join(u'\n');
  for (const QString &p : props) EXPECT_TRUE(details.contains(p)) << p.toStdString();
  // Opened again from the report window: the same rows.
  reported = false;
  onModal("frmFlexPrint", [&](QWidget *d) {
    reported = true;
    static_cast<QDialog *>(d)->close();
  });
  rep->cmdPrint->click();
  modals.clear("frmFlexPrint");
  EXPECT_TRUE(reported);

  // 5. The class-serial table of the chosen scheme exported as a workbook:
  // the library's maxima as they stood, and one of another scheme, which
  // stays behind.
  for (const char *row : {"'01', '11', '1', 'TP311', NULL, '0012', NULL",
                          "'01', '11', '1', 'G254.3', 'X', '0007', 'a'",
                          "'01', '12', '1', 'TP391', NULL, '3', NULL",
                          "'02', '11', '1', 'I247.5', NULL, '0150', 'b'",
                          "'01', '11', '2', 'K1', NULL, '9', NULL"})
    run(QStringLiteral("INSERT INTO max_class_serial (grp_code, doc_type_code, cls_id, cls_no, "
                       "class_prefix, max_serial, postfix) VALUES (%1)")
            .arg(QLatin1String(row)));
  // The serials as comparable lines, used before the export and after the import into the other
  // database. coalesce is needed because joining a NULL postfix would turn the whole line into
  // NULL. The class prefix is not among the exported columns and so not part of the line.
  const QString serialsSql = QStringLiteral(
      "SELECT grp_code || '|' || doc_type_code || '|' || cls_id || '|' || cls_no || '|' || "
      "max_serial || '|' || coalesce(postfix, '') FROM max_class_serial WHERE cls_id = '1' "
      "ORDER BY grp_code, doc_type_code, cls_no");
  const QStringList serials = column(serialsSql);
  // Four of the five rows belong to scheme 1; the fifth, K1, must not travel.
  ASSERT_EQ(serials.size(), 4);
  const QString serialBook = dir.filePath(QStringLiteral("serials.xlsx"));
  {
    auto *io = open<frmClsMaxIO>("mnuFileClassIO");
    ASSERT_TRUE(io);
    io->cboDocType->setCurrentIndex(io->cboDocType->count() - 1);  // 全部
    io->cboGrp->setCurrentIndex(io->cboGrp->count() - 1);          // 全部
    onModal("frmExpAccessFile", [&](QWidget *d) {
      auto *f = static_cast<orvelt::reports::frmExpAccessFile *>(d);
      f->optFile[0]->setChecked(true);  // a new workbook
      files << serialBook;
      onModal("frmExpAccessTable", [](QWidget *t) {
        auto *n = static_cast<orvelt::reports::frmExpAccessTable *>(t);
        n->txtTable->setFocus();
        QTest::keyClicks(n->txtTable, QStringLiteral("CLS"));
        n->cmdOK->click();
      });
      f->cmdOK->click();
    });
    ScriptedPrompter::instance().clear();
    io->cmdExport->click();
    modals.clear("frmExpAccessFile");
    modals.clear("frmExpAccessTable");
    EXPECT_EQ(asked(), QStringList{u8("导出成功!")}) << modals.seen.join(u'|').toStdString();
    const QStringList sheet = workbookLines(serialBook);
    // A heading and four rows. The file is needed again at the end, when the second database
    // imports it.
    ASSERT_EQ(sheet.size(), serials.size() + 1);
    EXPECT_EQ(sheet.first(), QStringList({u8("分组"), u8("文献类型"), u8("分类法"), u8("类号"),
                                          u8("最大号"), u8("后缀")})
                                 .join(u'\t'));
    shot("5-class-serials", main);
    io->cmdCancel->click();  // 退出
    QCoreApplication::processEvents();
  }

  // 6. The accompanying disc of the first record's copies.
  records->activateWindow();
  ASSERT_TRUE(press(records->tbBrowseWindow, "Home"));
  // The record number is kept for later: the cover, the deletion of the disc and the log search
  // all refer to this record.
  const QString first = records->m_typCurMarc.strMarcNo;
  bool attached = false;
  onModal("frmAttachment", [&](QWidget *d) {
    attached = true;
    auto *a = static_cast<frmAttachment *>(d);
    // The text is selected first so that the committed name replaces it. The commit arrives as an
    // input method event, the way Chinese text reaches a field in real use.
    a->txtAttachment[0]->selectAll();
    a->txtAttachment[0]->setFocus();
    QInputMethodEvent e;
    e.setCommitString(u8("随书光盘"));
    QCoreApplication::sendEvent(a->txtAttachment[0], &e);
    a->txtAttachment[2]->setText(QStringLiteral("2"));
    shot("6-attachment", a);
    ScriptedPrompter::instance().clear();
    a->cmdSave->click();
    EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
    a->close();
  });
  ASSERT_TRUE(press(records->tbBrowseWindow, "Attachment"));
  modals.clear("frmAttachment");
  EXPECT_TRUE(attached) << modals.seen.join(u'|').toStdString();
  EXPECT_EQ(column("SELECT attach_name || '|' || attach_count FROM attachment_lst WHERE "
                   "marc_rec_no = " + strSqlQuote(first)),
            QStringList{u8("随书光盘|2")});
  auto *list = open<frmAttachmentList>("mnuAttachmentList");
  ASSERT_TRUE(list);
  list->cmbType->setCurrentIndex(0);
  list->txtContent->setText(u8("随书"));
  list->cmdSearch->click();
  // Two rows are the heading and one hit.
  ASSERT_EQ(list->spdAttachmentList->rows(), 2) << asked().join(u'|').toStdString();
  EXPECT_EQ(list->spdAttachmentList->textMatrix(1, 11), first);
  shot("6-attachment-list", main);
  list->cmdExit->click();

  // The cover of its ISBN stored and replaced; a failed replacement keeps it.
  auto picture = [](int w, int h, const char *format) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return bytes;
  };
  QString isbn;
  // Asks by the ISBN the cover dialog has set, which is why it is captured by reference. Before
  // that the key is ?, which should match no row, so an empty result is returned and not some
  // other cover.
  auto storedCover = [&] {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query("SELECT cover_img FROM cover_img WHERE isbn = " +
                                               strSqlQuote(isbn.isEmpty() ? QStringLiteral("?") : isbn),
                                           r));
    return r.rows.isEmpty() ? QByteArray() : r.rows[0][0].toByteArray();
  };
  const QString one = dir.filePath(QStringLiteral("one.jpg")), two = dir.filePath("two.bmp");
  ASSERT_TRUE(orvelt::test::writeFile(one, picture(30, 40, "JPG")));
  ASSERT_TRUE(orvelt::test::writeFile(two, picture(60, 80, "BMP")));
  bool covered = false;
  onModal("frmCover", [&](QWidget *d) {
    covered = true;
    auto *c = static_cast<frmCover *>(d);
    isbn = orvelt::attachments::strCoverIsbnKey(c->cboISBN->currentText());
    EXPECT_FALSE(isbn.isEmpty());
    files << one;
    c->cmdOpen->click();
    // The bytes are compared with the file itself: the cover is stored as it was chosen, without
    // being saved anew in another format.
    EXPECT_EQ(storedCover(), readAll(one));
    files << two;
    c->cmdOpen->click();
    EXPECT_EQ(storedCover(), readAll(two));
    shot("6-cover", c);
    // From here to freeTheDisk the checks are EXPECTs, so that a failed one cannot skip the
    // removal of the trigger and leave the table full for what follows.
    fillTheDisk(GetParam(), "cover_img");
    ScriptedPrompter::instance().clear();
    files << one;
    c->cmdOpen->click();
    EXPECT_EQ(asked().size(), 1);
    EXPECT_EQ(storedCover(), readAll(two));
    EXPECT_FALSE(c->picture().isNull());
    freeTheDisk(GetParam(), "cover_img");
    c->close();
  });
  records->subShowCover();
  modals.clear("frmCover");
  EXPECT_TRUE(covered) << asked().join(u'|').toStdString();
  // The attachment deleted again.
  onModal("frmAttachment", [&](QWidget *d) {
    auto *a = static_cast<frmAttachment *>(d);
    a->spdAttachment_Click(1, 1);
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    a->cmdDelete->click();
    a->close();
  });
  ASSERT_TRUE(press(records->tbBrowseWindow, "Attachment"));
  modals.clear("frmAttachment");
  EXPECT_EQ(count("SELECT count(*) FROM attachment_lst WHERE marc_rec_no = " + strSqlQuote(first)),
            0);

  // 7. An add-in and a theme from their packages.
  const QString ran = dir.filePath(QStringLiteral("addin-ran.txt"));
  // The place where the installed add-in will have its script. The path goes into addin.xml before
  // the package exists, since the menu item has to name it in full.
  const QString script = home.file(QStringLiteral("addins/daytools/run.sh"));
  const QString hpz = dir.filePath(QStringLiteral("daytools.hpz"));
  // The menu item runs the script with two arguments: %C001%, which the program fills in, and the
  // file to write. The script cuts the trailing comma from the first and writes it to the second,
  // so the file shows at the end what was passed on.
  ASSERT_TRUE(writePackage(
      hpz, {{QStringLiteral("daytools/addin.xml"),
             (u8("<addin id='daytools' name='验收助手' version='1.0' description='验收日的小工具'>"
                 "<Extension path='%frmMain%\\%MainMenu%\\mnuTool'>"
                 "<MenuItem id='mnuDayTools' label='验收助手' Shortcut='[Program(") +
              script + u8(",%C001%,") + ran + u8(")]'/></Extension></addin>"))
                 .toUtf8()},
            // Every argument but the last comes with the comma that follows it.
            {QStringLiteral("daytools/run.sh"), "#!/bin/sh\necho \"${1%,}\" > \"$2\"\n"}}));
  main->cmdBar_ItemClick(QStringLiteral("mnuToolAddins"));
  frmAddinManager *addins = orvelt::extensions::openedAddinManager();
  ASSERT_TRUE(addins);
  files << hpz;
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  addins->button(QStringLiteral("Install"))->trigger();
  EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("addins/daytools/addin.xml"))))
      << asked().join(u'|').toStdString();
  // A package carries no file modes: the program is made runnable here.
  ASSERT_TRUE(QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner));
  shot("7-addin-manager", addins);
  addins->close();

  const QString htz = dir.filePath(QStringLiteral("harvest.htz"));
  ASSERT_TRUE(writePackage(
      htz, {{QStringLiteral("qzui.orvelt.bm.harvest/theme.xml"),
             u8("<theme id='harvest' name='丰收' version='1.0'><Form id='FRMMAIN'><Controls>"
                "<Control id='cmdBar' index='0'><ApplyParam><Property><Name>BackColor</Name>"
                "<Type>RGBColor</Type><Value>200,40,40</Value></Property></ApplyParam></Control>"
                "</Controls></Form></theme>")
                 .toUtf8()}}));
  main->cmdBar_ItemClick(QStringLiteral("mnuToolTheme"));
  frmThemeManager *themes = orvelt::extensions::openedThemeManager();
  ASSERT_TRUE(themes);
  files << htz;
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  themes->button(QStringLiteral("Install"))->trigger();
  // The tree's keys are the letter K and the theme's id, here Kharvest.
  ASSERT_TRUE(themes->node(QStringLiteral("Kharvest"))) << asked().join(u'|').toStdString();
  themes->tvTree->setCurrentItem(themes->node(QStringLiteral("Kharvest")));
  themes->button(QStringLiteral("Apply"))->trigger();
  EXPECT_EQ(g_strThemeId, QStringLiteral("harvest"));
  {
    const QImage bar = main->findChild<QWidget *>(QStringLiteral("cmdBar"))->grab().toImage();
    // Captions and borders have other colours, so more than half of the pixels is asked for and
    // not all: on a bar of 1000 by 30, over 15000 of 30000.
    qint64 red = 0;
    for (int y = 0; y < bar.height(); ++y)
      for (int x = 0; x < bar.width(); ++x) red += bar.pixelColor(x, y) == QColor(200, 40, 40);
    EXPECT_GT(red * 2, qint64(bar.width()) * bar.height());
  }
  shot("7-theme", main);
  themes->close();

  // 8. The day's workload and log, before the program is left.
  main->cmdBar_ItemClick(QStringLiteral("mnuStatJob"));
  auto *job = orvelt::statistics::statJobWindow();
  ASSERT_TRUE(job);
  job->cmdStat->click();
  // The expected sums are read from the table directly and compared with the window's grid. Grid
  // row r + 1 belongs to job type r, since row 0 is the heading.
  typSelectResult sums;
  ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT job_type, SUM(kind) FROM wkr_job_qty WHERE "
                                         "wkr_no_f = 'ROOT' GROUP BY job_type"),
                          sums),
            0);
  QStringList jobs;
  for (int i = 0; i < sums.lngRecordCount; ++i) {
    jobs << sums.text(0, i);
    for (int r = 0; r < job->jobTypes().lngRecordCount; ++r)
      if (job->jobTypes().text(0, r) == sums.text(0, i)) {
        EXPECT_EQ(job->spdJob->textMatrix(r + 1, 1), sums.text(1, i)) << sums.text(0, i).toStdString();
      }
  }
  // Guards against an empty comparison: if the day's work had not been counted, the loop above
  // would have nothing to check and pass.
  for (const char *j : {"104", "110", "112"}) EXPECT_TRUE(jobs.contains(QLatin1String(j))) << j;
  shot("8-workload", job);
  job->cmdExit->click();
  main->cmdBar_ItemClick(QStringLiteral("mnuLogSearch"));
  auto *log = orvelt::statistics::logSearchWindow();
  ASSERT_TRUE(log);
  log->cboType->setCurrentIndex(0);
  log->cboType_Click();
  // A record of the first acceptance: accepted, then deleted with its
  // batch; one of the second: accepted.
  auto logTypes = [&](const QString &no) {
    log->txtMarc->setText(no);
    log->Toolbar1_ButtonClick(QStringLiteral("go"));
    QStringList types;
    for (int r = 1; r < log->spdLog->rows(); ++r) {
      EXPECT_EQ(log->spdLog->textMatrix(r, 7), no);
      EXPECT_EQ(log->spdLog->textMatrix(r, 4), QStringLiteral("ROOT"));
      types << log->spdLog->textMatrix(r, 2);
    }
    types.sort();
    return types;
  };
  ASSERT_FALSE(firstRun.isEmpty());
  EXPECT_EQ(logTypes(firstRun.first()), (QStringList{u8("交接清单"), u8("验收转编目")}));
  // The second run's record: accepted, and its card printed.
  EXPECT_EQ(logTypes(first), (QStringList{u8("卡片打印"), u8("验收转编目")}));
  shot("8-log-search", log);
  log->Toolbar1_ButtonClick(QStringLiteral("exit"));
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();

  // The add-in takes effect at the next start: its menu item runs it.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // leave the program
  main->cmdBar_ItemClick(QStringLiteral("mnuFileExit"));
  QCoreApplication::processEvents();
  // processEvents alone does not carry out deleteLater here; the deferred deletes have to be sent
  // explicitly. The main window would otherwise still exist when the next check asks whether the
  // program was left.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  {
    // Collected for the failure text only: the windows still open are most likely what kept the
    // program from closing.
    QStringList left;
    for (QMdiSubWindow *s : childWindows()) left << (s->widget() ? s->widget()->objectName() : QString());
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible()) left << QStringLiteral("top:") + w->objectName() + u':' + QString::fromLatin1(w->metaObject()->className());
    ASSERT_FALSE(g_frmMainRef) << "the program was not left: " << asked().join(u'|').toStdString()
                               << " / " << left.join(u'|').toStdString();
  }
  ScriptedPrompter::instance().clear();
  // A new process would start with nothing loaded; it starts on another
  // library's new database, which takes the day's class-serial workbook.
  orvelt::shell::resetCataModuleForTests();
  // The first database is moved aside and not destroyed, so it lives until the fixture goes. The
  // new one is made before the settings are written, so that the next login goes to it.
  earlierDb = std::move(db);
  db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
  ASSERT_TRUE(db->ok());
  LIB_DB_Close();
  writeIni();
  main = startAndLogIn();
  ASSERT_TRUE(main);
  {
    // Shows that the new database has no serials of its own, so all rows found after the import
    // come from the workbook.
    EXPECT_EQ(count("SELECT count(*) FROM max_class_serial"), 0);
    auto *io = open<frmClsMaxIO>("mnuFileClassIO");
    ASSERT_TRUE(io);
    io->txtFileName->setFocus();
    QTest::keyClicks(io->txtFileName, QDir::toNativeSeparators(serialBook));
    ScriptedPrompter::instance().clear();
    io->cmdImport->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked(), QStringList{u8("导入成功!")});
    // Equality as text also covers the leading zeros: 0012 must not come back as 12 after its way
    // through the workbook.
    EXPECT_EQ(column(serialsSql), serials);
    EXPECT_EQ(count("SELECT count(*) FROM max_class_serial"), serials.size());
    io->cmdCancel->click();
    QCoreApplication::processEvents();
  }
  auto *item = main->menuBarControl()->item("mnuDayTools");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->caption(), u8("验收助手"));
  item->action()->trigger();
  // The script runs as a process of its own, so its file appears some time after the click. Events
  // are handled while waiting, for ten seconds at most.
  QDeadlineTimer deadline(10000);
  while (!QFile::exists(ran) && !deadline.hasExpired()) pump(20);
  EXPECT_EQ(QString::fromUtf8(readAll(ran)).trimmed(), QStringLiteral("ROOT"));
  // The theme chosen came back with the program.
  EXPECT_EQ(g_strThemeId, QStringLiteral("harvest"));
}

// ---------------------------------------------------------------------------
// The same steps with the faults a day brings.

TEST_P(AcquisitionsDay, FaultsAreReportedAndLeaveWhatWasThere) {
  // Each fault follows one pattern: take the state, set the trigger, do the step, compare, take
  // the trigger off. A trigger left on would make later steps fail for a reason that is not
  // theirs.
  main = startAndLogIn();
  ASSERT_TRUE(main);

  // An order import with the disk full at the catalogue's header: said,
  // the file and format still chosen, nothing written.
  auto *imp = open<frmAsordAutoIn>("mnuFileAsordIn");
  ASSERT_TRUE(imp);
  const QString xlsx = dir.filePath(QStringLiteral("orders.xlsx"));
  ASSERT_TRUE(orvelt::test::writeXlsx(xlsx, {{QStringLiteral("Sheet1"), workbookRows(2, 20)}}));
  // The format's save on a full disk: said, the editor open with its rows,
  // nothing stored; saved once there is room.
  saveFormat(imp, u8("订单表格"), 2, xlsx, [&](frmNewDataType *e) {
    fillTheDisk(GetParam(), "marc_transform");
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // save it?
    e->cmdOk->click();
    // Two texts: the question whether to save and the report of the failure.
    EXPECT_EQ(asked().size(), 2) << asked().join(u'|').toStdString();
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->txtDataType->text(), u8("订单表格"));
    EXPECT_EQ(e->spdMarcTrans->textMatrix(2, 4), QStringLiteral("200"));
    EXPECT_EQ(count("SELECT count(*) FROM marc_transform"), 0);
    freeTheDisk(GetParam(), "marc_transform");
  });
  if (HasFatalFailure()) return;
  ASSERT_EQ(count("SELECT count(*) FROM marc_transform"), kOrderColumns.size());
  chooseFormat(imp, u8("订单表格"));
  QString before = tablesState();
  fillTheDisk(GetParam(), "asord_cata");
  // No answer is queued, and the text file's kind of summary must not appear at all: the header of
  // the catalogue is the first thing that fails, so no row may count as imported.
  QStringList shown = importFile(imp, xlsx, QStringLiteral("DD-FULL"));
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(shown.filter(u8("成功转入")).isEmpty()) << shown.join(u'|').toStdString();
  EXPECT_EQ(tablesState(), before);
  EXPECT_EQ(imp->txtFileName->text(), xlsx);
  EXPECT_EQ(imp->cboDataType->currentText(), u8("订单表格"));
  freeTheDisk(GetParam(), "asord_cata");
  // Every row failing on a full disk: asked about the first, stopped there.
  fillTheDisk(GetParam(), "asord_cata_detl");
  imp->cmdCancel->click();
  chooseFormat(imp, u8("订单表格"));
  before = tablesState();
  // The database's own report, then the question: no further.
  shown = importFile(imp, xlsx, QStringLiteral("DD-FULL2"), {orvelt::AnswerOk, orvelt::AnswerNo});
  EXPECT_TRUE(shown.join(u'|').contains(u8("第1条记录转入失败!"))) << shown.join(u'|').toStdString();
  // The pool record and the order row of a failed row belong together, so a full detail table must
  // leave no pool record behind either.
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata_detl"), 0);
  freeTheDisk(GetParam(), "asord_cata_detl");
  imp->cmdExit->click();

  // The acceptance with every record's save failing: said, nothing kept.
  const VendorFile vendor = writeVendorFile(dir.filePath(QStringLiteral("vendor.iso")), "FA");
  frmCheckAuto *chk = acceptanceWindow();
  ASSERT_TRUE(chk);
  before = tablesState();
  fillTheDisk(GetParam(), "marc_data");
  accept(chk, vendor.path);
  EXPECT_TRUE(chk->lblProgress->text().startsWith(u8("导入0条MARC,0个财产"))) <<
      chk->lblProgress->text().toStdString();
  // With marc_data closed to inserts no record can be saved whole. The equal state shows that rows
  // of the same record in other tables, such as marc or its copies, have not been left over.
  EXPECT_EQ(tablesState(), before);
  EXPECT_EQ(chk->txtBatch->text(), kBatch);
  EXPECT_TRUE(chk->cmdOK->isEnabled());
  freeTheDisk(GetParam(), "marc_data");
  // Accepted once the disk has room; a batch delete the database refuses
  // half-way (at the circulation copies) then keeps the whole batch.
  accept(chk, vendor.path);
  const QString accepted = tablesState();
  ASSERT_EQ(count("SELECT count(*) FROM indi_acct WHERE chk_batch_no = " + strSqlQuote(kBatch)),
            vendor.props.size());
  refuseDeletes(GetParam(), "indi_acct");
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  chk->cmdDel->click();
  // Lifted before the checks, so the table is open again whatever they find.
  allowDeletes(GetParam(), "indi_acct");
  EXPECT_NE(chk->lblProgress->text(), u8("验收记录成功删除"));
  EXPECT_GE(asked().size(), 2) << "asked, then told";
  // The batch spreads over several tables. Equal counts in all of them mean that whatever was
  // deleted before the refusal has been brought back.
  EXPECT_EQ(tablesState(), accepted) << asked().join(u'|').toStdString();
  chk->cmdCancel->click();  // 退出

  // The report's exports into a folder that takes nothing, and its history
  // on a full disk: said, the old files and rows as they were.
  auto *rep = open<orvelt::statistics::frmMarcInDate>("mnuMarcIndate");
  ASSERT_TRUE(rep);
  rep->DTPicker1[0]->setDate(QDate::currentDate());
  rep->DTPicker1[1]->setDate(QDate::currentDate());
  rep->cmdStat->click();
  QDir(dir.path()).mkdir(QStringLiteral("ro"));
  const QString old = dir.filePath(QStringLiteral("ro/report.txt"));
  ASSERT_TRUE(orvelt::test::writeFile(old, "old report"));
  bool reported = false;
  onModal("frmFlexPrint", [&](QWidget *d) {
    reported = true;
    auto *f = static_cast<orvelt::reports::frmFlexPrint *>(d);
    {
      // The folder is read-only for this block alone. The checks after it list the folder, and the
      // temporary directory has to be able to remove it at the end.
      orvelt::test::ReadOnlyPath ro(dir.filePath(QStringLiteral("ro")));
      ScriptedPrompter::instance().clear();
      ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // replace it?
      ASSERT_TRUE(files.isEmpty()) << files.join(u'|').toStdString();
      // Three names for the three exports below, in the same order: text, workbook, XML. Only the
      // first exists already, so one answer to the question about replacing is enough.
      files << old << dir.filePath(QStringLiteral("ro/report.xlsx"))
            << dir.filePath(QStringLiteral("ro/report.xml"));
      f->menuExp01->trigger();
      f->menuExp03->trigger();
      f->menuExp05->trigger();
      EXPECT_TRUE(asked().filter(u8("完毕")).isEmpty() && asked().filter(u8("完成")).isEmpty())
          << asked().join(u'|').toStdString();
    }
    EXPECT_EQ(readAll(old), "old report");
    // The old report must be the only file, so a half-written or temporary file of any of the
    // exports would be noticed.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("ro"))).entryList(QDir::Files),
              QStringList{QStringLiteral("report.txt")});
    const QString rows = tablesState();
    // The details are closed to inserts while the head table is not. The unchanged state therefore
    // also shows that no head was kept without its rows.
    fillTheDisk(GetParam(), "stat_result_detl");
    ScriptedPrompter::instance().clear();
    f->menuSave->trigger();
    EXPECT_FALSE(asked().isEmpty());
    EXPECT_EQ(tablesState(), rows);
    freeTheDisk(GetParam(), "stat_result_detl");
    f->close();
  });
  rep->cmdPrint->click();
  modals.clear("frmFlexPrint");
  EXPECT_TRUE(reported);

  // A package with a path that leaves its folder is refused whole.
  const QString addinsBefore = QString::number(folderState(home.file(QStringLiteral("addins"))).size());
  const QString bad = dir.filePath(QStringLiteral("bad.hpz"));
  // The harmless entry comes first on purpose: an install that unpacks until it meets the bad one
  // would leave ok/addin.xml behind. The second path climbs out twice, from addins/ok to the
  // folder above addins, which is where the later check looks for escaped.txt.
  ASSERT_TRUE(writePackage(bad, {{QStringLiteral("ok/addin.xml"), "<addin id='ok' name='ok'/>"},
                                 {QStringLiteral("ok/../../escaped.txt"), "out"}}));
  main->cmdBar_ItemClick(QStringLiteral("mnuToolAddins"));
  frmAddinManager *addins = orvelt::extensions::openedAddinManager();
  ASSERT_TRUE(addins);
  files << bad;
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  addins->button(QStringLiteral("Install"))->trigger();
  EXPECT_TRUE(asked().join(u'|').contains(u8("插件文件无效"))) << asked().join(u'|').toStdString();
  EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("addins/ok/addin.xml"))));
  EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("escaped.txt"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.txt"))));
  EXPECT_EQ(QString::number(folderState(home.file(QStringLiteral("addins"))).size()), addinsBefore);
  addins->close();
  const QString badTheme = dir.filePath(QStringLiteral("bad.htz"));
  // The same with an absolute path in place of one that climbs. The theme must appear neither in
  // the tree, where its key would be Kx, nor in the themes folder.
  ASSERT_TRUE(writePackage(badTheme, {{QStringLiteral("qzui.orvelt.bm.x/theme.xml"),
                                       "<theme id='x' name='x'/>"},
                                      {QStringLiteral("/tmp/escaped-theme.txt"), "out"}}));
  main->cmdBar_ItemClick(QStringLiteral("mnuToolTheme"));
  frmThemeManager *themes = orvelt::extensions::openedThemeManager();
  ASSERT_TRUE(themes);
  files << badTheme;
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  themes->button(QStringLiteral("Install"))->trigger();
  EXPECT_FALSE(themes->node(QStringLiteral("Kx")));
  EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/escaped-theme.txt")));
  EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("themes/qzui.orvelt.bm.x"))));
  themes->close();
}

// Every test of the fixture runs once per database. GetParam gives the one in use to the fixture
// and to the trigger helpers, whose SQL differs between the two.
INSTANTIATE_TEST_SUITE_P(Backends, AcquisitionsDay,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
