// Simplified and traditional characters one for one from the Unicode Han
// database's variants: known pairs both ways, the first variant of several,
// mixed text keeping everything else and its length, characters no code
// page holds kept, and a missing table leaving text as it was with the
// reason in the daily log.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>

#include "common/environment.h"
#include "common/errorreport.h"
#include "common/u8.h"
#include "recordwindow/scriptconversion.h"
#include "support/testenv.h"

namespace rw = orvelt::recordwindow;

namespace {

class ScriptConversion : public testing::Test {
 protected:
  void TearDown() override { rw::setUnihanVariantsPath(rw::unihanVariantsPath()); }
};

TEST_F(ScriptConversion, KnownPairsBothWays) {
  ASSERT_TRUE(QFile::exists(rw::unihanVariantsPath()))
      << "the variants come from Debian's unicode-data package (scripts/install-deps)";
  struct Case {
    const char *simplified, *traditional;
  };
  // Simplified to traditional takes the first variant (发 is 發 before 髮),
  // past the character itself where the database names it first (图: 图 圖).
  const Case toTraditional[] = {{"国", "國"},         {"书", "書"},     {"发", "發"},
                                {"图书馆", "圖書館"}, {"会议", "會議"}, {"编目", "編目"}};
  for (const Case &c : toTraditional)
    EXPECT_EQ(rw::strSc2Tc(u8(c.simplified)), u8(c.traditional)) << c.simplified;
  const Case toSimplified[] = {
      {"国", "國"}, {"书", "書"}, {"发", "發"}, {"发", "髮"}, {"图书馆", "圖書館"}};
  for (const Case &c : toSimplified)
    EXPECT_EQ(rw::strTc2Sc(u8(c.traditional)), u8(c.simplified)) << c.traditional;
  // A character that is its own counterpart stays.
  EXPECT_EQ(rw::strSc2Tc(u8("中")), u8("中"));
  EXPECT_EQ(rw::strTc2Sc(u8("中")), u8("中"));
}

TEST_F(ScriptConversion, MixedTextKeepsItsOtherCharactersAndLength) {
  struct Case {
    const char *what;
    QString text, simplified, traditional;
  };
  const Case cases[] = {
      {"Chinese first and last, Latin and digits between", u8("国ISBN 7-5013 (1998)书"),
       u8("国ISBN 7-5013 (1998)书"), u8("國ISBN 7-5013 (1998)書")},
      {"the same from the other side", u8("國abc書"), u8("国abc书"), u8("國abc書")},
      {"empty", QString(), QString(), QString()},
      // Tibetan and a character outside the BMP: no code page of the old
      // conversion held them.
      {"characters outside GBK", u8("ཀ𠀀国▼"), u8("ཀ𠀀国▼"), u8("ཀ𠀀國▼")},
      {"a lone surrogate half", QString(QChar(0xD840)) + u8("书"),
       QString(QChar(0xD840)) + u8("书"), QString(QChar(0xD840)) + u8("書")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rw::strTc2Sc(c.text), c.simplified);
    EXPECT_EQ(rw::strSc2Tc(c.text), c.traditional);
    EXPECT_EQ(rw::strSc2Tc(c.text).size(), c.text.size());
  }
}

TEST_F(ScriptConversion, TheVariantsFileReadForOneDirection) {
  const QByteArray text =
      "# comment\n"
      "U+4E11\tkSimplifiedVariant\tU+4E11\n"
      "U+4E11\tkTraditionalVariant\tU+4E11 U+919C\n"
      "U+53D1\tkTraditionalVariant\tU+767C U+9AEE\r\n"
      "U+570B\tkSemanticVariant\tU+56EF<kMeyerWempe\n"
      "U+570B\tkSimplifiedVariant\tU+56FD\n"
      "U+346E\tkSimplifiedVariant\tU+2B748\n"
      "U+XYZ\tkSimplifiedVariant\tU+56FD\n"
      "U+9AEE\tkSimplifiedVariant\n";
  using Pairs = QVector<QPair<char32_t, char32_t>>;
  EXPECT_EQ(rw::parseUnihanVariants(text, "kSimplifiedVariant"),
            (Pairs{{0x570B, 0x56FD}, {0x346E, 0x2B748}}));
  EXPECT_EQ(rw::parseUnihanVariants(text, "kTraditionalVariant"),
            (Pairs{{0x4E11, 0x919C}, {0x53D1, 0x767C}}));
}

TEST_F(ScriptConversion, AMissingTableLeavesTextAndSaysWhyInTheLog) {
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  const QDateTime at(QDate(2026, 3, 2), QTime(9, 30, 0));
  orvelt::setLogClock([at] { return at; });
  const QString missing = home.file("no-such-variants.txt.bz2");
  rw::setUnihanVariantsPath(missing);
  EXPECT_EQ(rw::strSc2Tc(u8("国书")), u8("国书"));
  EXPECT_EQ(rw::strTc2Sc(u8("國書")), u8("國書"));
  orvelt::setLogClock({});
  QFile log(home.file("LOG/2026-03-02_Log.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray lines = log.readAll();
  // Said once, naming the file.
  EXPECT_EQ(lines.count('\n'), 1);
  EXPECT_TRUE(lines.contains(missing.toUtf8())) << lines.toStdString();
}

}  // namespace
