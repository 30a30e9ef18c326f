// The report window's exports and the export module's dialogs driven as a
// cataloguer drives them: the file dialog and the message boxes scripted,
// the files read back (xlsx2csv and the workbook reader).

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "common/db.h"
#include "common/environment.h"
#include "common/ui/filedialog.h"
#include "common/ui/progress.h"
#include "exchange/core/xlsxtable.h"
#include "platform/gbk.h"
#include "reports/basexport.h"
#include "reports/frmexport.h"
#include "reports/frmexportunopened.h"
#include "reportstest.h"
#include "support/readonlypath.h"
#include "support/testdb.h"
#include "support/testenv.h"
#include "tablefiles/xlsxfile.h"

using namespace reportstest;
using orvelt::ui::FileDialogAnswer;
using orvelt::ui::FileDialogRequest;

namespace {

// Reads the file back through an outside program, so the check does not rest on the project's own
// reader. Sheets count from 1. On failure the test is marked failed and the result is empty, so
// callers check the size before they index into it.
std::vector<QStringList> sheetRows(const QString &file, int n = 1) {
  QProcess p;
  p.start(QStringLiteral("xlsx2csv"), {QStringLiteral("-d"), QStringLiteral("tab"),
                                       QStringLiteral("-s"), QString::number(n), file});
  // waitForFinished is also false when the program could not be started, so a machine without
  // xlsx2csv ends up here too.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "xlsx2csv failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  std::vector<QStringList> rows;
  QString text = QString::fromUtf8(p.readAllStandardOutput());
  // Without this the last cell of a row would keep a carriage return and compare unequal.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Drops the empty piece after the last line break. A row of blank cells still has its tabs and
  // stays, but a wholly empty line is not counted in the row numbers.
  for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) rows.push_back(line.split(u'\t'));
  return rows;
}

// A file that is missing or cannot be opened reads as empty, the same as an empty file. Tests that
// must tell these apart ask QFile::exists.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the user at the file dialog: a request is recorded in requests and answered with
// the next path in files. Message boxes go to ScriptedPrompter, which keeps what was asked. Tests
// set up paths and answers first, then start the export, then look at the messages and the file.
class ReportExport : public testing::Test {
 protected:
  void SetUp() override {
    // The prompter is one shared instance, so questions and answers from an earlier test would
    // otherwise count in this one.
    ScriptedPrompter::instance().clear();
    // The runner captures this fixture, so it must be taken off again in TearDown before the
    // fixture is gone.
    orvelt::ui::setFileDialogRunner([this](QWidget *, const FileDialogRequest &r) {
      requests.push_back(r);
      FileDialogAnswer a;
      if (!files.isEmpty()) a.fileName = files.takeFirst();
      return a;
    });
  }
  void TearDown() override {
    closeReport();
    orvelt::ui::setFileDialogRunner({});
    // The row hook is global as well; left in place, it would run in the next test's export and
    // could cancel it.
    orvelt::reports::setTableExportRowHook({});
  }
  QStringList asked() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

  QTemporaryDir dir;
  QStringList files;  // the dialog's answers in turn; none left: cancelled
  std::vector<FileDialogRequest> requests;
};

TEST_F(ReportExport, TextHtmlAndXmlFromTheMenu) {
  fillInput(2, {u8("题名"), u8("价格")});
  orvelt::ui::GridReportRequest request;
  // The first text is the report's heading; the other six come out joined by blanks as one line in
  // the Excel export.
  request.lblInfo = {u8("报表"), u8("一"), u8("二"), u8("三"), u8("四"), u8("五"), u8("六")};
  frmFlexPrint *w = openReport(request);
  ASSERT_NE(w, nullptr);
  const QString txt = path("r.txt");
  files = {txt};
  w->menuExp01->trigger();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, u8("保存到文本文件"));
  EXPECT_EQ(requests[0].filter, u8("文本文件|*.txt"));
  EXPECT_EQ(requests[0].folder, varGetSysValue(12).toString());
  EXPECT_TRUE(requests[0].defaultSuffix.isEmpty());
  const QByteArray written = readAll(txt);
  // The text file is in GBK with CR LF line ends: the heading, a rule of 81 "=" signs, and at the
  // end the titles and data with "|" between the columns.
  EXPECT_TRUE(written.startsWith(gbk::encode(u8("报表\r\n")) + QByteArray(81, '=')));
  EXPECT_TRUE(written.endsWith(gbk::encode(u8("题名|价格\r\n1-1|1-2\r\n2-1|2-2\r\n"))));
  EXPECT_EQ(asked(), QStringList{u8("文件导出完毕！")});

  // WCF011 declined, then a cancelled dialog: nothing is written.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  files = {txt};
  // The first trigger takes the one path and meets the question, which is declined. The second
  // finds files empty, so the dialog counts as cancelled and no question follows; that is why one
  // message is expected for two triggers.
  w->menuExp01->trigger();
  w->menuExp01->trigger();
  EXPECT_EQ(readAll(txt), written);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(QLatin1String("CF011")) || asked()[0].contains(u8("覆盖")))
      << asked()[0].toStdString();

  ScriptedPrompter::instance().clear();
  files = {path("r.html"), path("r.xml")};
  w->menuExp04->trigger();
  w->menuExp05->trigger();
  // The HTML file is in GBK but the XML file in UTF-8, so the expected bytes are encoded
  // differently in these two checks.
  EXPECT_TRUE(readAll(path("r.html")).contains(gbk::encode(u8("<td class='c2'>2-2</td></tr></table>"))));
  EXPECT_TRUE(readAll(path("r.xml")).contains(u8("<c t=\"价格\">2-2</c>").toUtf8()));
  EXPECT_EQ(requests.back().defaultSuffix, QLatin1String("xml"));
  EXPECT_EQ(asked(), (QStringList{u8("文件导出完毕！"), u8("文件导出完毕！")}));
}

TEST_F(ReportExport, ExcelTitleInfoTitlesDataAndTheGridUnchanged) {
  fillInput(2, {u8("题名"), u8("隐"), u8("价格")});
  orvelt::ui::GridReportRequest request;
  request.lblInfo = {u8("报表"), u8("一"), u8("二"), u8("三"), u8("四"), u8("五"), u8("六")};
  frmFlexPrint *w = openReport(request);
  ASSERT_NE(w, nullptr);
  // Grid column 0 is the sequence number, so column 2 is the second input column. Hidden, it still
  // keeps its place in the sheet: its title and data come out as empty cells and the price does
  // not move left.
  w->grdOrder->setColHidden(2, true);
  // Taken before the export, to show afterwards that the heading lines put above the data have not
  // stayed behind in the grid.
  const int rows = w->grdOrder->rows();
  const QString file = path("r.xlsx");
  {
    // The old content is no workbook, so reading the sheet back works only if the export replaced
    // the file. The single message expected below shows that no overwrite question came from the
    // program.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  files = {file};
  w->menuExp03->trigger();
  EXPECT_EQ(asked(), QStringList{u8("导出到Excel完成！")});
  EXPECT_EQ(w->grdOrder->rows(), rows);
  const std::vector<QStringList> got = sheetRows(file);
  // Five lines: the heading, the six texts in one line, the column titles and two data rows, so
  // got[4] is the second data row. mid(1) leaves out the sequence column.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].value(0), u8("报表"));
  EXPECT_EQ(got[1].value(0), u8("一 二 三 四 五 六"));
  EXPECT_EQ(got[2].mid(1), (QStringList{u8("题名"), QString(), u8("价格")}));
  EXPECT_EQ(got[4].mid(1), (QStringList{u8("2-1"), QString(), u8("2-3")}));
}

// The report's sequence, price and copies columns reach both workbook
// exports as numbers; a price that is no plain number and the other
// columns stay text.
TEST_F(ReportExport, NumberColumnsGoOutAsNumbers) {
  fillInput(2, {u8("题名"), u8("价格"), u8("册数"), u8("ISBN")});
  // Both indexes count from 1 for data, because row 0 holds the titles and column 0 the key:
  // [1][2] is the price in the first row. The values are put in before the report is opened.
  g_varGridRpt[1][2] = u8("30.60");
  g_varGridRpt[1][3] = u8("2");
  // As a number this would lose its leading zeros.
  g_varGridRpt[1][4] = u8("0071234567");
  g_varGridRpt[2][2] = u8("约10元");
  g_varGridRpt[2][3] = u8("12");
  // The text looks like a plain number but stands in a column that is not numeric. The column
  // decides first and the value second, so it must stay text.
  g_varGridRpt[2][4] = u8("12");
  frmFlexPrint *w = openReport();
  ASSERT_NE(w, nullptr);
  const QString book = path("table.xlsx"), sheet = path("sheet.xlsx");
  files = {book};
  // The handler is set before the trigger because the dialog is modal: the trigger returns only
  // after the dialog has been closed.
  whenModalShown<orvelt::reports::frmExp2Table>([](orvelt::reports::frmExp2Table *d) {
    d->txtTable->setText(u8("报表"));
    d->cmdOK->click();
  });
  w->menuExp02->trigger();
  files = {sheet};
  w->menuExp03->trigger();
  using orvelt::tablefiles::XlsxKind;
  // A kind is expected for each grid column. The rows differ in the price alone, where "30.60" is
  // a number and "约10元" is text.
  const XlsxKind N = XlsxKind::Number, T = XlsxKind::Text;
  // 序号, 题名, 价格, 册数, ISBN
  const std::vector<XlsxKind> first = {N, T, N, N, T}, second = {N, T, T, N, T};
  for (const QString &file : {book, sheet}) {
    QString why;
    const auto read = orvelt::tablefiles::readXlsxWorkbook(file, &why);
    ASSERT_TRUE(read) << why.toStdString();
    const auto &s = read->sheets.at(0);
    // kinds is one flat list, row after row with the title row first. With five columns and three
    // rows, 15 / 5 - 1 = 2 is the index of the last row. Counting from the end lets the same check
    // serve both files, although one has two more lines on top.
    const size_t cols = size_t(s.table.columnCount());
    // The rows of the data, after the titles (and the Excel export's two
    // lines above them).
    const size_t last = s.kinds.size() / cols - 1;
    ASSERT_GE(last, 2u) << file.toStdString();
    for (size_t c = 0; c < 5; ++c) {
      EXPECT_EQ(s.kinds.at((last - 1) * cols + c), first[c]) << file.toStdString() << " " << c;
      EXPECT_EQ(s.kinds.at(last * cols + c), second[c]) << file.toStdString() << " " << c;
    }
    const std::vector<QStringList> rows = sheetRows(file);
    ASSERT_GE(rows.size(), 2u);
    // The price reads "30.60" and not "30.6": the cell is a number but keeps its two decimals on
    // display.
    EXPECT_EQ(rows[rows.size() - 2].mid(0, 5),
              (QStringList{"1", u8("1-1"), "30.60", "2", "0071234567"}));
    EXPECT_EQ(rows.back().mid(0, 5), (QStringList{"2", u8("2-1"), u8("约10元"), "12", "12"}));
  }
}

TEST_F(ReportExport, TooWideForASheetRefusedBeforeWriting) {
  orvelt::ui::OGrid grid;
  grid.setFixedRows(1);
  grid.setRows(2);
  // More columns than the 16384 that an xlsx sheet can hold.
  grid.setCols(20000);
  files = {path("wide.xlsx")};
  orvelt::reports::subExportGridToExcelNoTitle(grid, nullptr);
  // The width is checked before the file dialog, so the path waiting in files is never asked for.
  EXPECT_TRUE(requests.empty());
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(QLatin1String("16384"))) << asked()[0].toStdString();
  EXPECT_FALSE(QFile::exists(path("wide.xlsx")));
}

// A grid as the table exports read it: row 0 the titles, column 0 a key.
void fillGrid(orvelt::ui::OGrid &g, const QStringList &titles, int rows) {
  g.setFixedRows(1);
  g.setCols(titles.size() + 1);
  g.setRows(rows + 1);
  g.setTextMatrix(0, 0, u8("键"));
  for (int c = 0; c < titles.size(); ++c) g.setTextMatrix(0, c + 1, titles[c]);
  for (int r = 1; r <= rows; ++r) {
    g.setTextMatrix(r, 0, QStringLiteral("K%1").arg(r));
    // A cell names its own row and column, for example "2-1", so a value that lands in the wrong
    // place shows up in the comparison.
    for (int c = 1; c <= titles.size(); ++c) g.setTextMatrix(r, c, QStringLiteral("%1-%2").arg(r).arg(c));
  }
}

TEST_F(ReportExport, Exp2TableNewThenAddedTo) {
  orvelt::ui::OGrid grid;
  // As field names these come out as "a_bc" and "it's": the slash turns into an underscore, the
  // blank is dropped and the apostrophe stays.
  fillGrid(grid, {u8("a/b c"), u8("it's")}, 3);
  grid.setTextMatrix(2, 2, QString());
  const QString file = path("acc.xlsx");
  files = {file};
  whenModalShown<orvelt::reports::frmExp2Table>([](orvelt::reports::frmExp2Table *d) {
    // A workbook about to be made has no tables, so adding to an existing one is not on offer.
    EXPECT_FALSE(d->optTable[1]->isEnabled());
    QTest::keyClicks(d->txtTable, QStringLiteral("   "));
    EXPECT_FALSE(d->cmdOK->isEnabled());
    // The blanks around the name do not count and the letters are raised: the second run below
    // finds the table listed as "BOOKS".
    d->txtTable->setText(u8(" books "));
    EXPECT_TRUE(d->cmdOK->isEnabled());
    d->cmdOK->click();
  });
  orvelt::reports::subExportGridToAccess(grid, 1, nullptr);
  EXPECT_EQ(asked(), QStringList{u8("数据导出完毕!")});
  EXPECT_EQ(requests.at(0).filter, u8("Excel工作簿(*.xlsx)|*.xlsx"));
  EXPECT_EQ(sheetRows(file), (std::vector<QStringList>{{u8("键"), u8("a_bc"), u8("it's")},
                                                       {u8("K1"), u8("1-1"), u8("1-2")},
                                                       {u8("K2"), u8("2-1"), QString()},
                                                       {u8("K3"), u8("3-1"), u8("3-2")}}));
  // Again into the same workbook: its table offered, the rows below.
  ScriptedPrompter::instance().clear();
  files = {file};
  whenModalShown<orvelt::reports::frmExp2Table>([](orvelt::reports::frmExp2Table *d) {
    EXPECT_TRUE(d->optTable[1]->isChecked());
    ASSERT_EQ(d->lstTable->count(), 1);
    EXPECT_EQ(d->lstTable->item(0)->text(), u8("BOOKS"));
    EXPECT_TRUE(d->txtTable->isReadOnly());
    d->lstTable->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so the signal a mouse click would give is sent by
    // hand.
    emit d->lstTable->itemClicked(d->lstTable->item(0));
    d->cmdOK->click();
  });
  // The second argument is the first grid row to go out. Starting at 3 adds K3 alone, which makes
  // the title, the three old rows and one new row.
  orvelt::reports::subExportGridToAccess(grid, 3, nullptr);
  const std::vector<QStringList> rows = sheetRows(file);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[4], (QStringList{u8("K3"), u8("3-1"), u8("3-2")}));
}

TEST_F(ReportExport, Exp2TableRefusals) {
  orvelt::ui::OGrid grid;
  // Two equal titles would make two fields of the same name.
  fillGrid(grid, {u8("价格"), u8("价格")}, 1);
  files = {path("p.xlsx")};
  whenModalShown<orvelt::reports::frmExp2Table>([this](orvelt::reports::frmExp2Table *d) {
    // Three refusals in turn, with the dialog open throughout: a character no sheet name may have,
    // a name one over the limit of 31, and then a good name, with which the check gets as far as
    // the repeated field. One message comes for each.
    for (const QString &name : {u8("A:B"), QString(32, u'X'), u8("OK")}) {
      d->txtTable->setText(name);
      d->cmdOK->click();
    }
    EXPECT_EQ(asked().size(), 3) << asked().join("\n").toStdString();
    EXPECT_TRUE(asked().value(2).contains(u8("价格")));
    d->cmdCancel->click();
  });
  orvelt::reports::subExportGridToAccess(grid, 1, nullptr);
  // Nothing was written: the new workbook is made with its first table.
  EXPECT_FALSE(QFile::exists(path("p.xlsx")));

  // 52 visible columns from column 0 do not fit.
  ScriptedPrompter::instance().clear();
  QStringList many;
  // 51 titles and the key column make 52.
  for (int c = 1; c <= 51; ++c) many << QStringLiteral("F%1").arg(c);
  fillGrid(grid, many, 1);
  orvelt::reports::subExportGridToAccess(grid, 1, nullptr);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(QLatin1String("CM206")) || asked()[0].contains(u8("程序运行出错")))
      << asked()[0].toStdString();
}

TEST_F(ReportExport, FiftyOneColumnsGoOutFiftyTwoDoNot) {
  QStringList names;
  for (int c = 1; c <= 52; ++c) names << QStringLiteral("F%1").arg(c);
  // The names are counted before a file is asked for, so the call returns false with no request
  // recorded.
  EXPECT_FALSE(orvelt::reports::subExportToTable(QStringLiteral("SELECT 1"), names.join(u','), nullptr));
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].startsWith(u8("导出错误"))) << asked()[0].toStdString();
  EXPECT_TRUE(requests.empty());
  // 51 visible columns from column 0: the key and fifty.
  ScriptedPrompter::instance().clear();
  orvelt::ui::OGrid grid;
  // Fifty names and the key column make 51, the most that go out.
  fillGrid(grid, names.mid(0, 50), 2);
  files = {path("wide.xlsx")};
  whenModalShown<orvelt::reports::frmExp2Table>([](orvelt::reports::frmExp2Table *d) {
    d->txtTable->setText(u8("WIDE"));
    d->cmdOK->click();
  });
  orvelt::reports::subExportGridToAccess(grid, 1, nullptr);
  EXPECT_EQ(asked(), QStringList{u8("数据导出完毕!")});
  const std::vector<QStringList> rows = sheetRows(path("wide.xlsx"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].size(), 51);
  // The key is at index 0, so the fiftieth field is at index 50.
  EXPECT_EQ(rows[2].value(50), QLatin1String("2-50"));
}

TEST_F(ReportExport, GridToTableCancelledAfterTenRows) {
  orvelt::ui::OGrid grid;
  fillGrid(grid, {u8("A"), u8("B")}, 100);
  const QString file = path("t.xlsx");
  files = {file};
  // This export shows two dialogs one after the other, first for the file and then for the table.
  // Both handlers must be in place before it starts.
  whenModalShown<orvelt::reports::frmExpAccessFile>(
      [](orvelt::reports::frmExpAccessFile *d) { d->cmdOK->click(); });
  whenModalShown<orvelt::reports::frmExpAccessTable>([](orvelt::reports::frmExpAccessTable *d) {
    d->txtTable->setText(u8("rows"));
    d->cmdOK->click();
  });
  // The hook gets the row number, counted from 1, and the progress bar, which is checked for null.
  // Cancelling at row 10 keeps that row and those before it: the file is still saved, with the
  // title row and ten data rows.
  orvelt::reports::setTableExportRowHook([](qint64 row, clsProgressBar *bar) {
    if (row == 10 && bar) bar->frmRate_CancelOper();
  });
  const orvelt::reports::TableExportResult r = orvelt::reports::subExportGridToTable(grid, 1, nullptr);
  EXPECT_EQ(r.outcome, orvelt::reports::TableExportOutcome::Cancelled);
  EXPECT_EQ(r.rows, 10);
  const std::vector<QStringList> rows = sheetRows(file);
  ASSERT_EQ(rows.size(), 11u);
  // Column 0 never goes out.
  EXPECT_EQ(rows[0], (QStringList{u8("A"), u8("B")}));
  EXPECT_EQ(rows[10], (QStringList{u8("10-1"), u8("10-2")}));
}

TEST_F(ReportExport, AccessFileAndTableDialogs) {
  using orvelt::reports::frmExpAccessFile;
  using orvelt::reports::frmExpAccessTable;
  // A new workbook over an existing file is refused and the dialog closes.
  const QString file = path("e.xlsx");
  // Opening for writing creates the empty file; the temporary QFile closes it again at the end of
  // the statement.
  QFile(file).open(QIODevice::WriteOnly);
  files = {file};
  {
    frmExpAccessFile d;
    // The path is a global. It is emptied so that the check after the refusal cannot see one left
    // by an earlier test.
    orvelt::reports::g_strExpFile.clear();
    // exec does not return while the dialog is open, so the click is queued and runs once the
    // dialog's event loop has started.
    QTimer::singleShot(0, &d, [&d] { d.cmdOK->click(); });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_TRUE(orvelt::reports::g_strExpFile.isEmpty());
    ASSERT_EQ(asked().size(), 1);
    EXPECT_TRUE(asked()[0].contains(file));
  }
  // An existing workbook that is not there: named when its tables are read.
  ScriptedPrompter::instance().clear();
  // expBook gives a reference to state that the export dialogs share. Resetting it and setting
  // isNew and the path by hand does the work of the file dialog, so the table dialog can be tested
  // alone.
  orvelt::reports::expBook() = {};
  orvelt::reports::expBook().isNew = false;
  orvelt::reports::g_strExpFile = path("gone.xlsx");
  {
    frmExpAccessTable d;
    // The workbook is read when this option is clicked, not when the dialog is built, so the
    // message comes here.
    d.optTable[1]->click();
    ASSERT_EQ(asked().size(), 1);
    EXPECT_TRUE(asked()[0].contains(path("gone.xlsx")));
  }
  // Only "MSys" sheets: the list stays empty; each sheet listed once.
  ScriptedPrompter::instance().clear();
  const QString two = path("two.xlsx");
  {
    orvelt::reports::TableBook b;
    QString why;
    ASSERT_TRUE(b.addTable(u8("MSysObjects"), {u8("A")}, &why));
    ASSERT_TRUE(b.save(two, &why));
  }
  orvelt::reports::expBook() = {};
  orvelt::reports::expBook().isNew = false;
  orvelt::reports::g_strExpFile = two;
  frmExpAccessTable d;
  d.optTable[1]->click();
  EXPECT_EQ(d.cboTable->count(), 0);
  orvelt::reports::g_strExpTable.clear();
  // With nothing in the list to choose, OK must leave the table name empty.
  d.cmdOK->click();
  EXPECT_TRUE(orvelt::reports::g_strExpTable.isEmpty());
  // Changing to a new table and back asks for the list a second time, and the "MSys" sheet must
  // stay out then too.
  d.optTable[0]->click();
  d.optTable[1]->click();
  EXPECT_EQ(d.cboTable->count(), 0);
  EXPECT_TRUE(asked().isEmpty());
}

}  // namespace

namespace {

using orvelt::test::Backend;

// Runs every test once for each backend. The base is already a testing::Test, so the parameter
// comes from WithParamInterface and not from TestWithParam, which would bring in a second
// testing::Test.
class ExportQuery : public ReportExport, public testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    // Overriding SetUp hides the base's version, so the file dialog would not be scripted without
    // this call.
    ReportExport::SetUp();
    ASSERT_TRUE(db.ok());
    ASSERT_GE(LIB_DB_Execute(QStringLiteral(
                  "CREATE TABLE t_cls (g VARCHAR(10), d VARCHAR(10), s VARCHAR(10), c VARCHAR(20), "
                  "n INTEGER, x VARCHAR(10))")),
              0);
    // The values hold the edge cases: a class number with a trailing blank, a suffix that is NULL
    // and one that is empty, and a doubled quote that SQL reads as a'b. The sheet must show I247
    // without the blank and both empty suffixes as empty cells.
    const char *rows[] = {"('1','01','中图','I247 ',12,NULL)", "('1','01','中图','K825',3,'a''b')",
                          "('2','02','科图','TP31',100,'')"};
    for (const char *r : rows)
      ASSERT_GE(LIB_DB_Execute(QStringLiteral("INSERT INTO t_cls VALUES ") + QString::fromUtf8(r)), 0);
  }
  // Answers both dialogs and exports the query, optionally cancelling at the first row. ranToEnd
  // receives the export's own result.
  void run(bool cancel, bool *ranToEnd) {
    files = {path("cls.xlsx")};
    whenModalShown<orvelt::reports::frmExpAccessFile>(
        [](orvelt::reports::frmExpAccessFile *d) { d->cmdOK->click(); });
    whenModalShown<orvelt::reports::frmExpAccessTable>([](orvelt::reports::frmExpAccessTable *d) {
      d->txtTable->setText(u8("cls"));
      d->cmdOK->click();
    });
    // cancel is captured by value because the hook stays set after run has returned, until
    // TearDown.
    orvelt::reports::setTableExportRowHook([cancel](qint64 row, clsProgressBar *bar) {
      if (cancel && row == 1 && bar) bar->frmRate_CancelOper();
    });
    *ranToEnd = orvelt::reports::subExportToTable(
        QStringLiteral("SELECT g, d, s, c, n, x FROM t_cls ORDER BY c"),
        u8("分组,文献类型,分类法,类号,最大号,后缀"), nullptr);
  }
  orvelt::test::TestDatabase db{GetParam()};
};

TEST_P(ExportQuery, RowsInOrderAndRanToTheEnd) {
  bool done = false;
  run(false, &done);
  EXPECT_TRUE(done);
  // Unlike the exports from a grid, a query that runs to its end shows no completion message.
  EXPECT_TRUE(asked().isEmpty()) << asked().join("\n").toStdString();
  EXPECT_EQ(sheetRows(path("cls.xlsx")),
            (std::vector<QStringList>{{u8("分组"), u8("文献类型"), u8("分类法"), u8("类号"), u8("最大号"), u8("后缀")},
                                      {u8("1"), u8("01"), u8("中图"), u8("I247"), u8("12"), QString()},
                                      {u8("1"), u8("01"), u8("中图"), u8("K825"), u8("3"), u8("a'b")},
                                      {u8("2"), u8("02"), u8("科图"), u8("TP31"), u8("100"), QString()}}));
}

TEST_P(ExportQuery, NoRowsLeaveTheNewTableEmpty) {
  ASSERT_GE(LIB_DB_Execute(QStringLiteral("DELETE FROM t_cls")), 0);
  bool done = false;
  run(false, &done);
  EXPECT_TRUE(done);
  // The title row alone: the table is made even when the query yields nothing.
  EXPECT_EQ(sheetRows(path("cls.xlsx")).size(), 1u);
}

TEST_P(ExportQuery, CancelledIsNotTheEnd) {
  // Starts as true, so the false expected below can only come from the export.
  bool done = true;
  run(true, &done);
  EXPECT_FALSE(done);
  // The title and the row at which the export was cancelled.
  EXPECT_EQ(sheetRows(path("cls.xlsx")).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportQuery, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace

namespace {

using orvelt::reports::frmExp2File;
using orvelt::reports::frmExportField;
using orvelt::reports::frmExpTable;

// Saves a picture only when the environment variable names a folder; in an ordinary run it does
// nothing.
void shoot(QWidget *w, const char *name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) w->grab().save(dir + "/" + name + ".png");
}

TEST_F(ReportExport, Exp2FileTextDeclinedStaysOpen) {
  const QString file = path("x.txt");
  // The file must exist, or there would be no overwrite question to decline.
  QFile(file).open(QIODevice::WriteOnly);
  files = {file};
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  // A known value, so that a path stored in spite of the refusal would be noticed.
  orvelt::reports::g_strExpFile = QStringLiteral("before");
  frmExp2File d;
  // Shown without exec, so the click returns to the test and the dialog's state can be checked
  // while it is still open.
  d.show();
  d.optFile[2]->setChecked(true);
  d.cmdOK->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.result(), 0);
  EXPECT_EQ(orvelt::reports::g_strExpFile, QLatin1String("before"));
  EXPECT_EQ(requests.at(0).title, u8("保存结果集到文本文件"));
  EXPECT_EQ(asked().size(), 1);
}

TEST_F(ReportExport, ExpTableListsVisibleSheetsOnly) {
  const QString file = path("h.xlsx");
  {
    // The second argument of addSheet hides the sheet. The calls are chained, so the first failure
    // stops the rest and fails the assertion.
    orvelt::exchange::XlsxBook b(file);
    ASSERT_TRUE(b.open() && b.addSheet(u8("FLAGGED"), true) && b.addRow({u8("A")}) &&
                b.addSheet(u8("BOOKS")) && b.addRow({u8("A")}) && b.close());
  }
  orvelt::reports::expBook() = {};
  orvelt::reports::expBook().isNew = false;
  orvelt::reports::g_strExpFile = file;
  frmExpTable d;
  d.mode = 1;
  // The dialog is never shown here, so the test calls its loading step itself, after the shared
  // state and mode have been set.
  ASSERT_TRUE(d.Form_Load());
  EXPECT_TRUE(d.optTable[1]->isChecked());
  ASSERT_EQ(d.lstTable->count(), 1);
  EXPECT_EQ(d.lstTable->item(0)->text(), u8("BOOKS"));
  // A new table: the workbook holds it when the dialog closes, FLAGGED kept.
  d.optTable[0]->click();
  d.txtTable->setText(u8(" more "));
  d.cmdOK->click();
  EXPECT_EQ(orvelt::reports::g_strExpTable, u8("MORE"));
  orvelt::reports::TableBook b;
  QString why;
  // Read again from disk, to show that OK has written the new table into the workbook and not just
  // stored its name.
  ASSERT_TRUE(b.load(file, &why)) << why.toStdString();
  EXPECT_EQ(b.sheetNames(), (QStringList{u8("FLAGGED"), u8("BOOKS"), u8("MORE")}));
  // With true the hidden sheets are left out, so FLAGGED is not only kept by the rewrite but still
  // hidden.
  EXPECT_EQ(b.sheetNames(true), (QStringList{u8("BOOKS"), u8("MORE")}));
}

TEST_F(ReportExport, ExportFieldRowsChoicesAndMoves) {
  const char *names[] = {"题名", "责任者", "价格"};
  for (int i = 0; i < 3; ++i)
    orvelt::reports::g_arrExpItem[size_t(i)] = {u8(names[i]), 10 + i};
  orvelt::reports::g_lngExpItemCount = 3;
  frmExportField d;
  d.Form_Load();
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  shoot(&d, "frmExportField");
  ASSERT_EQ(d.spdExp->rowCount(), 3);
  EXPECT_EQ(d.spdExp->item(1, 0)->text(), u8("责任者"));
  // Up on the first row and Down on the last change nothing.
  d.spdExp->setCurrentCell(0, 0);
  d.tbUp->trigger();
  d.spdExp->setCurrentCell(2, 0);
  d.tbDown->trigger();
  EXPECT_EQ(d.spdExp->item(0, 0)->text(), u8("题名"));
  EXPECT_EQ(d.spdExp->item(2, 0)->text(), u8("价格"));
  d.cmdOK->click();
  ASSERT_EQ(orvelt::reports::g_lngExpFieldCount, 3);
  for (int i = 0; i < 3; ++i) {
    // The indexes start at 10, so a row number stored by mistake would not match: rows 0 to 2 must
    // give 10, 11 and 12.
    EXPECT_EQ(orvelt::reports::g_arrExpField[size_t(i)].intIndex, 10 + i);
    EXPECT_EQ(orvelt::reports::g_arrExpField[size_t(i)].intItem, 0);
  }
  // Row 3 to MARC subfields of its own: 701 is no subfield.
  auto *items = qobject_cast<QComboBox *>(d.spdExp->cellWidget(2, 1));
  items->setCurrentIndex(0);
  EXPECT_TRUE(d.spdExp->item(2, 3)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(d.spdExp->item(1, 3)->flags() & Qt::ItemIsEditable);
  d.spdExp->item(2, 3)->setText(QStringLiteral("200a"));
  // "200a" has a subfield letter after its three digits and passes; "701" has none, so OK brings
  // one message.
  d.spdExp->item(2, 4)->setText(QStringLiteral("701"));
  d.cmdOK->click();
  EXPECT_EQ(asked(), QStringList{u8("输入的不是正确的MARC子字段")});
  // Moved up, the row takes its choices and locks along.
  d.spdExp->setCurrentCell(2, 0);
  d.tbUp->trigger();
  // The selection moves along with the row, so pressing Up again would move the same one.
  EXPECT_EQ(d.spdExp->currentRow(), 1);
  EXPECT_EQ(d.spdExp->item(1, 3)->text(), QLatin1String("200a"));
  EXPECT_TRUE(d.spdExp->item(1, 3)->flags() & Qt::ItemIsEditable);
  // The row that was pushed down is the locked one, and it must not take over the open cells of
  // the row it changed places with.
  EXPECT_FALSE(d.spdExp->item(2, 3)->flags() & Qt::ItemIsEditable);
  // A 52nd row is refused.
  ScriptedPrompter::instance().clear();
  while (d.spdExp->rowCount() < 51) d.tbNew->trigger();
  EXPECT_TRUE(asked().isEmpty());
  // Fifty-one rows were added without a message; this attempt leaves the count as it was and
  // brings one.
  d.tbNew->trigger();
  EXPECT_EQ(d.spdExp->rowCount(), 51);
  EXPECT_EQ(asked().size(), 1);
}

TEST_F(ReportExport, Exp2TablePicture) {
  orvelt::ui::OGrid grid;
  fillGrid(grid, {u8("A")}, 1);
  const QString file = path("pic.xlsx");
  {
    orvelt::reports::TableBook b;
    QString why;
    ASSERT_TRUE(b.addTable(u8("BOOKS"), {u8("A")}, &why));
    ASSERT_TRUE(b.addTable(u8("ORDERS"), {u8("A")}, &why));
    ASSERT_TRUE(b.save(file, &why));
  }
  files = {file};
  whenModalShown<orvelt::reports::frmExp2Table>([](orvelt::reports::frmExp2Table *d) {
    EXPECT_EQ(d->lstTable->count(), 2);
    shoot(d, "frmExp2Table");
    // The dialog has to fit a screen of 800 by 600. Its size is placed at the origin, so where the
    // window happens to open does not matter.
    const QRect screen(0, 0, 800, 600);
    EXPECT_TRUE(screen.contains(QRect(QPoint(0, 0), d->frameGeometry().size())));
    d->cmdCancel->click();
  });
  orvelt::reports::subExportGridToAccess(grid, 1, nullptr);
  EXPECT_TRUE(asked().isEmpty());
}

}  // namespace

namespace {

// A folder that takes no files: the message names the file, the old file
// stays, no completion message, and the daily log has the line.
TEST_F(ReportExport, AFailedExportIsShownAndLogged) {
  // The temporary home comes before the environment is read, so the log line is looked for under
  // that home at the end.
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  fillInput(2, {u8("A")});
  frmFlexPrint *w = openReport();
  ASSERT_NE(w, nullptr);
  QDir(dir.path()).mkdir(QStringLiteral("ro"));
  const QString file = path("ro/r.txt");
  {
    // The old file is made before the folder is closed to writing; afterwards it could not be.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // WCF011
  {
    // The folder is read-only just for the two exports in this block.
    orvelt::test::ReadOnlyPath ro(path("ro"));
    // One path has an old file that must survive, the other has none and must not appear.
    files = {file, path("ro/r.html")};
    w->menuExp01->trigger();
    w->menuExp04->trigger();
  }
  EXPECT_FALSE(requests.at(0).folder.isEmpty());
  EXPECT_EQ(requests.at(0).folder, varGetSysValue(12).toString());
  EXPECT_EQ(readAll(file), "old");
  EXPECT_FALSE(QFile::exists(path("ro/r.html")));
  const QStringList shown = asked();
  // Three messages: the overwrite question for the text file, then one failure for each export.
  // The HTML file does not exist, so nothing is asked about it.
  ASSERT_EQ(shown.size(), 3) << shown.join("\n").toStdString();
  EXPECT_TRUE(shown[1].contains(file));
  EXPECT_TRUE(shown[2].contains(path("ro/r.html")));
  EXPECT_TRUE(shown.filter(u8("完毕")).isEmpty());
  QFile log(home.file("LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + "_Log.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The log is in GBK, so it is decoded before the file names are looked for.
  const QString text = gbk::decode(log.readAll());
  EXPECT_TRUE(text.contains(file) && text.contains(path("ro/r.html"))) << text.toStdString();
}

}  // namespace
