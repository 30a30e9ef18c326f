#pragma once
// The index rows that make a record findable: one row per value that an index
// group of the record's format finds, written through the index procedure of
// the record's kind inside the save's transaction.

#include "common/dbstatement.h"
#include "marc/marcrecord.h"

#include <QVariant>
#include <QVector>

// A record's index rows, made and checked, not yet written: the index rows'
// arguments, four a row (record number, group, field, key) in the order the
// rows arise, each row once; and the lc_class rows, each with the number of
// index rows that arose before it.
struct typMarcIdxRows {
  QString strProc;  // the index procedure of the record's kind
  QVector<QVariant> values;
  QVector<DbStatement> lcClass;
  QVector<int> lcAfter;
  qsizetype count() const { return values.size() / 4; }
};

// Writes the record's index rows (and, for USMARC, its lc_class rows).
// 0 when done; -1 when the database failed (no space, an I/O error, a lost
// connection or transaction), after the failure has been reported. A row
// refused for what it holds is skipped. Resets and moves the field cursor;
// overwrites g_strSQL and g_intDbRet.
int intSaveMarcIdx(typMarcRecord &record);

// The two halves of intSaveMarcIdx, for a save that checks every row it
// will write before it writes any: the rows made from the record (-1, shown,
// when a key cannot be stored as it is), then written.
int intMakeMarcIdx(typMarcRecord &record, typMarcIdxRows *out);
int intWriteMarcIdx(const typMarcIdxRows &rows);
// The rows' statements for writes that wait (LIB_DB_DeferWrites): false
// at the first that failed, reporting nothing and skipping no row.
bool blnQueueMarcIdx(const typMarcIdxRows &rows);
