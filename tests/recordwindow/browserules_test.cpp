// The record window's rules without widgets: where the splitter goes, the
// caption with its counts, the buttons by record kind, when the editor
// opens at once, and the sizes read from the settings.

#include <gtest/gtest.h>

#include <climits>

#include "common/u8.h"
#include "recordwindow/browserules.h"
#include "recordwindow/layout.h"

namespace rw = orvelt::recordwindow;

namespace {

rw::LayoutInput window(int outerHeight, int clientHeight, int splitTop, bool panel) {
  rw::LayoutInput in;
  in.clientWidth = 12000;
  in.clientHeight = clientHeight;
  in.outerHeight = outerHeight;
  in.toolbarHeight = 420;
  in.infoHeight = 300;
  in.splitHeight = 60;
  in.splitTop = splitTop;
  in.showProject = panel;
  in.projectEnabled = panel;
  return in;
}

TEST(RecordWindowLayout, TheSplitterIsCorrectedBeforeTheControlsArePlaced) {
  struct Case {
    const char *name;
    rw::LayoutInput in;
    int splitTop;
    int gridHeight;
  };
  rw::LayoutInput checkOnly = window(8000, 7500, 3000, true);
  checkOnly.projectEnabled = false;
  checkOnly.checkVisible = true;
  // 7200 lies below the 6700 that a used panel would allow (7500 - 800). The expected result shows
  // that this limit applies to a used panel alone: the splitter stays at 7200 and the grid runs on
  // to the client's bottom, 6780 high.
  rw::LayoutInput wantedButOff = window(8000, 7500, 7200, true);
  wantedButOff.projectEnabled = false;
  const Case cases[] = {
      // Above the grid's top (420 + 300): two thirds of the outer height.
      {"an 8000-twip window, splitter at 0", window(8000, 7500, 0, false), 5333, 7500 - 720},
      {"splitter inside the information line", window(9000, 8500, 700, false), 6000, 8500 - 720},
      {"splitter just at the grid's top stays", window(9000, 8500, 720, false), 720, 8500 - 720},
      // The panel keeps 800 below the splitter.
      {"panel with room", window(8000, 7500, 5000, true), 5000, 5000 - 720},
      {"panel too low: client less 800", window(8000, 7500, 7000, true), 6700, 6700 - 720},
      {"check list shown is in use", checkOnly, 3000, 3000 - 720},
      // Wanted but neither Project enabled nor the check list shown: no panel.
      {"panel wanted, nothing to show", wantedButOff, 7200, 7500 - 720},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const rw::LayoutResult r = rw::arrangeLayout(c.in);
    // Two heights are in play: a splitter above 720 goes to two thirds of the outer height (8000
    // gives 5333, the fraction dropped), while the panel's limit is taken from the client height.
    EXPECT_EQ(r.splitTop, c.splitTop);
    EXPECT_EQ(r.grid, (rw::LayoutRect{0, 720, 12000, c.gridHeight}));
    EXPECT_EQ(r.info, (rw::LayoutRect{0, 420, 12000, 300}));
    // The list covers everything under the toolbar, the information line's place included, so its
    // height does not depend on the splitter.
    EXPECT_EQ(r.list, (rw::LayoutRect{0, 420, 12000, c.in.clientHeight - 420}));
    EXPECT_EQ(r.split, (rw::LayoutRect{0, c.splitTop, 12000, 60}));
    // Visibility follows showProject alone: a panel that is wanted but has nothing to show still
    // leaves the splitter visible.
    EXPECT_EQ(r.splitVisible, c.in.showProject);
    const bool used = c.in.showProject && (c.in.projectEnabled || c.in.checkVisible);
    EXPECT_EQ(r.panelUsed, used);
    if (used) {
      // The panel gets what is left under the splitter: at 5000 it starts at 5060 and is 2440
      // high, at 6700 it keeps 740. The rectangle of an unused panel is not checked.
      EXPECT_EQ(r.panel,
                (rw::LayoutRect{0, c.splitTop + 60, 12000, c.in.clientHeight - c.splitTop - 60}));
    }
  }
}

TEST(RecordWindowLayout, HoldingsPanelSplittersFromEitherSide) {
  // Three quarters of the outer height. Rounding halves up would give 5627 in the second check and
  // fail it.
  EXPECT_EQ(rw::splitTopAtSetUp(8000), 6000);
  EXPECT_EQ(rw::splitTopAtSetUp(7502), 5626);  // 5626.5 to the even neighbour

  struct Browse {
    int outer;
    double header, row;
    int rows;
    int expected;
  };
  // The panel needs (header + rows * row height) * 22 + 1000 twips, counted up from the bottom.
  // Three rows: 15 + 39 = 54, times 22 is 1188, so the splitter is at 12000 - 2188 = 9812. In the
  // last case 3618 are needed, which would put it at 2382; two thirds of 6000 is lower down and
  // wins.
  const Browse browse[] = {
      // Empty: one row the height of the header is still reserved.
      {12000, 15, 15, 0, 12000 - 30 * 22 - 1000},
      {12000, 15, 13, 3, 12000 - (15 + 3 * 13) * 22 - 1000},
      // More than eight rows count as eight.
      {12000, 15, 13, 8, 12000 - (15 + 8 * 13) * 22 - 1000},
      {12000, 15, 13, 30, 12000 - (15 + 8 * 13) * 22 - 1000},
      // Never more than the lowest third.
      {6000, 15, 13, 8, 4000},
  };
  for (const Browse &b : browse) {
    SCOPED_TRACE(b.rows);
    EXPECT_EQ(rw::splitTopForBrowsePanel(b.outer, b.header, b.row, b.rows), b.expected);
  }

  struct Edit {
    int outer;
    int rows;
    int expected;
  };
  // Up to ten copies the panel needs 400 a copy plus 800, and a further 300 comes off: ten copies
  // leave 9000 - 4800 - 300 = 3900. Three copies in 9000 would give 6700, so the smaller half,
  // 4500, is taken. In the twelve-copy cases the 300 is not taken off: 8000 - 4800 = 3200.
  const Edit edit[] = {
      // 400 twips a copy up to ten, at least the lower half.
      {9000, 10, 9000 - 4800 - 300},
      {4000, 3, 4000 - 2000 - 300},
      {9000, 3, 4500},
      {12000, 0, 6000},
      // Twelve copies: the smaller of height - 4800 and half the height.
      {12000, 12, 6000},
      {8000, 12, 3200},
  };
  for (const Edit &e : edit) {
    SCOPED_TRACE(e.rows);
    EXPECT_EQ(rw::splitTopForEditPanel(e.outer, e.rows), e.expected);
  }
}

// The load mode picks the form: 0 and 2 append a single total, 1 writes the total as a sum in
// which each list element adds a term, zeros included, and 3 returns the title untouched.
TEST(RecordWindowCaption, CountsByLoadMode) {
  const QString t = u8("【MARC】书目数据");
  EXPECT_EQ(rw::strCaptionCount(t, 0, 25, 0, 0, {}), u8("【MARC】书目数据(记录数 - 25)"));
  EXPECT_EQ(rw::strCaptionCount(t, 2, 0, 0, 0, {}), u8("【MARC】书目数据(记录数 - 0)"));
  EXPECT_EQ(rw::strCaptionCount(t, 1, 12, 5, 0, {7}), u8("【MARC】书目数据(12 = 5 + 0 + 7)"));
  EXPECT_EQ(rw::strCaptionCount(t, 1, 0, 0, 0, {0, 0}), u8("【MARC】书目数据(0 = 0 + 0 + 0 + 0)"));
  EXPECT_EQ(rw::strCaptionCount(t, 3, 1, 0, 0, {}), t);
  // Counts past 16 bits.
  EXPECT_EQ(rw::strCaptionCount(t, 0, 40000, 0, 0, {}), u8("【MARC】书目数据(记录数 - 40000)"));
}

TEST(RecordWindowKinds, ButtonsAndHoldingsByKind) {
  struct Case {
    const char *name;
    int kind;
    bool deleted;
    bool dataCentre;
    // The rows fill this by position with plain true and false, so a changed member order in
    // KindButtonStates would still compile and shift the expectations.
    rw::KindButtonStates s;  // holdings kept, Project, Off, CallNoCheck, Delete, GetFullMarc
  };
  const Case cases[] = {
      {"catalogue", 0, false, false, {true, true, true, true, true, false}},
      {"catalogue deleted here", 0, true, false, {true, true, true, true, false, false}},
      {"store", 1, false, false, {false, false, false, false, true, false}},
      {"store deleted here", 1, true, false, {false, false, false, false, false, false}},
      {"authority", 2, false, false, {false, false, false, false, true, false}},
      {"file", 3, false, false, {false, false, false, false, false, false}},
      {"Z39.50 target 0", 4, false, false, {false, false, false, false, false, true}},
      {"Z39.50 target 1", 5, false, false, {false, false, false, false, false, true}},
      {"data centre", 5, false, true, {false, false, false, false, false, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // In these rows the deleted flag changes nothing but Delete, and the data centre flag takes
    // GetFullMarc away from kind 5.
    const rw::KindButtonStates s = rw::statesForKind(c.kind, c.deleted, c.dataCentre);
    EXPECT_EQ(s.holdingsKept, c.s.holdingsKept);
    EXPECT_EQ(s.project, c.s.project);
    EXPECT_EQ(s.off, c.s.off);
    EXPECT_EQ(s.callNoCheck, c.s.callNoCheck);
    EXPECT_EQ(s.del, c.s.del);
    EXPECT_EQ(s.getFullMarcVisible, c.s.getFullMarcVisible);
  }
}

TEST(RecordWindowEditorAtOnce, OneRecordUnderTheRightTitles) {
  struct Case {
    int mode;
    const char *title;
    int total;
    bool opens;
  };
  // In mode 0 a lone record opens unless the title marks duplicate-check results or copied
  // records; an empty title does not stop it. In mode 2 the title of a copied new record opens and
  // a file's title does not. Modes 1 and 3 stay shut even under a title that opens in mode 0.
  const Case cases[] = {
      {0, "【MARC】书目数据", 1, true},
      {0, "【MARC】书目数据", 2, false},
      {0, "【MARC】查重结果数据", 1, false},
      {0, "【MARC】套录数据", 1, false},
      {0, "", 1, true},
      {2, "【MARC】新编记录-复制新编", 1, true},
      {2, "【MARC】新编记录-复制新编", 2, false},
      {2, "【MARC】文件-a.iso", 1, false},
      {1, "【MARC】书目数据", 1, false},
      {3, "【MARC】书目数据", 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.mode));
    EXPECT_EQ(rw::blnOpensEditorAtOnce(c.mode, u8(c.title), c.total), c.opens);
  }
}

TEST(RecordWindowSettings, ListWidthsAndWindowSizesAsStored) {
  // The second argument is the default for empty or non-numeric text. A number above 120 is cut to
  // 120 instead of being replaced by the default.
  EXPECT_EQ(rw::listWidthSetting("150", 14), 120);
  EXPECT_EQ(rw::listWidthSetting("120", 14), 120);
  EXPECT_EQ(rw::listWidthSetting("13.5", 14), 13.5);
  EXPECT_EQ(rw::listWidthSetting(" 20 ", 14), 20);
  EXPECT_EQ(rw::listWidthSetting("", 14), 14);
  EXPECT_EQ(rw::listWidthSetting("wide", 13.5), 13.5);

  // The last two arguments are the default and the minimum. A size that is too small is raised to
  // the minimum, but 1e30, a number far beyond an int, falls back to the default.
  EXPECT_EQ(rw::windowSizeSetting("13000", 13000, 4000), 13000);
  EXPECT_EQ(rw::windowSizeSetting("3000", 13000, 4000), 4000);
  EXPECT_EQ(rw::windowSizeSetting("8000.6", 8000, 3000), 8001);
  EXPECT_EQ(rw::windowSizeSetting("x", 8000, 3000), 8000);
  EXPECT_EQ(rw::windowSizeSetting("1e30", 8000, 3000), 8000);
}

TEST(RecordWindowCaption, TheSourceCaptionByLoadModeAndEditState) {
  const QString counts = u8("【MARC】书目数据(8 = 5 + 3)");
  const QString now = u8("标题不变");
  struct Case {
    int mode, state;
    const char *source;
    const char *caption;  // nullptr: unchanged
  };
  // State 0 shows the counts, with the source appended in mode 1. States 1 and 2 put a name before
  // the editing text: the given source in mode 1, a fixed name in modes 0 and 4.
  const Case cases[] = {
      {0, 0, "", "【MARC】书目数据(8 = 5 + 3)"},
      {0, 1, "", "本地 MARC编辑"},
      {0, 2, "", "本地 MARC编辑"},
      {1, 0, "本地", "【MARC】书目数据(8 = 5 + 3)-本地"},
      {1, 1, "本地", "本地 MARC编辑"},
      {1, 0, "套录已编", "【MARC】书目数据(8 = 5 + 3)-套录已编"},
      {1, 2, "LC00042", "LC00042 MARC编辑"},
      {4, 0, "", "【MARC】书目数据(8 = 5 + 3)"},
      {4, 1, "", "OrVelt数据中心 MARC编辑"},
      {2, 0, "", nullptr},
      {2, 1, "", nullptr},
      {3, 1, "", nullptr},
      {5, 0, "", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.state));
    EXPECT_EQ(rw::strSourceCaption(c.mode, c.state, counts, u8(c.source), now),
              c.caption ? u8(c.caption) : now);
  }
  // A record edited in a window of its own.
  EXPECT_EQ(rw::strChildEditTitle(0, 1, u8("0000000012")), u8("本地 MARC编辑"));
  // A first argument of 2 gives the local title even though the second is 4 and a source is
  // passed; 5 with the same 4 gives the data centre's.
  EXPECT_EQ(rw::strChildEditTitle(2, 4, u8("x")), u8("本地 MARC编辑"));
  EXPECT_EQ(rw::strChildEditTitle(5, 4, u8("")), u8("OrVelt数据中心 MARC编辑"));
  EXPECT_EQ(rw::strChildEditTitle(1, 1, u8("套录")), u8("套录 MARC编辑"));
  EXPECT_EQ(rw::strChildEditTitle(3, 2, u8("文件")), u8("文件 MARC编辑"));
  EXPECT_EQ(rw::strChildEditTitle(6, 1, u8("LC")), u8("LC MARC编辑"));
}

TEST(RecordWindowNavigation, NumberBoxesAndThePaceOfAutomaticBrowsing) {
  struct Box {
    const char *text;
    int value;
    int target;  // of 25
  };
  // The leading digits count, so "3x" is 3 and "x3" is 0; the target is that value held to 1 to
  // 25. Eleven digits stop at INT_MAX instead of wrapping, which keeps the target at 25.
  const Box boxes[] = {
      {"", 0, 1},     {"0", 0, 1},  {"7", 7, 7},  {" 12", 12, 12}, {"25", 25, 25},
      {"26", 26, 25}, {"3x", 3, 3}, {"x3", 0, 1}, {"007", 7, 7},   {"99999999999", INT_MAX, 25}};
  for (const Box &b : boxes) {
    SCOPED_TRACE(b.text);
    EXPECT_EQ(rw::intPointerValue(u8(b.text)), b.value);
    EXPECT_EQ(rw::intPointerTarget(u8(b.text), 25), b.target);
  }
  // Outside the options dialog's 1 to 99 seconds the pace is held to it.
  const std::pair<int, int> paces[] = {{3, 3000},   {1, 1000},    {0, 1000},
                                       {-5, 1000},  {32, 32000},  {33, 33000},
                                       {99, 99000}, {100, 99000}, {40000, 99000}};
  // 33 seconds make 33000 ms, the first whole second past 32767, so the rows for 32 and 33 would
  // expose a 16-bit product.
  for (const auto &[seconds, ms] : paces) EXPECT_EQ(rw::intSlideIntervalMs(seconds), ms) << seconds;
}

}  // namespace
