// Touching up the card face: selecting labels by their colours, moving them
// with the arrow keys, larger and smaller type, and the quick edit with what
// it writes into the composition state; and the quick-edit dialog itself.

#include <QKeyEvent>

#include "common/ui/unichar.h"
#include "printing/cardwindow.h"

using namespace orvelt::test;

namespace {

// Drives the card window with clicks, keys and buttons, then reads the outcome from the labels of
// the current page and from layout(), the composition state. Each window test opens a record
// first, and an edit's answer is prepared with quickEditAnswers before the double click that uses
// it. Laying the card out again then shows whether the edit reached the composition state or only
// the label. The dialog tests build frmCardModify themselves and read its answer from g_blnDlgOK
// and g_strDlgResult, globals that outlive the dialog.
class CardEdit : public CardWindowTest {
 protected:
  static bool selected(const CardLabel &l) { return l.blnSelected(); }
  // Lays the card out again as switching the compression twice does.
  void refresh() {
    // The second click restores the setting, so callers get a fresh layout with the compression
    // they started with.
    window()->chkCompress->click();
    window()->chkCompress->click();
  }
  CardLabel &body(int i) const { return page().lblBody[size_t(i)]; }
  int bodyLines() const { return window()->layout().m_iBodyLines; }
};

TEST_F(CardEdit, AClickSwapsALabelsColoursAndASecondClickSwapsThemBack) {
  open("cn-multivolume");
  CardLabel &title = page().lblTitle;
  ASSERT_EQ(title.lngBackColor, 0xFFFFFFu);
  ASSERT_EQ(title.lngForeColor, 0x80000012u);
  click(title);
  EXPECT_TRUE(selected(title));
  // The old back colour is now the fore colour. The starting pair was asserted first because the
  // second click has to bring back exactly those two values.
  EXPECT_EQ(title.lngForeColor, 0xFFFFFFu);
  click(title);
  EXPECT_FALSE(selected(title));
  EXPECT_EQ(title.lngBackColor, 0xFFFFFFu);
  EXPECT_EQ(title.lngForeColor, 0x80000012u);
  // Footers take clicks too; the outline label of a USMARC heading does not.
  click(page().lblFooter[0]);
  EXPECT_TRUE(selected(page().lblFooter[0]));
  open("us-chinese");
  // Without this check a hidden outline label would pass the test for the wrong reason.
  ASSERT_TRUE(page().lblOutLine.blnVisible);
  click(page().lblOutLine);
  EXPECT_FALSE(selected(page().lblOutLine));
}

TEST_F(CardEdit, TheArrowKeysMoveTheSelectedLabelsBy15Twips) {
  open("cn-multivolume");
  std::vector<CardLabel *> chosen = {&page().lblCallNo, &page().lblTitle, &body(0)};
  std::vector<QRect> before;
  for (CardLabel *l : chosen) before.push_back(l->rect);
  // The heading and the second body line stay unselected, to show that a key moves the selection
  // alone.
  const QRect heading = page().lblHeading.rect, second = body(1).rect;

  // Nothing selected: nothing moves.
  QTest::keyClick(window()->picCard, Qt::Key_Left);
  for (size_t i = 0; i < chosen.size(); ++i) EXPECT_EQ(chosen[i]->rect, before[i]);

  for (CardLabel *l : chosen) click(*l);
  QTest::keyClick(window()->picCard, Qt::Key_Left);
  QTest::keyClick(window()->picCard, Qt::Key_Left);
  for (size_t i = 0; i < chosen.size(); ++i)
    EXPECT_EQ(chosen[i]->rect, before[i].translated(-30, 0)) << chosen[i]->strName.toStdString();
  EXPECT_EQ(page().lblHeading.rect, heading);
  EXPECT_EQ(body(1).rect, second);

  // Every key reaches the window once, whichever control has the focus, and
  // goes on to that control.
  struct Key {
    Qt::Key key;
    QPoint by;
    int row;  // the list's current row afterwards
  } keys[] = {{Qt::Key_Down, {0, 15}, 2}, {Qt::Key_Up, {0, -15}, 1}, {Qt::Key_Right, {15, 0}, 1}};
  QTreeWidget *tree = window()->vsfCardType;
  // Starting on row 1 leaves room both ways: Down goes to row 2, Up returns to row 1, and Right
  // keeps the row.
  tree->setCurrentItem(tree->topLevelItem(1));
  for (const Key &k : keys) {
    // Read anew for each key because the moves add up. A key that reached the window twice would
    // show here as a shift of 30 twips instead of 15.
    const QRect was = chosen[0]->rect;
    QTest::keyClick(tree, k.key);
    EXPECT_EQ(chosen[0]->rect, was.translated(k.by)) << k.key;
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(k.row)) << k.key;
  }
}

TEST_F(CardEdit, TypeGrowsAndShrinksByTwoPointsWithinItsLimits) {
  // The limit applies to the size before the step, so a step may pass it: 15 grows to 17 and stays
  // there, while 16 does not grow at all. Downwards, 9 shrinks to 7 and stays, while 8 does not
  // shrink.
  struct Case {
    double start;
    bool enlarge;
    double once, twice;
  } cases[] = {{15, true, 17, 17}, {16, true, 16, 16}, {9, true, 11, 13},
               {9, false, 7, 7},   {8, false, 8, 8},   {13, false, 11, 9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << (c.enlarge ? " larger" : " smaller"));
    open("cn-multivolume");
    page().lblTitle.font.dblSize = c.start;
    click(page().lblTitle);
    QToolButton *b = c.enlarge ? window()->cmdEnlarge : window()->cmdShrink;
    b->click();
    EXPECT_EQ(page().lblTitle.font.dblSize, c.once);
    b->click();
    EXPECT_EQ(page().lblTitle.font.dblSize, c.twice);
    // The card is laid out again in the new size.
    const double lh = orvelt::printing::cardQFont(page().lblTitle.font).pixelSize();
    EXPECT_GE(page().lblTitle.rect.height(), lh);
    // The heading was not selected, so it keeps its 9 points.
    EXPECT_EQ(page().lblHeading.font.dblSize, 9);
  }
  // With nothing selected the buttons only refresh the card.
  open(threePageRecord());
  // One click on the page label turns to the second of three pages; the refreshes below must stay
  // there and not fall back to the first.
  click(page().lblPage[0]);
  const QStringList shown = pageLines(page());
  window()->cmdEnlarge->click();
  window()->cmdShrink->click();
  EXPECT_EQ(pageLines(page()), shown);
  EXPECT_EQ(page().lblPage[0].strText, "2/3");
}

TEST_F(CardEdit, CancellingTheQuickEditChangesNothing) {
  open("cn-multivolume");
  // A copy, because the live label is compared with it after the double click.
  const CardLabel title = page().lblTitle;
  const QString heading = window()->layout().m_strMainHeading;
  QString shown;
  quickEditAnswers(&shown, std::nullopt);
  // The globals keep the last dialog's answer. If cancelling did not clear g_blnDlgOK, "left over"
  // would be taken for the new text.
  g_blnDlgOK = true;  // another dialog confirmed just before
  g_strDlgResult = "left over";
  doubleClick(page().lblTitle);
  EXPECT_EQ(shown, title.strText);
  EXPECT_EQ(page().lblTitle.strText, title.strText);
  EXPECT_EQ(page().lblTitle.arrLines, title.arrLines);
  EXPECT_EQ(window()->layout().m_strMainHeading, heading);
  EXPECT_FALSE(g_blnDlgOK);
  // The double click's first press selected it, as a click does.
  EXPECT_TRUE(selected(page().lblTitle));
}

TEST_F(CardEdit, AnEditedHoldingsOrTracingLineSurvivesANewLayout) {
  open("cn-monograph");
  window()->layout().m_strHolding = "Stack: C0100231/3; C0100240 ";
  window()->ShowTypeCard(0);
  click(page().lblPage[0]);
  click(page().lblPage[0]);  // the last page holds the tracing and the holdings
  // The holdings take the last body line, and the tracing is edited on the line above it.
  CardLabel &holding = body(bodyLines() - 1);
  ASSERT_TRUE(holding.blnVisible);
  QString shown;
  quickEditAnswers(&shown, QStringLiteral("Stack: C0100231-C0100240"));
  doubleClick(holding);
  // The dialog is offered the composed text unchanged, down to the trailing blank.
  EXPECT_EQ(shown, "Stack: C0100231/3; C0100240 ");
  EXPECT_EQ(holding.arrLines, QStringList{"Stack: C0100231-C0100240"});
  EXPECT_EQ(window()->layout().m_strHolding, "Stack: C0100231-C0100240");

  CardLabel &tracing = body(bodyLines() - 2);
  quickEditAnswers(nullptr, u8("Ⅰ.改过的检索点"));
  doubleClick(tracing);
  // The edit of one line goes into both entries of m_arrTracing, so it holds whichever of them a
  // layout reads.
  EXPECT_EQ(window()->layout().m_arrTracing[0], u8("Ⅰ.改过的检索点"));
  EXPECT_EQ(window()->layout().m_arrTracing[1], u8("Ⅰ.改过的检索点"));

  // A single click, unlike refresh(), leaves the card in the other compression. The number of body
  // lines may differ there, so bodyLines() is asked again below instead of reusing the earlier
  // label references.
  window()->chkCompress->click();
  ASSERT_TRUE(body(bodyLines() - 1).blnVisible);
  EXPECT_EQ(body(bodyLines() - 1).strText, "Stack: C0100231-C0100240");
  EXPECT_EQ(body(bodyLines() - 2).strText, u8("Ⅰ.改过的检索点"));
}

TEST_F(CardEdit, AnEditedMainHeadingLastsUntilTheTextIsComposedAgain) {
  // Set before open(), which composes the heading text.
  cardParams().cardBase.g_intCardPrintPinyin = 1;  // the main card shows the title pinyin
  open("cn-monograph");
  ASSERT_EQ(page().lblHeading.strText, "shen ru li jie ji suan ji xi tong");
  quickEditAnswers(nullptr, QStringLiteral("shen ru li jie"));
  doubleClick(page().lblHeading);
  EXPECT_EQ(page().lblHeading.arrLines, QStringList{"shen ru li jie"});
  // Another card kind and back: the edit is still there.
  window()->layout().m_strAddedHeading = u8("深入理解计算机系统");
  window()->ShowTypeCard(1);
  EXPECT_EQ(page().lblHeading.strText, u8("深入理解计算机系统"));
  window()->ShowTypeCard(0);
  EXPECT_EQ(page().lblHeading.strText, "shen ru li jie");
  // A card window composes the text anew.
  open("cn-monograph");
  EXPECT_EQ(page().lblHeading.strText, "shen ru li jie ji suan ji xi tong");

  // The heading of an added-entry card is the card's heading.
  window()->ShowTypeCard(3);
  window()->layout().m_strAddedHeading = u8("计算机系统");
  // An assigned heading reaches the label only through a layout, hence the second call with the
  // same card kind.
  window()->ShowTypeCard(3);
  quickEditAnswers(nullptr, u8("计算机体系结构"));
  doubleClick(page().lblHeading);
  // The same label writes to a different place by card kind: here to the added heading, while the
  // main card's edit above was kept apart from it.
  EXPECT_EQ(window()->layout().m_strAddedHeading, u8("计算机体系结构"));
  refresh();
  EXPECT_EQ(page().lblHeading.strText, u8("计算机体系结构"));
}

TEST_F(CardEdit, AHeadingConfirmedOrEditedIsLaidOutAgainAsShown) {
  struct Case {
    const char *fixture;
    const char *typed;  // nullptr: confirmed as shown
  } cases[] = {{"cn-monograph", nullptr},
               {"cn-monograph", "  深入理解计算机系统 : 第三版"},
               {"us-chinese", nullptr},
               {"us-chinese", "an edited tail"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + (c.typed ? c.typed : "as shown"));
    open(c.fixture);
    // Read before the edit. In the us-chinese cases the outline label holds a part of the heading
    // that is not being edited, so a new layout must neither lose it nor repeat it in the title.
    const QString outline = page().lblOutLine.strText, title = page().lblTitle.strText;
    const QString typed = c.typed ? u8(c.typed) : title;
    // With nullptr the answer is the title as it stands, so a plain confirmation must not alter
    // the card. The typed title with leading blanks checks that they are not trimmed.
    quickEditAnswers(nullptr, typed);
    doubleClick(page().lblTitle);
    EXPECT_EQ(page().lblTitle.strText, typed);
    refresh();
    EXPECT_EQ(page().lblTitle.strText, typed);
    EXPECT_EQ(page().lblOutLine.strText, outline);
  }
}

TEST_F(CardEdit, OtherLabelsKeepAnEditUntilTheLayoutFillsThemAgain) {
  open("cn-monograph");
  // An ordinary body line keeps its text for this card kind.
  quickEditAnswers(nullptr, u8("  北京 : 机械工业出版社, 2017"));
  doubleClick(body(0));
  refresh();
  EXPECT_EQ(body(0).strText, u8("  北京 : 机械工业出版社, 2017"));
  window()->ShowTypeCard(1);
  // The edit belongs to the card kind it was made on; another kind shows its own text.
  EXPECT_NE(body(0).strText, u8("  北京 : 机械工业出版社, 2017"));

  // The call number only until the next layout.
  window()->ShowTypeCard(0);
  const QString callNo = page().lblCallNo.strText;
  QString shown;
  quickEditAnswers(&shown, QStringLiteral("TP303\r\n180"));
  doubleClick(page().lblCallNo);
  EXPECT_EQ(shown, callNo);
  // CR LF in the answer counts as one line break, with no CR left on the first line.
  EXPECT_EQ(page().lblCallNo.arrLines, (QStringList{"TP303", "180"}));
  refresh();
  // The layout fills the call number again from the record, so unlike the body line above this
  // edit is meant to be lost.
  EXPECT_EQ(page().lblCallNo.strText, callNo);

  // Footers are not edited.
  const QString footer = page().lblFooter[1].strText;
  QTest::mouseDClick(window()->picCard, Qt::LeftButton, Qt::NoModifier,
                     centreOf(page().lblFooter[1]));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(page().lblFooter[1].strText, footer);
}

// --- The quick-edit dialog ---------------------------------------------------

class CardModifyDialog : public CardWindowTest {};

TEST_F(CardModifyDialog, ItsFormAndAnyLengthOfText) {
  frmCardModify d;
  EXPECT_EQ(d.windowTitle(), u8("卡片快速修改"));
  EXPECT_EQ(d.cmdOK->text(), u8("确定(&O)"));
  EXPECT_EQ(d.cmdCancel->text(), u8("取消(&C)"));
  EXPECT_TRUE(d.cmdOK->isDefault());
  EXPECT_EQ(d.size(), QSize(344, 99));
  EXPECT_EQ(d.txtLabel->geometry(), QRect(0, 0, 344, 67));
  QString longer;
  while (longer.size() < 300) longer += u8("很长的一行卡片文字，");
  for (const QString &text : {longer, QString("TP303\r\n179"), QString()}) {
    d.setLabelText(text);
    EXPECT_EQ(d.labelText(), text);
    // Compared with the widget's own text, because Qt holds CR LF as one break: "TP303\r\n179" has
    // 10 characters as label text but 9 positions here. labelText() still has to give the CR LF
    // back.
    EXPECT_EQ(d.txtLabel->textCursor().position(), d.txtLabel->toPlainText().size());
    EXPECT_FALSE(d.txtLabel->textCursor().hasSelection());
  }
}

TEST_F(CardModifyDialog, EnterConfirmsTheTextAsTypedAndAnEmptyTextToo) {
  for (const QString &typed : {QString(" and more"), QString()}) {
    frmCardModify d;
    d.setLabelText(typed.isEmpty() ? QString() : u8("原文"));
    d.show();
    d.txtLabel->setFocus();
    // The keys append because setLabelText leaves the caret at the end with nothing selected; a
    // selected text would be replaced.
    QTest::keyClicks(d.txtLabel, typed);
    g_blnDlgOK = false;
    // In a multi-line text field Return would normally insert a line break, so the dialog has to
    // catch it first.
    QTest::keyClick(d.txtLabel, Qt::Key_Return);
    EXPECT_TRUE(g_blnDlgOK);
    // An empty text is a valid answer, and only g_blnDlgOK tells it from a cancelled dialog.
    EXPECT_EQ(g_strDlgResult, typed.isEmpty() ? QString() : u8("原文 and more"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
}

TEST_F(CardModifyDialog, CancelEscapeAndTheCloseBoxConfirmNothing) {
  const std::function<void(frmCardModify &)> ways[] = {
      [](frmCardModify &d) { d.cmdCancel->click(); },
      [](frmCardModify &d) { QTest::keyClick(d.txtLabel, Qt::Key_Escape); },
      [](frmCardModify &d) { d.close(); }};
  for (const auto &way : ways) {
    frmCardModify d;
    d.setLabelText(u8("原文"));
    d.show();
    QTest::keyClicks(d.txtLabel, "x");
    // Set as if an earlier dialog had been confirmed, so each way of leaving has to clear the flag
    // itself. The old result stays, so a caller must check the flag before reading the text.
    g_blnDlgOK = true;
    g_strDlgResult = "from before";
    way(d);
    EXPECT_FALSE(g_blnDlgOK);
    EXPECT_EQ(g_strDlgResult, "from before");
    EXPECT_FALSE(d.isVisible());
  }
}

TEST_F(CardModifyDialog, F8OffersTheSpecialCharactersOverTheTextAsItStands) {
  struct Case {
    bool ok;
    const char *left;
  } cases[] = {{true, "原文 ①"}, {false, "原文 "}};
  for (const Case &c : cases) {
    QString given;
    int caret = -1;
    // Takes the place of the special-character dialog, which exchanges text and caret with its
    // caller through globals. Only the confirmed case appends a character.
    orvelt::ui::setUniCharDialog([&](QWidget *) {
      given = g_strUniCharText;
      caret = g_intUniCharSelStart;
      if (c.ok) g_strUniCharText += u8("①");
    });
    // Any value but 0 will do: the check below shows that F8 resets it before the dialog opens.
    g_intUniCharSelStart = 3;
    frmCardModify d;
    d.setLabelText(u8("原文"));
    d.show();
    // The typed blank tells the current text from the one first set; F8 must hand over the current
    // one.
    QTest::keyClicks(d.txtLabel, " ");
    QTest::keyClick(d.txtLabel, Qt::Key_F8);
    // Removed at once, since the callback refers to locals that end with this pass of the loop.
    orvelt::ui::setUniCharDialog({});
    EXPECT_EQ(given, u8("原文 "));
    EXPECT_EQ(caret, 0);
    EXPECT_EQ(d.labelText(), u8(c.left));
    EXPECT_EQ(d.txtLabel->textCursor().position(), d.txtLabel->toPlainText().size());
    EXPECT_TRUE(d.isVisible());
  }
}

}  // namespace
