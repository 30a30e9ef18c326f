#pragma once
// A copy given a new accession number, without widgets: the copy row and
// its circulation copy are written anew under the new number, every row of
// the suite that refers to the copy follows it, the old rows go, the copy
// keeps its barcode, and its loans are signed anew, all in one transaction.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace orvelt::holdings {

// The tables that refer to a copy by its accession number, each with the
// column that holds it, in the order they are repointed.
struct PropNoReference {
  const char *table;
  const char *column;
};
const QVector<PropNoReference> &arrPropNoReferences();

// What the new-number box's text becomes: upper case, without control
// characters, trimmed.
QString strNormalisedPropNo(const QString &typed);

// Moves the copy oldNo of record marcNo to newNo (already normalised, not
// empty). 0 when committed; -1 after the message (a copy with loans while
// no proof word is set, the number already taken, a failed statement or
// commit), everything as it was.
int intChangePropNo(const QString &oldNo, const QString &newNo, const QString &marcNo);

// Runs inside every change just before its commit; tests hold one there.
std::function<void()> &propNoChangeBeforeCommit();

}  // namespace orvelt::holdings
