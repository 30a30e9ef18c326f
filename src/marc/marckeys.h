#pragma once
// Search keys: normalisation by the stop-word lists, folding of accented
// Latin letters, abbreviated keys and the other-length ISBN prefix. A search
// applies the same normalisation to its text, so both compare equal.

#include <QChar>
#include <QString>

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
