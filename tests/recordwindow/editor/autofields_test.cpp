// The derivations that work on the editor grid alone: subfields set in the
// first field of a tag, linking fields merged, 606 headings rotated, series
// into linking fields, configured rules, responsibility statements split
// into names, MeSH data. A grid with no view, small field rules.

#include "editorfixture.h"

#include "common/db.h"
#include "common/u8.h"
#include "marc/cataparam.h"
#include "recordwindow/editor/autofields.h"

using namespace editortest;
using namespace orvelt::editor;

namespace {

// Field data in the cases is written with $ for the subfield delimiter; this puts the real
// delimiter character in. replace() changes a string in place, so it works on a copy. A literal
// dollar sign cannot be written this way.
QString d(const QString &s) {
  return QString(s).replace(u'$', QChar(MarcSubfieldDelim));
}

// Field rules of a few CNMARC tags: tag, indicator 1, indicator 2.
class RulesFixture : public testing::Test {
 protected:
  // The rule tables, their counts and the role words are globals shared by the whole test program.
  // They are copied before being overwritten, and TearDown puts the copies back; a further global
  // changed here needs the same pair of steps.
  void SetUp() override {
    m_saved = g_arrFieldInfo;
    m_savedCount = g_intFieldInfoCount;
    m_words = g_arrRespWord;
    g_arrFieldInfo[0] = QVector<typFieldInfo>(FieldInfoRows);
    // Each indicator text lists the values allowed at that position, with _ for a blank. Their
    // order matters, because the first one listed is the default that the derivations use for new
    // fields.
    const char *const rules[][3] = {{"102", "_", "_"},   {"210", "_", "_"},  {"410", "_0", "01"},
                                    {"225", "012", "_"}, {"517", "01", "_"}, {"606", "0", "_"}};
    int i = 0;
    for (const auto &r : rules) {
      typFieldInfo f;
      f.strTag = r[0];
      f.strInd1 = r[1];
      f.strInd2 = r[2];
      g_arrFieldInfo[0][i++] = f;
    }
    // The vector has FieldInfoRows entries however few rules are filled in, so the number of valid
    // rows is kept apart from it. i has counted them: six here.
    g_intFieldInfoCount[0] = short(i);
    // The words as the loader fills them.
    g_arrRespWord = {u8("组织编写"), u8("主编"), u8("编著"), u8("著"), u8("编"), u8("译")};
  }
  void TearDown() override {
    g_arrFieldInfo = m_saved;
    g_intFieldInfoCount = m_savedCount;
    g_arrRespWord = m_words;
  }

  // A headless grid editing a CNMARC record of the fields.
  EditorGrid &grid(const marctest::Fields &fields, const QString &type = "C") {
    // m_values holds a pointer to m_record, so the record is put into the member first and the
    // grid is built from finished values. A local record would leave that pointer dangling after
    // the return.
    m_record = marctest::record(fields, 0, type);
    m_values.record = &m_record;
    m_values.iEditMode = 1;
    m_values.iMarcFormat = intMarcFormat(m_record);
    // Every call replaces the previous grid, so a reference returned by an earlier call is no
    // longer valid. Tests take a new one each time.
    m_grid = std::make_unique<EditorGrid>(m_values);
    m_grid->subRecordToGrid(m_record);
    return *m_grid;
  }
  QStringList rows() { return allRows(*m_grid); }

  typMarcRecord m_record;
  EditorValues m_values;
  // Declared after the record and the values, so it is destroyed before them and the record
  // pointer stays valid as long as the grid exists.
  std::unique_ptr<EditorGrid> m_grid;

 private:
  std::array<QVector<typFieldInfo>, 4> m_saved;
  std::array<short, 4> m_savedCount{};
  QStringList m_words;
};

using GridDerivations = RulesFixture;

TEST_F(GridDerivations, DefaultIndicatorsFromTheFieldRules) {
  // The rule of 410 lists "_0" and "01"; the first value of each gives a blank and 0. For 225,
  // "012" and "_" give 0 and a blank in the same way.
  EXPECT_EQ(strDefaultIndicators(0, "410"), " 0");
  EXPECT_EQ(strDefaultIndicators(0, "225"), "0 ");
  EXPECT_EQ(strDefaultIndicators(0, "210"), "  ");
  EXPECT_EQ(strDefaultIndicators(0, "999"), "  ");  // no rule
  EXPECT_EQ(strDefaultIndicators(1, "410"), "  ");  // another format
}

TEST_F(GridDerivations, SettingASubfieldInTheFirstFieldOfItsTag) {
  struct Case {
    const char *what;
    marctest::Fields fields;
    // Three characters of tag and one of subfield code: "210a" means $a of field 210.
    const char *spec;
    QStringList want;
  };
  const Case cases[] = {
      {"$a replaced, $d kept, $c appended",
       {{"200", "1 $aT"}, {"210", "  $aOld$dYear"}, {"210", "  $aSecond"}},
       "210a",
       {"200|1 |$aT", "210|  |$aNew$dYear", "210|  |$aSecond"}},
      {"a missing subfield goes at the end",
       {{"200", "1 $aT"}, {"210", "  $aPlace$dYear"}},
       "210c",
       {"200|1 |$aT", "210|  |$aPlace$dYear$cNew"}},
      {"the last subfield replaced to the end",
       {{"210", "  $aPlace$cOld"}},
       "210c",
       {"210|  |$aPlace$cNew"}},
      {"a missing field inserted in tag order with the default indicators",
       {{"010", "  $a7"}, {"200", "1 $aT"}},
       "102a",
       {"010|  |$a7", "102|  |$aNew", "200|1 |$aT"}},
  };
  // Each case gets its own grid, so no case sees the changes of another. SCOPED_TRACE puts the
  // case's text into the failure message.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EditorGrid &g = grid(c.fields);
    subSetGridSubField(g, 0, c.spec, "New");
    EXPECT_EQ(rows(), c.want);
  }
  // noAdd leaves a missing field missing.
  EditorGrid &g = grid({{"200", "1 $aT"}});
  subSetGridSubField(g, 0, "210a", "X", 1);
  EXPECT_EQ(rows(), QStringList{"200|1 |$aT"});
}

TEST_F(GridDerivations, MergingIntoALinkingField) {
  // In a linking field $1 opens an embedded field: the tag, two indicators, then its subfields.
  // Here that is tag 200, indicators 1 and blank, and $aNew. The embedded field ends at the next
  // $1, so $1011 in the cases starts an embedded 011, which the merge must leave alone.
  const QString data = d("$12001 $aNew");
  struct Case {
    const char *what;
    marctest::Fields fields;
    QStringList want;
  };
  const Case cases[] = {
      {"the embedded 200's $a replaced, its other subfields kept",
       {{"410", " 0$12001 $aOld$vVol$1011  $a1234"}},
       {"410| 0|$12001 $aNew$vVol$1011  $a1234"}},
      {"an embedded 200 without $a gets it at its end",
       {{"410", " 0$12001 $vVol$1011  $a1234"}},
       {"410| 0|$12001 $vVol$aNew$1011  $a1234"}},
      {"without an embedded 200 the new one stands in front",
       {{"410", " 0$1011  $a1234"}},
       {"410| 0|$12001 $aNew$1011  $a1234"}},
      {"without a 410 a field is inserted in tag order",
       {{"200", "1 $aT"}, {"606", "  $aS"}},
       {"200|1 |$aT", "410| 0|$12001 $aNew", "606|  |$aS"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EditorGrid &g = grid(c.fields);
    // The " 0" is seen in the last case, where there is no 410 yet and the inserted field takes it
    // as its indicators.
    subMergeLinkField(g, "410", " 0", data, 0);
    EXPECT_EQ(rows(), c.want);
  }
}

TEST_F(GridDerivations, RotatedSubjectHeadings) {
  // Each part after the first moves to the front in turn while the others keep their order. A
  // heading of n parts thus gives n - 1 rotated ones, and a heading without a hyphen gives none.
  EXPECT_EQ(rotatedHeadings("A-B-C"), (QStringList{"B-A-C", "C-A-B"}));
  EXPECT_EQ(rotatedHeadings("A-B"), QStringList{"B-A"});
  EXPECT_EQ(rotatedHeadings("A-B-C-D"), (QStringList{"B-A-C-D", "C-A-B-D", "D-A-B-C"}));
  EXPECT_TRUE(rotatedHeadings("A").isEmpty());

  // Only the first 606 $a; each use adds the fields again.
  EditorGrid &g =
      grid({{"200", "1 $aT"}, {"606", "0 $aA-B$xX"}, {"606", "0 $aP-Q"}, {"690", "  $aC"}});
  // New fields go behind the existing 606 fields, so A-B is still the first one on the second use
  // and B-A is added again. The $x is not carried over, the indicators are blank, and P-Q is not
  // rotated.
  EXPECT_EQ(subRotateSubjectHeading(g), 1);
  EXPECT_EQ(subRotateSubjectHeading(g), 1);
  EXPECT_EQ(rows(), (QStringList{"200|1 |$aT", "606|0 |$aA-B$xX", "606|0 |$aP-Q", "606|  |$aB-A",
                                 "606|  |$aB-A", "690|  |$aC"}));
  // The hyphen stands in $x, but only $a is rotated, so the result is 0. This call also replaces
  // the grid that g refers to, so g must not be used from here on.
  EditorGrid &none = grid({{"606", "0 $aA$xB-C"}});
  EXPECT_EQ(subRotateSubjectHeading(none), 0);
}

TEST_F(GridDerivations, SeriesIntoLinkingFields) {
  struct Case {
    const char *what;
    marctest::Fields fields;
    const char *target;
    // With ">" the old target fields are deleted only when there is something to put in their
    // place. A record without a 225, or with one that holds nothing but $A, keeps its 410 as it
    // was.
    const char *flag;
    // Picks the pinyin subfield left out of the copy: with 0, $A is dropped and 丛书 arrives with
    // its $v1; with 1, $9 is dropped and $A stays.
    int pyMode;
    QStringList want;
  };
  const Case cases[] = {
      {"'>' replaces every 410 by one per 225, without the pinyin",
       {{"225", "2 $a丛书$AcongShu$v1"},
        {"225", "2 $a第二$v2"},
        {"410", " 0$12001 $aOld"},
        {"410", " 0$12001 $aOlder"}},
       "410",
       ">",
       0,
       {"225|2 |$a丛书$AcongShu$v1", "225|2 |$a第二$v2", "410| 0|$12001 $a丛书$v1",
        "410| 0|$12001 $a第二$v2"}},
      {"another flag keeps the old fields",
       {{"225", "2 $aS"}, {"410", " 0$12001 $aOld"}},
       "410",
       "=",
       0,
       {"225|2 |$aS", "410| 0|$12001 $aOld", "410| 0|$12001 $aS"}},
      {"PyMode 1 drops $9, keeps $A",
       {{"225", "2 $aS$9s$AT"}},
       "410",
       "=",
       1,
       {"225|2 |$aS$9s$AT", "410| 0|$12001 $aS$AT"}},
      {"no 225: the 410 fields stay",
       {{"200", "1 $aT"}, {"410", " 0$12001 $aOld"}},
       "410",
       ">",
       0,
       {"200|1 |$aT", "410| 0|$12001 $aOld"}},
      {"a 225 of pinyin alone: the 410 fields stay",
       {{"225", "2 $Apinyin"}, {"410", " 0$12001 $aOld"}},
       "410",
       ">",
       0,
       {"225|2 |$Apinyin", "410| 0|$12001 $aOld"}},
      {"a target before 225 meets each 225 once",
       {{"200", "1 $aT"}, {"225", "2 $aA"}, {"225", "2 $aB"}},
       "210",
       "=",
       0,
       {"200|1 |$aT", "210|  |$12001 $aA", "210|  |$12001 $aB", "225|2 |$aA", "225|2 |$aB"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EditorGrid &g = grid(c.fields);
    // In the last case the new 210 rows go in above the 225 rows and push them down. A loop that
    // kept its old row number would read a 225 twice, so the case expects exactly one 210 for each
    // 225, A before B.
    subSeriesToLinkField(g, 0, c.target, c.flag, c.pyMode);
    EXPECT_EQ(rows(), c.want);
  }
}

TEST_F(GridDerivations, ConfiguredRules) {
  struct Case {
    const char *what;
    marctest::Fields fields;
    // Either a tag and a subfield code, such as 200f, or a subfield of an embedded field: 4611200a
    // is field 461, then $1, then $a of the embedded 200.
    const char *source;
    const char *flag;
    // Takes the same two forms as the source and may name several targets with commas between
    // them.
    const char *target;
    QStringList want;
  };
  const Case cases[] = {
      {"'+' adds a field per value, 701 with indicators ' 0'",
       {{"200", "1 $aT$fA$fB"}},
       "200f",
       "+",
       "701a",
       {"200|1 |$aT$fA$fB", "701| 0|$aA", "701| 0|$aB"}},
      {"another flag sets the first field of the tag",
       {{"200", "1 $aT"}, {"517", "1 $aOld$eX"}},
       "200a",
       "=",
       "517a",
       {"200|1 |$aT", "517|1 |$aT$eX"}},
      {"a missing target field gets the default indicators",
       {{"200", "1 $aT"}},
       "200a",
       "=",
       "517a",
       {"200|1 |$aT", "517|0 |$aT"}},
      {"690 cut before the first separator, also for the later target",
       {{"690", "  $aTP31/12$v4"}},
       "690a",
       "+",
       "692a,906a",
       {"690|  |$aTP31/12$v4", "692|  |$aTP31", "906|  |$aTP31"}},
      {"690 without the separator is taken whole",
       {{"690", "  $aTP31$v4"}},
       "690a",
       "+",
       "690a",
       {"690|  |$aTP31$v4", "690|  |$aTP31"}},
      {"an embedded target merges into the 410 that embeds a 200",
       {{"225", "2 $aS"}, {"410", " 0$12001 $aOld$v3"}},
       "225a",
       "=",
       "4101200a",
       {"225|2 |$aS", "410| 0|$12001 $aS$v3"}},
      {"an embedded target in front of a 410 without a 200",
       {{"225", "2 $aS"}, {"410", " 0$1011  $a123"}},
       "225a",
       "=",
       "4101200a",
       {"225|2 |$aS", "410| 0|$12001 $aS$1011  $a123"}},
      {"an embedded source read from the linking field",
       {{"461", " 0$12001 $aSet"}},
       "4611200a",
       "+",
       "701a",
       {"461| 0|$12001 $aSet", "701| 0|$aSet"}},
      {"a missing source changes nothing", {{"200", "1 $aT"}}, "200f", "+", "701a", {"200|1 |$aT"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EditorGrid &g = grid(c.fields);
    typAutoFieldRule rule;
    rule.strSource = c.source;
    rule.strKind = c.flag;
    rule.strTarget = c.target;
    // The "/" is the separator at which a value from 690 is cut: TP31/12 becomes TP31, for 692 and
    // for 906 alike. A value that lacks it is used whole.
    intApplyAutoFieldRule(g, 0, m_record, rule, "/");
    EXPECT_EQ(rows(), c.want);
  }
  // "+" adds again on every use.
  EditorGrid &g = grid({{"200", "1 $aT$fA"}});
  typAutoFieldRule plus{"200f", "+", "701a", 0};
  intApplyAutoFieldRule(g, 0, m_record, plus, "/");
  intApplyAutoFieldRule(g, 0, m_record, plus, "/");
  EXPECT_EQ(rows(), (QStringList{"200|1 |$aT$fA", "701| 0|$aA", "701| 0|$aA"}));
}

TEST_F(GridDerivations, ResponsibilityStatementsSplitIntoNames) {
  struct Name {
    // What one name must yield: the text to look up, the subfield to write, the indicators and the
    // index key. John Smith is turned round to "Smith, John", goes into $g in brackets with " 1",
    // and has an upper-case key. A Chinese name stays as it is, in $a with " 0".
    const char *search, *sub, *ind, *key;
  };
  struct Case {
    const char *statement;
    const char *role;
    std::vector<Name> names;
  };
  // The role word is taken from the end, and the rest is split at Western or Chinese commas. A
  // bracketed prefix such as (美) or [清] is dropped, as are a closing 等, (等) or dots, and of a name
  // with a middle dot only the last part remains. A statement that is just a role word gives the
  // role and no name.
  const Case cases[] = {
      {"张三主编", "$4主编", {{"张三", "$a张三", " 0", "张三"}}},
      {"张三，李四著",
       "$4著",
       {{"张三", "$a张三", " 0", "张三"}, {"李四", "$a李四", " 0", "李四"}}},
      {"王五等编", "$4编", {{"王五", "$a王五", " 0", "王五"}}},
      {"王五(等)", "", {{"王五", "$a王五", " 0", "王五"}}},
      {"赵六...", "", {{"赵六", "$a赵六", " 0", "赵六"}}},
      {"(美)约翰·史密斯著", "$4著", {{"史密斯", "$a史密斯", " 0", "史密斯"}}},
      {"[清]曹雪芹著", "$4著", {{"曹雪芹", "$a曹雪芹", " 0", "曹雪芹"}}},
      {"John Smith, 张三译",
       "$4译",
       {{"Smith, John", "$g(Smith, John)", " 1", "SMITH, JOHN"}, {"张三", "$a张三", " 0", "张三"}}},
      {"Mary Ann Lee", "", {{"Lee, Mary Ann", "$g(Lee, Mary Ann)", " 1", "LEE, MARY ANN"}}},
      {"Plato", "", {{"Plato", "$g(Plato)", " 1", "PLATO"}}},
      {"主编", "$4主编", {}},
      {"组织编写", "$4组织编写", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    const typRespStatement st = respStatement(u8(c.statement), QChar(MarcSubfieldDelim));
    EXPECT_EQ(st.strRole, d(u8(c.role)));
    // ASSERT ends the test here, because with too few names the loop below would index past the
    // end of arrNames.
    ASSERT_EQ(st.arrNames.size(), qsizetype(c.names.size()));
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(st.arrNames[i].strSearchForm, u8(c.names[i].search));
      EXPECT_EQ(st.arrNames[i].strSubField, d(u8(c.names[i].sub)));
      EXPECT_EQ(st.arrNames[i].strInd, c.names[i].ind);
      EXPECT_EQ(st.arrNames[i].strKey, u8(c.names[i].key));
    }
  }
}

TEST_F(GridDerivations, KeysAreCutToTheIndexWidth) {
  // No role word and no comma, so the whole string is one name. Its 80 bytes have to exceed
  // g_intIdxKeyLen, or nothing would be cut.
  const QString longName = QString(40, QChar(0x5F20));  // 40 double-byte characters
  const typRespStatement st = respStatement(longName, QChar(MarcSubfieldDelim));
  ASSERT_EQ(st.arrNames.size(), 1);
  // The width is counted in bytes and each of these characters takes two, so the key holds half as
  // many characters. The search form keeps its full length.
  EXPECT_EQ(st.arrNames[0].strKey.size(), g_intIdxKeyLen / 2);
  EXPECT_EQ(st.arrNames[0].strSearchForm, longName);
}

TEST(MeshData, HeadingsAndDeletedSubfields) {
  const QChar delim(MarcSubfieldDelim);
  // The first part between the bars becomes $a and each later one its own $x.
  EXPECT_EQ(strMeshData("Heart|surgery|history", delim), d("$aHeart$xsurgery$xhistory"));
  EXPECT_EQ(strMeshData("Heart", delim), d("$aHeart"));
  // Both $x go, although $yC stands between them, and the other subfields keep their order.
  EXPECT_EQ(BM_strDelSubFieldInField(d("$aA$xB$yC$xD$2mesh"), "x", delim), d("$aA$yC$2mesh"));
  EXPECT_EQ(BM_strDelSubFieldInField(d("$aA$xB"), "x", delim), d("$aA"));
  EXPECT_EQ(BM_strDelSubFieldInField(d("$aA$xB"), "z", delim), d("$aA$xB"));
  // Three empty subfields in a row: a search that moved on past the place of a deletion would
  // leave one behind. With all of them gone the result is empty.
  EXPECT_EQ(BM_strDelSubFieldInField(d("$a$a$a"), "a", delim), "");
}

}  // namespace
