/*
 * Checks how Unihan text becomes toneless readings, and how text is converted through the tables
 * pytable and word_lst on SQLite and PostgreSQL. The conversion keeps its results in a
 * process-wide cache that outlives a test's database, so the fixture empties it before and after
 * each test. Within a test the order of calls matters, because a cached reading decides later
 * conversions.
 */
#include "marc/pinyin.h"

#include <gtest/gtest.h>

#include "common/db.h"
#include "common/u8.h"
#include "suitedb/pinyinload.h"
#include "support/testdb.h"

using orvelt::test::Backend;
using orvelt::test::TestDatabase;

namespace {

TEST(PinyinLoad, ReadingsArePlainAndThePrincipalOneCountsFirst) {
  const QByteArray text =
      "# comment\n"
      "U+884C\tkHanyuPinyin\t20811.060:h\xc3\xa1ng,x\xc3\xadng\n"
      "U+884C\tkMandarin\tx\xc3\xadng\n"
      "U+7387\tkMandarin\tl\xc7\x9c\n"
      "U+7387\tkDefinition\trate\n";
  const auto rows = orvelt::suitedb::parseUnihanReadings(text);
  // Five lines give three rows: the comment and kDefinition add none, and xíng, listed under both
  // tags, is kept once. The kMandarin reading leads with counts 1 although its line comes second.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].hz, u8("行"));
  EXPECT_EQ(rows[0].py, "xing");
  EXPECT_EQ(rows[0].counts, 1);
  EXPECT_EQ(rows[1].py, "hang");
  EXPECT_EQ(rows[1].counts, 0);
  EXPECT_EQ(rows[2].py, "lv");

  // Tone marks go, capitals become small and ü turns into v. The last sample has no single code
  // point, so its combining macron must be dropped separately.
  const char *plain[][2] = {{"zhōng", "zhong"}, {"Lǚ", "lv"}, {"ń", "n"}, {"ê̄", "e"}};
  for (const auto &p : plain) EXPECT_EQ(orvelt::suitedb::plainPinyin(u8(p[0])), p[1]);
}

TEST(PinyinLoad, AMissingFileIsAClearError) {
  QString error;
  QByteArray out;
  EXPECT_FALSE(orvelt::suitedb::readBzip2File("/nonexistent/Unihan.bz2", &out, &error));
  EXPECT_TRUE(error.contains("/nonexistent/Unihan.bz2"));
}

class Pinyin : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    subClearPinyinCache();
  }
  void TearDown() override { subClearPinyinCache(); }
  TestDatabase db{GetParam()};
};

TEST_P(Pinyin, ConvertsTextsWithWordsCharactersAndOthers) {
  // Neither row may show in the results: 国 must still give guo, and ％ must stay as it is despite
  // having a reading.
  ASSERT_GE(LIB_DB_Execute(u8("INSERT INTO word_lst VALUES ('国', 'gwo')")), 0);  // one character
  ASSERT_GE(LIB_DB_Execute(u8("INSERT INTO pytable VALUES ('％', 'bai', 9)")), 0);
  struct Case {
    const char *text, *pinyin, *initials;
  };
  const Case cases[] = {
      {"", "", ""},
      {"中国", "zhong guo", "zg"},
      {"中国银行", "zhong guo yin hang", "zgyh"},  // the word settles 行
      {"行", "xing", "x"},
      {"  Library   of  Congress ", "Library of Congress", "loc"},
      {"中国ABC 图书", "zhong guo ABC tu shu", "zgats"},
      {"中★国", "zhong★guo", "z"},  // no reading: kept, no blanks around it
      {"中％国", "zhong％guo", "z"},
      {"长江长城", "chang jiang chang cheng", "cjcc"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(strToPinyin(u8(c.text)), u8(c.pinyin)) << c.text;
    // The initials are the small first letters of the blank-separated parts of the pinyin.
    // "zhong★guo" is one part and so gives only z.
    EXPECT_EQ(strPinyinInitials(u8(c.text)), u8(c.initials)) << c.text;
  }
}

TEST_P(Pinyin, ACachedCharacterWinsOverALaterWord) {
  EXPECT_EQ(strToPinyin(u8("银")), "yin");
  // The call before cached 银 alone, so 行 is now read as a single character, giving xing. With the
  // cache emptied, the word is found and gives hang.
  EXPECT_EQ(strToPinyin(u8("银行")), "yin xing");
  subClearPinyinCache();
  EXPECT_EQ(strToPinyin(u8("银行")), "yin hang");

  // What was converted once needs no query again.
  g_strSQL = "untouched";
  EXPECT_EQ(strToPinyin(u8("银行银行")), "yin hang yin hang");
  // The marker survives because both halves of the text come from the cache filled by the
  // preceding conversion.
  EXPECT_EQ(g_strSQL, "untouched");
}

TEST_P(Pinyin, TheChosenReadingComesFirst) {
  const auto before = varQueryCharPinyin(u8("行"));
  ASSERT_TRUE(before);
  EXPECT_EQ(before->text(0, 0), "xing");
  // The result lists the reading of each pair in the order given, repeats included, with a bar
  // after each one.
  EXPECT_EQ(subRaisePinyinCounts({{u8("行"), "hang"}, {u8("中"), "zhong"}, {u8("行"), "hang"}}),
            "hang|zhong|hang|");
  const auto after = varQueryCharPinyin(u8("行"));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->text(0, 0), "hang");
  // No conversion ran earlier in this test, so no cached xing can hide the new order.
  EXPECT_EQ(strToPinyin(u8("行")), "hang");

  const auto words = varQueryWordPinyin(u8("长"));
  ASSERT_TRUE(words);
  ASSERT_GE(words->lngRecordCount, 3);
  EXPECT_EQ(words->text(0, 0).size(), 2);
}

TEST_P(Pinyin, FailedQueriesLeaveTheTextAsItIs) {
  ASSERT_GE(LIB_DB_Execute("DROP TABLE pytable"), 0);
  ASSERT_GE(LIB_DB_Execute("DROP TABLE word_lst"), 0);
  EXPECT_FALSE(varQueryCharPinyin(u8("中")));
  EXPECT_FALSE(varQueryWordPinyin(u8("中")));
  // With no readings the characters pass through unchanged, but the blank before A is still lost.
  EXPECT_EQ(strToPinyin(u8("中国 A")), u8("中国A"));
  // Failed lookups must not be cached, or they would outlast the failure.
  EXPECT_EQ(g_lngPinyinCacheCount, 0);
  LIB_DB_ClearError();
}

INSTANTIATE_TEST_SUITE_P(Backends, Pinyin, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
