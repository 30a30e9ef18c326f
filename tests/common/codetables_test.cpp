/*
 * Checks the code-table lookups in three ways: on tables that intLoadBaseCodes fills from a test
 * database, on small tables built by hand, and on fixed lists that need no table. The loaded
 * tables live in globals such as g_arrDocType, and the lookups read those same globals, so a test
 * must load or assign them before it asks. As the globals outlast a test, the tests of a failing
 * load first overwrite the ones they judge by.
 */
#include "common/codetables.h"

#include <gtest/gtest.h>

#include "common/db.h"
#include "common/u8.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "tables.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using orvelt::test::table;
using orvelt::test::TestDatabase;

namespace {

// Collects one field down all records as text, in record order, so that a single comparison checks
// the contents, the order and the count together.
QStringList column(const typSelectResult &t, int field) {
  QStringList out;
  for (int r = 0; r < t.lngRecordCount; ++r) out << t.text(field, r);
  return out;
}

// GoogleTest builds a new fixture for each test, so each one constructs its own TestDatabase
// before SetUp runs. The prompter is one shared instance and is cleared here, or a question from
// an earlier test would count in this one.
class CodeTablesDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { ScriptedPrompter::instance().clear(); }
  TestDatabase db{GetParam()};
};

TEST_P(CodeTablesDb, LoadsTheSeededTablesWithTheirFilters) {
  ASSERT_EQ(intLoadBaseCodes(), 0);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());

  // Only codes in use, in key order; the disabled "99" is left out.
  EXPECT_EQ(column(g_arrCircType, 0), (QStringList{"00", "11", "12", "21", "31", "41"}));
  EXPECT_EQ(column(g_arrDocType, 0), (QStringList{"11", "12", "21", "22", "31"}));
  // Field 1 is compared here, not field 0. "11" stands in it twice and "41" comes before "21", so
  // this pins the table's own row order.
  EXPECT_EQ(column(g_arrCircTypeSort, 1), (QStringList{"11", "12", "41", "11", "21"}));
  EXPECT_EQ(column(g_arrDepartmentUsed, 0), (QStringList{"01", "02", "03"}));
  EXPECT_EQ(g_arrDepartment.lngRecordCount, 4);
  EXPECT_EQ(g_arrLocation.lngRecordCount, 7);
  EXPECT_EQ(g_arrCircRule.intFieldCount, 37);
  EXPECT_EQ(g_arrReaderType.intFieldCount, 15);
  EXPECT_EQ(column(g_arrRuleComp, 0), (QStringList{"3", "2", "1"}));
  EXPECT_EQ(g_arrStatTemplate.lngRecordCount, 1);  // distinct

  EXPECT_EQ(strLocationName("01001"), u8("中文图书借阅室"));
  EXPECT_EQ(strLocationShortName("01001"), u8("中借"));
  EXPECT_EQ(strLocationShortName("01004"), u8("期刊阅览室"));  // no short name
  EXPECT_EQ(strClsSchemeMarcField("1"), "690a");
  EXPECT_EQ(intDocTypeProp("21"), 2);
  // The index is the position in the list above: "00", "11", "12" gives 2. An absent code gives 0,
  // which is also the index of "00", so the caller cannot tell the two apart.
  EXPECT_EQ(intCircTypeIndex("12"), 2);
  EXPECT_EQ(intCircTypeIndex("99"), 0);
  EXPECT_EQ(strClsSchemeName("9"), "9");  // not in use
}

TEST_P(CodeTablesDb, AFailedSelectStopsTheLoadAndIsReported) {
  // Without cls_group the load breaks off midway. The sentinel and the emptied sort table show on
  // which side of the break each table is loaded.
  ASSERT_GE(LIB_DB_Execute("DROP TABLE cls_group"), 0);
  const typSelectResult before = table({"doc_type_code"}, {{"sentinel"}});
  g_arrDocType = before;
  g_arrCircTypeSort = {};

  EXPECT_EQ(intLoadBaseCodes(), -1);
  EXPECT_FALSE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_EQ(g_arrCircTypeSort.lngRecordCount, 5);  // loaded before the failure
  EXPECT_EQ(g_arrDocType.text(0, 0), "sentinel");  // not reached
}

TEST_P(CodeTablesDb, AFailingStatTemplateDoesNotStopTheLoad) {
  ASSERT_GE(LIB_DB_Execute("DROP TABLE stat_template"), 0);
  // Emptied first, so the four records found below can only come from this load.
  g_arrDepartment = {};
  EXPECT_EQ(intLoadBaseCodes(), 0);
  EXPECT_EQ(g_arrDepartment.lngRecordCount, 4);
  LIB_DB_ClearError();
}

INSTANTIATE_TEST_SUITE_P(Backends, CodeTablesDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

TEST(CodeTables, LookUpsAnswerTheFirstMatchOrTheirAbsentValue) {
  g_arrLocation =
      table({"location", "location_name", "location_property", "short_loca_name"},
            {{"A1", "甲馆", "1", ""}, {"B2", "乙馆", "1", "乙"}, {"A1", "重复", "1", "重"}});
  g_arrClsScheme = table({"cls_id", "cls_name", "marc_field"}, {{"1", "中图法", "690a"}});
  g_arrCircType = table({"circ_type_code", "circ_type_name"}, {{"00", "普通"}, {"11", "中文"}});
  g_arrDocType =
      table({"doc_type_code", "doc_type_name", "doc_type_prop"},
            {{"a", "甲", "2.5"}, {"b", "乙", "3.5"}, {"c", "丙", "1.6x"}, {"d", "丁", ""}});

  struct Case {
    QString got, want;
  };
  // The lookups run while this array is built, so the tables above must already be assigned; the
  // loop only compares.
  const Case cases[] = {
      {strLocationName("A1"), u8("甲馆")},  // first of duplicate keys
      {strLocationName("a1"), "a1"},        // case-sensitive
      {strLocationName("ZZ"), "ZZ"},
      {strLocationShortName("A1"), u8("甲馆")},
      {strLocationShortName("B2"), u8("乙")},
      {strLocationShortName("ZZ"), "ZZ"},
      {strClsSchemeName("1"), u8("中图法")},
      {strClsSchemeMarcField("1"), "690a"},
      {strClsSchemeMarcField("7"), ""},
      {strClsSchemeMarcField(QVariant()), ""},
      {strDocTypeName("x"), "x"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want);

  EXPECT_EQ(intCircTypeIndex("11"), 1);
  EXPECT_EQ(intCircTypeIndex("77"), 0);
  EXPECT_EQ(intClsSchemeIndex("1"), 0);
  EXPECT_EQ(intClsSchemeIndex("2"), -1);
  EXPECT_EQ(intDocTypeIndex("d"), 3);
  EXPECT_EQ(intDocTypeIndex("e"), -1);
  // Halves go to the even neighbour.
  EXPECT_EQ(intDocTypeProp("a"), 2);
  // 3.5 goes up to 4 where 2.5 went down to 2. "1.6x" below counts by its leading number, 1.6, and
  // gives 2; an empty property and an unknown code both give 0.
  EXPECT_EQ(intDocTypeProp("b"), 4);
  EXPECT_EQ(intDocTypeProp("c"), 2);
  EXPECT_EQ(intDocTypeProp("d"), 0);
  EXPECT_EQ(intDocTypeProp("e"), 0);
  EXPECT_EQ(intArrayIndex(typSelectResult{}, "x"), -1);
}

// A column holds its type at index 1 and its records from index 2, so the key column is turned
// into integers by hand. "010" then equals 10 and finds record 1, while "7a" and "" are no numbers
// and match nothing.
TEST(CodeTables, NumericKeyCellsCompareAsNumbers) {
  typSelectResult t = table({"no", "name"}, {{"7", "seven"}, {"10", "ten"}});
  t.arrCell[0][1] = DbTypeInteger;
  t.arrCell[0][2] = 7;
  t.arrCell[0][3] = 10;
  EXPECT_EQ(intArrayIndex(t, "10"), 1);
  EXPECT_EQ(intArrayIndex(t, "010"), 1);
  EXPECT_EQ(intArrayIndex(t, 7), 0);
  EXPECT_EQ(intArrayIndex(t, "7a"), -1);
  EXPECT_EQ(intArrayIndex(t, ""), -1);
}

TEST(CodeTables, FixedCodeLists) {
  struct Case {
    QString got, want;
  };
  // Case matters: "C" is "CN", yet "CN规范" goes back to "c". An unknown code gives an empty text in
  // these lists, except for the lend state, which gives the code itself.
  const Case cases[] = {
      {strMarcTypeName("C"), "CN"},
      {strMarcTypeName("N"), "CN"},
      {strMarcTypeName("u"), u8("US规范")},
      {strMarcTypeName("x"), ""},
      {strMarcTypeCode(u8("CN规范")), "c"},
      {strMarcTypeCode("us"), ""},
      {strMarcStatusName("3"), u8("已编")},
      {strMarcStatusName("5"), ""},
      {strItemStatusName("3A"), u8("下架装订")},
      {strItemStatusName("3a"), ""},
      {strItemStatusName("46"), u8("分馆藏书")},
      {strItemStatusName("47"), ""},
      {strLendStateName("1"), u8("借出")},
      {strLendStateName("9"), "9"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CodeTables, LeadingNumber) {
  struct Case {
    const char *text;
    double want;
  };
  // Blanks are skipped even between digits, so " 12 3x" gives 123. Reading stops at the second
  // sign of "-5-9" and the second point of "1.2.3", and an exponent without digits is dropped.
  const Case cases[] = {
      {"150.2", 150.2}, {" 12 3x", 123}, {"TP312", 0}, {"-5-9", -5}, {"1e3", 1000},
      {"1e", 1},        {"+.5", 0.5},    {".", 0},     {"", 0},      {"1.2.3", 1.2},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(orvelt::codes::leadingNumber(c.text), c.want) << c.text;
  double v = 0;
  // The whole text must be a number here: "19x" is refused although its leading number is 19.
  // Blanks around it do no harm.
  EXPECT_TRUE(orvelt::codes::isWholeNumber(" 199 ", &v));
  EXPECT_EQ(v, 199);
  EXPECT_FALSE(orvelt::codes::isWholeNumber("19x", &v));
  EXPECT_FALSE(orvelt::codes::isWholeNumber("", &v));
}

}  // namespace
