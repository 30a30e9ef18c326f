#pragma once
// ISO 2709 records of 8-bit character sets, as USMARC files from abroad
// come: MARC-8 (converted by YAZ) or Latin-1, and UTF-8 where a record's
// leader/09 says "a". Such a record is read as the parser's UTF-16 text
// ("U" in front): its leader and directory are read from the bytes, each
// field is decoded by itself and the numbers are counted anew in UTF-16
// bytes, so the record comes out as one of a Unicode file (intUnicode -1).
// The leader is kept as it was but for its two numbers.
//
// And the sign that a record read as GBK was written in one of those sets:
// GBK takes a byte of 0x80 or more and the byte after it as one character,
// so an accented letter swallows the ASCII letter that follows it
// ("Strækøvelser" reads "Str鎘鴙elser") without any byte being invalid.

#include <QByteArray>
#include <QString>

namespace orvelt::marc {

enum class EightBitCharset { Marc8, Latin1 };

// The record of bytes (a record without its terminator 0x1D, the record
// length in its leader counting the terminator) as a "U" text for
// intParseIso2709; "" when the bytes are no record (why says what is
// wrong). A field whose bytes do not decode comes with a "?" for each
// byte that made no character.
QString strEightBitRecordText(const char *bytes, qsizetype size, EightBitCharset charset,
                              QString *why = nullptr);

// Whether the bytes of a USMARC record read as GBK look like an 8-bit
// character set instead: its leader/09 says UTF-8 ("a"), or one of its
// double-byte characters has an ASCII letter, digit or blank for its second
// byte (GB 2312, the common Chinese characters, uses 0xA1-0xFE for both).
bool blnLooksEightBit(const QByteArray &bytes);
// The word around the first sign of it, as GBK reads it ("Str鎘鴙elser");
// "" when the bytes show none.
QString strEightBitSample(const QByteArray &bytes);
// The question of a reading that met such a record: go on reading as GBK?
// setsOffered: the dialog the file came from offers MARC-8 and Latin-1.
QString strEightBitQuestion(const QString &sample, bool setsOffered = true);

}  // namespace orvelt::marc
