// The duplicate check's values of a record: each strategy's group found
// among the display items of the record's format, the field list walked
// entry by entry with the embedded entries of CNMARC linking fields and of
// USMARC 880, every occurrence joined by 0x1F, ISBNs without their notes.

#include "marc/findsame.h"

#include "common/u8.h"
#include "marc/marcfixture.h"
#include "marc/marcidxparam.h"
#include "marc/searchpath.h"

namespace {

const QString kSep = QString(QChar(MarcSubfieldDelim));

// The values as one readable text: strategies split by " | ", 0x1F as "$".
std::string shown(const QStringList &values) {
  return values.join(QStringLiteral(" | ")).replace(kSep, QStringLiteral("$")).toStdString();
}

typIdxGroup item(const char *grp, const char *fields) {
  typIdxGroup g;
  g.strGrp = QString::fromLatin1(grp);
  g.strFields = QString::fromLatin1(fields);
  return g;
}

class FindSameValues : public testing::Test {
 protected:
  void SetUp() override {
    // Display items per format: CNMARC, USMARC, CNMARC authority; the
    // USMARC authority column has none. The last row of each is the spare.
    g_arrDisplayItem[0] = {item("02", "200a,4611200a"), item("05", "010a"), item("05", "011a"),
                           item("03", "200f,701a"), typIdxGroup()};
    g_arrDisplayItem[1] = {item("02", "8801245a,245a"), item("05", "020a"), typIdxGroup()};
    g_arrDisplayItem[2] = {item("02", "200a"), typIdxGroup()};
    g_arrDisplayItem[3] = {typIdxGroup()};
    g_intIdxGroupMax = 4;
    g_arrDupStrategy = {{"05", u8("ISBN"), 0},
                        {"02", u8("题名"), 0},
                        {"03", u8("责任者"), 0},
                        {"99", u8("没有的途径"), 0}};
    g_intDupStrategyCount = 4;
  }
  void TearDown() override {
    for (auto &column : g_arrDisplayItem) column.clear();
    g_intIdxGroupMax = 0;
    g_arrDupStrategy.clear();
    g_intDupStrategyCount = 0;
  }
};

TEST_F(FindSameValues, EachStrategyFromItsGroupsFieldsInTheRecordsFormat) {
  struct Case {
    const char *what;
    QString type;
    marctest::Fields fields;
    QStringList expected;  // one per strategy, then the spare
  };
  const Case cases[] = {
      {"two ISBNs, the first with its binding note",
       "C",
       {{"010", "  $a7-111-00001-1 (精装)$dCNY20.00"},
        {"010", "  $a 7-111-00002-X"},
        {"200", u8("1 $a书名 $f著者")}},
       {"7-111-00001-1" + kSep + "7-111-00002-X", u8("书名"), u8("著者"), "", ""}},
      {"a title embedded in a linking field after the plain one, and two authors",
       "C",
       {{"200", u8("1 $a正题名$f甲")},
        {"461", u8(" 0$12001 $a丛书名$v3")},
        {"701", u8(" 0$a乙$4著")}},
       {"", u8("正题名") + kSep + u8("丛书名"), u8("甲") + kSep + u8("乙"), "", ""}},
      {"a note in parentheses stays in a value that is no ISBN",
       "C",
       {{"200", u8("1 $a书名(第二版)")}},
       {"", u8("书名(第二版)"), "", "", ""}},
      {"USMARC: 880 read as an embedded entry, then the plain title",
       "U",
       {{"020", "  $a0-306-40615-2 (pbk.)"},
        {"245", "10$aTitle :$bsub"},
        {"880", "  $12451 $aVernacular"}},
       {"0-306-40615-2", "Vernacular" + kSep + "Title :", "", "", ""}},
      {"a format with no display item of the group gives nothing",
       "u",
       {{"100", "  $aName"}},
       {"", "", "", "", ""}},
      {"a CNMARC authority record reads its own column",
       "c",
       {{"200", u8(" 0$a图书馆学")}},
       {"", u8("图书馆学"), "", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const typMarcRecord r = marctest::record(c.fields, 0, c.type);
    EXPECT_EQ(shown(strGetFindSameValue(r)), shown(c.expected));
  }
}

TEST_F(FindSameValues, TheFirstDisplayRowOfTheGroupCountsAndTheCallersCursorStays) {
  // Group 05 has two rows for CNMARC (010a, then 011a): only the first is read.
  const typMarcRecord r = marctest::record(
      {{"010", "  $a7-5600-0000-1"}, {"011", "  $a1000-0000"}, {"200", u8("1 $a书名")}});
  g_intFieldCursor = 2;
  g_intSubFieldPos = 5;
  const QStringList values = strGetFindSameValue(r);
  EXPECT_EQ(values.value(0), "7-5600-0000-1");
  EXPECT_EQ(g_intFieldCursor, 2);
  EXPECT_EQ(g_intSubFieldPos, 5);

  // A group row beyond the rows the tables hold reads as no fields.
  g_intIdxGroupMax = 1;
  EXPECT_EQ(strGetFindSameValue(r).value(0), "");
  // No strategies: only the spare.
  g_intDupStrategyCount = 0;
  EXPECT_EQ(strGetFindSameValue(r), QStringList{QString()});
}

}  // namespace
