/*
 * Computes MD5 digests as upper-case hex, with two ways of closing a message: the standard padding
 * and a variant that differs at certain lengths. Data passes through the engine as init, any
 * number of appends, one finish, then hex. The registers, the byte count and the buffer of pending
 * bytes carry the state between those calls. The string and file methods wrap this sequence and
 * differ mainly in how text becomes bytes, which decides the digest as much as the padding does.
 */
#include "common/md5.h"

#include "platform/gbk.h"

#include <QFile>

#include <bit>
#include <cstring>

namespace orvelt::detail {
namespace {

// One constant for each of the 64 steps, taken by step index in compress. A single changed entry
// alters the digests.
constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// Left-rotation counts by step; each row of 16 serves one round of compress.
constexpr int kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

}  // namespace

// m_buf needs no clearing, because only bytes written after this point are read from it.
void Md5Engine::init() {
  reg[0] = 0x67452301;
  reg[1] = 0xefcdab89;
  reg[2] = 0x98badcfe;
  reg[3] = 0x10325476;
  m_count = 0;
}

void Md5Engine::compress(const unsigned char *block) {
  uint32_t x[16];
  // Words are assembled low byte first by shifts, so the result does not depend on the byte order
  // of the machine.
  for (int i = 0; i < 16; ++i)
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
           uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
  uint32_t a = reg[0], b = reg[1], c = reg[2], d = reg[3];
  // Each round of 16 steps has its own mixing function and its own order of reading the words. The
  // second round starts at word 1 (81 % 16), the third at word 5 (101 % 16) and the fourth at word
  // 0.
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The old d is kept because it becomes the new a, and a itself is still needed to compute b.
    // The order of these assignments matters.
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + std::rotl(a + f + kK[i] + x[g], kS[i]);
    a = t;
  }
  reg[0] += a;
  reg[1] += b;
  reg[2] += c;
  reg[3] += d;
}

// The pending bytes are always the first m_count % 64 of m_buf. With 10 pending and 100 new bytes,
// 54 complete a block and the other 46 are buffered; the count of 110 gives the same 46.
void Md5Engine::append(const unsigned char *data, qint64 length) {
  if (length <= 0) return;
  qint64 r = m_count % 64;
  m_count += length;
  if (r) {
    const qint64 take = qMin<qint64>(64 - r, length);
    std::memcpy(m_buf + r, data, size_t(take));
    data += take;
    length -= take;
    // The block is not full yet. Going on would let the final copy work on the start of the
    // buffer, where the pending bytes lie.
    if (r + take < 64) return;
    compress(m_buf);
  }
  for (; length >= 64; data += 64, length -= 64) compress(data);
  std::memcpy(m_buf, data, size_t(length));
}

void Md5Engine::putLength(unsigned char *at) const {
  const uint64_t bits = uint64_t(m_count) * 8;
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(bits >> (8 * i));
}

// The marker byte and the eight length bytes must both fit. With 55 bytes pending the marker takes
// offset 55 and the length follows it. From 56 on, the padded block is compressed first and the
// length goes into a further one. Finishing changes the registers, so init must come before the
// next message.
void Md5Engine::finishRfc() {
  const int r = int(m_count % 64);
  m_buf[r] = 0x80;
  std::memset(m_buf + r + 1, 0, size_t(63 - r));
  if (r >= 56) {
    compress(m_buf);
    std::memset(m_buf, 0, 56);
  }
  putLength(m_buf + 56);
  compress(m_buf);
}

// The total length matters as well as the pending bytes: 60 bytes are finished the standard way,
// while 124 bytes, also with 60 pending, take the short way. Digests made the short way are
// comparable only with others made by this method.
void Md5Engine::finishChi() {
  const int r = int(m_count % 64);
  if (r <= 55 || (r > 56 && m_count < 64)) {
    finishRfc();
    return;
  }
  // 64k + 56 bytes, and 121 bytes or more with 57 to 63 pending: the length
  // goes over offsets 56-63 of the last block, with no 0x80 and no extra block.
  putLength(m_buf + 56);
  compress(m_buf);
}

// Registers are written low byte first, but each byte high digit first: 0x67452301 gives
// "01234567".
QString Md5Engine::hex() const {
  static const char digits[] = "0123456789ABCDEF";
  QString out;
  out.reserve(32);
  for (uint32_t v : reg)
    for (int i = 0; i < 4; ++i) {
      const uint8_t byte = uint8_t(v >> (8 * i));
      out += QChar(digits[byte >> 4]);
      out += QChar(digits[byte & 15]);
    }
  return out;
}

// A refused length adds nothing to the message. More than 32767 bytes must come in several calls.
bool Md5Base::MD5Update(int length, const QByteArray &bytes) {
  if (length < 0 || length > 32767 || length > bytes.size()) return false;
  m_md5.append(reinterpret_cast<const unsigned char *>(bytes.constData()), length);
  return true;
}

// Changes both arguments: bits is reduced modulo 32, and value receives the result. A count of 33
// becomes 1 and turns 1 into 2; a zero or negative remainder leaves value alone. The unsigned cast
// lets the sign bit rotate like the others.
int Md5Base::LongLeftRotate(int &value, int &bits) {
  bits %= 32;
  if (bits <= 0) return value;
  value = int(std::rotl(uint32_t(value), bits));
  return value;
}

// An empty string means that the file could not be opened or read, or is too long. An empty file
// still gets a digest, since the loop just ends and the message of zero bytes is finished.
QString Md5Base::digestFile(const QString &path, bool chi) {
  MD5Init();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = f.read(chunk.data(), chunk.size());
    if (n < 0) return {};
    if (n == 0) break;
    // Tested before the append, so the count never reaches the limit.
    if (m_md5.count() + n >= Md5Engine::kMaxMessage) return {};
    m_md5.append(reinterpret_cast<const unsigned char *>(chunk.constData()), n);
  }
  if (chi)
    m_md5.finishChi();
  else
    m_md5.finishRfc();
  return GetValues();
}

}  // namespace orvelt::detail

// On refusal the engine stays unfinished, so its registers hold no digest.
bool clsMD5::MD5Final() {
  if (m_md5.count() >= orvelt::detail::Md5Engine::kMaxMessage) return false;
  m_md5.finishRfc();
  return true;
}

// Accepts only characters that take one byte in GBK; a single Chinese character makes the result
// empty. The character limit is therefore also the byte limit, and MD5Update cannot refuse the
// length.
QString clsMD5::DigestStrToHexStr(const QString &text) {
  if (text.size() >= 32768) return {};
  QByteArray bytes;
  bytes.reserve(text.size());
  for (const QChar c : text) {
    // One character at a time: a surrogate pair is two "?" here.
    const char16_t u = c.unicode();
    const QByteArray one = gbk::encode(QStringView(&u, 1));
    if (one.size() != 1) return {};
    bytes += one;
  }
  MD5Init();
  MD5Update(int(bytes.size()), bytes);
  MD5Final();
  return GetValues();
}

bool clsMD5Chi::MD5Final() {
  if (m_md5.count() >= orvelt::detail::Md5Engine::kMaxMessage) return false;
  m_md5.finishChi();
  return true;
}

// Encodes the whole text at once and limits its bytes, not its characters: 16384 characters of two
// bytes reach 32768 and give an empty string.
QString clsMD5Chi::Md5_String_Calc(const QString &text) {
  const QByteArray bytes = gbk::encode(text);
  if (bytes.size() >= 32768) return {};
  MD5Init();
  MD5Update(int(bytes.size()), bytes);
  MD5Final();
  return GetValues();
}

// Works on an engine of its own and has no 32767-byte limit.
QString clsMD5Utf8::DigestByteToHexStr(const QByteArray &bytes) {
  orvelt::detail::Md5Engine md5;
  md5.init();
  md5.append(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
  md5.finishRfc();
  return md5.hex();
}

// Hashes the GBK bytes, whereas Md5_String_Calc of this class hashes UTF-8. The two agree for
// ASCII text but not for Chinese.
QString clsMD5Utf8::DigestStrToHexStr(const QString &text) {
  return DigestByteToHexStr(gbk::encode(text));
}

QString clsMD5Utf8::DigestFileToHexStr(const QString &) {
  return {};
}

// Gives two bytes per character, low byte first: E4 B8 AD becomes 0x4E2D and is written as 2D 4E.
// Empty input also returns an empty array, so only ok tells it from a failure.
QByteArray clsMD5Utf8::UTF8_To_Unicode(const QByteArray &bytes, bool *ok) {
  if (ok) *ok = false;
  QByteArray out;
  out.reserve(bytes.size() * 2);
  qsizetype i = 0;
  while (i < bytes.size()) {
    const uint8_t first = uint8_t(bytes[i]);
    int extra;
    uint32_t value;
    if (first < 0x80) {
      extra = 0, value = first;
    } else if (first < 0xC0) {
      // 80 to BF can only continue a character, never begin one.
      return {};
    } else if (first < 0xE0) {
      extra = 1, value = first & 0x1F;
    } else if (first < 0xF0) {
      extra = 2, value = first & 0x0F;
    } else if (first < 0xF8) {
      extra = 3, value = first & 0x07;
    } else if (first < 0xFC) {
      extra = 4, value = first & 0x03;
    } else if (first < 0xFE) {
      extra = 5, value = first & 0x01;
    } else {
      return {};
    }
    if (i + extra >= bytes.size()) return {};  // cut off by the end
    for (int k = 1; k <= extra; ++k) value = value * 64 + (uint8_t(bytes[i + k]) & 0x3F);
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
    i += 1 + extra;
  }
  if (ok) *ok = true;
  return out;
}

// The reverse direction: each two-byte unit is encoded by itself into one to three bytes, so 2D 4E
// gives E4 B8 AD. An odd number of bytes fails.
QByteArray clsMD5Utf8::Unicode_To_UTF8(const QByteArray &bytes, bool *ok) {
  if (ok) *ok = false;
  if (bytes.size() % 2) return {};
  QByteArray out;
  out.reserve(bytes.size() * 3 / 2);
  for (qsizetype i = 0; i < bytes.size(); i += 2) {
    const uint32_t u = uint8_t(bytes[i]) | uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (u < 0x80) {
      out += char(u);
    } else if (u < 0x800) {
      out += char(0xC0 | (u >> 6));
      out += char(0x80 | (u & 0x3F));
    } else {
      out += char(0xE0 | (u >> 12));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    }
  }
  if (ok) *ok = true;
  return out;
}

// Splits each unit into two bytes, low byte first, as Unicode_To_UTF8 expects. The length is
// therefore even and the conversion cannot fail, which is why ok is not asked for.
QString clsMD5Utf8::Md5_String_Calc(const QString &text) {
  QByteArray le;
  le.reserve(text.size() * 2);
  for (const QChar c : text) {
    le += char(c.unicode() & 0xFF);
    le += char(c.unicode() >> 8);
  }
  return DigestByteToHexStr(Unicode_To_UTF8(le));
}
