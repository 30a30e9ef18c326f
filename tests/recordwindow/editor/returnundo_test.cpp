// Leaving the editor and undoing the last deletion, cut or paste of fields,
// in record windows offscreen.

#include "editorfixture.h"
#include "recordwindow/recordwindowtest.h"

using namespace rwtest;
using editortest::allRows;
using orvelt::editor::EditorGrid;

namespace {

// The two records differ in 001 and 200. The tests address fields by row; counted from row 2 in
// this order, the 100 is row 3, the 200 row 5 and the 300 row 7, so a field added here moves what
// they mark.
QVector<typMarcRecord> records(int kind = MarcKindFile) {
  QVector<typMarcRecord> out;
  for (int i = 1; i <= 2; ++i)
    out << wholeRecord(kind, {{"001", QStringLiteral("R%1").arg(i)},
                              {"100", "  $a20240101d2024"},
                              {"101", "0 $achi"},
                              {"200", QStringLiteral("1 $aT%1").arg(i)},
                              {"210", "  $aP$d2001"},
                              {"300", "  $aNote"},
                              {"606", "0 $aS"},
                              {"701", " 0$aA"}});
  return out;
}

typMarcFieldEntry field(const char *tag, const char *ind, const char *data) {
  return {QString::fromLatin1(tag), QString::fromLatin1(ind),
          QString::fromLatin1(data).replace(u'$', QChar(31))};
}

class ReturnUndo : public WindowTest {
 protected:
  frmMarcBrowse *editing(int kind = MarcKindFile) {
    frmMarcBrowse *w = open(records(kind));
    if (!w) return nullptr;
    w->MARC_BROWSE_Edit();
    // Questions asked while the window opened are dropped, so asked() counts only what a test
    // itself causes.
    ScriptedPrompter::instance().clear();
    return w;
  }
  // Pastes the fields as the field clipboard does: each in tag order,
  // marked, noted with its new row.
  static void paste(frmMarcBrowse *w, const QVector<typMarcFieldEntry> &fields) {
    EditorGrid &g = w->editGrid();
    auto &undo = g.undo();
    undo.clear();
    for (const typMarcFieldEntry &f : fields) {
      int after = 0;
      const int row = g.intInsertGridField(f, after);
      g.subMarkGridRow(row);
      undo.arrFields << f;
      // The row is noted as it is at the insertion and is not corrected later. With 702 pasted
      // first and 205 second, the 205 goes in above and moves the 702 down by one, so undo has to
      // find it below its noted row.
      undo.arrRows << row;
    }
    // Called last, when fields and rows are both filled in. Kind 5 is a paste; a cut is recorded
    // as kind 4.
    w->subRecordUndo(5);
  }
};

TEST_F(ReturnUndo, LeavingAsksBeforeUnsavedEditsGo) {
  frmMarcBrowse *w = editing();
  ASSERT_TRUE(w);
  EditorGrid &g = w->editGrid();
  const QStringList stored = allRows(g);
  g.subSetGridData(5, QString(QChar(31)) + "aChanged");
  ASSERT_TRUE(w->m_bModified);
  const QStringList edited = allRows(g);

  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w->MARC_EDIT_ReturnBrowse();
  EXPECT_EQ(asked().size(), 1);
  EXPECT_EQ(w->m_iEditMode, 1);
  EXPECT_TRUE(w->m_bModified);
  // isHidden tells whether the toolbar itself was hidden; isVisible would also be false when a
  // parent window is not shown.
  EXPECT_FALSE(w->tbEditWindow->isHidden());
  EXPECT_EQ(allRows(g), edited);

  // The first question is still in the list; without the clear the size below would be 2.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->MARC_EDIT_ReturnBrowse();
  EXPECT_EQ(asked().size(), 1);
  EXPECT_EQ(w->m_iEditMode, 0);
  EXPECT_FALSE(w->m_bModified);
  EXPECT_TRUE(w->tbEditWindow->isHidden());
  EXPECT_FALSE(w->tbBrowseWindow->isHidden());
  EXPECT_FALSE(w->txtPointer->isHidden());
  EXPECT_EQ(allRows(g), stored);
  EXPECT_FALSE(w->windowTitle().contains(u8("MARC编辑"))) << w->windowTitle().toStdString();
  // The main window's save items follow the editor out.
  EXPECT_FALSE(main->menu.value("mnuMarcEditSave"));
  EXPECT_FALSE(main->menu.value("mnuMarcEditAuditSave"));

  // Without edits nothing is asked.
  w->MARC_BROWSE_Edit();
  ScriptedPrompter::instance().clear();
  w->MARC_EDIT_ReturnBrowse();
  EXPECT_TRUE(asked().isEmpty());
  EXPECT_EQ(w->m_iEditMode, 0);
}

TEST_F(ReturnUndo, LeavingFreesTheCheckListAndKeepsTheHoldingsPanel) {
  frmMarcBrowse *w = editing(MarcKindBiblio);
  ASSERT_TRUE(w);
  w->MARC_EDIT_bCheck(0);
  ASSERT_FALSE(w->lsvCheckInfo->isHidden());
  // The flag is true with the check list shown too, not only with the holdings panel, so leaving
  // has to reset it here and keep it in the second half.
  ASSERT_TRUE(w->m_bMARC_BROWSE_ShowProject);
  w->MARC_EDIT_ReturnBrowse();
  EXPECT_TRUE(w->lsvCheckInfo->isHidden());
  EXPECT_FALSE(w->m_bMARC_BROWSE_ShowProject);

  // The holdings panel shown while editing stays shown, and the browse
  // Project button takes the edit one's state.
  w->MARC_BROWSE_Edit();
  w->tbEditWindow->button("Project")->setValue(1);
  w->MARC_EDIT_ShowProject(true);
  ASSERT_TRUE(w->m_bMARC_BROWSE_ShowProject);
  w->MARC_EDIT_ReturnBrowse();
  EXPECT_TRUE(w->m_bMARC_BROWSE_ShowProject);
  EXPECT_EQ(w->tbBrowseWindow->button("Project")->value(), 1);
  EXPECT_TRUE(w->tbBrowseWindow->button("Project")->isEnabled());
  EXPECT_TRUE(w->tbBrowseWindow->button("Delete")->isEnabled());
  EXPECT_FALSE(w->tbBrowseWindow->button("GetFullMarc")->isVisible());
}

TEST_F(ReturnUndo, UndoPutsDeletedRowsBackWhereTheyWere) {
  frmMarcBrowse *w = editing();
  ASSERT_TRUE(w);
  EditorGrid &g = w->editGrid();
  const QStringList before = allRows(g);
  // Two rows with one kept between them: after the deletion the old row 6 is row 5, so putting the
  // fields back has to allow for the shift, the first at 5 and then the second at 7.
  g.subMarkGridRow(5);
  g.subMarkGridRow(7);
  g.MARC_EDIT_DeleteFields();
  ASSERT_EQ(allRows(g).size(), before.size() - 2);
  // Switched off by hand so that the undo of a deletion can be seen to switch it on again.
  w->tbEditWindow->button("Delete")->setEnabled(false);

  w->Undo();
  EXPECT_EQ(allRows(g), before);
  for (int r = 2; r < g.rows(); ++r) EXPECT_EQ(g.blnIsGridRowMarked(r), r == 5 || r == 7) << r;
  EXPECT_TRUE(w->tbEditWindow->button("Delete")->isEnabled());
  EXPECT_EQ(g.undo().intKind, 0);
  // One step deep.
  w->Undo();
  EXPECT_EQ(allRows(g), before);
}

TEST_F(ReturnUndo, UndoOfACutLeavesTheDeleteButton) {
  frmMarcBrowse *w = editing();
  ASSERT_TRUE(w);
  EditorGrid &g = w->editGrid();
  const QStringList before = allRows(g);
  g.subMarkGridRow(3);
  g.MARC_EDIT_DeleteFields();
  // A cut is a deletion whose recorded step is then given kind 4; the rows to put back are those
  // the deletion noted.
  w->subRecordUndo(4);
  w->tbEditWindow->button("Delete")->setEnabled(false);
  w->Undo();
  EXPECT_EQ(allRows(g), before);
  EXPECT_FALSE(w->tbEditWindow->button("Delete")->isEnabled());
}

TEST_F(ReturnUndo, UndoOfAPasteRemovesWhatIsStillThePastedField) {
  frmMarcBrowse *w = editing();
  ASSERT_TRUE(w);
  EditorGrid &g = w->editGrid();
  const QStringList before = allRows(g);
  paste(w, {field("702", " 0", "$aB"), field("205", "  ", "$a2nd ed.")});
  ASSERT_EQ(allRows(g).size(), before.size() + 2);
  w->Undo();
  EXPECT_EQ(allRows(g), before);
  w->Undo();
  EXPECT_EQ(allRows(g), before);

  // A pasted row edited since stays; the other goes from where it is now.
  paste(w, {field("702", " 0", "$aB"), field("205", "  ", "$a2nd ed.")});
  const int row205 = g.intFindGridRow("205");
  g.subSetGridData(row205, QString(QChar(31)) + "a3rd ed.");
  w->Undo();
  QStringList expected = before;
  // allRows starts with row 2, so row205 - 2 is the list index of that row. The 702 lies below,
  // and its removal does not move the 205.
  expected.insert(row205 - 2, "205|  |$a3rd ed.");
  EXPECT_EQ(allRows(g), expected);
}

TEST_F(ReturnUndo, UndoByTagAnotherRecordOrAnotherWindowDoesNothing) {
  frmMarcBrowse *w = editing();
  ASSERT_TRUE(w);
  EditorGrid &g = w->editGrid();

  // Rows deleted by tag are not recorded.
  g.subMarkGridRow(5);
  g.MARC_EDIT_DeleteFields();
  // The deletion by tag also ends the step recorded just before it: the undo below brings back
  // neither the 606 nor row 5.
  g.MARC_EDIT_DeleteFields("606");
  const QStringList afterTag = allRows(g);
  w->Undo();
  EXPECT_EQ(allRows(g), afterTag);

  // Deleted in one record, undone after moving to the other.
  g.subMarkGridRow(5);
  g.MARC_EDIT_DeleteFields();
  // The answer has to be in place before the move, which is made with the deletion still unsaved.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->GoNextEdit();
  ASSERT_EQ(w->txtPointerEdit->text(), "2");
  const QStringList second = allRows(g);
  w->Undo();
  EXPECT_EQ(allRows(g), second);

  // Deleted here, undone in another window.
  g.subMarkGridRow(5);
  g.MARC_EDIT_DeleteFields();
  frmMarcBrowse *other = editing();
  ASSERT_TRUE(other);
  // Both windows are opened on the same two records, so a step carried over from w would fit here
  // and show in the rows.
  const QStringList otherRows = allRows(other->editGrid());
  other->Undo();
  EXPECT_EQ(allRows(other->editGrid()), otherRows);

  // Deleted, then the editor left without saving.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->MARC_EDIT_ReturnBrowse();
  const QStringList browsing = allRows(g);
  w->Undo();
  EXPECT_EQ(allRows(g), browsing);
  w->m_bModified = false;
  other->m_bModified = false;
}

}  // namespace
