// The record's call numbers written into an editor grid that no window
// shows: the call-number field, the classification fields, the subject
// proposal, the union-catalogue stamps and the cataloguing source, as a
// table of records before and after.

#include <gtest/gtest.h>

#include "recordwindow/editor/callnofields.h"
#include "recordwindow/editor/editorfixture.h"

using namespace editortest;
using orvelt::editor::CallNoFieldSettings;
using orvelt::editor::intWriteCallNosToGrid;
using orvelt::editor::typRecordCallNo;

namespace {

// One record run through intWriteCallNosToGrid. The expected rows describe the whole grid in
// order, so a row too many, a missing one or one in the wrong place fails the case.
struct Case {
  const char *name;
  const char *type;  // the record's type letter
  marctest::Fields before;
  // Pairs of call number and scheme id; the id is looked up through schemeMarcField to find the
  // classification field.
  QVector<typRecordCallNo> list;
  // May be null, which leaves the values of settings() as they are.
  std::function<void(CallNoFieldSettings &)> tweak;
  // 0 when the call numbers were written, -1 when the grid was left alone; after then repeats
  // before.
  int result;
  QStringList after;          // the rows of the grid, "tag|ind|data" with "$"
  // Each class number is followed by a bar, as in "I247|TP312|". Any non-null pointer, even to
  // empty text, expects exactly one call of the dialog.
  const char *subjectsAsked;  // the subject dialog's list; null: not opened
};

// The baseline for both tests. chooseSubjects stays unset here, so each test installs its own
// callback.
CallNoFieldSettings settings() {
  CallNoFieldSettings s;
  // The first item becomes $b of 801 and $a of 905. There is no second item after a comma here, so
  // no 049, 910 or 920 is expected unless a case changes this value.
  s.strParam14 = QStringLiteral("211010");
  // "0" keeps the call-number fields already in the record, "1" removes them before the new ones
  // are written.
  s.strParam15 = QStringLiteral("0");
  // Tag and subfield of the call number in CNMARC: 905 with $d. The next setting does the same for
  // USMARC: 090 with $a.
  s.strParam18 = QStringLiteral("905d");
  s.strParam19 = QStringLiteral("090a");
  // Splits a call number into parts: with several in the list, "A/1/V1" is cut at the second
  // separator to "A/1" because a V follows it.
  s.strParam20 = QStringLiteral("/");
  // Ends up in $z of the union stamps: "1" gives $z1, "0" gives $z0.
  s.strIllMode = QStringLiteral("1");
  // A fixed date keeps the 801 row the same on every run; it is written without dashes, as
  // $c20240305.
  s.strServerDate = QStringLiteral("2024-03-05");
  // Scheme 1: CNMARC 690 with edition 4, USMARC 050; scheme 2: a bare 690
  // and a USMARC 084 with source code; scheme 3: CNMARC 686.
  s.schemeMarcField = [](const QString &id) {
    // The part before the comma serves CNMARC, the one after it USMARC. Three characters are the
    // tag and the rest is the edition, so this gives 690 with $v4 in spite of the blank in front.
    if (id == "1") return QStringLiteral(" 6904,050 ");
    if (id == "2") return QStringLiteral("690,084z");
    if (id == "3") return QStringLiteral("686ktf");
    // Scheme "9" of the table ends here: with no field given, its call numbers produce no 690,
    // 686, 050 or 084.
    return QString();
  };
  return s;
}

// Shared by the CNMARC cases that keep the first item of parameter 14 and had no 801 before.
const QString k801 = QStringLiteral("801| 0|$aCN$b211010$c20240305");

}  // namespace

TEST(CallNoFields, GoldenTable) {
  DelimiterScope delimiter(31);
  const Case cases[] = {
      {"volumes of one work give one call number",
       "C",
       {{"200", "1 $aT"}},
       {{"A/1/V1", "9"}, {"A/1/V2", "9"}},
       nullptr,
       0,
       {"200|1 |$aT", k801, "905|  |$a211010$dA/1"},
       ""},
      {"a single volume keeps its call number",
       "C",
       {{"200", "1 $aT"}},
       {{"A/1/V1", "9"}},
       nullptr,
       0,
       {"200|1 |$aT", k801, "905|  |$a211010$dA/1/V1"},
       ""},
      {"a cut needs V right after the second separator",
       "C",
       {},
       {{"A/1/X1", "9"}, {"A/1/v2", "9"}},
       nullptr,
       0,
       {k801, "905|  |$a211010$dA/1/X1", "905|  |$a211010$dA/1"},
       ""},
      {"classification fields: one per class number, edition in $v, subjects from 690",
       "C",
       {{"690", "  $aTP312$v4"}},
       {{"I247/1", "1"}, {"I247/2", "1"}, {"TP312/9", "1"}},
       nullptr,
       0,
       {"690|  |$aTP312$v4", "690|  |$aI247$v4", k801, "905|  |$a211010$dI247/1",
        "905|  |$a211010$dI247/2", "905|  |$a211010$dTP312/9"},
       "I247|TP312|"},
      {"a 690 field spec of three characters ends in an empty $v; 686 takes the rest of its field spec",
       "C",
       {},
       {{"K825", "2"}, {"D9/3", "3"}},
       nullptr,
       0,
       {"686|  |$aD9$2ktf", "690|  |$aK825$v", k801, "905|  |$a211010$dK825",
        "905|  |$a211010$dD9/3"},
       "K825|"},
      {"a subject field 600-615 keeps the dialog closed",
       "C",
       {{"615", "  $aX"}},
       {{"TP312/9", "1"}},
       nullptr,
       0,
       {"615|  |$aX", "690|  |$aTP312$v4", k801, "905|  |$a211010$dTP312/9"},
       nullptr},
      {"old call-number fields go first with parameter 15, stay without it",
       "C",
       {{"905", "  $a211010$dOLD/1"}},
       {{"NEW/1", "9"}},
       [](CallNoFieldSettings &s) { s.strParam15 = "1"; },
       0,
       {k801, "905|  |$a211010$dNEW/1"},
       ""},
      {"without parameter 15 a field already there is not added twice",
       "C",
       {{"905", "  $a211010$dOLD/1"}},
       {{"NEW/1", "9"}, {"OLD/1", "9"}},
       nullptr,
       0,
       {k801, "905|  |$a211010$dOLD/1", "905|  |$a211010$dNEW/1"},
       ""},
      {"parameter 14 with one item: no union stamps whatever the other code",
       "C",
       {},
       {{"A/1", "9"}},
       [](CallNoFieldSettings &s) { s.strOtherLibCode = "1234567890"; },
       0,
       {k801, "905|  |$a211010$dA/1"},
       ""},
      {"parameter 14 empty: empty institution code",
       "C",
       {},
       {{"A/1", "9"}},
       [](CallNoFieldSettings &s) { s.strParam14.clear(); },
       0,
       {"801| 0|$aCN$b$c20240305", "905|  |$a$dA/1"},
       ""},
      {"a 6-character code gives 920, the other code of 10 gives 910 and 049",
       "C",
       {},
       {{"A/1", "9"}, {"B/2", "9"}},
       [](CallNoFieldSettings &s) {
         // The second item has six characters and goes into 920, while the ten characters of the
         // other code go into 910 and bring 049 along. 910 carries only the first call number,
         // A/1, although both get a 905.
         s.strParam14 = "211010,LIB006";
         s.strOtherLibCode = "LIB0000010";
       },
       0,
       {"049|  |$c0000000007", k801, "905|  |$a211010$dA/1", "905|  |$a211010$dB/2",
        "910|  |$aLIB0000010$bA/1$n0000000007$z1", "920|  |$aLIB006$z1"},
       ""},
      {"a 10-character code gives 910 and 049 only",
       "C",
       {},
       {{"A/1", "9"}},
       [](CallNoFieldSettings &s) {
         // Here the ten characters come from parameter 14 itself, so 910 takes them and no 920
         // appears.
         s.strParam14 = "211010,LIB0000010";
         s.strIllMode = "0";
       },
       0,
       {"049|  |$c0000000007", k801, "905|  |$a211010$dA/1",
        "910|  |$aLIB0000010$bA/1$n0000000007$z0"},
       ""},
      {"stamps already there are never changed",
       "C",
       {{"049", "  $cOLD"}, {"801", " 0$aCN$bOLD"}, {"910", "  $aOLD"}, {"920", "  $aOLD"}},
       {{"A/1", "9"}},
       [](CallNoFieldSettings &s) {
         // The same codes that produce 049, 910 and 920 in an empty record; here the fields
         // present keep their old content and only 905 is added.
         s.strParam14 = "211010,LIB006";
         s.strOtherLibCode = "LIB0000010";
       },
       0,
       {"049|  |$cOLD", "801| 0|$aCN$bOLD", "905|  |$a211010$dA/1", "910|  |$aOLD", "920|  |$aOLD"},
       ""},
      {"USMARC: no institution, 050 with its book number, no 801, no subjects",
       "U",
       {{"245", "10$aT"}},
       {{"QA76/S5", "1"}, {"QA77", "1"}, {"Z1/2", "2"}},
       [](CallNoFieldSettings &s) { s.strParam14 = "211010,LIB006"; },
       0,
       {"050|  |$aQA76$bS5", "050|  |$aQA77", "084|  |$aZ1$2z", "090|  |$aQA76/S5", "090|  |$aQA77",
        "090|  |$aZ1/2", "245|10|$aT", "920|  |$aLIB006$z1"},
       nullptr},
      {"type N is written as CNMARC",
       "N",
       {},
       {{"A/1", "9"}},
       nullptr,
       0,
       {k801, "905|  |$a211010$dA/1"},
       ""},
      {"another type letter is not touched",
       "X",
       {{"200", "1 $aT"}},
       {{"A/1", "9"}},
       nullptr,
       -1,
       {"200|1 |$aT"},
       nullptr},
      {"no call numbers: not touched, also with parameter 15",
       "C",
       {{"905", "  $a211010$dOLD/1"}},
       {},
       [](CallNoFieldSettings &s) { s.strParam15 = "1"; },
       -1,
       {"905|  |$a211010$dOLD/1"},
       nullptr},
      {"a blank separator for an underscore",
       "C",
       {},
       {{"A 1 V1", "1"}, {"A 1 V2", "1"}},
       [](CallNoFieldSettings &s) { s.strParam20 = "_/"; },
       0,
       {"690|  |$aA$v4", k801, "905|  |$a211010$dA 1"},
       "A|"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EditorValues host;
    // A new grid for each case, so no row carries over from the one before.
    EditorGrid grid(host);
    grid.subRecordToGrid(marctest::record(c.before, 0, QString::fromLatin1(c.type)));
    // A copy of its own, so a tweak cannot leak into later cases.
    CallNoFieldSettings s = settings();
    // Calling an empty std::function throws, hence the test for cases without a tweak.
    if (c.tweak) c.tweak(s);
    QStringList asked;
    // Returning no headings keeps 606 fields out of the expected rows; the call itself is still
    // recorded.
    s.chooseSubjects = [&asked](const QString &list) {
      asked << list;
      return QString();
    };
    bool changed = false;
    EXPECT_EQ(
        intWriteCallNosToGrid(grid, QString::fromLatin1(c.type), "0000000007", c.list, s, &changed),
        c.result);
    EXPECT_EQ(allRows(grid), c.after);
    EXPECT_EQ(asked,
              c.subjectsAsked ? QStringList{QString::fromLatin1(c.subjectsAsked)} : QStringList{});
  }
}

// The headings chosen in the subject dialog become 606 fields in tag
// order; empty pieces are skipped; a second run asks no more once a 606 is
// there.
TEST(CallNoFields, ChosenSubjectsBecome606) {
  DelimiterScope delimiter(31);
  EditorValues host;
  EditorGrid grid(host);
  grid.subRecordToGrid(marctest::record({{"200", "1 $aT"}, {"701", " 0$aA"}}));
  CallNoFieldSettings s = settings();
  int asked = 0;
  s.chooseSubjects = [&asked](const QString &) {
    ++asked;
    // The leading bar and the doubled one make empty pieces, so two headings remain out of four
    // pieces.
    return QString::fromUtf8("|计算机||程序设计");
  };
  const QVector<typRecordCallNo> list{{"TP312/9", "1"}};
  ASSERT_EQ(intWriteCallNosToGrid(grid, "C", "0000000007", list, s), 0);
  // The 606 fields go between 200 and 701 and keep the order in which they were chosen.
  EXPECT_EQ(allRows(grid), (QStringList{"200|1 |$aT", QString::fromUtf8("606|  |$a计算机"),
                                        QString::fromUtf8("606|  |$a程序设计"), "690|  |$aTP312$v4",
                                        "701| 0|$aA", k801, "905|  |$a211010$dTP312/9"}));
  // Starts as true so that the check for false below proves the call resets it.
  bool changed = true;
  // The same list again: parameter 15 is "0", so the old 905 stays and is not doubled, and the 606
  // fields of the first run keep the dialog closed.
  ASSERT_EQ(intWriteCallNosToGrid(grid, "C", "0000000007", list, s, &changed), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(changed);
  // Two more than the seven rows listed above, so the second run added none.
  EXPECT_EQ(grid.rows(), 9);
}
