/*
 * Compares the digests of clsMD5, clsMD5Chi and clsMD5Utf8 with the RFC 1321 test suite and with
 * Qt's MD5. The classes differ in how a text becomes bytes and, for clsMD5Chi, in how the last
 * block is finished, so fixed digests pin down where that class departs. A digest is taken in one
 * call or step by step, with MD5Update, MD5Final and GetValues in that order. One-call methods
 * answer with an empty string for a text over the length limit or a missing file.
 */
#include <gtest/gtest.h>

#include "common/md5.h"
#include "common/u8.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace {

// RFC 1321 digest of the text's bytes, computed by Qt for comparison.
QString rfc(const QByteArray &bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())
      .toUpper();
}

TEST(Md5, TheRfcTestSuiteInAllThreeClasses) {
  struct Case {
    const char *text, *digest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(clsMD5().DigestStrToHexStr(u8(c.text)), u8(c.digest)) << c.text;
    EXPECT_EQ(clsMD5Chi().Md5_String_Calc(u8(c.text)), u8(c.digest)) << c.text;
    EXPECT_EQ(clsMD5Utf8().Md5_String_Calc(u8(c.text)), u8(c.digest)) << c.text;
    EXPECT_EQ(clsMD5Utf8().DigestStrToHexStr(u8(c.text)), u8(c.digest)) << c.text;
  }
}

TEST(Md5, ChiDepartsOnlyWhereItsFinishingDoes) {
  EXPECT_EQ(clsMD5Chi().Md5_String_Calc(QString(56, u'a')), u8("959729528C4D3149AAED8B0ACA8859BB"));
  EXPECT_EQ(clsMD5Chi().Md5_String_Calc(QString(121, u'a')),
            u8("5F2AA09B083787F31CFC627C7902789C"));
  // Offsets 56 to r - 1 of the last block do not enter the digest.
  EXPECT_EQ(clsMD5Chi().Md5_String_Calc(QString(120, u'a') + u'b'),
            u8("5F2AA09B083787F31CFC627C7902789C"));

  for (int n = 0; n <= 200; ++n) {
    const QByteArray bytes(n, 'a');
    const int r = n % 64;
    // From 0 to 200 this holds for lengths 56, 120 and 184, for 121 to 127 and for 185 to 191.
    // Lengths 57 to 63 still agree with the RFC.
    const bool departs = r == 56 || (n >= 121 && r > 56);
    const QString text = QString::fromLatin1(bytes);
    EXPECT_EQ(clsMD5().DigestStrToHexStr(text), rfc(bytes)) << n;
    EXPECT_EQ(clsMD5Utf8().Md5_String_Calc(text), rfc(bytes)) << n;
    EXPECT_EQ(clsMD5Chi().Md5_String_Calc(text) != rfc(bytes), departs) << n;
  }
}

TEST(Md5, HowEachClassTakesATextsBytes) {
  const QString zhong = u8("中");  // GBK D6 D0, UTF-8 E4 B8 AD
  // This character takes two GBK bytes and gets no digest from clsMD5, while the euro sign and the
  // "?" below take one byte each and do.
  EXPECT_EQ(clsMD5().DigestStrToHexStr(zhong), QString());
  EXPECT_EQ(clsMD5Chi().Md5_String_Calc(zhong), rfc("\xD6\xD0"));
  EXPECT_EQ(clsMD5Utf8().Md5_String_Calc(zhong), rfc("\xE4\xB8\xAD"));
  // In the same class Md5_String_Calc digests the UTF-8 bytes but DigestStrToHexStr the GBK bytes,
  // so the two differ for text beyond ASCII.
  EXPECT_EQ(clsMD5Utf8().DigestStrToHexStr(zhong), rfc("\xD6\xD0"));
  // The euro sign is one GBK byte; a character outside the code page is "?".
  EXPECT_EQ(clsMD5().DigestStrToHexStr(u8("€") + QChar(0x0E01)), rfc("\x80?"));
  // A character outside the BMP: two three-byte sequences, not one of four.
  EXPECT_EQ(clsMD5Utf8().Md5_String_Calc(QString::fromUcs4(U"\U0001F600")),
            rfc("\xED\xA0\xBD\xED\xB8\x80"));
}

TEST(Md5, LengthLimits) {
  EXPECT_EQ(clsMD5Chi().Md5_String_Calc(QString(32767, u'x')).size(), 32);
  EXPECT_EQ(clsMD5Chi().Md5_String_Calc(QString(32768, u'x')), QString());
  EXPECT_EQ(clsMD5Chi().Md5_String_Calc(QString(16384, QChar(0x4E2D))), QString());  // 32,768 bytes
  EXPECT_EQ(clsMD5().DigestStrToHexStr(QString(32767, u'x')).size(), 32);
  EXPECT_EQ(clsMD5().DigestStrToHexStr(QString(32768, u'x')), QString());

  clsMD5 md5;
  // Three lengths are refused: one above 32,767, one greater than the data and a negative one. The
  // registers keep their starting values.
  EXPECT_FALSE(md5.MD5Update(32768, QByteArray(32768, 'x')));
  EXPECT_FALSE(md5.MD5Update(4, QByteArray("abc")));
  EXPECT_FALSE(md5.MD5Update(-1, QByteArray("abc")));
  EXPECT_EQ(md5.GetValues(), u8("0123456789ABCDEFFEDCBA9876543210"));  // nothing was appended
}

TEST(Md5, DrivenStepByStep) {
  clsMD5Chi md5;
  EXPECT_EQ(md5.GetValues(), u8("0123456789ABCDEFFEDCBA9876543210"));
  // Register A is 0x67452301, which GetValues writes low byte first as 01234567. B is 0xEFCDAB89,
  // which is negative as a signed 32-bit number.
  EXPECT_EQ(md5.RegisterA(), u8("1732584193"));
  EXPECT_EQ(md5.RegisterB(), u8("-271733879"));
  // Appends split anywhere give the digest of the whole.
  const QByteArray msg(150, 'q');
  for (int split : {0, 1, 63, 64, 65, 149}) {
    clsMD5 a;
    a.MD5Init();
    // Only the first split bytes of msg are taken. The splits lie on and beside the 64-byte block
    // boundary, and 0 makes an empty append.
    ASSERT_TRUE(a.MD5Update(split, msg));
    ASSERT_TRUE(a.MD5Update(int(msg.size()) - split, msg.mid(split)));
    ASSERT_TRUE(a.MD5Final());
    EXPECT_EQ(a.GetValues(), rfc(msg)) << split;
  }

  struct Rot {
    int value, bits, out, bitsAfter;
  } rots[] = {{1, 1, 2, 1},
              {int(0x80000000u), 1, 1, 1},
              {0x12345678, 36, 0x23456781, 4},
              {5, 0, 5, 0},
              {5, -3, 5, -3},
              {5, 32, 5, 0}};
  for (const auto &c : rots) {
    // Copies, because the function changes both arguments: a count of 36 becomes 4 and 32 becomes
    // 0, while -3 stays and leaves the value unrotated.
    int v = c.value, b = c.bits;
    EXPECT_EQ(clsMD5::LongLeftRotate(v, b), c.out) << c.value << " " << c.bits;
    EXPECT_EQ(v, c.out);
    EXPECT_EQ(b, c.bitsAfter);
  }
}

TEST(Md5, FilesDigestAsTheirBytes) {
  QTemporaryDir dir;
  for (int n : {0, 56, 64, 121, 100000}) {
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) bytes[i] = char(i * 7 + 3);
    const QString path = dir.filePath(QString::number(n));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_EQ(clsMD5().DigestFileToHexStr(path), rfc(bytes)) << n;
    // The file digest is compared with a step-by-step one and not with rfc(), because clsMD5Chi
    // departs from the RFC at lengths 56 and 121. One MD5Update takes at most 32,767 bytes, so the
    // 100,000-byte file is left out of this comparison.
    clsMD5Chi chi;
    ASSERT_TRUE(chi.MD5Update(qMin(n, 32767), bytes));
    if (n <= 32767) {
      ASSERT_TRUE(chi.MD5Final());
      EXPECT_EQ(clsMD5Chi().Md5_File_Calc(path), chi.GetValues()) << n;
    }
  }
  EXPECT_EQ(clsMD5().DigestFileToHexStr(dir.filePath("missing")), QString());
  EXPECT_EQ(clsMD5Chi().Md5_File_Calc(dir.filePath("missing")), QString());
  EXPECT_EQ(clsMD5Utf8().DigestFileToHexStr(dir.filePath("0")), QString());
}

TEST(Md5, Utf8Converters) {
  auto le = [](std::initializer_list<char16_t> units) {
    QByteArray b;
    for (char16_t u : units) b += char(u & 0xFF), b += char(u >> 8);
    return b;
  };
  // 7F/80 and 7FF/800 are the edges between one, two and three bytes. The halves of a surrogate
  // pair are each encoded as three bytes.
  struct Case {
    QByteArray utf16, utf8;
  } cases[] = {
      {le({0x7F}), "\x7F"},
      {le({0x80}), "\xC2\x80"},
      {le({0x7FF}), "\xDF\xBF"},
      {le({0x800}), "\xE0\xA0\x80"},
      {le({0x1FFF}), "\xE1\xBF\xBF"},
      {le({0xFFFF}), "\xEF\xBF\xBF"},
      {le({0xD83D, 0xDE00}), "\xED\xA0\xBD\xED\xB8\x80"},
      {QByteArray(), QByteArray()},
  };
  for (const auto &c : cases) {
    bool ok = false;
    EXPECT_EQ(clsMD5Utf8::Unicode_To_UTF8(c.utf16, &ok), c.utf8) << c.utf8.toHex().constData();
    EXPECT_TRUE(ok);
    EXPECT_EQ(clsMD5Utf8::UTF8_To_Unicode(c.utf8, &ok), c.utf16) << c.utf8.toHex().constData();
    EXPECT_TRUE(ok);
  }
  bool ok = false;
  // A four-byte sequence yields a single unit with the low 16 bits of the code point: U+1F600
  // becomes F600.
  EXPECT_EQ(clsMD5Utf8::UTF8_To_Unicode("\xF0\x9F\x98\x80", &ok), le({0xF600}));
  EXPECT_TRUE(ok);
  // A continuation byte without a lead, a byte that UTF-8 does not use and a three-byte sequence
  // cut short. The valid "a" before the bad byte is not returned either.
  for (const QByteArray &bad : {QByteArray("\x80"), QByteArray("a\xFE"), QByteArray("\xE4\xB8")}) {
    EXPECT_EQ(clsMD5Utf8::UTF8_To_Unicode(bad, &ok), QByteArray());
    EXPECT_FALSE(ok) << bad.toHex().constData();
  }
  // Three bytes do not make a whole number of 16-bit units.
  EXPECT_EQ(clsMD5Utf8::Unicode_To_UTF8("abc", &ok), QByteArray());
  EXPECT_FALSE(ok);
}

}  // namespace
