// The report grid built from the input, and where the sheet lays everything
// out for a page and a window.

#include <gtest/gtest.h>

#include "common/u8.h"
#include "reports/core/reportbuild.h"
#include "reports/core/sheetlayout.h"

using namespace orvelt::reports;

namespace {

// N rows of M columns: titles "T1".., cells "r,c", keys "K<r>".
std::vector<QStringList> input(long n, long m) {
  // Row 0 is for the titles, so n data rows need n + 1 entries and input row r is data row r.
  std::vector<QStringList> a(size_t(n + 1));
  for (long r = 0; r <= n; ++r) {
    // Index 0 of a row is the key's place, so the cells start at index 1 and c indexes them
    // directly. The title row has no key but still needs the empty entry to keep its titles in
    // line.
    a[size_t(r)] << (r == 0 ? QString() : QStringLiteral("K%1").arg(r));
    for (long c = 1; c <= m; ++c)
      a[size_t(r)] << (r == 0 ? QStringLiteral("T%1").arg(c) : QStringLiteral("%1,%2").arg(r).arg(c));
  }
  return a;
}

}  // namespace

// A view has two header rows above the data, so view row r shows input row r - 1 and row 0 repeats
// row 1: 3 data rows give 5 rows, and view row 4 reads input row 3. Transposing swaps the indexes:
// view (2, 4) reads input row 4 - 1 = 3, column 2. The third argument switches the numbers in
// column 0.
TEST(ReportBuild, NormalAndTransposedViewsOfTheInput) {
  const auto a = input(3, 2);
  // The array goes in by address, so it has to outlive the input. The bounds 3 and 2 count neither
  // the title row nor the key column.
  const GridRptInput in{&a, 3, 2};
  EXPECT_EQ(shapeOfView(in, false).rows, 5);
  EXPECT_EQ(shapeOfView(in, false).cols, 3);
  EXPECT_EQ(strBuiltCell(in, false, true, 0, 0), u8("序号"));
  EXPECT_EQ(strBuiltCell(in, false, true, 0, 2), "T2");  // header copied from row 1
  EXPECT_EQ(strBuiltCell(in, false, true, 1, 2), "T2");
  EXPECT_EQ(strBuiltCell(in, false, true, 4, 1), "3,1");
  EXPECT_EQ(strBuiltCell(in, false, true, 4, 0), "3");
  EXPECT_EQ(strBuiltCell(in, false, false, 4, 0), "");
  EXPECT_EQ(strBuiltKey(in, false, 4), "K3");

  EXPECT_EQ(shapeOfView(in, true).rows, 3);
  EXPECT_EQ(shapeOfView(in, true).cols, 5);
  EXPECT_EQ(strBuiltCell(in, true, true, 1, 1), "T1");   // input (0, 1)
  EXPECT_EQ(strBuiltCell(in, true, true, 2, 4), "3,2");  // input (3, 2)
  EXPECT_EQ(strBuiltCell(in, true, true, 0, 3), "2,1");  // row 0 copies row 1
  EXPECT_EQ(strBuiltCell(in, true, true, 2, 0), "1");
  // A transposed row takes its cells from all the input rows, so no single key belongs to it.
  EXPECT_EQ(strBuiltKey(in, true, 2), "");
}

// The shape follows the stated bounds, 3 + 2 = 5 rows, while the cells depend on what the array
// really holds. View (2, 2) asks row {"K1", "x"} for index 2, (4, 4) asks for input row 3, which
// does not exist, and (0, 4) asks for a title past "B".
TEST(ReportBuild, TitlesOnlyAndShortRowsReadEmpty) {
  std::vector<QStringList> a{{"", "A", "B"}, {"K1", "x"}};
  const GridRptInput in{&a, 3, 4};  // bounds past what the array holds
  EXPECT_EQ(shapeOfView(in, false).rows, 5);
  EXPECT_EQ(strBuiltCell(in, false, true, 2, 1), "x");
  EXPECT_EQ(strBuiltCell(in, false, true, 2, 2), "");
  EXPECT_EQ(strBuiltCell(in, false, true, 4, 4), "");
  EXPECT_EQ(strBuiltCell(in, false, true, 0, 4), "");

  std::vector<QStringList> t{{"", "A"}};
  const GridRptInput none{&t, 0, 1};
  EXPECT_EQ(shapeOfView(none, false).rows, 2);
  // Row 1 holds titles and takes no number; counting as r - 1 there would show "0".
  EXPECT_EQ(strBuiltCell(none, false, true, 1, 0), "");
}

TEST(ReportBuild, RulesOfAlignmentSizingAndTheWideTableHint) {
  struct {
    const char *title;
    long col;
    bool right;
  } align[] = {{"册数", 1, false}, {"册数", 2, true}, {"价格", 3, true}, {"编目人员", 3, false},
               {"套", 2, true},    {"洋装", 5, true}, {"", 2, false}};
  // The column is weighed as well as the title: the same title stays left in column 1 and goes
  // right in column 2.
  for (const auto &c : align)
    EXPECT_EQ(blnAlignRightByTitle(u8(c.title), c.col), c.right) << c.title << " " << c.col;

  EXPECT_TRUE(blnProperSizeRuns(11 + 1));
  // 12 is the last count accepted and 13 the first refused, so the pair pins the limit from both
  // sides.
  EXPECT_FALSE(blnProperSizeRuns(12 + 1));

  struct {
    long n, m;
    bool hint;
  } wide[] = {{10, 46, true}, {46, 46, false}, {10, 45, false}, {0, 46, true}, {45, 46, true}};
  // Two conditions must meet: more than 45 columns, and more columns than rows. 46 columns give
  // the hint with 45 rows but not with 46, and 45 columns give none even with 10 rows.
  for (const auto &c : wide) EXPECT_EQ(blnTooManyColumns(c.n, c.m), c.hint) << c.n << "x" << c.m;

  // Widths are shared out in proportion and rounded one by one: 1000 / 4000 of 9675 is 2418.75, so
  // 2419, and 2000 / 4000 is 4837.5, so 4838. The sum may therefore miss the target, here 9676.
  EXPECT_EQ(arrProperSize({1000, 2000, 1000}, 9675), (std::vector<int>{2419, 4838, 2419}));
  // A total of zero leaves no proportion to divide by, so the widths come back as they were.
  EXPECT_EQ(arrProperSize({0, 0}, 9675), (std::vector<int>{0, 0}));
}

TEST(SheetLayout, PaperInTheWindowAndTheBoxesAroundTheGrid) {
  SheetLayoutInput in;
  in.pageWidth = 11906;  // A4 portrait
  in.client = QSize(9000, 8000);
  SheetLayout narrow = sheetLayout(in);
  EXPECT_TRUE(narrow.hsb.shown);
  EXPECT_EQ(narrow.paper.left(), 0);
  EXPECT_EQ(narrow.hsb.maximum, 11906 - 9000 + 255);
  EXPECT_FALSE(narrow.vsb.shown);

  in.client = QSize(15000, 8000);
  const SheetLayout wide = sheetLayout(in);
  EXPECT_FALSE(wide.hsb.shown);
  EXPECT_EQ(wide.paper.left(), (15000 - 11906) / 2);
  // Measured from the paper's edge, not the window's: the paper starts at 1547 here and the grid
  // still at 680.
  EXPECT_EQ(wide.grid.left(), 680);
  EXPECT_EQ(wide.grid.width(), 11906 - 1360);
  EXPECT_EQ(wide.grid.height(), 8000 - 825 - 495 - 660 - 660 - 2000);
  // This is the grid's right edge: 680 + 10546 = 11226.
  EXPECT_EQ(wide.scopeX, 11906 - 680);
  EXPECT_EQ(wide.boxes[0].top(), 300);
  EXPECT_EQ(wide.boxes[0].left(), (11906 - 9645) / 2);
  EXPECT_EQ(wide.boxes[1].top(), 300 + 825 + 225);
  EXPECT_EQ(wide.boxes[2].left(), 680 + 4920 + 225);
  // QRect::bottom() is top + height - 1, so the 1 is added back before the gap of 200.
  EXPECT_EQ(wide.grid.top(), wide.boxes[1].bottom() + 1 + 200);
  EXPECT_EQ(wide.boxes[3].top(), wide.grid.top() + wide.grid.height() + 200);
  EXPECT_EQ(wide.boxes[4].left(), 680 + 4110 + 225);
  EXPECT_EQ(wide.boxes[5].top(), wide.boxes[3].top() + 540 + 200);
  EXPECT_EQ(wide.boxes[6].top(), wide.boxes[5].top() + 660 + 200);

  in.previewShown = true;
  in.client = QSize(9000, 8000);
  // The same narrow window showed the bar above; the preview alone takes it away.
  EXPECT_FALSE(sheetLayout(in).hsb.shown);

  in.minimized = true;
  EXPECT_FALSE(sheetLayout(in).done);
}

TEST(SheetLayout, NarrowPagesWrapTheBoxesAndLandscapeWidensTheGrid) {
  SheetLayoutInput in;
  in.pageWidth = 5000;
  in.client = QSize(15000, 8000);
  const SheetLayout l = sheetLayout(in);
  // Box 2 would start right of the grid: it goes to the grid's left, 100
  // below box 1.
  EXPECT_EQ(l.boxes[2].left(), l.grid.left());
  EXPECT_EQ(l.boxes[2].top(), l.boxes[1].top() + 495 + 100);
  // Box 4 wraps for the same reason as box 2: it would start at 680 + 4110 + 225 = 5015, past the
  // grid's right edge at 5000 - 680 = 4320.
  EXPECT_EQ(l.boxes[4].left(), l.grid.left());
  EXPECT_EQ(l.boxes[4].top(), l.boxes[3].top() + 540 + 100);

  in.pageWidth = 16838;  // A4 landscape
  EXPECT_EQ(sheetLayout(in).grid.width(), 16838 - 1360);
  in.pageWidth = 33676;  // A2 landscape, wider than 16 bits hold
  in.client = QSize(20000, 8000);
  const SheetLayout a2 = sheetLayout(in);
  EXPECT_EQ(a2.grid.width(), 33676 - 1360);
  // The grid's width of 32316 would still fit in a signed 16-bit number; this 32996 would not, so
  // it is the value that shows a narrowed type.
  EXPECT_EQ(a2.scopeX, 33676 - 680);
  EXPECT_EQ(a2.hsb.maximum, 33676 - 20000 + 255);
  EXPECT_EQ(rcInsertBox(33000, 500), QRect(33000, 500, 2000, 255));
}
