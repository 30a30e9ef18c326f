#pragma once
// A whole bibliographic record built from a flat list of subfield values
// (order-file rows, article search results).

#include "marc/marcrecord.h"

#include <QString>
#include <QVector>

struct typSubFieldValue {
  QString strSpec;  // tag and subfield code, four characters
  QString strValue;
};

// Values past this width (GBK bytes) are shortened to it plus "...".
inline constexpr int FieldValueLimit = 9950;

// Builds the record's leader, directory and data from entries 0 .. n - 1 of
// the list (the last element is a spare and is not read): one field per tag
// in list order, default indicators from the field rules, the default 100
// (CNMARC) or 008 (USMARC) stamped with the server date, fields sorted by
// their text. Values too long are shortened in place. strMarcType ("C" or
// "U") and strDocType must be set. 0, or -1 with the reason in
// strMarcLastError() and the record unchanged when the type is neither or a
// field or the record would exceed what ISO 2709 can hold.
int intBuildMarcFromFields(QVector<typSubFieldValue> &list, typMarcRecord &record);
