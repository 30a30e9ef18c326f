#pragma once
// The cataloguer's ten phrases, typed with Ctrl+0 to Ctrl+9: lines 1 to 10
// of BM_ShortWord.ini (GBK, CR LF) in the base-parameter folder. In a
// phrase "$" stands for the subfield delimiter.

#include <QString>
#include <QStringList>

inline constexpr int kShortWordCount = 10;

// The phrase file's full name.
QString strShortWordFile();

// Ten texts, phrase n at index n; missing lines (or a missing file) are "".
QStringList arrLoadShortWords();

// A phrase as it is inserted into MARC data: trimmed, every "$" written as
// the character of g_intSubIdRep.
QString strShortWordInsertText(const QString &phrase);

// The first of the phrases that the GBK file cannot hold as it is (a
// character GBK has no code for, a line break); -1 when every one fits.
int intFirstUnstorableShortWord(const QStringList &phrases);

// Replaces the file with exactly ten lines (missing phrases empty), each
// ended by CR LF, through a save file: 0, or -1 with the old file whole and
// *error saying why. A phrase intFirstUnstorableShortWord refuses is not
// written.
int intSaveShortWords(const QStringList &phrases, QString *error);
