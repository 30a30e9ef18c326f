// The check in the record window: its list under the grid, when it is shown
// and when not, how it closes, and the commands that start it.

#include "checkfixture.h"
#include "recordwindow/recordwindowtest.h"

using namespace rwtest;
using checktest::RulesScope;

namespace {

// A file record of the fixture's format with three faults: two tags
// without a rule and a subfield of 200 that its rule does not know.
const marctest::Fields kFaulty = {{"001", "0000000001"},
                                  {"005", "20240101120000.0"},
                                  {"100", "  $a20240101d2024"},
                                  {"200", u8("1 $a题名$q附加")},
                                  {"998", "  $a?"},
                                  {"999", "  $a?"}};
const marctest::Fields kClean = {{"001", "0000000001"},
                                 {"005", "20240101120000.0"},
                                 {"100", "  $a20240101d2024"},
                                 {"200", u8("1 $a题名$f张三")}};

QStringList listRows(const frmMarcBrowse &w) {
  QStringList out;
  for (int i = 0; i < w.lsvCheckInfo->topLevelItemCount(); ++i)
    out << w.lsvCheckInfo->topLevelItem(i)->text(0) + u':' +
               w.lsvCheckInfo->topLevelItem(i)->text(1);
  return out;
}

class CheckWindow : public WindowTest {
 protected:
  frmMarcBrowse *openOn(const marctest::Fields &fields) {
    frmMarcBrowse *w = open({wholeRecord(MarcKindFile, fields)}, 0, u8("【MARC】文件"), 2);
    if (w) w->m_iEditMode = 1;
    return w;
  }
  RulesScope rules;
};

TEST_F(CheckWindow, AFailedCheckListsItsRowsUnderTheGrid) {
  frmMarcBrowse *w = openOn(kFaulty);
  ASSERT_TRUE(w);
  ASSERT_EQ(w->m_iMarcFormat, 0);
  w->spdProject->show();
  ASSERT_EQ(w->MARC_EDIT_bCheck(1), -1);

  EXPECT_EQ(listRows(*w), (QStringList{u8("200:q为不应该存在的子字段"), u8("998:不存在该字段"),
                                       u8("999:不存在该字段")}));
  EXPECT_EQ(w->lsvCheckInfo->headerItem()->text(0), u8("[×] Marc字段"));
  EXPECT_TRUE(w->lsvCheckInfo->isVisible());
  EXPECT_FALSE(w->spdProject->isVisible());
  EXPECT_TRUE(w->m_bMARC_BROWSE_ShowProject);
  EXPECT_EQ(w->tbEditWindow->button("Project")->value(), 0);
  // Room for the header and the three rows, the splitter above them.
  EXPECT_EQ(w->m_iSplitTop, w->outerHeightTwips() - 4 * 360);
  const QRect info = w->picMarcInfo->geometry(), grid = w->vsfBM->geometry(),
              list = w->lsvCheckInfo->geometry();
  EXPECT_LE(info.bottom(), grid.top());
  EXPECT_LT(grid.bottom(), list.top());
  EXPECT_GT(list.height(), 0);

  // The next check empties the list first.
  ASSERT_EQ(w->MARC_EDIT_bCheck(0), -1);
  EXPECT_EQ(w->lsvCheckInfo->topLevelItemCount(), 3);
}

TEST_F(CheckWindow, ACleanCheckBeforeASaveLeavesTheListHidden) {
  frmMarcBrowse *w = openOn(kClean);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->MARC_EDIT_bCheck(1), 0);
  EXPECT_FALSE(w->lsvCheckInfo->isVisible());
  EXPECT_FALSE(w->m_bMARC_BROWSE_ShowProject);
  // Asked for, an empty list is shown.
  EXPECT_EQ(w->MARC_EDIT_bCheck(0), 0);
  EXPECT_TRUE(w->lsvCheckInfo->isVisible());
  EXPECT_EQ(w->lsvCheckInfo->topLevelItemCount(), 0);
}

TEST_F(CheckWindow, ACheckBeforeASaveShowsACodeProblem) {
  marctest::Fields f = kClean;
  f.push_back({"101", "0 $axyz"});
  frmMarcBrowse *w = openOn(f);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->MARC_EDIT_bCheck(1), -3);
  EXPECT_TRUE(w->lsvCheckInfo->isVisible());
  EXPECT_EQ(w->lsvCheckInfo->topLevelItemCount(), 1);
}

TEST_F(CheckWindow, AClickOnAHeaderClosesTheList) {
  for (int column : {0, 1}) {
    SCOPED_TRACE(column);
    frmMarcBrowse *w = openOn(kFaulty);
    ASSERT_TRUE(w);
    w->MARC_EDIT_bCheck(0);
    ASSERT_TRUE(w->lsvCheckInfo->isVisible());
    emit w->lsvCheckInfo->header()->sectionClicked(column);
    EXPECT_FALSE(w->lsvCheckInfo->isVisible());
    EXPECT_FALSE(w->m_bMARC_BROWSE_ShowProject);
    EXPECT_GE(w->vsfBM->geometry().bottom(), w->picSplit->geometry().top() - 1);
    w->CloseWindow();
  }
}

// The main window's command calls the check by name with no argument; the
// edit toolbar's Check button checks as asked for.
TEST_F(CheckWindow, TheCommandByNameAndTheToolbarButton) {
  frmMarcBrowse *w = openOn(kFaulty);
  ASSERT_TRUE(w);
  int code = 1;
  ASSERT_TRUE(QMetaObject::invokeMethod(w, "MARC_EDIT_bCheck", Q_RETURN_ARG(int, code)));
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(w->lsvCheckInfo->isVisible());
  emit w->lsvCheckInfo->header()->sectionClicked(0);

  frmMarcBrowse *clean = openOn(kClean);
  ASSERT_TRUE(clean);
  clean->tbEditWindow_ButtonClick("Check");
  EXPECT_TRUE(clean->lsvCheckInfo->isVisible());
  EXPECT_EQ(clean->lsvCheckInfo->topLevelItemCount(), 0);
}

// The check commits what the cell editor holds first.
TEST_F(CheckWindow, TheOpenCellEditorIsCheckedToo) {
  frmMarcBrowse *w = openOn(kClean);
  ASSERT_TRUE(w);
  orvelt::ui::OGrid &g = *w->vsfBM;
  g.setEditable(true);
  ASSERT_TRUE(g.startEdit(5, orvelt::editor::ColData));
  g.cellEditor()->setText(marctest::sf(u8("$a题名$q附加")));
  EXPECT_EQ(w->MARC_EDIT_bCheck(1), -1);
  EXPECT_EQ(listRows(*w), QStringList{u8("200:q为不应该存在的子字段")});
}

}  // namespace
