// The order file opened as the import's source, with the table chooser the
// program installs, driven as a cataloguer drives it: the file kinds by
// their extensions, the chooser's keys and close box, the row limit, the
// Schema.ini written beside a text file and the failures' messages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "acquisition/core/importsource.h"
#include "acquisition/open.h"
#include "common/environment.h"
#include "common/u8.h"
#include "common/ui/frmcatamarctablelist.h"
#include "platform/gbk.h"
#include "support/readonlypath.h"
#include "support/scriptedprompter.h"
#include "support/tablefixtures.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using namespace orvelt;
using orvelt::acquisition::ExtSource;
using orvelt::acquisition::openExtDB;
using orvelt::test::ScriptedPrompter;

namespace {

// The texts come in the order they were asked. An empty list is how the tests below show that an
// operation ended without a message.
QStringList askedTexts() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

// Format rows as the format reader selects them: field_code, field_name,
// field_len, delimited.
typSelectResult formatRows(const QList<QStringList> &rows) {
  // The result is laid out by field: a cell list starts with the column name and its type, then
  // holds the row values and closes with one empty cell. Missing trailing values become empty
  // texts, so {"TITLE"} is a row with a name but no length or separator.
  typSelectResult r;
  r.intFieldCount = 4;
  r.lngRecordCount = int(rows.size());
  r.arrCell.resize(5);
  const char *names[] = {"FIELD_CODE", "FIELD_NAME", "FIELD_LEN", "DELIMITED"};
  for (int f = 0; f < 4; ++f) {
    r.arrCell[f] << QString::fromLatin1(names[f]) << int(DbTypeText);
    for (const QStringList &row : rows) r.arrCell[f] << row.value(f);
    r.arrCell[f] << QVariant();
  }
  return r;
}

// Needs no database: the format rows are built in memory, and the opened table stays in the source
// member, where a test reads it after open().
class ImportSource : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    ScriptedPrompter::instance().clear();
    acquisition::installAcquisitionWindows();
  }
  void TearDown() override {
    // The chooser is a global function, and a test may have put in a lambda that refers to its own
    // local variables. It is replaced here so that no later call reaches variables that are gone.
    acquisition::tableChooser() = [](const QStringList &) { return 0; };
    // The chooser window stays loaded between calls. Where a test has already unloaded it the
    // pointer is null, and delete does nothing.
    delete ui::loadedTableChooser();
    ScriptedPrompter::instance().clear();
  }
  QString file(const char *name) const { return dir.filePath(u8(name)); }
  // In these tests kind 0 is text with fixed widths, kind 1 is text with a separator and kind 2 is
  // a table file recognised by its extension. Format rows are passed just for the two text kinds.
  int open(const QString &name, int kind = 2, const typSelectResult &rows = {}) {
    return openExtDB(name, QFileInfo(name).fileName(), kind, rows, source);
  }
  // A workbook of sheets each with a title row and rows of one value.
  void workbook(const QString &path, const QStringList &sheets, int rows = 1) {
    QVector<std::pair<QString, QVector<QStringList>>> s;
    for (const QString &name : sheets) {
      QVector<QStringList> r{{"ISBN"}};
      // Values count from 1, so rows = 2 gives a sheet with the title ISBN and the values 1 and 2.
      // The title row is not part of the record count.
      for (int i = 0; i < rows; ++i) r << QStringList{QString::number(i + 1)};
      s.push_back({name, r});
    }
    ASSERT_TRUE(orvelt::test::writeXlsx(path, s));
  }

  test::TempHome home;
  QTemporaryDir dir;
  ExtSource source;
};

TEST_F(ImportSource, WorkbooksOpenByTheirExtensionWhateverItsCase) {
  for (const char *name : {"ORDER.XLSX", "order.xlsx", "Order.Xlsx"}) {
    workbook(file(name), {"Sheet1"}, 2);
    ASSERT_EQ(open(file(name)), 0) << name;
    ASSERT_TRUE(source.rstAsord);
    EXPECT_EQ(source.rstAsord->RecordCount(), 2) << name;
    // The column is titled ISBN, so this also shows that names are found whatever their case.
    EXPECT_EQ(source.rstAsord->value(u"isbn").toString(), QStringLiteral("1"));
  }
  EXPECT_TRUE(askedTexts().isEmpty()) << askedTexts().join(u'|').toStdString();
  // A table file without an extension is no kind of table file.
  QFile::copy(file("order.xlsx"), file("order"));
  EXPECT_EQ(open(file("order")), -1);
  EXPECT_EQ(askedTexts(), QStringList{u8(acquisition::kOpenFailedText)});
  // The loop above left an open table in source; a failed open must drop it, or a caller could go
  // on to import the previous file.
  EXPECT_FALSE(source.rstAsord);
}

TEST_F(ImportSource, ADbaseFileOpensAsTheTableOfItsName) {
  ASSERT_TRUE(orvelt::test::writeFile(
      file("books.dbf"),
      orvelt::test::dbfBytes({{"ISBN", 'C', 13}}, {{' ', {"9787111213826"}}}, 0x7A)));
  ASSERT_EQ(open(file("books.dbf")), 0);
  // The table's name is the file name without its extension.
  EXPECT_EQ(source.rstAsord->table().name(), QStringLiteral("books"));
  EXPECT_EQ(source.rstAsord->value(u"ISBN").toString(), QStringLiteral("9787111213826"));
  // Missing and empty names end quietly.
  EXPECT_EQ(open(file("none.dbf")), -1);
  // The result is the same -1 as for a damaged file, so the missing message is what tells the two
  // apart.
  EXPECT_EQ(open(QString()), -1);
  EXPECT_TRUE(askedTexts().isEmpty());
}

TEST_F(ImportSource, TwoSheetsAskWithTheFirstChosenOneDoesNot) {
  workbook(file("one.xlsx"), {u8("订单")});
  workbook(file("two.xlsx"), {u8("订单"), u8("第二页")}, 3);
  bool asked = false;
  // Stands in for the real window and records whether it was called, as a workbook with a single
  // sheet must open without asking.
  acquisition::tableChooser() = [&](const QStringList &) {
    asked = true;
    return 0;
  };
  ASSERT_EQ(open(file("one.xlsx")), 0);
  EXPECT_FALSE(asked);

  // Puts the real window back in place of the recording lambda for the rest of the test.
  acquisition::installAcquisitionWindows();
  // Down to the second sheet and a double-click on it confirms.
  test::whenModalShown<frmCataMarcTableList>([](frmCataMarcTableList *d) {
    // This runs while open() below waits in the modal window, which is why the steps are
    // registered before that call.
    EXPECT_EQ(d->windowTitle(), u8("征订数据转入"));
    EXPECT_EQ(d->lstTables->count(), 2);
    EXPECT_EQ(d->lstTables->currentRow(), 0);
    EXPECT_TRUE(d->lstTables->currentItem()->isSelected());
    const QByteArray shots = qgetenv("ORVELT_SCREENSHOT_DIR");
    if (!shots.isEmpty()) d->grab().save(QString::fromLocal8Bit(shots) + "/frmCataMarcTableList.png");
    QTest::keyClick(d->lstTables, Qt::Key_Down);
    QListWidgetItem *second = d->lstTables->item(1);
    const QPoint at = d->lstTables->visualItemRect(second).center();
    // The clicks go to the viewport because an item view receives its mouse events there, and
    // visualItemRect gives positions in viewport coordinates.
    QTest::mouseClick(d->lstTables->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d->lstTables->viewport(), Qt::LeftButton, {}, at);
    // If the double-click had no effect, the window would stay up and open() would not return.
    // Rejecting it turns a hanging test into a failed one.
    if (d->isVisible()) {
      ADD_FAILURE() << "the double-click did not confirm";
      d->reject();
    }
  });
  ASSERT_EQ(open(file("two.xlsx")), 0);
  EXPECT_EQ(source.rstAsord->table().name(), u8("第二页"));
  // Confirming hides the window but keeps it loaded, so its blnCancel can still be read after
  // open() has returned.
  EXPECT_FALSE(ui::loadedTableChooser()->isVisible());
  EXPECT_FALSE(ui::loadedTableChooser()->blnCancel);

  // Enter takes the preselected first sheet.
  test::whenModalShown<frmCataMarcTableList>(
      [](frmCataMarcTableList *d) { QTest::keyClick(d->lstTables, Qt::Key_Return); });
  ASSERT_EQ(open(file("two.xlsx")), 0);
  EXPECT_EQ(source.rstAsord->table().name(), u8("订单"));

  // Cancel, Esc and the close box: -1 and no message; the close box
  // unloads the chooser.
  test::whenModalShown<frmCataMarcTableList>([](frmCataMarcTableList *d) { d->cmdCancel->click(); });
  EXPECT_EQ(open(file("two.xlsx")), -1);
  EXPECT_TRUE(ui::loadedTableChooser()->blnCancel);
  test::whenModalShown<frmCataMarcTableList>(
      [](frmCataMarcTableList *d) { QTest::keyClick(d->lstTables, Qt::Key_Escape); });
  EXPECT_EQ(open(file("two.xlsx")), -1);
  test::whenModalShown<frmCataMarcTableList>([](frmCataMarcTableList *d) { d->close(); });
  EXPECT_EQ(open(file("two.xlsx")), -1);
  // The closed window is removed by a deferred delete, which waits for an event loop. None is
  // running at this point, so the test delivers the event itself before looking for the null
  // pointer.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ui::loadedTableChooser(), nullptr);
  EXPECT_TRUE(askedTexts().isEmpty()) << askedTexts().join(u'|').toStdString();
}

TEST_F(ImportSource, TheChooserOpensInsideASmallScreen) {
  auto *d = new frmCataMarcTableList;
  d->show();
  // Lets the pending show and layout events run, so that the sizes measured below are those of the
  // shown window.
  QApplication::processEvents();
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(d->frameGeometry().width(), 800);
  EXPECT_LE(d->frameGeometry().height(), 600);
  // The real screen counts only when it is at least 800 wide: on a 640 wide screen this passes
  // outright, on a 1024 wide one the window must fit.
  EXPECT_TRUE(screen.width() < 800 || d->width() <= screen.width());
  delete d;
}

TEST_F(ImportSource, TwentyThousandRowsOpenQuietlyOneMoreSaysSoAndStaysOpen) {
  // Just the first format row names the comma, and the file is still split at it.
  const typSelectResult rows = formatRows({{"ISBN", "", "", ","}, {"TITLE"}});
  QByteArray lines;
  // The lines are numbered 0 to 19999, so the line added further down, 20000, is row 20001 and the
  // first past the limit.
  for (int i = 0; i < 20000; ++i) lines += QByteArray::number(i) + ",t\r\n";
  ASSERT_TRUE(orvelt::test::writeFile(file("rows.txt"), lines));
  ASSERT_EQ(open(file("rows.txt"), 1, rows), 0);
  EXPECT_EQ(source.rstAsord->RecordCount(), 20000);
  EXPECT_TRUE(askedTexts().isEmpty());
  ASSERT_TRUE(orvelt::test::writeFile(file("rows.txt"), lines + "20000,t\r\n"));
  // The limit warns but does not refuse: the result is still 0 and the rows past it can be read.
  ASSERT_EQ(open(file("rows.txt"), 1, rows), 0);
  EXPECT_EQ(source.rstAsord->RecordCount(), 20001);
  EXPECT_EQ(askedTexts(), QStringList{u8(acquisition::kTooManyRowsText)});
}

TEST_F(ImportSource, ATextFileGetsItsDescriptionAndReadsAsItSays) {
  // Widths count GBK bytes and not characters. The first line splits into 13 digits, five Chinese
  // characters of two bytes that fill the 10, and the 4 digits of 3000.
  const typSelectResult rows =
      formatRows({{"ISBN", "", "13", ""}, {u8("题名"), "", "10", ""}, {"Default3", "", "4", ""}});
  ASSERT_TRUE(orvelt::test::writeFile(
      file("fixed.txt"), gbk::encode(u8("9787111213826计算机网络3000\r\n7111         数据库"))));
  ASSERT_EQ(open(file("fixed.txt"), 0, rows), 0);
  EXPECT_EQ(source.rstAsord->value(u8("题名")).toString(), u8("计算机网络"));
  EXPECT_EQ(source.rstAsord->value(u"default3").toString(), QStringLiteral("3000"));
  source.rstAsord->MoveNext();
  // The second line pads 7111 with spaces to 13 bytes, and the padding is gone from the value. The
  // line ends after three characters of the title, so the last field has no bytes at all and reads
  // as Null, not as an empty text.
  EXPECT_EQ(source.rstAsord->value(u"ISBN").toString(), QStringLiteral("7111"));
  EXPECT_TRUE(source.rstAsord->value(u"Default3").isNull());
  QFile schema(dir.filePath("Schema.ini"));
  ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
  // ColNameHeader = False makes the first line data; otherwise it would be taken for column titles
  // and the first order lost.
  EXPECT_TRUE(schema.readAll().startsWith("[fixed.txt]\r\nColNameHeader = False\r\n"));
  // The root keeps its slash where other folders lose theirs, and a bare file name falls back on
  // the current directory. The schema name for the root must not get a second slash.
  EXPECT_EQ(acquisition::strExtFolder("/x.txt", "x.txt"), QStringLiteral("/"));
  EXPECT_EQ(acquisition::strExtFolder("/data/x.txt", "x.txt"), QStringLiteral("/data"));
  EXPECT_EQ(acquisition::getFullSchemaName("/"), QStringLiteral("/Schema.ini"));
  EXPECT_EQ(acquisition::strExtFolder("x.txt", "x.txt"), QDir::currentPath());
}

TEST_F(ImportSource, AFolderThatTakesNoDescriptionIsNamed) {
  const QString folder = dir.filePath("locked");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(orvelt::test::writeFile(folder + "/a.txt", "1,2\r\n"));
  // The text file is written before this, because afterwards the folder takes no new files. The
  // order file can be read, so the failure comes from Schema.ini, and the message has to name that
  // path.
  test::ReadOnlyPath locked(folder);
  EXPECT_EQ(open(folder + "/a.txt", 1, formatRows({{"A", "", "", ","}})), -1);
  ASSERT_EQ(askedTexts().size(), 1);
  EXPECT_TRUE(askedTexts()[0].contains(QLatin1String("locked/Schema.ini")))
      << askedTexts()[0].toStdString();
}

TEST_F(ImportSource, DamagedAndUnreadableTableFilesGiveTheOpenMessage) {
  workbook(file("good.xlsx"), {"S"});
  QFile good(file("good.xlsx"));
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  // The bytes of a good workbook serve two cases: whole under a wrong extension, and cut to the
  // first 300 bytes, which loses the directory that a zip file keeps at its end.
  const QByteArray bytes = good.readAll();
  struct Case {
    const char *name;
    QByteArray bytes;
  };
  // Access databases: no Debian package ships one to test against, so a
  // workbook renamed and an empty file stand in.
  for (const Case &c : {Case{"renamed.mdb", bytes}, Case{"empty.mdb", QByteArray()},
                        Case{"empty.accdb", QByteArray()}, Case{"cut.xlsx", bytes.left(300)},
                        Case{"text.xls", "ISBN\r\n1\r\n"}, Case{"bad.dbf", "\x03\x01"}}) {
    // Cleared for each case, since the comparison below expects exactly one message.
    ScriptedPrompter::instance().clear();
    ASSERT_TRUE(orvelt::test::writeFile(file(c.name), c.bytes));
    EXPECT_EQ(open(file(c.name)), -1) << c.name;
    EXPECT_EQ(askedTexts(), QStringList{u8(acquisition::kOpenFailedText)}) << c.name;
  }
  // The reason is in the daily log.
  const QString log = varGetSysValue(15).toString() +
                      QDate::currentDate().toString("yyyy-MM-dd") + "_Log.log";
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
  // The log is written in GBK, so it is decoded before the search for the file name.
  const QString text = gbk::decode(f.readAll());
  EXPECT_TRUE(text.contains(QLatin1String("cut.xlsx"))) << text.toStdString();
}

TEST_F(ImportSource, TheEditorReadsAColumnListOrSaysTheFileIsBad) {
  QVector<std::pair<QString, QVector<QStringList>>> s{{"S", {{"ISBN", u8("题名"), u8("价格")}}}};
  ASSERT_TRUE(orvelt::test::writeXlsx(file("f.xlsx"), s));
  QStringList columns;
  // The sheet has a title row and no data, which is enough for a column list; the names come in
  // sheet order.
  ASSERT_EQ(acquisition::intReadTableColumns(file("f.xlsx"), "f.xlsx", &columns), 0);
  EXPECT_EQ(columns, (QStringList{"ISBN", u8("题名"), u8("价格")}));
  ASSERT_TRUE(orvelt::test::writeFile(file("bad.xlsx"), "no zip"));
  EXPECT_EQ(acquisition::intReadTableColumns(file("bad.xlsx"), "bad.xlsx", &columns), -1);
  // One text in the list also shows that reading the good file asked nothing.
  EXPECT_EQ(askedTexts(), QStringList{u8("打开文件出错,请检查文件！")});
}

}  // namespace
