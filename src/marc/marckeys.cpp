#include "marc/marckeys.h"

#include "common/db.h"
#include "common/strutil.h"
#include "marc/cataparam.h"
#include "marc/marcidxparam.h"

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

QString removeChars(QString text, const QString &chars) {
  if (chars.isEmpty()) return text;
  qsizetype i = 0;
  while (i < text.size()) {
    if (chars.contains(text[i]))
      text.remove(i, 1);
    else
      ++i;
  }
  return text;
}

QString stripStop(const QString &text) {
  QString t = trimBlanks(text);
  if (t.isEmpty()) return {};
  t = removeChars(t, g_strStopWord[2]);
  return removeChars(t, g_strStopWord[3]);
}

}  // namespace

QString strNormalizeKey(const QString &text) {
  const QString t = trimBlanks(stripStop(text));
  if (t.isEmpty()) return {};
  const QString stops = u',' + g_strStopWord[0] + u',';
  QString out;
  for (const QString &w : t.split(u' ', Qt::SkipEmptyParts)) {
    if (stops.contains(u',' + w.toUpper() + u',')) continue;
    out += w + u' ';
  }
  out = trimBlanks(out);
  for (const QString &raw : g_strStopWord[1].split(u',')) {
    const QString item = raw.trimmed();
    if (!item.isEmpty()) out.replace(item, QString());
  }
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

QString strAbbrevKey(const QString &text, int format) {
  if (text.isEmpty()) return {};
  const QString &pattern = g_strAbbrevPattern[format == 1 ? 1 : 0];
  if (pattern.isEmpty()) return {};
  QString rest = text, out;
  for (int n = 1;; ++n) {
    const QString word = strPopWord(rest);
    if (word.isEmpty()) break;
    if (n > 4) {
      out += word.left(1);
      continue;
    }
    // A pattern shorter than the words, or a letter other than "A", keeps
    // the first character, as words past the fourth do.
    const QChar p = n <= pattern.size() ? pattern[n - 1] : QChar(u'1');
    if (p == u'A')
      out += word;
    else if (p >= u'0' && p <= u'9')
      out += word.left(p.unicode() - u'0');
    else
      out += word.left(1);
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
