#pragma once
// Summary columns of the record tables and the key normalisation shared by
// the index rows and the searches.

#include "common/dbstatement.h"
#include "marc/marcrecord.h"

#include <QString>
#include <QStringList>

// Copies the record's short display texts into the summary columns of its
// head row (kinds 0, 1 and 2). yearGiven and pubYear are those the save
// received. 0 on success or when the database has no summary columns; -1
// when the update failed (already reported).
int intUpdateMarcSummary(typMarcRecord &record, int intYearGiven, const QString &strPubYear);

// The summary columns of a record's head row and what the summary update
// writes into them: the short display texts, then pub_year when the save
// gives or finds a year. Empty when the database has no summary columns.
struct typMarcSummary {
  QStringList columns;
  QStringList values;
};

// Fills out; false when a value cannot be stored as it is (shown, and set
// as the error). thisYear, the server's year when the caller has read it,
// bounds a year found in the record; 0 asks the server.
bool blnMarcSummary(typMarcRecord &record, int intYearGiven, const QString &strPubYear,
                    typMarcSummary *out, int intThisYear = 0);

// The update of the head row's summary columns to the values made.
DbStatement stmMarcSummaryUpdate(const typMarcRecord &record, const typMarcSummary &summary);

// text cut to at most width GBK bytes: whole, or its head and "...".
QString strCutWithEllipsis(const QString &text, int width);
