// Card layout rules over the fixed-width measurer (a single-byte character
// 90 twips, a double-byte one 180, a line 180 at 9 points): break tokens,
// line counts, holdings, tracing texts, body labels, the page layout and
// paging.

#include <gtest/gtest.h>

#include "common/u8.h"
#include "printing/cardrecords.h"
#include "printing/core/cardlayout.h"

using namespace orvelt::test;

namespace {

// Carriage returns are shown as a visible mark, so an expected text can spell the break out and a
// failed comparison prints on one line. The replacement works on the copy t and leaves the
// caller's string alone.
std::string s8(const QString &s) {
  QString t = s;
  return t.replace(QChar(13), u8("⏎")).toStdString();
}

// Converts line by line, so an empty last line stays an element of its own and {"ab", ""} can be
// told from {"ab"}.
std::vector<std::string> s8(const QStringList &l) {
  std::vector<std::string> out;
  for (const QString &s : l) out.push_back(s8(s));
  return out;
}

// Measuring by fixed widths keeps the twip figures in these tests independent of the fonts
// installed on the machine.
const FixedWidthMeasurer kFixed;
const CardFont kFont;  // 宋体, 9 points

// Each token carries the blank or CR that ends it, so joining the tokens gives the text back
// unchanged. In "TP312\r\n123" the CR closes the first token and the LF opens the second one.
TEST(CardTokens, BreakAfterDoubleByteCharactersBlanksAndCRs) {
  struct Case {
    const char *text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"Smith, John", {"Smith, ", "John"}},
      {"中文abc", {"中", "文", "abc"}},
      {"ab\rcd", {"ab\r", "cd"}},
      {"TP312\r\n123", {"TP312\r", "\n123"}},
      {"abc", {"abc"}},
      {"", {}},
      // Characters GBK does not hold: CJK outside it also ends a token.
      {"\xF0\xA0\x80\x80\xF0\xA0\x80\x81x", {"\xF0\xA0\x80\x80", "\xF0\xA0\x80\x81", "x"}},
      {"한국", {"한", "국"}},
  };
  for (const Case &c : cases) {
    // strNextCardToken takes its token off the front of rest. The loop ends only because each call
    // on a non-empty text removes something; a call that took nothing would hang the test here.
    QString rest = u8(c.text);
    std::vector<std::string> got;
    while (!rest.isEmpty()) got.push_back(strNextCardToken(rest).toStdString());
    EXPECT_EQ(got, c.tokens) << c.text;
  }
  // Two tokens of "Smith, John Paul" are "Smith, " and "John ", with the closing blank kept.
  // Asking for more tokens than there are gives the whole text, and a count of zero or less gives
  // nothing.
  EXPECT_EQ(strFirstCardTokens("Smith, John Paul", 2), "Smith, John ");
  EXPECT_EQ(strFirstCardTokens(u8("计算机系统"), 2), u8("计算"));
  EXPECT_EQ(strFirstCardTokens("abc", 5), "abc");
  EXPECT_EQ(strFirstCardTokens("abc def", 0), "");
  EXPECT_EQ(strFirstCardTokens("abc def", -1), "");
}

// Checks the counting and the filling of lines on the same inputs, since they are separate
// functions and need not agree. A width of 720 holds eight single-byte or four double-byte
// characters. "abcd efgh" is 810 twips, over its 630, so it breaks after the 450 twips of "abcd ".
TEST(CardTokens, LinesCountedAndFilled) {
  struct Case {
    const char *what;
    const char *text;
    double width;
    int count;
    std::vector<std::string> lines;
  } cases[] = {
      {"a long Latin token counts two lines", "abcdefghijkl", 720, 2, {"abcdefgh", "ijkl"}},
      {"a token exactly as wide as the line", "abcdefgh", 720, 1, {"abcdefgh"}},
      {"four Chinese characters at a width of three", "中文字符", 540, 2, {"中文字", "符"}},
      {"four Chinese characters at a width of four", "中文字符", 720, 1, {"中文字符"}},
      {"Latin words break after the blank only", "abcd efgh", 630, 2, {"abcd ", "efgh"}},
      {"a CR ends a line", "ab\rcd", 900, 2, {"ab", "cd"}},
      {"a closing CR counts an empty last line", "ab\r", 900, 2, {"ab", ""}},
      {"nothing takes no line", "", 900, 0, {}},
      {"CJK outside GBK breaks like Chinese",
       "\xF0\xA0\x80\x80\xF0\xA0\x80\x81\xF0\xA0\x80\x82",
       360,
       2,
       {"\xF0\xA0\x80\x80\xF0\xA0\x80\x81", "\xF0\xA0\x80\x82"}},
      {"a token too wide after another: two lines counted, three filled",
       "ab cdefghijklm",
       720,
       2,
       {"ab ", "cdefghij", "klm"}},
      {"CR and LF of a call number take no width", "TP312\r\n123", 450, 2, {"TP312", "123"}},
  };
  // In the case where the two differ, "cdefghijklm" is 990 twips, wider than the whole 720 line.
  // Filling leaves "ab " on a line, cuts the token after eight characters and puts "klm" on a
  // third line, while the count stays at 2.
  for (const Case &c : cases) {
    const QString text = u8(c.text);
    EXPECT_EQ(intCountCardLines(text, c.width, kFont, kFixed), c.count) << c.what;
    EXPECT_EQ(s8(arrBreakCardLines(text, c.width, kFont, kFixed)), c.lines) << c.what;
  }
  // Two double-byte characters and three single-byte ones, the blank included: 2 * 180 + 3 * 90 =
  // 630.
  EXPECT_EQ(dblCardTextWidth(u8("中文 ab"), kFont, kFixed), 630);
  CardFont big = kFont;
  big.dblSize = 12;
  // Widths and line height grow in proportion to the font size. At 12 points (180 + 90) * 12 / 9 =
  // 360, and the line becomes 180 * 12 / 9 = 240.
  EXPECT_EQ(dblCardTextWidth(u8("中a"), big, kFixed), 360);
  EXPECT_EQ(kFixed.dblLineHeight(big), 240);
}

// The digit run at the end must go up by one and keep its length, and the text before it must be
// the same. So A099 is followed by A100, but A9 is not followed by A10, nor 999 by 1000. Numbers
// without digits, or empty ones, have no successor.
TEST(CardHoldings, AccessionNumbersSucceedOnlyWithEqualTextBeforeTheirRuns) {
  struct Case {
    const char *previous, *current;
    bool next;
  } cases[] = {
      {"X-0009", "X-0010", true}, {"X-0009", "Y-0010", false},
      {"A009", "A010", true},     {"A009", "B010", false},
      {"A9", "A10", false},       {"A099", "A100", true},
      {"0999", "1000", true},     {"999", "1000", false},
      {"A", "B", false},          {"", "", false},
      {"A01-9", "A01-8", false},  {"C2-A9", "C2-A0", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(blnIsNextPropNo(c.previous, c.current), c.next) << c.previous << " " << c.current;
  // The text before the digits is compared with letter case, so "vol12" does not lead to "Vol13",
  // and a step of two is no succession.
  EXPECT_TRUE(blnIsNextNumber("vol12", "vol13"));
  EXPECT_FALSE(blnIsNextNumber("vol12", "Vol13"));
  EXPECT_FALSE(blnIsNextNumber("12", "14"));
}

using CardHoldingText = CardTablesTest;

// The values go in as number, location, year and volume. Year and volume default to empty, which
// is how a case describes a copy without them.
CardHoldingRow cp(const char *no, const char *location, const char *year = "",
                  const char *volume = "") {
  return {no, location, year, volume};
}

// A run shrinks to its first number, a slash and a figure, as A001 to A003 become "A001/3";
// numbers that do not follow each other are listed singly. With year and volume each copy is
// written out, even A001 and A002, and an empty part is left out with its dash. Blanks and
// semicolons count, because whole strings are compared.
TEST_F(CardHoldingText, RunsOfOneLocationAreCompressed) {
  struct Case {
    const char *what;
    std::vector<CardHoldingRow> rows;
    bool yearVol;
    const char *expected;
  } cases[] = {
      {"a run of three after a dash",
       {cp("X-0001", "01"), cp("X-0002", "01"), cp("X-0003", "01")},
       false,
       "Stack: X-0001/3;  "},
      {"a run and a single number",
       {cp("A001", "01"), cp("A002", "01"), cp("A003", "01"), cp("A010", "01")},
       false,
       "Stack: A001/3; A010 "},
      {"A9 then A10 is no run", {cp("A9", "01"), cp("A10", "01")}, false, "Stack: A9; A10 "},
      {"A009 then B010 is no run",
       {cp("A009", "01"), cp("B010", "01")},
       false,
       "Stack: A009; B010 "},
      {"two locations, the second without a short name",
       {cp("A001", "01"), cp("A002", "01"), cp("B001", "02")},
       false,
       "Stack: A001/2;  Reading room: B001 "},
      {"an unknown location shows its code", {cp("A001", "77")}, false, "77: A001 "},
      {"with year and volume",
       {cp("A001", "01", "2001", "v.1"), cp("A002", "01", "2001", "v.2"), cp("A003", "02")},
       true,
       "Stack: A001 - 2001 - v.1 ; A002 - 2001 - v.2 Reading room: A003"},
      {"a copy without year or volume",
       {cp("A001", "01", "", "v.1"), cp("A002", "01")},
       true,
       "Stack: A001 - v.1 ; A002"},
      {"no copies", {}, false, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(strBuildHoldingText(c.rows, c.yearVol).toStdString(), c.expected) << c.what;
}

// The first index of the parameter arrays is the record format, 0 or 1, and the omit lead is the
// number of tokens a shortened value keeps. With a lead of 2, 计算机系统 becomes 计算…; with a lead of 1,
// "Sussman, Gerald Jay." becomes "Sussman, …".
TEST(CardTracings, FullAndShortTexts) {
  CardBaseParams b;
  b.g_strCardOmitChar = u8("…");
  b.g_arrCardTraceID[0] = {u8("Ⅰ."), u8("Ⅱ."), u8("Ⅲ."), u8("Ⅳ.")};
  b.g_arrCardSubTraceID[0] = {u8("①"), u8("②"), u8("③")};
  b.g_arrCardTraceOmitLead[0] = 2;
  b.g_arrCardTraceID[1] = {"I. ", "II. ", "III. ", "IV. "};
  b.g_arrCardSubTraceID[1] = {"1. ", "2. ", "3. "};
  b.g_arrCardTraceOmitLead[1] = 1;
  struct Case {
    const char *what;
    int format;
    std::array<std::array<const char *, 3>, 4> lists;
    const char *full, *brief;
  } cases[] = {
      {"one value of a list takes no numbering",
       0,
       {{{"计算机系统"}, {}, {}, {}}},
       "Ⅰ.计算机系统 Ⅱ. Ⅲ. Ⅳ. ",
       "Ⅰ.计算… Ⅱ. Ⅲ. Ⅳ. "},
      {"two values are numbered",
       0,
       {{{}, {"张三丰", "李四"}, {}, {}}},
       "Ⅰ. Ⅱ.①张三丰②李四 Ⅲ. Ⅳ. ",
       "Ⅰ. Ⅱ.①张三…②李四… Ⅲ. Ⅳ. "},
      {"a blank value is passed over",
       0,
       {{{"甲乙", "  ", "丙丁"}, {}, {}, {}}},
       "Ⅰ.①甲乙③丙丁 Ⅱ. Ⅲ. Ⅳ. ",
       "Ⅰ.①甲乙…③丙丁… Ⅱ. Ⅲ. Ⅳ. "},
      {"USMARC subjects, then one count over names, titles and series",
       1,
       {{{"Computers.", "LISP (Computer program language)"},
         {"Sussman, Gerald Jay."},
         {"SICP."},
         {"MIT series"}}},
       "1. Computers.2. LISP (Computer program language) I. Sussman, Gerald Jay. II. "
       "Title:SICP. III. Series:MIT series ",
       "1. Computers.2. LISP … I. Sussman, … II. Title:SICP. III. Series:MIT … "},
  };
  // A value is numbered by its place in the list, so passing over a blank second value leaves ①
  // and ③. In format 0 an empty list still shows its heading. The omission mark follows 李四
  // although both its tokens are kept, while the one-token "Computers." and "SICP." of format 1
  // carry none.
  for (const Case &c : cases) {
    CardText t;
    t.intFormat = c.format;
    // Entries left out of an initializer are null pointers and leave the tracing at its default,
    // whereas the "  " entry is stored and so tests a blank value. Without the null check u8 would
    // be given a null pointer.
    for (int l = 0; l < 4; ++l)
      for (int v = 0; v < 3; ++v)
        if (c.lists[l][v]) t.g_arrCardTracings[l][v] = u8(c.lists[l][v]);
    const std::array<QString, 2> got = arrCardTracingTexts(t, b);
    EXPECT_EQ(got[0].toStdString(), c.full) << c.what;
    EXPECT_EQ(got[1].toStdString(), c.brief) << c.what;
  }
}

// A card of the shipped parameters laid out with the fixed-width measurer:
// text area from x 1440, width 5400 (60 single-byte characters), top 360,
// body down to 3600.
class CardFaceTest : public CardTablesTest {
 protected:
  // An override replaces the base set-up, so it has to be called by hand. Parameters are loaded
  // afresh for each test, which lets a test change them without touching the next one.
  void SetUp() override {
    CardTablesTest::SetUp();
    params = shippedCardParams();
  }
  // Rows are built before the first refresh, which places them. The layout keeps reading the
  // fixture's params, so a test may change a parameter and call subRefreshCard to see its effect.
  // A second call destroys the earlier layout, and references taken from it must not be used
  // afterwards.
  CardLayout &layOut(const QString &type, const QStringList &fields, int kind = 0) {
    text = subBuildCardText(marcRecord(type, fields), params);
    EXPECT_EQ(text.intStatus, CardTextOk);
    layout = std::make_unique<CardLayout>(text, kFixed, params);
    layout->m_iCardKind = kind;
    layout->subBuildCardRows();
    layout->subRefreshCard();
    return *layout;
  }
  // Indexes count the rows of the card kind shown at the last refresh, so the same index can mean
  // another row after the kind changes.
  const CardLabel &body(int i) const { return layout->page().lblBody[i]; }
  CardParamStore params;
  CardText text;
  // Declared last and therefore destroyed first, while the params it still reads are alive.
  std::unique_ptr<CardLayout> layout;
};

QStringList u8s(std::initializer_list<const char *> lines) {
  QStringList out;
  for (const char *l : lines) out << u8(l);
  return out;
}

// Each line is a three-character tag, two indicators and the subfields. Field 905 gives the call
// number: $d is its first line, TP303, and $e its second, 1.
const QStringList kBook = u8s({"0101 $a7-111-11111-1", "2001 $a书名$f著者", "2151 $a100页",
                               "3001 $a附注", "6060 $a主题", "7010 $a著者", "905  $dTP303$e1"});

// Follows one whole card from top to bottom. The title starts at 360 plus a blank line, 540, and
// 20 twips right of the text edge. The fifth body row is the holdings row, which is empty here and
// has no height but still counts.
TEST_F(CardFaceTest, AMainCardStandsWhereTheParametersPutIt) {
  CardLayout &l = layOut("C", kBook);
  const CardPage &p = l.page();
  EXPECT_FALSE(p.blnBorderVisible);
  EXPECT_EQ(p.lblCallNo.rect, QRect(180, 360, 1080, 360));
  EXPECT_EQ(s8(p.lblCallNo.arrLines), (std::vector<std::string>{"TP303", "1"}));
  // No pinyin on the main card: a heading of no height, then a blank line.
  EXPECT_EQ(p.lblHeading.rect, QRect(1440, 360, 5400, 0));
  EXPECT_EQ(p.lblTitle.rect, QRect(1460, 540, 5400, 180));
  EXPECT_EQ(p.lblTitle.strText, u8("  书名 / 著者"));
  // The tracing label shows the tracing text itself, without the indent.
  const std::vector<std::string> captions = {"  100页", "  附注", "  ISBN 7-111-11111-1",
                                             "Ⅰ.书名 Ⅱ.著者 Ⅲ.主题 Ⅳ. ", ""};
  ASSERT_EQ(l.m_iBodyLines, 5);
  std::vector<int> tops;
  for (int i = 0; i < l.m_iBodyLines; ++i) {
    EXPECT_EQ(s8(body(i).strText), captions[i]) << i;
    EXPECT_TRUE(body(i).blnVisible) << i;
    tops.push_back(body(i).rect.top());
  }
  // Blank lines after the first row, before the tracing and after it.
  EXPECT_EQ(tops, (std::vector<int>{720, 1080, 1260, 1620, 1980}));
  EXPECT_EQ(body(4).rect.height(), 0);
  // The footer: type, document type and the operator ending at 7000.
  EXPECT_EQ(p.lblFooter[0].strText, "CN");
  EXPECT_EQ(p.lblFooter[0].rect, QRect(1440, 3960, 5760, 180));
  EXPECT_EQ(p.lblFooter[1].strText, u8("中文图书"));
  // The first two footer items start at their own column but share the right edge 7200 (1440 +
  // 5760 and 3240 + 3960). The third is set back from its end instead: 7000 - 360 = 6640.
  EXPECT_EQ(p.lblFooter[1].rect, QRect(3240, 3960, 3960, 180));
  EXPECT_EQ(p.lblFooter[2].rect, QRect(6640, 3960, 360, 180));
  EXPECT_EQ(l.intPageCount(), 1);
  EXPECT_EQ(p.lblPage[0].strText, "");
  EXPECT_FALSE(p.lblPage[1].blnVisible);
}

// The border flag is set before the layout is built, the compression after it, so the second
// refresh is the one under test.
TEST_F(CardFaceTest, CompressionLeavesNoBlankLines) {
  params.cardBase.g_intCardPrintBorder = 1;
  CardLayout &l = layOut("C", kBook);
  l.m_blnCompress = true;
  l.subRefreshCard();
  EXPECT_TRUE(l.page().blnBorderVisible);
  EXPECT_EQ(l.page().lblTitle.rect.top(), 360);
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence the
  // 1 added to get the top of the next label.
  int y = l.page().lblTitle.rect.bottom() + 1;
  for (int i = 0; i < l.m_iBodyLines; ++i) {
    EXPECT_EQ(body(i).rect.top(), y) << i;
    y += body(i).rect.height();
  }
}

TEST_F(CardFaceTest, TheHoldingsLabelShowsTheHoldingsText) {
  CardLayout &l = layOut("C", kBook);
  l.m_strHolding = "Stack: A001/3; A010 ";
  l.subRefreshCard();
  EXPECT_EQ(body(4).strText, l.m_strHolding);
  EXPECT_EQ(body(4).rect.height(), 180);
  // Switching holdings off empties the label at the next refresh although m_strHolding still holds
  // its text.
  params.cardBase.g_intCardHoldingYorn = 0;
  l.subRefreshCard();
  EXPECT_EQ(body(4).strText, "");
}

// Ten more author fields push the full tracing to three lines or more, which is the point where
// the short text takes its place. The existing 著者 is author ①, so the first added one is ② and is
// cut to 欧阳…. The tracing is found as the last row but one, as the holdings row closes the body.
TEST_F(CardFaceTest, AFullTracingOfThreeLinesGivesWayToTheShortOne) {
  QStringList fields = kBook;
  for (int i = 0; i < 10; ++i) fields << u8("7010 $a欧阳修文忠公第%1").arg(i);
  CardLayout &l = layOut("C", fields);
  const CardLabel &tracing = body(l.m_iBodyLines - 2);
  ASSERT_GE(intCountCardLines(l.m_arrTracing[0], 5400, kFont, kFixed), 3);
  EXPECT_EQ(tracing.strText, l.m_arrTracing[1]);
  EXPECT_LE(tracing.rect.height(), 360);
  EXPECT_LE(tracing.arrLines.size(), 2);
  // Shortened values keep two tokens and the omission mark.
  EXPECT_TRUE(l.m_arrTracing[1].contains(u8("②欧阳…"))) << s8(l.m_arrTracing[1]);
}

TEST_F(CardFaceTest, ATracingOfFewLinesShowsInFullOnKindsThatPrintIt) {
  CardLayout &l = layOut("C", kBook);
  EXPECT_EQ(body(l.m_iBodyLines - 2).strText, u8("Ⅰ.书名 Ⅱ.著者 Ⅲ.主题 Ⅳ. "));
  // The title card prints no tracing.
  l.m_iCardKind = 1;
  l.m_strAddedHeading = u8("书名");
  l.subRefreshCard();
  EXPECT_EQ(body(l.m_iBodyLines - 2).strText, "");
  EXPECT_EQ(body(l.m_iBodyLines - 2).rect.height(), 0);
}

// Sixty times five characters is 300, five lines of sixty. Only two are shown, 360 twips, and the
// title follows after a blank line at 900.
TEST_F(CardFaceTest, AnAddedHeadingOfFiveLinesIsShownTwoLinesHigh) {
  CardLayout &l = layOut("C", kBook);
  l.m_iCardKind = 2;
  l.m_strAddedHeading = QStringLiteral("abcd ").repeated(60);
  l.subRefreshCard();
  const CardLabel &h = l.page().lblHeading;
  ASSERT_EQ(intCountCardLines(h.strText, 5400, kFont, kFixed), 5);
  EXPECT_EQ(h.rect.height(), 360);
  EXPECT_EQ(h.arrLines.size(), 2);
  EXPECT_EQ(l.page().lblTitle.rect.top(), 360 + 360 + 180);
  // Capitals when the parameters ask for them.
  params.cardBase.g_intCardHeadingUpCase = 1;
  l.subRefreshCard();
  EXPECT_TRUE(h.strText.startsWith("ABCD"));
}

// The heading comes from $A of the added field 200, in capitals. Its line pushes the title down
// from 540 to 720.
TEST_F(CardFaceTest, TheMainCardShowsThePinyinWhenAskedTo) {
  params.cardBase.g_intCardPrintPinyin = 1;
  params.cardBase.g_intCardPinyinUpper = 1;
  CardLayout &l = layOut("C", kBook + u8s({"2001 $ashu$Ashu ming"}));
  EXPECT_EQ(l.page().lblHeading.strText, "SHU MING");
  EXPECT_EQ(l.page().lblHeading.rect.height(), 180);
  EXPECT_EQ(l.page().lblTitle.rect.top(), 360 + 180 + 180);
}

// The mark is the $b of field 200 and adds a third line, so the label grows to 3 * 180 = 540. With
// the class number alone the second part goes, and the label shrinks to one line.
TEST_F(CardFaceTest, TheDocumentTypeMarkStandsAboveTheCallNumber) {
  params.cardBase.g_arrCardClsPrintDocType[0] = 1;
  CardLayout &l = layOut("C", kBook + u8s({"2001 $a又名$b专著"}));
  EXPECT_EQ(s8(l.page().lblCallNo.arrLines), (std::vector<std::string>{"专著", "TP303", "1"}));
  EXPECT_EQ(l.page().lblCallNo.rect.height(), 540);
  // The class number alone: cut after the line-break character.
  params.cardBase.g_intCardClassOnly = 1;
  params.cardBase.g_arrCardClsPrintDocType[0] = 0;
  l.subRefreshCard();
  EXPECT_EQ(s8(l.page().lblCallNo.arrLines), (std::vector<std::string>{"TP303"}));
  EXPECT_EQ(l.page().lblCallNo.rect.height(), 180);
}

TEST_F(CardFaceTest, AUSMarcRecordWithoutMainEntryHeadsWithItsTitle) {
  const QStringList fields =
      u8s({"020  $a0262510871", "24500$aStructure of programs", "300  $a657 p.", "500  $aA note.",
           "650 0$aComputers.", "090  $aQA76.6$b.A255"});
  CardLayout &l = layOut("U", fields);
  EXPECT_EQ(l.m_iBodyIndent, 0);
  EXPECT_EQ(l.m_strMainHeading, "Structure of programs");
  // Indent 2: the first four characters stand out to the left.
  EXPECT_EQ(l.page().lblOutLine.strText, "Stru");
  EXPECT_EQ(l.page().lblTitle.strText, "cture of programs");
  EXPECT_EQ(l.page().lblTitle.rect.left(), 1440 + 360 + 20);
  std::vector<std::string> got;
  for (const QString &c : l.bodyCaptions(0)) got.push_back(c.toStdString());
  EXPECT_EQ(got, (std::vector<std::string>{"657 p.", "A note.", "ISBN 0-262-51087-1",
                                           "1. Computers.    ", ""}));
  EXPECT_EQ(l.page().lblPage[1].strText, "(continued...)");

  // With a 1XX field the author heads the card and the title is a body row.
  CardLayout &h = layOut("U", fields + u8s({"1001 $aAbelson, Harold"}));
  EXPECT_EQ(h.m_strMainHeading, "Abelson, Harold");
  EXPECT_EQ(h.bodyCaptions(0).front(), "    Structure of programs");
}

// The heading paragraph starts 250 twips from the text edge instead of the usual 20.
TEST_F(CardFaceTest, ARussianDocumentTypeMovesTheHeadingParagraph) {
  CardLayout &l = layOut("C", kBook);
  l.m_strDocTypeName = u8("俄文图书");
  l.subRefreshCard();
  EXPECT_EQ(l.page().lblTitle.rect.left(), 1440 + 250);
}

TEST_F(CardFaceTest, EachCardKindShowsTheRowsItPrints) {
  CardLayout &l = layOut("C", kBook + u8s({"3301 $a摘要"}));
  // bodyCaptions works out the rows of the kind it is given without changing the kind shown, so
  // one layout serves for all five. Captions carry the two-blank indent on the tracing, which the
  // label itself leaves out.
  auto captions = [&](int kind) {
    std::vector<std::string> out;
    for (const QString &c : l.bodyCaptions(kind)) out.push_back(s8(c));
    return out;
  };
  EXPECT_EQ(captions(0),
            (std::vector<std::string>{"  100页", "  附注", "  ISBN 7-111-11111-1", "  提要：摘要",
                                      "  Ⅰ.书名 Ⅱ.著者 Ⅲ.主题 Ⅳ. ", ""}));
  // Notes and summaries belong to the main card only.
  const std::vector<std::string> added = {"  100页", "  ISBN 7-111-11111-1",
                                          "  Ⅰ.书名 Ⅱ.著者 Ⅲ.主题 Ⅳ. ", ""};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(captions(k), added) << k;
  l.m_iCardKind = 3;
  l.m_strAddedHeading = u8("主题");
  l.subRefreshCard();
  EXPECT_EQ(l.m_iBodyLines, 4);
  ASSERT_EQ(l.page().lblBody.size(), 4u);
  // The note row is gone on kind 3, so the ISBN moves up from index 2 to index 1.
  EXPECT_EQ(body(1).strText, u8("  ISBN 7-111-11111-1"));
}

// A note that fills `lines` lines of the body exactly: 30 Chinese
// characters a line, less one for the indent.
QString noteOf(int lines) {
  // The two indent blanks are as wide as one Chinese character. For ten lines that gives 299
  // characters plus the indent, 300 * 180 = 54000 twips, which is 10 * 5400.
  return u8("3001 $a") + QString(30 * lines - 1, QChar(0x4E2D));
}

// The first note runs from 1080 to 2880, so the second, 1800 high, no longer fits above 3600 and
// opens page two. The 30-line note does not fit after it and opens page three, where it starts at
// 900 and is cut to 2700 twips, 15 lines. The tracing and the holdings share page four.
TEST_F(CardFaceTest, PagingMovesOnByALabelAndCutsAFirstLabelTooTall) {
  CardLayout &l = layOut(
      "C", u8s({"2001 $a书名", "2151 $a100页"}) + QStringList{noteOf(10), noteOf(10), noteOf(30)});
  // Labels: row 0, the three notes, the tracing, the holdings.
  ASSERT_EQ(l.m_iBodyLines, 6);
  EXPECT_EQ(l.m_arrPageFirstLine, (std::vector<int>{0, 2, 3, 4}));
  l.m_iPage = 2;
  l.subRefreshCard();
  // The tall note alone on its page, cut to the space left.
  const CardLabel &tall = body(3);
  EXPECT_TRUE(tall.blnVisible);
  EXPECT_EQ(tall.rect, QRect(1440, 900, 5400, 2700));
  EXPECT_EQ(tall.arrLines.size(), 15);
  EXPECT_FALSE(body(2).blnVisible);
  EXPECT_FALSE(body(4).blnVisible);
  EXPECT_EQ(l.page().lblPage[0].strText, "3/4");
  EXPECT_TRUE(l.page().lblPage[1].blnVisible);
  l.subNextCardPage();
  EXPECT_EQ(l.page().lblPage[0].strText, "4/4");
  EXPECT_FALSE(l.page().lblPage[1].blnVisible);
  EXPECT_TRUE(body(4).blnVisible);
  // Turning past the last page goes back to the first.
  l.subNextCardPage();
  EXPECT_EQ(l.m_iPage, 0);
  EXPECT_EQ(l.page().lblPage[0].strText, "1/4");
}

// A title of 600 characters is at least twenty lines, 3600 twips, so no room is left for the body.
// Each page must still move on by one label, or the paging would never end; the labels get no
// height and the page count equals the number of rows.
TEST_F(CardFaceTest, PagingEndsWhenTheHeadingFillsThePage) {
  CardLayout &l = layOut("C", u8s({"2151 $a100页", "3001 $a附注"}) +
                                  QStringList{u8("2001 $a") + QString(30 * 20, QChar(0x4E2D))});
  EXPECT_EQ(l.intPageCount(), l.m_iBodyLines);
  for (int page = 0; page < l.intPageCount(); ++page) EXPECT_EQ(l.m_arrPageFirstLine[page], page);
  EXPECT_EQ(body(0).rect.height(), 0);
}

// The 13-line note ends at 3420, and after a blank line the tracing would reach 3780, past 3600,
// so there are two pages. Without blank lines the tracing ends at 3240 and one page is enough; the
// page index must then come back to 0.
TEST_F(CardFaceTest, ThePageShownStaysWithinTheCardAfterARefresh) {
  CardLayout &l = layOut("C", u8s({"2001 $a书名", "2151 $a100页"}) + QStringList{noteOf(13)});
  ASSERT_EQ(l.intPageCount(), 2);
  l.subNextCardPage();
  EXPECT_EQ(l.m_iPage, 1);
  l.m_blnCompress = true;
  l.subRefreshCard();
  EXPECT_EQ(l.intPageCount(), 1);
  EXPECT_EQ(l.m_iPage, 0);
  EXPECT_EQ(l.page().lblPage[0].strText, "");
  EXPECT_FALSE(l.page().lblPage[1].blnVisible);
  // A one-page card does not turn.
  l.subNextCardPage();
  EXPECT_EQ(l.m_iPage, 0);
}

// The font and the caption are set on the face, and the refresh must not overwrite them from the
// record. At 18 points a line is 360 high, so the row at 1080 pushes the next one down to 1440.
TEST_F(CardFaceTest, FontsAndEditsOnTheFaceLastAcrossLayouts) {
  CardLayout &l = layOut("C", kBook);
  l.page().lblBody[1].font.dblSize = 18;  // two units a line
  l.setBodyCaption(1, u8("  改过的附注"));
  l.subRefreshCard();
  EXPECT_EQ(body(1).strText, u8("  改过的附注"));
  EXPECT_EQ(body(1).rect.height(), 360);
  EXPECT_EQ(body(2).rect.top(), 1080 + 360);
}

}  // namespace
