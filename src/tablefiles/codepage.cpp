#include "tablefiles/codepage_p.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <iconv.h>

#include "platform/gbk.h"

namespace orvelt::tablefiles::detail {
namespace {

// A single-byte code page as a table built once from iconv; 0 marks a byte
// the code page leaves undefined.
using ByteTable = std::array<char16_t, 256>;

ByteTable buildTable(const char *charset) {
  ByteTable t{};
  iconv_t cd = iconv_open("UTF-16LE", charset);
  if (cd == iconv_t(-1)) return t;
  for (int b = 1; b < 256; ++b) {
    char in = char(b);
    char out[8];
    char *ip = &in, *op = out;
    size_t il = 1, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == sizeof out - 2) {
      char16_t c;
      std::memcpy(&c, out, 2);
      t[size_t(b)] = c;
    }
  }
  iconv_close(cd);
  return t;
}

const ByteTable &table(CodePage page) {
  static const ByteTable cp1252 = buildTable("CP1252");
  static const ByteTable cp437 = buildTable("CP437");
  return page == CodePage::Windows1252 ? cp1252 : cp437;
}

}  // namespace

QString decodeField(CodePage page, const char *data, qsizetype size, bool *bad) {
  if (page == CodePage::Gbk) {
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i)
      if (uchar(data[i]) >= 0x80) {
        ascii = false;
        break;
      }
    if (ascii) return QString::fromLatin1(data, size);
    QString s = gbk::decode(data, size);
    // The codec writes "?" for bytes that make no character; a "?" byte is
    // never part of a double-byte character, so more of them than "?"
    // bytes means some bytes were lost.
    if (s.contains(u'?')) {
      const qsizetype given = std::count(data, data + size, '?');
      if (s.count(u'?') > given) *bad = true;
    }
    return s;
  }
  const ByteTable &t = table(page);
  QString s(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) {
    const uchar b = uchar(data[i]);
    char16_t c = b == 0 ? u'\0' : t[b];
    if (b != 0 && c == 0) {
      *bad = true;
      c = u'\uFFFD';
    }
    s[i] = QChar(c);
  }
  return s;
}

QString trimmedOrNull(const QString &text) {
  qsizetype a = 0, b = text.size();
  while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
  while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
  if (a == b) return {};
  if (a == 0 && b == text.size()) return text;
  return text.mid(a, b - a);
}

}  // namespace orvelt::tablefiles::detail
