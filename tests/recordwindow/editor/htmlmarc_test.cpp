// Reading a record copied from a catalogue's MARC view: one fixture per
// family of page layouts, and the cases the layouts share (line breaks, an
// empty line, the field filter, pinyin subfields, pages of no layout).

#include <gtest/gtest.h>

#include <QStringList>

#include "recordwindow/editor/htmlmarc.h"

using namespace orvelt::editor;

namespace {

// Turns small pasted pages into MARC rows with htmlMarcRows and compares the outcome as text. A
// fixture's lines go through page() to become the pasted text, options() supplies the settings,
// and rendered() flattens the result into strings that can be matched against a list. Two tests
// run tables of cases along this path, the second also varying single settings. The last one skips
// page recognition and hands typParseHtmlLine one line together with a layout number.
const QString kLeader = QStringLiteral("01234nam  2200265   4500");

// The pieces joined by CR LF; "▼", "▲" and "^" (character 31) as written.
QString page(const QStringList &lines) {
  // No break follows the last line. A caret in a fixture is replaced wherever it stands, so it
  // can't be used as ordinary text: "24510^aTitle" arrives with character 31 before the a.
  QString t = lines.join(QStringLiteral("\r\n"));
  t.replace(u'^', QChar(31));
  return t;
}

// Both addresses are needed for layouts 3 and 11 to be told from 1 and 2. intPyMode is left at its
// default, which the |9 case in SharedRules relies on. Tests that need other settings change their
// own copy.
HtmlMarcOptions options() {
  HtmlMarcOptions o;
  o.strNlcOpacAddress = QStringLiteral("opac.nlc.example/F");
  o.strUnivOpacHost = QStringLiteral("opac.univ.example");
  o.strMarcType = QStringLiteral("C");
  return o;
}

// The layout and what becomes of the grid: "keep N", the leader written
// ("L ..."), each row as tag|ind|data with "$" for the delimiter, "~" before
// a kept row of which only the tag and the data are written.
QStringList rendered(const HtmlMarcResult &r) {
  // Layout and kept rows come first, so a page taken for the wrong layout shows at the head of the
  // failure message.
  QStringList out{QStringLiteral("layout %1 keep %2").arg(r.intLayout).arg(r.intKeepRows)};
  // A result without a leader adds no "L" line at all. That is what the fixtures for layouts 1, 3,
  // 10 and 11 expect, even where the page itself shows one.
  if (r.leader) out << "L " + *r.leader;
  for (const HtmlMarcRow &row : r.rows) {
    // Without the "~" a row that leaves name and indicators alone would look the same as one that
    // writes empty indicators.
    QString s = (row.blnWriteNameInd ? QString() : QStringLiteral("~")) + row.strTag + u'|' +
                row.strInd + u'|' + row.strData;
    out << s.replace(QChar(MarcSubfieldDelim), u'$');
  }
  return out;
}

// The lines are given before page() joins them, and the wanted list is in the form rendered()
// produces.
struct Case {
  const char *what;
  QStringList lines;
  QStringList want;
};

// The number opening a case's title is the layout it must be recognised as. Fixtures that yield a
// leader keep 2 rows; those that yield none keep 3.
TEST(HtmlMarcLayouts, OneFixturePerFamily) {
  // Similar pages differ in details worth keeping apart. Layout 1 joins a continuation line with a
  // blank ("$bsub continued text"), the HKALL page without one ("Long titlecontinued"). Field 003
  // gets two blanks before its data, while 001, 005 and 008 get none. In layout 5 the two empty
  // lines after the leader don't end the paste.
  const Case cases[] = {
      {"0: 000, a blank and the leader; blanks around the marks dropped",
       {"000 " + kLeader, "001 0000123", "003 http://x", "245 10 |a Title |b sub"},
       {"layout 0 keep 2", "L " + kLeader, "001||0000123", "003||  http://x",
        "245|10|$aTitle$bsub"}},
      {"13: tag, value and a separator line each",
       {"000", kLeader, "----", "001", "0000123", "----", "245", "10", "|a Title", "----"},
       {"layout 13 keep 2", "L " + kLeader, "001||0000123", "245|10|$aTitle"}},
      {"1: the record number first, marks added, a continuation line",
       {"001 0000123", "005 20200101", "245 10 $aTitle :$bsub", "continued text", "650 _0 Subject",
        "700 1  $aSmith, John"},
       {"layout 1 keep 3", "~001||0000123", "005||20200101", "245|10|$aTitle :$bsub continued text",
        "650| 0|$aSubject", "700|1 |$aSmith, John"}},
      {"3: the record number first on the university's page",
       {"001 0000456", "003 CN-Univ", "245 10 $aTitle", "http://opac.univ.example/record/1"},
       {"layout 3 keep 3", "~001||0000456", "003||  CN-Univ", "245|10|$aTitle"}},
      {"2: LDR and fields without a blank after the tag",
       {"LDR -----nam  22     a 4500", "0010000789", "24510 |a Title |c Author"},
       {"layout 2 keep 2", "L -----nam  22     a 4500", "001||0000789", "245|10|$aTitle$cAuthor"}},
      {"11: the national library's page; a note line drops the next",
       {"LDR " + kLeader, "0010000999", "24510 |a Title", "note line", "dropped line",
        "7001  |a Smith", "http://opac.nlc.example/F/1"},
       {"layout 11 keep 3", "001||0000999", "245|10|$aTitle", "700|1 |$aSmith"}},
      {"4: 000 and $a marks",
       {"000 ------" + kLeader, "001  0000111", "245  10 $a Title $b Sub"},
       {"layout 4 keep 2", "L " + kLeader, "001||0000111", "245|10|$aTitle$bSub"}},
      {"5: LDR: and fixed columns",
       {"LDR:   " + kLeader, "", "", "001     0000222", "245   10 $aTitle"},
       {"layout 5 keep 2", "L " + kLeader, "001||0000222", "245|10|$aTitle"}},
      {"6: a leader of digits and ▼ marks",
       {kLeader, "001 0000333", "24510▼aTitle▼bSub"},
       {"layout 6 keep 2", "L " + kLeader, "001||0000333", "245|10|$aTitle$bSub"}},
      {"9: LDR with ▼ and ▲",
       {"LDR  " + kLeader, "001 0000444", "245 10▼aTitle ▼bSub▲", "650  0▼aSubject▲"},
       {"layout 9 keep 2", "L " + kLeader, "001||0000444", "245|10|$aTitle$bSub",
        "650| 0|$aSubject"}},
      {"10: the KERIS page; the line after Leader is row 2",
       {"Search result", "National library (KERIS)", "Leader " + kLeader, "001   KMO200001",
        "008   200101s2020", "245  10 ▼aTitle ▼dAuthor"},
       {"layout 10 keep 3", "~001||KMO200001", "008||200101s2020", "245|10|$aTitle $dAuthor"}},
      {"7: LEADER, marks added to the first subfield",
       {"LEADER " + kLeader, "001    0000555", "245 10 Title :|bsub"},
       {"layout 7 keep 2", "L " + kLeader, "001||0000555", "245|10|$aTitle :$bsub"}},
      {"7 on an HKALL page: continuation lines joined",
       {"LEADER " + kLeader, "245 10 |aLong title", "       continued|bsub", "HKALL"},
       {"layout 7 keep 2", "L " + kLeader, "245|10|$aLong titlecontinued$bsub"}},
      {"12: LEADER on a page powered by Inera",
       {"LEADER " + kLeader, "001 0000666", "245 10$aTitle$bSub", "650  0$aSubject",
        "520 $aSummary", "Powered by Inera"},
       {"layout 12 keep 2", "L " + kLeader, "001||0000666", "245|10|$aTitle$bSub",
        "650| 0|$aSubject", "520|  |$aSummary"}},
      {"8: the delimiter itself; the leader on the second line after",
       {"Record view", "header junk", "LDR" + kLeader, "drop1", "drop2", "drop3", "001 0000777",
        "24510^aTitle^bSub"},
       {"layout 8 keep 2", "L " + kLeader, "001||0000777", "245|10|$aTitle$bSub"}},
  };
  for (const Case &c : cases) {
    // Names the fixture in a failure, as all of them share one EXPECT_EQ; the loop then goes on to
    // the remaining layouts.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rendered(htmlMarcRows(page(c.lines), options())), c.want);
  }
}

// Checks the rules on pages of layout 0 where it can, then changes one setting at a time, so that
// a different result can come from that setting alone.
TEST(HtmlMarcLayouts, SharedRules) {
  // In the second case 001 is followed by empty lines, so 245 is never read and the rows stop at
  // "001||x".
  const Case cases[] = {
      {"three leading line breaks are removed first",
       {"", "", "", "000 " + kLeader, "245 10 |a T"},
       {"layout 0 keep 2", "L " + kLeader, "245|10|$aT"}},
      {"an empty line ends the paste",
       {"000 " + kLeader, "001 x", "", "", "245 10 |a T"},
       {"layout 0 keep 2", "L " + kLeader, "001||x"}},
      {"lines before a layout's first line are passed over",
       {"Some catalogue", "Record 1 of 3", "000 " + kLeader, "245 10 |a T"},
       {"layout 0 keep 2", "L " + kLeader, "245|10|$aT"}},
      {"|9 becomes |A in a CNMARC record with PyMode 0",
       {"000 " + kLeader, "200 1  |a 中国 |9 zhong guo"},
       {"layout 0 keep 2", "L " + kLeader, "200|1 |$a中国$Azhong guo"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rendered(htmlMarcRows(page(c.lines), options())), c.want);
  }

  // Line feeds alone are line breaks as well.
  EXPECT_EQ(rendered(htmlMarcRows("000 " + kLeader + "\n245 10 |a T\n", options())),
            (QStringList{"layout 0 keep 2", "L " + kLeader, "245|10|$aT"}));

  // The pinyin mark stays |9 in a USMARC record and with PyMode 1.
  const QString pinyin = page({"000 " + kLeader, "200 1  |a 中国 |9 zhong guo"});
  // Only the record type differs from the table's |9 case, which gave $A for the same text.
  HtmlMarcOptions us = options();
  us.strMarcType = "U";
  // The page has a single field, so the last rendered line is its row, after the layout and leader
  // lines.
  EXPECT_EQ(rendered(htmlMarcRows(pinyin, us)).last(), "200|1 |$a中国$9zhong guo");
  // Starts again from type C, so that PyMode alone is what keeps the 9.
  HtmlMarcOptions py = options();
  py.intPyMode = 1;
  EXPECT_EQ(rendered(htmlMarcRows(pinyin, py)).last(), "200|1 |$a中国$9zhong guo");

  // The filter is a plain search for the tag in the setting's text.
  HtmlMarcOptions filtered = options();
  // 856 occurs in this text and its row is dropped. 901 does not occur in it and stays: the X in
  // "9XX" is no wildcard.
  filtered.strFilterField = "856,9XX";
  EXPECT_EQ(rendered(htmlMarcRows(
                page({"000 " + kLeader, "245 10 |a T", "856 40 |u http://x", "901    |a local"}),
                filtered)),
            (QStringList{"layout 0 keep 2", "L " + kLeader, "245|10|$aT", "901|  |$alocal"}));

  // A text of no layout is not recognised.
  for (const QString &text :
       {QString(), QStringLiteral("hello\r\nworld"), QStringLiteral("just some words")}) {
    // Covers a null text, two lines and a single line. Besides the flag, the layout must be 9999
    // and no rows may come back.
    const HtmlMarcResult r = htmlMarcRows(text, options());
    EXPECT_FALSE(r.blnRecognised) << text.toStdString();
    EXPECT_EQ(r.intLayout, 9999);
    EXPECT_TRUE(r.rows.isEmpty());
  }

  // Markers that are not configured never match: the university's page is
  // read as layout 1, the national library's as layout 2.
  HtmlMarcOptions bare = options();
  // An empty search text would be found in any page, so an unset marker has to count as absent;
  // otherwise these pages could be taken for layouts 3 and 11.
  bare.strNlcOpacAddress.clear();
  bare.strUnivOpacHost.clear();
  EXPECT_EQ(htmlMarcRows(page({"001 1", "245 10 $aT"}), bare).intLayout, 1);
  EXPECT_EQ(htmlMarcRows(page({"LDR " + kLeader, "24510 |aT"}), bare).intLayout, 2);
}

// Calls the line parser directly, for spellings the page fixtures don't have. The layout number
// decides how the characters between tag and first mark are read.
TEST(HtmlMarcLayouts, TheLineSplitByLayout) {
  const QChar d(MarcSubfieldDelim);
  auto parsed = [&](const QString &line, int layout) {
    const typMarcFieldEntry e = typParseHtmlLine(line, layout, d);
    return QString(e.strTag + u'|' + e.strInd + u'|' + e.strData).replace(d, u'$');
  };
  EXPECT_EQ(parsed("24510 |a T", 2), "245|10|$aT");
  // An underscore stands for a blank indicator, so "_0" becomes " 0".
  EXPECT_EQ(parsed("245_0 |a T", 3), "245| 0|$aT");
  // Here the blank right after the tag is itself the first indicator, giving " 1". In the layout
  // 10 line below, the blank merely separates the tag from "10".
  EXPECT_EQ(parsed("245 1|aT", 11), "245| 1|$aT");
  EXPECT_EQ(parsed("245_0|aT", 0), "245| 0|$aT");
  EXPECT_EQ(parsed("245 10 |aT", 10), "245|10|$aT");
  // Layout 10 passes over the two characters after a control field's tag: 008, then "12" skipped,
  // leaves "345" as data and the indicators empty.
  EXPECT_EQ(parsed("00812345", 10), "008||345");
  // With the mark directly after the tag, a data field still gets two blank indicators, unlike the
  // control field above.
  EXPECT_EQ(parsed("245|aT", 12), "245|  |$aT");
  // The blank before the second mark is dropped, so $a holds "T" and not "T ".
  EXPECT_EQ(parsed("245|aT |bS", 9), "245|  |$aT$bS");
}

}  // namespace
