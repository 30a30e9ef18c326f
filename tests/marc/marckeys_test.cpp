// Title statements, key normalisation, folding, abbreviation and the
// other-length ISBN prefix over small parameter tables.

#include "common/u8.h"
#include "marc/marckeys.h"
#include "common/db.h"
#include "marc/cataparam.h"
#include "marc/displayitem.h"
#include "marc/holdings906.h"
#include "marc/marcidxparam.h"
#include "marc/marcsummary.h"
#include "marcfixture.h"
#include "platform/gbk.h"

using marctest::record;

namespace {

// These tests need no database: SetUp writes the parameter globals directly, so the expected keys
// follow from the small tables below.
class MarcKeys : public testing::Test {
 protected:
  void SetUp() override {
    g_arrTitleFieldCN = {"200a", "200e", "200h", "200i", "225a", ""};
    g_arrTitleFieldUS = {"245a", "245b", ""};
    // Row 0 holds whole words to drop, row 1 texts to remove wherever they stand, and rows 2 and 3
    // single stop characters.
    g_strStopWord = {u8("THE,OF,A"), u8("<<,>>,--"), u8(".,:"), u8("·")};
    g_strAbbrevPattern = {"2A11", "2A11"};
    g_arrFoldChar = {};
    // A fold entry is the base text followed by the characters it replaces. The base may be longer
    // than one character, as with SS and AE.
    g_arrFoldChar[1] = {"E", u8("ÉÈ")};
    g_arrFoldChar[2] = {"SS", u8("ß")};
    g_arrFoldChar[3] = {"AE", u8("Æ")};
  }
  // The flag is a global and would otherwise carry over from the folding test into the next one.
  void TearDown() override { g_blnUnicodeDb = false; }
};

}  // namespace

TEST_F(MarcKeys, TitleStatements) {
  struct Case {
    const char *type, *tag, *data, *title;
  };
  // $e is joined with a colon, $h with a dot, $i with a comma and a later $a with a blank, while
  // the first part gets no mark. $f and $c are not in the title lists and drop out, so the first
  // case gives "A:B.D" and then ".S1" from field 225.
  for (const Case &c : {
           Case{"C", "200", "1 $aA$eB$fC$hD", "A:B.D"},
           Case{"C", "200", "1 $eB$aA$iI", "B A,I"},
           Case{"C", "210", "  $aPlace", ""},
           Case{"U", "245", "10$bB$aA$cC", "A B"},
       }) {
    typMarcRecord r = record({{c.tag, c.data}, {"225", "  $aS1"}}, 0, c.type);
    const QString series = QString(c.type) == "C" ? QStringLiteral(".S1") : QString();
    QString want = u8(c.title) + series;
    if (QString(c.title).isEmpty() && !series.isEmpty()) want = "S1";  // no 200: the dot is dropped
    EXPECT_EQ(strGetDisplayItem(r, 0), want) << c.data;
  }
}

TEST_F(MarcKeys, Normalisation) {
  struct Case {
    const char *in, *out;
  };
  // In the third case "U.S.:" loses its stop characters and becomes US, the lone A goes as a stop
  // word, and "A--B" closes up to AB.
  for (const Case &c : {
           Case{"  The history of a town ", "history town"},  // stop words in any case, whole words
           Case{"Theory Often", "Theory Often"},              // parts of words stay
           Case{"U.S.: <<notes>> A A--B", "US notes AB"},     // stop chars, removal texts
           Case{"THE OF . :", ""},
           Case{"中·国", "中国"},
           Case{"", ""},
       })
    EXPECT_EQ(strNormalizeKey(u8(c.in)), u8(c.out)) << c.in;
  // A changed list holds from the next key on.
  const QString words = g_strStopWord[0];
  g_strStopWord[0] += ",HISTORY";
  EXPECT_EQ(strNormalizeKey("The history of a town"), "town");
  g_strStopWord[0] = words;
  EXPECT_EQ(strNormalizeKey("The history of a town"), "history town");
  EXPECT_EQ(strStripStopChars(u8(" a.b: ")), "ab");
  EXPECT_TRUE(blnIsStopChar(u8("·")));
  // An empty string needs its own answer, because a plain substring search finds it in any text.
  EXPECT_FALSE(blnIsStopChar(""));
}

TEST_F(MarcKeys, FoldingOnlyInUnicodeStorage) {
  g_blnUnicodeDb = true;
  // ß has no lower-case base text.
  EXPECT_EQ(strFoldDiacritics(u8("ÉTUDE straße æra")), u8("ETUDE straSSe aera"));
  // The flag tells whether the latest call changed its text, so it must drop back to false after a
  // call that folds nothing.
  EXPECT_TRUE(g_blnKeyFolded);
  EXPECT_EQ(strFoldDiacritics(u8("plain 中文")), u8("plain 中文"));
  EXPECT_FALSE(g_blnKeyFolded);
  g_blnUnicodeDb = false;
  EXPECT_EQ(strFoldDiacritics(u8("ÉTUDE")), u8("ÉTUDE"));
  EXPECT_FALSE(g_blnKeyFolded);
}

TEST_F(MarcKeys, AbbreviationAndIsbnPrefixes) {
  EXPECT_EQ(strAbbrevKey("alpha beta gamma delta epsilon", 0), "albetagde");
  // A text of one word still gives a key, here its first two letters.
  EXPECT_EQ(strAbbrevKey("one", 1), "on");
  EXPECT_EQ(strAbbrevKey("", 0), "");
  struct Case {
    const char *in, *out;
  };
  // The check digit is left off because it differs between the two lengths, so the result is a
  // prefix to search by. A ten-digit number gains 978, a 978 number loses it, and a 977 number
  // gives its seven ISSN digits. Hyphens stay where they were, and eleven digits give nothing.
  for (const Case &c : {Case{"7532712346", "978753271234"}, Case{"9787532712342", "753271234"},
                        Case{"9771234567003", "1234567"}, Case{"7-5327-1234-6", "978-7-5327-1234-"},
                        Case{"978-7-5327-1234-2", "7-5327-1234-"}, Case{"75327123461", ""}})
    EXPECT_EQ(strIsbnAltKey(c.in), c.out) << c.in;
}

TEST_F(MarcKeys, CutWithEllipsisKeepsWholeCharacters) {
  // 49 characters of two bytes and two letters make exactly 100, which still fits uncut.
  const QString t100 = QString(49, QChar(0x4E2D)) + "ab";  // 100 bytes
  EXPECT_EQ(strCutWithEllipsis(t100, 100), t100);
  const QString t101 = t100 + "c";
  const QString cut = strCutWithEllipsis(t101, 100);
  EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();
  EXPECT_LE(gbk::width(cut), 100);
  EXPECT_EQ(cut, QString(48, QChar(0x4E2D)) + "...");  // 97 bytes would split the 49th
}

// The latest year accepted is two past the year given: 2028 passes in 2026, and 2029 not before
// 2027.
TEST(MarcPubYear, AYearFoundIsBoundedByTheYearGiven) {
  const struct {
    const char *text;
    int thisYear;
    const char *year;
  } cases[] = {
      {"[1998]", 2026, "1998"}, {"c2001.", 2026, "2001"}, {"2028", 2026, "2028"},
      {"2029", 2026, ""},       {"2029", 2027, "2029"},   {"959", 2026, ""},
      {"(1960)", 2026, "1960"}, {"n.d.", 2026, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(strExtractPubYear(QString::fromUtf8(c.text), c.thisYear), c.year)
        << c.text << " in " << c.thisYear;
}

TEST(MarcNumbers, NextNumber) {
  struct Case {
    const char *in, *out;
  };
  // The digits at the end are counted up with their leading zeros kept, and grow by a place when
  // they overflow, as A99 to A100. A text that does not end in a digit gives nothing. The last
  // case is too large for a signed 64-bit integer.
  for (const Case &c :
       {Case{"A0099", "A0100"}, Case{"0099", "0100"}, Case{"A99", "A100"}, Case{"999", "1000"},
        Case{"B12X", ""}, Case{"", ""}, Case{"12345678901234567899", "12345678901234567900"}})
    EXPECT_EQ(strNextNumber(c.in), c.out) << c.in;
}
