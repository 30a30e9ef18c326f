// A coded field edited position by position, without the windows: the
// CNMARC split and rebuild, the USMARC layouts and the one they open on,
// and the rules of the position boxes.

#include <gtest/gtest.h>

#include "aids/core/fixedfield.h"
#include "aidstest.h"
#include "fixfieldtest.h"

using namespace aidstest;
using namespace fixfieldtest;
using orvelt::aids::FixedFieldEdit;

namespace {

class FixedField : public AidsHome {};

TEST_F(FixedField, CnmarcSplitAndRebuild) {
  DefsScope defs(0, cnTestDefs());
  struct Case {
    const char *what;
    const char *tag;
    const char *value;
    QStringList parts;  // "$" for the display delimiter
  };
  const Case cases[] = {
      {"a leader shorter than its definition padded", "HDR", "ab", {"ab   "}},
      {"a leader longer than its definition cut", "HDR", "abcdefg", {"abcde"}},
      {"the defined subfields as they are", "T01", "$a1234$b567", {"$a1234", "$b567"}},
      {"$a two short takes the next mark in; $b starts later",
       "T01",
       "$a12$b567",
       {"$a12$b", "$b7  "}},
      {"a third subfield dropped", "T01", "$a1234$b567$c89", {"$a1234", "$b567"}},
      {"codes $x/$y come back as $a/$b", "T01", "$x1234$y567", {"$a1234", "$b567"}},
      {"a short text padded at the end", "T01", "$a12", {"$a12  ", "$b   "}},
      {"an empty text", "T01", "", {"$a    ", "$b   "}},
      {"blanks as # kept where they stand", "T01", "$a#2#4$b##7", {"$a#2#4", "$b##7"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QStringList want;
    for (const QString &p : c.parts) want << d(p);
    FixedFieldEdit e;
    ASSERT_TRUE(e.blnOpen(0, c.tag, d(c.value)));
    EXPECT_EQ(e.partTexts(), want);
    // The whole-field box shows the text as handed over until it is written.
    EXPECT_EQ(e.wholeText(), d(c.value));
    // OK without a change: the normalised value.
    EXPECT_EQ(e.result(), want.join(QString()));
  }
}

TEST_F(FixedField, CnmarcSubfieldsOneAfterAnotherAndTheWholeFieldTypedInto) {
  DefsScope defs(0, cnTestDefs());
  FixedFieldEdit e;
  ASSERT_TRUE(e.blnOpen(0, "T01", d("$a1234$b567")));
  EXPECT_TRUE(e.hasPartButton());
  EXPECT_EQ(e.subFieldCaption(), "$a");
  EXPECT_EQ(e.boxes(), QStringList({"1", "2", "3", "4"}));
  e.setBoxText(1, "9");
  e.nextPart();
  EXPECT_EQ(e.shownPart(), 1);
  EXPECT_EQ(e.subFieldCaption(), "$b");
  EXPECT_EQ(e.boxes(), QStringList({"5", "6", "7"}));
  EXPECT_EQ(e.currentPosition(), 0);
  // The whole-field box is not rewritten by a switch.
  EXPECT_EQ(e.wholeText(), d("$a1234$b567"));
  e.setBoxText(2, "0");
  e.leaveBox(2);
  EXPECT_EQ(e.wholeText(), d("$a1934$b560"));
  // After the last subfield the first.
  e.nextPart();
  EXPECT_EQ(e.shownPart(), 0);
  EXPECT_EQ(e.subFieldCaption(), "$a");
  EXPECT_EQ(e.boxes(), QStringList({"1", "9", "3", "4"}));
  e.nextPart();
  // Typing into the whole field splits again and shows the first subfield;
  // a typed blank is "#".
  e.setWholeText(d("$a1 3$b"));
  EXPECT_EQ(e.wholeText(), d("$a1#3$b"));
  EXPECT_EQ(e.shownPart(), 0);
  EXPECT_EQ(e.partTexts(), QStringList({d("$a1#3$"), d("$b   ")}));
  EXPECT_EQ(e.result(), d("$a1#3$$b   "));

  // One part: no subfield button, and so for the leader.
  ASSERT_TRUE(e.blnOpen(0, "HDR", "abcde"));
  EXPECT_FALSE(e.hasPartButton());
  EXPECT_EQ(e.boxes(), QStringList({"ab", "cde"}));
  e.setBoxText(1, "x");
  e.leaveBox(1);
  EXPECT_EQ(e.result(), "abx  ");
}

TEST_F(FixedField, CnmarcResultWritesTheDelimiterAsItsDisplayCharacter) {
  g_intSubIdRep = '$';
  DefsScope defs(0, cnTestDefs());
  FixedFieldEdit e;
  ASSERT_TRUE(e.blnOpen(0, "T01",
                        QStringLiteral("$a1\x1f"
                                       "34$b567")));
  EXPECT_EQ(e.result(), "$a1$34$b567");
}

TEST_F(FixedField, UsmarcTheLayoutAFieldOpensOn) {
  struct Case {
    const char *tag;
    const char *recType;
    const char *value;
    int layout;
  };
  const Case cases[] = {
      {"008", "as", "", 3},   {"008", "ab", "", 3}, {"008", "am", "", 0},  {"008", "ai", "", 0},
      {"008", "em", "", 6},   {"008", "fm", "", 6}, {"008", "tm", "", 0},  {"008", "mm", "", 1},
      {"008", "cm", "", 2},   {"008", "jm", "", 2}, {"008", "gm", "", 4},  {"008", "rm", "", 4},
      {"008", "pc", "", 5},   {"008", "zz", "", 0}, {"008", "", "", 0},    {"008", "a", "", 0},
      {"007", "as", "c#", 0}, {"007", "", "a", 1},  {"007", "", "d", 2},   {"007", "", "g", 3},
      {"007", "", "h", 4},    {"007", "", "k", 5},  {"007", "", "m", 6},   {"007", "", "s", 7},
      {"007", "", "t", 8},    {"007", "", "z", 9},  {"007", "", "v", 10},  {"007", "", "q", 11},
      {"007", "", "f", 8},    {"007", "", "o", 8},  {"007", "", "r", 8},   {"007", "", "", 8},
      {"007", "", "#", 8},    {"HDR", "as", "", 0}, {"006", "as", "m", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.recType + " '" + c.value + "'");
    EXPECT_EQ(orvelt::aids::intFirstUsLayout(c.tag, c.recType, c.value), c.layout);
    // The shipped definitions have every layout the tables name.
    FixedFieldEdit e;
    ASSERT_TRUE(e.blnOpen(1, c.tag, c.value, c.recType));
    EXPECT_EQ(e.shownPart(), c.layout);
    EXPECT_EQ(e.wholeText(), e.partTexts()[c.layout]);
  }
  FixedFieldEdit e;
  ASSERT_TRUE(e.blnOpen(1, "008", "", "as"));
  EXPECT_EQ(e.partTitle(), u8("连续性资源"));
  EXPECT_EQ(e.subFieldCaption(), u8("切换资料类型"));
  EXPECT_EQ(e.wholeText().size(), 40);
}

TEST_F(FixedField, UsmarcLayoutsOfOneValue) {
  DefsScope defs(1, usTestDefs());
  FixedFieldEdit e;
  ASSERT_TRUE(e.blnOpen(1, "T08", "abcdefgh"));
  EXPECT_EQ(e.partTexts(), QStringList({"abcdef", "abc", "abcde"}));
  EXPECT_EQ(e.boxes(), QStringList({"ab", "cd", "ef"}));
  // An edit left in a box reaches every layout and survives a switch.
  e.setBoxText(0, "X");
  e.leaveBox(0);
  EXPECT_EQ(e.wholeText(), "X cdef");
  EXPECT_EQ(e.partTexts(), QStringList({"X cdef", "X c", "X cde"}));
  e.nextPart();
  EXPECT_EQ(e.shownPart(), 1);
  EXPECT_EQ(e.boxes(), QStringList({"X c"}));
  EXPECT_EQ(e.wholeText(), "X c");
  // Back through the longer layouts: the tail cut by the shorter is gone.
  e.nextPart();
  EXPECT_EQ(e.wholeText(), "X c  ");
  e.nextPart();
  EXPECT_EQ(e.shownPart(), 0);
  EXPECT_EQ(e.wholeText(), "X c   ");
  // OK returns the layout shown at exactly its length.
  EXPECT_EQ(e.result(), "X c   ");
  e.nextPart();
  e.nextPart();
  EXPECT_EQ(e.result(), "X c  ");

  // A box typed into but not left still counts at a switch.
  ASSERT_TRUE(e.blnOpen(1, "T08", "abcdef"));
  e.setBoxText(0, "Z");
  e.nextPart();
  EXPECT_EQ(e.boxes(), QStringList({"Z c"}));

  // A chosen code survives a switch of layout.
  ASSERT_TRUE(e.blnOpen(1, "T08", "abcdef"));
  e.nextPart();
  ASSERT_TRUE(e.select("###"));
  EXPECT_EQ(e.wholeText(), "###");
  e.nextPart();
  EXPECT_EQ(e.wholeText(), "###  ");

  // A hand-edited 008 with fewer layouts than the leader calls for opens on
  // the first.
  {
    DefsScope short008(1, {makeDef("008", "", "$a$b", {{"A", {{"a", 2}}}, {"B", {{"b", 3}}}})});
    ASSERT_TRUE(e.blnOpen(1, "008", "xyz", "as"));
    EXPECT_EQ(e.shownPart(), 0);
    EXPECT_EQ(e.wholeText(), "xy");
  }

  // The whole field typed into: the layout shown stays, cut to its length.
  ASSERT_TRUE(e.blnOpen(1, "T08", "abcdef"));
  e.nextPart();
  e.setWholeText("a cd");
  EXPECT_EQ(e.shownPart(), 1);
  EXPECT_EQ(e.wholeText(), "a#c");
  EXPECT_EQ(e.partTexts(), QStringList({"a#c   ", "a#c", "a#c  "}));
}

TEST_F(FixedField, PositionBoxes) {
  // The Select rule: box, code, length, result.
  struct Sel {
    const char *box;
    const char *code;
    int length;
    const char *result;
  };
  const Sel sels[] = {
      {"x", "y", 1, "y"},
      {"abcd", "z", 4, "bcdz"},
      {"bcdz", "z", 4, "cdzz"},
      {"ab", "z", 4, "abz"},
      {"", "z", 4, "z"},
      {"abcd", "wxyz", 4, "wxyz"},
      {"abcd", "uvwxyz", 4, "uvwx"},
      {"a", "##", 2, "##"},
      {"ab", "c", 0, ""},
  };
  for (const Sel &s : sels)
    EXPECT_EQ(orvelt::aids::strSelectCode(s.box, s.code, s.length), s.result)
        << s.box << " + " << s.code;

  DefsScope defs(0, cnTestDefs());
  FixedFieldEdit e;
  ASSERT_TRUE(e.blnOpen(0, "T04", d("$aabcdq")));
  EXPECT_EQ(e.arrCodeLines(0), QStringList({u8("z  一位"), u8("abcd  四位"), u8("abcdef  六位")}));
  // One code chosen twice in a full four-character position.
  e.makeCurrent(0);
  ASSERT_TRUE(e.select("z"));
  ASSERT_TRUE(e.select("z"));
  EXPECT_EQ(e.boxes()[0], "cdzz");
  EXPECT_EQ(e.wholeText(), d("$acdzzq"));
  // A longer code is cut to the position: nothing moves into the next one.
  ASSERT_TRUE(e.select("abcdef"));
  EXPECT_EQ(e.result(), d("$aabcdq"));
  // A box takes no more than its position; a shorter text is padded when
  // the box is left, and at OK even when it was not.
  e.setBoxText(0, "123456");
  EXPECT_EQ(e.boxes()[0], "1234");
  e.setBoxText(0, "1");
  e.leaveBox(0);
  EXPECT_EQ(e.boxes()[0], "1   ");
  e.setBoxText(0, "7");
  EXPECT_EQ(e.result(), d("$a7   q"));

  // A position without codes lists nothing.
  ASSERT_TRUE(e.blnOpen(0, "T01", d("$a1234$b567")));
  EXPECT_EQ(e.arrCodeLines(0).size(), 2);
  EXPECT_TRUE(e.arrCodeLines(1).isEmpty());
}

TEST_F(FixedField, TheDefinitionByExactTag) {
  DefsScope defs(0, cnTestDefs());
  EXPECT_TRUE(orvelt::aids::fixFieldDef(0, "T01"));
  for (const char *tag : {"t01", "T0", "T01 ", "", "100"})
    EXPECT_FALSE(orvelt::aids::fixFieldDef(0, tag)) << tag;
  EXPECT_FALSE(orvelt::aids::fixFieldDef(4, "T01"));
  FixedFieldEdit e;
  EXPECT_FALSE(e.blnOpen(0, "t01", "x"));
  // The shipped files: CNMARC 100 and the leader, USMARC 008 and 007.
  EXPECT_TRUE(orvelt::aids::fixFieldDef(1, "008"));
  EXPECT_TRUE(orvelt::aids::fixFieldDef(1, "007"));
}

}  // namespace
