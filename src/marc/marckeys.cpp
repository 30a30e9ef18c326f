#include "marc/marckeys.h"

#include "common/db.h"
#include "common/strutil.h"
#include "marc/cataparam.h"
#include "marc/marcidxparam.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <bitset>

bool g_blnKeyFolded = false;

namespace {

// Trims U+0020 only, as the keys were always trimmed.
QString trimBlanks(const QString &s) {
  qsizetype a = 0, b = s.size();
  while (a < b && s[a] == u' ') ++a;
  while (b > a && s[b - 1] == u' ') --b;
  return s.mid(a, b - a);
}

// The stop lists as read, read again only when a list changes.
struct StopWords {
  QString words, phrases;   // the lists they were read from
  QString chars, moreChars;
  QSet<QString> wordSet;    // the items of the comma-separated word list
  QStringList phraseItems;  // the phrases, trimmed, without empty ones
  std::bitset<0x10000> stopChar;  // the code units of either character list
};

const StopWords &stopWords() {
  thread_local StopWords s;
  thread_local bool read = false;
  // The lists kept share the globals' texts until a global changes; a
  // global set again to the same text is shared from then on.
  auto same = [](QString &kept, const QString &now) {
    if (kept.isSharedWith(now)) return true;
    if (kept != now) return false;
    kept = now;
    return true;
  };
  if (!read || !same(s.words, g_strStopWord[0]) || !same(s.phrases, g_strStopWord[1]) ||
      !same(s.chars, g_strStopWord[2]) || !same(s.moreChars, g_strStopWord[3])) {
    read = true;
    s.words = g_strStopWord[0];
    s.phrases = g_strStopWord[1];
    s.chars = g_strStopWord[2];
    s.moreChars = g_strStopWord[3];
    const QStringList items = s.words.split(u',');
    s.wordSet = QSet<QString>(items.begin(), items.end());
    s.phraseItems.clear();
    for (const QString &raw : s.phrases.split(u',')) {
      const QString item = raw.trimmed();
      if (!item.isEmpty()) s.phraseItems << item;
    }
    s.stopChar.reset();
    for (const QString *list : {&s.chars, &s.moreChars})
      for (const QChar c : *list) s.stopChar.set(c.unicode());
  }
  return s;
}

// Removes every character of either stop-character list in one pass.
QString stripStop(const QString &text) {
  const QString t = trimBlanks(text);
  if (t.isEmpty()) return {};
  const StopWords &stop = stopWords();
  const QChar *in = t.constData();
  qsizetype first = 0;
  while (first < t.size() && !stop.stopChar.test(in[first].unicode())) ++first;
  if (first == t.size()) return t;
  QString out(t.size(), Qt::Uninitialized);
  QChar *const start = out.data();
  QChar *o = start;
  for (const QChar c : t)
    if (!stop.stopChar.test(c.unicode())) *o++ = c;
  out.truncate(o - start);
  return out;
}

}  // namespace

QString strNormalizeKey(const QString &text) {
  const QString t = trimBlanks(stripStop(text));
  if (t.isEmpty()) return {};
  const StopWords &stop = stopWords();
  // ",WORD," within ",list,": an item of the list, unless the word holds
  // a comma itself.
  auto isStopWord = [&](const QString &upper) {
    return upper.contains(u',') ? (u',' + stop.words + u',').contains(u',' + upper + u',')
                                : stop.wordSet.contains(upper);
  };
  // A replace prepares a search of its own even when the phrase is absent.
  auto withoutPhrases = [&](QString out) {
    for (const QString &item : stop.phraseItems)
      if (out.contains(item.front()) && out.contains(item)) out.replace(item, QString());
    return out;
  };
  // One word (most keys): kept as it is unless it is a stop word.
  if (!t.contains(u' ') && !isStopWord(t.toUpper())) return withoutPhrases(t);
  QString out;
  out.reserve(t.size() + 1);
  for (const QStringView w : QStringView(t).split(u' ', Qt::SkipEmptyParts)) {
    if (isStopWord(w.toString().toUpper())) continue;
    out += w;
    out += u' ';
  }
  return withoutPhrases(trimBlanks(out));
}

bool blnIdxGrpNormalized(const QString &group) {
  for (const typIdxGroup &g : g_arrIdxGroup[0])
    if (g.strGrp == group) return g.intStopWord == 1;
  return false;
}

namespace {
// Whether the text holds a character the fold table folds, in either case:
// most keys (Chinese, plain Latin) hold none and are left as they are
// without a pass per folded character.
bool holdsFoldChar(const QString &text) {
  // The range of the folded characters, worked out again when a slot's
  // characters change: the copies kept share the slots' texts until then.
  struct Range {
    std::array<QString, 15> chars;
    bool made = false;
    char16_t low = 0xFFFF, high = 0;
  };
  thread_local Range r;
  bool same = r.made;
  for (size_t slot = 0; same && slot < g_arrFoldChar.size(); ++slot)
    same = r.chars[slot].isSharedWith(g_arrFoldChar[slot].strChars) ||
           (r.chars[slot].isEmpty() && g_arrFoldChar[slot].strChars.isEmpty());
  if (!same) {
    r = {};
    r.made = true;
    for (size_t slot = 0; slot < g_arrFoldChar.size(); ++slot)
      r.chars[slot] = g_arrFoldChar[slot].strChars;
    for (size_t slot = 1; slot < g_arrFoldChar.size(); ++slot)
      for (const QChar c : g_arrFoldChar[slot].strChars)
        for (const char16_t u : {c.unicode(), c.toLower().unicode()}) {
          r.low = std::min(r.low, u);
          r.high = std::max(r.high, u);
        }
  }
  if (r.low > r.high) return false;
  for (const QChar c : text)
    if (c.unicode() >= r.low && c.unicode() <= r.high) return true;
  return false;
}
}  // namespace

QString strFoldDiacritics(const QString &text) {
  g_blnKeyFolded = false;
  if (!g_blnUnicodeDb || !holdsFoldChar(text)) return text;
  QString t = text;
  for (size_t slot = 1; slot < g_arrFoldChar.size(); ++slot) {
    const typFoldChar &fc = g_arrFoldChar[slot];
    const QString lowerBase = fc.strBase.toLower();
    for (QChar c : fc.strChars) {
      if (t.contains(c)) {
        g_blnKeyFolded = true;
        t.replace(c, fc.strBase);
      }
      const QChar lower = c.toLower();
      if (t.contains(lower)) {
        g_blnKeyFolded = true;
        t.replace(lower, lowerBase);
      }
    }
  }
  return t;
}

namespace {
// The first n characters of a word, a surrogate pair counted whole: half
// of one is no text to store.
QString leftChars(const QString &word, qsizetype n) {
  qsizetype k = 0;
  for (qsizetype c = 0; c < n && k < word.size(); ++c)
    k += word[k].isHighSurrogate() && k + 1 < word.size() && word[k + 1].isLowSurrogate() ? 2 : 1;
  return word.left(k);
}
}  // namespace

QString strAbbrevKey(const QString &text, int format) {
  if (text.isEmpty()) return {};
  const QString &pattern = g_strAbbrevPattern[format == 1 ? 1 : 0];
  if (pattern.isEmpty()) return {};
  QString rest = text, out;
  for (int n = 1;; ++n) {
    const QString word = strPopWord(rest);
    if (word.isEmpty()) break;
    if (n > 4) {
      out += leftChars(word, 1);
      continue;
    }
    // A pattern shorter than the words, or a letter other than "A", keeps
    // the first character, as words past the fourth do.
    const QChar p = n <= pattern.size() ? pattern[n - 1] : QChar(u'1');
    if (p == u'A')
      out += word;
    else if (p >= u'0' && p <= u'9')
      out += leftChars(word, p.unicode() - u'0');
    else
      out += leftChars(word, 1);
  }
  return out;
}

QString strStripStopChars(const QString &text) {
  return trimBlanks(stripStop(text));
}

bool blnIsStopChar(const QString &c) {
  if (c.isEmpty()) return false;
  return g_strStopWord[2].contains(c) || g_strStopWord[3].contains(c);
}

QString strIsbnAltKey(const QString &isbn) {
  const qsizetype n = isbn.size();
  if (!isbn.contains(u'-')) {
    if (n == 10) return QStringLiteral("978") + isbn.left(9);
    if (n == 13) return isbn.startsWith(u"977") ? isbn.mid(3, 7) : isbn.mid(3, 9);
    return {};
  }
  if (n == 13) return QStringLiteral("978-") + isbn.left(12);
  if (n == 17) return isbn.mid(4, 12);
  return {};
}

QString strCutIndexKey(const QString &value) {
  return value.left(intTextFitBytes(value, g_intIdxKeyLen)).toUpper();
}

namespace {
// A group of the authority formats may be normalised where the CNMARC
// group of the same code is not (see-also references beside subjects).
bool groupNormalized(const QString &group, int format) {
  if (format <= 0 || format >= int(g_arrIdxGroup.size())) return blnIdxGrpNormalized(group);
  for (const typIdxGroup &g : g_arrIdxGroup[size_t(format)])
    if (g.strGrp == group) return g.intStopWord == 1;
  return blnIdxGrpNormalized(group);
}
}  // namespace

bool blnIndexKeyNormalized(const QString &group, int format) {
  return group.isEmpty() || groupNormalized(group, format);
}

QString strIndexKey(const QString &text, const QString &group, int format) {
  return strIndexKeyOf(text, blnIndexKeyNormalized(group, format));
}

QString strIndexKeyOf(const QString &text, bool normalized) {
  QString value = strCollapseBlanks(text);
  if (value.isEmpty()) return {};
  if (normalized) {
    value = strNormalizeKey(value);
    if (value.trimmed().isEmpty()) return {};
  }
  return strCutIndexKey(strTrimBlanksDbcs(value));
}

QStringList indexKeyForms(const QString &key) {
  QStringList forms{key};
  if (!g_blnUnicodeDb || key.isEmpty()) return forms;
  const QString folded = strFoldDiacritics(key);
  if (g_blnKeyFolded) forms << strCutIndexKey(folded);
  return forms;
}
