// The field and record clipboards, shared by every record window: copying
// and cutting marked fields, pasting them in tag order, pasting a whole
// record over the edited one with its local fields kept, and the paste from
// the linked Z39.50 window.

#include <QFile>

#include "common/settingsregistry.h"
#include "editorfixture.h"
#include "editwindowfixture.h"
#include "recordwindow/recordwindowglobals.h"

using namespace edittest;
using editortest::allRows;

namespace {

class FieldClipboard : public EditWindowTest {
 public:
  void SetUp() override {
    EditWindowTest::SetUp();
    g_arrFieldClip.clear();
    g_typMarcClipboard = typMarcRecord();
  }
  void TearDown() override {
    g_arrFieldClip.clear();
    g_typMarcClipboard = typMarcRecord();
    g_frmZ39LinkWindow = nullptr;
    EditWindowTest::TearDown();
  }
  void mark(std::initializer_list<int> rows) {
    for (int r : rows) w->editGrid().subMarkGridRow(r);
  }
  QStringList marked() const {
    QStringList out;
    for (int r = LeaderRow; r < w->editGrid().rows(); ++r)
      if (w->editGrid().blnIsGridRowMarked(r)) out << editortest::rowText(w->editGrid(), r);
    return out;
  }
  static QStringList clip() {
    QStringList out;
    for (const typMarcFieldEntry &e : g_arrFieldClip)
      out << e.strTag + u'|' + e.strInd + u'|' + dollars(e.strData);
    return out;
  }
  // The site file of the program home with SiteCopyField099 as given.
  void siteCopies099(orvelt::test::TempHome &home, const char *value) {
    QFile f(home.file("CFG/Site.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("[Site]\r\nSiteVariant=Standard\r\nSiteCopyField099=") + value + "\r\n");
  }
};

const marctest::Fields kThree = {
    {"001", "0000000001"}, {"099", "  $aX1"}, {"200", "1 $aT"}, {"701", " 0$aA"}};

TEST_F(FieldClipboard, CopyTakesTheMarkedRowsAnd099OnlyWhereTheSiteSaysSo) {
  orvelt::test::TempHome home;
  ASSERT_TRUE(editOn(kThree));
  // Nothing marked: an empty clipboard (its spare entry only), nothing pasted.
  EXPECT_EQ(w->MARC_EDIT_iCopyClipboard(), 0);
  EXPECT_EQ(g_arrFieldClip.size(), 1);
  const QStringList before = allRows(w->editGrid());
  w->MARC_EDIT_iPasteClipboard(0);
  EXPECT_EQ(allRows(w->editGrid()), before);

  mark({FirstFieldRow + 1, FirstFieldRow + 2, FirstFieldRow + 3});
  struct Case {
    const char *site;
    QStringList clip;
  };
  const Case cases[] = {
      {"0", {"200|1 |$aT", "701| 0|$aA", "||"}},
      {"1", {"099|  |$aX1", "200|1 |$aT", "701| 0|$aA", "||"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.site);
    siteCopies099(home, c.site);
    EXPECT_EQ(w->MARC_EDIT_iCopyClipboard(), c.clip.size() - 1);
    EXPECT_EQ(clip(), c.clip);
  }
  // The marks stay; the leader row copies with a blank tag.
  EXPECT_EQ(marked().size(), 3);
  w->editGrid().subMarkGridRow(LeaderRow);
  w->MARC_EDIT_iCopyClipboard();
  EXPECT_EQ(g_arrFieldClip.value(0).strTag, "   ");
}

TEST_F(FieldClipboard, CutCopiesInBrowsingAndDeletesTheMarkedRowsWhileEditing) {
  ASSERT_TRUE(editOn(kThree));
  w->MARC_EDIT_ReturnBrowse();
  mark({FirstFieldRow + 2});
  EXPECT_EQ(w->MARC_EDIT_iCutClipBoard(), 0);
  EXPECT_EQ(clip(), (QStringList{"200|1 |$aT", "||"}));
  EXPECT_EQ(w->editGrid().rows(), FirstFieldRow + 4);
  // Editing: every marked row below the leader goes, the 099 too, which is
  // kept for undo but not in the clipboard.
  w->MARC_BROWSE_Edit();
  mark({LeaderRow, FirstFieldRow + 1, FirstFieldRow + 3});
  w->MARC_EDIT_iCutClipBoard();
  const QStringList c = clip();
  ASSERT_EQ(c.size(), 3);
  EXPECT_TRUE(c[0].startsWith("   ||00")) << c[0].toStdString();  // the leader
  EXPECT_EQ(c.mid(1), (QStringList{"701| 0|$aA", "||"}));
  EXPECT_EQ(allRows(w->editGrid()), (QStringList{"001||0000000001", "200|1 |$aT"}));
  const orvelt::editor::typUndoRecord &undo = w->editGrid().undo();
  EXPECT_EQ(undo.intKind, 4);
  ASSERT_EQ(undo.arrRows.size(), 2);
  EXPECT_EQ(undo.arrFields[0].strTag, "701");
  EXPECT_EQ(undo.arrFields[1].strTag, "099");
}

TEST_F(FieldClipboard, PastedFieldsGoInByTagMarkedAndOneUndoTakesThemBack) {
  ASSERT_TRUE(editOn({{"001", "0000000001"}, {"701", " 0$aA"}, {"200", "1 $aT"}}));
  mark({FirstFieldRow + 1, FirstFieldRow + 2});
  ASSERT_EQ(w->MARC_EDIT_iCopyClipboard(), 2);
  // A second window takes them into its record of 001, 200, 701.
  QPointer<frmMarcBrowse> first = w;
  ASSERT_TRUE(editOn({{"001", "0000000002"}, {"200", "1 $aOther"}, {"701", " 1$aB"}}));
  ASSERT_NE(w, first);
  w->MARC_EDIT_iPasteClipboard(0);
  EXPECT_EQ(allRows(w->editGrid()), (QStringList{"001||0000000002", "200|1 |$aOther", "200|1 |$aT",
                                                 "701| 1|$aB", "701| 0|$aA"}));
  EXPECT_EQ(marked(), (QStringList{"200|1 |$aT", "701| 0|$aA"}));
  EXPECT_TRUE(w->tbEditWindow->button("Delete")->isEnabled());
  const orvelt::editor::typUndoRecord &undo = w->editGrid().undo();
  EXPECT_EQ(undo.intKind, 5);
  // Each where it went in: 701 at row 5, then 200 at row 4 (701 moving on).
  EXPECT_EQ(undo.arrRows, (QVector<int>{FirstFieldRow + 3, FirstFieldRow + 2}));
  // One undo takes both back.
  w->Undo();
  EXPECT_EQ(allRows(w->editGrid()),
            (QStringList{"001||0000000002", "200|1 |$aOther", "701| 1|$aB"}));
  // The clipboard is kept: pasted again, twice.
  w->MARC_EDIT_iPasteClipboard(0);
  w->MARC_EDIT_iPasteClipboard(0);
  EXPECT_EQ(w->editGrid().rows(), FirstFieldRow + 7);
  // The first window has its fields still, and takes the clipboard too.
  ASSERT_TRUE(first);
  EXPECT_EQ(allRows(first->editGrid()),
            (QStringList{"001||0000000001", "701| 0|$aA", "200|1 |$aT"}));
}

TEST_F(FieldClipboard, UndoOfACutPutsTheFieldsBackInTheirRows) {
  ASSERT_TRUE(editOn(kThree));
  const QStringList before = allRows(w->editGrid());
  mark({FirstFieldRow + 1, FirstFieldRow + 3});
  w->MARC_EDIT_iCutClipBoard();
  ASSERT_EQ(allRows(w->editGrid()), (QStringList{"001||0000000001", "200|1 |$aT"}));
  w->Undo();
  EXPECT_EQ(allRows(w->editGrid()), before);
  // Undone once only.
  w->Undo();
  EXPECT_EQ(allRows(w->editGrid()), before);
}

TEST_F(FieldClipboard, PastingOutsideTheEditorOnlyUnmarks) {
  ASSERT_TRUE(editOn(kThree));
  mark({FirstFieldRow + 2});
  w->MARC_EDIT_iCopyClipboard();
  // Simple cataloguing.
  w->m_iEditMode = 2;
  w->MARC_EDIT_iPasteClipboard(0);
  EXPECT_TRUE(marked().isEmpty());
  EXPECT_EQ(w->editGrid().rows(), FirstFieldRow + 4);
  w->m_iEditMode = 1;
  // Before any copy (a new program): nothing.
  g_arrFieldClip.clear();
  mark({FirstFieldRow});
  w->MARC_EDIT_iPasteClipboard(0);
  EXPECT_TRUE(marked().isEmpty());
  EXPECT_EQ(w->editGrid().rows(), FirstFieldRow + 4);
}

TEST_F(FieldClipboard, ARecordPastedOverTheEditedOneKeepsItsHeaderAndLocalFields) {
  ASSERT_TRUE(editOn(
      {{"001", "0000000007"}, {"200", "1 $aOld"}, {"905", "  $aLib$dI247"}, {"920", "  $aLocal"}},
      "C", MarcKindBiblio, "3"));
  w->m_typCurMarc.strCataOper = "0007";
  w->m_typCurMarc.strCataDate = "2024-01-01";
  w->m_typCurMarc.strOpacFlag = "0";  // hidden from the OPAC
  typMarcRecord z = marctest::record({{"001", "Z1"}, {"200", "1 $aNew"}, {"905", "  $aZ"}});
  z.intKind = MarcKindZ3950;
  z.strMarcNo = "";
  z.strDocType = "02";
  z.strUseFlag = "2";
  z.strOpacFlag = "1";
  z.strLangCode = "eng";
  g_typMarcClipboard = z;
  w->m_typCurMarc.strMarcNo = "0000000007";
  w->m_bModified = false;
  w->MARC_EDIT_PasteMarc();
  EXPECT_EQ(allRows(w->editGrid()), (QStringList{"001||Z1", "200|1 |$aNew", "905|  |$aZ",
                                                 "905|  |$aLib$dI247", "920|  |$aLocal"}));
  EXPECT_EQ(marked(), (QStringList{"905|  |$aLib$dI247", "920|  |$aLocal"}));
  const typMarcRecord &r = w->m_typCurMarc;
  EXPECT_EQ(r.intKind, MarcKindBiblio);
  EXPECT_EQ(r.strMarcNo, "0000000007");
  EXPECT_EQ(r.strDocType, "01");
  EXPECT_EQ(r.strUseFlag, "3");
  EXPECT_EQ(r.strCataOper, "0007");
  EXPECT_EQ(r.strCataDate, "2024-01-01");
  EXPECT_EQ(r.strOpacFlag, "0");
  EXPECT_EQ(r.strLangCode, "eng");
  EXPECT_TRUE(w->blnMARCPaste);
  EXPECT_TRUE(w->m_bModified);
  EXPECT_TRUE(w->tbEditWindow->button("Save")->isEnabled());
  EXPECT_TRUE(w->tbEditWindow->button("Audit")->isEnabled());
  // The clipboard itself is as it was copied.
  EXPECT_EQ(g_typMarcClipboard.strMarcNo, "");
  EXPECT_EQ(g_typMarcClipboard.strOpacFlag, "1");
}

TEST_F(FieldClipboard, AnAuditedRecordPastedOverGetsOnlyTheAuditSave) {
  ASSERT_TRUE(editOn({{"001", "0000000007"}, {"200", "1 $aOld"}}, "C", MarcKindBiblio, "4"));
  g_typMarcClipboard = marctest::record({{"200", "1 $aNew"}});
  w->subSetEditToolState("Save", false);
  w->subSetEditToolState("Audit", false);
  w->MARC_EDIT_PasteMarc();
  EXPECT_FALSE(w->tbEditWindow->button("Save")->isEnabled());
  EXPECT_TRUE(w->tbEditWindow->button("Audit")->isEnabled());
}

TEST_F(FieldClipboard, PastingAnEmptyRecordClipboardSaysSoAndChangesNothing) {
  ASSERT_TRUE(editOn(kThree));
  const QStringList before = allRows(w->editGrid());
  w->MARC_EDIT_PasteMarc();
  EXPECT_EQ(asked(), QStringList{u8("还没有复制MARC记录，无法覆盖粘贴。")});
  EXPECT_EQ(allRows(w->editGrid()), before);
  EXPECT_FALSE(w->blnMARCPaste);
  // Outside the editor nothing at all.
  ScriptedPrompter::instance().clear();
  w->MARC_EDIT_ReturnBrowse();
  w->MARC_EDIT_PasteMarc();
  EXPECT_TRUE(asked().isEmpty());
}

TEST_F(FieldClipboard, TheLinkedWindowsRecordIsPastedOnlyWhenThereIsOne) {
  ASSERT_TRUE(editOn(kThree));
  const QStringList before = allRows(w->editGrid());
  // No linked window: nothing.
  w->tbEditWindow_ButtonClick("MarcPaste");
  EXPECT_EQ(allRows(w->editGrid()), before);
  EXPECT_TRUE(asked().isEmpty());
}

}  // namespace
