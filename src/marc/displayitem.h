#pragma once
// Short texts taken from a record for lists, summary columns, logs and
// prompts, and the tests on a record's format and tags.

#include "marc/marcrecord.h"

#include <QString>

// The display item by item code: 0 the title statement (ISBD punctuation for
// CNMARC), 1 author, 2 ISBN, 3 publisher, 4 call number, 7 the acquisition
// call number, 8 publication year, 10 to 13 the authority heading, see,
// see-also and class number; other codes "". Moves the field cursor.
QString strGetDisplayItem(typMarcRecord &record, short item);

// 1 for the serial document types (11 to 19), else 0.
short intDocTypeGroup(const typMarcRecord &record);
QString strFieldName(const QString &tag, const typMarcRecord &record);
bool blnIsFixedField(const QString &tag);
bool blnHasFixFieldDef(const QString &tag, const typMarcRecord &record);
// The part before the first "(", trimmed; a text without one unchanged.
QString strBeforeParen(const QString &text);
// A plausible four-character year from a publication date, or "": from
// 960 to two years past thisYear (0: the server's year, asked for).
QString strExtractPubYear(const QString &text, int intThisYear = 0);
