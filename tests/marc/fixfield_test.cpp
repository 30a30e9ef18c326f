// Fixed-field definitions as the loader reads them from small files.

#include "marc/fixfield.h"
#include "marc/cataparam.h"

#include "cataparam_fixture.h"
#include "platform/settings.h"

using namespace orvelt::test;

namespace {

// Two definitions 100 and 105; 100 has designators a and b.
const QStringList kCnFile = {"[FixField]",
                             "Field01=100",
                             "Field02=105",
                             "[100]",
                             "WindowTitle=  general  ",
                             "SubField=$a$b",
                             "[100$a]",
                             "Title= page a ",
                             "Field01= date , 8 , NONE ",
                             "Field02=type,2,TYPE",
                             "[100$b]",
                             "[105]",
                             "SubField=$a",
                             "[105$a]",
                             "Field01=ill,4,TYPE",
                             "[TYPE]",
                             "name= types ",
                             "Entry1=_0,blank zero",
                             "Entry2=ab,a and, b",
                             "[NONE]"};

// Loads kCnFile through intInitCataParam into the global tables g_arrFixField and
// g_intFixFieldCount. Their first index is the format: here 0 is filled from BM_CN, 1 from BM_US
// and 3 from AU_US files.
class FixFieldTest : public testing::Test {
 protected:
  void load(int subIdRep) {
    orvelt::saveSetting("Settings", "BM_SUBID_REP", subIdRep ? QString::number(subIdRep) : "");
    home.write("BM_CN_FixField.ini", kCnFile);
    // The setting and the file have to be written before this call, which turns both into the
    // tables. A failed ASSERT leaves load() alone; the test that called it runs on.
    ASSERT_EQ(intInitCataParam(0), 0) << home.logLines().join('\n').toStdString();
  }
  // The delimiter setting is stored outside the test object, so a 36 left behind could reach the
  // next test.
  void TearDown() override { orvelt::saveSetting("Settings", "BM_SUBID_REP", ""); }
  CataParamHome home;
};

}  // namespace

TEST_F(FixFieldTest, ReadsDefinitionsPagesPositionsAndCodes) {
  load(0);
  ASSERT_EQ(g_intFixFieldCount[0], 2);
  const typFixFieldDef &d = g_arrFixField[0][0];
  EXPECT_EQ(d.strTag, "100");
  EXPECT_EQ(g_arrFixField[0][1].strTag, "105");
  EXPECT_EQ(d.strWindowTitle, "general");
  ASSERT_EQ(d.designatorCount(), 2);
  EXPECT_EQ(d.arrTitle[0], "page a");
  EXPECT_EQ(d.arrPosCount[0], 2);
  // Blanks around the parts of "Field01= date , 8 , NONE " are dropped, so the label compares
  // without them and the length reads as 8.
  EXPECT_EQ(d.posLabel(0, 0), "date");
  EXPECT_EQ(d.posLength(0, 0), 8);
  // The position names the section NONE, which is present but holds no lines: a list without codes
  // or name, not an error.
  EXPECT_EQ(d.valueList(0, 0).intCount, 0);
  EXPECT_TRUE(d.valueList(0, 0).strName.isEmpty());
  const typFixValueList &types = d.valueList(0, 1);
  EXPECT_EQ(d.posLength(0, 1), 2);
  EXPECT_EQ(types.strName, "types");
  ASSERT_EQ(types.intCount, 2);
  // An underscore in a code of the file is held as "#", so "_0" becomes "#0". The entry is split
  // at its first comma, which leaves the second one of "ab,a and, b" in the text.
  EXPECT_EQ(types.arrCode, QStringList({"#0", "ab"}));
  EXPECT_EQ(types.arrText, QStringList({"blank zero", "a and, b"}));
  // A page without position groups.
  EXPECT_EQ(d.arrPosCount[1], 0);
  EXPECT_TRUE(d.arrTitle[1].isEmpty());
}

TEST_F(FixFieldTest, DelimiterShownAsTheSettingSaysPagesStillFoundByDollar) {
  struct Case {
    int setting;
    QString subFields;
  };
  // Setting 0 is stored as an empty text and falls back to 31, the 0x1F character; 36 is the code
  // of "$". The section names in the file stay [100$a] in both rounds, so the page title shows
  // that the lookup does not follow the setting.
  for (const Case &c :
       {Case{0, QString(QChar(0x1F)) + "a" + QChar(0x1F) + "b"}, Case{36, "$a$b"}}) {
    load(c.setting);
    const typFixFieldDef &d = g_arrFixField[0][0];
    EXPECT_EQ(g_intSubIdRep, c.setting ? c.setting : 31);
    EXPECT_EQ(d.strSubFields, c.subFields) << c.setting;
    EXPECT_EQ(d.arrTitle[0], "page a") << c.setting;
    EXPECT_EQ(d.arrPosCount[0], 2) << c.setting;
  }
}

TEST_F(FixFieldTest, UsDefinitionsFromTheFourthOnComeFromThe008File) {
  // Both files hold every section, with titles naming the file.
  auto file = [](const QString &which) {
    QStringList l{"[FixField]"};
    for (int d = 1; d <= 5; ++d) l << QString("Field%1=D%2").arg(d, 2, 10, QChar('0')).arg(d);
    for (int d = 1; d <= 5; ++d)
      l << QString("[D%1]").arg(d) << "WindowTitle=" + which << "SubField=$a";
    return l;
  };
  home.write("BM_US_FixField.ini", file("main"));
  QStringList us008 = file("008");
  us008[1] = "Field01=IGNORED";  // the list of sections comes from the main file
  home.write("BM_US_008_FixField.ini", us008);
  ASSERT_EQ(intInitCataParam(0), 0);
  ASSERT_EQ(g_intFixFieldCount[1], 5);
  QStringList titles;
  for (int d = 0; d < 5; ++d)
    titles << g_arrFixField[1][d].strTag + ":" + g_arrFixField[1][d].strWindowTitle;
  // Indexes 0 to 2 carry the titles of the main file, 3 and 4 those of the 008 file. D1 in first
  // place shows that IGNORED was not taken from the second list. The tags are filled with blanks
  // to three characters.
  EXPECT_EQ(titles, QStringList({"D1 :main", "D2 :main", "D3 :main", "D4 :008", "D5 :008"}));
}

TEST_F(FixFieldTest, OnlyTheUsBibliographicFormatSwitchesFiles) {
  QStringList l{"[FixField]", "Field01=A", "Field02=B", "Field03=C", "Field04=D"};
  for (const char *s : {"[A]", "[B]", "[C]", "[D]"}) l << s << "SubField=$a";
  home.write("AU_US_FixField.ini", l);
  // With both bibliographic files gone, column 1 must come out empty, and the fourth authority
  // definition has no 008 file it could be read from.
  QFile::remove(home.file("BM_US_008_FixField.ini"));
  QFile::remove(home.file("BM_US_FixField.ini"));
  ASSERT_EQ(intInitCataParam(0), 0);
  EXPECT_EQ(g_intFixFieldCount[1], 0);
  EXPECT_EQ(g_intFixFieldCount[3], 4);
  EXPECT_EQ(g_arrFixField[3][3].strTag, "D  ");
}
