#include "marc/marckeys.h"

#include "common/db.h"
#include "common/strutil.h"
#include "marc/cataparam.h"
#include "marc/marcidxparam.h"

#include <QSet>
#include <QStringList>

bool g_blnKeyFolded = false;

namespace {

// Trims U+0020 only, as the keys were always trimmed.
QString trimBlanks(const QString &s) {
  qsizetype a = 0, b = s.size();
  while (a < b && s[a] == u' ') ++a;
  while (b > a && s[b - 1] == u' ') --b;
  return s.mid(a, b - a);
}

// Removes every character of either list in one pass.
QString removeChars(const QString &text, const QString &a, const QString &b) {
  if (a.isEmpty() && b.isEmpty()) return text;
  QString out(text.size(), Qt::Uninitialized);
  QChar *const start = out.data();
  QChar *o = start;
  for (const QChar c : text)
    if (!a.contains(c) && !b.contains(c)) *o++ = c;
  out.truncate(o - start);
  return out;
}

QString stripStop(const QString &text) {
  const QString t = trimBlanks(text);
  if (t.isEmpty()) return {};
  return removeChars(t, g_strStopWord[2], g_strStopWord[3]);
}

// The stop lists as read, read again only when a list changes.
struct StopWords {
  QString words, phrases;   // the lists they were read from
  QSet<QString> wordSet;    // the items of the comma-separated word list
  QStringList phraseItems;  // the phrases, trimmed, without empty ones
};

const StopWords &stopWords() {
  thread_local StopWords s;
  thread_local bool read = false;
  if (!read || s.words != g_strStopWord[0] || s.phrases != g_strStopWord[1]) {
    read = true;
    s.words = g_strStopWord[0];
    s.phrases = g_strStopWord[1];
    const QStringList items = s.words.split(u',');
    s.wordSet = QSet<QString>(items.begin(), items.end());
    s.phraseItems.clear();
    for (const QString &raw : s.phrases.split(u',')) {
      const QString item = raw.trimmed();
      if (!item.isEmpty()) s.phraseItems << item;
    }
  }
  return s;
}

}  // namespace

QString strNormalizeKey(const QString &text) {
  const QString t = trimBlanks(stripStop(text));
  if (t.isEmpty()) return {};
  const StopWords &stop = stopWords();
  QString out;
  out.reserve(t.size() + 1);
  for (const QStringView w : QStringView(t).split(u' ', Qt::SkipEmptyParts)) {
    const QString upper = w.toString().toUpper();
    // ",WORD," within ",list,": an item of the list, unless the word holds
    // a comma itself.
    const bool stopWord = upper.contains(u',')
                              ? (u',' + stop.words + u',').contains(u',' + upper + u',')
                              : stop.wordSet.contains(upper);
    if (stopWord) continue;
    out += w;
    out += u' ';
  }
  out = trimBlanks(out);
  for (const QString &item : stop.phraseItems) out.replace(item, QString());
  return out;
}

bool blnIdxGrpNormalized(const QString &group) {
  for (const typIdxGroup &g : g_arrIdxGroup[0])
    if (g.strGrp == group) return g.intStopWord == 1;
  return false;
}

QString strFoldDiacritics(const QString &text) {
  g_blnKeyFolded = false;
  if (!g_blnUnicodeDb) return text;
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

QString strIndexKey(const QString &text, const QString &group, int format) {
  QString value = strCollapseBlanks(text);
  if (value.isEmpty()) return {};
  if (group.isEmpty() || groupNormalized(group, format)) {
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
