#pragma once
// The index rows that make a record findable: one row per value that an index
// group of the record's format finds, written through the index procedure of
// the record's kind inside the save's transaction.

#include "marc/marcrecord.h"

// Writes the record's index rows (and, for USMARC, its lc_class rows).
// 0 when done; -1 when the database failed (no space, an I/O error, a lost
// connection or transaction), after the failure has been reported. A row
// refused for what it holds is skipped. Resets and moves the field cursor;
// overwrites g_strSQL and g_intDbRet.
int intSaveMarcIdx(typMarcRecord &record);
