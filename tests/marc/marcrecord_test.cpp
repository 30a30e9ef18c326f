/*
 * Checks reading of MARC records built by the fixture: stepping through fields and subfields,
 * pulling out embedded fields, joining values from a spec list, and surviving a damaged directory.
 * The stepping calls keep their place in two globals, g_intFieldCursor and g_intSubFieldPos, so a
 * result depends on the calls made before it. Tests therefore reset or set these globals before a
 * new walk, and several assert where they stand afterwards. An empty string means that nothing was
 * found, but also that a found subfield is empty.
 */
#include "marc/marcrecord.h"

#include <gtest/gtest.h>

#include "marcfixture.h"

using namespace marctest;

namespace {

// Collects what repeated calls return for spec, starting from a reset cursor and stopping at the
// first empty value.
std::vector<QString> scan(const typMarcRecord &r, const QString &spec) {
  std::vector<QString> out;
  subResetFieldCursor();
  // The bound turns a cursor that stops advancing into a failed comparison instead of an endless
  // loop.
  for (int guard = 0; guard < 50; ++guard) {
    QString v = strGetNextSubField(r, spec);
    if (v.isEmpty()) break;
    out.push_back(v);
  }
  return out;
}

using V = std::vector<QString>;

}  // namespace

// Because an empty value stops the scan, the indicators-only case expects no values at all,
// although the second 200 holds "Later".
TEST(FieldCursor, SubfieldScansAcrossFields) {
  struct Case {
    const char *name;
    Fields fields;
    QString spec;
    V expected;
  } cases[] = {
      {"occurrences in order",
       {{"001", "0001"}, {"200", "1 $aOne$bx$aTwo"}, {"300", "  $aN"}, {"200", "1 $aThree"}},
       "200a",
       {"One", "Two", "Three"}},
      {"indicators-only field ends the scan", {{"200", "1 "}, {"200", "1 $aLater"}}, "200a", {}},
      {"empty occurrence leaves its field",
       {{"200", "1 $a$aSkipped"}, {"200", "1 $aNext"}},
       "200a",
       {"Next"}},
      {"control field comes back whole, once", {{"001", "0012345678"}}, "001a", {"0012345678"}},
      {"tags compare exactly", {{"200", "1 $aT"}}, "200A", {}},
      {"wrong length", {{"200", "1 $aT"}}, "200ab", {}},
      {"Chinese text", {{"200", "1 $a中文题名$f著者"}}, "200f", {"著者"}},
  };
  for (const auto &c : cases) {
    // Both ways of counting directory offsets must give the same values, also for Chinese text,
    // where byte and character counts differ.
    for (int unicode : {0, -1}) {
      SCOPED_TRACE(std::string(c.name) + (unicode ? " (UTF-16 units)" : ""));
      const typMarcRecord r = record(c.fields, unicode);
      EXPECT_EQ(scan(r, c.spec), c.expected);
    }
  }
}

TEST(FieldCursor, ExhaustedScansLeaveTheCursorAsCallersExpect) {
  const typMarcRecord r = record({{"200", "1 $aA$aB"}, {"200", "1 $aC"}});
  // The fourth, empty read inside scan is what puts both globals back to their starting values.
  EXPECT_EQ(scan(r, "200a").size(), 3u);
  EXPECT_EQ(g_intFieldCursor, 0);
  EXPECT_EQ(g_intSubFieldPos, 1);

  // A control field behaves differently: the cursor stays past the end, so repeated calls go on
  // returning nothing instead of starting over.
  const typMarcRecord c = record({{"001", "x"}, {"005", "y"}});
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(c, "001a"), "x");
  EXPECT_EQ(strGetNextSubField(c, "001a"), "");
  EXPECT_EQ(strGetNextSubField(c, "001a"), "");
  EXPECT_EQ(g_intFieldCursor, 4);  // one beyond the end until a reset

  const typMarcRecord f = record({{"001", "x"}, {"010", "  $a1"}, {"200", "1 $aT"}, {"200", "  "}});
  subResetFieldCursor();
  EXPECT_EQ(strGetNextField(f, "200"), sf("1 $aT"));
  EXPECT_EQ(g_intFieldCursor, 3);  // the returned field is entry cursor - 1
  // Finding only peeks: the cursor stays at 3, so the next strGetNextField returns this same field
  // and moves on to 4.
  EXPECT_EQ(strFindNextField(f, "200"), "  ");
  EXPECT_EQ(g_intFieldCursor, 3);
  EXPECT_EQ(strGetNextField(f, "200"), "  ");
  EXPECT_EQ(strGetNextField(f, "200"), "");
  EXPECT_EQ(g_intFieldCursor, 4);
}

// Positions count from 1 and a delimiter takes one character: "Title" fills 3 to 7, the next
// delimiter is 8, and "Other" starts at 10, which leaves the position at 12.
TEST(FieldCursor, SubFieldOfFieldPosition) {
  const QString t = sf("$aTitle$eOther");
  g_intSubFieldPos = 1;
  EXPECT_EQ(strGetSubFieldOfField(t, "e"), "Other");
  EXPECT_EQ(g_intSubFieldPos, 12);  // two after the value's first character
  EXPECT_EQ(strGetSubFieldOfField(t, "e"), "");
  g_intSubFieldPos = 1;
  EXPECT_EQ(strGetSubFieldOfField(t, "a"), "Title");
  EXPECT_EQ(g_intSubFieldPos, 8);  // on the next delimiter
  // A position beyond the 14 characters of the text must give nothing rather than read outside it.
  g_intSubFieldPos = 100;
  EXPECT_EQ(strGetSubFieldOfField(t, "a"), "");
}

// A spec such as "4611200a" reads as field 461, subfield 1, embedded field 200, subfield a. An
// embedded control field such as 001 has no indicators, so its value follows the tag directly.
TEST(FieldCursor, EmbeddedFieldsOnlyInCnmarcLinkingFields) {
  const Fields fields = {
      {"200", "1 $aMain"},
      {"461", " 0$100112345$12001 $aSeries one$eSub$12001 $bNo a"},
      {"461", " 0$12001 $aSeries two"},
      {"300", "  $12001 $aNot linking"},
  };
  const typMarcRecord cn = record(fields, 0, "C");
  EXPECT_EQ(strGetAllValues(cn, "4611200a"), "Series one");
  EXPECT_EQ(strGetFirstValue(cn, "4611001a"), "12345");
  subResetFieldCursor();
  EXPECT_EQ(strGetEmbedSubField(cn, "4611200a"), "Series one");
  // The second embedded 200 lacks $a: the scan moves to the next 461.
  EXPECT_EQ(strGetEmbedSubField(cn, "4611200a"), "Series two");
  EXPECT_EQ(strGetEmbedSubField(cn, "4611200a"), "");
  EXPECT_EQ(g_intFieldCursor, 0);

  // Embedded lookup needs both a linking field and the CNMARC type: 300 gives nothing, nor does
  // 461 in a record of type "U".
  EXPECT_EQ(strGetFirstValue(cn, "3001200a"), "");
  EXPECT_EQ(strGetFirstValue(record(fields, 0, "U"), "4611200a"), "");
  EXPECT_EQ(strGetFirstValue(record(fields, -1, "C"), "4611200a"), "Series one");
}

// The first list item with a value wins, and blanks around items and empty items are skipped. A
// bare tag gives the field's text only when it is the whole list: "700a, 200" finds nothing
// although the record has a 200.
TEST(FieldCursor, ValueListsAndFieldTexts) {
  const typMarcRecord r = record({{"001", "0000000001"},
                                  {"200", "1 $aTitle$eOther"},
                                  {"225", "2 $aSeries"},
                                  {"606", "  $aOne"},
                                  {"606", "  $aTwo"}});
  const typMarcRecord no200 = record({{"225", "2 $aSeries"}});
  struct Case {
    const typMarcRecord *rec;
    QString list;
    QString first, all;
  } cases[] = {
      {&no200, "200a,225a", "Series", "Series"},
      {&no200, "200a, 225a", "Series", "Series"},
      {&r, "700a, 200", "", ""},
      {&r, "200", "Title Other", "Title Other"},
      {&r, "606a", "One", "One, Two"},
      {&r, "  ", "", ""},
      {&r, "701a,,606a", "One", "One, Two"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.list.toStdString());
    EXPECT_EQ(strGetFirstValue(*c.rec, c.list), c.first);
    EXPECT_EQ(strGetAllValues(*c.rec, c.list), c.all);
  }
  // Each delimiter and code becomes one blank and the ends are trimmed, so the blank after "Title"
  // and the one for $e make two.
  EXPECT_EQ(strFieldPlainText(sf("1 $a Title $eOther ")), "Title  Other");
  EXPECT_EQ(strFieldTextNoCodes(sf("1 $aTitle$eOther")), "TitleOther");
  EXPECT_EQ(strFieldPlainText(""), "");
  EXPECT_EQ(strGetSubFieldValue(sf("  $aX$bY"), "b"), "Y");
  EXPECT_EQ(strGetSubFieldValue(sf("  $aX"), "c"), "");
}

// Only the second entry is damaged, so a search for 300 must fail with an error text while 200
// before it stays readable. In the "huge" case start plus length exceeds a 32-bit signed integer,
// so a bounds check that adds them in that width would overflow.
TEST(FieldCursor, ABrokenDirectoryReadsAsNothing) {
  typMarcRecord r = record({{"200", "1 $aTitle"}, {"300", "  $aNote"}});
  struct Case {
    const char *name;
    qint32 start, length;
  } cases[] = {{"past the data", 5, 500},
               {"negative start", -3, 4},
               {"zero length", 0, 0},
               {"not ending 0x1E", 0, 5},
               {"huge", 0x7fffff00, 0x7fff}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    typMarcRecord b = r;
    b.arrDir[1].lngStart = c.start;
    b.arrDir[1].lngLength = c.length;
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(b, "300"), "");
    EXPECT_FALSE(strMarcLastError().isEmpty());
    EXPECT_EQ(strGetFirstValue(b, "200a"), "Title");
  }
  // The count now claims five fields for a record built from two; the search must end without a
  // match.
  typMarcRecord shortDir = r;
  shortDir.intFieldCount = 5;
  subResetFieldCursor();
  EXPECT_EQ(strGetNextField(shortDir, "999"), "");
  g_intFieldCursor = -2;
  EXPECT_EQ(strGetNextField(r, "200"), "");
}

// Case matters, and an unknown or empty letter falls back to 0, the same format as "C".
TEST(MarcFormat, TypeLetters) {
  const std::pair<QString, int> cases[] = {{"C", 0}, {"U", 1}, {"c", 2},
                                           {"u", 3}, {"x", 0}, {"", 0}};
  for (const auto &[letter, format] : cases) {
    typMarcRecord r;
    r.strMarcType = letter;
    EXPECT_EQ(intMarcFormat(r), format) << letter.toStdString();
  }
}
