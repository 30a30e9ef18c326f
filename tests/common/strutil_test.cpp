/*
 * Table-driven checks of the text, number, date and byte-width helpers. Each test walks a local
 * case array, turns its UTF-8 literals into QString through u8 and streams the input into the
 * failure message, so a failing row can be told from its neighbours. Some helpers also change an
 * argument, which is why those loops use a fresh variable per row and check both the result and
 * what is left in it. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "common/strutil.h"
#include "common/u8.h"

#include <QDate>

namespace {

TEST(StrUtil, Blanks) {
  struct Case {
    // The two results differ beside Chinese characters: dbcs drops the blanks there and keeps one
    // between Latin words, while collapsed keeps one blank in both places.
    const char *in, *dbcs, *collapsed;
  } cases[] = {
      {"  中   文  Latin   words  中 ", "中文Latin words中", "中 文 Latin words 中"},
      {"   ", "", ""},
      {"", "", ""},
      {"a\t b", "a\t b", "a\t b"},  // only blanks count, not tabs
      {"中 a 中", "中a中", "中 a 中"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(strTrimBlanksDbcs(u8(c.in)), u8(c.dbcs)) << c.in;
    EXPECT_EQ(strCollapseBlanks(u8(c.in)), u8(c.collapsed)) << c.in;
  }
}

TEST(StrUtil, ReplaceNeverRescansTheReplacement) {
  struct Case {
    const char *text, *find, *repl;
    // Position the search begins at, read and written by the call. From 2, "abab" keeps its first
    // "ab" and becomes "abb". It comes back as 0 after a search, even one that finds nothing.
    int start;
    const char *out;
    int startAfter;
  } cases[] = {
      {"aaa", "a", "aa", 0, "aaaaaa", 0}, {"abab", "ab", "b", 2, "abb", 0},  // from position 2 on
      {"a-b-c", "-", "", 1, "abc", 0},    {"abc", "x", "y", 1, "abc", 0},
      {"", "a", "b", 5, "", 5},  // nothing to do: start untouched
      {"abc", "", "b", 5, "abc", 5},
  };
  for (const auto &c : cases) {
    int start = c.start;
    EXPECT_EQ(strReplaceStr(u8(c.text), u8(c.find), u8(c.repl), start), u8(c.out)) << c.text;
    EXPECT_EQ(start, c.startAfter) << c.text;
  }
}

TEST(StrUtil, TakingTextsApart) {
  struct Case {
    // Without the delimiter in it, or with an empty one, the whole source is the token and nothing
    // remains. A leading delimiter gives an empty token.
    const char *source, *delim, *token, *rest;
  } pop[] = {{"a,b,c", ",", "a", "b,c"},
             {"abc", ",", "abc", ""},
             {",x", ",", "", "x"},
             {"甲：乙：丙", "：", "甲", "乙：丙"},
             {"abc", "", "abc", ""}};
  for (const auto &c : pop) {
    QString s = u8(c.source);
    EXPECT_EQ(strPopToken(s, u8(c.delim)), u8(c.token)) << c.source;
    EXPECT_EQ(s, u8(c.rest)) << c.source;
  }

  // Leading blanks are skipped, one blank after the word goes with it, and the blank at the end of
  // the text is lost as well.
  QString w = u8("   one  two   three ");
  EXPECT_EQ(strPopWord(w), u8("one"));
  EXPECT_EQ(w, u8(" two   three"));
  QString single = u8(" one ");
  EXPECT_EQ(strPopWord(single), u8("one"));
  EXPECT_EQ(single, QString());

  // Text before the opening mark is dropped together with both marks. A missing closing mark takes
  // everything to the end, and a missing opening mark gives nothing but still empties the source.
  struct Between {
    const char *source, *open, *close, *inside, *rest;
  } between[] = {{"x[ab]y[c]", "[", "]", "ab", "y[c]"},
                 {"say \"hi\" now", "\"", "\"", "hi", " now"},  // the same mark opens and closes
                 {"no marks", "[", "]", "", ""},
                 {"x[abc", "[", "]", "abc", ""}};
  for (const auto &c : between) {
    QString s = u8(c.source);
    EXPECT_EQ(strTakeBetween(s, u8(c.open), u8(c.close)), u8(c.inside)) << c.source;
    EXPECT_EQ(s, u8(c.rest)) << c.source;
  }
}

TEST(StrUtil, CharactersAndKeys) {
  // Codes 8 and 13 are backspace and Enter, which have to pass so that a numeric box can still be
  // edited and confirmed.
  for (int k = 0; k < 128; ++k) {
    const bool digit = k >= '0' && k <= '9';
    EXPECT_EQ(blnIsNumKey(k), digit || k == 8 || k == 13) << k;
    EXPECT_EQ(blnIsNumKeyDot(k), digit || k == 8 || k == 13 || k == '.') << k;
  }
  // Width follows the code page, not the Unicode value: é is wide but € is not. The full-width ０
  // is wide and is no digit.
  struct Case {
    const char *text;
    bool wide, digit;
  } cases[] = {{"中", true, false}, {"a", false, false}, {"5", false, true}, {"", false, false},
               {"é", true, false},  {"€", false, false}, {"０", true, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(blnIsDoubleByteChar(u8(c.text)), c.wide) << c.text;
    EXPECT_EQ(blnIsWideChar(u8(c.text)), c.wide) << c.text;
    EXPECT_EQ(blnIsDigitChar(u8(c.text)), c.digit) << c.text;
  }
  EXPECT_FALSE(blnIsDoubleByteChar(QString(QChar(0x0E01))));  // not in the code page: one "?"
}

TEST(StrUtil, NumbersInTexts) {
  // The first number is rounded to two decimals with halves going up, so 3.125 gives 3.13. The
  // integer starts at the first digit, so ".5" gives 5, and a value beyond the qint32 range gives
  // 0.
  struct Case {
    const char *text;
    double first;
    qint32 integer;
  } cases[] = {{"价格：12.346元", 12.35, 12},
               {"第12册，共30册", 12, 12},
               {"无", 0, 0},
               {"¥.5", 0.5, 5},
               {"2.345.6", 2.35, 2},
               {"3.125", 3.13, 3},
               {"99999999999", 99999999999, 0},
               {"..", 0, 0}};
  for (const auto &c : cases) {
    EXPECT_DOUBLE_EQ(dblFirstNumber(u8(c.text)), c.first) << c.text;
    EXPECT_EQ(lngFirstInteger(u8(c.text)), c.integer) << c.text;
  }
}

TEST(StrUtil, FormatDate) {
  // Two-digit years up to 50 fall in the 2000s, later ones in the 1900s. One- and two-digit Minguo
  // years add 1911, so 89 becomes 2000. A missing month or day becomes 01, and text that forms no
  // date is cut to the pattern's length.
  struct Case {
    const char *value, *pattern, *out;
  } cases[] = {
      {"1998", "yyyy-mm-dd", "1998-01-01"},
      {"98", "yyyy-mm-dd", "1998-01-01"},
      {"08", "yyyy-mm-dd", "2008-01-01"},
      {"50", "yyyy-mm-dd", "2050-01-01"},
      {"51", "yyyy-mm-dd", "1951-01-01"},
      {"民国89年", "yyyy-mm-dd", "2000-01-01"},
      {"民國50年", "yyyy-mm-dd", "1961-01-01"},
      {"民国100年", "yyyy-mm-dd", "100"},  // three-digit Minguo years stay as they are
      {"2003.5.7", "yyyy-mm-dd", "2003-05-07"},
      {"出版于2003/05/07前", "yyyy-mm-dd", "2003-05-07"},
      {"2003-12", "yyyy-mm-dd", "2003-12-01"},
      {"2003.5.7", "yyyy", "2003"},
      {"2003-13-01", "yyyy-mm-dd", "2003-13-01"},  // not a date: only cut
      {"19980507123", "yyyy-mm-dd", "1998050712"},
      {"无日期", "yyyy-mm-dd", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(strFormatDate(u8(c.value), u8(c.pattern)), u8(c.out)) << c.value;
  // In this pattern mm is the month, whereas Qt's own date formats use MM for it.
  EXPECT_EQ(strFormatDate(QDate(2003, 5, 7), u8("yyyy-mm-dd")), u8("2003-05-07"));
}

TEST(StrUtil, RoundMoney) {
  // Ties go to the even cent: 12.345 gives 12.34 but 12.355 gives 12.36. A fourth decimal does not
  // break the tie, so 12.3451 also gives 12.34.
  struct Case {
    double in, out;
  } cases[] = {{12.344, 12.34},  {12.346, 12.35},  {12.345, 12.34}, {12.355, 12.36},
               {12.3451, 12.34}, {0.005, 0.0},     {0.015, 0.02},   {19.995, 20.0},
               {7, 7},           {-12.346, -12.35}};
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(dblRoundMoney(c.in), c.out) << c.in;
}

TEST(StrUtil, ByteWidths) {
  // A Chinese character counts as two bytes, so "ab中" fills four.
  struct Fit {
    const char *text;
    int bytes, fit, chars;
  } fits[] = {
      {"ab中文", 3, 2, 2},                      // the Chinese character would be cut in half
      {"ab中文", 4, 3, 3},                      // it ends exactly at the limit
      {"ab 中", 3, 2, 2},                       // the blank at the end of the prefix does not count
      {"ab  cd", 4, 2, 2}, {"ab中", 10, 3, 4},  // shorter than the width: length plus one
      {"中文", 1, 0, 0},
  };
  for (const auto &c : fits) {
    EXPECT_EQ(intTextFitBytes(u8(c.text), c.bytes), c.fit) << c.text << " " << c.bytes;
    EXPECT_EQ(intCharsInBytes(u8(c.text), c.bytes), c.chars) << c.text << " " << c.bytes;
  }

  // Start counts bytes from 1, and a length of -1 runs to the end. In "a中文b" 文 holds bytes 4 and
  // 5, so three bytes from 4 give "文b"; half a character is left out.
  struct Mid {
    const char *text;
    int start, length;
    const char *out;
  } mids[] = {
      {"中abc", 3, 2, "ab"}, {"中abc", 1, -1, "中abc"}, {"中abc", 1, 2, "中"},
      {"中abc", 1, 1, ""},   {"a中文b", 4, 3, "文b"},   {"a中文b", 2, 100, "中文b"},
      {"", 1, 5, ""},        {"abc", 9, 2, ""},
  };
  for (const auto &c : mids)
    EXPECT_EQ(strMidBytes(u8(c.text), c.start, c.length), u8(c.out))
        << c.text << " " << c.start << " " << c.length;
}

}  // namespace
