// Card text composition: ISBD punctuation of the paragraphs, headings,
// tracings, call number, footer and the refusals, from small records and a
// field-parameter fixture made for the composition rules.

#include <gtest/gtest.h>

#include "common/u8.h"
#include "printing/cardrecords.h"
#include "printing/core/cardtext.h"

using namespace orvelt::test;

namespace {

// Passes each literal through u8, so the case tables can hold plain const char * strings and
// marcRecord still gets the QStringList it takes.
QStringList u8s(std::initializer_list<const char *> lines) {
  QStringList out;
  for (const char *l : lines) out << u8(l);
  return out;
}

// GoogleTest builds a new fixture object for each test, so a test may change params.cardBase or
// one of the global tables without affecting the next one: SetUp loads both again, and the
// inherited TearDown clears the tables.
class CardTextTest : public CardTablesTest {
 protected:
  void SetUp() override {
    // This override hides the base SetUp. Without the explicit call, parameter 20 and the document
    // types would stay unloaded, and the call-number separator and the footer's document type name
    // depend on them.
    CardTablesTest::SetUp();
    // Only the field parameters come from the test fixture. The base parameters are still the
    // shipped card.inb, so expectations about card kinds and special sections follow that file.
    params = shippedCardParams(QStringLiteral("compose.inf"));
  }
  // Takes marcRecord's defaults, document type "11" and operator "0012", which the footer
  // expectations rely on. A braced list is needed here; tests that hold their fields in a vector
  // build the QStringList themselves.
  CardText compose(const QString &type, std::initializer_list<const char *> fields) {
    return subBuildCardText(marcRecord(type, u8s(fields)), params);
  }
  CardParamStore params;
};

// Paragraph p of card kind k in UTF-8, with CRs written as "⏎", so that a
// failure reads as text.
std::string para(const CardText &t, int k, int p) {
  // Works on a copy, because QString::replace changes the string in place and t is const.
  QString s = t.g_arrCardParagraphs[k][p];
  return s.replace(QChar(13), u8("⏎")).toStdString();
}

// One composition and the single paragraph looked at. The paragraph index counts from 0, and
// expected is written the way para returns it, with "⏎" for a CR.
struct ParagraphCase {
  const char *what;
  const char *type;
  std::vector<const char *> fields;
  int paragraph;
  const char *expected;  // on the main card
};

// Each case composes one record and compares one paragraph of card kind 0. A "second start" is the
// separator a subfield takes when a certain subfield came before it: 200$i opens with " , " after
// $h, but with " . " straight after $a.
TEST_F(CardTextTest, ParagraphsFollowThePunctuationRules) {
  // Two traces. In "$a书名:$e副题 ;:" each value loses one trailing separator character, so "书名:"
  // becomes "书名" and "副题 ;:" keeps its " ;". In the 210 cases the bracket opened before $e stays
  // pending: it closes before " : " when $g follows, and at the end of the section when nothing
  // does. 530$a gets its " = " only when text already stands in the paragraph, and then only if
  // 011$a is present.
  const ParagraphCase cases[] = {
      {"second 200$a takes its second start",
       "C",
       {"2001 $a书名一$a书名二$f张三著"},
       0,
       "书名一 ; 书名二 / 张三著"},
      {"200$i after 200$h takes its second start",
       "C",
       {"2001 $a通史$h第三卷$i秦汉"},
       0,
       "通史 . 第三卷 , 秦汉"},
      {"200$i without 200$h takes its first start", "C", {"2001 $a通史$i秦汉"}, 0, "通史 . 秦汉"},
      {"one separator character stripped", "C", {"2001 $a书名:$e副题 ;:"}, 0, "书名 : 副题 ;"},
      {"a blank subfield adds nothing", "C", {"2001 $a书名$e   $f张三"}, 0, "书名 / 张三"},
      {"no doubled full stop",
       "C",
       {"2001 $a书名", "2051 $a第2版.", "2101 $a北京"},
       0,
       "书名.― 第2版.― 北京"},
      {"a series in parentheses, the next section not",
       "C",
       {"2151 $a2册$d26cm", "2252 $a丛书名$v3", "3261 $a季刊"},
       1,
       "2册 ; 26cm.― (丛书名 ; 3).― 季刊"},
      {"225$i after 225$h takes its second start",
       "C",
       {"2252 $a丛书$h第2辑$i文学"},
       1,
       "(丛书 . 第2辑 , 文学)"},
      {"a blank series field puts no later section in parentheses",
       "C",
       {"2252 $x1234-5678", "3261 $a季刊"},
       1,
       "季刊"},
      {"530$a after other text without 011$a is left out",
       "C",
       {"0101 $a7-111-11111-1$dCNY20.00", "5301 $a键题"},
       3,
       "ISBN 7-111-11111-1 : CNY20.00"},
      {"530$a after other text with 011$a is kept",
       "C",
       {"0101 $a7-111-11111-1", "0111 $a1234-5678", "5301 $a键题"},
       3,
       "ISBN 7-111-11111-1⏎ISSN 1234-5678⏎ = 键题"},
      {"530$a opening its section is kept", "C", {"5301 $a键题"}, 3, "键题"},
      {"three 300 fields, three lines",
       "C",
       {"3001 $a注一", "3001 $a注二", "3001 $a注三"},
       2,
       "注一⏎注二⏎注三"},
      {"a fourth 300 beyond the repeat count is left out",
       "C",
       {"3001 $a注一", "3001 $a注二", "3001 $a注三", "3001 $a注四", "3201 $a参考书目"},
       2,
       "注一⏎注二⏎注三⏎参考书目"},
      {"a closing held back is put in before the next subfield",
       "C",
       {"2101 $a北京$c出版社$d2001$e廊坊$g印刷厂"},
       0,
       "北京 : 出版社 , 2001 (廊坊) : 印刷厂"},
      {"a closing held back to the section end is put in there",
       "C",
       {"2101 $a北京$c出版社$d2001$e廊坊"},
       0,
       "北京 : 出版社 , 2001 (廊坊)"},
      {"260$e holds its closing as 210$e does",
       "U",
       {"24510$aTitle", "2601 $aBeijing$bPub$c1996$eLangfang"},
       1,
       "Title.― Beijing : Pub , 1996 (Langfang)"},
      {"245$p after 245$n takes its second start",
       "U",
       {"24510$aTitle$nVolume 1$pThe beginning"},
       1,
       "Title . Volume 1 , The beginning"},
      {"245$p without 245$n takes its first start",
       "U",
       {"24510$aTitle$pThe beginning"},
       1,
       "Title . The beginning"},
      {"meeting name parts close once, after the last",
       "U",
       {"1112 $aConference$n3rd$d1990$cBeijing"},
       0,
       "Conference (3rd : 1990 : Beijing)"},
      {"a USMARC series in parentheses",
       "U",
       {"24510$aTitle", "3001 $a300 p.", "4900 $aSeries$v2"},
       2,
       "300 p.― (Series ; 2)"},
  };
  for (const ParagraphCase &c : cases) {
    QStringList fields;
    for (const char *f : c.fields) fields << u8(f);
    const CardText t = subBuildCardText(marcRecord(u8(c.type), fields), params);
    // EXPECT rather than ASSERT, so that one failing case does not hide the results of those after
    // it.
    EXPECT_EQ(t.intStatus, CardTextOk) << c.what;
    EXPECT_EQ(para(t, 0, c.paragraph), c.expected) << c.what;
  }
}

TEST_F(CardTextTest, SpecialSectionsPrintOnlyOnTheKindsThatTakeThem) {
  // The shipped base parameters: notes and summaries on the main card only,
  // the ISBN section on every kind.
  const CardText t =
      compose("C", {"2001 $a书名", "3001 $a注一", "0101 $a7-111-11111-1", "3301 $a摘要"});
  EXPECT_EQ(para(t, 0, 2), "注一");
  EXPECT_EQ(para(t, 0, 4), "提要：摘要");
  // Kinds 1 to 4 still carry the title and the ISBN, but the slots of the note and the summary
  // stay in place as empty strings. Paragraph numbers therefore mean the same on each of these
  // kinds.
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(para(t, k, 0), "书名") << k;
    EXPECT_EQ(para(t, k, 2), "") << k;
    EXPECT_EQ(para(t, k, 3), "ISBN 7-111-11111-1") << k;
    EXPECT_EQ(para(t, k, 4), "") << k;
  }
  // Kind 5 gets no paragraph text at all, not even the title.
  for (int p = 0; p <= t.intLastParagraph(); ++p) EXPECT_EQ(para(t, 5, p), "") << p;
}

TEST_F(CardTextTest, ParagraphsAFormatDoesNotDefineStayEmpty) {
  // CNMARC defines five paragraphs and USMARC three: six slots for both.
  const CardText us = compose(
      "U", {"1001 $aSmith, John,$d1950-", "24510$aTitle", "3001 $a300 p.", "5001 $aA note."});
  // ASSERT, because the loop below indexes slots up to 5 and must not run on a shorter list.
  ASSERT_EQ(us.intLastParagraph(), 5);
  EXPECT_EQ(para(us, 0, 0), "Smith, John , 1950-");
  // The note's separator is ".― ", but "300 p." already ends in a full stop, so only one is
  // printed.
  EXPECT_EQ(para(us, 0, 2), "300 p.― A note.");
  for (int p = 3; p <= 5; ++p) EXPECT_EQ(para(us, 0, p), "") << p;
  const CardText cn = compose("C", {"2001 $a书名", "3301 $a摘要"});
  EXPECT_EQ(para(cn, 0, 4), "提要：摘要");
  EXPECT_EQ(para(cn, 0, 5), "");
}

// The flag depends on a heading really being put in, not on a 1XX tag being present: a blank 100$a
// and a 130 that no section uses both leave it at 0.
TEST_F(CardTextTest, AMainEntryFieldSetsTheMainHeadingFlag) {
  struct Case {
    const char *what;
    std::vector<const char *> fields;
    short expected;
  } cases[] = {
      {"a 100 put in", {"1001 $aSmith, John", "24510$aTitle"}, -1},
      {"no 1XX field", {"24510$aTitle", "7001 $aSmith, John"}, 0},
      {"a 100 with a blank name only", {"1001 $a   ", "24510$aTitle"}, 0},
      {"a 1XX field no section takes", {"1301 $aUniform title", "24510$aTitle"}, 0},
  };
  for (const Case &c : cases) {
    // The flag is a short in which -1 means set. The exact value is compared, so a plain 1 would
    // fail here.
    QStringList fields;
    for (const char *f : c.fields) fields << u8(f);
    EXPECT_EQ(subBuildCardText(marcRecord("U", fields), params).g_blnCardMainHeading, c.expected)
        << c.what;
  }
  // A CNMARC 1XX field is coded data, never a heading.
  EXPECT_EQ(compose("C", {"1001 $a20180601d2017", "2001 $a书名"}).g_blnCardMainHeading, 0);
}

// The same three 606 fields go two ways: the heading list drops the exact repeat and holds two
// entries, while the tracing list keeps all three in field order.
TEST_F(CardTextTest, HeadingsAreDistinctWhileTracingsKeepEveryValue) {
  const CardText t = compose("C", {"2001 $a书名", "5171 $a又名", "6060 $a计算机", "6060 $a计算机",
                                   "6060 $a计算机 ", "7010 $a张三", "7020 $a李四"});
  // Each heading ends with a CR, the last one included, so the number of CRs equals the number of
  // headings.
  const QString cr(QChar(13));
  EXPECT_EQ(t.g_arrCardAddedHeadings[0], u8("书名") + cr + u8("又名") + cr);
  EXPECT_EQ(t.g_arrCardAddedHeadings[1], u8("张三") + cr + u8("李四") + cr);
  // Equal texts once; a trailing blank makes another heading.
  EXPECT_EQ(t.g_arrCardAddedHeadings[2], u8("计算机") + cr + u8("计算机 ") + cr);
  EXPECT_EQ(t.g_arrCardAddedHeadings[3], "");
  EXPECT_EQ(t.g_arrCardAddedHeadings[4], "");
  // The seven values not given are empty strings, so comparing whole arrays also checks that
  // nothing follows the third subject.
  const std::array<QString, 10> subjects = {u8("计算机"), u8("计算机"), u8("计算机 ")};
  EXPECT_EQ(t.g_arrCardTracings[2], subjects);
  EXPECT_EQ(t.g_arrCardTracings[1][0], u8("张三"));
  EXPECT_EQ(t.g_arrCardTracings[1][1], u8("李四"));
}

TEST_F(CardTextTest, HeadingSpecificationsOfSeveralCodesJoinOneValue) {
  // Row 1 holds the USMARC specifications, and this entry feeds added-heading list 0. The comma
  // parts two codes: "245ab" runs $a and $b together with nothing between them, giving "Title
  // :subtitle", and "246a" adds "Other" as a heading of its own.
  params.cardBase.g_arrCardHeading[1][1] = QStringLiteral("245ab,246a");
  const CardText t =
      subBuildCardText(marcRecord("U", u8s({"24510$aTitle :$bsubtitle", "2463 $aOther"})), params);
  EXPECT_EQ(t.g_arrCardAddedHeadings[0], QStringLiteral("Title :subtitle\rOther\r"));
}

TEST_F(CardTextTest, ATracingListKeepsTenValues) {
  QStringList fields = {u8("2001 $a书名")};
  // Twelve different names, so that dropping equal headings cannot lower the count of 12 checked
  // below.
  for (int i = 1; i <= 12; ++i) fields << u8("7010 $a著者%1").arg(i);
  const CardText t = subBuildCardText(marcRecord("C", fields), params);
  // The first ten values are kept in field order; authors 11 and 12 get no tracing but still
  // appear among the headings.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t.g_arrCardTracings[1][i], u8("著者%1").arg(i + 1));
  // The headings are not limited.
  EXPECT_EQ(t.g_arrCardAddedHeadings[1].count(QChar(13)), 12);
}

TEST_F(CardTextTest, CallNumberFooterMarkAndPinyin) {
  // Both arrays are indexed by format, 0 for CNMARC and 1 for USMARC. The flag must be on for the
  // mark to be read, from 200$b or 245$h in these cases.
  params.cardBase.g_arrCardClsPrintDocType = {1, 1};
  // Footer entries are either keywords or field codes. "TYPE" gives "CN", "DOC" looks up document
  // type 11 in g_arrDocType, and "USER" gives the record's operator. In the next line "090a" reads
  // a subfield, while "245" without a subfield code gives an empty value.
  params.cardBase.g_arrCardFooterText[0] = {"TYPE", "DOC", "USER"};
  params.cardBase.g_arrCardFooterText[1] = {"090a", "245", "USER"};
  struct Case {
    const char *what;
    const char *type;
    std::vector<const char *> fields;
    const char *callNo, *mark, *pinyin;
    std::array<const char *, 3> footer;
  } cases[] = {
      {"a CNMARC record with every part",
       "C",
       {"2001 $a书名$b专著$A shu ming$9shuming", "905  $aNLC$dTP303$e1"},
       "TP303/1",
       "专著",
       " shu ming",
       {"CN", "中文图书", "0012"}},
      {"no call-number field: the separator alone",
       "C",
       {"2001 $a书名$9shuming"},
       "/",
       "",
       "shuming",
       {"CN", "中文图书", "0012"}},
      {"a USMARC record",
       "U",
       {"090  $aQA76.6$b.A255 1996", "24500$aTitle$h[electronic resource]"},
       "QA76.6/.A255 1996",
       "[electronic resource]",
       "",
       {"QA76.6", "", "0012"}},
  };
  // Pinyin comes from 200$A when present, with its leading blank kept, and otherwise from 200$9.
  // The call number joins its two parts with parameter 20, here "/", and the separator is printed
  // even when both parts are missing.
  for (const Case &c : cases) {
    QStringList fields;
    for (const char *f : c.fields) fields << u8(f);
    const CardText t = subBuildCardText(marcRecord(u8(c.type), fields), params);
    EXPECT_EQ(t.g_strCardCallNo, u8(c.callNo)) << c.what;
    EXPECT_EQ(t.g_strCardDocTypeMark, u8(c.mark)) << c.what;
    EXPECT_EQ(t.g_strCardTitlePinyin, u8(c.pinyin)) << c.what;
    for (int n = 0; n < 3; ++n) EXPECT_EQ(t.g_arrCardFooterValue[n], u8(c.footer[n])) << c.what;
  }
  // Without the document-type flag the mark is not read.
  params.cardBase.g_arrCardClsPrintDocType = {0, 0};
  // The record does have a 200$b, so the empty mark comes from the flag alone.
  EXPECT_EQ(compose("C", {"2001 $a书名$b专著"}).g_strCardDocTypeMark, "");
  // An empty parameter 20 separates with a blank.
  g_arrSysPara = textTable({"sys_para_code", "sys_para_value"}, {{"20", ""}});
  EXPECT_EQ(compose("C", {"905  $dTP303$e1"}).g_strCardCallNo, "TP303 1");
}

TEST_F(CardTextTest, AFailedCompositionGivesNoText) {
  // Composed first and kept until the end, to show that later refusals leave an earlier result
  // untouched.
  const CardText good = compose("C", {"2001 $a书名", "905  $dTP303$e1", "7010 $a张三"});
  ASSERT_EQ(good.intStatus, CardTextOk);

  typMarcRecord authority = marcRecord("c", u8s({"2001 $a张三"}));
  typMarcRecord broken = marcRecord("C", u8s({"2001 $a书名"}));
  // Makes the directory entry three longer than the field data behind it, so the two no longer
  // agree and the record is refused as bad.
  broken.arrDir[0].lngLength += 3;
  typMarcRecord usAuthority = marcRecord("u", u8s({"1001 $aSmith"}));
  typMarcRecord pool = marcRecord("C", u8s({"2001 $a书名"}));
  // The type "C" alone would pass, as it does in the other tests; the authority kind is enough to
  // have the record refused.
  pool.intKind = MarcKindAuthority;
  const struct {
    const char *what;
    // A reference, so the records above must outlive this table. Being locals of the same test,
    // they do.
    const typMarcRecord &rec;
    int status;
  } cases[] = {
      {"an authority record", authority, CardTextNotBibliographic},
      {"a USMARC authority record", usAuthority, CardTextNotBibliographic},
      {"an authority kind", pool, CardTextNotBibliographic},
      {"a directory beside its data", broken, CardTextBadRecord},
  };
  // A default-built CardText serves as the expected value, so text left over from a half-finished
  // composition would show up as a difference.
  const CardText empty;
  for (const auto &c : cases) {
    const CardText t = subBuildCardText(c.rec, params);
    EXPECT_EQ(t.intStatus, c.status) << c.what;
    EXPECT_FALSE(t.strError.isEmpty()) << c.what;
    EXPECT_EQ(t.g_arrCardParagraphs, empty.g_arrCardParagraphs) << c.what;
    EXPECT_EQ(t.g_arrCardAddedHeadings, empty.g_arrCardAddedHeadings) << c.what;
    EXPECT_EQ(t.g_arrCardTracings, empty.g_arrCardTracings) << c.what;
    EXPECT_EQ(t.g_strCardCallNo, "") << c.what;
  }
  // The earlier record's text is its own and stays as it was.
  EXPECT_EQ(good.g_strCardCallNo, "TP303/1");
  EXPECT_EQ(para(good, 0, 0), "书名");
}

// The third argument is the format, 0 for CNMARC and 1 for USMARC; the last argument of
// blnCardTagOption is the card kind.
TEST_F(CardTextTest, TheSectionHelpersFollowTheSpecialSections) {
  const CardBaseParams &b = params.cardBase;  // CNsection07 note, 08 ISBN, 09 summary
  // Section names match without regard to letter case.
  EXPECT_TRUE(blnInCardTagLists(b, "cnSECTION07", 0));
  EXPECT_TRUE(blnInCardTagLists(b, "CNsection09", 0));
  EXPECT_FALSE(blnInCardTagLists(b, "CNsection01", 0));
  // The same section name is not found under the other format, so the lists are kept apart by
  // format.
  EXPECT_FALSE(blnInCardTagLists(b, "CNsection07", 1));
  EXPECT_TRUE(blnCardTagOption(b, "CNsection07", 0, 0));
  // The note section is on for kind 0 and off for kind 1, which is why the notes appear on the
  // main card only.
  EXPECT_FALSE(blnCardTagOption(b, "CNsection07", 0, 1));
  EXPECT_TRUE(blnCardTagOption(b, "CNsection08", 0, 3));
  // Section 01 is in none of the lists, and a section outside them prints: the option answers
  // true.
  EXPECT_TRUE(blnCardTagOption(b, "CNsection01", 0, 4));
}

// The card files shipped in home/: ISBD punctuation (a blank before a
// colon, a semicolon, a slash and an equals sign, none before a comma or a
// full stop), and the class number traced under "Ⅳ.".
TEST_F(CardTablesTest, TheShippedCardsFollowIsbdAndTraceTheClassNumber) {
  const CardParamStore shipped = shippedCardParams();
  struct Case {
    const char *type;
    QStringList fields;
    int paragraph;
    const char *expected;
  } cases[] = {
      {"C",
       {u8("2001 $a深入理解计算机系统$f(美) 布莱恩特著$g龚奕利译"), u8("205  $a第3版$b修订本"),
        u8("210  $a北京$c机械工业出版社$d2016"), u8("690  $aTP303$v5")},
       0,
       "深入理解计算机系统 / (美) 布莱恩特著 ; 龚奕利译.― 第3版, 修订本.― 北京 : "
       "机械工业出版社, 2016"},
      {"C", {u8("2001 $a通史$h第三卷$i秦汉"), u8("690  $aK20")}, 0, "通史. 第三卷, 秦汉"},
      {"U",
       {u8("1001 $aWriter, A.$cDr.$d1950-"), u8("24510$aLibrary studies$nPart 2$pMethods")},
       0,
       "Writer, A., Dr., 1950-"},
      {"U",
       {u8("24510$aLibrary studies$nPart 2$pMethods"), u8("260  $aNew York$bPress$c2024")},
       1,
       "Library studies. Part 2, Methods.― New York : Press, 2024"},
  };
  for (const Case &c : cases) {
    const CardText t = subBuildCardText(marcRecord(u8(c.type), c.fields), shipped);
    const QString p = t.g_arrCardParagraphs[0][c.paragraph];
    EXPECT_EQ(p, u8(c.expected)) << para(t, 0, c.paragraph);
    // Checked apart from the exact text, so the rule still holds if someone edits an expected
    // string and puts such a blank in it.
    EXPECT_FALSE(p.contains(u8(" , ")) || p.contains(u8(" . "))) << para(t, 0, c.paragraph);
  }
  const CardText t = subBuildCardText(
      marcRecord(u8("C"), {u8("2001 $a题名$f张三著"), u8("2252 $a计算机科学丛书"),
                           u8("6060 $a计算机系统"), u8("690  $aTP303$v5"), u8("701 0$a张三")}),
      shipped);
  // Element 0 holds the traced text. Title and series share the group "Ⅰ." and are numbered ① and
  // ② within it.
  const QString tracing = arrCardTracingTexts(t, shipped.cardBase)[0];
  // Looks for the class number anywhere in the text, while the next check also fixes the position:
  // the title group has to come first.
  EXPECT_TRUE(tracing.contains(u8("Ⅳ.TP303"))) << tracing.toStdString();
  EXPECT_TRUE(tracing.startsWith(u8("Ⅰ.①题名②计算机科学丛书"))) << tracing.toStdString();
}

}  // namespace
