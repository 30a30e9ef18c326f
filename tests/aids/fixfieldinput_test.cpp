// The two fixed-field editors driven as a cataloguer drives them: keys in
// the position boxes, clicks in the code list, the subfield and layout
// switch, the whole-field box typed into, Esc from any control, and the
// dialog inside a small screen.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include "aids/frmfixfieldinput.h"
#include "aidstest.h"
#include "common/windowglobals.h"
#include "fixfieldtest.h"
#include "support/whenmodal.h"

using namespace aidstest;
using namespace fixfieldtest;
using orvelt::test::whenModalShown;

namespace {

// Drives the two fixed-field dialogs through real key and mouse events and checks what they leave
// behind. A test puts the tag in g_strCurFieldTag and the value in g_strEditBuffer, registers a
// body with whenModalShown, then makes the subShow call, which runs the body while the dialog is
// open. The body therefore has to be registered first and has to close the dialog itself. The
// answer comes back in g_strEditBuffer, empty after a cancel. Both globals are shared with the
// rest of the program, so the fixture saves and restores them.
class FixFieldInput : public AidsHome {
 protected:
  void SetUp() override {
    AidsHome::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be asked
    // for here.
    if (HasFatalFailure()) return;
    oldTag = g_strCurFieldTag;
    oldText = g_strEditBuffer;
  }
  void TearDown() override {
    g_strCurFieldTag = oldTag;
    g_strEditBuffer = oldText;
    AidsHome::TearDown();
  }
  // The dialog must open inside the screen.
  static void expectInsideScreen(QWidget *dialog) {
    const QRect screen = dialog->screen()->availableGeometry();
    // frameGeometry counts the title bar and borders too, and contains() needs all four edges
    // inside the area.
    EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
  }
  // Shown and active, its first box holding the focus.
  static void activeNow(QWidget *dialog) {
    // Focus moves only in the active window, so the hasFocus checks and the keys sent afterwards
    // depend on this.
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
  }
  // Counts the boxes not hidden within the dialog. The dialog holds more boxes than a field may
  // need, so txtFrame.size() would not do; a box merely scrolled out of sight still counts.
  static int visibleRows(FixFieldInputBase *dlg) {
    int n = 0;
    for (QLineEdit *box : dlg->txtFrame) n += box->isVisibleTo(dlg) ? 1 : 0;
    return n;
  }
  static void clickEntry(QListWidget *list, int row) {
    QListWidgetItem *item = list->item(row);
    ASSERT_TRUE(item);
    // An item view takes its mouse events on the viewport, and visualItemRect is in the viewport's
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(item).center());
  }
  // Empties the box by keys, as a user would, so that the dialog sees each edit. End comes first
  // because Backspace deletes only to the left of the cursor.
  static void retype(QLineEdit *box, const QString &text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    while (!box->text().isEmpty()) QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
  }
  QString oldTag, oldText;
};

TEST_F(FixFieldInput, CnmarcOn100ByItsKeysAndCodes) {
  g_strCurFieldTag = "100";
  const QString value = d("$a20240101d2024####em#y0chiy50######ea");
  g_strEditBuffer = value;
  // Set inside the body and checked after the call; without it a dialog that never opened would
  // pass with none of its checks run.
  bool ran = false;
  whenModalShown<frmCNFixFieldInput>([&](frmCNFixFieldInput *dlg) {
    activeNow(dlg);
    ran = true;
    EXPECT_EQ(dlg->windowTitle(), u8("通用处理数据（100字段）"));
    EXPECT_FALSE(dlg->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(dlg->cmdOK->text(), u8("确定(&O)"));
    EXPECT_EQ(dlg->cmdCancel->text(), u8("取消(&C)"));
    EXPECT_EQ(dlg->cmdSelect->text(), u8("选择(&L)"));
    // A default or auto-default button would be clicked by Enter in a box, where Enter has to move
    // to the next position.
    for (QPushButton *b : {dlg->cmdOK, dlg->cmdCancel, dlg->cmdSelect, dlg->cmdSubField})
      EXPECT_FALSE(b->isDefault() || b->autoDefault());
    EXPECT_FALSE(dlg->cmdSubField->isVisible());
    EXPECT_FALSE(dlg->lblDocType->isVisible());
    EXPECT_EQ(dlg->txtFieldContent->text(), value);
    EXPECT_TRUE(QFontInfo(dlg->txtFieldContent->font()).fixedPitch());
    EXPECT_EQ(QFontInfo(dlg->txtFieldContent->font()).pointSize(), 12);
    EXPECT_GE(dlg->txtFrame.size(), 22);
    EXPECT_EQ(visibleRows(dlg), 14);
    EXPECT_EQ(dlg->lblFrameTitle[0]->text(), u8("入档日期"));
    EXPECT_EQ(dlg->txtFrame[0]->text(), "20240101");
    EXPECT_EQ(dlg->txtFrame[0]->maxLength(), 8);
    EXPECT_EQ(dlg->txtFrame[0]->width(), 9 * 8);  // (8 + 1) x 120 twips
    // One character more than the position holds, at 8 pixels each (120 twips at 15 to the pixel):
    // (1 + 1) x 8 = 16.
    EXPECT_EQ(dlg->txtFrame[1]->width(), 2 * 8);
    EXPECT_EQ(dlg->lblPointer->text(), ">");
    // Rows one under another, each its box's height further down.
    EXPECT_EQ(dlg->txtFrame[1]->y(), dlg->txtFrame[0]->y() + dlg->txtFrame[0]->height());
    expectInsideScreen(dlg);

    // Position 0 has no codes: nothing to select.
    EXPECT_EQ(dlg->lstEntry->count(), 0);
    EXPECT_FALSE(dlg->cmdSelect->isEnabled());
    // Enter to the next box: its codes, the first highlighted, Select off.
    QTest::keyClick(dlg->txtFrame[0], Qt::Key_Return);
    EXPECT_TRUE(dlg->txtFrame[1]->hasFocus());
    EXPECT_EQ(dlg->edit().currentPosition(), 1);
    // The pointer is centred on the current box, so it must have moved down with the focus.
    EXPECT_EQ(dlg->lblPointer->y() + dlg->lblPointer->height() / 2,
              dlg->txtFrame[1]->y() + dlg->txtFrame[1]->height() / 2);
    ASSERT_GT(dlg->lstEntry->count(), 5);
    EXPECT_EQ(dlg->lstEntry->item(0)->text(), u8("a  现刊连续出版物"));
    EXPECT_EQ(dlg->lstEntry->currentRow(), 0);
    // The highlight set on entering a position is not a choice; only a click on an entry enables
    // the button.
    EXPECT_FALSE(dlg->cmdSelect->isEnabled());
    // A click enables Select; Select puts the code in.
    clickEntry(dlg->lstEntry, 6);
    EXPECT_TRUE(dlg->cmdSelect->isEnabled());
    QTest::mouseClick(dlg->cmdSelect, Qt::LeftButton);
    EXPECT_EQ(dlg->txtFrame[1]->text(), "g");
    EXPECT_EQ(dlg->txtFieldContent->text(), d("$a20240101g2024####em#y0chiy50######ea"));
    // Shift+Enter and Down go on; a short value is padded when left.
    dlg->txtFrame[1]->setFocus();
    QTest::keyClick(dlg->txtFrame[1], Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(dlg->txtFrame[2]->hasFocus());
    retype(dlg->txtFrame[2], "19");
    QTest::keyClicks(dlg->txtFrame[2], "991");
    EXPECT_EQ(dlg->txtFrame[2]->text(), "1999");  // no more than four
    retype(dlg->txtFrame[2], "19");
    QTest::keyClick(dlg->txtFrame[2], Qt::Key_Down);
    EXPECT_TRUE(dlg->txtFrame[3]->hasFocus());
    // Leaving the box fills it with blanks up to its four characters, not with "#"; the blanks
    // stay in the final value.
    EXPECT_EQ(dlg->txtFrame[2]->text(), "19  ");
    // Up from the first goes to the last, Enter on the last to the first.
    dlg->txtFrame[0]->setFocus();
    QTest::keyClick(dlg->txtFrame[0], Qt::Key_Up);
    EXPECT_TRUE(dlg->txtFrame[13]->hasFocus());
    EXPECT_EQ(dlg->edit().currentPosition(), 13);
    // Key_Enter is the keypad's key, a different code from the Key_Return used above; both must
    // move on.
    QTest::keyClick(dlg->txtFrame[13], Qt::Key_Enter);
    EXPECT_TRUE(dlg->txtFrame[0]->hasFocus());
    // A double click selects at once (audience code, one character).
    for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Four Downs from position 0, each sent to whichever box holds the focus by then, end at
    // position 4.
    EXPECT_EQ(dlg->edit().currentPosition(), 4);
    QListWidgetItem *item = dlg->lstEntry->item(1);
    ASSERT_TRUE(item);
    const QPoint at = dlg->lstEntry->visualItemRect(item).center();
    QTest::mouseClick(dlg->lstEntry->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(dlg->lstEntry->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(dlg->txtFrame[4]->text(), "b");
    // By the OK button's access key while a box is being edited.
    retype(dlg->txtFrame[6], "k");
    // Box 6 still has the focus here, so accepting must take in its "k" although no key has left
    // the box.
    QTest::keyClick(dlg, Qt::Key_O, Qt::AltModifier);
  });
  subShowCNFixFieldInput(nullptr, 0);
  EXPECT_TRUE(ran);
  // After the date come "g" from the list, "19" padded to four, the untouched "####", "b" from the
  // double click, "m" kept and "k" typed; the rest is as it was given.
  EXPECT_EQ(g_strEditBuffer, d("$a20240101g19  ####bmky0chiy50######ea"));
}

TEST_F(FixFieldInput, CnmarcSubfieldsAndTheWholeFieldBox) {
  // Must be a named object that lives until the dialog has closed: its destructor puts the real
  // definitions back.
  DefsScope defs(0, cnTestDefs());
  g_strCurFieldTag = "T01";
  // Cut by length, not by the marks inside. Two characters are passed over as the mark, four go to
  // $a ("12$b"), two more are passed over ("56"), three go to $b ("7$c"), and the "9" is dropped.
  g_strEditBuffer = d("$x12$b567$c9");
  whenModalShown<frmCNFixFieldInput>([&](frmCNFixFieldInput *dlg) {
    activeNow(dlg);
    EXPECT_TRUE(dlg->cmdSubField->isVisible());
    EXPECT_EQ(dlg->cmdSubField->text(), "$a");
    EXPECT_EQ(visibleRows(dlg), 4);
    EXPECT_EQ(dlg->txtFrame[2]->text(), d("$"));
    QTest::mouseClick(dlg->cmdSubField, Qt::LeftButton);
    EXPECT_EQ(dlg->cmdSubField->text(), "$b");
    EXPECT_EQ(visibleRows(dlg), 3);
    EXPECT_EQ(dlg->txtFrame[0]->text(), "7");
    EXPECT_EQ(dlg->txtFrame[1]->text(), d("$"));
    EXPECT_EQ(dlg->txtFrame[2]->text(), "c");
    // The box left for the button wrote the normalised value.
    EXPECT_EQ(dlg->txtFieldContent->text(), d("$a12$b$b7$c"));
    // With two subfields the button goes round, so a second click is back at the first.
    QTest::mouseClick(dlg->cmdSubField, Qt::LeftButton);
    EXPECT_EQ(dlg->cmdSubField->text(), "$a");
    // Typed into: split again at once, the first subfield shown, a blank
    // as "#".
    QTest::mouseClick(dlg->cmdSubField, Qt::LeftButton);
    dlg->txtFieldContent->setFocus();
    dlg->txtFieldContent->setCursorPosition(3);
    QTest::keyClick(dlg->txtFieldContent, Qt::Key_Space);
    EXPECT_EQ(dlg->txtFieldContent->text(), d("$a1#2$b$b7$c"));
    // Splitting the value again must not throw the cursor to the end: typed at 3, it stands at 4.
    EXPECT_EQ(dlg->txtFieldContent->cursorPosition(), 4);
    EXPECT_EQ(dlg->cmdSubField->text(), "$a");
    EXPECT_EQ(dlg->txtFrame[1]->text(), "#");
    EXPECT_EQ(dlg->txtFrame[3]->text(), d("$"));
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
  });
  subShowCNFixFieldInput(nullptr, 0);
  // The typed text "$a1#2$b$b7$c" is cut by length again: "1#2$" for $a, "b$" passed over as the
  // mark, "b7$" for $b, and the last "c" dropped. The proper marks are then written in front of
  // each part.
  EXPECT_EQ(g_strEditBuffer, d("$a1#2$$bb7$"));
}

TEST_F(FixFieldInput, UsmarcOn008ItsLayoutsAndTheirTitles) {
  g_strCurFieldTag = "008";
  // Forty characters without subfield marks. The first five positions take 6 + 1 + 4 + 4 + 3 = 18,
  // so position 5 is the "a" at offset 18.
  const QString value = "240101c20249999nyuar#p#######0###a0eng#d";
  g_strEditBuffer = value;
  whenModalShown<frmUSFixFieldInput>([&](frmUSFixFieldInput *dlg) {
    activeNow(dlg);
    EXPECT_EQ(dlg->windowTitle(), u8("定长数据元素（008字段）"));
    EXPECT_EQ(dlg->lblDocTypeCaption->text(), u8("资料类型："));
    EXPECT_EQ(dlg->lblDocType->text(), u8("连续性资源"));
    EXPECT_EQ(dlg->cmdSubField->text(), u8("切换资料类型"));
    EXPECT_TRUE(dlg->cmdSubField->isVisible());
    EXPECT_GE(dlg->txtFrame.size(), 23);
    EXPECT_EQ(dlg->txtFieldContent->text(), value);
    EXPECT_EQ(dlg->lblFrameTitle[5]->text(), u8("出版频率"));
    EXPECT_EQ(dlg->txtFrame[5]->text(), "a");
    expectInsideScreen(dlg);
    // A code chosen, then the date typed and left: both reach the next
    // layout under its own names. The click in the list leaves the box and
    // the layout is shown again; the code still goes where the user was.
    dlg->txtFrame[5]->setFocus();
    ASSERT_GT(dlg->lstEntry->count(), 1);
    clickEntry(dlg->lstEntry, 0);
    EXPECT_EQ(dlg->edit().currentPosition(), 5);
    QTest::mouseClick(dlg->cmdSelect, Qt::LeftButton);
    // Read back from the box, so the test does not depend on which code the list has first.
    const QString chosen = dlg->txtFrame[5]->text();
    retype(dlg->txtFrame[0], "991231");
    QTest::keyClick(dlg->txtFrame[0], Qt::Key_Return);
    EXPECT_EQ(dlg->txtFieldContent->text(),
              "991231c20249999nyu" + chosen + "r#p#######0###a0eng#d");
    QTest::mouseClick(dlg->cmdSubField, Qt::LeftButton);
    // The layout after the opening one has index 4, so the dialog opened on index 3.
    EXPECT_EQ(dlg->lblDocType->text(), dlg->edit().definition().arrTitle[4]);
    EXPECT_EQ(dlg->txtFrame[0]->text(), "991231");
    EXPECT_EQ(dlg->txtFieldContent->text().mid(18, 1), chosen);
    // Round all seven layouts, back where it was.
    for (int i = 0; i < 6; ++i) QTest::mouseClick(dlg->cmdSubField, Qt::LeftButton);
    // One click before and six in the loop make seven: from index 3 through 4, 5, 6, 0, 1 and 2 to
    // 3 again.
    EXPECT_EQ(dlg->lblDocType->text(), u8("连续性资源"));
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
  });
  subShowUSFixFieldInput(nullptr, 1, 0, "as");
  EXPECT_EQ(g_strEditBuffer.size(), 40);
  EXPECT_TRUE(g_strEditBuffer.startsWith("991231c20249999nyu"));
}

TEST_F(FixFieldInput, UsmarcOn007ByItsCategory) {
  struct Case {
    const char *value;
    const char *title;
  };
  // The first character picks the layout; "f" and an empty value get the same title as "t".
  const Case cases[] = {{"cr#cn", "电子资源"},
                        {"ta", "文字资料"},
                        {"fb", "文字资料"},
                        {"", "文字资料"},
                        {"vf#cbaho", "录像"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    g_strCurFieldTag = "007";
    g_strEditBuffer = c.value;
    QString title;
    whenModalShown<frmUSFixFieldInput>([&](frmUSFixFieldInput *dlg) {
      activeNow(dlg);
      // Copied out while the dialog is open, because the comparison is made after it has closed.
      title = dlg->lblDocType->text();
      QTest::keyClick(dlg->txtFrame[0], Qt::Key_Escape);
    });
    subShowUSFixFieldInput(nullptr, 1, 0, "am");
    EXPECT_EQ(title, u8(c.title));
    EXPECT_EQ(g_strEditBuffer, "");
  }
}

TEST_F(FixFieldInput, EscFromEveryControlCancels) {
  g_strCurFieldTag = "HDR";
  for (const char *control : {"txtFieldContent", "lstEntry", "txtFrame1", "cmdOK"}) {
    SCOPED_TRACE(control);
    g_strEditBuffer = "00000nam";
    bool seen = false;
    whenModalShown<frmCNFixFieldInput>([&](frmCNFixFieldInput *dlg) {
      activeNow(dlg);
      auto *w = dlg->findChild<QWidget *>(control);
      ASSERT_TRUE(w);
      // Set only after the ASSERT, which leaves just this lambda; a control not found then shows
      // up as seen being false.
      seen = true;
      // An edit made just before Esc must be thrown away with the rest.
      if (auto *box = qobject_cast<QLineEdit *>(w)) QTest::keyClicks(box, "z");
      QTest::keyClick(w, Qt::Key_Escape);
      EXPECT_FALSE(dlg->isVisible());
      // Closes the dialog if Esc did not, so that the call below can return and the next control
      // gets its turn.
      if (dlg->isVisible()) dlg->reject();
    });
    subShowCNFixFieldInput(nullptr, 0);
    EXPECT_TRUE(seen);
    // Cancelling empties the buffer; it does not leave the value the dialog was opened with.
    EXPECT_EQ(g_strEditBuffer, "");
  }
}

// No body is registered here, so each call has to return by itself, with the same empty answer as
// a cancel.
TEST_F(FixFieldInput, ADefinitionGoneClosesWithNothing) {
  g_strCurFieldTag = "101";
  g_strEditBuffer = "abc";
  subShowCNFixFieldInput(nullptr, 0);
  EXPECT_EQ(g_strEditBuffer, "");
  g_strCurFieldTag = "007";
  g_strEditBuffer = "abc";
  subShowUSFixFieldInput(nullptr, 3, 0, "");
  EXPECT_EQ(g_strEditBuffer, "");
}

TEST_F(FixFieldInput, EveryPositionGetsItsRowInsideTheScreen) {
  // More positions than the CNMARC design's 22 rows.
  std::vector<Position> positions;
  // Lengths run 1, 2, 3 in turn and names alternate between short and long. The last position may
  // hold at most two characters, or the "zz" typed below would be padded and the value would end
  // in a blank; index 22, for one, gives 1 + 22 % 3 = 2.
  for (int i = 0; i < FixFieldMaxPositions; ++i)
    positions.push_back({i % 2 ? "第二个比较长的位置名称" : "位置", 1 + i % 3});
  DefsScope cn(0, {makeDef("T23", u8("二十三个位置"), "$a", {{"甲", positions}})});
  DefsScope us(
      1, {makeDef("T23", u8("二十三个位置"), "$a$b", {{"甲", positions}, {"乙", {{"x", 2}}}})});
  g_strCurFieldTag = "T23";
  for (int format : {0, 1}) {
    SCOPED_TRACE(format);
    g_strEditBuffer = QString();
    FixFieldInputBase *shown = nullptr;
    // Written against the common base so that both dialogs run the same checks; the captured
    // locals are still alive because the body runs inside the subShow call.
    auto body = [&](FixFieldInputBase *dlg) {
      activeNow(dlg);
      shown = dlg;
      EXPECT_EQ(visibleRows(dlg), FixFieldMaxPositions);
      expectInsideScreen(dlg);
      // The last row reached from the first by Up, scrolled into sight.
      QTest::keyClick(dlg->txtFrame[0], Qt::Key_Up);
      QLineEdit *last = dlg->txtFrame[FixFieldMaxPositions - 1];
      EXPECT_TRUE(last->hasFocus());
      // The box's rectangle in the viewport's coordinates; it has to be wholly inside, not just
      // partly in sight.
      const QRect inView(last->mapTo(dlg->fraFrames->viewport(), QPoint(0, 0)), last->size());
      EXPECT_TRUE(dlg->fraFrames->viewport()->rect().contains(inView));
      // The typed characters replace whatever the box holds, which could otherwise fill its
      // maximum length and block them.
      last->selectAll();
      QTest::keyClicks(last, "zz");
      QTest::keyClick(last, Qt::Key_O, Qt::AltModifier);
    };
    if (format == 0) {
      whenModalShown<frmCNFixFieldInput>(body);
      subShowCNFixFieldInput(nullptr, 0);
    } else {
      whenModalShown<frmUSFixFieldInput>(body);
      subShowUSFixFieldInput(nullptr, 1, 0, "");
    }
    // Only tested for null, as proof that the body ran; the dialog has closed by now, so it must
    // not be used.
    EXPECT_TRUE(shown);
    const int length = orvelt::aids::intPartLength(g_arrFixField[size_t(format)][0], 0);
    // An empty value comes back at full length. CNMARC adds two characters for the "$a" mark,
    // while USMARC gives the first layout's positions alone.
    EXPECT_EQ(g_strEditBuffer.size(), length + (format == 0 ? 2 : 0));
    EXPECT_TRUE(g_strEditBuffer.endsWith(u'z'));
  }
}

}  // namespace
