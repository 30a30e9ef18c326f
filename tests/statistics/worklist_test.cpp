// The cataloguing work sheet: a record editor's grid copied, formatted,
// laid out through the report page model, printed to a PDF file in direct
// mode, and exported to text files in GBK and UTF-16LE.

#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "marc/baseparam.h"
#include "platform/gbk.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/printer.h"
#include "reports/reportpainter.h"
#include "statistics/frmnewprint.h"
#include "statistics/frmprtindate.h"
#include "statistics/worklist.h"
#include "support/scriptedprompter.h"
#include "support/whenmodal.h"

using namespace orvelt::statistics;
using orvelt::test::ScriptedPrompter;
using orvelt::ui::OGrid;

namespace {

// The editor's grid: title row, the leader, then fields.
std::unique_ptr<OGrid> editorGrid(const QStringList &fields) {
  // Each entry of fields is one row, its cells parted by '|'. The title row and the leader take
  // rows 0 and 1, so entry r lands on row r + 2; the checks on rows[2] and rows[3] below count on
  // this.
  auto g = std::make_unique<OGrid>();
  g->setCols(4);
  g->setRows(2 + int(fields.size()));
  g->setFixedRows(1);
  const QStringList titles{u8("字段名"), u8("字段"), u8("指示符"), u8("数据")};
  for (int c = 0; c < 4; ++c) {
    g->setTextMatrix(0, c, titles[c]);
    g->setColWidth(c, c == 3 ? 6000 : 1000);
  }
  g->setTextMatrix(1, 1, "hdr");
  g->setTextMatrix(1, 3, "00000nam0 2200000   450 ");
  for (int r = 0; r < fields.size(); ++r) {
    const QStringList f = fields[r].split(u'|');
    // QStringList::value gives an empty string past the end, so an entry with fewer than four
    // parts leaves its last cells blank. A '|' inside the data would split it, and what follows
    // would be dropped.
    for (int c = 0; c < 4; ++c) g->setTextMatrix(r + 2, c, f.value(c));
  }
  return g;
}

// The same character as the delimiter 31 that the cases below pass as a number.
const QChar kUs(0x1F);

TEST(WorkSheet, SubfieldsOnTheirOwnLines) {
  // arg() replaces every %1, so one call sets all three delimiters. Subfield b is left empty on
  // purpose: it must still get a line of its own.
  const QString data = QString("%1a红楼梦%1b%1f曹雪芹著").arg(kUs);
  // Mode 0 breaks the line before each subfield but the first, mode 1 keeps them on one line; both
  // show the delimiter as $. With delimiter 36, which is '$' itself, only the breaks are added,
  // and text without a delimiter comes through unchanged.
  const struct {
    int mode;
    short delimiter;
    QString data;
    const char *printed;
  } cases[] = {
      {0, 31, data, "$a红楼梦\r\n$b\r\n$f曹雪芹著"},
      {1, 31, data, "$a红楼梦$b$f曹雪芹著"},
      {0, 36, "$aA$bB$cC", "$aA\r\n$bB\r\n$cC"},
      {0, 31, "no delimiter", "no delimiter"},
  };
  for (const auto &c : cases) {
    auto g = editorGrid({u8("题名|200| 1|") + c.data, u8("分类|690|  |X")});
    WorkTable t = Flex2Flex(*g);
    FormatWorkList(t, c.mode, QChar(c.delimiter));
    EXPECT_EQ(t.grid.rows[2][3], u8(c.printed)) << c.mode << " " << c.delimiter;
    // Blanks in the indicator column become underscores so that they can be seen on paper: " 1"
    // gives "_1" and two blanks give "__".
    EXPECT_EQ(t.grid.rows[2][2], "_1");
    EXPECT_EQ(t.grid.rows[3][2], "__");
    EXPECT_EQ(t.grid.rows[0][2], u8("指示符"));  // the title row is left alone
  }
}

TEST(WorkSheet, PrintedBlockHidesTitleRowAndHiddenColumns) {
  auto g = editorGrid({u8("题名|200|  |") + kUs + "aONE" + kUs + "bTWO", "x|300|  |NOTE"});
  // Hidden before the copy is made, because the form prints from its own table and not from this
  // grid.
  g->setColHidden(0, true);
  frmNewPrint p;
  p.Flex2Flex(*g);
  p.FormatWorkList(0);
  p.lblHeader = u8("[CNMARC][中文图书]");
  p.m_iDrtPrint = 1;
  QTemporaryDir dir;
  const QString pdf = dir.filePath("sheet.pdf");
  orvelt::ui::PrinterStandIn standIn;
  standIn.pdfFile = [&](const QString &) { return pdf; };
  orvelt::ui::setPrinterStandIn(standIn);
  // The order is first row, first column, last row, last column, unlike SpdSel2Flex, which takes
  // both rows first. Starting at row 1 is what keeps the title row off the page.
  p.PrintSel(1, 0, g->rows() - 1, 3, u8("图书馆编目工作单"), u8("日期:2024-05-01 编目员:0007"),
             u8("编目工作单"), u8("取消打印?"));
  orvelt::ui::setPrinterStandIn({});
  const auto pages = p.pages();
  // ASSERT, not EXPECT: the next line reads page 0 and needs it to exist.
  ASSERT_EQ(pages->count(), 1);
  const QString text = pages->texts(0).join(u'\n');
  EXPECT_TRUE(text.contains(u8("图书馆编目工作单")));
  EXPECT_TRUE(text.contains(u8("编目员:0007")));
  EXPECT_TRUE(text.contains(u8("[CNMARC][中文图书]")));
  EXPECT_TRUE(text.contains("$aONE"));
  EXPECT_TRUE(text.contains("$bTWO"));
  EXPECT_TRUE(text.contains("hdr"));
  EXPECT_FALSE(text.contains(u8("数据")));  // row 0
  EXPECT_FALSE(text.contains(u8("题名")));  // hidden column 0
  // The hidden column keeps its share of the width: the table is narrower.
  int shown = 0;
  // Column 0 holds 1000 of the grid's 9000 units, so after scaling about a ninth of the printable
  // width is missing from this sum. The check asks for a gap of more than 500.
  for (const auto &c : p.table().grid.cols)
    if (!c.hidden) shown += c.width;
  EXPECT_LT(shown, intFitWidth(p.document()) - 500);
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(4) == "%PDF");
  // A leader-only record prints its one row.
  auto leader = editorGrid({});
  frmNewPrint q;
  q.Flex2Flex(*leader);
  q.FormatWorkList(0);
  q.m_iDrtPrint = 1;
  orvelt::ui::setPrinterStandIn(standIn);
  // First and last row are both 1, the smallest block: the leader and nothing else.
  q.PrintSel(1, 0, 1, 3, "H", "F", "", "");
  orvelt::ui::setPrinterStandIn({});
  EXPECT_TRUE(q.pages()->texts(0).join(u'\n').contains("00000nam0"));
}

TEST(WorkSheet, ColumnAlignmentIgnoresColumnsOutside) {
  auto g = editorGrid({});
  WorkTable t = Flex2Flex(*g);
  // A full copy to compare with, since the calls below change t in place.
  const WorkTable before = t;
  // -1 and 4 are the nearest indexes on either side of the valid range 0 to 3; both calls must
  // leave every alignment as it was.
  subColAlign(t, -1, 0);
  subColAlign(t, 4, 0);
  for (size_t c = 0; c < 4; ++c) EXPECT_EQ(t.grid.cols[c].alignment, before.grid.cols[c].alignment);
  subColAlign(t, 1, 2);
  EXPECT_EQ(t.grid.cols[1].alignment, int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST(WorkSheet, ExportGbkAndUtf16) {
  QTemporaryDir dir;
  auto g = editorGrid({u8("题名|200|  |") + kUs + "aA" + kUs + "bB"});
  frmNewPrint p;
  p.Flex2Flex(*g);
  p.FormatWorkList(0);
  const QString gbkFile = dir.filePath("gbk.txt"), uniFile = dir.filePath("u16.txt");
  // The last argument chooses the encoding: false for GBK, true for UTF-16LE. The result is an
  // empty string on success and otherwise the message for the user.
  ASSERT_EQ(strExportWorkTable(p.table(), gbkFile, false), "");
  QFile f(gbkFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString gbkText = gbk::decode(f.readAll());
  f.close();
  // Cells are joined by '|' and rows end in CRLF. The breaks that mode 0 put between subfields are
  // CRLF too, so the 200 row covers two lines of the file. Unlike the printed block, the export
  // includes the title row.
  EXPECT_EQ(gbkText, u8("字段名|字段|指示符|数据\r\n|hdr||00000nam0 2200000   450 \r\n"
                        "题名|200|__|$aA\r\n$bB\r\n"));
  ASSERT_EQ(strExportWorkTable(p.table(), uniFile, true), "");
  QFile u(uniFile);
  ASSERT_TRUE(u.open(QIODevice::ReadOnly));
  const QByteArray bytes = u.readAll();
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  // Skips the two bytes of the byte order mark and halves the rest to get the count of 16-bit
  // units. fromUtf16 then reads them in the host's byte order, so the comparison expects a
  // little-endian machine.
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                               (bytes.size() - 2) / 2),
            gbkText);
  // A character GBK lacks: the GBK file is refused whole, Unicode takes it.
  auto thai = editorGrid({u8("题名|200|  |") + kUs + u8("aก")});
  const WorkTable t = Flex2Flex(*thai);
  // The row in the message counts from 0 with the title row as 0 and the leader as 1, so the first
  // field is row 2.
  EXPECT_EQ(strExportWorkTable(t, gbkFile, false),
            u8("第2行有GBK编码以外的字符，请选择Unicode编码"));
  // gbkFile still holds the earlier export. Finding that text unchanged shows that the refusal
  // came before the file was touched.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(gbk::decode(f.readAll()), gbkText);
  f.close();
  EXPECT_EQ(strExportWorkTable(t, uniFile, true), "");
}

TEST(WorkSheet, ExportButtonReplacesAnExistingFileOnlyWhenConfirmed) {
  QTemporaryDir dir;
  const QString file = dir.filePath("sheet.txt");
  {
    // The inner block closes the file, and so flushes it, before the form looks at it.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
  }
  auto g = editorGrid({});
  frmNewPrint p;
  p.Flex2Flex(*g);
  // Stands in for the save dialog and answers with the existing file and filter 1. That is the
  // first of the two pairs in the filter, GBK, which the content check below confirms.
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &r) {
    EXPECT_EQ(r.filter, u8("GBK编码文件(*.txt)|*.txt|Unicode编码文件(*.txt)|*.txt"));
    return orvelt::ui::FileDialogAnswer{file, 1};
  });
  // Cancel has to come first: it needs the old content still in place, and the second round then
  // replaces it.
  for (const auto answer : {orvelt::AnswerCancel, orvelt::AnswerOk}) {
    // Cleared each round so that asked counts only this click's question and no earlier answer is
    // left in the queue.
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(answer);
    p.picBtn2_Click();
    EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1u);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    if (answer == orvelt::AnswerCancel)
      EXPECT_EQ(content, "old\r\n");
    else
      EXPECT_TRUE(content.startsWith(gbk::encode(u8("字段名|"))));  // replaced, not appended
  }
  // The runner and the prompter are shared by the whole process, and the lambda refers to this
  // test's locals, so both are reset before leaving.
  orvelt::ui::setFileDialogRunner({});
  ScriptedPrompter::instance().clear();
}

// A spread of two data rows and three data columns: its column headers in
// row 0, its row headers in column 0, column 2 a coded list that shows
// the text of the code it holds, column 3 hidden.
std::unique_ptr<OGrid> spreadGrid() {
  auto g = std::make_unique<OGrid>();
  g->setFamily(OGrid::Family::Spread);
  g->setCols(4);
  g->setRows(3);
  g->setFixedRows(1);
  g->setFixedCols(1);
  const std::vector<QStringList> cells{
      {"", u8("种数"), u8("方式"), u8("备注")}, {"R1", "12", "A", "x"}, {"R2", "7", "B", "y"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) g->setTextMatrix(r, c, cells[size_t(r)][c]);
  // Each entry is a code after '#' and its text after ';'. The cell goes on holding "A" while the
  // spread shows 新书, and the loaders differ in which of the two they take.
  g->setColComboList(2, u8("#A;新书|#B;回溯"));
  const int widths[] = {600, 900, 1200, 1500};
  for (int c = 0; c < 4; ++c) g->setColWidth(c, widths[c]);
  g->setColHidden(3, true);
  return g;
}

// Turns each row into one string so that a whole table can be compared, and printed on failure, in
// a single check.
QStringList rowsOf(const WorkTable &t) {
  QStringList out;
  for (const QStringList &r : t.grid.rows) out << r.join(u'|');
  return out;
}

TEST(WorkSheetLoaders, SpreadBlockAndWholeSpread) {
  auto s = spreadGrid();
  const struct {
    const char *what;
    // With order 1 the first column is overwritten by row numbers, and the header row gets none.
    // Rows and columns beyond the spread come out as empty cells of width 0. A block whose first
    // row lies after its last has no rows, yet its columns keep their widths.
    int row1, row2, col1, col2, order;
    QStringList rows;
    std::vector<int> widths;
  } blocks[] = {
      // The shown texts of the list column; the block starts at row 0.
      {"data block", 1, 2, 1, 2, 0, {u8("12|新书"), u8("7|回溯")}, {900, 1200}},
      {"numbered",
       0,
       2,
       0,
       2,
       1,
       {u8("|种数|方式"), u8("1|12|新书"), u8("2|7|回溯")},
       {600, 900, 1200}},
      {"past the spread", 2, 3, 3, 4, 0, {"y|", "|"}, {1500, 0}},
      {"turned round", 2, 1, 1, 2, 0, {}, {900, 1200}},
  };
  for (const auto &b : blocks) {
    const WorkTable t = SpdSel2Flex(*s, b.row1, b.row2, b.col1, b.col2, b.order);
    EXPECT_EQ(rowsOf(t), b.rows) << b.what;
    std::vector<int> widths;
    int sum = 0;
    for (const auto &c : t.grid.cols) widths.push_back(c.width), sum += c.width;
    EXPECT_EQ(widths, b.widths) << b.what;
    EXPECT_EQ(t.width, sum) << b.what;
  }
  // Spread column 3 becomes column 0 of the block and brings its hidden flag along.
  EXPECT_TRUE(SpdSel2Flex(*s, 1, 2, 3, 3, 0).grid.cols[0].hidden);

  // The whole spread: headers included, the cells' values (the codes).
  for (const int order : {0, 1}) {
    // Compare the block loader above: here column 2 gives A and B, not the texts shown for them.
    // Order 1 replaces the row headers R1 and R2 with 1 and 2.
    const WorkTable t = Spd2Flex(*s, order);
    EXPECT_EQ(rowsOf(t), order == 0 ? QStringList({u8("|种数|方式|备注"), "R1|12|A|x", "R2|7|B|y"})
                                    : QStringList({u8("|种数|方式|备注"), "1|12|A|x", "2|7|B|y"}));
    ASSERT_EQ(t.grid.cols.size(), 4u);
    EXPECT_EQ(t.grid.cols[3].width, 1500);
    EXPECT_TRUE(t.grid.cols[3].hidden);
    EXPECT_EQ(t.width, 600 + 900 + 1200 + 1500);
    EXPECT_EQ(t.grid.headerRows, 1);
  }
}

TEST(WorkSheetLoaders, ArrayBelowAnEmptyTitleRow) {
  // Gives fixed character widths, so the expected column widths don't depend on the fonts
  // installed.
  const FixedWidthMeasurer m;
  WorkTable t;
  // An arbitrary mark: the loader sets column widths but must leave the table's own width alone,
  // as checked below.
  t.width = 4321;
  // The longest row sets the column count, here three, and shorter rows are filled up with empty
  // cells.
  LoadArray2Flex(t, {{"A", u8("红楼梦")}, {"BBBBBBBBBB"}, {"C", "D", "E"}}, {}, m);
  EXPECT_EQ(rowsOf(t), QStringList({"||", u8("A|红楼梦|"), "BBBBBBBBBB||", "C|D|E"}));
  ASSERT_EQ(t.grid.cols.size(), 3u);
  // Each column as wide as its longest text (90 twips a letter, 180 a
  // Chinese character at 9 points) and the cell's padding.
  EXPECT_EQ(t.grid.cols[0].width, 900 + 60);
  // 红楼梦 is three characters of 180, hence 540; the ten letters in column 0 make 900.
  EXPECT_EQ(t.grid.cols[1].width, 540 + 60);
  EXPECT_EQ(t.grid.cols[2].width, 90 + 60);
  EXPECT_EQ(t.width, 4321);
  // Loading replaces what was there. With no data just the empty title row remains.
  LoadArray2Flex(t, {}, {}, m);
  EXPECT_EQ(rowsOf(t), QStringList({""}));
}

// Each loader through the window, then printed at once: what it loaded is
// what the page holds, and the direct print unloads nothing it should keep.
TEST(WorkSheetLoaders, LoadedTablesPrint) {
  auto s = spreadGrid();
  QTemporaryDir dir;
  orvelt::ui::PrinterStandIn standIn;
  int jobs = 0;
  standIn.pdfFile = [&](const QString &) {
    // Numbers the files by job, so each loader's print leaves its own PDF and jobs ends as the
    // count of prints.
    return dir.filePath(QStringLiteral("%1.pdf").arg(++jobs));
  };
  orvelt::ui::setPrinterStandIn(standIn);
  const struct {
    const char *what;
    std::function<void(frmNewPrint &)> load;
    // Both lists are matched against whole texts on the page, not parts of them: "2" must be a
    // text by itself, and "x" is absent even if a longer text has that letter.
    QStringList printed, left;
    bool fitted;  // scaled to the printable width
  } loads[] = {
      {"block",
       [&](frmNewPrint &p) { p.SpdSel2Flex(*s, 1, 2, 1, 2, 0); },
       {u8("新书"), "7"},
       {"R1"},
       true},
      {"spread",
       [&](frmNewPrint &p) { p.Spd2Flex(*s, 1); },
       {u8("种数"), "B", "2"},
       {"R2", "x"},
       true},
      {"typed spread", [&](frmNewPrint &p) { p.Spd702Flex(*s, 0); }, {"R2", "12"}, {"y"}, true},
      // The array's widths are its texts': the table keeps them.
      {"array",
       [&](frmNewPrint &p) {
         p.LoadArray2Flex({{"left", "right"}, {u8("中")}});
       },
       {"left", "right", u8("中")},
       {},
       false},
  };
  for (const auto &l : loads) {
    frmNewPrint p;
    l.load(p);
    p.m_iDrtPrint = 1;
    p.PrintAll("HEAD", "FOOT", "", "");
    const auto pages = p.pages();
    ASSERT_EQ(pages->count(), 1) << l.what;
    const QStringList texts = pages->texts(0);
    for (const QString &t : l.printed)
      EXPECT_TRUE(texts.contains(t)) << l.what << " " << t.toStdString();
    for (const QString &t : l.left)
      EXPECT_FALSE(texts.contains(t)) << l.what << " " << t.toStdString();
    EXPECT_TRUE(texts.contains("HEAD"));
    // Fitted to the printable width, hidden columns keeping their share.
    int sum = 0;
    // Hidden columns are counted in, unlike in the work sheet test above: the scaling covers all
    // columns together, so only the full sum reaches the printable width. The tolerance of 4
    // leaves room for rounding each column.
    for (const auto &c : p.table().grid.cols) sum += c.width;
    if (l.fitted)
      EXPECT_NEAR(sum, intFitWidth(p.document()), 4) << l.what;
    else
      EXPECT_LT(sum, intFitWidth(p.document()) / 2) << l.what;
  }
  orvelt::ui::setPrinterStandIn({});
  // One job for each loader; a print that asked for its file twice would show up here.
  EXPECT_EQ(jobs, 4);
  for (int j = 1; j <= 4; ++j)
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("%1.pdf").arg(j))));
}

}  // namespace

// ---------------------------------------------------------------------------
// The grouped print of an accession list.

namespace {

std::unique_ptr<OGrid> listGrid(const std::vector<QStringList> &rows) {
  auto g = std::make_unique<OGrid>();
  const QStringList titles{u8("入藏日期"), u8("题名"), u8("价格"), u8("册数"), u8("备注")};
  g->setCols(5);
  g->setRows(int(rows.size()) + 1);
  g->setFixedRows(1);
  for (int c = 0; c < 5; ++c) {
    g->setTextMatrix(0, c, titles[c]);
    g->setColWidth(c, 1500);
  }
  // Column 4 is hidden, and some rows fill it with SECRET so that a leak onto the page can be
  // found by searching for that word.
  g->setColHidden(4, true);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c) g->setTextMatrix(int(r) + 1, c, rows[r][c]);
  return g;
}

QStringList allTexts(const orvelt::reports::ReportPages &p) {
  QStringList out;
  // Texts are gathered in page order, so last() on the result is the last text of the last page.
  for (int i = 0; i < p.count(); ++i) out << p.texts(i);
  return out;
}

TEST(GroupedPrint, GroupsTotalsPagesAndHiddenColumns) {
  auto g = listGrid({{"2024-05-01", "Alpha", "10", "2", "SECRET"},
                     {"2024-05-01", "Beta", "20.5", "3", "SECRET"},
                     {"2024-05-02", "Gamma", "1.25", "4"},
                     {"2024-05-01", "Delta", "2", "1"}});
  for (const bool inPage : {false, true}) {
    frmPrtInDate p;
    p.Flex2Flex(*g);
    // Group on the date in column 0; column 3 holds the copies and column 2 the price. A group's
    // total price is the sum of copies times price.
    p.m_iGroupOn = 0;
    p.m_iCountOn1 = 3;
    p.m_iCountOn2 = 2;
    p.m_strTotal = u8("合计： 1 种， 10 册， 总价 33.75元");
    p.lblHeader = u8("起始日期： 2024-05-01  截至日期： 2024-05-02");
    p.chkInPage = inPage;
    // With false the pages are laid out without opening the preview, which would otherwise wait
    // for someone to close it.
    p.PrintAll({}, {}, false);
    const auto pages = p.pages();
    const QStringList texts = allTexts(*pages);
    // Alpha and Beta together: 2 + 3 = 5 copies, and 2 × 10 + 3 × 20.5 = 81.5.
    EXPECT_TRUE(texts.contains(u8("册数： 5  总价： 81.5"))) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.contains(u8("册数： 4  总价： 5")));
    EXPECT_TRUE(texts.contains(u8("册数： 1  总价： 2")));
    // Equal dates apart print as two groups; the date prints as a title only.
    EXPECT_EQ(texts.count(u8("入藏日期： 2024-05-01")), 2);
    EXPECT_FALSE(texts.contains("2024-05-01"));
    EXPECT_FALSE(texts.contains(u8("入藏日期")));
    EXPECT_FALSE(texts.join(u'\n').contains("SECRET"));
    EXPECT_FALSE(texts.contains(u8("备注")));
    EXPECT_EQ(texts.last(), u8("本批统计 合计： 1 种， 10 册， 总价 33.75元"));
    // Four rows make three runs of equal dates, so a page for each group gives three pages;
    // otherwise all fit on one.
    ASSERT_EQ(pages->count(), inPage ? 3 : 1);
    for (int i = 0; i < pages->count(); ++i) {
      EXPECT_TRUE(pages->texts(i).contains(u8("入藏图书清单"))) << i;
      EXPECT_TRUE(pages->texts(i).contains(u8("第 %1 页").arg(i + 1))) << i;
    }
    if (inPage) {
      EXPECT_TRUE(pages->texts(1).contains(u8("入藏日期： 2024-05-02")));
    }
    // The visible columns fill the printable width.
    int width = 0;
    // Hidden columns count as nothing here: in this print the visible ones alone fill the 9866
    // units that remain of the A4 width of 11906 twips.
    for (const auto &c : p.table().grid.cols) width += c.hidden ? 0 : c.width;
    EXPECT_NEAR(width, 11906 - 680 - 2 * 680, 3);
  }
  // A group's count goes past 16 bits.
  auto big = listGrid({{"2024-05-01", "A", "1", "40000"}, {"2024-05-01", "B", "0.5", "30000"}});
  frmPrtInDate b;
  b.Flex2Flex(*big);
  b.m_iCountOn1 = 3;
  b.m_iCountOn2 = 2;
  b.PrintAll({}, {}, false);
  EXPECT_TRUE(allTexts(*b.pages()).contains(u8("册数： 70000  总价： 55000")));
  // A list without rows prints the grand total alone.
  auto empty = listGrid({});
  frmPrtInDate p;
  p.Flex2Flex(*empty);
  p.m_strTotal = "T";
  p.PrintAll({}, {}, false);
  const QStringList texts = allTexts(*p.pages());
  EXPECT_TRUE(texts.contains(u8("本批统计 T")));
  EXPECT_FALSE(texts.join(u'\n').contains(u8("册数：")));
}

// The printed file read back.
TEST(GroupedPrint, PdfReadsBack) {
  auto g = listGrid({{"2024-05-01", "Alpha", "10", "2"}, {"2024-05-01", "Beta", "20.5", "3"}});
  frmPrtInDate p;
  p.Flex2Flex(*g);
  p.m_iCountOn1 = 3;
  p.m_iCountOn2 = 2;
  p.PrintAll({}, {}, false);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("list.pdf");
  orvelt::ui::PrinterStandIn standIn;
  standIn.pdfFile = [&](const QString &) { return pdf; };
  orvelt::ui::setPrinterStandIn(standIn);
  const auto pages = p.pages();
  orvelt::ui::PrintJob job(orvelt::ui::strJobPrinter(QString()), QSize(11906, 16838), "list");
  EXPECT_TRUE(job.print(pages->count(), orvelt::reports::reportPagePainter(pages)));
  orvelt::ui::setPrinterStandIn({});
  QProcess text;
  // Needs the pdftotext program on the path. The final "-" sends the text to standard output,
  // where it is read below.
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(20000));
  // simplified() folds every run of blanks and line ends into one space, so the column gaps kept
  // by -layout can't break the matches.
  const QString out = QString::fromUtf8(text.readAllStandardOutput()).simplified();
  EXPECT_TRUE(out.contains(u8("总价： 81.5"))) << out.toStdString();
  EXPECT_TRUE(out.contains("Alpha")) << out.toStdString();
}

void screenshot(QWidget *w, const QString &name) {
  // Does nothing unless the environment variable names a directory, so normal runs write no
  // pictures.
  if (const char *dir = getenv("ORVELT_SCREENSHOTS"))
    w->grab().save(QString::fromLocal8Bit(dir) + u'/' + name + ".png");
}

// Both previews open modally, inside a small screen, with their buttons.
TEST(GroupedPrint, PreviewsShowWithTheirButtons) {
  auto list = listGrid({{"2024-05-01", "Alpha", "10", "2"}, {"2024-05-02", "Beta", "20.5", "3"}});
  auto sheet = editorGrid({u8("题名|200| 1|") + kUs + "aA" + kUs + "bB"});
  for (int which = 0; which < 2; ++which) {
    bool seen = false;
    // Must be set up before the print call below, which doesn't return while the dialog is open.
    // The callback runs inside that call and ends it by clicking the close button.
    orvelt::test::whenModalShown<orvelt::ui::PrintPreviewDialog>(
        [&](orvelt::ui::PrintPreviewDialog *d) {
          seen = true;
          const QRect area = d->screen()->availableGeometry();
          EXPECT_TRUE(area.contains(d->frameGeometry()));
          EXPECT_EQ(d->windowTitle(), u8("打印预览"));
          EXPECT_TRUE(d->findChild<QToolButton *>("picBtn"));
          if (which == 0) {
            auto *check = d->findChild<QCheckBox *>("chkInPage");
            ASSERT_TRUE(check);
            check->click();  // laid out again at once
            screenshot(d, "frmPrtInDate");
          } else {
            EXPECT_TRUE(d->findChild<QToolButton *>("picBtn2"));
            screenshot(d, "frmNewPrint");
          }
          d->cmdClose->click();
        });
    if (which == 0) {
      frmPrtInDate p;
      p.Flex2Flex(*list);
      p.m_iCountOn1 = 3;
      p.m_iCountOn2 = 2;
      p.PrintAll({}, {});
      // The box was clicked in the dialog, and the form's own field has to follow it.
      EXPECT_TRUE(p.chkInPage);
    } else {
      frmNewPrint p;
      p.Flex2Flex(*sheet);
      p.FormatWorkList(0);
      // m_iDrtPrint is left unset here, so the same call that printed directly in the tests above
      // opens the preview.
      p.PrintSel(1, 0, 2, 3, "H", "F", "", "");
    }
    // The checks on the dialog sit in the callback; without this one, a preview that never opened
    // would pass unnoticed.
    EXPECT_TRUE(seen);
  }
}

TEST(GroupedPrint, LeadingNumbers) {
  // Leading blanks are skipped and reading stops at the first character that can't continue the
  // number: " 3册" gives 3 and "1.2.3" gives 1.2. Text with no number at its start, or none at all,
  // counts as 0.
  const std::pair<const char *, double> cases[] = {{"20.5", 20.5}, {" 3册", 3},    {"x1", 0},
                                                   {"", 0},        {"1.2.3", 1.2}, {"-2", -2}};
  for (const auto &[cell, n] : cases) EXPECT_DOUBLE_EQ(dblLeadingNumber(u8(cell)), n) << cell;
}

}  // namespace
