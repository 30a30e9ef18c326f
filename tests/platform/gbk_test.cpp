#include <gtest/gtest.h>

#include "platform/gbk.h"

using namespace gbk;

TEST(Gbk, RoundTripsTable) {
  struct Case {
    QString text;
    QByteArray bytes;
  } cases[] = {
      {QStringLiteral("abc"), "abc"},
      {QString::fromUtf8("中国"), "\xD6\xD0\xB9\xFA"},
      {QString(QChar(0x20AC)), "\x80"},  // the euro sign is the one single byte above 0x7F
      {QString::fromUtf8("é"), "\xA8\xA6"},
      {QString::fromUtf8("图书馆 Library"), "\xCD\xBC\xCA\xE9\xB9\xDD Library"},
      {QString(), QByteArray()},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(encode(c.text), c.bytes) << c.text.toStdString();
    EXPECT_EQ(decode(c.bytes), c.text) << c.text.toStdString();
    EXPECT_EQ(width(c.text), c.bytes.size()) << c.text.toStdString();
  }
}

TEST(Gbk, CharacterOutsideTheCodePageBecomesOneQuestionMark) {
  // U+0E01 (Thai) and U+1F600 (outside the BMP) have no place in code page 936.
  const QString text =
      QStringLiteral("a") + QChar(0x0E01) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b");
  EXPECT_EQ(encode(text), QByteArray("a??b"));
  EXPECT_EQ(width(text), 4);
}

TEST(Gbk, BadBytesDecodeToQuestionMarks) {
  EXPECT_EQ(decode(QByteArray("a\xD6")), QStringLiteral("a?"));  // lead byte at the end
  EXPECT_EQ(decode(QByteArray("\xFF"
                              "b")),
            QStringLiteral("?b"));
}

TEST(Gbk, WidthAgreesWithEncodingOverTheWholePlane) {
  for (uint32_t c = 1; c < 0xD800; c += 7) {
    const QString s{QChar(char16_t(c))};
    ASSERT_EQ(charWidth(char16_t(c)), encode(s).size()) << std::hex << c;
  }
}

TEST(Gbk, CombiningMarksAreComposedWhereTheCodePageHasTheLetter) {
  const QString acute = QString(QChar(0x0301)), diaeresis = QString(QChar(0x0308)),
                grave = QString(QChar(0x0300)), tilde = QString(QChar(0x0303));
  struct Case {
    const char *name;
    QString text;
    QByteArray bytes;
  } cases[] = {
      {"decomposed e acute", "e" + acute, "\xA8\xA6"},
      {"in a word", "Caf" + QStringLiteral("e") + acute + "s", "Caf\xA8\xA6s"},
      {"pinyin vowels", "lu" + diaeresis + " a" + grave, "l\xA8\xB9 \xA8\xA4"},
      {"after a Chinese character", QString::fromUtf8("书") + "e" + acute, "\xCA\xE9\xA8\xA6"},
      // No GBK letter for the composed form: the mark alone is lost.
      {"n tilde", "n" + tilde, "n?"},
      {"a mark with nothing before it", acute + "a", "?a"},
      // Composing would change the byte count that a record's offsets
      // count, so the run stays as it is.
      {"two marks on one letter", "u" + diaeresis + grave, "u??"},
      {"already composed", QString::fromUtf8("é"), "\xA8\xA6"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode(c.text), c.bytes);
    EXPECT_EQ(width(c.text), encode(c.text).size());
  }
}

// Record offsets count widths of the text as it stands, so composing must
// never change the byte count: mixed texts of letters, marks, CJK and
// characters outside the code page.
TEST(Gbk, ComposingKeepsTheByteCountOfTheWidths) {
  const QString pool[] = {"a",
                          "e",
                          "u",
                          "n",
                          " ",
                          QString(QChar(0x00FC)),
                          QString(QChar(0x0301)),
                          QString(QChar(0x0300)),
                          QString(QChar(0x0308)),
                          QString(QChar(0x0303)),
                          QString(QChar(0x0304)),
                          QString(QChar(0x0327)),
                          QString(QChar(0x3099)),
                          QString(QChar(0x304B)),
                          QString(QChar(0x4E2D)),
                          QString(QChar(0x0E01)),
                          QString(QChar(0x212B)),
                          QString::fromUcs4(U"\U0001F600")};
  uint32_t seed = 17;
  for (int n = 0; n < 3000; ++n) {
    QString t;
    for (int i = 0, len = 1 + n % 9; i < len; ++i) {
      seed = seed * 1103515245u + 12345u;
      t += pool[(seed >> 16) % std::size(pool)];
    }
    ASSERT_EQ(encode(t).size(), width(t)) << t.toStdString();
  }
}
