/*
 * Holds the text encoders against fixed expected strings, with NULs, empty text and a four-byte
 * character among the inputs. Base64 covers a whole text of any length, while the URL form ends at
 * the first NUL.
 */
#include <gtest/gtest.h>

#include "common/encoding.h"
#include "common/u8.h"

namespace {

TEST(Encoding, Base64OfUtf8) {
  struct Case {
    QString text;
    const char *base64;
  } cases[] = {
      {QString(), ""},
      {u8("a"), "YQ=="},
      {u8("ab"), "YWI="},
      {u8("abc"), "YWJj"},
      {u8("中"), "5Lit"},
      {QString::fromUcs4(U"\U0001F600"), "8J+YgA=="},    // one four-byte sequence
      {QString(QChar(0)) + u8("a"), "AGE="},             // a NUL is encoded too
      {QString(QChar(0xFF)) + QChar(0xFE), "w7/Dvg=="},  // values 62 and 63 in use
  };
  for (const auto &c : cases) EXPECT_EQ(strBase64Utf8(c.text), u8(c.base64)) << c.base64;
  // 100 bytes make 33 full groups and one left over, so 34 * 4 = 136 characters, with no line
  // breaks added.
  const QString hundred = strBase64Utf8(QString(100, u'x'));
  EXPECT_EQ(hundred.size(), 136);
  EXPECT_EQ(QByteArray::fromBase64(hundred.toLatin1()), QByteArray(100, 'x'));

  // Starts with other content to show that the call replaces the buffer and does not append to it.
  QByteArray bytes("junk");
  subStrToUtf8Bytes(u8("a中"), bytes);
  EXPECT_EQ(bytes, QByteArray("a\xE4\xB8\xAD"));
  subStrToUtf8Bytes(QString(), bytes);
  EXPECT_TRUE(bytes.isEmpty());
}

TEST(Encoding, Base64Alphabet) {
  const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int v = 0; v < 64; ++v) EXPECT_EQ(bytBase64Char(v), alphabet[v]) << v;
  EXPECT_EQ(bytBase64Char(64), 0);
  EXPECT_EQ(bytBase64Char(-1), 0);
}

// Unreserved characters such as "-" and "a" are escaped too.
TEST(Encoding, UrlEncodesEveryByte) {
  struct Case {
    QString text;
    const char *out;
  } cases[] = {
      {u8("abc"), "%61%62%63"},
      {u8(" "), "%20"},
      {u8("中"), "%E4%B8%AD"},
      {QString(), ""},
      {u8("a") + QChar(0) + u8("b"), "%61"},
      {QChar(0) + u8("b"), ""},
      {u8("-._~+"), "%2D%2E%5F%7E%2B"},
  };
  for (const auto &c : cases) EXPECT_EQ(strUrlEncodeUtf8(c.text), u8(c.out)) << c.out;
}

}  // namespace
