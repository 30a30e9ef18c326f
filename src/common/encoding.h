#pragma once
// UTF-8, Base64 and percent-encoding of texts for web services.

#include <QByteArray>
#include <QString>

// The UTF-8 bytes (RFC 3629) of the whole text, NUL characters included.
void subStrToUtf8Bytes(const QString &text, QByteArray &bytes);
// The Base64 alphabet (RFC 4648): A-Z, a-z, 0-9, "+", "/" for 0-63; 0 otherwise.
char bytBase64Char(int value);
// Padded Base64 of the text's UTF-8 bytes, on one line; "" for "".
QString strBase64Utf8(const QString &text);
// Every UTF-8 byte of the text up to its first NUL as "%" and two upper-case
// hexadecimal digits, letters and digits included.
QString strUrlEncodeUtf8(const QString &text);
