#pragma once
// Loading records from the three record stores (bibliographic, acquisition
// pool, authority): one head row and data rows that each hold three pieces of
// the record's ISO 2709 text, joined in data_serial order.

#include "marc/marcrecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Each returns the stored record, or a blank (or partial) record when the
// load fails. A failed load and a stored record without fields both come
// back without fields: pass result to tell them apart (0 a stored record
// was read, -1 the load failed and the record must not be edited or saved).
typMarcRecord GetMarcFromDB(const QString &strMarcNo, int *result = nullptr);
typMarcRecord GetAsordMarcFromDB(const QString &strMarcNo, int *result = nullptr);
typMarcRecord GetAuMarcFromDB(const QString &strMarcNo, int *result = nullptr);

// The bibliographic records of many numbers, two statements for each 200:
// every number whose record loads whole goes into records as GetMarcFromDB
// gives it (with result 0); a number not stored, stored without data or
// unreadable is left out for GetMarcFromDB to load and report alone. 0, or
// -1 when a statement failed (records keeps the batches before it).
int intGetMarcsFromDB(const QStringList &nos, QHash<QString, typMarcRecord> &records);
