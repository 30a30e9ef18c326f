/*
 * Checks the key filters and length limits for line edits and the fitting of grid columns to their
 * texts. Key presses are sent straight to the box, so an installed filter sees them before the box
 * does, and the text that remains shows which keys it let through. The byte limit is also tried
 * with text set in one go, which passes no key filter. The column tests compute the expected width
 * from the grid's own font and style, so they hold on whatever font the platform supplies.
 */
#include <gtest/gtest.h>

#include "common/u8.h"
#include "common/ui/textinput.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

namespace {

// Types one key into the box as the keyboard would.
void type(QLineEdit &box, int qtKey, const QString &text = {}) {
  // sendEvent delivers at once, so the box has already changed when this returns.
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(&box, &press);
}
void typeText(QLineEdit &box, const QString &text) {
  // For ASCII letters, digits and the hyphen the upper-case character code equals the Qt key code.
  // For other characters the key number means nothing and the text carries the input.
  for (QChar c : text) type(box, c.toUpper().unicode(), QString(c));
}

// The code comes from the typed text, with 0 for a key that types nothing. Delete and Ctrl+V do
// carry a control character as text, yet must also give 0 so that filters leave editing and
// pasting alone. A character without a key, as an input method may send it, gives its Unicode
// value.
TEST(TextInput, KeyCodes) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    int code;
  } cases[] = {
      {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), 8},
      {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 13},
      {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), 13},
      {Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), '5'},
      {Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."), '.'},
      {Qt::Key_Left, Qt::NoModifier, QString(), 0},
      {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), 0},
      {Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"), 0},
      {0, Qt::NoModifier, u8("中"), 0x4E2D},
  };
  for (const auto &c : cases) {
    const QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
    EXPECT_EQ(orvelt::ui::keyCodeOf(&e), c.code) << c.key;
  }
}

TEST(TextInput, MaskFilterOnALineEdit) {
  QLineEdit box;
  orvelt::ui::installKeyFilter(&box, [](QLineEdit *b, int key) {
    return intMaskKeyPress(b, key, QStringLiteral("####-##-##"));
  });
  // The mask judges values as well as digits: the leading 0, the x, and the 3 after the month's 1
  // are dropped. The last 3 and 9 find the ten places already full.
  typeText(box, QStringLiteral("0199x8-132-1239"));
  EXPECT_EQ(box.text(), QStringLiteral("1998-12-12"));
  // Backspace has a code of its own, 8, so it does reach the filter, which must let it pass or
  // nothing could be corrected.
  type(box, Qt::Key_Backspace, QStringLiteral("\b"));
  EXPECT_EQ(box.text(), QStringLiteral("1998-12-1"));
  type(box, Qt::Key_Left);  // keys that type nothing are not filtered
  // The text is nine characters long after the Backspace, so one step left from its end is 8.
  EXPECT_EQ(box.cursorPosition(), 8);
}

TEST(TextInput, CharacterLimitOnALineEdit) {
  QLineEdit box;
  orvelt::ui::installKeyFilter(&box,
                               [](QLineEdit *b, int key) { return intLimitTextKey(b, key, 3); });
  typeText(box, QStringLiteral("abcd"));
  EXPECT_EQ(box.text(), QStringLiteral("abc"));
}

TEST(TextInput, ByteLimitHoldsTypedAndPastedText) {
  QLineEdit box;
  orvelt::ui::installByteLimit(&box, 5);
  // A Chinese character counts as two bytes here: "ab中" takes four of the five, and the fifth
  // stays unused because no character is split.
  typeText(box, u8("ab中文"));
  EXPECT_EQ(box.text(), u8("ab中"));  // 文 would make six bytes
  box.setText(u8("图书馆 abc"));      // as a paste does
  // The cut falls at the first character that does not fit. 图书 takes four bytes and 馆 would make
  // six; the space after it would fit the fifth byte but is not pulled forward.
  EXPECT_EQ(box.text(), u8("图书"));
  EXPECT_EQ(box.cursorPosition(), 2);

  QLineEdit sel;
  sel.setText(u8("abcdef"));
  sel.setSelection(1, 3);
  subLimitTextBytes(&sel, 10);  // fits: only the selection goes
  EXPECT_FALSE(sel.hasSelectedText());
  EXPECT_EQ(sel.text(), u8("abcdef"));
  subCutTextBytes(&sel, 4);
  EXPECT_EQ(sel.text(), u8("abcd"));
  EXPECT_EQ(sel.cursorPosition(), 4);
}

TEST(TextInput, AutoFitSpreadColumns) {
  orvelt::ui::OGrid grid;
  grid.setRows(3);
  grid.setCols(4);
  grid.setFixedRows(1);
  grid.setFixedCols(1);
  const QString texts[3][4] = {{"", "A", "B", "C"},
                               {"1", "short", u8("一段很长的中文题名"), "x"},
                               {"2", "a much longer text", "b", "the last column"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) grid.setTextMatrix(r, c, texts[r][c]);
  const int before3 = grid.colWidth(3);
  // Only columns 1 and 2 are fitted; the width of column 3 was kept above to prove that it is not
  // touched.
  subAutoFitSpreadCols(&grid, 1, 2);
  const QFontMetrics fm(grid.font());
  // One character more than the text and the cell's margins, so that the
  // widest text is never cut short.
  const int margins =
      2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
  ASSERT_GT(margins, 0);
  // Added up in pixels and converted to twips once, together with the text; converting the parts
  // separately could round differently.
  const int one = fm.horizontalAdvance(u'0') + margins;
  EXPECT_EQ(
      grid.colWidth(1),
      orvelt::ui::pixelsToTwips(fm.horizontalAdvance(QStringLiteral("a much longer text")) + one));
  EXPECT_EQ(grid.colWidth(2),
            orvelt::ui::pixelsToTwips(fm.horizontalAdvance(u8("一段很长的中文题名")) + one));
  EXPECT_EQ(grid.colWidth(3), before3);  // outside the range
  subAutoFitSpreadCols(&grid, 3, 0);     // 0: to the last column
  EXPECT_EQ(grid.colWidth(3), orvelt::ui::pixelsToTwips(
                                  fm.horizontalAdvance(QStringLiteral("the last column")) + one));
  // Drawing must be on again after the fitting, or the grid would stop showing changes.
  EXPECT_TRUE(grid.redraw());
  // Read from the texts the grid is filled from instead of its cells: the
  // same widths, the header's title included, the cells left as they are.
  orvelt::ui::OGrid other;
  other.setCols(4);
  other.setRows(1);
  other.setFixedRows(1);
  other.setTextMatrix(0, 3, QStringLiteral("a title wider than the texts"));
  const QVector<QString> col1{"short", "short", "a much longer text", "short"};
  // The callback supplies a column's texts while this grid holds nothing but its header row.
  // Column 1 repeats "short" around one long text, so the widest entry has to win wherever it
  // stands. In column 3 the header title is wider than "x" and sets the width.
  subAutoFitSpreadCols(&other, 1, 3, [&](int c) -> QVector<QString> {
    if (c == 1) return col1;
    if (c == 2) return {u8("一段很长的中文题名"), "b", u8("一段很长的中文题名")};
    return {"x"};
  });
  EXPECT_EQ(other.colWidth(1), grid.colWidth(1));
  EXPECT_EQ(other.colWidth(2), grid.colWidth(2));
  EXPECT_EQ(other.colWidth(3),
            orvelt::ui::pixelsToTwips(
                fm.horizontalAdvance(QStringLiteral("a title wider than the texts")) + one));
  // The texts were only measured; no rows were added for them.
  EXPECT_EQ(other.rows(), 1);
}

}  // namespace
