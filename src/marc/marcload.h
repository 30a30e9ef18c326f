#pragma once
// Loading records from the three record stores (bibliographic, acquisition
// pool, authority): one head row and data rows that each hold three pieces of
// the record's ISO 2709 text, joined in data_serial order.

#include "marc/marcrecord.h"

#include <QString>

// Each returns the stored record, or a blank (or partial) record when the
// load fails. A failed load and a stored record without fields both come
// back without fields: pass result to tell them apart (0 a stored record
// was read, -1 the load failed and the record must not be edited or saved).
typMarcRecord GetMarcFromDB(const QString &strMarcNo, int *result = nullptr);
typMarcRecord GetAsordMarcFromDB(const QString &strMarcNo, int *result = nullptr);
typMarcRecord GetAuMarcFromDB(const QString &strMarcNo, int *result = nullptr);
