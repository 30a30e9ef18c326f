// Search paths, duplicate-check strategies, automatic fields, authority
// control lists and the journal-article map, read from small files.

#include "common/u8.h"
#include "marc/searchpath.h"
#include "common/db.h"
#include "marc/cataparam.h"
#include "marc/paperfieldmap.h"

#include "cataparam_fixture.h"

using namespace orvelt::test;

TEST(SearchPaths, NameCodeAndOperatorPosition) {
  CataParamHome home;
  // Numbered keys are read in sequence, so the gap at 005 ends the list and 006 is ignored. Within
  // a value, colons separate name, code and width: "a:b:2c:d" gives a, b and 2, while a missing
  // code or width becomes empty or 0.
  home.write("BM_MarcIDX.ini",
             {u8("[使用检索途径]"), u8("001=题名:02:1"), u8("002=责任者:03"), "003=x",
              "004=a:b:2c:d", "006=not read", u8("[AU 使用检索途径]"), u8("001=标目:02"),
              u8("[查重策略]"), u8("001=题名:02"), "002=x:y:z"});
  ASSERT_EQ(intInitCataParam(0), 0);
  struct Row {
    QString name, code;
    int width;
  };
  const Row expected[] = {
      {u8("题名"), "02", 1}, {u8("责任者"), "03", 0}, {"x", "", 0}, {"a", "b", 2}};
  ASSERT_EQ(g_intSearchPathCount, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_arrSearchPath[i].strName, expected[i].name) << i;
    EXPECT_EQ(g_arrSearchPath[i].strCode, expected[i].code) << i;
    EXPECT_EQ(g_arrSearchPath[i].intWidth, expected[i].width) << i;
  }
  ASSERT_EQ(g_intAuSearchPathCount, 1);
  EXPECT_EQ(g_arrAuSearchPath[0].strCode, "02");
  ASSERT_EQ(g_intDupStrategyCount, 2);
  // A strategy is cut at its first colon only, so "x:y:z" keeps "y:z" as its code, unlike a search
  // path.
  EXPECT_EQ(g_arrDupStrategy[1].strName + "|" + g_arrDupStrategy[1].strCode, "x|y:z");
  // The list has one entry more than there are strategies, all of them empty after loading.
  EXPECT_EQ(g_arrDupStrategyUse, QStringList(3));
}

TEST(AutoFields, MaxNumBoundsTheRules) {
  struct Case {
    const char *maxNum;
    int rules;
  };
  // Five rules are written each time. MaxNum 3 cuts them to three, an empty value allows none, and
  // 9 ends at the fifth because no sixth exists.
  for (const Case &c : {Case{"3", 3}, Case{"", 0}, Case{"9", 5}}) {
    CataParamHome home;
    QStringList l{"[BASE]", QString("MaxNum=") + c.maxNum, "[CN MARC]"};
    // Each %1 takes the same digit, so k = 1 writes "001=111a->  411 ". The loader must split this
    // into 111a, > and 411, without the blanks.
    for (int k = 1; k <= 5; ++k) l << QString("00%1=%1%1%1a->  41%1 ").arg(k);
    home.write("BM_AutoField.ini", l);
    ASSERT_EQ(intInitCataParam(0), 0);
    int n = 0;
    while (n < g_arrAutoField[0].size() && !g_arrAutoField[0][n].strTarget.isEmpty()) ++n;
    EXPECT_EQ(n, c.rules) << c.maxNum;
    // The array is sized from MaxNum, not from the rules found: 4, 1 and 10 entries. The entries
    // left over have an empty strTarget, which the loop above takes as the end.
    EXPECT_EQ(g_arrAutoField[0].size(), QString(c.maxNum).toInt() + 1) << c.maxNum;
    if (n) {
      const typAutoFieldRule &r = g_arrAutoField[0][0];
      EXPECT_EQ(r.strSource + "|" + r.strKind + "|" + r.strTarget, "111a|>|411");
      EXPECT_EQ(r.intChosen, 0);
    }
  }
}

TEST(AuControl, NameListFollowedByTheAuthorityList) {
  CataParamHome home;
  home.write("BM_AU_Control.ini", {"[CN MARC]", "NAME= 606a,607a, ", "AUNAME= 701a,702a, ",
                                   "[US MARC]", "AUNAME=100a,"});
  ASSERT_EQ(intInitCataParam(0), 0);
  // The AUNAME fields are appended to the NAME fields in strCtlFields and also kept alone in
  // strAuFields. Without NAME, as in the US section, the authority fields make up the whole list.
  EXPECT_EQ(g_arrAuControl[0].strCtlFields, "606a,607a,701a,702a,");
  EXPECT_EQ(g_arrAuControl[0].strAuFields, "701a,702a,");
  EXPECT_EQ(g_arrAuControl[1].strCtlFields, "100a,");
}

TEST(PaperFieldMap, LinesUpToTheFirstEmptyOne) {
  CataParamHome home;
  // The empty line ends the map, so 690a is not loaded. Only the first two bars separate fields,
  // which leaves "著|x" whole as a suffix, and a line without bars has an empty key.
  home.write("Paper_CN.ini",
             {u8("200a|title|"), u8("200f|author|著|x"), "610a", "", "690a|classno|"});
  EXPECT_EQ(intLoadPaperFieldMap(), 0);
  ASSERT_EQ(g_typPaperFieldMap.size(), 3);
  EXPECT_EQ(g_typPaperFieldMap[1].strSpec + "," + g_typPaperFieldMap[1].strKey + "," +
                g_typPaperFieldMap[1].strSuffix,
            u8("200f,author,著|x"));
  EXPECT_EQ(g_typPaperFieldMap[2].strSpec, "610a");
  EXPECT_TRUE(g_typPaperFieldMap[2].strKey.isEmpty());

  // A missing map does not fail the loader; its status reaches the shared result.
  QFile::remove(home.file("Paper_CN.ini"));
  EXPECT_EQ(intInitCataParam(0), 0);
  EXPECT_EQ(g_intDbRet, -1);
  // A missing file leaves one entry, so an empty table is not the sign of a failed load.
  EXPECT_EQ(g_typPaperFieldMap.size(), 1);
}
