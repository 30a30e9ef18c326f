#pragma once
// Chinese text to pinyin, from the word list (word_lst), which settles the
// reading of polyphonic characters, and the character table (pytable),
// whose usage counts order a character's readings.

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "common/dbresult.h"

struct typPinyinEntry {
  QString strWord;     // a word or a single character of a converted text
  QString strReading;  // the pinyin used for it
};

// Every word or character whose pinyin a conversion took from the database,
// in the order added; it never shrinks, so a later conversion reuses what an
// earlier one found (the first matching entry wins).
extern QVector<typPinyinEntry> g_arrPinyinCache;
extern int g_lngPinyinCacheCount;

// At most this many polyphonic characters of one text are offered to the
// cataloguer, each with at most this many readings (the most often chosen
// first).
inline constexpr int kPinyinMaxOffers = 20;
inline constexpr int kPinyinMaxReadings = 5;

// One polyphonic character offered to the cataloguer, with its readings.
struct PinyinOffer {
  QString strChar;
  QStringList arrReadings;  // 1 .. kPinyinMaxReadings; the first is preselected
};

// The words of word_lst beginning with the text (zw, py), longest first;
// nullopt when the query fails. Writes g_strSQL, never g_intDbRet.
std::optional<typSelectResult> varQueryWordPinyin(const QString &text);
// The readings of one character (py, hz), most often chosen first; nullopt
// when the query fails.
std::optional<typSelectResult> varQueryCharPinyin(const QString &character);

// Each converted word or character becomes its pinyin, syllables separated by
// single blanks; other characters are copied, and a character without a
// reading stays as it is.
QString strToPinyin(const QString &text);
// The first letter of every word of strToPinyin(text), in lower case.
QString strPinyinInitials(const QString &text);

// After the cataloguer has chosen readings (character, reading): raises each
// chosen reading's count so that it comes first next time, and returns the
// readings each followed by "|".
QString subRaisePinyinCounts(const QVector<QPair<QString, QString>> &choices);

// Empties the cache (a new database, a test).
void subClearPinyinCache();
