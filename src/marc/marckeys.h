#pragma once
// Search keys: normalisation by the stop-word lists, folding of accented
// Latin letters, abbreviated keys and the other-length ISBN prefix. A search
// applies the same normalisation to its text, so both compare equal.

#include <QChar>
#include <QString>
#include <QStringList>

// True when the last strFoldDiacritics call changed its text.
extern bool g_blnKeyFolded;

// Stop characters removed, stop words dropped, removal texts cut out.
QString strNormalizeKey(const QString &text);
// True when the index group (two characters) has its CNMARC stop-word flag 1.
bool blnIdxGrpNormalized(const QString &group);
// Folded in Unicode storage, unchanged otherwise; sets g_blnKeyFolded.
QString strFoldDiacritics(const QString &text);
// The abbreviated key by the CNMARC (0) or USMARC (1) pattern.
QString strAbbrevKey(const QString &text, int format);
// The text without the stop characters, trimmed.
QString strStripStopChars(const QString &text);
bool blnIsStopChar(const QString &c);
// The other-length ISBN or ISSN prefix (no check digit), or "".
QString strIsbnAltKey(const QString &isbn);

// The key of a text as the index writer stores it for the index group of
// the format (0 to 3): blanks collapsed, normalised by the stop words when
// the group has its stop-word flag (always when group is empty, as a
// look-up over every group must be), strTrimBlanksDbcs, cut on a character
// to g_intIdxKeyLen GBK bytes, upper case. "" when nothing is left.
QString strIndexKey(const QString &text, const QString &group = QString(), int format = 0);
// Whether strIndexKey normalises the keys of the group by the stop words;
// strIndexKey with that answer given, for a writer of many keys of a group.
bool blnIndexKeyNormalized(const QString &group, int format);
QString strIndexKeyOf(const QString &text, bool normalized);
// A key cut to the key length and upper-cased, as every stored key is.
QString strCutIndexKey(const QString &value);
// The stored rows of a key: the key, and in Unicode storage its folded
// twin when folding changes it.
QStringList indexKeyForms(const QString &key);
