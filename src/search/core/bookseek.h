#pragma once
// The book search: the statement of the conditions run into the result
// list, with the summary rows of catalogue hits.

#include "search/core/seekstatement.h"

#include <QStringList>

// Runs the search of the conditions. 0 when the query ran, also without
// hits (the count is g_varResultList's); -1 when nothing ran (the reason
// shown) or the query failed (reported). The result list is emptied first,
// so a failed search never leaves the previous hits behind. For the
// catalogue the hits' summary rows go to g_arrHitList. g_strSQL holds the
// statement afterwards.
//
// A value-file search fills the value list inside the open transaction
// (begun here when none is open) and leaves it to the caller, who ends it
// once the result is read; the list goes with it. A list that cannot be
// filled is reported and the transaction rolled back.
short intBookSeek(const orvelt::search::BookSeekConditions &conditions);

namespace orvelt::search {

// The values of a value file as the search uses them: one per line,
// upper-cased and trimmed, empty lines left out; an ISBN file's values
// normalised, each followed by its other-length form with its check
// digit. UTF-8 with a byte-order mark, otherwise GBK. False when the file
// cannot be read.
bool readValueFile(const QString &path, int fileKind, QStringList *values);

// Inserts the values into the value list cont_tmp. 0, or -1 with the
// failure in the last-error record.
int intFillValueList(const QStringList &values);

}  // namespace orvelt::search
