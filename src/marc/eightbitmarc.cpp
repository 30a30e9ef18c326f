/*
 * Rebuilds an ISO 2709 record of 8-bit characters as UTF-16 text for the parser, and tells whether
 * a record read as GBK may be in such a character set. The rebuilding checks the leader's base
 * address first and each directory entry before its field is read, then decodes field by field and
 * writes a new directory alongside, because decoding changes the lengths. The leader's two numbers
 * come last, when the sizes are known. The GBK test walks the bytes in the pairs GBK would form,
 * and the sample for the user's question is cut around the place where that walk stops.
 */
#include "marc/eightbitmarc.h"

#include "marc/marcrecord.h"
#include "platform/gbk.h"

#include <yaz/yaz-iconv.h>

#include <vector>

namespace orvelt::marc {

namespace {

// Blanks and signs are refused too, and value is set only when all n bytes are digits.
bool digits(const char *p, int n, qint64 *value) {
  qint64 v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  *value = v;
  return true;
}

// A number wider than width comes out in full and would shift the fixed columns of the directory,
// hence the length limits below.
QString number(qint64 v, int width) {
  return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// MARC-8 through YAZ, one handle for a record: each field starts in the
// default sets (ASCII and ANSEL), as MARC-8 has it.
class Marc8Decoder {
 public:
  Marc8Decoder() : m_cd(yaz_iconv_open("UTF-8", "MARC8")) {}
  ~Marc8Decoder() {
    if (m_cd) yaz_iconv_close(m_cd);
  }
  Marc8Decoder(const Marc8Decoder &) = delete;
  Marc8Decoder &operator=(const Marc8Decoder &) = delete;
  bool ok() const { return m_cd != nullptr; }

  QString decode(const char *bytes, qsizetype size) {
    QByteArray out;
    std::vector<char> in(bytes, bytes + size);
    char *ip = in.data();
    size_t il = size_t(size);
    char buf[4096];
    for (;;) {
      char *op = buf;
      size_t ol = sizeof buf;
      const size_t r = yaz_iconv(m_cd, il ? &ip : nullptr, il ? &il : nullptr, &op, &ol);
      out.append(buf, qsizetype(op - buf));
      if (r != size_t(-1)) {
        if (il == 0) break;
        continue;
      }
      // Only buf is full: its content is already in out, and ip and il stand behind what was
      // converted, so the next round goes on from there.
      if (yaz_iconv_error(m_cd) == YAZ_ICONV_E2BIG) continue;
      // A byte that makes no character: a "?" for it, and on.
      out.append('?');
      ++ip;
      --il;
      if (il == 0) break;
    }
    // The end of the field: what the decoder still holds, and back to the
    // default sets.
    char *op = buf;
    size_t ol = sizeof buf;
    yaz_iconv(m_cd, nullptr, nullptr, &op, &ol);
    out.append(buf, qsizetype(op - buf));
    return QString::fromUtf8(out);
  }

 private:
  yaz_iconv_t m_cd;
};

}  // namespace

QString strEightBitRecordText(const char *bytes, qsizetype size, EightBitCharset charset,
                              QString *why) {
  auto refuse = [why](const QString &text) {
    if (why) *why = text;
    return QString();
  };
  if (size < 25) return refuse(QStringLiteral("the record is shorter than a leader"));
  qint64 base = 0;
  // 24 leader bytes, 12 per entry and the end mark make up the base: 61 means (61 - 25) / 12 = 3
  // fields. bytes[base - 1] may be read only after base is known to lie within size.
  if (!digits(bytes + 12, 5, &base) || base < 25 || base > size || (base - 25) % 12 != 0 ||
      bytes[base - 1] != char(MarcFieldEnd))
    return refuse(QStringLiteral("the leader's base address does not end a directory"));
  // The record's own mark wins over the charset the caller chose.
  const bool utf8 = bytes[9] == 'a';
  Marc8Decoder marc8;
  if (!utf8 && charset == EightBitCharset::Marc8 && !marc8.ok())
    return refuse(QStringLiteral("the MARC-8 converter is not available"));

  const qsizetype fields = (base - 25) / 12;
  QString directory, data;
  for (qsizetype i = 0; i < fields; ++i) {
    const char *e = bytes + 24 + 12 * i;
    qint64 length = 0, start = 0;
    if (!digits(e + 3, 4, &length) || !digits(e + 7, 5, &start) || length < 1 ||
        base + start + length > size)
      return refuse(QStringLiteral("directory entry %1 does not match the data").arg(i + 1));
    const char *f = bytes + base + start;
    if (f[length - 1] != char(MarcFieldEnd))
      return refuse(QStringLiteral("field %1 does not end with 0x1E").arg(i + 1));
    const QString tag = QString::fromLatin1(e, 3);
    QString text;
    if (utf8)
      text = QString::fromUtf8(f, length - 1);
    else if (charset == EightBitCharset::Latin1)
      text = QString::fromLatin1(f, length - 1);
    else
      text = marc8.decode(f, length - 1);
    // Letters and their accents as one character where Unicode has one.
    text = text.normalized(QString::NormalizationForm_C);
    text += QChar(MarcFieldEnd);
    // Lengths and starts count bytes, two per UTF-16 unit, end mark included: ten characters give
    // 22, written "0022".
    const qint64 units = 2 * qint64(text.size());
    if (units > MarcFieldMaxUnits)
      return refuse(QStringLiteral("field %1 is too long for ISO 2709 in UTF-16").arg(i + 1));
    directory += tag + number(units, 4) + number(2 * qint64(data.size()), 5);
    data += text;
  }
  // Three fields give 2 * (24 + 36 + 1) = 122. The extra unit in total is the record terminator,
  // which is counted though the text does not carry it.
  const qint64 newBase = 2 * (24 + qint64(directory.size()) + 1);
  const qint64 total = newBase + 2 * (qint64(data.size()) + 1);
  if (total > MarcRecordMaxUnits)
    return refuse(QStringLiteral("the record is too long for ISO 2709 in UTF-16"));
  QString leader = QString::fromLatin1(bytes, 24);
  leader.replace(0, 5, number(total, 5));
  leader.replace(12, 5, number(newBase, 5));
  QString text;
  text.reserve(1 + 24 + directory.size() + 1 + data.size());
  text += u'U';
  text += leader;
  text += directory;
  text += QChar(MarcFieldEnd);
  text += data;
  return text;
}

namespace {

// The first byte of 0x81 or more whose next byte is ASCII; -1 when none.
qsizetype firstSwallowingByte(const QByteArray &bytes) {
  for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
    const uchar c = uchar(bytes[i]);
    if (c < 0x81 || c == 0xFF) continue;
    // Latin-1 "æk" is E6 6B and stops here. GBK itself has characters whose second byte is 0x40 to
    // 0x7E, so a hit is a hint and no proof.
    if (uchar(bytes[i + 1]) < 0x80) return i;
    ++i;  // a whole double-byte character
  }
  return -1;
}

// Control characters count as well, so the field and subfield marks also end the sample.
bool endsWord(uchar c) {
  return c <= 0x20;
}

}  // namespace

bool blnLooksEightBit(const QByteArray &bytes) {
  if (bytes.size() > 9 && bytes[9] == 'a') return true;
  return firstSwallowingByte(bytes) >= 0;
}

QString strEightBitSample(const QByteArray &bytes) {
  const qsizetype at = firstSwallowingByte(bytes);
  if (at < 0) return blnLooksEightBit(bytes) ? QStringLiteral("leader/09 = a") : QString();
  // The search stops one byte before the end, so both bytes of the pair are in range. The sample
  // reaches at most 40 bytes to either side of at.
  qsizetype from = at, to = at + 2;
  while (from > 0 && !endsWord(uchar(bytes[from - 1])) && at - from < 40) --from;
  while (to < bytes.size() && !endsWord(uchar(bytes[to])) && to - at < 40) ++to;
  return gbk::decode(bytes.mid(from, to - from));
}

QString strEightBitQuestion(const QString &sample, bool setsOffered) {
  QString q = QString::fromUtf8(
                  "Q文件中的USMARC记录不像是GBK编码（“%1”），可能是MARC-8或Latin-1编码，"
                  "按GBK读取会改变其中的字母。\r\n是否仍按GBK编码读取？")
                  .arg(sample);
  if (setsOffered) q += QString::fromUtf8("（选“取消”，再打开文件时可选MARC-8或Latin-1编码。）");
  return q;
}

}  // namespace orvelt::marc
