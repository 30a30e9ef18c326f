#pragma once
// The phrase store: the ten phrases of BM_ShortWord.ini as every reader
// sees them (the record editor's, the value boxes' and the copy dialogs'
// Ctrl+digit). The file is read once, when a phrase is first asked for,
// and the store changes only when the phrase dialog's OK has written the
// file; unsaved edits never reach it.

#include <QString>
#include <QStringList>

namespace orvelt::aids {

// The ten phrases as stored.
QStringList arrPhrases();
// Phrase n (0-9) as stored; "" out of range.
QString strPhrase(int n);
// Phrase n as it is inserted into MARC data: trimmed, "$" written as the
// display delimiter.
QString strPhraseText(int n);

// Writes the phrases to the file and, only when that worked, makes them the
// store's: 0, or -1 with *error saying why (the file and the store stay as
// they were).
int intSavePhrases(const QStringList &phrases, QString *error);

// Forgets what was read, so the next reader reads the file again (tests).
void subForgetPhrases();

}  // namespace orvelt::aids
