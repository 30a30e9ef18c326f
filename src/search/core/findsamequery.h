#pragma once
// The duplicate check's query: records of the catalogue or the
// copy-cataloguing store that share a key with the record on screen for
// every strategy used. One index-table alias per used strategy, joined on
// the record number; every key a prefix condition within its index group.

#include "search/core/seekstatement.h"

#include <QString>
#include <QVector>

namespace orvelt::search {

// One strategy row of the dialog.
struct FindSameRow {
  QString group;  // the strategy's index-group code
  bool ticked = false;
  QString text;  // the value box as it stands
};

struct FindSameConditions {
  int kind = kKindCatalogue;  // 0 the catalogue, 1 the copy-cataloguing store
  QVector<FindSameRow> rows;  // one per strategy, in strategy order
  bool sameDoc = false;       // 仅限相同文献类型; the catalogue only
  QString docType;            // the checked record's document type
  QString marcNo;             // the record left out of the hits, "" none
};

// The key of a value box for the strategy's group, prepared as the stored
// keys were, without the punctuation that closes a field; "" takes no
// part.
QString strFindSameKey(const QString &text, const QString &group);

// True when some row is ticked and has a key: only then is there anything
// to check.
bool blnFindSameHasKey(const FindSameConditions &c);

// The statement of the conditions; "" when no row takes part.
QString strFindSameStatement(const FindSameConditions &c, const SqlLiteralStyle &style);

// Runs the check into g_varResultList (g_strSQL holds the statement): the
// number of hits, or -1 when the query failed (reported). The catalogue's
// hits get their summary rows in g_arrHitList. Nothing runs, and 0 comes
// back, when no row takes part.
int intFindSameQuery(const FindSameConditions &c);

// The next proposed value of a strategy: the values are separated by 0x1F;
// pos (0 before the first) moves past the value shown and back to 0 after
// the last, so that the next call starts again at the first.
QString strNextDupValue(const QString &values, int &pos);

}  // namespace orvelt::search
