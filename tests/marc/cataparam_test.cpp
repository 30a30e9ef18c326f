// The cataloguing-parameter loader over the shipped files and over files
// broken one fault at a time.

#include "common/u8.h"
#include "marc/cataparam.h"
#include "common/db.h"
#include "marc/fixfield.h"
#include "marc/paperfieldmap.h"
#include "marc/searchpath.h"

#include "cataparam_fixture.h"
#include "platform/settings.h"

#include <QDir>

#include <functional>

using namespace orvelt::test;

namespace {

// Looks the tag up with intFindFieldInfo and returns the row inside the loaded table, not a copy.
// When the lookup gives a negative row, the caller gets a shared empty record, so a missing tag
// shows up as a failed name or count check instead of an index below zero.
const typFieldInfo &field(int format, const char *tag) {
  static const typFieldInfo none;
  const int row = intFindFieldInfo(format, QString::fromLatin1(tag));
  return row < 0 ? none : g_arrFieldInfo[format][row];
}

// Adds the widths of the positions of designator g only. arrPosCount[g] is the bound, so a
// designator without positions sums to 0.
int sumOfLengths(const typFixFieldDef &def, int g) {
  int sum = 0;
  for (int p = 0; p < def.arrPosCount[g]; ++p) sum += def.posLength(g, p);
  return sum;
}

// Scans only the first g_intFixFieldCount[format] entries, so definitions past the current count
// are not found. The result points into the loaded table and is null for an unknown tag.
const typFixFieldDef *fixDef(int format, const char *tag) {
  for (int d = 0; d < g_intFixFieldCount[format]; ++d)
    if (g_arrFixField[format][d].strTag == QLatin1String(tag)) return &g_arrFixField[format][d];
  return nullptr;
}

}  // namespace

TEST(CataParamShipped, LoadsAndHoldsWhatTheFilesSay) {
  CataParamHome home;
  // The delimiter code is read during the load, so it has to be stored before intInitCataParam
  // runs.
  orvelt::saveSetting("Settings", "BM_SUBID_REP", "36");
  ASSERT_EQ(intInitCataParam(0), 0);
  EXPECT_TRUE(home.logLines().isEmpty()) << home.logLines().join('\n').toStdString();
  for (int f = 0; f < 4; ++f) EXPECT_GT(g_intFieldInfoCount[f], 40) << f;

  const typFieldInfo &cn200 = field(0, "200");
  EXPECT_EQ(cn200.strName, u8("题名与责任说明"));
  // The flags are joined to check both at once, mandatory first: "11" is mandatory and repeatable,
  // and "10" would be mandatory only.
  EXPECT_EQ(cn200.strMandatory + cn200.strRepeatable, "11");
  EXPECT_EQ(cn200.strInd1.left(1), "1");
  // An assertion, because the checks below index subfields up to 5 and must not run on a shorter
  // list.
  ASSERT_GE(cn200.intSubFieldCount, 10);
  EXPECT_EQ(cn200.arrSubField[0].strCode, "a");
  EXPECT_EQ(cn200.arrSubField[0].strName, u8("正题名"));
  EXPECT_EQ(cn200.arrSubField[0].strMandatory + cn200.arrSubField[0].strRepeatable, "11");
  EXPECT_EQ(cn200.arrSubField[5].strCode, "f");

  const typFieldInfo &us245 = field(1, "245");
  EXPECT_EQ(us245.strName, u8("题名说明"));
  EXPECT_EQ(us245.strRepeatable, "0");
  EXPECT_EQ(us245.strInd1.left(1), "1");
  EXPECT_EQ(us245.arrSubField[2].strCode + us245.arrSubField[2].strName, u8("c责任说明"));
  EXPECT_EQ(field(0, "001").intSubFieldCount, 0);
  EXPECT_EQ(field(2, "200").strName, u8("规范标目——个人名称"));
  EXPECT_EQ(field(3, "150").arrSubField[0].strName, u8("论题性术语"));

  // Every tag once per format, and every subfield with its two flags.
  for (int f = 0; f < 4; ++f) {
    // A new set for each format, since a tag may occur in several formats: 200 is a row of format
    // 0 and also of format 2.
    QSet<QString> tags;
    for (int r = 0; r < g_intFieldInfoCount[f]; ++r) {
      const typFieldInfo &row = g_arrFieldInfo[f][r];
      EXPECT_FALSE(tags.contains(row.strTag)) << f << " " << row.strTag.toStdString();
      tags << row.strTag;
      for (const typSubFieldInfo &sf : row.arrSubField)
        EXPECT_TRUE(QString("01").contains(sf.strMandatory) &&
                    QString("01").contains(sf.strRepeatable) && !sf.strName.isEmpty())
            << f << " " << row.strTag.toStdString() << sf.strCode.toStdString();
    }
  }

  // Fixed fields: the widths the formats define.
  struct Width {
    int format;
    const char *tag;
    int designator;
    int length;
  };
  // Each row gives format, tag, designator index and expected total width. Field 008 of format 1
  // is summed for designators 0, 3 and 6: their positions may be split differently, but each must
  // fill the same 40.
  const Width widths[] = {
      {0, "HDR", 0, 24}, {0, "100", 0, 36}, {0, "105", 0, 13}, {0, "106", 0, 1},  {0, "110", 0, 11},
      {1, "HDR", 0, 24}, {1, "006", 0, 18}, {1, "008", 0, 40}, {1, "008", 3, 40}, {1, "008", 6, 40},
      {2, "HDR", 0, 24}, {2, "100", 0, 24}, {3, "008", 0, 40}};
  for (const Width &w : widths) {
    const typFixFieldDef *def = fixDef(w.format, w.tag);
    // Ends the test on an unknown tag, because the next line dereferences the pointer.
    ASSERT_TRUE(def) << w.tag;
    EXPECT_EQ(sumOfLengths(*def, w.designator), w.length) << w.format << " " << w.tag;
  }
  for (int f = 0; f < 4; ++f)
    for (int d = 0; d < g_intFixFieldCount[f]; ++d) {
      // A position names its value list by section, as in "Field01=pos,1,L" with a section [L]
      // holding "name=list". An empty strName here means that a position of some designator refers
      // to a list that was not loaded.
      const typFixFieldDef &def = g_arrFixField[f][d];
      for (int g = 0; g < def.designatorCount(); ++g)
        for (int p = 0; p < def.arrPosCount[g]; ++p)
          EXPECT_FALSE(def.valueList(g, p).strName.isEmpty())
              << "value list missing: " << def.strTag.toStdString() << " " << g << " " << p;
    }
  // These four are HDR, 006, 007 and 008, the format 1 tags this test looks up, so a further
  // definition in the shipped files needs a new count here.
  EXPECT_EQ(g_intFixFieldCount[1], 4);
  EXPECT_EQ(fixDef(1, "008")->designatorCount(), 7);
  EXPECT_EQ(fixDef(1, "008")->arrTitle[3], u8("连续性资源"));
  EXPECT_EQ(fixDef(1, "007")->designatorCount(), 12);
  // value(0) yields an empty string for an empty list, so a list without codes fails the
  // comparison instead of indexing out of range.
  EXPECT_EQ(fixDef(1, "007")->valueList(8, 0).arrCode.value(0), "t");
  EXPECT_EQ(fixDef(0, "100")->strSubFields, "$a");
  EXPECT_EQ(fixDef(0, "105")->valueList(0, 0).arrCode.last(), "#");

  EXPECT_EQ(g_intSearchPathCount, 15);
  EXPECT_EQ(g_arrSearchPath[3].strCode, "05");
  EXPECT_EQ(g_arrSearchPath[3].intWidth, 1);
  // Call numbers, accession numbers and barcodes of the copies.
  EXPECT_EQ(g_arrSearchPath[12].strCode, "91");
  EXPECT_EQ(g_arrSearchPath[13].strCode, "92");
  EXPECT_EQ(g_arrSearchPath[14].strCode, "93");
  // Heading, see, see also, class number, control number.
  EXPECT_EQ(g_intAuSearchPathCount, 5);
  EXPECT_EQ(g_arrAuSearchPath[2].strCode, "04");
  EXPECT_EQ(g_intDupStrategyCount, 6);
  EXPECT_EQ(g_arrDupStrategyUse.size(), 7);
  EXPECT_EQ(g_arrAutoField[0][4].strSource + g_arrAutoField[0][4].strKind +
                g_arrAutoField[0][4].strTarget,
            "225a>410");
  EXPECT_TRUE(g_arrAuControl[0].strCtlFields.contains("606a"));
  // The control list must carry the authority fields as its tail, so the two strings have to
  // change together.
  EXPECT_TRUE(g_arrAuControl[0].strCtlFields.endsWith(g_arrAuControl[0].strAuFields));
  EXPECT_EQ(g_intSimpleMarcCount[0], 18);
  EXPECT_EQ(g_arrSimpleMarc[0][0][2].strPrompt + g_arrSimpleMarc[0][0][2].strSpec,
            u8("正题名200a"));
  // The first index is the format and the second is 0 for books, 1 for periodicals, while
  // g_intSimpleMarcCount is flat: CN books, US books, CN periodicals, US periodicals. This entry
  // therefore belongs to count 3.
  EXPECT_EQ(g_arrSimpleMarc[1][1][0].strSpec, "022a");
  EXPECT_EQ(g_typPaperFieldMap.size(), 13);
  EXPECT_EQ(g_typPaperFieldMap[2].strSuffix, u8("著"));
  EXPECT_EQ(g_intDbRet, 0);
  // An empty value loads as the default 31, the code BuiltInTables expects.
  orvelt::saveSetting("Settings", "BM_SUBID_REP", "");
}

TEST(CataParamShipped, ModeOneLeavesOutTheAuthorityFormats) {
  CataParamHome home;
  ASSERT_EQ(intInitCataParam(1), 0);
  EXPECT_GT(g_intFieldInfoCount[1], 0);
  // The tables are globals that outlive a test, so the zero counts must hold even when an earlier
  // load in the same process filled formats 2 and 3.
  EXPECT_EQ(g_intFieldInfoCount[2], 0);
  EXPECT_EQ(g_intFieldInfoCount[3], 0);
  EXPECT_EQ(g_intFixFieldCount[2], 0);
  EXPECT_EQ(g_intFixFieldCount[3], 0);
  EXPECT_EQ(g_intAuSearchPathCount, 0);
  EXPECT_TRUE(g_arrAutoField[2][0].strSource.isEmpty());
  EXPECT_FALSE(g_arrAutoField[1][0].strSource.isEmpty());
}

TEST(CataParamShipped, BuiltInTables) {
  CataParamHome home;
  ASSERT_EQ(intInitCataParam(0), 0);
  EXPECT_EQ(g_intSubIdRep, 31);
  // The pair loop indexes 0 to 59, so the size is asserted first. A pair fails only when the later
  // word is strictly longer and ends with the earlier one; words of equal length pass in either
  // order.
  ASSERT_EQ(g_arrRespWord.size(), 60);
  // A word that ends with a shorter word of the list comes before it.
  for (int i = 0; i < 60; ++i)
    for (int j = i + 1; j < 60; ++j)
      EXPECT_FALSE(g_arrRespWord[j].size() > g_arrRespWord[i].size() &&
                   g_arrRespWord[j].endsWith(g_arrRespWord[i]))
          << g_arrRespWord[j].toStdString() << " after " << g_arrRespWord[i].toStdString();
  EXPECT_TRUE(g_arrFoldChar[0].strBase.isEmpty());
  EXPECT_EQ(g_arrFoldChar[4].strChars, u8("ÒÓÔÕÖØ"));
  EXPECT_EQ(g_arrFoldChar[13].strBase + g_arrFoldChar[13].strChars, u8("PÞ"));
  EXPECT_EQ(g_arrFoldChar[14].strChars, u8("€"));
}

namespace {

// A change to the shipped home and the file whose step must fail (empty:
// the load must succeed).
struct FaultCase {
  const char *name;
  // Runs after the home has its shipped files and before the load, so it may rewrite, extend or
  // remove them.
  std::function<void(const CataParamHome &)> change;
  const char *failingFile;
};

// Tags run from 100 to 899 and then start again, which keeps them at three digits for any n. In
// "a00x," the subfield has code a, flags 00 and name x, and the closing comma is needed for the
// entry to count.
QStringList fieldInfoLines(int n) {
  QStringList lines;
  for (int i = 0; i < n; ++i)
    lines << QString("%1,name,,00,_,_,a00x,").arg(100 + i % 800, 3, 10, QChar('0'));
  return lines;
}

// Rewrites the whole file as its old lines plus the new ones. A file that cannot be read counts as
// empty, leaving just the new lines.
void appendLines(const CataParamHome &h, const char *file, const QStringList &more) {
  h.write(file, h.read(file) + more);
}

QStringList simpleMarcSection(int n) {
  QStringList lines{QString::fromUtf8("[CN图书简编目]")};
  for (int i = 1; i <= n; ++i) lines << QString("Field%1=p:200a").arg(i, 2, 10, QChar('0'));
  return lines;
}

// A CNMARC fixed-field file with one definition "100": designators, position
// groups of the first designator and entries of its value list as given.
QStringList fixFile(int defs, int designators, int positions, int entries) {
  QStringList l{"[FixField]"};
  // The first definition is tag 100 and the others are 100 + d, so d = 2 gives 102 and d = 21
  // gives 121. Tag 101 is skipped and no tag repeats.
  for (int d = 1; d <= defs; ++d)
    l << QString("Field%1=%2").arg(d, 2, 10, QChar('0')).arg(d == 1 ? 100 : 100 + d);
  // Builds the designator list, for example "$a$b$c" for 3; 13 designators end at $m and 14 at $n.
  // Every definition gets the same list.
  QString sub;
  for (int g = 0; g < designators; ++g) sub += QString("$") + QChar('a' + g);
  for (int d = 1; d <= defs; ++d)
    l << QString("[%1]").arg(d == 1 ? 100 : 100 + d) << "WindowTitle=t"
      << "SubField=" + sub;
  // Only the first designator of tag 100 gets a section. The others are named without one, which
  // the loader accepts, as the cases with 21 definitions and 13 designators load without a fault.
  l << "[100$a]"
    << "Title=p";
  for (int p = 1; p <= positions; ++p) l << QString("Field%1=pos,1,L").arg(p, 2, 10, QChar('0'));
  l << "[L]"
    << "name=list";
  // The value list comes last, so with entries = 0 the file ends inside [L] and a caller can
  // append an entry line of its own.
  for (int e = 1; e <= entries; ++e) l << QString("Entry%1=%2,text").arg(e).arg(e);
  return l;
}

// The one-definition file with a position line of its own.
QStringList withPosition(const QString &line) {
  QStringList l = fixFile(1, 1, 0, 0);
  // The line goes in just before [L], which puts it at the end of section [100$a]. Appended to the
  // file it would belong to the value list instead.
  l.insert(l.indexOf("[L]"), line);
  return l;
}

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const FaultCase &c, std::ostream *os) {
  *os << c.name;
}

}  // namespace

class CataParamFault : public testing::TestWithParam<FaultCase> {};

TEST_P(CataParamFault, FailsWithTwoLogLinesNamingTheFile) {
  CataParamHome home;
  GetParam().change(home);
  const int rc = intInitCataParam(0);
  // Tests the first character: an empty name marks a case that must load with return code 0 and
  // leave the log empty.
  if (!*GetParam().failingFile) {
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(home.logLines().isEmpty()) << home.logLines().join('\n').toStdString();
    return;
  }
  EXPECT_EQ(rc, -1);
  // Compares the whole log, so the load must report the first faulty file once and add nothing
  // after it.
  EXPECT_EQ(home.logLines(), paramFaultLines(home.file(GetParam().failingFile)));
}

// Limits come in pairs, the last size accepted and the first refused: 301 and 302 field lines, 61
// and 62 simple entries, 21 and 22 definitions, 13 and 14 designators, 23 and 24 positions, 101
// and 102 list entries. The cases also fix which files may be absent: BM_SimpleMarc.ini and
// BM_CN_FixField.ini may, BM_US_FieldInfo.ini and BM_US_008_FixField.ini may not.
const FaultCase kFaults[] = {
    {"FieldInfoMissing", [](auto &h) { QFile::remove(h.file("BM_US_FieldInfo.ini")); },
     "BM_US_FieldInfo.ini"},
    {"FieldInfo301Lines", [](auto &h) { h.write("AU_US_FieldInfo.ini", fieldInfoLines(301)); }, ""},
    {"FieldInfo302Lines", [](auto &h) { h.write("AU_US_FieldInfo.ini", fieldInfoLines(302)); },
     "AU_US_FieldInfo.ini"},
    {"FieldInfoTwoCommas", [](auto &h) { appendLines(h, "BM_CN_FieldInfo.ini", {"999,a,b"}); },
     "BM_CN_FieldInfo.ini"},
    {"FieldInfoRestWithOneComma",
     [](auto &h) { appendLines(h, "BM_CN_FieldInfo.ini", {"999,a,b,00,_x,_y"}); },
     "BM_CN_FieldInfo.ini"},
    {"FieldInfoEmptyLine",
     [](auto &h) {
       // The line after the empty one is well formed, so the fault can come only from the empty
       // line, which here stands between two rows and not at the end of the file.
       appendLines(h, "AU_CN_FieldInfo.ini", {"", "999,a,b,00,,,"});
     },
     "AU_CN_FieldInfo.ini"},
    {"SimpleMarcWithoutColon",
     [](auto &h) {
       h.write("BM_SimpleMarc.ini", {"[US期刊简编目]", "Field01=200a"});
     },
     "BM_SimpleMarc.ini"},
    {"SimpleMarc61Items", [](auto &h) { h.write("BM_SimpleMarc.ini", simpleMarcSection(61)); }, ""},
    {"SimpleMarc62Items", [](auto &h) { h.write("BM_SimpleMarc.ini", simpleMarcSection(62)); },
     "BM_SimpleMarc.ini"},
    {"SimpleMarcMissing", [](auto &h) { QFile::remove(h.file("BM_SimpleMarc.ini")); }, ""},
    {"FixField21Definitions", [](auto &h) { h.write("BM_CN_FixField.ini", fixFile(21, 1, 1, 1)); },
     ""},
    {"FixField22Definitions", [](auto &h) { h.write("BM_CN_FixField.ini", fixFile(22, 1, 1, 1)); },
     "BM_CN_FixField.ini"},
    {"FixField13Designators", [](auto &h) { h.write("BM_CN_FixField.ini", fixFile(1, 13, 1, 1)); },
     ""},
    {"FixField14Designators", [](auto &h) { h.write("BM_CN_FixField.ini", fixFile(1, 14, 1, 1)); },
     "BM_CN_FixField.ini"},
    {"FixField23Positions", [](auto &h) { h.write("AU_CN_FixField.ini", fixFile(1, 1, 23, 1)); },
     ""},
    {"FixField24Positions", [](auto &h) { h.write("AU_CN_FixField.ini", fixFile(1, 1, 24, 1)); },
     "AU_CN_FixField.ini"},
    {"FixField101Entries", [](auto &h) { h.write("AU_US_FixField.ini", fixFile(1, 1, 1, 101)); },
     ""},
    {"FixField102Entries", [](auto &h) { h.write("AU_US_FixField.ini", fixFile(1, 1, 1, 102)); },
     "AU_US_FixField.ini"},
    {"FixFieldNoSubField",
     [](auto &h) {
       // The definition is listed and has a title, so the absent SubField entry alone makes the
       // step fail.
       h.write("BM_CN_FixField.ini", {"[FixField]", "Field01=100", "[100]", "WindowTitle=t"});
     },
     "BM_CN_FixField.ini"},
    {"FixFieldPositionOneComma",
     [](auto &h) { h.write("BM_CN_FixField.ini", withPosition("Field01=pos,1")); },
     "BM_CN_FixField.ini"},
    {"FixFieldLengthNotANumber",
     [](auto &h) { h.write("BM_CN_FixField.ini", withPosition("Field01=pos,x,L")); },
     "BM_CN_FixField.ini"},
    {"FixFieldEntryWithoutComma",
     [](auto &h) { h.write("BM_CN_FixField.ini", fixFile(1, 1, 1, 0) << "Entry1=a"); },
     "BM_CN_FixField.ini"},
    {"FixFieldFileMissing", [](auto &h) { QFile::remove(h.file("BM_CN_FixField.ini")); }, ""},
    {"Us008FileMissing", [](auto &h) { QFile::remove(h.file("BM_US_008_FixField.ini")); },
     "BM_US_008_FixField.ini"},
    {"AuSearchPathWithoutColon",
     [](auto &h) {
       h.write("BM_MarcIDX.ini", {QString::fromUtf8("[AU 使用检索途径]"), "001=x"});
     },
     "BM_MarcIDX.ini"},
    {"DupStrategyWithoutColon",
     [](auto &h) {
       h.write("BM_MarcIDX.ini", {QString::fromUtf8("[查重策略]"), "001=x"});
     },
     "BM_MarcIDX.ini"},
    {"AutoFieldWithoutDash",
     [](auto &h) {
       h.write("BM_AutoField.ini", {"[BASE]", "MaxNum=2", "[US AUTHORITY]", "001=100a"});
     },
     "BM_AutoField.ini"},
    {"OptionalFilesMissing",
     [](auto &h) {
       for (const char *f :
            {"BM_MarcIDX.ini", "BM_AutoField.ini", "BM_AU_Control.ini", "Paper_CN.ini"})
         QFile::remove(h.file(f));
     },
     ""},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CataParamFault, testing::ValuesIn(kFaults),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CataParamFieldInfo, LinesAsTheLoaderReadsThem) {
  CataParamHome home;
  home.write("t.ini", {u8("20,题名,二名,10,,,"), u8("200,题名,,11,1a,_b,a11题名,b01x"),
                       u8("700,名称,,01,,,a10款目要素,,b"), "001,id,,10"});
  // Fills the table of format 2 alone, without a full load; the row order is the line order of the
  // file.
  ASSERT_EQ(intReadFieldInfoFile(2, home.file("t.ini")), 0);
  ASSERT_EQ(g_intFieldInfoCount[2], 4);
  const auto &r = g_arrFieldInfo[2];
  // A tag of two characters is padded with a blank to three.
  EXPECT_EQ(r[0].strTag, "20 ");
  EXPECT_EQ(r[0].strName2, u8("二名"));
  EXPECT_EQ(r[0].strMandatory + r[0].strRepeatable, "10");
  EXPECT_EQ(r[0].intSubFieldCount, 0);
  EXPECT_EQ(r[1].strInd1 + "|" + r[1].strInd2, "1a|_b");
  // The last entry lacks its comma and is lost.
  ASSERT_EQ(r[1].intSubFieldCount, 1);
  // An entry splits by position: the first character is the code, the next two are the flags and
  // the rest is the name, so "a11题名" gives a, 1, 1 and 题名.
  EXPECT_EQ(r[1].arrSubField[0].strCode + r[1].arrSubField[0].strMandatory +
                r[1].arrSubField[0].strRepeatable + r[1].arrSubField[0].strName,
            u8("a11题名"));
  // An empty entry still counts, with empty members.
  ASSERT_EQ(r[2].intSubFieldCount, 2);
  // In "a10款目要素,,b" the two commas in a row make the empty second entry, while the closing "b" has
  // no comma and is dropped.
  EXPECT_TRUE(r[2].arrSubField[1].strCode.isEmpty());
  EXPECT_EQ(r[3].strTag, "001");
  EXPECT_TRUE(r[3].strInd1.isEmpty());
  EXPECT_EQ(intFindFieldInfo(2, "700"), 2);
  EXPECT_EQ(intFindFieldInfo(2, "701"), -1);
}

TEST(CataParamFieldInfo, ReadsBackAFileTheFieldRuleWindowWrote) {
  CataParamHome home;
  // The full load first puts more than 40 rows into format 0, so the five-row read that follows
  // has old rows to clear.
  ASSERT_EQ(intInitCataParam(0), 0);
  const QString written = fixture("cataparam/BM_CN_FieldInfo.ini");
  ASSERT_EQ(intReadFieldInfoFile(0, written), 0);
  ASSERT_EQ(g_intFieldInfoCount[0], 5);
  QStringList got;
  for (int i = 0; i < g_intFieldInfoCount[0]; ++i) {
    const typFieldInfo &f = g_arrFieldInfo[0][i];
    QString line = f.strTag + "," + f.strName + "," + f.strName2 + "," + f.strMandatory +
                   f.strRepeatable + "," + f.strInd1 + "," + f.strInd2 + ",";
    // Each subfield is written with a comma after it, including the last, since the reader drops
    // an entry that lacks one.
    for (const typSubFieldInfo &s : f.arrSubField)
      line += s.strCode + s.strMandatory + s.strRepeatable + s.strName + ",";
    got << line;
  }
  QFile f(written);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(got, gbk::decode(f.readAll()).split("\r\n", Qt::SkipEmptyParts));
  // The rows after the new count are empty again.
  EXPECT_TRUE(g_arrFieldInfo[0][5].strTag.isEmpty());
  EXPECT_EQ(intFindFieldInfo(0, "690"), -1);
}

// The delimiter code is read through the settings registry: a 16-bit
// integer, default 31; a code of 0 or below shows the delimiter itself.
TEST(CataParamShipped, DelimiterCodeFollowsTheSettingsRegistry) {
  CataParamHome home;
  const struct {
    const char *stored;
    // A short, like the stored code: 40000 is above its maximum of 32767 and would wrap to -25536,
    // where the default 31 is expected.
    short expected;
  } cases[] = {
      {"36", 36},    {" 36 ", 36}, {"", 31},   {"x", 31},
      {"0", 31},     {"-5", 31},   {"2.5", 2},  // half to even, as every integer setting
      {"40000", 31},                            // beyond 16 bits: not wrapped to a negative code
  };
  for (const auto &c : cases) {
    orvelt::saveSetting("Settings", "BM_SUBID_REP", c.stored);
    // The setting takes effect only at a load, so each value needs one; mode 1 reads it too and
    // skips the authority formats.
    ASSERT_EQ(intInitCataParam(1), 0);
    EXPECT_EQ(g_intSubIdRep, c.expected) << c.stored;
  }
  orvelt::saveSetting("Settings", "BM_SUBID_REP", "");
}
