#pragma once
// MD5 digests as 32 upper-case hexadecimal digits.
//
// clsMD5 digests one byte per character and clsMD5Utf8 the UTF-8 bytes of a
// text, both as RFC 1321 prescribes. clsMD5Chi digests the GBK bytes with a
// finishing step of its own that differs from RFC 1321 for messages of
// 64k + 56 bytes and for messages of 121 bytes or more whose length mod 64
// is 57 to 63: worker passwords and loan check values are stored as its
// digests, so it must not be "corrected".
//
// A failure gives an empty text, which no digest is.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace orvelt::detail {

// State and block compression shared by the digest classes.
class Md5Engine {
 public:
  void init();
  void append(const unsigned char *data, qint64 length);
  void finishRfc();
  void finishChi();
  QString hex() const;
  // The byte count must stay below 2^28 (its bit count fits 31 bits).
  static constexpr qint64 kMaxMessage = 268435456;
  qint64 count() const { return m_count; }

  uint32_t reg[4] = {};

 private:
  void compress(const unsigned char *block);
  void putLength(unsigned char *at) const;
  qint64 m_count = 0;
  unsigned char m_buf[64] = {};
};

// The members the two classes of the shared core have in common.
class Md5Base {
 public:
  Md5Base() { MD5Init(); }
  // The register as decimal text of its signed 32-bit value.
  QString RegisterA() const { return QString::number(qint32(m_md5.reg[0])); }
  QString RegisterB() const { return QString::number(qint32(m_md5.reg[1])); }
  QString RegisterC() const { return QString::number(qint32(m_md5.reg[2])); }
  QString RegisterD() const { return QString::number(qint32(m_md5.reg[3])); }
  // The four registers as 32 hexadecimal digits: the digest after MD5Final.
  QString GetValues() const { return m_md5.hex(); }
  void MD5Init() { m_md5.init(); }
  // Appends bytes 0 .. length - 1; false (nothing appended) when length is
  // negative, above 32,767 or above the array's size.
  bool MD5Update(int length, const QByteArray &bytes);
  // value rotated left by bits mod 32 places (none when that is 0 or less);
  // both arguments are written back.
  static int LongLeftRotate(int &value, int &bits);

 protected:
  QString digestFile(const QString &path, bool chi);
  Md5Engine m_md5;
};

}  // namespace orvelt::detail

class clsMD5 : public orvelt::detail::Md5Base {
 public:
  // Digest of a file's bytes; "" when it cannot be read or holds 2^28 bytes or more.
  QString DigestFileToHexStr(const QString &path) { return digestFile(path, false); }
  // Digest of one byte per character (its single-byte GBK form, "?" when the
  // code page lacks it); "" for a character with a two-byte form or a text
  // of 32,768 characters or more.
  QString DigestStrToHexStr(const QString &text);
  // RFC 1321 finishing; false when the message is 2^28 bytes or more.
  bool MD5Final();
};

class clsMD5Chi : public orvelt::detail::Md5Base {
 public:
  // Digest of the text's GBK bytes; "" when they are 32,768 or more.
  QString Md5_String_Calc(const QString &text);
  // Digest of a file's bytes; "" when it cannot be read or holds 2^28 bytes or more.
  QString Md5_File_Calc(const QString &path) { return digestFile(path, true); }
  // The stored digests' own finishing; false when the message is 2^28 bytes or more.
  bool MD5Final();
};

class clsMD5Utf8 {
 public:
  // RFC 1321 digests of all bytes, of the GBK bytes of a text, and of the
  // UTF-8 form (Unicode_To_UTF8) of a text.
  QString DigestByteToHexStr(const QByteArray &bytes);
  QString DigestStrToHexStr(const QString &text);
  // Reads nothing and gives "".
  QString DigestFileToHexStr(const QString &path);
  // UTF-8 bytes to UTF-16LE, one unit (the value's low 16 bits) for each
  // sequence of one to six bytes; *ok false (and "") for a stray first
  // byte (0x80-0xBF, 0xFE, 0xFF) or a sequence cut off at the end.
  static QByteArray UTF8_To_Unicode(const QByteArray &bytes, bool *ok = nullptr);
  // UTF-16LE to UTF-8, each code unit on its own (so a surrogate pair gives
  // two three-byte sequences); *ok false (and "") for an odd byte count.
  static QByteArray Unicode_To_UTF8(const QByteArray &bytes, bool *ok = nullptr);
  QString Md5_String_Calc(const QString &text);
};
