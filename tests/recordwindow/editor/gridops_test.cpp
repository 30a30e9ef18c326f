#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include "editorfixture.h"

using namespace editortest;
using namespace orvelt::editor;
using marctest::sf;

namespace {

// A grid holding the leader and the given rows (tag, indicators, data with
// "|" for the display delimiter, which the tests set to "|").
struct GridFixture : ::testing::Test {
  DelimiterScope delim{short('|')};
  EditorValues host;
  EditorGrid g{host};

  void fill(std::initializer_list<std::array<const char *, 3>> rows) {
    g.model()->setRows(2);
    g.subSetGridData(LeaderRow, "00000nam0 2200000   450 ");
    for (const auto &r : rows) {
      int after = g.rows() - 1;
      g.intInsertGridField({r[0], r[1], r[2]}, after);
    }
  }
  QStringList tagsOfRows() {
    QStringList t;
    for (int r = FirstFieldRow; r < g.rows(); ++r) t << g.varGetGridTag(r);
    return t;
  }
};

}  // namespace

TEST_F(GridFixture, RowsOutOfRangeChangeNothing) {
  fill({{"001", "", "123"}, {"200", "1 ", "|aTitle"}});
  const int rows = g.rows();
  for (int bad : {-2, -1, rows, rows + 5}) {
    SCOPED_TRACE(bad);
    g.subSetGridTag(bad, "999");
    g.subSetGridInd(bad, "11");
    g.subSetGridData(bad, "x");
    g.subSetGridName(bad, "x");
    EXPECT_EQ(g.varGetGridTag(bad), "");
    EXPECT_EQ(g.varGetGridInd(bad), "");
    EXPECT_EQ(g.strGetGridData(bad), "");
    EXPECT_FALSE(g.blnGridRowTagIs(bad, ""));
    EXPECT_EQ(g.MARC_EDIT_FindSubFieldInField(bad, "a"), "");
    int row = bad;
    EXPECT_EQ(g.intInsertGridField({"300", "  ", "|ax"}, row), -1);
    EXPECT_EQ(row, bad);
    EXPECT_EQ(g.subDeleteGridRow(bad), -1);
    if (bad != -1) {
      EXPECT_EQ(g.subMarkGridRow(bad), -1);
    }
    EXPECT_FALSE(g.blnIsGridRowMarked(bad));
    g.subFillFieldSkeleton(bad);
    EXPECT_EQ(g.rows(), rows);
  }
  // The fixed top row is never deleted either.
  EXPECT_EQ(g.subDeleteGridRow(0), -1);
  EXPECT_EQ(allRows(g), QStringList({"001||123", "200|1 ||aTitle"}));
}

TEST_F(GridFixture, FindGridRow) {
  fill({{"001", "", "1"}, {"200", "1 ", "|aA"}, {"200", "1 ", "|aB"}});
  EXPECT_EQ(g.intFindGridRow(""), LeaderRow);  // the leader row's tag is empty
  EXPECT_EQ(g.intFindGridRow("200"), 3);       // the upper of two
  EXPECT_EQ(g.intFindGridRow("700"), g.rows());
  EXPECT_TRUE(g.blnGridRowTagIs(4, "200"));
  EXPECT_FALSE(g.blnGridRowTagIs(4, "20"));
}

TEST_F(GridFixture, InsertFieldByTagOrderOrAfterARow) {
  struct Case {
    const char *tag;
    std::vector<const char *> before;
    int wantRow;
  };
  const Case cases[] = {
      {"200", {"001", "100", "200", "210"}, 5},  // after the existing 200, before 210
      {"999", {"001", "100", "200", "210"}, 6},  // appended
      {"100", {}, 2},                            // only the leader row
      {"000", {"001", "100"}, 2},                // before every field, after the leader
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tag);
    g.model()->setRows(2);
    for (const char *t : c.before) {
      int after = g.rows() - 1;
      g.intInsertGridField({t, "  ", "|a" + QString(t)}, after);
    }
    int row = 0;
    EXPECT_EQ(g.intInsertGridField({c.tag, "  ", "|anew"}, row), c.wantRow);
    EXPECT_EQ(row, c.wantRow - 1);
    EXPECT_EQ(g.strGetGridData(c.wantRow), "|anew");
  }
  // After an explicit row, whatever the tag; a tab stays in the data.
  fill({{"001", "", "1"}, {"700", " 0", "|aX"}});
  int row = 2;
  EXPECT_EQ(g.intInsertGridField({"999", "  ", "|aa\tb"}, row), 3);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(tagsOfRows(), QStringList({"001", "999", "700"}));
  EXPECT_EQ(g.strGetGridData(3), "|aa\tb");
  EXPECT_EQ(g.varGetGridInd(3), "  ");
}

TEST_F(GridFixture, GridSubfieldCursorWalksTagsAndRows) {
  fill({{"001", "", "0000000123"},
        {"009", "ab", "|aNine"},
        {"200", "1 ", "|aAlpha|eOne|eTwo"},
        {"200", "1 ", "|aBeta"},
        {"300", "  ", "|a|aLater"}});
  struct Step {
    const char *spec;
    const char *want;
  };
  // Each row is one scan from a reset cursor.
  const std::vector<std::vector<Step>> scans = {
      {{"200e", "One"},
       {"200e", "Two"},
       {"200e", ""},
       {"200a", "Alpha"},
       {"200a", "Beta"},
       {"200a", ""}},
      {{"001", "0000000123"}, {"001", ""}},
      {{"001a", "0000000123"}},
      {{"009a", "Nine"}},  // 009 is a data field in the grid
      {{"200", "|aAlpha|eOne|eTwo"}, {"200", "|aBeta"}, {"200", ""}},
      // An empty value moves on to the next row: the later $a of the row
      // is not returned.
      {{"300a", ""}},
      {{"606a", ""}},
  };
  for (const auto &scan : scans) {
    g.subResetGridCursor();
    for (const Step &s : scan) {
      SCOPED_TRACE(s.spec);
      EXPECT_EQ(g.strGetGridSubField(s.spec), s.want);
    }
    // A scan that ends on an empty result leaves the cursor reset.
    if (QString(scan.back().want).isEmpty()) {
      EXPECT_EQ(g.gridCursorRow(), 1);
      EXPECT_EQ(g.gridCursorPos(), 1);
    }
  }
}

TEST_F(GridFixture, FindSubfieldInFieldMovesThePosition) {
  fill({{"200", "1 ", "|aAlpha|eOne|eTwo"}});
  g.subResetGridCursor();
  EXPECT_EQ(g.MARC_EDIT_FindSubFieldInField(2, "e"), "One");
  EXPECT_EQ(g.gridCursorPos(), 13);  // at the next delimiter
  EXPECT_EQ(g.MARC_EDIT_FindSubFieldInField(2, "e"), "Two");
  EXPECT_EQ(g.gridCursorPos(), 18);  // past the end
  EXPECT_EQ(g.MARC_EDIT_FindSubFieldInField(2, "e"), "");
  EXPECT_EQ(g.gridCursorPos(), 18);  // unchanged when nothing is found
}

TEST_F(GridFixture, MarksCoverColumnsOneToThree) {
  fill({{"001", "", "1"}, {"200", "1 ", "|aA"}, {"300", "  ", "|aB"}});
  g.subSetGridColors();
  g.subMarkGridRow(-1);
  for (int r = 1; r < g.rows(); ++r) EXPECT_FALSE(g.blnIsGridRowMarked(r)) << r;
  g.subMarkGridRow(0);
  for (int r = 1; r < g.rows(); ++r) {
    EXPECT_TRUE(g.blnIsGridRowMarked(r)) << r;
    for (int c = ColTag; c <= ColData; ++c) EXPECT_EQ(g.model()->cellStyle(r, c).back, kMarkColour);
    EXPECT_FALSE(g.model()->cellStyle(r, ColName).back.isValid());
  }
  g.subUnmarkGridRow(3);
  EXPECT_FALSE(g.blnIsGridRowMarked(3));
  EXPECT_EQ(g.model()->cellStyle(3, ColData).back, g.stateColour());
  g.subUnmarkGridRow(0);
  for (int r = 1; r < g.rows(); ++r) EXPECT_FALSE(g.blnIsGridRowMarked(r)) << r;
  g.subMarkGridRow(4);
  EXPECT_TRUE(g.blnIsGridRowMarked(4));
  // Reapplying the colours takes the marks away.
  g.subSetGridColors();
  EXPECT_FALSE(g.blnIsGridRowMarked(4));
}

TEST_F(GridFixture, DeleteFieldsByTagOrMarks) {
  QStringList toolKeys;
  host.onToolState = [&](const QString &k, bool on) {
    if (on) toolKeys << k;
  };
  typMarcRecord cur;
  host.record = &cur;
  fill({{"001", "", "1"},
        {"200", "1 ", "|aA"},
        {"300", "  ", "|aB"},
        {"200", "1 ", "|aC"},
        {"700", " 0", "|aD"}});

  // By tag: every row of the tag, nothing kept for undo.
  g.undo().intKind = 3;
  g.undo().arrFields = {{"999", "", "old"}};
  EXPECT_EQ(g.MARC_EDIT_DeleteFields("200"), 0);
  EXPECT_EQ(tagsOfRows(), QStringList({"001", "300", "700"}));
  EXPECT_TRUE(g.undo().arrFields.isEmpty());
  EXPECT_EQ(g.undo().intKind, 0);
  EXPECT_EQ(toolKeys, QStringList({"Save"}));
  EXPECT_EQ(g.view(), nullptr);

  // The marked rows, the leader row never: undo holds the bottom-most first.
  g.subMarkGridRow(LeaderRow);
  g.subMarkGridRow(2);  // 001
  g.subMarkGridRow(4);  // 700
  cur.strUseFlag = "4";
  EXPECT_EQ(g.MARC_EDIT_DeleteFields(), 0);
  EXPECT_EQ(tagsOfRows(), QStringList({"300"}));
  EXPECT_EQ(g.strGetGridData(LeaderRow), "00000nam0 2200000   450 ");
  ASSERT_EQ(g.undo().arrFields.size(), 2);
  EXPECT_EQ(g.undo().arrFields[0].strTag, "700");
  EXPECT_EQ(g.undo().arrFields[0].strInd, " 0");
  EXPECT_EQ(g.undo().arrFields[0].strData, "|aD");
  EXPECT_EQ(g.undo().arrRows, QVector<int>({4, 2}));
  EXPECT_EQ(g.undo().arrFields[1].strTag, "001");
  EXPECT_EQ(g.undo().intKind, 3);
  EXPECT_EQ(toolKeys.last(), "Audit");  // an audited record
  for (int r = 1; r < g.rows(); ++r) EXPECT_FALSE(g.blnIsGridRowMarked(r)) << r;

  // Nothing marked: nothing goes, and there is nothing to undo.
  EXPECT_EQ(g.MARC_EDIT_DeleteFields(), 0);
  EXPECT_EQ(tagsOfRows(), QStringList({"300"}));
  EXPECT_EQ(g.undo().intKind, 0);
  EXPECT_TRUE(g.undo().arrRows.isEmpty());
}

TEST_F(GridFixture, ParseFieldText) {
  struct Case {
    const char *text, *tag, *ind, *data;
  };
  const Case cases[] = {
      {"0010000000123", "001", "", "0000000123"},
      {"2001 |aTitle", "200", "1 ", "|aTitle"},
      {"003abc", "003", "ab", "c"},  // 003 is not a fixed field
      {"009xy|a1", "009", "xy", "|a1"},
      {"20", "20", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const typMarcFieldEntry e = EditorGrid::typParseFieldText(c.text);
    EXPECT_EQ(e.strTag, c.tag);
    EXPECT_EQ(e.strInd, c.ind);
    EXPECT_EQ(e.strData, c.data);
  }
}

TEST(EditorGridSelection, SubfieldValueAroundTheCaret) {
  struct Case {
    const char *text;
    int caret;
    int start, length;
  };
  const Case cases[] = {
      {"|aABC|bDEF", 0, 2, 3}, {"|aABC|bDEF", 3, 2, 3},  {"|aABC|bDEF", 5, 2, 3},
      {"|aABC|bDEF", 6, 7, 3}, {"|aABC|bDEF", 10, 7, 3}, {"AB|cD", 1, 0, 2},
      {"AB|cD", 4, 4, 1},      {"|a", 2, 2, 0},          {"||", 1, 2, 0},
      {"plain", 3, 0, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.caret));
    const auto [start, length] = EditorGrid::selectSubFieldRange(c.text, c.caret, u'|');
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(length, c.length);
  }
}

// The field rules of the fixture file for the tests of one suite.
class SkeletonFixture : public GridFixture {
 protected:
  void SetUp() override {
    saved = g_arrFieldInfo[0];
    savedCount = g_intFieldInfoCount[0];
    ASSERT_EQ(intReadFieldInfoFile(0, orvelt::test::fixture("cataparam/BM_CN_FieldInfo.ini")), 0);
  }
  void TearDown() override {
    g_arrFieldInfo[0] = saved;
    g_intFieldInfoCount[0] = savedCount;
  }
  QVector<typFieldInfo> saved;
  short savedCount = 0;
};

TEST_F(SkeletonFixture, FillsIndicatorsAndMandatorySubfields) {
  struct Case {
    const char *tag;
    const char *ind, *data;
  };
  const Case cases[] = {
      {"200", "1 ", "|a"},   // $a mandatory; indicators 1 and "_"
      {"905", "  ", "|b"},   // only $b mandatory
      {"010", "  ", "|a"},   // none mandatory: $a by default
      {"001", "", ""},       // a control field gets no default, but is written
      {"330", "xx", "old"},  // no rules: unchanged
  };
  host.iMarcFormat = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tag);
    fill({{c.tag, "xx", "old"}});
    g.subFillFieldSkeleton(FirstFieldRow);
    EXPECT_EQ(g.varGetGridInd(FirstFieldRow), c.ind);
    EXPECT_EQ(g.strGetGridData(FirstFieldRow), c.data);
  }
}

TEST(EditorGridData, ReadingADataCellDropsLineBreaks) {
  EditorValues host;
  EditorGrid g(host);
  g.model()->setRows(3);
  g.subSetGridData(2, "|aA\r\nB\rC\nD");
  EXPECT_EQ(g.strGetGridData(2), "|aABCD");
  // The cell itself keeps them.
  EXPECT_EQ(g.model()->text(2, ColData), "|aA\r\nB\rC\nD");
}
