#pragma once
// The values of a record that the duplicate check searches for: one text
// per duplicate-check strategy of BM_MarcIDX.ini, taken from the record by
// the field list of the strategy's index group among the display items of
// the record's format.

#include <QString>
#include <QStringList>

#include "marc/marcrecord.h"

// Element i is the values of strategy i of g_arrDupStrategy joined by 0x1F
// ("" when the record has none, or when no display item of the record's
// format has the strategy's group); one empty element follows the last, as
// g_arrDupStrategyUse holds them. A field list is walked entry by entry: an
// entry is tag and code (4 characters, the next 5 further on), or for a
// field embedded in a CNMARC linking field (tags 401 to 499) and in a
// USMARC 880 the linking tag, "1", the embedded tag and the code (8, the
// next 9 further on). Every occurrence of an entry counts, in record order,
// up to the first empty one; plain values lose their blanks at both ends,
// and ISBNs (group "05") what follows a "(" in them. The record and the
// process-wide field cursor are left as they were.
QStringList strGetFindSameValue(const typMarcRecord &record);
