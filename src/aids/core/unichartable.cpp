/*
 * Builds the rows of a character table and puts a picked character into a text. arrTextChars
 * splits text so that a surrogate pair stays one entry, and both the fold rows and the user rows
 * are built from its result. insertPicked works in UTF-16 units instead and moves its positions
 * off the middle of a pair before cutting.
 */
#include "aids/core/unichartable.h"

#include <algorithm>

#include "marc/cataparam.h"

namespace orvelt::aids {

namespace {

// The characters of the first fold entry with these base letters, each
// capital followed by its small letter (a letter without a capital form,
// the sharp s, stands alone).
QStringList foldPairs(const std::array<typFoldChar, 15> &fold, const char *base) {
  const QString b = QString::fromLatin1(base);
  for (const typFoldChar &f : fold) {
    // The whole base must match, so "A" does not pick up the entry for "AE".
    if (f.strBase != b) continue;
    QStringList out;
    for (const QString &c : arrTextChars(f.strChars)) {
      out << c;
      const QString lower = c.toLower();
      if (lower != c) out << lower;
    }
    return out;
  }
  return {};
}

// Snaps a position off the low half of a pair, forwards.
int offPairForward(const QString &text, int pos) {
  if (pos > 0 && pos < text.size() && text[pos].isLowSurrogate() && text[pos - 1].isHighSurrogate())
    return pos + 1;
  return pos;
}

}  // namespace

QStringList arrTextChars(const QString &text) {
  QStringList out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate without its partner fails this test and becomes an entry of its own.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out << text.mid(i, 2);
      ++i;
    } else {
      out << QString(text[i]);
    }
  }
  return out;
}

QVector<QStringList> arrUniCharRows(const std::array<typFoldChar, 15> &fold,
                                    const QString &userChars) {
  QVector<QStringList> rows;
  rows << foldPairs(fold, "A");
  rows << foldPairs(fold, "E") + foldPairs(fold, "AE") + foldPairs(fold, "OE");
  rows << foldPairs(fold, "I") + foldPairs(fold, "Y");
  rows << foldPairs(fold, "O");
  rows << foldPairs(fold, "U") + foldPairs(fold, "C") + foldPairs(fold, "D");
  QStringList six = foldPairs(fold, "N") + foldPairs(fold, "P") + foldPairs(fold, "SS");
  for (char16_t c : {u'\u00A9', u'\u00B0', u'\u00B1', u'\u00A4', u'\u00A2', u'\u00A3', u'\u20AC'})
    six << QString(QChar(c));
  rows << six;
  const QStringList user = arrTextChars(userChars);
  // Slicing the split list, not the string, keeps pairs whole. Twenty-five characters give rows of
  // 12, 12 and 1; an empty text adds no row.
  for (qsizetype i = 0; i < user.size(); i += kUniCharCols) rows << user.mid(i, kUniCharCols);
  return rows;
}

UniCharEdit insertPicked(const QString &text, int selStart, int selLength, const QString &ch) {
  const int len = int(text.size());
  int start = std::clamp(selStart, 0, len);
  // A selection running past the end is shortened: start 4 and length 10 in a text of 5 end at 5.
  int end = std::clamp(start + std::max(selLength, 0), start, len);
  start = offPairForward(text, start);
  // An end inside a pair moves behind it, so selecting only the first half replaces the whole
  // pair. A start inside a pair also moves behind it, and that pair stays.
  end = std::max(start, offPairForward(text, end));
  UniCharEdit out;
  out.text = text.left(start) + ch + text.mid(end);
  // A character made of a pair moves the caret by two units.
  out.caret = start + int(ch.size());
  return out;
}

}  // namespace orvelt::aids
