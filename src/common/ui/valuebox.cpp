/*
 * A line edit that lets valueBoxKey decide what each key does. A key press is gathered into a key
 * code, shift state, text state and context; the answer is then carried out by passing the key to
 * QLineEdit, replacing the text, showing the special-character dialog, searching or dropping the
 * key. Edits made by QLineEdit report through textEdited, which setText does not emit, so the
 * other paths that write text call changed themselves.
 */
#include "common/ui/valuebox.h"

#include "aids/core/phrasestore.h"
#include "common/ui/formhelpers.h"
#include "common/ui/unichar.h"
#include "common/ui/virtualkey.h"
#include "marc/minoritykeys.h"

#include <QKeyEvent>

namespace orvelt::search {

ValueBox::ValueBox(ValueBoxDialog dialog, QWidget *parent) : QLineEdit(parent), m_dialog(dialog) {
  subInitGridEditor12(this);
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (changed) changed();
  });
}

// The base class may select the whole text when focus arrives by Tab, so the selection is removed
// after it has run.
void ValueBox::focusInEvent(QFocusEvent *event) {
  QLineEdit::focusInEvent(event);
  deselect();
  setCursorPosition(int(text().size()));
}

void ValueBox::apply(const TextBoxState &box) {
  setText(box.text);
  setCursorPosition(box.caret);
  if (changed) changed();
}

void ValueBox::keyPressEvent(QKeyEvent *event) {
  const int key = ui::virtualKeyOf(event);
  const int shift = ui::shiftStateOf(event);
  ValueBoxContext context;
  context.dialog = m_dialog;
  context.layout = strActiveKeyboardLayout();
  // Phrases are fetched only for Ctrl with a digit and no other modifier, in order, so that phrase
  // n stands at index n.
  if (key >= 48 && key <= 57 && shift == 2)
    for (int n = 0; n < 10; ++n) context.phrases << orvelt::aids::strPhraseText(n);
  TextBoxState box{text(), cursorPosition(), 0};
  if (hasSelectedText()) box = {text(), selectionStart(), int(selectedText().size())};
  const QString typed = event->text();
  const ValueBoxKey r =
      valueBoxKey(box, key, shift, typed.size() == 1 ? typed[0] : QChar(), context);
  switch (r.action) {
    case ValueBoxKey::Pass:
      QLineEdit::keyPressEvent(event);
      return;
    case ValueBoxKey::Replace:
      apply(r.box);
      break;
    case ValueBoxKey::UniChar:
      g_strUniCharText = text();
      // Without handCaret the dialog gets the caret position left from its last use.
      if (r.handCaret) g_intUniCharSelStart = cursorPosition();
      subShowUniChar(window());
      setText(g_strUniCharText);
      deselect();
      setCursorPosition(int(text().size()));
      // This runs after a cancelled dialog too, when the text is the same as before.
      if (changed) changed();
      break;
    case ValueBoxKey::Search:
      if (search) search();
      break;
    case ValueBoxKey::Drop:
      break;
  }
  event->accept();
}

}  // namespace orvelt::search
