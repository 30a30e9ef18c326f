#pragma once
// Holdings fields and call numbers: the copies of a record as 906 fields,
// the split of a call number into class part and serial, and the next
// number of a series.

#include "marc/marcrecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Filled by subSplitCallNo.
extern QString g_strCallNoClass;
extern double g_dblCallNoSerial;
// Whether indi_acct has indi_opac_flag; set once at start-up.
extern bool g_blnHasOpacFlagCol;

// Appends one 906 field per copy of the record, in accession-number order.
// Filter 2 keeps the accession numbers, 3 the barcodes listed in cont_tmp;
// a non-empty location list (quoted codes, comma-separated) keeps only
// those distribution locations. A failed query is reported and changes
// nothing.
void subAddHoldingFields(typMarcRecord &record, int &intFilter, QString &strLocations);

// The 906 field data (indicators, then the subfields) of the copies of many
// records, read 200 records to a statement with the same filters: each
// number that has copies maps to its fields in accession-number order. 0,
// or -1 when a statement failed (left in the last-error record, not
// reported; fields keeps the batches before it).
int intLoadHoldingFields(const QStringList &marcNos, int intFilter, const QString &strLocations,
                         QHash<QString, QStringList> &fields);
// Appends 906 fields of that data, as subAddHoldingFields does.
void subAppendHoldingFields(typMarcRecord &record, const QStringList &fields);

void subSplitCallNo(const QString &callNo);

// False also when the question could not be asked (reported).
bool bHasOpacFlagColumn();

// The next number after a text ending in digits, keeping the digit run's
// width (A0099 -> A0100, 999 -> 1000); "" when it does not end in a digit.
QString strNextNumber(const QString &number);
