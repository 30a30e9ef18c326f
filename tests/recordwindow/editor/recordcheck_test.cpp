// The check of a record's grid against a small set of field rules and code
// tables, and of the sample records against the shipped rules.

#include <gtest/gtest.h>

#include <QDir>

#include "checkfixture.h"
#include "common/environment.h"
#include "editorfixture.h"
#include "marc/iso2709.h"
#include "recordwindow/editor/callnofields.h"
#include "support/testenv.h"

using namespace checktest;
using namespace orvelt::editor;

namespace {

// The complete records the cases start from.
const QStringList kCnBase = {"001||0000000001", "005||20240101120000.0", "100|  |$a20240101d2024",
                             u8("200|1 |$a题名$f张三")};
// Counted from 0, the place nyu stands at 15-17 and the language eng at 35-37. The cases cut at
// left(15), mid(18) and left(35), so one blank more or less here would move the codes they
// replace.
const QString kUs008 = "240101s2024    nyu           000 0 eng d";
const QStringList kUsBase = {"001||ocm1", "008||" + kUs008, u8("245|10|$a题名")};

QStringList with(QStringList base, const QStringList &more) {
  return base << more;
}
// The base with its 200 replaced.
QStringList with200(const QString &row) {
  QStringList rows = kCnBase;
  // Index 3 is the 200 in kCnBase; with a row added before it there, another field would be
  // replaced and the record would hold two 200s.
  rows[3] = row;
  return rows;
}
// A USMARC base whose 008 is f.
QStringList us008(const QString &f) {
  QStringList rows = kUsBase;
  rows[1] = "008||" + f;
  return rows;
}

const QString kLangCn =
    u8("a子字段的内容不在语种代码表中,请修改正确或在系统管理中添加新的语种代码");
const QString kCountryCn =
    u8("a子字段的内容不在国家代码表中,请修改正确或在系统管理中添加新的国家代码");
const QString kLangUs = u8("35-37位不在语种代码表中,请修改正确或在系统管理中添加新的语种代码");
const QString kCountryUs = u8("15-17位不在国家代码表中,请修改正确或在系统管理中添加新的国家代码");

// The rows are written as tag, indicators and data split by bars, with $ for the subfield
// delimiter. In code, 0 is a pass, -1 an error in fields or subfields, -2 a wrong ISBN and -3 an
// unknown language or country. With several problems the first of -1, -2, -3 that applies is
// returned, while want still lists all the messages.
struct Case {
  const char *name;
  QString type;
  QStringList rows;
  QStringList want;  // "tag:message"
  int code;
};

// host is declared before grid because members are built in that order and grid is given host in
// its initialiser. gtest builds a new fixture for each test, so none sees another's grid.
class RecordCheck : public testing::Test {
 protected:
  RulesScope rules;
  EditorValues host;
  EditorGrid grid{host};

  CheckResult check(const QString &type, const QStringList &rows) {
    // C and U give formats 0 and 1, anything else 2, so the authority case with its lower-case c
    // runs as format 2; the comparison must stay case-sensitive. The same number then goes to the
    // check.
    host.iMarcFormat = type == "C" ? 0 : type == "U" ? 1 : 2;
    setGrid(grid, rows);
    return checkRecordGrid(grid, type, host.iMarcFormat);
  }
};

TEST_F(RecordCheck, RowsAndCodesFollowTheRules) {
  // The ISBN 7-5000-1234-9 is good: its first nine digits weighted 10 down to 2 add up to 145, and
  // 145 + 9 = 154 is 14 times 11. With 5 or X at the end the sums 150 and 155 do not divide by 11,
  // so both are refused. The order within want matters too: missing fields come first, then the
  // messages of the rows, and the ISBN last, even where the 010 is the first row.
  const Case cases[] = {
      {"only the leader: the first two rules are never missing",
       "C",
       {},
       {u8("100:必备字段不存在"), u8("200:必备字段不存在")},
       -1},
      {"a complete record",
       "C",
       with(kCnBase, {"010|  |$a7-5000-1234-9", "101|0 |$achi", "102|  |$aCN"}),
       {},
       0},
      {"three rows of a tag that is not repeatable",
       "C",
       with(kCnBase, {"100|  |$a2", "100|  |$a3"}),
       {u8("100:该字段不可以重复"), u8("100:该字段不可以重复"), u8("100:该字段不可以重复")},
       -1},
      {"_01 takes a blank", "C", with200(u8("200|  |$a题名")), {}, 0},
      {"_01 takes 0", "C", with200(u8("200|0 |$a题名")), {}, 0},
      {"an empty indicator cell passes", "C", with200(u8("200||$a题名")), {}, 0},
      {"_01 refuses 2", "C", with200(u8("200|2 |$a题名")), {u8("200:第一位指示符不正确")}, -1},
      {"the second indicator",
       "C",
       with200(u8("200| 1|$a题名")),
       {u8("200:第二位指示符不正确")},
       -1},
      {"one indicator is the second one too",
       "C",
       with200(u8("200|1|$a题名")),
       {u8("200:第二位指示符不正确")},
       -1},
      {"one indicator is the first one too",
       "C",
       with(kCnBase, {u8("210|2|$a北京$c出版社")}),
       {u8("210:第一位指示符不正确")},
       -1},
      {"an empty $a before a filled $b",
       "C",
       with200(u8("200|1 |$a$b丛编")),
       {u8("200:a子字段为空")},
       -1},
      {"a trailing delimiter and x",
       "C",
       with200(u8("200|1 |$a题名$x")),
       {u8("200:x子字段为空"), u8("200:x为不应该存在的子字段")},
       -1},
      {"codes compare with their case",
       "C",
       with200(u8("200|1 |$ATi$a题名")),
       {u8("200:A为不应该存在的子字段")},
       -1},
      {"461 embeds other fields: any code",
       "C",
       with(kCnBase, {u8("461| 0|$1200  $a丛书$q附加")}),
       {},
       0},
      {"500 does not",
       "C",
       with(kCnBase, {u8("500|  |$a题名$q附加")}),
       {u8("500:q为不应该存在的子字段")},
       -1},
      {"a mandatory subfield missing",
       "C",
       with200(u8("200|1 |$f张三")),
       {u8("200:必备子字段不存在")},
       -1},
      {"a subfield that is not repeatable twice",
       "C",
       with(kCnBase, {u8("500|  |$a题名$a另一")}),
       {u8("500:不可重复子字段重复")},
       -1},
      {"a tag without a rule", "C", with(kCnBase, {"999|  |$a?"}), {u8("999:不存在该字段")}, -1},
      {"blank data", "C", with(kCnBase, {"300|  |   "}), {u8("300:字段内容为空")}, -1},
      {"data of a field without its delimiter",
       "C",
       with(kCnBase, {u8("300|  |附注")}),
       {u8("300:字段内容开始缺少子字段标识")},
       -1},
      {"a rule whose repeatable flag is no number",
       "C",
       with(kCnBase, {u8("700| 0|$a张三")}),
       {u8("700:字段规则有误：可重复标志“x”不是数字")},
       -1},
      {"an ISBN is the only problem",
       "C",
       with(kCnBase, {"010|  |$a7-5000-1234-5"}),
       {u8("010:ISBN 7-5000-1234-5 存在错误")},
       -2},
      {"every 010 $a, upper-cased and trimmed",
       "C",
       with(kCnBase, {"010|  |$a7-5000-1234-9", "010|  |$a 7-5000-1234-x "}),
       {u8("010:ISBN 7-5000-1234-X 存在错误")},
       -2},
      {"codes of 101 and 102",
       "C",
       with(kCnBase, {"101|0 |$axyz", "102|  |$aXX"}),
       {"101:" + kLangCn, "102:" + kCountryCn},
       -3},
      {"codes compare upper-cased", "C", with(kCnBase, {"101|0 |$aCHI", "102|  |$acn"}), {}, 0},
      {"an error wins over ISBN and codes",
       "C",
       {"010|  |$a7-5000-1234-5", "101|0 |$axyz"},
       {u8("100:必备字段不存在"), u8("200:必备字段不存在"), "101:" + kLangCn,
        u8("010:ISBN 7-5000-1234-5 存在错误")},
       -1},
      {"an ISBN wins over codes",
       "C",
       with(kCnBase, {"010|  |$a7-5000-1234-5", "101|0 |$axyz"}),
       {"101:" + kLangCn, u8("010:ISBN 7-5000-1234-5 存在错误")},
       -2},
      {"a complete USMARC record", "U", with(kUsBase, {"020|  |$a0123456789"}), {}, 0},
      {"a USMARC ISBN goes by 020",
       "U",
       with(kUsBase, {"020|  |$a0123456780"}),
       {u8("020:ISBN 0123456780 存在错误")},
       -2},
      {"blank language positions are a language",
       "U",
       us008(kUs008.left(35) + "    d"),
       {"008:" + kLangUs},
       -3},
      {"an 008 too short for a language", "U", us008(kUs008.left(35)), {}, 0},
      {"enk is UK", "U", us008(kUs008.left(15) + "enk" + kUs008.mid(18)), {}, 0},
      {"cc is CC", "U", us008(kUs008.left(15) + "cc " + kUs008.mid(18)), {"008:" + kCountryUs}, -3},
      {"an authority record: no ISBN, no codes",
       "c",
       {"001||a1", u8("200| 0|$a张三"), "010|  |$a123", "101|  |$axyz"},
       {},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const CheckResult r = check(c.type, c.rows);
    // An ordered comparison: the same messages in another sequence fail. The code is compared
    // apart, since a mixed list does not show which problem decides it.
    EXPECT_EQ(texts(r.arrRows), c.want);
    EXPECT_EQ(r.intCode, c.code);
  }
}

TEST_F(RecordCheck, TheGridIsLeftAsItWas) {
  const QStringList rows = with(kCnBase, {"010|  |$a7-5000-1234-5", "100|  |$a2"});
  host.iMarcFormat = 0;
  setGrid(grid, rows);
  const QStringList before = editortest::allRows(grid);
  checkRecordGrid(grid, "C", 0);
  EXPECT_EQ(editortest::allRows(grid), before);
}

TEST_F(RecordCheck, SubfieldsAreSplitAtTheDisplayDelimiter) {
  // The scope has to be open before setGrid, which turns the $ of the rows into the current
  // display delimiter.
  editortest::DelimiterScope delimiter('!');
  host.iMarcFormat = 0;
  setGrid(grid, with200(u8("200|1 |$a题名$f张三")));
  // Row 5 is the 200: fields start at row 2, so index 3 of the list lands there. If the grid still
  // held $, an empty result below would say nothing about splitting at another delimiter.
  EXPECT_EQ(grid.strGetGridData(5), u8("!a题名!f张三"));
  const CheckResult r = checkRecordGrid(grid, "C", 0);
  EXPECT_TRUE(r.arrRows.isEmpty()) << texts(r.arrRows).join("\n").toStdString();
}

// The last of three letters picks the country: NYU ends in U and gives US, ENK ends in K and gives
// UK. XXB has no such ending and is cut to its first two letters, XX. Codes of two letters or
// fewer, the empty one included, come back unchanged.
TEST(UsPlaceCountry, ThreeLettersByTheLast) {
  const std::pair<const char *, const char *> cases[] = {
      {"NYU", "US"}, {"ONC", "CA"}, {"ENK", "UK"}, {"VRA", "AU"},
      {"XXB", "XX"}, {"CC", "CC"},  {"F", "F"},    {"", ""},
  };
  for (const auto &[place, country] : cases) EXPECT_EQ(strUsPlaceCountry(place), country) << place;
}

// The sample records against the rules shipped in home/: what is missing,
// and the hyphenated ISBN whose check digit
// is wrong; the USMARC sample lacks only two mandatory fields.
TEST(RecordCheckShipped, TheSampleRecords) {
  // The temporary home exists before the environment is read, and that reading has to succeed
  // before value 17 can name the folder of the rule files. The steps are ASSERTs because the later
  // ones mean nothing after a failure.
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  RulesScope scope;
  const QString folder = varGetSysValue(17).toString();
  ASSERT_EQ(intReadFieldInfoFile(0, folder + strFieldInfoFileName(0)), 0);
  ASSERT_EQ(intReadFieldInfoFile(1, folder + strFieldInfoFileName(1)), 0);
  g_arrLanguage = codeTable({"chi", "eng"});
  g_arrCountry = codeTable({"CN", "US"});

  const struct {
    const char *file;
    int format;
    QStringList want;
  } cases[] = {
      {"cnmarc-book.xml",
       0,
       {u8("101:必备字段不存在"), u8("690:必备字段不存在"), u8("801:必备字段不存在"),
        u8("010:ISBN 978-7-5000-1234-5 存在错误")}},
      {"usmarc-book.xml", 1, {u8("040:必备字段不存在"), u8("300:必备字段不存在")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const typMarcRecord rec = editortest::fixtureRecord(c.file, 0);
    EditorValues host;
    host.iMarcFormat = c.format;
    host.record = &rec;
    EditorGrid grid(host);
    grid.subRecordToGrid(rec);
    const CheckResult r = checkRecordGrid(grid, rec.strMarcType, c.format);
    EXPECT_EQ(texts(r.arrRows), c.want);
    // Missing mandatory fields are errors, so -1 is right for both samples, also for the CNMARC
    // one, whose ISBN alone would give -2. That ISBN has the weighted sum 86 and would need the
    // check digit 4, not 5.
    EXPECT_EQ(r.intCode, -1);
  }
}

// The fields the copies write into a record with the shipped parameters
// (call number, class number, union-catalogue stamps, cataloguing source)
// pass the shipped rules: a record with copies can still be saved.
TEST(RecordCheckShipped, TheCallNumberFieldsOfTheCopies) {
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  RulesScope scope;
  const QString folder = varGetSysValue(17).toString();
  ASSERT_EQ(intReadFieldInfoFile(0, folder + strFieldInfoFileName(0)), 0);
  ASSERT_EQ(intReadFieldInfoFile(1, folder + strFieldInfoFileName(1)), 0);
  g_arrLanguage = codeTable({"chi", "eng"});
  g_arrCountry = codeTable({"CN", "US"});
  orvelt::editor::CallNoFieldSettings s;
  s.strParam14 = QStringLiteral("000000,0000000000");  // as a new suite has them
  s.strParam15 = QStringLiteral("1");
  s.strParam18 = QStringLiteral("905d");
  s.strParam19 = QStringLiteral("090a");
  s.strParam20 = QStringLiteral("/");
  s.strIllMode = QStringLiteral("1");
  s.strServerDate = QStringLiteral("2026-12-15");
  // Whatever scheme is asked for, the class number is directed to 690 $a; the chooser below
  // answers with an empty string, so no dialog is needed.
  s.schemeMarcField = [](const QString &) { return QStringLiteral("690a"); };  // 中图法
  s.chooseSubjects = [](const QString &) { return QString(); };
  for (const char *file : {"cnmarc-book.xml", "usmarc-book.xml"}) {
    SCOPED_TRACE(file);
    const typMarcRecord rec = editortest::fixtureRecord(file, 0);
    const int format = QString::fromLatin1(file).startsWith("us") ? 1 : 0;
    EditorValues host;
    host.iMarcFormat = format;
    host.record = &rec;
    EditorGrid grid(host);
    grid.subRecordToGrid(rec);
    // The samples have problems of their own, so the test cannot ask for an empty list. The
    // messages are taken before the call numbers go into this same grid; taken later, they would
    // already include what the write caused.
    const QStringList before = texts(checkRecordGrid(grid, rec.strMarcType, format).arrRows);
    ASSERT_EQ(orvelt::editor::intWriteCallNosToGrid(grid, format ? "U" : "C", "0000000001",
                                                    {{QStringLiteral("TP312/12"), "1"}}, s),
              0);
    QStringList after = texts(checkRecordGrid(grid, rec.strMarcType, format).arrRows);
    // What was missing and is now written goes; nothing new is refused.
    for (const QString &row : after) EXPECT_TRUE(before.contains(row)) << row.toStdString();
  }
}

}  // namespace

// The record templates shipped in home/: each is one ISO 2709 line in GBK,
// named by its MARC kind, holding every mandatory field of the shipped
// rules; its empty subfields are all the check finds, and once they are
// filled in the record passes.
TEST(RecordCheckShipped, TheTemplatesFilledInPass) {
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  RulesScope scope;
  const QString folder = varGetSysValue(17).toString();
  ASSERT_EQ(intReadFieldInfoFile(0, folder + strFieldInfoFileName(0)), 0);
  ASSERT_EQ(intReadFieldInfoFile(1, folder + strFieldInfoFileName(1)), 0);
  g_arrLanguage = codeTable({"chi", "eng"});
  g_arrCountry = codeTable({"CN", "US"});
  const QDir templates(varGetSysValue(19).toString());
  QStringList kinds;
  for (const QFileInfo &file : templates.entryInfoList(QDir::Files)) {
    SCOPED_TRACE(file.fileName().toStdString());
    const QString kind = file.suffix();
    kinds << kind;
    QFile f(file.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.endsWith("\x1d\r\n")) << "one record, one line";
    typMarcRecord rec;
    // Only the CR and LF are cut off; the record terminator 0x1D belongs to ISO 2709 and stays for
    // the parser, which gets the text already decoded from GBK.
    ASSERT_EQ(intParseIso2709(gbk::decode(bytes.chopped(2)), rec), 0)
        << strMarcLastError().toStdString();
    rec.strMarcType = kind.left(1);
    const int format = kind.startsWith(u'U') ? 1 : 0;
    EditorValues host;
    host.iMarcFormat = format;
    host.record = &rec;
    EditorGrid grid(host);
    grid.subRecordToGrid(rec);
    // An unfilled template may be refused for empty subfields only: a missing mandatory field or
    // an unknown subfield gives a message with another ending and fails below.
    const CheckResult empty = checkRecordGrid(grid, rec.strMarcType, format);
    for (const QString &row : texts(empty.arrRows))
      EXPECT_TRUE(row.endsWith(u8("子字段为空"))) << row.toStdString();
    EXPECT_FALSE(empty.arrRows.isEmpty()) << "the cataloguer has something to fill in";
    // Filled in as a cataloguer would: every empty subfield gets a value,
    // the ISBN a good one.
    const QChar d = grid.displayDelimiter();
    for (int r = FirstFieldRow; r < grid.rows(); ++r) {
      const QString tag = grid.varGetGridTag(r);
      QStringList parts = grid.strGetGridData(r).split(d);
      // Part 0 is the text in front of the first delimiter and has no subfield code. A control
      // field without delimiters consists of that part alone and is written back unchanged.
      for (qsizetype i = 1; i < parts.size(); ++i) {
        // A part of one character is a bare code. $a$f splits into an empty part, a and f, and
        // both get a value; a part like a2024 already has one and stays.
        if (parts[i].size() != 1) continue;
        // A plain filler would be refused as an ISBN in 010 $a of CNMARC or 020 $a of USMARC.
        // 9787111544937 is good: weighted 1 and 3 by turns, its first twelve digits add up to 113,
        // and 113 + 7 = 120 divides by 10.
        const bool isbn = parts[i] == u"a" && (tag == u"010" || tag == u"020");
        parts[i] += isbn ? QStringLiteral("9787111544937") : u8("值");
      }
      grid.subSetGridData(r, parts.join(d));
    }
    const CheckResult filled = checkRecordGrid(grid, rec.strMarcType, format);
    EXPECT_EQ(texts(filled.arrRows), QStringList());
    EXPECT_EQ(filled.intCode, 0);
  }
  kinds.sort();
  // With an empty folder the loop above would check nothing and pass, so two kinds are asked for
  // by name.
  EXPECT_TRUE(kinds.contains("C01")) << "a CNMARC book template";
  EXPECT_TRUE(kinds.contains("U02")) << "a USMARC book template";
}
