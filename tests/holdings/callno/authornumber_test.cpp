// Author and Cutter numbers under each rule set, against the hand-made rows
// the author-number tables are created with, on SQLite and PostgreSQL.

#include "holdings/callno/authornumber.h"

#include <QFile>

#include "callnotest.h"

using namespace orvelt::test;
using orvelt::callno::strAuthorNumber;

namespace {

// Runs strAuthorNumber() over tables of headings and compares whole call numbers for the class
// I247.5. run() makes the call with one rule set, and check() compares its result under the case's
// name, so a failing row is named and the rest still run. Later tests insert rows, or rename and
// drop tables, in the database the base fixture opens for each test, and check what a lookup does
// with odd values or a failed query. The last test takes the rule set from the site file.
class AuthorNumber : public CallNoDb {
 protected:
  // The base has to open the database first, since setSeparators() updates a row in it and reloads
  // the parameters.
  void SetUp() override {
    CallNoDb::SetUp();
    setSeparators("-");
  }
};

struct Case {
  const char *name;
  SiteVariant variant;
  const char *author, *pinyin, *marcType;
  const char *expected;  // nullptr: no number can be formed, the key does nothing
};

QString run(SiteVariant variant, const char *author, const char *pinyin, const char *marcType) {
  const auto r = strAuthorNumber(QStringLiteral("I247.5"), QString::fromUtf8(author),
                                 QString::fromUtf8(pinyin), QString::fromUtf8(marcType), variant);
  return r ? *r : QStringLiteral("<none>");
}

void check(const Case &c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(run(c.variant, c.author, c.pinyin, c.marcType),
            c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("<none>"));
}

constexpr auto S = SiteVariant::Standard;
constexpr auto K = SiteVariant::StrokeCode;
constexpr auto A = SiteVariant::AuthCode;
constexpr auto L = SiteVariant::LetterMark;

// 王小明 shows how the sets differ: W325 under Standard, W52 under AuthCode and CW under LetterMark.
// A heading of type U goes to the Cutter table in the first three sets; LetterMark takes L and the
// first letter instead, so SMITH gives S66 or LS.
TEST_P(AuthorNumber, EveryRuleOfEachRuleSet) {
  // W325 is a sum: 320 from the row whose pinyin range fits and 5 from the extension table. An
  // expected text that ends in the separator is still a result; nullptr means that no number was
  // formed.
  const Case cases[] = {
      // Pinyin range tried with XIAO, XIA, then XI; "S" and the third
      // syllable's first letter.
      {"ThreeCharacters", S, "王小明", "WANG XIAO MING", "C", "I247.5-W325"},
      // "D" and the last letter of the second syllable.
      {"TwoCharacters", S, "王希", "WANG XI", "C", "I247.5-W323"},
      {"OneLetterSecondSyllableAddsNothing", S, "王额", "WANG E", "C", "I247.5-W310"},
      {"SurnameAlone", S, "王", "WANG", "C", "I247.5-W300"},
      {"NoRangeNoExtension", S, "王刚", "WANG GANG", "C", "I247.5-W000"},
      {"NoRangeButExtensionTableZero", S, "王伟", "WANG WEI", "C", "I247.5-W007"},
      {"CompoundSurnameBeatsItsFirstCharacter", S, "欧阳修", "OU YANG XIU", "C", "I247.5-O214"},
      {"ReadingTellsRowsApart", S, "单田芳", "SHAN TIAN FANG", "C", "I247.5-S402"},
      {"OtherReading", S, "单雄", "DAN XIONG", "C", "I247.5-D411"},
      {"SumOfFourDigits", S, "钱学森", "QIAN XUE SEN", "C", "I247.5-Q1005"},
      {"NoEntryLeavesTheInitial", S, "赵云", "ZHAO YUN", "C", "I247.5-Z"},
      {"EmptyHeading", S, "", "", "C", "I247.5-"},
      {"EmptyHeadingWithPinyin", S, "", "WANG", "C", "I247.5-W"},

      {"StrokeTwoCharactersBeatOne", K, "张三丰", "ZHANG SAN FENG", "C", "I247.5-Z12"},
      {"StrokeFirstCharacter", K, "李四", "LI SI", "C", "I247.5-L20"},
      {"StrokeMarkOfSecondCharacter", K, "刘备", "LIU BEI", "C", "I247.5-L33"},
      {"StrokeMarkOther", K, "刘邦", "LIU BANG", "C", "I247.5-L31"},
      {"StrokeMarkNoneCarries", K, "刘禅", "LIU SHAN", "C", "I247.5-"},
      {"StrokeOneRowByPrefix", K, "孙权", "SUN QUAN", "C", "I247.5-S40"},
      {"StrokeNoRow", K, "钱学森", "QIAN XUE SEN", "C", "I247.5-"},
      {"StrokeEmptyHeading", K, "", "WANG", "C", "I247.5-"},
      {"StrokeOtherHeadingIsCutter", K, "SMITH", "", "U", "I247.5-S66"},

      {"AuthCodeByFirstLetterLeadingZerosDropped", A, "王小明", "WANG XIAO MING", "C",
       "I247.5-W52"},
      {"AuthCodeOtherRange", A, "王刚", "WANG GANG", "C", "I247.5-W60"},
      {"AuthCodeAnyRowOfTheEntry", A, "欧阳修", "OU YANG XIU", "C", "I247.5-O81"},
      {"AuthCodeNoCode", A, "单田芳", "SHAN TIAN FANG", "C", nullptr},
      {"AuthCodeNoEntry", A, "赵云", "ZHAO YUN", "C", "I247.5-Z"},
      {"AuthCodeEmptyHeading", A, "", "WANG", "C", "I247.5-W"},
      {"AuthCodeOtherHeadingIsCutter", A, "SMYTHE", "", "U", "I247.5-S68"},

      {"LetterMarkChinese", L, "王小明", "WANG XIAO MING", "C", "I247.5-CW"},
      {"LetterMarkOther", L, "SMITH", "", "U", "I247.5-LS"},
      {"LetterMarkNotNormalised", L, "MCDONALD", "", "U", "I247.5-LM"},

      {"CutterEqual", S, "SMITH", "", "U", "I247.5-S66"},
      {"CutterBetweenTakesTheLower", S, "SMITHS", "", "U", "I247.5-S67"},
      {"CutterAfterTheLast", S, "SMYTHE", "", "U", "I247.5-S68"},
      {"CutterBeforeTheFirstTriesAShorterPrefix", S, "SMIT", "", "U", "I247.5-S61"},
      {"CutterNoEntryForTheLetter", S, "QUINN", "", "U", "I247.5-"},
      {"CutterMc", S, "MCDONALD", "", "U", "I247.5-M12"},
      {"CutterMApostrophe", S, "M'KAY", "", "U", "I247.5-M14"},
      {"CutterThe", S, "THE ROCK", "", "U", "I247.5-R59"},
      {"CutterTheThenA", S, "THE A TEAM", "", "U", "I247.5-T25"},
      {"CutterAn", S, "AN ROCK", "", "U", "I247.5-R59"},
      {"CutterCommaBlank", S, "SMITH, JOHN", "", "U", "I247.5-S66"},
      {"CutterCyrillicShortI", S, "ЙОРДАНОВ", "", "U", "I247.5-И33"},
      {"CutterEmptyName", S, "", "", "U", "I247.5-"},
      // F3 looks the romanised heading of a Chinese record up as another
      // heading.
      {"CutterOfRomanisedHeading", S, "SMITH", "", "U", "I247.5-S66"},
  };
  for (const Case &c : cases) check(c);
}

TEST_P(AuthorNumber, SeparatorIsTheFirstOfParameter20) {
  // Only the first character counts, so the slash in _/ is not used. An underscore and an empty
  // parameter both give a blank.
  const struct {
    const char *param, *expected;
  } cases[] = {{"/", "I247.5/W325"}, {"", "I247.5 W325"}, {"_/", "I247.5 W325"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.param);
    setSeparators(c.param);
    EXPECT_EQ(run(S, "王小明", "WANG XIAO MING", "C"), QString::fromUtf8(c.expected));
  }
}

TEST_P(AuthorNumber, EmptyTextsAreNulls) {
  // A row of empty texts has no range, and an empty letter matches nothing.
  exec("INSERT INTO auth_char VALUES ('钱', '500', '6', '', '', '')");
  // SQLite and PostgreSQL keep an empty text apart from NULL, so the lookup has to treat both
  // alike. Had the empty letter matched this row, its 9 would be added and the result would be
  // Q509.
  exec("INSERT INTO auth_fufen VALUES ('6', 'D', '', '9')");
  check({"EmptyRangeIsNoRange", S, "钱", "QIAN", "C", "I247.5-Q500"});
}

TEST_P(AuthorNumber, NumbersOutsideSixteenBitsFormNone) {
  // The 1 of the next row is found by D and the N that ends YUN, so the sum is 32768, one more
  // than a signed 16-bit number holds.
  exec("INSERT INTO auth_char VALUES ('赵', '32767', '5', NULL, 'A', 'ZZ')");
  exec("INSERT INTO auth_fufen VALUES ('5', 'D', 'N', '1')");
  // 40000 is too large before anything is added.
  exec("INSERT INTO auth_char VALUES ('孙', '40000', '5', NULL, 'A', 'ZZ')");
  exec("INSERT INTO auth_code VALUES ('钱', '12a', NULL, NULL)");
  check({"SumBeyond", S, "赵云", "ZHAO YUN", "C", nullptr});
  check({"CodeBeyond", S, "孙权", "SUN QUAN", "C", nullptr});
  check({"AuthCodeNoNumber", A, "钱学森", "QIAN XUE SEN", "C", nullptr});
}

TEST_P(AuthorNumber, FailedLookupsAnswerNothingFailedOwnQueriesFormNone) {
  // A failed range or extension query answers as a query without rows.
  exec("ALTER TABLE auth_fufen RENAME COLUMN num TO num_gone");
  // The damage stays for the checks that follow, so they go from the extension query to the entry
  // table. Here the 5 of W325 is lost and 320 remains.
  check({"ExtensionFails", S, "王小明", "WANG XIAO MING", "C", "I247.5-W320"});
  exec("ALTER TABLE auth_char RENAME COLUMN top_py TO top_gone");
  // With the range query failing, the name gets W000, the same result 王刚 gets when no range fits.
  check({"RangeFails", S, "王小明", "WANG XIAO MING", "C", "I247.5-W000"});
  exec("ALTER TABLE auth_code RENAME COLUMN top_py TO top_gone");
  check({"AuthCodeRangeFails", A, "欧阳修", "OU YANG XIU", "C", "I247.5-O81"});
  // Its own queries: the number cannot be formed.
  exec("DROP TABLE cartable");
  check({"CutterTableGone", S, "SMITH", "", "U", nullptr});
  exec("DROP TABLE auth_hy_stroke");
  check({"StrokeTableGone", K, "刘备", "LIU BEI", "C", nullptr});
  exec("DROP TABLE auth_char");
  check({"EntryTableGone", S, "王小明", "WANG XIAO MING", "C", nullptr});
}

TEST_P(AuthorNumber, SiteVariantReadFromTheSiteFile) {
  const QString ini = strSiteIniPath();
  const struct {
    const char *content;
    SiteVariant expected;
  } cases[] = {
      {nullptr, SiteVariant::Standard},  // no file
      {"[Site]\r\n", SiteVariant::Standard},
      {"[Site]\r\nSiteVariant=LetterMark\r\n", SiteVariant::LetterMark},
      {"[site]\r\nsitevariant = strokecode\r\n", SiteVariant::StrokeCode},
      {"[Site]\r\nSiteVariant=SerialAfterThreeDash\r\n", SiteVariant::SerialAfterThreeDash},
      {"[Site]\r\nSiteVariant=Nonsense\r\n", SiteVariant::Standard},
  };
  // siteVariant() has to read the file at each call, as the cases change it while the program
  // runs. Names and values are matched without regard to case, and an unknown value gives
  // Standard.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.content ? c.content : "none");
    QFile::remove(ini);
    if (c.content) {
      QFile f(ini);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    EXPECT_EQ(siteVariant(), c.expected);
  }
  // The key handler follows the file: LetterMark from it.
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[Site]\r\nSiteVariant=LetterMark\r\n");
  // Closed first, so that the text is written out when the call below reads the file; that call
  // passes no rule set and so takes the one from the site file.
  f.close();
  EXPECT_EQ(strAuthorNumber(QStringLiteral("I247.5"), QString::fromUtf8("王小明"),
                            QStringLiteral("WANG XIAO MING"), QStringLiteral("C")),
            QStringLiteral("I247.5-CW"));
}

INSTANTIATE_TEST_SUITE_P(Backends, AuthorNumber,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
