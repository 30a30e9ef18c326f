#pragma once
// The cataloguer's ten phrases, typed with Ctrl+0 to Ctrl+9: lines 1 to 10
// of BM_ShortWord.ini (GBK) in the base-parameter folder.

#include <QStringList>

// Ten texts, phrase n at index n; missing lines (or a missing file) are "".
QStringList arrLoadShortWords();

// Phrase n as it is inserted: trimmed, every "$" written as the character
// of g_intSubIdRep.
QString strShortWordText(int n);
