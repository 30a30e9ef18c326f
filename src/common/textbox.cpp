/*
 * Decides whether a typed key may enter a text box and cuts texts that are too wide. The key
 * filters judge the text as it stands before the key goes in, choosing number or date rules by the
 * shape of the mask. A selection is first taken out of a copy, and the plain filter then judges
 * the rest.
 */
#include "common/textbox.h"

#include "common/strutil.h"
#include "platform/gbk.h"

namespace {

bool isDigitKey(int key) {
  return key >= '0' && key <= '9';
}
int digit(QChar c) {
  return c.unicode() - '0';
}

int numberMask(const QString &text, int caret, int key, const QString &mask) {
  if (!isDigitKey(key) && key != '.') return 0;
  const qsizetype point = text.indexOf(u'.');
  if (mask.isEmpty()) return key == '.' && point >= 0 ? 0 : key;

  const qsizetype maskPoint = mask.indexOf(u'.');
  const qsizetype intDigits = maskPoint < 0 ? mask.size() : maskPoint;
  const qsizetype decimals = maskPoint < 0 ? 0 : mask.size() - maskPoint - 1;
  if (point < 0) {
    // A point typed inside existing digits turns those after the caret into decimals: for "12345"
    // under "#####.##" it passes at caret 3, giving "123.45", but not at caret 2.
    if (key == '.')
      return maskPoint < 0 || caret > intDigits || text.size() - caret > decimals ? 0 : key;
    return text.size() >= intDigits ? 0 : key;
  }
  if (key == '.') return 0;
  // The index of the point equals the number of integer digits already there.
  if (caret <= point) return point >= intDigits ? 0 : key;
  const qsizetype have = text.size() - point - 1;
  return have >= decimals || caret - point - 1 >= decimals ? 0 : key;
}

int dateMask(const QString &text, int caret, int key, const QString &mask, bool fullDate) {
  // Separators must be typed by the user: at caret 4 of "####-##-##" only "-" passes.
  if (caret < mask.size()) {
    const QChar m = mask[caret];
    if (m == u'#' && !isDigitKey(key)) return 0;
    if ((m == u'-' || m == u'.' || m == u':') && key != m.unicode()) return 0;
  }
  // The two digits ending at the caret: the one before it and the key.
  auto pair = [&](int at) { return at < text.size() ? digit(text[at]) * 10 + (key - '0') : -1; };
  switch (caret) {
    case 0:
      return key == '1' || key == '2' ? key : 0;
    case 1:
      // The first two year digits must make 19 or more: "18" is refused, "20" passes.
      return pair(0) >= 19 ? key : 0;
    case 5:
      return !fullDate || key == '0' || key == '1' ? key : 0;
    case 6: {
      // The first month digit is already in the text, so "1" followed by "3" makes 13 and is
      // refused.
      const int month = pair(5);
      return !fullDate || (month >= 1 && month <= 12) ? key : 0;
    }
    case 8:
      return !fullDate || (key >= '0' && key <= '3') ? key : 0;
    case 9: {
      const int day = pair(8);
      return !fullDate || (day >= 1 && day <= 31) ? key : 0;
    }
    default:
      return key;
  }
}

}  // namespace

int intLimitTextKey(const QString &text, int key, int maxChars) {
  if (key == 8) return key;
  return text.size() == maxChars ? 0 : key;
}

int intMaskKeyPress(const QString &text, int caret, int key, const QString &mask) {
  // Tested before the length, so a full box can still be corrected.
  if (key == 8) return key;
  if (!mask.isEmpty() && text.size() == mask.size()) return 0;
  // Keeps the caret inside the text, which the digit look-up in dateMask indexes by it.
  caret = qBound(0, caret, int(text.size()));
  if (!mask.contains(u'-')) return numberMask(text, caret, key, mask);
  if (mask.size() == 10) return dateMask(text, caret, key, mask, true);
  if (mask.size() == 7) return dateMask(text, caret, key, mask, false);
  return key;
}

int intMaskKeyPress(const TextBoxState &box, int key, const QString &mask) {
  if (box.selLength <= 0) return intMaskKeyPress(box.text, box.caret, key, mask);
  // With a full "2024-05-06" wholly selected, the rest is empty and a typed "2" passes instead of
  // being refused for length.
  const int from = qBound(0, box.caret, int(box.text.size()));
  QString rest = box.text;
  rest.remove(from, box.selLength);
  return intMaskKeyPress(rest, from, key, mask);
}

void subLimitTextBytes(TextBoxState &box, int maxBytes) {
  box.selLength = 0;
  subCutTextBytes(box, maxBytes);
}

void subCutTextBytes(TextBoxState &box, int maxBytes) {
  if (gbk::width(box.text) <= maxBytes) return;
  box.text.truncate(intTextFitBytes(box.text, maxBytes));
  // Set after the cut, because the old caret may lie beyond the shortened text.
  box.caret = int(box.text.size());
  box.selLength = 0;
}
