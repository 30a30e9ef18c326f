#pragma once
// ISBN checks and hyphenation as cataloguers type ISBNs: hyphens anywhere,
// text after the number ignored.

#include <QString>

// True when the ISBN-10 or ISBN-13 check character is right.
bool bCheckIsbn(const QString &text);
// The check character that completes an ISBN of 9/10 or 12/13 characters.
QString strIsbnCheckDigit(const QString &text);
// Hyphenated for the groups 0, 1 and 7; any other text unchanged, as are a
// text that has hyphens already and a 979 number.
QString strHyphenateIsbn(const QString &text);
// Hyphenated by the Chinese publisher-length rule, whatever the group; a
// text with hyphens and a 979 number unchanged.
QString strHyphenateIsbnCN(const QString &text);
