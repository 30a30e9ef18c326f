// Typing in the editor grid: where the cell editor opens, the caret, the
// guarded fields, the editor's keys, the record-number box. Offscreen, keys
// and clicks through the window system's path.

#include "editwindowfixture.h"
#include "printing/core/printqueue.h"

#include <QScrollBar>

#include "common/ui/unichar.h"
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
      {"Delete in $a", 3, [](EditWindowTest &t) { t.key(Qt::Key_Delete); }, "$a123$bxyz", "before"},
      {"Backspace in $a", 3, [](EditWindowTest &t) { t.key(Qt::Key_Backspace); }, "$a123$bxyz",
       "before"},
      {"F4 in $a", 3, [](EditWindowTest &t) { t.key(Qt::Key_F4); }, "$a123$bxyz", "before"},
      {"Ctrl+1 in $a inserts phrase 1", 3,
       [](EditWindowTest &t) { t.key(Qt::Key_1, Qt::ControlModifier); }, "$a1$xP123$bxyz",
       "before"},
      {"a letter in $b", 8, [](EditWindowTest &t) { t.type("q"); }, "$a123$bxqyz", "before"},
      {"F4 in $b copies it", 8, [](EditWindowTest &t) { t.key(Qt::Key_F4); }, "$a123$bxyz", "xyz"},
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

namespace {

// The EditMode setting for one test (windows read it when they are made).
class EditModeScope {
 public:
  explicit EditModeScope(int mode) : m_old(orvelt::settings().value("EditMode")) {
    orvelt::settings().set("EditMode", mode);
  }
  ~EditModeScope() { orvelt::settings().set("EditMode", m_old); }

 private:
  QVariant m_old;
};

TEST_F(EditorKeys, SplitEditingShowsEachSubfieldOnALineAndJoinsThemOnLeaving) {
  EditModeScope mode(1);
  ASSERT_TRUE(editOn(kBook));
  OGridCellEdit *e = enter(k200, ColData);
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->textEdit());
  EXPECT_EQ(e->textEdit()->document()->blockCount(), 2);
  EXPECT_EQ(e->textEdit()->document()->findBlockByNumber(1).text(), u8("▼fAuthor"));
  EXPECT_EQ(cell(k200), u8("$a题名\r\n$fAuthor"));
  EXPECT_EQ(e->cursorPosition(), 0);
  // The backslash splits the subfield where the caret is: a line break and
  // a delimiter, the caret after them.
  e->setCursorPosition(3);
  type("\\");
  EXPECT_EQ(editorText(), u8("$a题\r\n$名\r\n$fAuthor"));
  EXPECT_EQ(editor()->cursorPosition(), 6);
  EXPECT_EQ(cell(k200), u8("$a题\r\n$名\r\n$fAuthor"));
  type("b");
  EXPECT_EQ(editorText(), u8("$a题\r\n$b名\r\n$fAuthor"));
  // Leaving the cell joins the lines again.
  enter(k920, ColData);
  EXPECT_EQ(cell(k200), u8("$a题$b名$fAuthor"));
  EXPECT_EQ(w->editGrid().strGetGridData(k200), d(u8("$a题$b名$fAuthor")));
}

TEST_F(EditorKeys, TheBackslashTypesADelimiterOnOneLine) {
  ASSERT_TRUE(editOn(kBook));
  OGridCellEdit *e = enter(k200, ColData);
  ASSERT_TRUE(e && e->lineEdit());
  e->setSelection(2, 2);  // 题名
  type("\\");
  EXPECT_EQ(cell(k200), u8("$a$$fAuthor"));
  EXPECT_EQ(editor()->cursorPosition(), 3);
  type("c");
  EXPECT_EQ(cell(k200), u8("$a$c$fAuthor"));
  // An empty data cell takes the delimiter alone.
  w->editGrid().subSetGridData(k920, QString());
  enter(k920, ColData);
  type("\\a");
  EXPECT_EQ(cell(k920), "$a");
}

TEST_F(EditorKeys, Tag099CannotBeTypedOverAnotherTag) {
  ASSERT_TRUE(editOn(kBook));
  OGridCellEdit *e = enter(k200, ColTag);
  ASSERT_TRUE(e);
  e->setSelection(0, 3);
  type("099");
  EXPECT_EQ(editorText(), "099");
  enter(k200, ColData);
  EXPECT_EQ(cell(k200, ColTag), "200");
  // Another tag is taken, and the name follows it.
  e = enter(k200, ColTag);
  e->setSelection(0, 3);
  type("300");
  enter(k200, ColData);
  EXPECT_EQ(cell(k200, ColTag), "300");
  EXPECT_EQ(w->vsfBM->textMatrix(k200, ColName), strFieldName("300", w->m_typCurMarc));
}

TEST_F(EditorKeys, ANewRowGetsTheSkeletonOfItsTag) {
  checktest::RulesScope rules;
  ASSERT_TRUE(editOn(kBook));
  enter(k001, ColData);
  w->tbEditWindow_ButtonClick("Insert");
  const int row = k001 + 1;
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->row(), row);
  EXPECT_EQ(editor()->col(), ColTag);
  type("210");
  enter(k200, ColData);
  EXPECT_EQ(cell(row, ColTag), "210");
  EXPECT_EQ(cell(row, ColInd), "  ");
  EXPECT_EQ(cell(row), "$a$c");
  EXPECT_EQ(w->vsfBM->textMatrix(row, ColName), u8("出版发行"));
  // A row with data keeps it.
  enter(row, ColTag);
  editor()->setSelection(0, 3);
  type("300");
  enter(k200, ColData);
  EXPECT_EQ(cell(row), "$a$c");
}

TEST_F(EditorKeys, AnyKeyInAFixedFieldOpensItsEditorUpAndDownMove) {
  FixFieldScope defs(0, {"100", "HDR"});
  const marctest::Fields f = {
      {"001", "0000000001"}, {"100", "  $a20240101d2024    em y0chiy50      ea"}, {"200", "1 $aT"}};
  ASSERT_TRUE(editOn(f));
  const int row = FirstFieldRow + 1;
  QStringList opened;
  auto &aids = orvelt::recordwindow::recordWindowHooks().editorAids;
  QString answer = "";
  aids.cnFixFieldInput = [&](frmMarcBrowse &, int type) {
    opened << QStringLiteral("%1 %2 %3").arg(type).arg(g_strCurFieldTag, dollars(g_strEditBuffer));
    g_strEditBuffer = answer;
  };
  OGridCellEdit *e = enter(row, ColData);
  ASSERT_TRUE(e);
  // A letter opens the editor with blanks as "#"; the key is spent on it.
  answer = d("$a20240101d2024####em#y0chiy50######ea");
  e->setCursorPosition(5);
  type("x");
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], u8("0 100 $a20240101d2024####em#y0chiy50######ea"));
  EXPECT_EQ(cell(row), "$a20240101d2024    em y0chiy50      ea");
  EXPECT_EQ(editorText(), "$a20240101d2024    em y0chiy50      ea");
  // The editor's result, blanks back.
  answer = d("$a20250202d2025####em#y0chiy50######ea");
  key(Qt::Key_F8);
  EXPECT_EQ(cell(row), "$a20250202d2025    em y0chiy50      ea");
  // Cancelled: the cell as it was.
  answer.clear();
  key(Qt::Key_Delete);
  EXPECT_EQ(cell(row), "$a20250202d2025    em y0chiy50      ea");
  EXPECT_EQ(opened.size(), 3);
  // Up and Down go to the neighbouring rows.
  key(Qt::Key_Down);
  EXPECT_EQ(w->vsfBM->row(), row + 1);
  key(Qt::Key_Up);
  EXPECT_EQ(w->vsfBM->row(), row);
  EXPECT_EQ(opened.size(), 3);
  // The leader row's fixed field is the header, HDR.
  click(LeaderRow, ColData);
  ASSERT_TRUE(editor());
  type("q");
  ASSERT_EQ(opened.size(), 4);
  EXPECT_TRUE(opened[3].startsWith("0 HDR "));
  // Outside the data column the key is typed as usual.
  enter(row, ColInd);
  type("1");
  EXPECT_EQ(opened.size(), 4);
}

TEST_F(EditorKeys, TheUsmarcFixedFieldEditorGetsTheRecordTypeAndDocumentGroup) {
  FixFieldScope defs(1, {"008"});
  const marctest::Fields f = {{"001", "0000000001"},
                              {"008", "240101s2024    nyu           000 0 eng d"},
                              {"245", "10$aTitle"}};
  ASSERT_TRUE(editOn(f, "U"));
  w->editGrid().subSetGridData(LeaderRow, "00000cam a2200000 a 4500");
  QStringList opened;
  orvelt::recordwindow::recordWindowHooks().editorAids.usFixFieldInput =
      [&](frmMarcBrowse &, int type, int docGroup, const QString &recType) {
        opened
            << QStringLiteral("%1 %2 %3 %4").arg(type).arg(docGroup).arg(recType, g_strCurFieldTag);
        g_strEditBuffer.clear();
      };
  ASSERT_TRUE(enter(FirstFieldRow + 1, ColData));
  type("x");
  EXPECT_EQ(opened, QStringList{"1 0 am 008"});
}

TEST_F(EditorKeys, F2WritesThePinyinSubfield) {
  struct Case {
    const char *what;
    const char *data;
    int caret;
    int pyMode;
    const char *result;
    bool asked;
  };
  const Case cases[] = {
      {"after $a, as $A", "$a中国$fAuthor", 3, 0, "$a中国$AZhong Guo$fAuthor", true},
      {"an existing $A replaced", "$a中国$AOld$fAuthor", 3, 0, "$a中国$AZhong Guo$fAuthor", true},
      {"PyMode 1 writes $9", "$a中国$fAuthor", 3, 1, "$a中国$9Zhong Guo$fAuthor", true},
      {"$f as $F", "$a中国$fAuthor", 6, 0, "$a中国$fAuthor$FZhong Guo", true},
      {"no delimiter before the text", "中国", 1, 0, "中国", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QVariant old = orvelt::settings().value("PyMode");
    orvelt::settings().set("PyMode", c.pyMode);
    calls.clear();
    ASSERT_TRUE(editOn({{"001", "0000000001"}, {"200", QString("1 ") + u8(c.data)}}));
    OGridCellEdit *e = enter(k200, ColData);
    ASSERT_TRUE(e);
    e->setCursorPosition(c.caret);
    key(Qt::Key_F2);
    EXPECT_EQ(cell(k200), u8(c.result));
    EXPECT_EQ(!calls.isEmpty(), c.asked);
    if (c.asked) {
      EXPECT_EQ(editor()->cursorPosition(), int(u8(c.result).indexOf(" Guo") + 4));
    }
    orvelt::settings().set("PyMode", old);
    w->close();
  }
}

TEST_F(EditorKeys, F2AndTheMinorityKeysDoNothingInUsmarc) {
  const QString layout = strActiveKeyboardLayout();
  subSetActiveKeyboardLayout("00000850");
  ASSERT_TRUE(editOn({{"001", "0000000001"}, {"245", "10$aTitle"}}, "U"));
  OGridCellEdit *e = enter(k200, ColData);
  ASSERT_TRUE(e);
  e->setCursorPosition(3);
  key(Qt::Key_F2);
  type("b");
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(cell(k200), "$aTbitle");
  w->close();
  // In CNMARC the Mongolian key map types its character, once.
  ASSERT_TRUE(editOn({{"001", "0000000001"}, {"200", "1 $aTitle"}}));
  e = enter(k200, ColData);
  e->setCursorPosition(3);
  type("a");
  EXPECT_EQ(cell(k200), QString("$aT") + QChar(0x1820) + "itle");
  EXPECT_EQ(editor()->cursorPosition(), 4);
  subSetActiveKeyboardLayout(layout);
}

TEST_F(EditorKeys, TheFunctionKeysReachTheirCommands) {
  ASSERT_TRUE(editOn(kBook));
  g_intStatusId = 0;
  struct Case {
    Qt::Key key;
    const char *call;
  };
  const Case cases[] = {
      {Qt::Key_F3, "F3 200 2"},        {Qt::Key_F5, "F5"},
      {Qt::Key_F6, "F6 0000000001"},   {Qt::Key_F7, "F7"},
      {Qt::Key_F11, "F11 200"},        {Qt::Key_F12, "F12 200"},
      {Qt::Key_F9, "tc \u9898\u540d"}, {Qt::Key_F10, "sc \u9898\u540d"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    calls.clear();
    w->editGrid().subSetGridData(k200, d(u8("$a题名$fAuthor")));
    OGridCellEdit *e = enter(k200, ColData);
    ASSERT_TRUE(e);
    e->setCursorPosition(3);
    key(c.key);
    EXPECT_EQ(calls, QStringList{u8(c.call)});
  }
  // F9 and F10 replace the subfield, the caret where it began.
  EXPECT_EQ(cell(k200), u8("$a国国$fAuthor"));
  EXPECT_EQ(editor()->cursorPosition(), 2);
  // F6 adds nothing for a record without the main window's number.
  calls.clear();
  enter(k200, ColData);
  g_strStatusText.clear();
  key(Qt::Key_F6);
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(EditorKeys, F6WithoutARecordNumberAddsNothing) {
  typMarcRecord r = wholeRecord(MarcKindFile, kBook);
  w = open({r}, 0, u8("【MARC】文件"), 2);
  ASSERT_TRUE(w);
  if (w->m_iEditMode != 1) w->MARC_BROWSE_Edit();
  enter(k200, ColData);
  key(Qt::Key_F6);
  EXPECT_TRUE(calls.isEmpty());
}

// F6 with the program's own aids: the shown record joins the card queue
// as the main window's 添加到序列 adds it, without a "not built" message;
// F5 goes to the window's holdings panel.
TEST_F(EditorKeys, F5AndF6QueueWithTheProgramsOwnAids) {
  ASSERT_TRUE(editOn(kBook));
  auto &aids = orvelt::recordwindow::recordWindowHooks().editorAids;
  const orvelt::recordwindow::EditorAids shipped = orvelt::recordwindow::defaultEditorAids();
  aids.addToCardQueue = shipped.addToCardQueue;
  aids.holdingsToPrintQueue = shipped.holdingsToPrintQueue;
  QStringList panel;
  orvelt::recordwindow::recordWindowHooks().holdingsToPrintQueue = [&](frmMarcBrowse &) {
    panel << "F5";
  };
  orvelt::printing::printQueues().clear();
  ScriptedPrompter::instance().clear();
  enter(k200, ColData);
  g_intStatusId = 0;
  g_strStatusText = QStringLiteral("0000000001");
  key(Qt::Key_F6);
  key(Qt::Key_F5);
  const auto &cards = orvelt::printing::printQueues().lvPrintQueue[1];
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(cards[0].strText, "0000000001");
  EXPECT_TRUE(g_blnQueueDirty[1]);
  EXPECT_EQ(panel, QStringList{"F5"});
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
  orvelt::printing::printQueues().clear();
  g_blnQueueDirty = {false, false};
}

TEST_F(EditorKeys, F8EditsTheTextInTheSpecialCharacterWindow) {
  ASSERT_TRUE(editOn(kBook));
  int shownAt = -1;
  orvelt::ui::setUniCharDialog([&](QWidget *) {
    shownAt = g_intUniCharSelStart;
    g_strUniCharText.insert(g_intUniCharSelStart, u8("é"));
    g_intUniCharSelStart += 1;
  });
  OGridCellEdit *e = enter(k200, ColData);
  e->setCursorPosition(4);
  key(Qt::Key_F8);
  orvelt::ui::setUniCharDialog(nullptr);
  EXPECT_EQ(shownAt, 4);
  EXPECT_EQ(cell(k200), u8("$a题名é$fAuthor"));
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->cursorPosition(), 5);
}

TEST_F(EditorKeys, F1ShowsAndHidesTheFieldHint) {
  ASSERT_TRUE(editOn(kBook));
  bool visible = false;
  auto &aids = orvelt::recordwindow::recordWindowHooks().editorAids;
  aids.fieldHintVisible = [&](frmMarcBrowse &) { return visible; };
  aids.showFieldHint = [&](frmMarcBrowse &, int format, const QString &tag) {
    visible = true;
    calls << QStringLiteral("hint %1 %2").arg(format).arg(tag);
  };
  aids.hideFieldHint = [&](frmMarcBrowse &) {
    visible = false;
    calls << "hide";
  };
  enter(k200, ColTag);
  key(Qt::Key_F1);
  EXPECT_EQ(calls, QStringList{"hint 0 200"});
  // While it is shown, entering a cell shows that field's hint.
  enter(k920, ColTag);
  key(Qt::Key_F1);
  EXPECT_EQ(calls, (QStringList{"hint 0 200", "hint 0 920", "hide"}));
}

TEST_F(EditorKeys, TheRecordNumberBoxHoldsPositionsToTheList) {
  QVector<typMarcRecord> entries;
  for (int i = 0; i < 20; ++i) {
    typMarcRecord r =
        wholeRecord(MarcKindFile, {{"001", QString::number(i + 1)}, {"200", "1 $aT"}});
    entries << r;
  }
  w = open(entries, 0, u8("【MARC】文件"), 2);
  ASSERT_TRUE(w);
  w->MARC_BROWSE_Edit();
  struct Case {
    const char *typed;
    int shown;
  };
  for (const Case &c : {Case{"0", 1}, Case{"99999", 20}, Case{"7", 7}}) {
    SCOPED_TRACE(c.typed);
    w->txtPointerEdit->setText(c.typed);
    QTest::keyClick(w->txtPointerEdit, Qt::Key_Return);
    EXPECT_EQ(w->txtPointerEdit->text(), QString::number(c.shown));
    EXPECT_EQ(w->m_iCurMarc, c.shown - 1);
  }
  // Letters are not taken.
  QTest::keyClick(w->txtPointerEdit, Qt::Key_X);
  EXPECT_EQ(w->txtPointerEdit->text(), "7");
}

// A window taken down while a cell is being edited, inside the main window
// or as a window of its own (hidden as it goes): the edit ends after the
// window's own part is gone, and reaches none of its handlers.
TEST_F(EditorKeys, AWindowDeletedWhileACellIsEditedGoesQuietly) {
  QMdiArea *area = main->area;
  for (int mode : {0, 1}) {
    for (bool own : {false, true}) {
      SCOPED_TRACE(QStringLiteral("EditMode %1, own window %2").arg(mode).arg(own).toStdString());
      EditModeScope scope(mode);
      main->area = own ? nullptr : area;
      ASSERT_TRUE(editOn(kBook));
      main->area = area;
      EXPECT_EQ(w->isWindow(), own);
      w->activateWindow();
      OGridCellEdit *e = enter(k200, ColData);
      ASSERT_TRUE(e);
      e->widget()->setFocus();
      type("x");
      QPointer<frmMarcBrowse> gone = w;
      w->m_bModified = false;
      delete w->outerWindow();
      EXPECT_FALSE(gone);
      w = nullptr;
    }
  }
}

// The editor as a cataloguer sees it: editing, the edit toolbar, a 200 field
// open in the editor of several lines, one subfield a line with the
// delimiter drawn as its mark. Set ORVELT_SCREENSHOT_DIR to keep the picture
// (editor.png; under Xvfb, QT_QPA_PLATFORM=xcb).
TEST_F(EditorKeys, TheEditorAsShownWithAMultiLineCellEditor) {
  EditModeScope mode(1);
  const marctest::Fields f = {
      {"001", "0000000001"},
      {"010", "  $a978-7-5013-0001-1$dCNY38.00"},
      {"101", "0 $achi"},
      {"200", u8("1 $a图书馆学基础$AT u Shu Guan Xue Ji Chu$e第三版$f王某主编")},
      {"210", u8("  $a北京$c图书馆出版社$d2024")},
      {"606", u8("0 $a图书馆学$j教材")},
      {"690", "  $aG250$v5"},
      {"701", u8(" 0$a王某$4主编")}};
  ASSERT_TRUE(editOn(f));
  main->window.resize(1100, 700);
  if (auto *sub = qobject_cast<QMdiSubWindow *>(w->outerWindow())) sub->showMaximized();
  QApplication::processEvents();
  const int row = FirstFieldRow + 3;
  OGridCellEdit *e = enter(row, ColData);
  ASSERT_TRUE(e && e->textEdit());
  e->setCursorPosition(4);
  QApplication::processEvents();
  EXPECT_TRUE(w->tbEditWindow->isVisible());
  EXPECT_FALSE(w->tbBrowseWindow->isVisible());
  EXPECT_EQ(e->textEdit()->document()->blockCount(), 4);
  // The delimiter is drawn as its mark, in the cell and in the editor.
  EXPECT_TRUE(e->textEdit()->toPlainText().startsWith(QChar(orvelt::editor::kDelimiterMark)));
  EXPECT_FALSE(e->textEdit()->toPlainText().contains(QChar(MarcSubfieldDelim)));
  // The row and its editor are as tall as the lines, and the tag and
  // indicators stay in sight beside the data.
  const int lines = 4 * e->widget()->fontMetrics().lineSpacing();
  EXPECT_GE(w->vsfBM->verticalHeader()->sectionSize(row - 1), lines);
  EXPECT_GE(e->widget()->height(), lines);
  EXPECT_EQ(w->vsfBM->horizontalScrollBar()->value(), 0);
  EXPECT_GE(w->vsfBM->columnViewportPosition(ColTag - 1), 0);
  const QPixmap shot = main->window.grab();
  EXPECT_FALSE(shot.isNull());
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/editor.png")));
  }
}

}  // namespace
