// The card base-parameter, field-parameter and spine-label files: reading
// every value form, writing back, and the loaders of the live store.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QDir>

#include "common/u8.h"
#include "printing/cardfixture.h"
#include "printing/core/cardfieldsheet.h"
#include "support/readonlypath.h"

using namespace orvelt::test;
using orvelt::printing::cardBaseParamFileBytes;
using orvelt::printing::intWriteBookMarkTemplate;
using orvelt::printing::readBookMarkParamFile;
using orvelt::printing::readCardBaseParamFile;
using orvelt::printing::readCardFieldParamFile;

namespace {

// Uses EXPECT and value_or because an ASSERT cannot stand in a function that returns a value. If
// the fixture does not read, the test is marked failed and goes on with default parameters.
CardBaseParams readBaseFixture() {
  const QString path = fixture(QStringLiteral("cards/full.inb"));
  std::optional<CardBaseParams> p = readCardBaseParamFile(path, CardBaseParams{});
  EXPECT_TRUE(p);
  return p.value_or(CardBaseParams{});
}

// ---------------------------------------------------------------------------
// Card base parameters

using BaseFiles = CardFilesTest;

// Comparing bytes covers the order of the lines, the encoding and the line ends as well as the
// values. The single values below are needed too, since a reader and a writer that mixed up the
// same two fields would still give the file back.
TEST_F(BaseFiles, ReadThenWriteGivesTheFileBack) {
  const CardBaseParams p = readBaseFixture();
  EXPECT_EQ(cardBaseParamFileBytes(p), cardFixture("full.inb"));

  // A few values of each form, as held.
  EXPECT_EQ(p.g_intCardLines, 24);
  // The file holds ".―"; the blank after it is added by the reader.
  EXPECT_EQ(p.g_strCardSectionChar, u8(".― "));
  EXPECT_EQ(p.g_strCardOmitChar, u8("…"));
  EXPECT_EQ(p.g_arrCardKindName[3], u8("主题片"));
  EXPECT_FLOAT_EQ(p.g_arrCardKindIndex[0], 1.5f);
  EXPECT_FLOAT_EQ(p.g_arrCardKindIndex[1], 0.25f);
  EXPECT_EQ(p.g_arrCardClsFieldTag[1], u8("090"));
  EXPECT_EQ(p.g_arrCardHeading[1][1], u8("245ab,246a"));
  EXPECT_EQ(p.g_arrCardFooterCol[0][2], 30);
  EXPECT_EQ(p.g_arrCardFooterText[0][2], u8("USER"));
  // An absent text compares equal to an empty one in Qt, so this holds for either.
  EXPECT_EQ(p.g_arrCardFooterText[1][1], QString());
  EXPECT_EQ(p.g_arrCardSpecialNote[0], u8("CNsection07"));
  EXPECT_EQ(p.g_arrCardTracingList[1][4], u8("440a,490a,"));
  // "Ⅰ.,Ⅱ.,,Ⅳ.,": the empty third item keeps its place.
  EXPECT_EQ(p.g_arrCardTraceID[0][1], u8("Ⅱ."));
  EXPECT_EQ(p.g_arrCardTraceID[0][2], QString());
  EXPECT_EQ(p.g_arrCardTraceID[0][3], u8("Ⅳ."));
  EXPECT_EQ(p.g_arrCardSubTraceID[0][9], u8("⑩"));
  EXPECT_EQ(p.g_arrCardSubTraceID[1][2], u8("3. "));
}

// The reader takes the changed values as they are, but the writer puts its own fixed values on six
// lines: Line, Colum, OmitChar, SectionChar, SepChar and FootNum. A set read with Line=30 is
// therefore written as Line=24 again.
TEST_F(BaseFiles, WriterNormalisesTheFixedLinesFootNumAndTheLists) {
  const QByteArray file = editedLines(
      cardFixture("full.inb"), {{u8("Line=24"), u8("Line=30")},
                                {u8("Colum=40"), u8("Colum=36")},
                                {u8("OmitChar=…"), u8("OmitChar=...")},
                                {u8("SectionChar=.―"), u8("SectionChar=;")},
                                {u8("SepChar=/=;,:"), u8("SepChar=/")},
                                {u8("FootNum=3"), u8("FootNum=7")},
                                {u8("CNTraceId=Ⅰ.,Ⅱ.,,Ⅳ.,"), u8("CNTraceId=")},
                                {u8("CNSubTraceId=①,②,③,④,⑤,⑥,⑦,⑧,⑨,⑩,"), u8("CNSubTraceId=")}});
  std::optional<CardBaseParams> p = readCardBaseParamFile(put("x.inb", file), CardBaseParams{});
  ASSERT_TRUE(p);
  // Read as they stand ...
  EXPECT_EQ(p->g_intCardLines, 30);
  EXPECT_EQ(p->g_intCardCols, 36);
  EXPECT_EQ(p->g_strCardSectionChar, u8("; "));
  // ... written as every file carries them, the lists by their rules.
  const QByteArray expected =
      editedLines(cardFixture("full.inb"),
                  {{u8("CNTraceId=Ⅰ.,Ⅱ.,,Ⅳ.,"), u8("CNTraceId=")},
                   {u8("CNSubTraceId=①,②,③,④,⑤,⑥,⑦,⑧,⑨,⑩,"), u8("CNSubTraceId=,,,,,,,,,,")}});
  EXPECT_EQ(cardBaseParamFileBytes(*p), expected);
}

// An edit with nullopt in place of the new text removes the line. failsAt is the section and key
// the reader must report, such as "BaseParam/Line", and cases that fail leave check empty.
struct BaseCase {
  const char *name;
  std::vector<LineEdit> edits;
  const char *failsAt;  // null: the file reads
  std::function<void(const CardBaseParams &)> check;
};

// Cases are edits of the full fixture, read over a set that holds the
// fixture's own values with CompressLine 1.
std::vector<BaseCase> baseCases() {
  const auto line = [](const char *s) { return u8(s); };
  // Values are cut at 255 bytes in GBK, not at 255 characters. The 300 ASCII letters shrink to
  // 255, while 128 Chinese characters, 256 bytes, shrink to 127, because half a character is not
  // kept.
  const QString longAscii(300, u'x');
  const QString longWide(128, QChar(0x4E66));  // 256 GBK bytes
  // Numbers follow three rules. Line and Colum read a leading number and take an empty value as 0.
  // The other integers tested here fail on an empty value, letters or a missing key. CompressLine
  // keeps the old value when empty or missing, but fails on a word. Halves go to the even number,
  // so 2.5 gives 2 and 3.5 gives 4.
  return {
      {"marker line left out",
       {{line("<BaseParam>"), std::nullopt}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p, readBaseFixture()); }},
      {"sections and keys without case",
       {{line("[CardStock]"), line("[cardstock]")},
        {line("MainName=主片"), line("MAINNAME=主片")},
        {line("CNTraceId=Ⅰ.,Ⅱ.,,Ⅳ.,"), line("cntraceid=Ⅰ.,Ⅱ.,,Ⅳ.,")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p, readBaseFixture()); }},
      {"section mark and empty line return",
       {{line("LineReturn=/"), line("LineReturn=")}},
       nullptr,
       [](const CardBaseParams &p) {
         EXPECT_EQ(p.g_strCardSectionChar, u8(".― "));
         // An empty line-return value is read as one blank, not as an empty text.
         EXPECT_EQ(p.g_strCardClsLineReturn, u8(" "));
       }},
      {"Line with letters after the number",
       {{line("Line=24"), line("Line=24abc")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_intCardLines, 24); }},
      {"empty Line",
       {{line("Line=24"), line("Line=")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_intCardLines, 0); }},
      {"Line halves to even (2.5)",
       {{line("Line=24"), line("Line=2.5")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_intCardLines, 2); }},
      {"Colum halves to even (3.5)",
       {{line("Colum=40"), line("Colum=3.5cm")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_intCardCols, 4); }},
      {"Line beyond 16 bits", {{line("Line=24"), line("Line=40000")}}, "BaseParam/Line", {}},
      {"empty YornIndex", {{line("YornIndex=1"), line("YornIndex=")}}, "CardStock/YornIndex", {}},
      {"letters in YornIndex",
       {{line("YornIndex=1"), line("YornIndex=1a")}},
       "CardStock/YornIndex",
       {}},
      {"integer with blanks and a half",
       {{line("PyMaxLine=2"), line("PyMaxLine= 2.5 ")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_intCardPinyinMaxLines, 2); }},
      {"integer rounds 3.5 to 4",
       {{line("PyMaxLine=2"), line("PyMaxLine=3.5")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_intCardPinyinMaxLines, 4); }},
      {"integer beyond 16 bits",
       {{line("HoldingMax=3"), line("HoldingMax=40000")}},
       "Holding/HoldingMax",
       {}},
      {"missing integer key", {{line("PrintMain=1"), std::nullopt}}, "CardStock/PrintMain", {}},
      {"empty CompressLine keeps the old value",
       {{line("CompressLine=0"), line("CompressLine=")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_intCardCompressLine, 1); }},
      {"missing CompressLine keeps the old value",
       {{line("CompressLine=0"), std::nullopt}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_intCardCompressLine, 1); }},
      {"CompressLine not a number",
       {{line("CompressLine=0"), line("CompressLine=no")}},
       "Dimensions/CompressLine",
       {}},
      {"real card index",
       {{line("MainCardIndex=1.5"), line("MainCardIndex=0.1")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_FLOAT_EQ(p.g_arrCardKindIndex[0], 0.1f); }},
      {"empty card index",
       {{line("TitleCardIndex=0.25"), line("TitleCardIndex=")}},
       "CardStock/TitleCardIndex",
       {}},
      {"card index with letters",
       {{line("TitleCardIndex=0.25"), line("TitleCardIndex=1x")}},
       "CardStock/TitleCardIndex",
       {}},
      {"footer item without a comma",
       {{line("Footer01=8,TYPE"), line("Footer01=8TYPE")}},
       "CNFooter/Footer01",
       {}},
      {"missing footer item", {{line("Footer03=30,USER"), std::nullopt}}, "CNFooter/Footer03", {}},
      {"footer item ending in its comma",
       {{line("Footer01=8,TYPE"), line("Footer01=8,")}},
       nullptr,
       [](const CardBaseParams &p) {
         // The comma is what matters: without one the item fails, but with nothing after it the
         // column is kept and the text is empty.
         EXPECT_EQ(p.g_arrCardFooterCol[0][0], 8);
         EXPECT_EQ(p.g_arrCardFooterText[0][0], QString());
       }},
      {"footer item with two commas",
       {{line("Footer01=8,TYPE"), line("Footer01=8,200a,b")}},
       nullptr,
       [](const CardBaseParams &p) {
         EXPECT_EQ(p.g_arrCardFooterCol[0][0], 8);
         // Only the first comma separates column and text, so a text such as "200a,b" may hold
         // commas of its own.
         EXPECT_EQ(p.g_arrCardFooterText[0][0], u8("200a,b"));
       }},
      {"footer column that is no number",
       {{line("Footer01=8,TYPE"), line("Footer01=x,TYPE")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_arrCardFooterCol[0][0], 0); }},
      {"four-character tag",
       {{line("CNFieldTag=905"), line("CNFieldTag=9051")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_arrCardClsFieldTag[0], u8("905")); }},
      {"two-character tag",
       {{line("CNFieldTag=905"), line("CNFieldTag=90")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_arrCardClsFieldTag[0], u8("90 ")); }},
      {"missing tag",
       {{line("USFieldTag=090"), std::nullopt}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_arrCardClsFieldTag[1], u8("   ")); }},
      {"empty subfield code",
       {{line("CNClassSubfldId=d"), line("CNClassSubfldId=")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_arrCardClsSubfldId[0], u8(" ")); }},
      {"two-character subfield code",
       {{line("USAccessSubfldId=b"), line("USAccessSubfldId=bc")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_arrCardAccessSubfldId[1], u8("b")); }},
      {"list of twelve items",
       {{line("CNTraceId=Ⅰ.,Ⅱ.,,Ⅳ.,"), line("CNTraceId=1,2,3,4,5,6,7,8,9,10,11,12")}},
       nullptr,
       [](const CardBaseParams &p) {
         // A list has ten places. Items eleven and twelve are dropped without failing the load.
         EXPECT_EQ(p.g_arrCardTraceID[0][0], u8("1"));
         EXPECT_EQ(p.g_arrCardTraceID[0][9], u8("10"));
       }},
      {"list of three items empties the rest",
       {{line("CNTraceId=Ⅰ.,Ⅱ.,,Ⅳ.,"), line("CNTraceId=A,B,C,")}},
       nullptr,
       [](const CardBaseParams &p) {
         EXPECT_EQ(p.g_arrCardTraceID[0][2], u8("C"));
         // The places after the last item are emptied rather than left from the set read over,
         // which holds Ⅳ. in the fourth one.
         for (size_t i = 3; i < 10; ++i) EXPECT_EQ(p.g_arrCardTraceID[0][i], QString()) << i;
       }},
      {"text after the tenth comma",
       {{line("USSubTraceId=1. ,2. ,3. ,,,,,,,,"), line("USSubTraceId=a,b,c,d,e,f,g,h,i,j,k")}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_arrCardSubTraceID[1][9], u8("j")); }},
      {"value of more than 255 bytes",
       {{line("MainName=主片"), u8("MainName=") + longAscii}},
       nullptr,
       [](const CardBaseParams &p) { EXPECT_EQ(p.g_arrCardKindName[0], QString(255, u'x')); }},
      {"wide value cut on a character boundary",
       {{line("MainName=主片"), u8("MainName=") + longWide}},
       nullptr,
       [](const CardBaseParams &p) {
         EXPECT_EQ(p.g_arrCardKindName[0], QString(127, QChar(0x4E66)));
       }},
  };
}

// Reads every case over the fixture's own values, so a check on one key is not disturbed by the
// others. SCOPED_TRACE adds the name of the case to each failure.
TEST_F(BaseFiles, ValueFormsAndFailures) {
  CardBaseParams previous = readBaseFixture();
  // The fixture file says CompressLine=0. Setting 1 here is what lets the cases tell a kept old
  // value from one that was read.
  previous.g_intCardCompressLine = 1;
  for (const BaseCase &c : baseCases()) {
    SCOPED_TRACE(c.name);
    QString failed;
    std::optional<CardBaseParams> p = readCardBaseParamFile(
        put("case.inb", editedLines(cardFixture("full.inb"), c.edits)), previous, &failed);
    if (c.failsAt) {
      EXPECT_FALSE(p);
      EXPECT_EQ(failed, u8(c.failsAt));
    } else {
      // Stops the whole test when a case that should read does not, since the check would
      // otherwise dereference an empty optional. The failing key is printed with it.
      ASSERT_TRUE(p) << failed.toStdString();
      c.check(*p);
    }
  }
}

// A load is all or nothing. The bad file changes Line to 30 ahead of the key that fails, so a
// loader writing straight into the live set would be caught by the comparison with before.
TEST_F(BaseFiles, AFailingLoadKeepsTheLiveSetWholeAndLogs) {
  const CardBaseParams before = readBaseFixture();
  cardParams().cardBase = before;
  // Line and the marks come before the failing key and would have been taken.
  const QString bad =
      put("bad.inb", editedLines(cardFixture("full.inb"), {{u8("Line=24"), u8("Line=30")},
                                                           {u8("ChinesePy=1"), u8("ChinesePy=")}}));
  EXPECT_EQ(intLoadCardBaseParam(bad), -1);
  EXPECT_EQ(cardParams().cardBase, before);
  // A base file that does not exist fails like one that does not parse: -1, one log line and the
  // live set untouched.
  EXPECT_EQ(intLoadCardBaseParam(folder() + u8("none.inb")), -1);
  EXPECT_EQ(cardParams().cardBase, before);
  EXPECT_EQ(logLines(), (QStringList{kBaseLogLine, kBaseLogLine}));

  const QString good =
      put("good.inb", editedLines(cardFixture("full.inb"), {{u8("Line=24"), u8("Line=30")}}));
  EXPECT_EQ(intLoadCardBaseParam(good), 0);
  EXPECT_EQ(cardParams().cardBase.g_intCardLines, 30);
  // Still the two lines from the failures, so a load that succeeds logs nothing.
  EXPECT_EQ(logLines().size(), 2);
}

// ---------------------------------------------------------------------------
// Card field parameters

using FieldFiles = CardFilesTest;

// A file of one CN paragraph (the given lines) and no US paragraph.
QByteArray oneParagraph(const QStringList &lines) {
  // The US count of 0 keeps the reader from looking for US paragraphs, so a case has to spell out
  // only the lines it is about. The text is encoded as GBK with CRLF line ends.
  QStringList all{u8("[CNMARCParam]"), u8("paragraph=1"), u8("[USMARCParam]"), u8("paragraph=0")};
  return gbk::encode((all + lines).join(u8("\r\n")) + u8("\r\n"));
}

// sectionNum and sections are separate because the cases set them against each other: one is the
// number of sections wanted, the other the list of their numbers. The blanks around the equals
// sign of SectionNum must be accepted too.
QStringList paragraphWith(const QString &sectionNum, const QString &sections,
                          const QStringList &sectionLines) {
  return QStringList{u8("[cnparagraph01]"), u8("font=宋体,9"), u8("SectionNum = ") + sectionNum,
                     u8("section=") + sections} +
         sectionLines;
}

// Numbers the fields with two digits, field01 onwards, and writes a FieldNum that matches them. A
// case that needs a wrong FieldNum writes its lines by hand instead.
QStringList section(const char *name, const QStringList &fields) {
  QStringList out{u8("[") + u8(name) + u8("]")};
  for (int i = 0; i < fields.size(); ++i)
    out << QStringLiteral("field%1=").arg(i + 1, 2, 10, QLatin1Char('0')) + fields[i];
  out << QStringLiteral("FieldNum=%1").arg(fields.size());
  return out;
}

// Reduces a paragraph to the names of its sections in order, which is enough to see which were
// taken, repeated or dropped.
QStringList sectionNames(const typCardParagraph &p) {
  QStringList out;
  for (const typCardSection &s : p.arrSection) out << s.strSectionName;
  return out;
}

// The file counts five paragraphs for each format, yet six are held; the sixth is there with no
// sections in it, as the last two checks show.
TEST_F(FieldFiles, ReadsTheFixtureIntoParagraphsSectionsFieldsAndSubfields) {
  std::optional<CardFieldParams> p =
      readCardFieldParamFile(fixture(QStringLiteral("cards/full.inf")));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->g_arrCardFieldParam[0].size(), 6u);
  ASSERT_EQ(p->g_arrCardFieldParam[1].size(), 6u);
  const typCardParagraph &cn1 = p->g_arrCardFieldParam[0][0];
  EXPECT_EQ(cn1.strFontName, u8("宋体"));
  EXPECT_EQ(cn1.intFontSize, 9);
  EXPECT_EQ(sectionNames(cn1), (QStringList{u8("CNsection01"), u8("CNsection02"), u8("CNsection03"),
                                            u8("CNsection04")}));
  const typCardField &title = cn1.arrSection[0].arrField[0];
  // A field value starts with the three-character tag and one digit for the repeat, so "2001{...}"
  // is tag 200 with a repeat of 1. The braces hold the subfield entries.
  EXPECT_EQ(title.strTag, u8("200"));
  EXPECT_EQ(title.intRepeat, 1);
  ASSERT_EQ(title.intSubfieldNum(), 7);
  EXPECT_EQ(title.arrSubfield[0], (typCardSubfield{u8("a"), u8(""), u8(""), u8(""), u8(" ; ")}));
  EXPECT_EQ(title.arrSubfield[3].strFirstStart, u8(" / "));
  const typCardSubfield isbnB =
      p->g_arrCardFieldParam[0][3].arrSection[0].arrField[0].arrSubfield[1];
  EXPECT_EQ(isbnB, (typCardSubfield{u8("b"), u8(""), u8(")"), u8(" ("), u8(" (")}));
  EXPECT_EQ(p->g_arrCardFieldParam[0][2].arrSection[0].arrField[2].arrSubfield[0].strLeadIn,
            u8("内容："));
  // A field entry without subfield entries.
  const typCardField &bare = p->g_arrCardFieldParam[1][1].arrSection[3].arrField[0];
  // A field without entries is a valid result and not an error, so code using it has to cope with
  // a subfield count of 0.
  EXPECT_EQ(bare.strTag, u8("255"));
  EXPECT_EQ(bare.intSubfieldNum(), 0);
  EXPECT_TRUE(p->g_arrCardFieldParam[0][5].arrSection.empty());
  EXPECT_TRUE(p->g_arrCardFieldParam[1][5].arrSection.empty());
}

// For a file that must not read only the empty result is checked, not the reason given, so check
// stays empty there.
struct FieldCase {
  const char *name;
  QByteArray file;
  bool reads;
  std::function<void(const CardFieldParams &)> check;
};

std::vector<FieldCase> fieldCases() {
  const QStringList one = section("CNsection01", {u8("2001{a|||||}")});
  const QStringList five = section("CNsection05", {u8("2001{a|||||}")});
  const QStringList two = section("CNsection02", {u8("2101{a|||||}")});
  // The return type is written out because a lambda would otherwise return a copy. field0 below
  // hands on a reference into this paragraph, and with a copy that reference would point at an
  // object already gone.
  auto para0 = [](const CardFieldParams &p) -> const typCardParagraph & {
    return p.g_arrCardFieldParam[0][0];
  };
  auto field0 = [para0](const CardFieldParams &p) -> const typCardField & {
    return para0(p).arrSection[0].arrField[0];
  };
  const QByteArray full = cardFixture("full.inf");
  // The accepted forms come mixed with the refused ones. Refused are an entry short of a "|", a
  // listed section that is absent, a FieldNum above the fields present, a value shorter than
  // "2001{}", a repeat that is no digit, a SectionNum of 0, a font without a comma and a paragraph
  // count in words.
  return {
      {"section=5 with SectionNum = 3", oneParagraph(paragraphWith(u8("3"), u8("5"), five)), true,
       [para0](const CardFieldParams &p) {
         // When the list is shorter than SectionNum, its last number is used again until the count
         // is reached, so the one section 5 is held three times.
         EXPECT_EQ(sectionNames(para0(p)),
                   (QStringList{u8("CNsection05"), u8("CNsection05"), u8("CNsection05")}));
       }},
      {"more sections listed than counted",
       oneParagraph(paragraphWith(u8("2"), u8("1,2,3"), one + two)), true,
       [para0](const CardFieldParams &p) {
         // SectionNum also limits a list that is longer: with a count of 2 the third number is
         // never looked up, so its missing section does no harm.
         EXPECT_EQ(sectionNames(para0(p)), (QStringList{u8("CNsection01"), u8("CNsection02")}));
       }},
      {"blanks before a section number",
       oneParagraph(paragraphWith(u8("2"), u8(" 1, 2"), one + two)), true,
       [para0](const CardFieldParams &p) {
         EXPECT_EQ(sectionNames(para0(p)), (QStringList{u8("CNsection01"), u8("CNsection02")}));
       }},
      {"field without subfield entries",
       oneParagraph(paragraphWith(u8("1"), u8("1"), section("CNsection01", {u8("2001{}")}))), true,
       [field0](const CardFieldParams &p) {
         EXPECT_EQ(field0(p).strTag, u8("200"));
         EXPECT_EQ(field0(p).intRepeat, 1);
         EXPECT_EQ(field0(p).intSubfieldNum(), 0);
       }},
      {"two subfield entries",
       oneParagraph(paragraphWith(u8("1"), u8("1"),
                                  section("CNsection01", {u8("2001{a|||||e| : | : |||}")}))),
       true,
       [field0](const CardFieldParams &p) {
         ASSERT_EQ(field0(p).intSubfieldNum(), 2);
         EXPECT_EQ(field0(p).arrSubfield[0], (typCardSubfield{u8("a"), {}, {}, {}, {}}));
         // The order in the file is not the order of the struct. "e| : | : |||" has its two
         // separators right after the code, whereas typCardSubfield holds them in its last two
         // members.
         EXPECT_EQ(field0(p).arrSubfield[1],
                   (typCardSubfield{u8("e"), {}, {}, u8(" : "), u8(" : ")}));
       }},
      {"entry missing its last \"|\"",
       oneParagraph(paragraphWith(u8("1"), u8("1"),
                                  section("CNsection01", {u8("2001{a|||||e| : | : ||}")}))),
       false,
       {}},
      {"section listed but absent",
       oneParagraph(paragraphWith(u8("2"), u8("1,2"), one)),
       false,
       {}},
      {"FieldNum larger than the fields",
       oneParagraph(paragraphWith(u8("1"), u8("1"),
                                  {u8("[CNsection01]"), u8("field01=2001{}"), u8("FieldNum=2")})),
       false,
       {}},
      {"field value of five characters",
       oneParagraph(paragraphWith(u8("1"), u8("1"), section("CNsection01", {u8("2001{")}))),
       false,
       {}},
      {"repeat count not a digit",
       oneParagraph(paragraphWith(u8("1"), u8("1"), section("CNsection01", {u8("200x{}")}))),
       false,
       {}},
      {"SectionNum 0", oneParagraph(paragraphWith(u8("0"), u8("1"), one)), false, {}},
      {"font size 10.5",
       oneParagraph(QStringList{u8("[cnparagraph01]"), u8("font=宋体,10.5"), u8("SectionNum=1"),
                                u8("section=1")} +
                    one),
       true,
       [para0](const CardFieldParams &p) {
         EXPECT_EQ(para0(p).strFontName, u8("宋体"));
         // Sizes are whole numbers with halves going to the even one, so 10.5 and the 9.5 of the
         // next case both give 10.
         EXPECT_EQ(para0(p).intFontSize, 10);
       }},
      {"font size 9.5",
       oneParagraph(QStringList{u8("[cnparagraph01]"), u8("font=黑体,9.5"), u8("SectionNum=1"),
                                u8("section=1")} +
                    one),
       true, [para0](const CardFieldParams &p) { EXPECT_EQ(para0(p).intFontSize, 10); }},
      {"font without a comma",
       oneParagraph(QStringList{u8("[cnparagraph01]"), u8("font=宋体"), u8("SectionNum=1"),
                                u8("section=1")} +
                    one),
       false,
       {}},
      {"paragraph count not a number",
       editedLines(full, {{u8("paragraph = 5"), u8("paragraph = five")}}),
       false,
       {}},
      // 256 bytes: the cut takes the "}", and the last "|" is dropped in its place.
      {"field value beyond 255 bytes",
       oneParagraph(paragraphWith(
           u8("1"), u8("1"),
           section("CNsection01", {u8("2001{a|||") + QString(244, u'x') + u8("||}")}))),
       false,
       {}},
  };
}

// Each case is written to the same file name and read alone, without the live store.
TEST_F(FieldFiles, EdgeCases) {
  for (const FieldCase &c : fieldCases()) {
    SCOPED_TRACE(c.name);
    QString why;
    std::optional<CardFieldParams> p = readCardFieldParamFile(put("case.inf", c.file), &why);
    EXPECT_EQ(bool(p), c.reads) << why.toStdString();
    // Both conditions are needed: p is empty when an expected read fails, and calling an empty
    // std::function throws.
    if (p && c.check) c.check(*p);
  }
}

// The two formats have their own counts. With three US paragraphs the list still has six entries,
// of which the last three hold no sections, while the CN list keeps its five.
TEST_F(FieldFiles, ParagraphCountsFiveAndThree) {
  QByteArray file = cardFixture("full.inf");
  // The second "paragraph = 5" line is the US count.
  const qsizetype us = file.indexOf("paragraph = 5", file.indexOf("[USMARCParam]"));
  ASSERT_GT(us, 0);
  file.replace(us, 13, "paragraph = 3");
  std::optional<CardFieldParams> p = readCardFieldParamFile(put("53.inf", file));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->g_arrCardFieldParam[0].size(), 6u);
  ASSERT_EQ(p->g_arrCardFieldParam[1].size(), 6u);
  EXPECT_FALSE(p->g_arrCardFieldParam[1][2].arrSection.empty());
  for (size_t i : {3u, 4u, 5u}) EXPECT_TRUE(p->g_arrCardFieldParam[1][i].arrSection.empty()) << i;
  EXPECT_TRUE(p->g_arrCardFieldParam[0][5].arrSection.empty());
  EXPECT_FALSE(p->g_arrCardFieldParam[0][4].arrSection.empty());
}

// The faulty entry comes after everything else has been read, so this shows that the live set is
// exchanged only once the whole file has been accepted.
TEST_F(FieldFiles, AFailingLoadKeepsTheLiveSetWholeAndLogs) {
  ASSERT_EQ(intLoadCardFieldParam(fixture(QStringLiteral("cards/full.inf"))), 0);
  const CardFieldParams before = cardParams().cardFields;
  // Makes sure the set to be kept is a filled one; comparing two empty sets afterwards would prove
  // nothing.
  ASSERT_EQ(before.g_arrCardFieldParam[0].size(), 6u);
  // Fails in the last paragraph of the US format, after everything else.
  const QString bad = put("bad.inf", editedLines(cardFixture("full.inf"),
                                                 {{u8("field01=0202{a|||ISBN ||c| : | : |||}"),
                                                   u8("field01=0202{a|||ISBN ||c| : | : ||}")}}));
  EXPECT_EQ(intLoadCardFieldParam(bad), -1);
  EXPECT_EQ(intLoadCardFieldParam(folder() + u8("none.inf")), -1);
  EXPECT_EQ(cardParams().cardFields, before);
  EXPECT_EQ(logLines(), (QStringList{kFieldLogLine, kFieldLogLine}));
}

// ---------------------------------------------------------------------------
// Spine-label parameters

using SpineFiles = CardFilesTest;

// Covers widths with fractions, whole-number switches and texts, and both the second and the last
// of the eight print items, so an item read into its neighbour's place would show. Bold is held as
// -1, just as the file has it.
TEST_F(SpineFiles, ReadsTheTemplate) {
  std::optional<typBookMarkParam> p =
      readBookMarkParamFile(fixture(QStringLiteral("cards/spine.ini")));
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(p->dblWidth, 30.5);
  EXPECT_DOUBLE_EQ(p->dblBottom, 12.5);
  EXPECT_EQ(p->intNumPerItem, 2);
  EXPECT_EQ(p->intCenterV, 1);
  EXPECT_EQ(p->intCallNoReturn, 3);
  EXPECT_EQ(p->strCustomText, u8("中心图书馆"));
  EXPECT_EQ(p->intAttachment, 1);
  EXPECT_EQ(p->arrPrintItem[0].intFontSize, 12);  // 11.5
  EXPECT_EQ(p->arrPrintItem[1].intFontSize, 10);  // 10.5
  EXPECT_EQ(p->arrPrintItem[1].intFontBold, -1);
  EXPECT_EQ(p->arrPrintItem[1].strFontName, u8("黑体"));
  EXPECT_EQ(p->arrPrintItem[7].intPrint, 1);
  EXPECT_EQ(p->arrPrintItem[7].intLeft, 800);
  EXPECT_EQ(p->arrPrintItem[7].intTop, 400);
}

// The spine-label file is read more loosely than the card base file: missing sections, empty
// values and words give zeros and not a failure.
TEST_F(SpineFiles, EdgeCases) {
  const QByteArray full = cardFixture("spine.ini");
  struct Case {
    const char *name;
    QByteArray file;
    std::function<void(const typBookMarkParam &)> check;
  };
  // Cuts the file just before the first item heading, which leaves a complete base section and no
  // items.
  const QByteArray baseOnly = full.left(full.indexOf("[PrintItem1]"));
  const std::vector<Case> cases = {
      {"only the base section", baseOnly,
       [](const typBookMarkParam &p) {
         for (const typBookMarkPrintItem &i : p.arrPrintItem) EXPECT_EQ(i, typBookMarkPrintItem{});
         EXPECT_DOUBLE_EQ(p.dblWidth, 30.5);
       }},
      {"rows with text after the number", editedLines(full, {{u8("Rows=6"), u8("Rows=3abc")}}),
       [](const typBookMarkParam &p) { EXPECT_EQ(p.intRows, 3); }},
      {"empty and wordy numbers",
       editedLines(full, {{u8("Height=40"), u8("Height=")}, {u8("Cols=5"), u8("Cols=five")}}),
       [](const typBookMarkParam &p) {
         EXPECT_DOUBLE_EQ(p.dblHeight, 0);
         // A word in place of a number reads as 0, and 3abc in the case before it reads as 3. Only
         // a number out of range makes this reader fail.
         EXPECT_EQ(p.intCols, 0);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<typBookMarkParam> p = readBookMarkParamFile(put("case.ini", c.file));
    ASSERT_TRUE(p);
    c.check(*p);
  }
}

// A missing file is no error for this loader: it returns 0, replaces the live set with zeros and
// logs nothing. This differs from the loaders of the other two files, which return -1 and keep
// what they had.
TEST_F(SpineFiles, AMissingFileLoadsZerosAndOverflowKeepsTheOldSet) {
  ASSERT_EQ(intLoadBookMarkParam(fixture(QStringLiteral("cards/spine.ini"))), 0);
  const typBookMarkParam before = cardParams().g_typBookMarkParam;
  EXPECT_DOUBLE_EQ(before.dblWidth, 30.5);

  // Width is changed along with the failing key, so that a set taken over only in part would
  // differ from before.
  const QString bad = put("bad.ini", editedLines(cardFixture("spine.ini"),
                                                 {{u8("Width=30.5"), u8("Width=99")},
                                                  {u8("NumPerItem=2"), u8("NumPerItem=40000")}}));
  QString failed;
  EXPECT_FALSE(readBookMarkParamFile(bad, &failed));
  EXPECT_EQ(failed, u8("BaseParam/NumPerItem"));
  EXPECT_EQ(intLoadBookMarkParam(bad), -1);
  EXPECT_EQ(cardParams().g_typBookMarkParam, before);
  EXPECT_EQ(logLines(), QStringList{kBookMarkLogLine});

  EXPECT_EQ(intLoadBookMarkParam(folder() + u8("none.ini")), 0);
  EXPECT_EQ(cardParams().g_typBookMarkParam, typBookMarkParam{});
  // The one line is from the overflow; loading the missing file has added none.
  EXPECT_EQ(logLines().size(), 1);
}

// The designer's values of a template: fractions where the boxes allow them.
typBookMarkDesign sampleDesign() {
  // Each value is picked to pass through one rule of the save, so that the lines expected further
  // down differ from what was entered. The 0.1 shows that a fraction is written in its short
  // decimal form.
  typBookMarkDesign d;
  d.dblWidth = 36.5;
  d.dblHeight = 30;
  d.dblTop = 10.25;
  d.dblBottom = 0.1;
  d.dblLeft = 5;
  d.dblRight = 5;
  d.dblRows = 2.5;  // halves to even
  d.dblCols = 3.5;
  d.dblNumPerItem = 2;
  d.intCenter = 5;  // any value but 0: the items' own places
  d.intCenterV = 0;
  d.intCallNoAlign = 2;  // only 1 aligns left
  d.intCallNoReturn = 3;
  d.intAttachment = 1;
  d.intCallNoStop = 1;
  // The blanks at both ends are dropped by the save, in the file and in the live set.
  d.strCustomText = QString::fromUtf8(" 图书馆 ");
  d.intAutoSize = 1;
  for (size_t i = 0; i < 8; ++i) {
    typBookMarkDesignItem &item = d.arrPrintItem[i];
    item.intPrint = i % 2 == 0 ? 1 : 0;
    // The eight places are 100.5, 220.5 and so on up to 940.5. Halves go to the even number, so
    // each loses its half: 940.5 is written as 940.
    item.dblLeft = 100.5 + double(i) * 120;
    // The 0.4 is rounded away, leaving 0, 60, 120 and on to 420.
    item.dblTop = 60 * double(i) + 0.4;
    // Bold is given as 1 and italic as -1; the file carries both as -1.
    item.intFontBold = i == 1 ? 1 : 0;
    item.intFontItalic = i == 2 ? -1 : 0;
    item.strFontName = QString::fromUtf8(i == 1 ? "黑体" : "宋体");
    item.dblFontSize = i == 0 ? 10.5 : i == 1 ? 11.5 : 9;
  }
  return d;
}

// Follows a design through the save: the lines written, the set left live, the same set read from
// the file, and the design made from that set again. The file keeps font sizes with their
// fractions, but the sets hold them whole.
TEST_F(SpineFiles, ASaveWritesTheDesignersLinesAndReadsBackAsTheSetItLeftLive) {
  const QString path = folder() + u8("saved.ini");
  QString why;
  ASSERT_EQ(intWriteBookMarkTemplate(path, sampleDesign(), &why), 0) << why.toStdString();
  const QByteArray bytes = fileBytes(path);
  QStringList expected = {u8("[BaseParam]"),
                          u8("Width=36.5"),
                          u8("Height=30"),
                          u8("Top=10.25"),
                          u8("Bottom=0.1"),
                          u8("Left=5"),
                          u8("Right=5"),
                          u8("Rows=2"),
                          u8("Cols=4"),
                          u8("NumPerItem=2"),
                          u8("Center=1"),
                          u8("CenterV=0"),
                          u8("CallNoAlign=0"),
                          u8("CallNoReturn=3"),
                          u8("Attachment=1"),
                          u8("CallNoStop=1"),
                          u8("CustomText=图书馆"),
                          u8("AutoSize=1")};
  const int lefts[8] = {100, 220, 340, 460, 580, 700, 820, 940};  // 100.5 and 340.5 to even
  for (int i = 0; i < 8; ++i) {
    expected << QStringLiteral("[PrintItem%1]").arg(i + 1)
             << QStringLiteral("Print=%1").arg(i % 2 == 0 ? 1 : 0)
             << QStringLiteral("Left=%1").arg(lefts[i]) << QStringLiteral("Top=%1").arg(60 * i)
             << QStringLiteral("FontBold=%1").arg(i == 1 ? -1 : 0)
             << QStringLiteral("FontItalic=%1").arg(i == 2 ? -1 : 0)
             << u8(i == 1 ? "FontName=黑体" : "FontName=宋体")
             << u8(i == 0   ? "FontSize=10.5"
                   : i == 1 ? "FontSize=11.5"
                            : "FontSize=9");
  }
  // 18 lines for the base section, heading included, and 8 for each of the 8 items: 18 + 64 = 82.
  // A slip in the list above is caught here, before the comparison of bytes.
  ASSERT_EQ(expected.size(), 82);
  EXPECT_EQ(bytes, gbk::encode(expected.join(u8("\r\n")) + u8("\r\n")));

  // The live set is the saved one, font sizes whole; the file reads back as it.
  const typBookMarkParam &live = cardParams().g_typBookMarkParam;
  // The file says 10.5 and 11.5, the live set 10 and 12, since halves go to the even number.
  EXPECT_EQ(live.arrPrintItem[0].intFontSize, 10);
  EXPECT_EQ(live.arrPrintItem[1].intFontSize, 12);
  EXPECT_EQ(live.arrPrintItem[1].intFontBold, -1);
  EXPECT_EQ(live.intCenter, 1);
  EXPECT_EQ(live.strCustomText, u8("图书馆"));
  // Reading the file gives the live set exactly, so a template works the same right after its save
  // and after a later load.
  EXPECT_EQ(readBookMarkParamFile(path), std::optional<typBookMarkParam>(live));
  EXPECT_EQ(orvelt::printing::bookMarkParamOfDesign(sampleDesign()), std::optional(live));

  // The designer opens the set as it left it, and saves it unchanged.
  EXPECT_EQ(orvelt::printing::bookMarkParamOfDesign(orvelt::printing::bookMarkDesignOf(live)),
            std::optional(live));
}

// These cases start from the fixture or from a bare base section and go through the reader alone.
// The last part uses the loader, to see what a failure does to the live set and the log.
TEST_F(SpineFiles, TheReadingCases) {
  struct Case {
    const char *name;
    QByteArray file;
    std::function<void(const typBookMarkParam &)> check;
  };
  const QByteArray full = cardFixture("spine.ini");
  const std::vector<Case> cases = {
      {"only [BaseParam]", gbk::encode(u8("[BaseParam]\r\nWidth=36\r\nHeight=30\r\n")),
       [](const typBookMarkParam &p) {
         // Built from a default set with two values changed, so that all other members are
         // compared with their defaults too.
         typBookMarkParam expected;
         expected.dblWidth = 36;
         expected.dblHeight = 30;
         EXPECT_EQ(p, expected);  // margins, counts and switches 0: centred, nothing printed
       }},
      {"sizes half to even (11.5 and 10.5)", full,
       [](const typBookMarkParam &p) {
         EXPECT_EQ(p.arrPrintItem[0].intFontSize, 12);  // FontSize=11.5
         EXPECT_EQ(p.arrPrintItem[1].intFontSize, 10);  // FontSize=10.5
       }},
      {"FontBold=1 is bold", editedLines(full, {{u8("FontBold=-1"), u8("FontBold=1")}}),
       [](const typBookMarkParam &p) { EXPECT_NE(p.arrPrintItem[1].intFontBold, 0); }},
      {"texts exactly", editedLines(full, {{u8("CustomText=中心图书馆"), u8("CustomText=图书馆")}}),
       [](const typBookMarkParam &p) {
         EXPECT_EQ(p.strCustomText, u8("图书馆"));
         EXPECT_EQ(p.arrPrintItem[0].strFontName, u8("宋体"));
       }},
      {"keys in other letter case", editedLines(full, {{u8("Width=30.5"), u8("width=36")}}),
       [](const typBookMarkParam &p) { EXPECT_DOUBLE_EQ(p.dblWidth, 36); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<typBookMarkParam> p = readBookMarkParamFile(put("case.ini", c.file));
    ASSERT_TRUE(p);
    c.check(*p);
  }

  // Rows=40000 leaves the live set whole, logs once and fails.
  ASSERT_EQ(intLoadBookMarkParam(fixture(QStringLiteral("cards/spine.ini"))), 0);
  const typBookMarkParam before = cardParams().g_typBookMarkParam;
  // Width is valid and stands in the same file as the Rows value that does not fit, so the check
  // on before also shows that Width was not taken over alone.
  EXPECT_EQ(
      intLoadBookMarkParam(put("rows.ini", editedLines(full, {{u8("Width=30.5"), u8("Width=50")},
                                                              {u8("Rows=6"), u8("Rows=40000")}}))),
      -1);
  EXPECT_EQ(cardParams().g_typBookMarkParam, before);
  EXPECT_EQ(logLines(), QStringList{kBookMarkLogLine});
}

// Two kinds of failure must leave the same picture, the old file and the old live set: a value
// refused before anything is written, and a folder that cannot be written to.
TEST_F(SpineFiles, ASaveThatCannotBeWrittenLeavesTheFileAndTheLiveSetWhole) {
  ASSERT_EQ(intLoadBookMarkParam(fixture(QStringLiteral("cards/spine.ini"))), 0);
  const typBookMarkParam before = cardParams().g_typBookMarkParam;
  const QString path = put("kept.ini", cardFixture("spine.ini"));

  // Values that would not read back as they are: refused before writing.
  struct Case {
    const char *name;
    std::function<void(typBookMarkDesign &)> edit;
    const char *why;
  };
  // The limits apply to the values as they will be saved. A place of 32767.5 rounds to 32768, one
  // above what 16 bits hold; 128 Chinese characters are 256 bytes, one too many. NaN and infinity
  // count as out of range, and the messages name the item concerned.
  const std::vector<Case> cases = {
      {"rows beyond 16 bits", [](typBookMarkDesign &d) { d.dblRows = 40000; }, "E行数超出范围。"},
      {"a line break", [](typBookMarkDesign &d) { d.strCustomText = u8("图书\r\n馆"); },
       "E自定义内容含有不能保存的字符。"},
      {"outside GBK", [](typBookMarkDesign &d) { d.strCustomText = u8("图书馆😀"); },
       "E自定义内容含有不能保存的字符。"},
      {"quoted", [](typBookMarkDesign &d) { d.strCustomText = u8("\"图书馆\""); },
       "E自定义内容含有不能保存的字符。"},
      {"256 bytes", [](typBookMarkDesign &d) { d.strCustomText = QString(128, QChar(0x56FE)); },
       "E自定义内容超过255字节。"},
      {"a font name with a tab",
       [](typBookMarkDesign &d) { d.arrPrintItem[1].strFontName = u8("宋\t体"); },
       "E索书号的字体名含有不能保存的字符。"},
      {"a place beyond 16 bits", [](typBookMarkDesign &d) { d.arrPrintItem[4].dblTop = 32767.5; },
       "E财产号的位置超出范围。"},
      {"a size that is no number",
       [](typBookMarkDesign &d) { d.arrPrintItem[7].dblFontSize = std::nan(""); },
       "E自定义内容的字号超出范围。"},
      {"a width that is no number", [](typBookMarkDesign &d) { d.dblWidth = INFINITY; },
       "E书标宽度超出范围。"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh design for each case, so that the edit is its only fault and the message can be tied
    // to it.
    typBookMarkDesign d = sampleDesign();
    c.edit(d);
    QString why;
    EXPECT_EQ(intWriteBookMarkTemplate(path, d, &why), -1);
    EXPECT_EQ(why, u8(c.why));
    // The function that builds the bytes refuses the same designs by giving nothing back, so a
    // caller can take an empty result as a refusal.
    EXPECT_TRUE(orvelt::printing::bookMarkParamFileBytes(d).isEmpty());
    EXPECT_EQ(fileBytes(path), cardFixture("spine.ini"));
    EXPECT_EQ(cardParams().g_typBookMarkParam, before);
  }
  // 255 bytes are written and read back whole.
  typBookMarkDesign d = sampleDesign();
  // 127 * 2 + 1 = 255 bytes, the longest text that is accepted.
  d.strCustomText = QString(127, QChar(0x56FE)) + u'x';
  ASSERT_EQ(intWriteBookMarkTemplate(path, d), 0);
  EXPECT_EQ(readBookMarkParamFile(path)->strCustomText, d.strCustomText);
  // The save just made has changed both the live set and the file, so both are put back before the
  // next part compares against them.
  cardParams().g_typBookMarkParam = before;
  ASSERT_TRUE(QFile::remove(path));
  put("kept.ini", cardFixture("spine.ini"));

  // A folder that takes no file.
  {
    // The inner block ends the life of this guard before the end of the test, so the tear-down
    // does not run with it still in place.
    ReadOnlyPath readOnly(folder());
    QString why;
    EXPECT_EQ(intWriteBookMarkTemplate(path, sampleDesign(), &why), -1);
    EXPECT_TRUE(why.startsWith(u8("E书标模板保存失败：") + path)) << why.toStdString();
    EXPECT_EQ(fileBytes(path), cardFixture("spine.ini"));
    EXPECT_EQ(cardParams().g_typBookMarkParam, before);
    // The filter finds any file whose name contains "kept", so a half-written helper file named
    // after the template would show up here as well.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).filter(u8("kept")), QStringList{"kept.ini"});
  }
}

// ---------------------------------------------------------------------------
// Loading the defaults

using ComposeParam = CardFilesTest;

// Loads the files listed in BM_ComposeParam into an emptied store and writes each set out again.
// The bytes must match, so saving an unchanged set does not alter a shipped file.
TEST_F(ComposeParam, TheShippedDefaultsLoadAndWriteBackAsShipped) {
  cardParams() = CardParamStore{};
  ASSERT_EQ(intLoadComposeParam(), 0);
  EXPECT_TRUE(logLines().isEmpty()) << logLines().join(u'|').toStdString();
  const CardParamStore &live = cardParams();
  EXPECT_EQ(live.cardBase.g_intCardLines, 24);
  EXPECT_EQ(live.cardBase.g_arrCardKindName[0], u8("主片"));
  for (int f = 0; f < 2; ++f) {
    // The size is asserted first because the loop below indexes the paragraphs directly.
    ASSERT_EQ(live.cardFields.g_arrCardFieldParam[size_t(f)].size(), 6u);
    for (size_t p = 0; p < 5; ++p)
      EXPECT_FALSE(live.cardFields.g_arrCardFieldParam[size_t(f)][p].arrSection.empty()) << f << p;
  }
  EXPECT_EQ(live.g_typBookMarkParam.arrPrintItem[1].intPrint, 1);
  // The load also records the full path of the spine-label file in this global, not just the name
  // given in the list.
  EXPECT_EQ(g_strBookMarkParamFile, folder() + u8("spinelabel.ini"));

  // The shipped files are in the layout the writers give.
  EXPECT_EQ(cardBaseParamFileBytes(live.cardBase), fileBytes(folder() + u8("card.inb")));
  std::array<orvelt::printing::CardFieldSheet, 10> sheets;
  std::array<orvelt::printing::CardFieldSheet *, 10> ptrs;
  orvelt::printing::CardFieldSheets cptrs;
  // Two pointer arrays lead to the same ten sheets: ptrs is handed over for filling them, cptrs
  // for checking them and writing the file.
  for (size_t i = 0; i < 10; ++i) cptrs[i] = ptrs[i] = &sheets[i];
  orvelt::printing::subCardFieldParamToSheets(live.cardFields, ptrs);
  // An empty text means the check found nothing to report.
  EXPECT_EQ(orvelt::printing::strCheckCardFieldSheets(cptrs), QString());
  EXPECT_EQ(orvelt::printing::cardFieldParamFileBytes(cptrs), fileBytes(folder() + u8("card.inf")));
  EXPECT_EQ(orvelt::printing::bookMarkParamFileBytes(
                orvelt::printing::bookMarkDesignOf(live.g_typBookMarkParam)),
            fileBytes(folder() + u8("spinelabel.ini")));
}

// A second load has to replace the sets. If it added to them, the paragraph lists would grow and
// the comparison of cardFields would fail.
TEST_F(ComposeParam, LoadingTwiceGivesTheSameSets) {
  ASSERT_EQ(intLoadComposeParam(), 0);
  const CardParamStore first = cardParams();
  ASSERT_EQ(intLoadComposeParam(), 0);
  EXPECT_EQ(cardParams().cardBase, first.cardBase);
  EXPECT_EQ(cardParams().cardFields, first.cardFields);
  EXPECT_EQ(cardParams().g_typBookMarkParam, first.g_typBookMarkParam);
}

// The three names are counted before any file is opened. The first text names a base file that
// would load, and still the base set stays at its defaults. A line end after the second name does
// not count as a third line.
TEST_F(ComposeParam, FewerThanThreeLinesFailsBeforeAnyLoadNamingTheFile) {
  cardParams() = CardParamStore{};
  for (const QByteArray &text :
       {QByteArray("card.inb\r\ncard.inf\r\n"), QByteArray("card.inb"), QByteArray()}) {
    SCOPED_TRACE(text.toStdString());
    put(u8("BM_ComposeParam"), text);
    EXPECT_EQ(intLoadComposeParam(), -1);
    EXPECT_EQ(cardParams().cardBase, CardBaseParams{});
  }
  QFile::remove(folder() + u8("BM_ComposeParam"));
  EXPECT_EQ(intLoadComposeParam(), -1);
  const QStringList log = logLines();
  // Three short texts and the removed file make four failures with one log line each.
  ASSERT_EQ(log.size(), 4);
  for (const QString &l : log)
    EXPECT_TRUE(l.contains(folder() + u8("BM_ComposeParam"))) << l.toStdString();
}

// An empty third line differs from a missing one: it counts as a line, so the load succeeds and
// the spine set becomes zeros. The 9 put in beforehand shows that the set is really overwritten
// and not just left alone.
TEST_F(ComposeParam, AnEmptyThirdLineLoadsZeroSpineParameters) {
  cardParams().g_typBookMarkParam.intRows = 9;
  put(u8("BM_ComposeParam"), "card.inb\r\ncard.inf\r\n\r\n");
  EXPECT_EQ(intLoadComposeParam(), 0);
  EXPECT_EQ(cardParams().g_typBookMarkParam, typBookMarkParam{});
  EXPECT_EQ(cardParams().cardBase.g_intCardLines, 24);
}

// The files are loaded in the order base, field, spine, and the first failure ends the load. What
// was loaded before it stays, as each loader guards only its own set.
TEST_F(ComposeParam, AFailingFileStopsTheLoadingThere) {
  // The base file fails: the field and spine files are not read.
  cardParams() = CardParamStore{};
  put(u8("BM_ComposeParam"), "missing.inb\r\ncard.inf\r\nspinelabel.ini\r\n");
  EXPECT_EQ(intLoadComposeParam(), -1);
  EXPECT_TRUE(cardParams().cardFields.g_arrCardFieldParam[0].empty());
  EXPECT_EQ(cardParams().g_typBookMarkParam, typBookMarkParam{});
  // The field file fails: the base set is the new one, the spine set untouched.
  put(u8("BM_ComposeParam"), "card.inb\r\nmissing.inf\r\nspinelabel.ini\r\n");
  EXPECT_EQ(intLoadComposeParam(), -1);
  EXPECT_EQ(cardParams().cardBase.g_arrCardKindName[0], u8("主片"));
  EXPECT_EQ(cardParams().g_typBookMarkParam, typBookMarkParam{});
  // One line for each of the two loads, from the loader that failed; the files skipped after it
  // log nothing.
  EXPECT_EQ(logLines(), (QStringList{kBaseLogLine, kFieldLogLine}));
}

}  // namespace
