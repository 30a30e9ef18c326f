#include "platform/gbk.h"

#include <QChar>

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace gbk {
namespace {

// Encoding of each BMP code unit: 0 when the code page cannot hold it,
// one byte in the low 8 bits with bit 16 set, or two bytes (lead << 8 | trail).
struct Tables {
  std::array<uint32_t, 65536> enc{};
  std::array<char16_t, 65536> dec{};   // index lead << 8 | trail; 0 when undefined
  std::array<char16_t, 256> single{};  // 0 for lead bytes and undefined bytes
  std::array<bool, 256> lead{};
  std::array<unsigned char, 65536> width{};
  std::array<bool, 65536> mark{};  // a combining mark, composed with what precedes it
  // Every defined pair decodes to a character of width 2, every single
  // byte to one of width 1 (true of iconv's CP936; checked all the same).
  bool widthsHold = true;
};

const Tables &tables() {
  static const Tables *t = [] {
    auto *tb = new Tables;
    iconv_t toGbk = iconv_open("CP936", "UTF-16LE");
    iconv_t fromGbk = iconv_open("UTF-16LE", "CP936");
    if (toGbk == reinterpret_cast<iconv_t>(-1) || fromGbk == reinterpret_cast<iconv_t>(-1))
      qFatal("iconv lacks the CP936 code page");

    for (uint32_t c = 0; c < 65536; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      char in[2] = {char(c & 0xFF), char(c >> 8)};
      char out[8];
      char *ip = in, *op = out;
      size_t il = 2, ol = sizeof out;
      iconv(toGbk, nullptr, nullptr, nullptr, nullptr);
      if (iconv(toGbk, &ip, &il, &op, &ol) == size_t(-1)) continue;
      size_t n = size_t(op - out);
      if (n == 1)
        tb->enc[c] = 0x10000u | uint8_t(out[0]);
      else if (n == 2)
        tb->enc[c] = (uint32_t(uint8_t(out[0])) << 8) | uint8_t(out[1]);
    }

    auto decodeBytes = [&](const char *bytes, size_t n) -> char16_t {
      char in[2] = {bytes[0], n > 1 ? bytes[1] : '\0'};
      char out[8];
      char *ip = in, *op = out;
      size_t il = n, ol = sizeof out;
      iconv(fromGbk, nullptr, nullptr, nullptr, nullptr);
      if (iconv(fromGbk, &ip, &il, &op, &ol) == size_t(-1) || op - out != 2) return 0;
      return char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
    };
    for (int b = 0; b < 256; ++b) {
      char bytes[1] = {char(b)};
      char16_t u = decodeBytes(bytes, 1);
      if (u != 0 || b == 0)
        tb->single[b] = u;
      else if (b >= 0x81 && b <= 0xFE)
        tb->lead[b] = true;
    }
    for (int l = 0x81; l <= 0xFE; ++l) {
      if (!tb->lead[l]) continue;
      for (int r = 0x40; r <= 0xFE; ++r) {
        char bytes[2] = {char(l), char(r)};
        tb->dec[(l << 8) | r] = decodeBytes(bytes, 2);
      }
    }
    for (uint32_t c = 0; c < 65536; ++c)
      tb->width[c] = (tb->enc[c] != 0 && !(tb->enc[c] & 0x10000u)) ? 2 : 1;
    for (uint32_t c = 0xDC00; c <= 0xDFFF; ++c) tb->width[c] = 0;
    for (uint32_t i = 0; i < 65536; ++i)
      if (tb->dec[i] != 0 && tb->width[tb->dec[i]] != 2) tb->widthsHold = false;
    for (int b = 0; b < 256; ++b)
      if (tb->single[b] != 0 && tb->width[tb->single[b]] != 1) tb->widthsHold = false;
    for (uint32_t c = 0; c < 65536; ++c) {
      const QChar q{char16_t(c)};
      const QChar::Category k = q.category();
      tb->mark[c] =
          !q.isSurrogate() && (q.combiningClass() != 0 || k == QChar::Mark_NonSpacing ||
                               k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing);
    }
    iconv_close(toGbk);
    iconv_close(fromGbk);
    return tb;
  }();
  return *t;
}

}  // namespace

namespace detail {
const unsigned char *g_widthTable = nullptr;
const unsigned char *initWidthTable() {
  // tables() is a thread-safe static; storing the same pointer twice is harmless.
  g_widthTable = tables().width.data();
  return g_widthTable;
}
}  // namespace detail

QString cut(const QString &text, int maxBytes) {
  if (width(text) <= maxBytes) return text;
  qsizetype n = 0;
  int bytes = 0;
  while (n < text.size()) {
    const int w = charWidth(text.at(n).unicode());
    if (bytes + w > maxBytes) break;
    bytes += w;
    ++n;
  }
  // A surrogate pair counts at its first half; its second goes with it.
  if (n > 0 && n < text.size() && text.at(n).isLowSurrogate()) ++n;
  QString out = text.left(n);
  // Composed letters may count otherwise than their parts.
  while (!out.isEmpty() && width(out) > maxBytes) {
    out.chop(1);
    if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
  }
  return out;
}

bool isDoubleByte(char16_t c) {
  return charWidth(c) == 2;
}

namespace {

QByteArray encodeUnits(const Tables &t, QStringView text) {
  QByteArray out;
  out.resize(text.size() * 2);
  char *p = out.data();
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1].isLowSurrogate()) {
      *p++ = '?';
      ++i;
      continue;
    }
    const uint32_t e = t.enc[c];
    if (e == 0) {
      *p++ = c == 0 ? '\0' : '?';
    } else if (e & 0x10000u) {
      *p++ = char(e & 0xFF);
    } else {
      *p++ = char(e >> 8);
      *p++ = char(e & 0xFF);
    }
  }
  out.truncate(p - out.data());
  return out;
}

// Text from another system often carries letters as a base and combining
// marks (NFD), which the code page has no place for: "e" and U+0301 would
// become "e?". Each base with its marks is composed (NFC) where every
// character of the composed form has a GBK code of the same byte count as
// the decomposed run, so that a record's offsets, which count the text as
// it stands, stay true of its GBK bytes.
QString composed(const Tables &t, QStringView text, qsizetype firstMark) {
  QString out;
  out.reserve(text.size());
  qsizetype done = 0;
  for (qsizetype i = firstMark; i < text.size();) {
    if (!t.mark[text[i].unicode()]) {
      ++i;
      continue;
    }
    qsizetype from = i;
    if (from > done) {
      --from;  // the base
      if (from > done && text[from].isLowSurrogate() && text[from - 1].isHighSurrogate()) --from;
    }
    qsizetype to = i;
    while (to < text.size() && t.mark[text[to].unicode()]) ++to;
    const QStringView run = text.mid(from, to - from);
    const QString nfc = run.toString().normalized(QString::NormalizationForm_C);
    bool fits = nfc != run;
    qsizetype runBytes = 0, nfcBytes = 0;
    for (QChar c : run) runBytes += t.width[c.unicode()];
    for (QChar c : nfc) {
      if (c.isSurrogate() || t.enc[c.unicode()] == 0) fits = false;
      nfcBytes += t.width[c.unicode()];
    }
    out.append(text.mid(done, from - done));
    out.append(fits && nfcBytes == runBytes ? QStringView(nfc) : run);
    done = i = to;
  }
  out.append(text.mid(done));
  return out;
}

}  // namespace

QByteArray encode(QStringView text) {
  const Tables &t = tables();
  for (qsizetype i = 0; i < text.size(); ++i)
    if (t.mark[text[i].unicode()]) return encodeUnits(t, composed(t, text, i));
  return encodeUnits(t, text);
}

namespace {

// Decodes size bytes into out (room for size units) and returns the units
// written. With kCounted, *widthsHold tells whether every character's width
// is the number of bytes it came from.
template <bool kCounted>
qsizetype decodeCore(const Tables &t, const char *data, qsizetype size, char16_t *out,
                     bool *widthsHold) {
  const auto *d = reinterpret_cast<const uint8_t *>(data);
  char16_t *p = out;
  bool hold = true;
  qsizetype i = 0;
  while (i < size) {
    const uint8_t b = d[i];
    if (b < 0x80) {
      // Runs of ASCII, common in records, eight bytes at a time.
      while (i + 8 <= size) {
        uint64_t w;
        std::memcpy(&w, d + i, 8);
        if (w & 0x8080808080808080ull) break;
        for (int k = 0; k < 8; ++k) p[k] = d[i + k];
        p += 8;
        i += 8;
      }
      while (i < size && d[i] < 0x80) *p++ = d[i++];
      continue;
    }
    if (i + 1 < size) {
      const char16_t u = t.dec[(b << 8) | d[i + 1]];  // 0 unless b leads a defined pair
      if (u != 0) {
        *p++ = u;
        i += 2;
        if (kCounted && !t.widthsHold) hold &= t.width[u] == 2;
        continue;
      }
    }
    const char16_t u = t.single[b];
    *p++ = u != 0 ? u : u'?';
    if (kCounted && !t.widthsHold && u != 0) hold &= t.width[u] == 1;
    ++i;
  }
  if (kCounted) *widthsHold = hold;
  return p - out;
}

}  // namespace

QString decode(const char *data, qsizetype size) {
  QString out;
  out.resize(size);
  const qsizetype n =
      decodeCore<false>(tables(), data, size, reinterpret_cast<char16_t *>(out.data()), nullptr);
  out.truncate(n);
  return out;
}

qsizetype decodeCounted(const char *data, qsizetype size, char16_t *out) {
  bool hold = true;
  const qsizetype n = decodeCore<true>(tables(), data, size, out, &hold);
  return hold ? n : -1;
}

QString decode(const QByteArray &bytes) {
  return decode(bytes.constData(), bytes.size());
}

qsizetype width(QStringView text) {
  qsizetype w = 0;
  for (QChar c : text) w += charWidth(c.unicode());
  return w;
}

}  // namespace gbk
