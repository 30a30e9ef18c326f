#pragma once
// The ISO 2709 text form of a record: leader, directory, 0x1E, the fields and
// 0x1D, with numbers in the record's units. A text that starts with "U"
// counts UTF-16 bytes; the builder never writes that marker.

#include "marc/marcrecord.h"

#include <QString>

// The record's ISO 2709 text, or "" when the record cannot be written: its
// directory does not match its data, its leader's base address disagrees
// with the directory, a field needs more than four digits of length or the
// record more than five (strMarcLastError() says which).
QString strBuildIso2709(const typMarcRecord &record);

// 0 parsed into record (intUnicode, strLeader, intFieldCount, arrDir and
// strData only); -1 refused, record unchanged, strMarcLastError() says why.
// Every directory entry is checked against the data.
int intParseIso2709(const QString &text, typMarcRecord &record);

// The same as intParseIso2709(gbk::decode(bytes, size), record), for the
// readers of GBK files: the bytes are decoded once, field by field, straight
// into the record. When they went through the whole decoded text instead
// (always so when refused), *text gets that text if text is given.
int intParseIso2709Gbk(const char *bytes, qsizetype size, typMarcRecord &record,
                       QString *text = nullptr);

// text without any character 0x00-0x1F, trimmed of blanks at both ends.
QString strStripControlChars(const QString &text);
