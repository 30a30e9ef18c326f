#pragma once
// A record's content as one key: what a file held for it, so that the same
// record brought in from a file a second time is recognised whatever was
// done to it since (numbers, stamps, fields added by the program).

#include <QString>

#include "marc/marcrecord.h"

// The SHA-256 of the leader (without its lengths and base address) and of
// every field's tag and text in directory order, as 64 lower-case
// hexadecimal digits. The same record read from a GBK or a UTF-16 file
// gives the same key.
QString strMarcContentKey(const typMarcRecord &record);
