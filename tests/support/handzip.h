#pragma once
// Zip packages written byte by byte, as hostile ones are made: every size
// and offset in the headers says what the test wants, whatever the data
// holds. Small on disk: a body that unpacks to a lot is deflated zeros.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <array>

namespace orvelt::test {

inline quint32 crc32Of(const QByteArray &bytes) {
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
      quint32 c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  quint32 c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ uchar(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The bytes as a bare deflate stream (qCompress's zlib stream without its
// length, header and checksum).
inline QByteArray rawDeflate(const QByteArray &bytes) {
  const QByteArray z = qCompress(bytes, 9);
  return z.mid(6, z.size() - 10);
}

struct HandEntry {
  QByteArray name;
  QByteArray data;     // the body as stored
  quint16 method = 0;  // 0 stored, 8 deflated
  quint32 crc = 0;
  quint64 size = 0;  // the unpacked size both headers declare
  // A directory entry only, pointing at the header and body of the entry of
  // this position (its method, sizes and checksum); -1: an entry of its own.
  int sameBodyAs = -1;
};

// An entry whose headers tell the truth.
inline HandEntry storedEntry(const QByteArray &name, const QByteArray &bytes) {
  return {name, bytes, 0, crc32Of(bytes), quint64(bytes.size()), -1};
}
inline HandEntry deflatedEntry(const QByteArray &name, const QByteArray &bytes) {
  return {name, rawDeflate(bytes), 8, crc32Of(bytes), quint64(bytes.size()), -1};
}
// Deflated bytes whose headers declare another unpacked size.
inline HandEntry lyingEntry(const QByteArray &name, const QByteArray &bytes, quint64 declared) {
  HandEntry e = deflatedEntry(name, bytes);
  e.size = declared;
  return e;
}

// The package: the entries' headers and bodies in order, then the
// directory; with zip64 every size and offset in its wide form.
inline QByteArray handZip(const QList<HandEntry> &entries, bool zip64 = false) {
  QByteArray out;
  auto u16 = [&](quint64 v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
  };
  auto u32 = [&](quint64 v) {
    u16(v & 0xFFFF);
    u16((v >> 16) & 0xFFFF);
  };
  auto u64 = [&](quint64 v) {
    u32(v & 0xFFFFFFFFu);
    u32(v >> 32);
  };
  auto wide = [&](quint64 v) { u32(zip64 ? 0xFFFFFFFFu : v); };
  QList<quint64> offsets;
  for (const HandEntry &e : entries) {
    offsets << quint64(out.size());
    if (e.sameBodyAs >= 0) continue;
    u32(0x04034b50);
    u16(zip64 ? 45 : 20);
    u16(0);  // flags
    u16(e.method);
    u16(0);
    u16(0x21);  // 1980-01-01
    u32(e.crc);
    wide(quint64(e.data.size()));
    wide(e.size);
    u16(quint64(e.name.size()));
    u16(zip64 ? 20 : 0);
    out += e.name;
    if (zip64) {
      u16(0x0001);
      u16(16);
      u64(e.size);
      u64(quint64(e.data.size()));
    }
    out += e.data;
  }
  const quint64 cdStart = quint64(out.size());
  for (int i = 0; i < entries.size(); ++i) {
    const HandEntry &named = entries[i];
    const int at = named.sameBodyAs >= 0 ? named.sameBodyAs : i;
    const HandEntry &e = entries[at];
    u32(0x02014b50);
    u16(0x0314);  // made on Unix
    u16(zip64 ? 45 : 20);
    u16(0);
    u16(e.method);
    u16(0);
    u16(0x21);
    u32(e.crc);
    wide(quint64(e.data.size()));
    wide(e.size);
    u16(quint64(named.name.size()));
    u16(zip64 ? 28 : 0);
    u16(0);  // comment
    u16(0);  // disk
    u16(0);  // internal attributes
    u32(quint64(0100644) << 16);
    wide(offsets[at]);
    out += named.name;
    if (zip64) {
      u16(0x0001);
      u16(24);
      u64(e.size);
      u64(quint64(e.data.size()));
      u64(offsets[at]);
    }
  }
  const quint64 cdSize = quint64(out.size()) - cdStart;
  const quint64 n = quint64(entries.size());
  if (zip64) {
    const quint64 record = quint64(out.size());
    u32(0x06064b50);
    u64(44);
    u16(45);
    u16(45);
    u32(0);
    u32(0);
    u64(n);
    u64(n);
    u64(cdSize);
    u64(cdStart);
    u32(0x07064b50);
    u32(0);
    u64(record);
    u32(1);
  }
  u32(0x06054b50);
  u16(0);
  u16(0);
  u16(zip64 ? 0xFFFF : n);
  u16(zip64 ? 0xFFFF : n);
  wide(cdSize);
  wide(cdStart);
  u16(0);
  return out;
}

}  // namespace orvelt::test
