// The output set-up as a value: read from a report's columns, and the
// plans by which OK and a template build the report grid again.

#include "reports/core/setuptable.h"

#include <gtest/gtest.h>

using namespace orvelt::reports;

namespace {

// Row 0 holds the titles and column 0 the row key, so input columns count from 1. "A" stands at 1
// and 3, which gives a lookup by title two candidates.
const std::vector<QStringList> kInput = {
    {"", "A", "B", "A"},
    {"K1", "1-1", "1-2", "1-3"},
};

GridRptInput input() {
  return {&kInput, 1, 3};
}

ReportColumnState column(const QString &hidden, const QString &shown, bool visible = true,
                         int sort = 0, int alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  ReportColumnState s;
  s.hiddenTitle = hidden;
  s.shownTitle = shown;
  s.visible = visible;
  s.sort = sort;
  s.alignment = alignment;
  s.width = 1200;
  return s;
}

TEST(SetupTable, ReadingMapsTitlesToTheFirstInputColumnAndTheRestToMarcRows) {
  const SetupTable t = tblReadGrid(
      {column("A", "Renamed", true, 1, Qt::AlignRight | Qt::AlignVCenter),
       column("B", "B", false, 2, Qt::AlignCenter), column("$200a;245a.", "Title", true, 7),
       column("", QString::fromUtf8("自定义列"), true, 0, Qt::AlignTop)},
      input());
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(t.rows[0].inputCol, 1);  // "A" twice in the input: the first
  EXPECT_EQ(t.rows[0].name, "Renamed");
  EXPECT_EQ(t.rows[0].sort, "1");
  // The alignment codes are "2" for right and "1" for centre. The last column below has AlignTop
  // alone, with no horizontal flag, and reads as "0".
  EXPECT_EQ(t.rows[0].align, "2");
  EXPECT_FALSE(t.rows[0].newField);
  EXPECT_EQ(t.rows[1].inputCol, 2);
  EXPECT_FALSE(t.rows[1].output);
  EXPECT_EQ(t.rows[1].align, "1");
  // An inputCol of 0 marks a row without an input column. The leading "$" goes when the title
  // becomes content, and the plan for OK puts it back in front.
  EXPECT_EQ(t.rows[2].inputCol, 0);
  EXPECT_EQ(t.rows[2].content, "200a;245a.");
  EXPECT_TRUE(t.rows[2].newField);
  EXPECT_EQ(t.rows[2].sort, "");  // a setting that is no code
  EXPECT_EQ(t.rows[3].content, "");
  EXPECT_TRUE(t.rows[3].newField);
  EXPECT_EQ(t.rows[3].align, "0");
  EXPECT_EQ(t.rows[3].width, 1200);
}

TEST(SetupTable, OkKeepsEveryRowATemplateOnlyTheCheckedOnesWithContent) {
  SetupTable t = tblReadGrid({column("A", "A"), column("B", "B", false),
                              column("$200a;.", "M"), column("", "Typed")},
                             input());
  // Neither value is a known code. The plan must still come out, with -1 for the sort and 0 for
  // the alignment.
  t.rows[1].sort = "x";
  t.rows[1].align = "9";
  const GridPlan ok = planApplyGrid(t, false);
  ASSERT_EQ(ok.columns.size(), 4u);
  EXPECT_FALSE(ok.numbered);
  EXPECT_TRUE(ok.columns[1].hidden);
  EXPECT_EQ(ok.columns[1].sort, -1);
  EXPECT_EQ(ok.columns[1].alignment, 0);  // another code counts as left
  EXPECT_TRUE(ok.columns[2].marc);
  EXPECT_EQ(ok.columns[2].content, "$200a;.");
  // cn is the bare subfield list: "$200a;." without its "$" and its closing ";." leaves "200a".
  EXPECT_EQ(ok.columns[2].cn, "200a");
  EXPECT_EQ(ok.columns[3].content, "");  // a typed column stays one
  EXPECT_EQ(ok.columns[3].name, "Typed");

  t.sequenceFlag = 1;
  const GridPlan tpl = planDrawGrid(t);
  // Of the four rows, B falls out because it is unchecked and "Typed" because its content is
  // empty, which leaves A and M.
  ASSERT_EQ(tpl.columns.size(), 2u);
  EXPECT_TRUE(tpl.numbered);
  EXPECT_TRUE(tpl.fromTemplate);
  EXPECT_EQ(tpl.columns[0].name, "A");
  EXPECT_EQ(tpl.columns[1].content, "$200a;.");
  // In a template's plan the unknown code "5" gives -1, not the 0 that "9" gave in the plan for
  // OK.
  t.rows[0].align = "5";
  EXPECT_EQ(planDrawGrid(t).columns[0].alignment, -1);
}

TEST(SetupTable, TheTextBoxColumnIsReplacedAndRowsArePaddedToSeven) {
  SetupTable t = tblReadGrid({column("A", "A"), column("B", "B")}, input());
  std::vector<SetupBox> boxes(7);
  boxes[0].text = "Title";
  boxes[0].hidden = true;
  subSaveTxtStyle(t, boxes, 1);
  EXPECT_TRUE(t.hasBoxColumn);
  ASSERT_EQ(t.rows.size(), 6u);
  EXPECT_TRUE(t.rows[5].hidden);
  EXPECT_EQ(t.sequenceFlag, 1);
  // A hidden box shows this word in place of its own text.
  EXPECT_EQ(t.boxes[0].cellText(), QString::fromUtf8("隐藏"));
  boxes[0].text = "Again";
  boxes[0].hidden = false;
  // Saving a second time must replace what the first save added: still six rows and seven boxes,
  // with the box now showing its text because it is no longer hidden.
  subSaveTxtStyle(t, boxes, 0);
  EXPECT_EQ(t.rows.size(), 6u);
  ASSERT_EQ(t.boxes.size(), 7u);
  EXPECT_EQ(t.boxes[0].cellText(), "Again");
  // Hidden padding rows never become columns.
  EXPECT_EQ(planDrawGrid(t).columns.size(), 2u);
}

}  // namespace
