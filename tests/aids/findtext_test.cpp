// Finding a text in grids, without windows: the flex and spread walks over
// one table with a hidden row and column, the match rules, the place a find
// goes on from, the two end states, and a list of grids.

#include <gtest/gtest.h>

#include <QSet>

#include "aids/core/findtext.h"
#include "common/u8.h"

using namespace orvelt::aids;

namespace {

struct FakeGrid final : FindGridSource {
  FindGridFamily fam = FindGridFamily::Flex;
  QVector<QVector<QString>> cells;
  QSet<int> hiddenRows, hiddenCols;
  FindGridFamily family() const override { return fam; }
  int rows() const override { return int(cells.size()); }
  int cols() const override { return cells.isEmpty() ? 0 : int(cells[0].size()); }
  bool rowHidden(int r) const override { return hiddenRows.contains(r); }
  bool colHidden(int c) const override { return hiddenCols.contains(c); }
  const QString &cellText(int r, int c) const override { return cells[r][c]; }
};

// One table for both families; row 2 is hidden, and in some cases column 2.
// As a spread, row 0 holds the column headers and column 0 the row headers.
FakeGrid table(FindGridFamily family) {
  FakeGrid g;
  g.fam = family;
  g.cells = {{"abc", "x", "abc"},   // header row
             {"abc", "abc", "z"},   // (1, 0) is a spread's row header
             {"abc", "y", "abc"},   // hidden
             {"y", "abc", "abc"}};
  g.hiddenRows = {2};
  return g;
}

// Finds until the scope ends: each hit as "g:r,c", the end as "END+"
// (after hits) or "END-" (none).
QStringList walk(GridFinder &f, const QVector<const FindGridSource *> &grids, const QString &text,
                 bool towardLast, int most = 20) {
  QStringList out;
  for (int i = 0; i < most; ++i) {
    const FindOutcome o = f.findNext(grids, text, towardLast, false, false);
    if (o.kind == FindOutcome::Hit) {
      out << QStringLiteral("%1:%2,%3").arg(o.grid).arg(o.cell.row).arg(o.cell.col);
      continue;
    }
    out << (o.kind == FindOutcome::EndSearched  ? "END+"
            : o.kind == FindOutcome::EndNotFound ? "END-"
                                                 : "NOTHING");
    break;
  }
  return out;
}

TEST(FindCellMatch, WholeCellAndCase) {
  struct Case {
    const char *cell, *text;
    bool whole, matchCase, hit;
  };
  for (const Case &c : {
           Case{"ABC", "abc", true, false, true},
           Case{"ABC ", "abc", true, false, false},
           Case{"XABC", "abc", true, false, false},
           Case{"ABC", "abc", false, false, true},
           Case{"ABC ", "abc", false, false, true},
           Case{"XABC", "abc", false, false, true},
           Case{"ABC", "abc", false, true, false},
           Case{"xabc", "abc", false, true, true},
           Case{"abc", "ABC", true, true, false},
           Case{"Les Misérables", "MISÉRABLES", false, false, true},
           Case{"题名", "题名", true, false, true},
           // Capitals, not case folding: ß reads SS.
           Case{"Straße", "STRASSE", true, false, true},
           Case{"", "abc", false, false, false},
       }) {
    SCOPED_TRACE(std::string(c.cell) + " / " + c.text);
    EXPECT_EQ(blnCellMatches(u8(c.cell), u8(c.text), c.whole, c.matchCase), c.hit);
  }
}

TEST(FindInGrid, FlexAndSpreadWalks) {
  struct Case {
    const char *name;
    FindGridFamily family;
    bool hideCol2, towardLast;
    QStringList hits;
  };
  const Case cases[] = {
      // Flex: the header row first; after the last column the next row from
      // column 0; the hidden row never.
      {"flex forward", FindGridFamily::Flex, false, true,
       {"0:0,0", "0:0,2", "0:1,0", "0:1,1", "0:3,1", "0:3,2", "END+"}},
      {"flex backward", FindGridFamily::Flex, false, false,
       {"0:3,2", "0:3,1", "0:1,1", "0:1,0", "0:0,2", "0:0,0", "END+"}},
      {"flex, column 2 hidden", FindGridFamily::Flex, true, true,
       {"0:0,0", "0:1,0", "0:1,1", "0:3,1", "END+"}},
      // Spread: the column headers from the corner on; the data rows from
      // column 1 (no row header), the hidden row too; backward never the
      // header row.
      {"spread forward", FindGridFamily::Spread, false, true,
       {"0:0,0", "0:0,2", "0:1,1", "0:2,2", "0:3,1", "0:3,2", "END+"}},
      {"spread backward", FindGridFamily::Spread, false, false,
       {"0:3,2", "0:3,1", "0:2,2", "0:1,1", "END+"}},
      {"spread, column 2 hidden", FindGridFamily::Spread, true, true,
       {"0:0,0", "0:1,1", "0:3,1", "END+"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeGrid g = table(c.family);
    if (c.hideCol2) g.hiddenCols = {2};
    GridFinder f;
    f.setGridCount(1);
    EXPECT_EQ(walk(f, {&g}, "abc", c.towardLast), c.hits);
    // The pass is over: the next find starts afresh.
    EXPECT_FALSE(f.inProgress());
    EXPECT_EQ(walk(f, {&g}, "abc", c.towardLast, 1), c.hits.mid(0, 1));
  }
}

TEST(FindInGrid, AHiddenFlexRowOnlyAsTheStartRow) {
  FakeGrid g = table(FindGridFamily::Flex);
  g.hiddenRows = {0, 2};
  GridFinder f;
  f.setGridCount(1);
  // A fresh find starts in row 0 whatever it is; row 2 stays passed over.
  EXPECT_EQ(walk(f, {&g}, "abc", true),
            (QStringList{"0:0,0", "0:0,2", "0:1,0", "0:1,1", "0:3,1", "0:3,2", "END+"}));
  // Backward from a hidden last row.
  g.hiddenRows = {2, 3};
  EXPECT_EQ(walk(f, {&g}, "abc", false),
            (QStringList{"0:3,2", "0:3,1", "0:1,1", "0:1,0", "0:0,2", "0:0,0", "END+"}));
}

TEST(FindInGrid, TurningBackFindsTheSameCellOnce) {
  FakeGrid g = table(FindGridFamily::Flex);
  GridFinder f;
  f.setGridCount(1);
  EXPECT_EQ(walk(f, {&g}, "abc", true, 2), (QStringList{"0:0,0", "0:0,2"}));
  EXPECT_EQ(f.position(), (FindCell{0, 3}));
  // Back from one past the last column: the same cell, then on upward.
  EXPECT_EQ(walk(f, {&g}, "abc", false), (QStringList{"0:0,2", "0:0,0", "END+"}));
  // Forward again after a hit in column 0: from column 0 of that row.
  EXPECT_EQ(walk(f, {&g}, "abc", false, 6).last(), "0:0,0");
  EXPECT_EQ(f.position(), (FindCell{0, -1}));
  EXPECT_EQ(walk(f, {&g}, "abc", true, 1), QStringList{"0:0,0"});
}

TEST(FindInGrid, ANewTextGoesOnFromThePlace) {
  FakeGrid g = table(FindGridFamily::Flex);
  g.cells[1][2] = "x";
  GridFinder f;
  f.setGridCount(1);
  ASSERT_EQ(walk(f, {&g}, "abc", true, 3), (QStringList{"0:0,0", "0:0,2", "0:1,0"}));
  // "x" at (0, 1) lies behind the place: the next "x" is (1, 2).
  FindOutcome o = f.findNext({&g}, "  x ", true, false, false);
  EXPECT_TRUE(o.newText);
  EXPECT_EQ(o.kind, FindOutcome::Hit);
  EXPECT_EQ(o.cell, (FindCell{1, 2}));
  EXPECT_EQ(f.lastText(), "x");
  // Another new text with nothing after the place: the pass is not one of
  // its hits, so "未找到".
  o = f.findNext({&g}, "zzz", true, false, false);
  EXPECT_TRUE(o.newText);
  EXPECT_EQ(o.kind, FindOutcome::EndNotFound);
  EXPECT_EQ(f.position(), (FindCell{0, 0}));
  EXPECT_EQ(f.lastText(), "");
  // The same text again is no new text.
  o = f.findNext({&g}, "abc", true, false, false);
  EXPECT_FALSE(o.newText);
  o = f.findNext({&g}, "abc", true, false, false);
  EXPECT_FALSE(o.newText);
  EXPECT_EQ(o.cell, (FindCell{0, 2}));
}

TEST(FindInGrid, AListOfGridsIsTakenInOrder) {
  FakeGrid flex = table(FindGridFamily::Flex);
  FakeGrid spread = table(FindGridFamily::Spread);
  FakeGrid none;
  none.fam = FindGridFamily::None;
  none.cells = {{"abc"}};
  GridFinder f;
  const QVector<const FindGridSource *> grids{&none, &flex, nullptr, &spread};
  f.setGridCount(4);
  QStringList hits = walk(f, grids, "abc", true);
  EXPECT_EQ(hits.mid(5, 3), (QStringList{"1:3,2", "3:0,0", "3:0,2"}));
  EXPECT_EQ(hits.last(), "END+");
  // Backward: still the list's order, each grid from its last cell.
  hits = walk(f, grids, "abc", false);
  EXPECT_EQ(hits.mid(5, 2), (QStringList{"1:0,0", "3:3,2"}));
  // After the end the next pass starts at the first grid again.
  hits = walk(f, grids, "abc", true, 1);
  EXPECT_EQ(hits, QStringList{"1:0,0"});
}

TEST(FindInGrid, NothingToSearchAndAnEmptyText) {
  GridFinder f;
  f.setGridCount(0);
  EXPECT_EQ(f.findNext({}, "abc", true, false, false).kind, FindOutcome::Nothing);
  FakeGrid g = table(FindGridFamily::Flex);
  f.setGridCount(1);
  // A blank text finds nothing and changes nothing.
  for (const char *blank : {"", "   "}) {
    EXPECT_EQ(f.findNext({&g}, blank, true, false, false).kind, FindOutcome::Nothing);
    EXPECT_EQ(f.position(), (FindCell{0, 0}));
  }
  // A text box's "grid" never matches.
  FakeGrid box;
  box.fam = FindGridFamily::None;
  EXPECT_EQ(f.findNext({&box}, "abc", true, false, false).kind, FindOutcome::EndNotFound);
  // A flex place past the end of a smaller grid ends that grid's search:
  // its row 0 is not searched again from the old column.
  f.setGridCount(1);
  ASSERT_EQ(walk(f, {&g}, "abc", true, 5).last(), "0:3,1");
  FakeGrid small = g;
  small.cells.resize(1);
  f.setGridCount(1, 0);
  ASSERT_TRUE(f.inProgress());
  EXPECT_EQ(f.findNext({&small}, "abc", true, false, false).kind, FindOutcome::EndSearched);
}

TEST(FindInGrid, ANewListKeepsThePassOnlyInItsGrid) {
  FakeGrid a = table(FindGridFamily::Flex);
  FakeGrid b = table(FindGridFamily::Flex);
  GridFinder f;
  f.setGridCount(2);
  ASSERT_EQ(walk(f, {&a, &b}, "abc", true, 8).last(), "1:0,2");
  // The grid of the last hit is the first of the new list: on from there.
  f.setGridCount(1, 0);
  EXPECT_EQ(walk(f, {&b}, "abc", true, 1), QStringList{"0:1,0"});
  // It is not in the new list: a fresh start.
  f.setGridCount(1, -1);
  EXPECT_FALSE(f.inProgress());
  EXPECT_EQ(walk(f, {&a}, "abc", true, 1), QStringList{"0:0,0"});
  // Cancel ends the pass and hands the text to the history once.
  EXPECT_TRUE(f.cancel(" abc "));
  EXPECT_FALSE(f.cancel("abc"));
  EXPECT_FALSE(f.inProgress());
}

}  // namespace
