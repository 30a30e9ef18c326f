/*
 * Converts Chinese text to pinyin from left to right, taking the longest piece it can resolve at
 * each step. A piece is looked up first in the in-memory cache, then in the word list, and last in
 * the character table; what the database supplies is added to the cache for later conversions. The
 * initials are derived from the finished pinyin. The cache array, its count and its index must
 * change together, through addToCache and subClearPinyinCache.
 */
#include "marc/pinyin.h"

#include "common/db.h"
#include "common/dblike.h"
#include "common/dbstatement.h"
#include "common/strutil.h"

QVector<typPinyinEntry> g_arrPinyinCache;
int g_lngPinyinCacheCount = 0;

namespace {

// Positions in g_arrPinyinCache by the first character of the entry's word,
// in insertion order: only entries starting with the text's next character
// can begin it, so this finds the same first match as a scan of them all.
QHash<QChar, QVector<int>> &cacheIndex() {
  static QHash<QChar, QVector<int>> index;
  return index;
}

// The word must not be empty, as its first character is the index key. The position is taken
// before the append, when the array's size is still the index the new entry will get.
void addToCache(const QString &word, const QString &reading) {
  cacheIndex()[word.at(0)].append(static_cast<int>(g_arrPinyinCache.size()));
  g_arrPinyinCache.append({word, reading});
  g_lngPinyinCacheCount = static_cast<int>(g_arrPinyinCache.size());
}

// Needs a non-empty rest. The pointer refers into g_arrPinyinCache, so it must not be used after
// another addToCache, which may move the entries.
const typPinyinEntry *cachedPrefix(const QString &rest) {
  const auto it = cacheIndex().constFind(rest.at(0));
  if (it == cacheIndex().constEnd()) return nullptr;
  for (int pos : *it) {
    const typPinyinEntry &e = g_arrPinyinCache.at(pos);
    if (rest.startsWith(e.strWord)) return &e;
  }
  return nullptr;
}

std::optional<typSelectResult> select(const DbStatement &st) {
  typSelectResult result;
  if (LIB_DB_Select(st, result) < 0) return std::nullopt;
  return result;
}

// Characters refused here are copied by strToPinyin and never reach a query.
bool isConvertible(QChar c) {
  return blnIsDoubleByteChar(c) && c != QChar(0xFF3F) && c != QChar(0xFF05);  // ＿ ％
}

}  // namespace

std::optional<typSelectResult> varQueryWordPinyin(const QString &text) {
  return select(DbStatement::sql(u"SELECT zw, py FROM word_lst WHERE zw LIKE ")
                    .like(likePattern(text, LikeWildcards::Kept))
                    .append(u" ORDER BY length(zw) DESC"));
}

std::optional<typSelectResult> varQueryCharPinyin(const QString &character) {
  return select(DbStatement::sql(u"SELECT py, hz FROM pytable WHERE hz = ")
                    .text(character)
                    .append(u" ORDER BY counts DESC"));
}

QString strToPinyin(const QString &text) {
  QString out;
  QString rest = text;
  const QChar blank = QLatin1Char(' ');
  while (!rest.isEmpty()) {
    const QChar c = rest.at(0);
    if (!isConvertible(c)) {
      out += c;
      rest.remove(0, 1);
      // The blank comes only at the end of a copied run, so "AB" before a Chinese character gives
      // "AB " and not "A B ".
      if (rest.isEmpty() || blnIsDoubleByteChar(rest.at(0))) out += blank;
      continue;
    }
    if (const typPinyinEntry *e = cachedPrefix(rest)) {
      out += e->strReading + blank;
      rest.remove(0, e->strWord.size());
      continue;
    }
    // A failed query counts as no rows: the character table, or the
    // character itself, decides.
    if (const auto words = varQueryWordPinyin(QString(c))) {
      int found = -1;
      // Rows come longest first, so the first one that begins the rest is the longest matching
      // word.
      for (int r = 0; r < words->lngRecordCount && found < 0; ++r)
        if (rest.startsWith(words->text(0, r))) found = r;
      // A match of one character is passed over: the character table decides its reading by usage
      // count.
      if (found >= 0 && words->text(0, found).size() > 1) {
        const QString word = words->text(0, found);
        const QString reading = words->text(1, found);
        addToCache(word, reading);
        out += reading + blank;
        rest.remove(0, word.size());
        continue;
      }
    }
    const auto readings = varQueryCharPinyin(QString(c));
    if (readings && readings->lngRecordCount > 0) {
      const QString reading = readings->text(0, 0);
      addToCache(QString(c), reading);
      out += reading + blank;
    } else {
      // Copied without a blank and not cached, so the next occurrence queries the database again.
      out += c;
    }
    rest.remove(0, 1);
  }
  return strTrimBlanksDbcs(out.trimmed());
}

QString strPinyinInitials(const QString &text) {
  QString converted = strToPinyin(text);
  QString initials;
  while (!converted.isEmpty()) {
    const QString word = strPopWord(converted);
    // With "zhong guo" the loop collects "zg"; the check protects at(0) from an empty word.
    if (!word.isEmpty()) initials += word.at(0);
  }
  return initials.trimmed().toLower();
}

QString subRaisePinyinCounts(const QVector<QPair<QString, QString>> &choices) {
  QString chosen;
  for (const auto &[character, reading] : choices) {
    // An empty reading means no choice: it raises no count and adds nothing to the returned text.
    if (reading.isEmpty()) continue;
    DbStatement raise = DbStatement::sql(u"update pytable set counts=counts+1 where hz=");
    raise.text(character).append(u" and py=").text(reading);
    LIB_DB_Run(raise);
    chosen += reading + QLatin1Char('|');
  }
  return chosen;
}

void subClearPinyinCache() {
  g_arrPinyinCache.clear();
  g_lngPinyinCacheCount = 0;
  // The index holds positions in the array, so it has to be emptied along with it.
  cacheIndex().clear();
}
