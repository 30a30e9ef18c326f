/*
 * Works out what one key press does to a value box from plain values, returning an action and the
 * resulting box. The tests run in order: a phrase key, the special-character key or a minority
 * character returns at once. Enter is only noted first, because the later tests ask whether the
 * key is still unclaimed. The context's dialog decides which tests apply.
 */
#include "search/core/valueboxkeys.h"

#include "marc/minoritykeys.h"

namespace orvelt::search {
namespace {

TextBoxState replaced(const TextBoxState &box, const QString &text) {
  // Caret and selection are clamped to the text. With "abcd", caret 1, selection 2 and "X"
  // inserted, the result is "aXd" with the caret at 2 and nothing selected.
  const int caret = qBound(0, box.caret, int(box.text.size()));
  const int end = qBound(caret, caret + box.selLength, int(box.text.size()));
  return {box.text.left(caret) + text + box.text.mid(end), caret + int(text.size()), 0};
}

}  // namespace

bool blnIsMinorityLayout(const QString &layout) {
  static const QStringList layouts{"00000850", "00010850", "00000451", "00000480", "00010480",
                                   "A0000401", "A0010401", "A0020401", "00000450"};
  return layouts.contains(layout, Qt::CaseInsensitive);
}

ValueBoxKey valueBoxKey(const TextBoxState &box, int keyCode, int shift, QChar typed,
                        const ValueBoxContext &context) {
  const bool paper = context.dialog == ValueBoxDialog::PaperSearch;
  const bool full = context.dialog != ValueBoxDialog::DuplicateCheck && !paper;
  const bool minority = full || paper;
  ValueBoxKey out;
  out.box = box;
  if (keyCode >= 48 && keyCode <= 57 && shift == 2) {
    if (!full) return out;
    const int n = keyCode - 48;
    out.action = ValueBoxKey::Replace;
    // A number without a phrase still replaces, so it deletes the selection.
    out.box = replaced(box, n < context.phrases.size() ? context.phrases[n] : QString());
    return out;
  }
  if (keyCode == 119 && !paper) {
    out.action = ValueBoxKey::UniChar;
    out.handCaret = full;
    return out;
  }
  if (keyCode == 13) out.action = ValueBoxKey::Search;
  if (minority && blnIsMinorityLayout(context.layout) && (shift == 0 || shift == 1)) {
    const QString c = strMinorityKeyChar(context.layout, keyCode, shift);
    if (!c.isEmpty()) {
      out.action = ValueBoxKey::Replace;
      out.box = replaced(box, c);
      return out;
    }
  }
  if (minority && out.action == ValueBoxKey::Pass && typed == u'?' && g_blnMinorityKeyHandled)
    out.action = ValueBoxKey::Drop;
  // Alt with a key types nothing: the key belongs to the menus.
  if (out.action == ValueBoxKey::Pass && (shift & 4) && !(shift & 2) && !typed.isNull())
    out.action = ValueBoxKey::Drop;
  return out;
}

}  // namespace orvelt::search
