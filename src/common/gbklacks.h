#pragma once
// What a GBK file cannot hold as it is: the characters the code page has no
// code for (written as "?") and the euro sign, which the code page writes
// as the lone byte 0x80 that GBK readers other than Windows' refuse. Every
// writer of GBK files that must not drop a character in silence asks here.

#include <QString>
#include <QStringView>

// The distinct characters of the text that GBK lacks, in the order met (a
// surrogate pair is one character); "" when the text fits. A letter with
// combining marks counts as the GBK writer composes it.
QString strGbkLacking(QStringView text);
// True when strGbkLacking would give "".
bool blnGbkHolds(QStringView text);
// The text with every euro sign made "?", as the code page writes each
// other character it lacks: no lone byte reaches a file. The GBK width of
// the text is unchanged.
QString strGbkFileText(QString text);
