#pragma once
// The texts of spine labels as the record window gathers them: items 0, 6
// and 7 from the record, the others from the copy, one label per copy.
// Plain code over the record and the database, without widgets.

#include <QString>
#include <QStringList>
#include <QVector>

#include "marc/marcrecord.h"
#include "recordwindow/recordwindowglobals.h"

namespace orvelt::recordwindow {

// A label of kLabelItems items with the record's items 0 (document mark:
// CNMARC 200$b, USMARC 245$h), 6 (period: CNMARC 210$d, USMARC the
// record's year) and 7 (accompanying material: CNMARC 215$e, USMARC
// 300$e), each the first occurrence in the record; the other items empty.
// The process-wide field cursor stays where it was.
QStringList spineLabelOfRecord(const typMarcRecord &record);

// Appends to labels one label per copy of the catalogue record, read from
// INDI_ACCT in accession-number order: items 1 call number, 2 year "-"
// volume, 3 location name, 4 accession number, 5 barcode, with the record's
// items read from the database only when the record has copies. 0, or -1
// when a query failed (the last-error record and g_strSQL say which;
// labels unchanged).
int intAppendSpineLabels(const QString &strMarcNo, QVector<QStringList> &labels);

}  // namespace orvelt::recordwindow
