#pragma once
// Field-level edits of a record that keep its directory and leader in step
// with its data. Widths and offsets are in the record's own units.
//
// An edit that cannot be made safely (an index outside the directory, a
// directory that does not match the data, a result of 100000 units or more)
// returns -1, leaves the record as it was and says why in strMarcLastError().

#include "marc/marcrecord.h"

typMarcFieldEntry NewFieldEntry(const QString &tag, const QString &ind, const QString &data);

int intAppendField(typMarcRecord &record, const typMarcFieldEntry &entry);
int intReplaceField(typMarcRecord &record, int index, const typMarcFieldEntry &entry);
int intSetSubField(typMarcRecord &record, const QString &spec, const QString &value);
int intSetSubFieldAt(typMarcRecord &record, const QString &spec, const QString &value, int index);
// In the field at the directory index, the value of the occurrence-th
// subfield with the code (from 1); -1 when the field holds fewer.
int intSetSubFieldOccurrence(typMarcRecord &record, const QString &spec, const QString &value,
                             int index, int occurrence);
int intDeleteField(typMarcRecord &record, const QString &tag);
int intDeleteSubField(typMarcRecord &record, const QString &spec);
int intSortFields(typMarcRecord &record);
int intMove001First(typMarcRecord &record);
