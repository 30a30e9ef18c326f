/*
 * Turns text into UTF-8 and from there into Base64 or percent-encoding for web services, keeping
 * no state between calls.
 */
#include "common/encoding.h"

void subStrToUtf8Bytes(const QString &text, QByteArray &bytes) {
  bytes = text.toUtf8();
}

char bytBase64Char(int value) {
  if (value < 0 || value > 63) return 0;
  if (value < 26) return char('A' + value);
  if (value < 52) return char('a' + value - 26);
  if (value < 62) return char('0' + value - 52);
  return value == 62 ? '+' : '/';
}

QString strBase64Utf8(const QString &text) {
  QByteArray bytes;
  subStrToUtf8Bytes(text, bytes);
  return QString::fromLatin1(bytes.toBase64());
}

QString strUrlEncodeUtf8(const QString &text) {
  static const char digits[] = "0123456789ABCDEF";
  // The cut comes before the conversion, so nothing after the NUL is encoded.
  const qsizetype nul = text.indexOf(QChar(0));
  const QByteArray bytes = (nul < 0 ? text : text.left(nul)).toUtf8();
  QString out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    out += u'%';
    // The cast keeps bytes above 0x7F from indexing negatively: 0xE4 gives "E" and "4".
    out += QChar(digits[uint8_t(c) >> 4]);
    out += QChar(digits[uint8_t(c) & 15]);
  }
  return out;
}
