#pragma once
// Text, number and date helpers used across the system. Texts are UTF-16;
// every "byte" here is a GBK byte (gbk::charWidth), the width that database
// columns and records of a GBK database count. Positions are 1-based where
// the callers count that way (strReplaceStr, strMidBytes).

#include <QChar>
#include <QString>
#include <QVariant>

// --- Texts ---

// Trims, collapses runs of blanks to one, then drops each blank that stands
// next to a double-byte character.
QString strTrimBlanksDbcs(const QString &text);
// Trims and collapses runs of blanks to one.
QString strCollapseBlanks(const QString &text);
// Replaces every occurrence of find from the 1-based position start (0 means
// 1) on, never searching an inserted replacement again; start ends as 0.
// An empty text or find leaves the text and start as they are.
QString strReplaceStr(const QString &text, const QString &find, const QString &replacement,
                      int &start);
// The text before the first delimiter; source keeps the text after it.
// Without a delimiter (or with an empty one) the whole source, which empties.
QString strPopToken(QString &source, const QString &delimiter);
// The text between the first opening delimiter and the next closing one;
// source keeps the text after the closing delimiter. Without an opening
// delimiter: "" and source empties; without a closing one: the rest of the
// text after the opening delimiter, and source empties.
QString strTakeBetween(QString &source, const QString &opening, const QString &closing);
// Trims source and takes the text before its first blank; source keeps the
// text after that blank as it stands.
QString strPopWord(QString &source);

// --- Characters and keys ---

bool blnIsNumKeyDot(int key);  // backspace, Enter, digits and "."
bool blnIsNumKey(int key);     // backspace, Enter and digits
// True when the text takes exactly two GBK bytes; callers pass one character.
bool blnIsDoubleByteChar(const QString &text);
bool blnIsDoubleByteChar(QChar c);
bool blnIsWideChar(const QString &text);
// True when the text sorts between "0" and "9" by character code.
bool blnIsDigitChar(const QString &text);

// --- Numbers, dates and money ---

// The first run of digits and points, rounded to two decimals; 0 without one.
double dblFirstNumber(const QString &text);
// The first run of digits as a number; 0 without one or beyond 32 bits.
qint32 lngFirstInteger(const QString &text);
// Normalises a date or a date text (two-digit and Minguo years, bare years,
// "." and "/" separators) and writes it with the pattern ("yyyy-mm-dd",
// "yyyy", ...); a value it cannot read comes back as text.
QString strFormatDate(const QVariant &value, const QString &pattern);
// Rounds to two decimals, a third decimal of 5 rounding to an even second
// decimal; a negative amount rounds as its magnitude does.
double dblRoundMoney(double amount);

// --- Byte widths ---

// The number of leading characters that fit maxBytes, less the blanks at
// the end of that prefix.
int intTextFitBytes(const QString &text, int maxBytes);
// The same count for cutting text into pieces; a text that ends before the
// width is reached gives its length plus one.
int intCharsInBytes(const QString &text, int width);
// The characters that byte start (1-based) to start + length - 1 of the
// text's GBK form hold; a negative length runs to the end.
QString strMidBytes(const QString &text, int start, int length);
