#pragma once
// MARCXML (MARC 21 slim) record elements for the union-catalogue uploads.
// The text is the record element alone, without an XML declaration.

#include "marc/marcrecord.h"

#include <QString>

class MarcXmlWriter;

// The record element being built; null outside the two builders.
extern MarcXmlWriter *g_objXmlRecord;

// Leader and every field but 905 and 090, in directory order.
QString strBuildMarcXml(const typMarcRecord &record);
// Only fields 049 and 910, no leader.
QString strMarcXmlLocalFields(const typMarcRecord &record);
// One leader ("leader"), control field or data field element into
// g_objXmlRecord; -1, and nothing written, when the text holds a character
// that XML 1.0 does not allow or no record element is being built. A data
// field's indicators are the (at most two) characters before its first
// subfield mark, blanks for those missing or not printable, so the element
// is well-formed whatever the field holds.
int intAddMarcXmlField(const QString &tag, const QString &text);
