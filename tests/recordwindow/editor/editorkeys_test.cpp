// Typing in the editor grid: where the cell editor opens, the caret, the
// guarded fields, the editor's keys, the record-number box. Offscreen, keys
// and clicks through the window system's path.

#include "editwindowfixture.h"

#include "marc/fixfield.h"
#include "marc/minoritykeys.h"

using namespace edittest;

namespace {

const marctest::Fields kBook = {{"001", "0000000001"},
                                {"200", "1 $a题名$fAuthor"},
                                {"920", "  $a123$bxyz"},
                                {"998", "  $aLocal"},
                                {"999", "  $aMore"}};

// Rows of kBook.
constexpr int k001 = FirstFieldRow, k200 = FirstFieldRow + 1, k920 = FirstFieldRow + 2,
              k998 = FirstFieldRow + 3, k999 = FirstFieldRow + 4;

using EditorKeys = EditWindowTest;

TEST_F(EditorKeys, TheGuardOfSubfieldAOf920) {
  ASSERT_TRUE(editOn(kBook));
  QGuiApplication::clipboard()->setText("before");
  struct Case {
    const char *what;
    int caret;  // in "$a123$bxyz"
    std::function<void(EditWindowTest &)> keys;
    const char *cell;
    const char *clipboard;
  };
  const Case cases[] = {
      {"a letter in $a", 3, [](EditWindowTest &t) { t.type("q"); }, "$a123$bxyz", "before"},
      {"Delete in $a", 3, [](EditWindowTest &t) { t.key(Qt::Key_Delete); }, "$a123$bxyz",
       "before"},
      {"Backspace in $a", 3, [](EditWindowTest &t) { t.key(Qt::Key_Backspace); }, "$a123$bxyz",
       "before"},
      {"F4 in $a", 3, [](EditWindowTest &t) { t.key(Qt::Key_F4); }, "$a123$bxyz", "before"},
      {"Ctrl+1 in $a inserts phrase 1", 3,
       [](EditWindowTest &t) { t.key(Qt::Key_1, Qt::ControlModifier); }, "$a1$xP123$bxyz",
       "before"},
      {"a letter in $b", 8, [](EditWindowTest &t) { t.type("q"); }, "$a123$bxqyz", "before"},
      {"F4 in $b copies it", 8, [](EditWindowTest &t) { t.key(Qt::Key_F4); }, "$a123$bxyz",
       "xyz"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    w->editGrid().subSetGridData(k920, d("$a123$bxyz"));
    OGridCellEdit *e = enter(k920, ColData);
    ASSERT_TRUE(e);
    e->setCursorPosition(c.caret);
    c.keys(*this);
    EXPECT_EQ(cell(k920), c.cell);
    EXPECT_EQ(editorText(), c.cell);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
    enter(k200, ColData);
  }
}

TEST_F(EditorKeys, AnEmpty099TakesNoFunctionKey) {
  marctest::Fields f = kBook;
  f.insert(f.begin() + 1, {"099", "  "});
  ASSERT_TRUE(editOn(f));
  const int row = FirstFieldRow + 1;
  ASSERT_EQ(w->editGrid().varGetGridTag(row), "099");
  QGuiApplication::clipboard()->setText("before");
  g_intStatusId = 0;
  g_strStatusText = "0000000001";
  ASSERT_TRUE(enter(row, ColData));
  ASSERT_EQ(editorText(), "");
  for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7,
                    Qt::Key_F9, Qt::Key_F11, Qt::Key_F12})
    key(k);
  EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  // Typing is not refused in an empty 099.
  type("x");
  EXPECT_EQ(cell(row), "x");
}

TEST_F(EditorKeys, ClicksOpenTheEditorWhereItMayOpenWithTheCaretAfterTheCode) {
  ASSERT_TRUE(editOn(kBook));
  struct Case {
    const char *what;
    int row, col;
    bool opens;
    int caret;
  };
  const Case cases[] = {
      {"the leader's tag cell", LeaderRow, ColTag, false, 0},
      {"the leader's indicator cell", LeaderRow, ColInd, false, 0},
      {"998 data", k998, ColData, false, 0},
      {"998 tag", k998, ColTag, false, 0},
      {"999 indicators", k999, ColInd, false, 0},
      {"200 data", k200, ColData, true, 2},
      {"200 tag", k200, ColTag, true, 0},
      {"200 indicators", k200, ColInd, true, 0},
      {"920 data", k920, ColData, true, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Start from a cell that has no editor.
    enter(k998, ColData);
    ASSERT_FALSE(editor());
    click(c.row, c.col);
    OGridCellEdit *e = editor();
    EXPECT_EQ(e != nullptr, c.opens);
    if (e && c.opens) {
      EXPECT_EQ(e->row(), c.row);
      EXPECT_EQ(e->col(), c.col);
      EXPECT_EQ(e->cursorPosition(), c.caret);
      EXPECT_FALSE(e->hasSelectedText());
    }
  }
  // The delimiter shows as its mark in the editor too; the cell keeps it.
  click(k200, ColData);
  ASSERT_TRUE(editor() && editor()->lineEdit());
  EXPECT_EQ(editor()->lineEdit()->text(), u8("▼a题名▼fAuthor"));
  EXPECT_EQ(editorText(), u8("$a题名$fAuthor"));
}

TEST_F(EditorKeys, BrowsingShowsTheTextButChangesNothing) {
  ASSERT_TRUE(editOn(kBook));
  w->MARC_EDIT_ReturnBrowse();
  ASSERT_EQ(w->m_iEditMode, 0);
  OGridCellEdit *e = enter(k200, ColData);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->isReadOnly());
  EXPECT_EQ(e->cursorPosition(), 2);
  type("q");
  key(Qt::Key_Delete);
  key(Qt::Key_Backspace);
  QGuiApplication::clipboard()->setText("xx");
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(cell(k200), u8("$a题名$fAuthor"));
  // F4 still selects and copies the subfield.
  key(Qt::Key_F4);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u8("题名"));
}

}  // namespace
