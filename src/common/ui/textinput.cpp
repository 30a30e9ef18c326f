/*
 * Connects QLineEdit to text rules that work on plain TextBoxState values, and sizes grid columns
 * from font measurements. A key event is turned into a key code and offered to a filter, which may
 * swallow it. The byte limits take a snapshot of the box, run the rule on a copy and write back
 * only what differs. The two column fits add the same margins and spare character, but one reads
 * every cell while the other reads supplied texts.
 */
#include "common/ui/textinput.h"

#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <QStyle>

namespace orvelt::ui {
namespace {

// The filter is a child of the box it watches, so Qt deletes it with the box and m_box needs no
// separate cleanup.
class KeyFilter : public QObject {
 public:
  KeyFilter(QLineEdit *box, std::function<int(QLineEdit *, int)> filter)
      : QObject(box), m_box(box), m_filter(std::move(filter)) {}

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == m_box && event->type() == QEvent::KeyPress) {
      const int key = keyCodeOf(static_cast<QKeyEvent *>(event));
      // Code 0 never reaches the filter, so arrows and shortcuts keep working. The result is only
      // compared with 0: returning a different code does not change the character typed.
      if (key != 0 && m_filter(m_box, key) == 0) return true;
    }
    return false;
  }

 private:
  QLineEdit *m_box;
  std::function<int(QLineEdit *, int)> m_filter;
};

TextBoxState stateOf(const QLineEdit *box) {
  const int caret = box->cursorPosition();
  int sel = 0;
  // With a selection the caret is reported as its start, because cursorPosition may stand at
  // either end. Selecting "bcd" in "abcde" from left to right puts the cursor at 4, but the state
  // holds caret 1 and length 3.
  if (box->hasSelectedText()) {
    sel = int(box->selectedText().size());
    return {box->text(), box->selectionStart(), sel};
  }
  return {box->text(), caret, sel};
}

void apply(QLineEdit *box, const TextBoxState &before, const TextBoxState &after) {
  // Unchanged text is not written back, since setText would move the caret and clear the undo
  // history. The caret is set after the text because setText leaves it at the end.
  if (after.text != before.text) {
    box->setText(after.text);
    box->setCursorPosition(after.caret);
  } else if (after.selLength == 0 && before.selLength != 0) {
    box->deselect();
  }
}

}  // namespace

// Backspace and Enter are recognised before the modifiers are looked at, so they give 8 and 13
// even with Ctrl held.
int keyCodeOf(const QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    default:
      break;
  }
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
    return 0;  // shortcuts (copy, paste, undo) type nothing themselves
  const QString text = event->text();
  // Some keys, such as Tab, carry a control character as their text, so a non-empty text alone
  // does not mean that something printable was typed.
  if (text.isEmpty() || !text[0].isPrint()) return 0;
  return text[0].unicode();
}

void installKeyFilter(QLineEdit *box, std::function<int(QLineEdit *, int)> filter) {
  box->installEventFilter(new KeyFilter(box, std::move(filter)));
}

void installByteLimit(QLineEdit *box, int maxBytes) {
  // Cutting the text calls setText, which emits textChanged again; the nesting ends when a pass
  // leaves the text as it is. The box is also the context object, so the connection ends with it.
  QObject::connect(box, &QLineEdit::textChanged, box,
                   [box, maxBytes] { subLimitTextBytes(box, maxBytes); });
}

}  // namespace orvelt::ui

int intLimitTextKey(const QLineEdit *box, int key, int maxChars) {
  return intLimitTextKey(box->text(), key, maxChars);
}

int intMaskKeyPress(const QLineEdit *box, int key, const QString &mask) {
  return intMaskKeyPress(orvelt::ui::stateOf(box), key, mask);
}

void subLimitTextBytes(QLineEdit *box, int maxBytes) {
  const TextBoxState before = orvelt::ui::stateOf(box);
  TextBoxState after = before;
  subLimitTextBytes(after, maxBytes);
  orvelt::ui::apply(box, before, after);
}

void subCutTextBytes(QLineEdit *box, int maxBytes) {
  const TextBoxState before = orvelt::ui::stateOf(box);
  TextBoxState after = before;
  subCutTextBytes(after, maxBytes);
  orvelt::ui::apply(box, before, after);
}

void subAutoFitSpreadCols(orvelt::ui::OGrid *grid, int firstCol, int lastCol) {
  if (!grid) return;
  // 0 stands for the last column, so with 5 columns it becomes 4, and a call can't ask for column
  // 0 alone.
  if (lastCol == 0) lastCol = grid->cols() - 1;
  const QFontMetrics fm(grid->font());
  // The cell draws its text inside a margin on either side; the widest text
  // is shown whole, with one character to spare.
  const int margins =
      2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
  const int oneChar = fm.horizontalAdvance(u'0') + margins;
  // The previous redraw state is put back at the end rather than switched on, so a caller that
  // already turned redrawing off for a longer job keeps it off.
  const bool redraw = grid->redraw();
  grid->setRedraw(false);
  for (int c = qMax(0, firstCol); c <= lastCol && c < grid->cols(); ++c) {
    int widest = 0;
    for (int r = 0; r < grid->rows(); ++r)
      widest = qMax(widest, fm.horizontalAdvance(grid->textMatrix(r, c)));
    // Text is measured in pixels but column widths are set in twips. An empty column still gets
    // the width of one character and its margins.
    grid->setColWidth(c, orvelt::ui::pixelsToTwips(widest + oneChar));
  }
  grid->setRedraw(redraw);
}

void subAutoFitSpreadCols(orvelt::ui::OGrid *grid, int firstCol, int lastCol,
                          const std::function<QVector<QString>(int col)> &texts) {
  if (!grid) return;
  if (lastCol == 0) lastCol = grid->cols() - 1;
  const QFontMetrics fm(grid->font());
  const int margins =
      2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
  const int oneChar = fm.horizontalAdvance(u'0') + margins;
  // The cache is shared by all the columns of this call, so a character that occurs in several is
  // still measured once.
  QHash<char16_t, int> advances;
  // The sum of the characters' advances: the text's width but for kerning
  // and shaping, which the whole measure below settles for the widest.
  auto rough = [&](const QString &t) {
    int w = 0;
    for (const QChar c : t) {
      auto it = advances.constFind(c.unicode());
      if (it == advances.constEnd()) it = advances.insert(c.unicode(), fm.horizontalAdvance(c));
      w += *it;
    }
    return w;
  };
  const bool redraw = grid->redraw();
  grid->setRedraw(false);
  for (int c = qMax(0, firstCol); c <= lastCol && c < grid->cols(); ++c) {
    int widest = 0;
    // Headings are read from the grid itself, as texts(c) supplies only the contents below them.
    for (int r = 0; r < grid->fixedRows(); ++r)
      widest = qMax(widest, fm.horizontalAdvance(grid->textMatrix(r, c)));
    // The vector must outlive sized, which keeps pointers to its strings instead of copies.
    const QVector<QString> all = texts(c);
    QVector<std::pair<int, const QString *>> sized;
    QSet<QString> seen;
    int roughest = 0;
    const QString *previous = nullptr;
    for (const QString &t : all) {
      // Equal neighbours are skipped by a plain comparison first, which saves hashing long runs of
      // one value; the set then catches repeats further apart.
      if (previous && *previous == t) continue;
      previous = &t;
      if (seen.contains(t)) continue;
      seen.insert(t);
      const int w = rough(t);
      roughest = qMax(roughest, w);
      sized.push_back({w, &t});
    }
    // Texts whose rough width is at least nine tenths of the largest are measured whole. With a
    // roughest of 200, one of 180 is measured and one of 179 is not, as 1790 is below 1800. This
    // relies on kerning and shaping changing a width by less than that margin.
    for (const auto &[w, t] : sized)
      if (w * 10 >= roughest * 9) widest = qMax(widest, fm.horizontalAdvance(*t));
    grid->setColWidth(c, orvelt::ui::pixelsToTwips(widest + oneChar));
  }
  grid->setRedraw(redraw);
}
