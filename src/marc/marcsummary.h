#pragma once
// Summary columns of the record tables and the key normalisation shared by
// the index rows and the searches.

#include "marc/marcrecord.h"

#include <QString>

// Copies the record's short display texts into the summary columns of its
// head row (kinds 0, 1 and 2). yearGiven and pubYear are those the save
// received. 0 on success or when the database has no summary columns; -1
// when the update failed (already reported).
int intUpdateMarcSummary(typMarcRecord &record, int intYearGiven, const QString &strPubYear);

// text cut to at most width GBK bytes: whole, or its head and "...".
QString strCutWithEllipsis(const QString &text, int width);
