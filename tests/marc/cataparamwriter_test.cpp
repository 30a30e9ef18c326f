// The field-rule and simple-cataloguing files written and read back: the
// readers' cases, the readers leaving the tables as they were on a fault,
// the writers' forms and the writers' refusals, which leave the file as
// it was.

#include "marc/cataparam.h"

#include "cataparam_fixture.h"
#include "common/paramfile.h"
#include "common/u8.h"
#include "support/readonlypath.h"

#include <QFile>

#include <functional>

using namespace orvelt::test;
using orvelt::cataparam::ParamFault;

namespace {

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A format's table as lines of its file form, so that two tables compare.
QStringList tableLines(int format) {
  QStringList out;
  for (int i = 0; i < g_intFieldInfoCount[format]; ++i) {
    const typFieldInfo &f = g_arrFieldInfo[format][i];
    out << f.strTag + "," + f.strName + "," + f.strName2 + "," + f.strMandatory +
               f.strRepeatable + "," + f.strInd1 + "," + f.strInd2 + "," +
               strSubFieldItems(f.arrSubField);
  }
  return out;
}

QStringList simpleLines() {
  QStringList out;
  const SimpleMarcLists lists = currentSimpleMarcLists();
  for (int l = 0; l < 4; ++l) {
    out << QString("[%1]").arg(l);
    for (const typSimpleMarcItem &i : lists[l]) out << i.strPrompt + ":" + i.strSpec;
  }
  return out;
}

QVector<typFieldInfo> rowsOf(int format) {
  return g_arrFieldInfo[format].mid(0, g_intFieldInfoCount[format]);
}

}  // namespace

TEST(CataParamReaders, TheReadingRulesOfBothFiles) {
  CataParamHome home;
  home.write("t.ini", {u8("200,题名,,11,1,_,a11正题名,"), u8("200,又一,,00,,,"),
                       "005,v,,01", "010,i,,01,_,_,a01x,b01y,tail"});
  ASSERT_EQ(intReadFieldInfoFile(1, home.file("t.ini")), 0);
  ASSERT_EQ(g_intFieldInfoCount[1], 4);
  const auto &r = g_arrFieldInfo[1];
  // Two rows of one tag are both kept; a lookup takes the first.
  EXPECT_EQ(r[1].strName, u8("又一"));
  EXPECT_EQ(intFindFieldInfo(1, "200"), 0);
  // A line ending after the flags: empty indicator rules, no subfields.
  EXPECT_EQ(r[2].strMandatory + r[2].strRepeatable, "01");
  EXPECT_TRUE(r[2].strInd1.isEmpty() && r[2].strInd2.isEmpty());
  EXPECT_EQ(r[2].intSubFieldCount, 0);
  // Text after the last comma is no subfield.
  ASSERT_EQ(r[3].intSubFieldCount, 2);
  EXPECT_EQ(r[3].arrSubField[1].strCode + r[3].arrSubField[1].strName, "by");

  // A missing entry ends a list: Field01, Field02 and Field04 give two.
  home.write("BM_SimpleMarc.ini", {u8("[CN期刊简编目]"), u8("Field01=刊名:200a"),
                                   "Field02=ISSN:011a", "Field04=x:999a"});
  ASSERT_EQ(intReadSimpleMarcFile(home.file("BM_SimpleMarc.ini")), 0);
  EXPECT_EQ(g_intSimpleMarcCount[2], 2);
  EXPECT_EQ(g_arrSimpleMarc[0][1][1].strPrompt + g_arrSimpleMarc[0][1][1].strSpec, "ISSN011a");
  EXPECT_EQ(g_intSimpleMarcCount[0], 0);
}

// A faulty file fails the loader with its two log lines and leaves the
// tables as they were, as does the editors' reload of it.
TEST(CataParamReaders, AFaultyFileLeavesTheTablesAsTheyWere) {
  struct Case {
    const char *name;
    const char *file;
    std::function<QStringList(const CataParamHome &)> lines;
    const char *faultyEntry;  // the simple list's entry the reader names
  };
  QStringList lines302;
  for (int i = 0; i < 302; ++i) lines302 << QString("%1,n,,00,,,").arg(100 + i);
  QStringList sixtyTwo{u8("[US期刊简编目]")};
  for (int i = 1; i <= 62; ++i) sixtyTwo << QString("Field%1=p:245a").arg(i, 2, 10, QChar('0'));
  const Case cases[] = {
      {"302nd line", "AU_US_FieldInfo.ini", [&](auto &) { return lines302; }, ""},
      {"empty line", "BM_CN_FieldInfo.ini",
       [](auto &h) { return h.read("BM_CN_FieldInfo.ini") << "" << "999,a,b,00,,,"; }, ""},
      {"two commas", "BM_US_FieldInfo.ini",
       [](auto &h) { return h.read("BM_US_FieldInfo.ini") << "999,a,b"; }, ""},
      {"second indicator without its comma", "AU_CN_FieldInfo.ini",
       [](auto &h) { return h.read("AU_CN_FieldInfo.ini") << "999,a,b,00,_,_"; }, ""},
      {"62nd entry", "BM_SimpleMarc.ini", [&](auto &) { return sixtyTwo; },
       "[US期刊简编目] Field62"},
      {"entry without a colon", "BM_SimpleMarc.ini",
       [](auto &) { return QStringList{u8("[US图书简编目]"), "Field01=p:245a", "Field02=245a"}; },
       "[US图书简编目] Field02"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CataParamHome home;
    ASSERT_EQ(intInitCataParam(0), 0);
    QStringList before[4];
    for (int f = 0; f < 4; ++f) before[f] = tableLines(f);
    const QStringList simpleBefore = simpleLines();
    home.write(c.file, c.lines(home));

    EXPECT_EQ(intInitCataParam(0), -1);
    EXPECT_EQ(home.logLines(), paramFaultLines(home.file(c.file)));
    for (int f = 0; f < 4; ++f) EXPECT_EQ(tableLines(f), before[f]) << f;
    EXPECT_EQ(simpleLines(), simpleBefore);

    const bool simple = QString(c.file) == "BM_SimpleMarc.ini";
    QString why;
    if (simple)
      EXPECT_EQ(intReadSimpleMarcFile(home.file(c.file), &why), -1);
    else
      EXPECT_EQ(intReadFieldInfoFile(3, home.file(c.file)), -1);
    EXPECT_EQ(why, u8(c.faultyEntry));
    EXPECT_EQ(tableLines(3), before[3]);
    EXPECT_EQ(simpleLines(), simpleBefore);
  }
}

TEST(CataParamWriters, TheFormsTheReadersReadBack) {
  CataParamHome home;
  ASSERT_EQ(intInitCataParam(0), 0);
  typFieldInfo f;
  f.strTag = "200";
  f.strName = u8("题名");
  f.strMandatory = "1";
  f.strRepeatable = "0";
  f.strInd1 = "1";
  f.strInd2 = "_";
  f.arrSubField = {{"a", "1", "0", u8("正题名")}, {"e", "0", "1", ""}};
  typFieldInfo bare = f;
  bare.strTag = "001";
  bare.strMandatory = "x";  // anything but "1" is no
  bare.arrSubField.clear();
  typFieldInfo blank;
  blank.strTag = "  ";  // no field: left out
  ParamFault fault;
  ASSERT_EQ(intWriteFieldInfoFile(2, {f, blank, bare}, &fault), 0) << fault.text.toStdString();
  EXPECT_EQ(bytesOf(home.file("AU_CN_FieldInfo.ini")),
            gbk::encode(u8("200,题名,,10,1,_,a10正题名,e01,\r\n001,题名,,00,1,_,\r\n")));
  EXPECT_EQ(g_intFieldInfoCount[2], 2);
  EXPECT_EQ(g_arrFieldInfo[2][0].arrSubField[1].strRepeatable, "1");

  // Simple lists: prompts trimmed as the reader trims them, ten entries
  // numbered with two digits, an empty list as its section line.
  SimpleMarcLists lists;
  lists[0] = {{u8(" 题名 \t"), "200a"}};
  for (int i = 1; i <= 10; ++i) lists[3] << typSimpleMarcItem{QString("p%1").arg(i), "245a"};
  ASSERT_EQ(intWriteSimpleMarcFile(lists, &fault), 0) << fault.text.toStdString();
  QString expected = u8("[CN图书简编目]\r\nField01=题名:200a\r\n\r\n[US图书简编目]\r\n\r\n"
                        "[CN期刊简编目]\r\n\r\n[US期刊简编目]\r\n");
  for (int i = 1; i <= 10; ++i) expected += QString("Field%1=p%2:245a\r\n").arg(i, 2, 10, QChar('0')).arg(i);
  EXPECT_EQ(bytesOf(home.file("BM_SimpleMarc.ini")), gbk::encode(expected));
  EXPECT_EQ(g_intSimpleMarcCount[3], 10);
  EXPECT_EQ(g_arrSimpleMarc[0][0][0].strPrompt, u8("题名"));

  // Nothing at all: the four section lines, the first three each followed
  // by an empty line.
  ASSERT_EQ(intWriteSimpleMarcFile({}, &fault), 0);
  EXPECT_EQ(bytesOf(home.file("BM_SimpleMarc.ini")),
            gbk::encode(u8("[CN图书简编目]\r\n\r\n[US图书简编目]\r\n\r\n[CN期刊简编目]\r\n\r\n"
                           "[US期刊简编目]\r\n")));
}

// Each refusal names the row and the column, and leaves the file and the
// table as they were.
TEST(CataParamWriters, RefusalsNameTheRowAndTheColumnAndChangeNothing) {
  struct Case {
    const char *name;
    std::function<void(QVector<typFieldInfo> &, SimpleMarcLists &)> change;
    bool simple;
    int list, row, column, subRow;
    const char *says;  // in the message besides the row
  };
  const Case cases[] = {
      {"comma in a name", [](auto &r, auto &) { r[2].strName += ","; }, false, 0, 3, 2, 0,
       "字段名：含有逗号"},
      {"comma in a description", [](auto &r, auto &) { r[0].strName2 = "a,b"; }, false, 0, 1, 3,
       0, "详细说明：含有逗号"},
      {"comma in an indicator rule", [](auto &r, auto &) { r[4].strInd2 = "_,1"; }, false, 0, 5,
       5, 0, "指示符2：含有逗号"},
      {"comma in a subfield description",
       [](auto &r, auto &) { r[3].arrSubField[1].strName += ","; }, false, 0, 4, 2, 2,
       "第2个子字段 子字段说明：含有逗号"},
      {"line break", [](auto &r, auto &) { r[1].strInd1 = "0\n1"; }, false, 0, 2, 4, 0,
       "指示符1：含有换行符"},
      {"outside GBK", [](auto &r, auto &) { r[6].strName = QString::fromUtf8("题\u20A9名"); },
       false, 0, 7, 2, 0, "字段名：含有GBK编码不能保存的字符“\u20A9”"},
      {"subfield code of two", [](auto &r, auto &) { r[3].arrSubField[0].strCode = "ab"; },
       false, 0, 4, 1, 1, "第1个子字段 标识：必须是一个字符"},
      {"tag 01", [](auto &r, auto &) { r[5].strTag = "01"; }, false, 0, 6, 1, 0,
       "标识：必须是三个字符"},
      {"302nd row",
       [](auto &r, auto &) {
         while (r.size() < 305) r << r[0];
         r[2].strTag = " ";  // a blank row is no field and not counted
       },
       false, 0, 303, 1, 0, "每种格式最多301个字段"},
      {"simple subfield 200", [](auto &, auto &l) { l[1][2].strSpec = "200"; }, true, 1, 3, 2, 0,
       "US图书简编目 第3行 MARC子字段：必须是四个字符"},
      {"62nd entry",
       [](auto &, auto &l) {
         while (l[2].size() < 62) l[2] << l[2][0];
       },
       true, 2, 62, 1, 0, "CN期刊简编目 第62行 MARC子字段提示语：每个列表最多61项"},
      {"colon in a prompt", [](auto &, auto &l) { l[0][0].strPrompt = "a:b"; }, true, 0, 1, 1, 0,
       "MARC子字段提示语：含有冒号"},
      {"empty prompt", [](auto &, auto &l) { l[3][1].strPrompt = " "; }, true, 3, 2, 1, 0,
       "US期刊简编目 第2行 MARC子字段提示语：不能为空"},
      {"past 255 bytes", [](auto &, auto &l) { l[0][3].strPrompt = QString(126, QChar(0x4E2D)); },
       true, 0, 4, 1, 0, "超过255字节"},
      {"a value the reader would unquote",
       [](auto &, auto &l) {
         l[1][0].strPrompt = "'Title";
         l[1][0].strSpec = "245'";
       },
       true, 1, 1, 1, 0, "引号"},
      {"prompt outside GBK", [](auto &, auto &l) { l[0][0].strPrompt = QString::fromUtf8("\u20A9"); },
       true, 0, 1, 1, 0, "含有GBK编码不能保存的字符"},
  };
  CataParamHome home;
  ASSERT_EQ(intInitCataParam(0), 0);
  const QString cn = home.file("BM_CN_FieldInfo.ini"), simple = home.file("BM_SimpleMarc.ini");
  const QByteArray cnBytes = bytesOf(cn), simpleBytes = bytesOf(simple);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QVector<typFieldInfo> rows = rowsOf(0);
    SimpleMarcLists lists = currentSimpleMarcLists();
    c.change(rows, lists);
    const QStringList before = tableLines(0), simpleBefore = simpleLines();
    ParamFault fault;
    if (c.simple)
      EXPECT_EQ(intWriteSimpleMarcFile(lists, &fault), -1);
    else
      EXPECT_EQ(intWriteFieldInfoFile(0, rows, &fault), -1);
    EXPECT_EQ(fault.list, c.list);
    EXPECT_EQ(fault.row, c.row);
    EXPECT_EQ(fault.column, c.column);
    EXPECT_EQ(fault.subRow, c.subRow);
    EXPECT_TRUE(fault.text.startsWith(u8("E"))) << fault.text.toStdString();
    EXPECT_TRUE(fault.text.contains(u8("第") + QString::number(c.row) + u8("行")))
        << fault.text.toStdString();
    EXPECT_TRUE(fault.text.contains(u8(c.says))) << fault.text.toStdString();
    EXPECT_EQ(bytesOf(cn), cnBytes);
    EXPECT_EQ(bytesOf(simple), simpleBytes);
    EXPECT_EQ(tableLines(0), before);
    EXPECT_EQ(simpleLines(), simpleBefore);
  }
}

// A file that cannot be replaced names itself and the reason; the old one
// stays whole.
TEST(CataParamWriters, AFailedWriteNamesTheFileAndKeepsTheOldOne) {
  CataParamHome home;
  ASSERT_EQ(intInitCataParam(0), 0);
  const QString folder = home.folder();
  const QByteArray before = bytesOf(home.file("BM_US_FieldInfo.ini"));
  QVector<typFieldInfo> rows = rowsOf(1);
  rows[0].strName = u8("改");
  ParamFault fault;
  {
    ReadOnlyPath locked(folder);
    EXPECT_EQ(intWriteFieldInfoFile(1, rows, &fault), -1);
    EXPECT_TRUE(fault.text.contains("BM_US_FieldInfo.ini")) << fault.text.toStdString();
    EXPECT_EQ(intWriteSimpleMarcFile(currentSimpleMarcLists(), &fault), -1);
  }
  EXPECT_TRUE(fault.text.contains("BM_SimpleMarc.ini")) << fault.text.toStdString();
  EXPECT_EQ(bytesOf(home.file("BM_US_FieldInfo.ini")), before);
  EXPECT_NE(g_arrFieldInfo[1][0].strName, u8("改"));
}
