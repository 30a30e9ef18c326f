#pragma once
// Simplified and traditional Chinese characters, one character for
// another: a table per direction read from the Unicode Han database's
// variants (kSimplifiedVariant, kTraditionalVariant; where it lists
// several, the first one other than the character itself), read once on
// first use. Every other character,
// also one no code page holds, comes back as it was; when the file cannot
// be read the text comes back unchanged and the daily log says why, once.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace orvelt::recordwindow {

// Debian's unicode-data package.
QString unihanVariantsPath();
// Tests: the file the tables are read from next ("" none); the tables are
// read again on their next use.
void setUnihanVariantsPath(const QString &path);

// Traditional to simplified, and simplified to traditional.
QString strTc2Sc(QStringView text);
QString strSc2Tc(QStringView text);

// The pairs a Unihan_Variants.txt text gives for one direction (field
// "kSimplifiedVariant" or "kTraditionalVariant"): source and first variant
// as code points, in file order: the first variant other than the
// character, none when it lists only itself.
QVector<QPair<char32_t, char32_t>> parseUnihanVariants(const QByteArray &text,
                                                       QByteArrayView field);

}  // namespace orvelt::recordwindow
