// Index groups, display items, title fields, abbreviations and stop words
// loaded from a seeded database on both backends.

#include "marc/marcidxparam.h"

#include "cataparam_fixture.h"
#include "common/db.h"
#include "common/u8.h"
#include "support/testdb.h"

using namespace orvelt::test;

namespace {

// Each test gets its own home and database. The members are built in the order declared and
// destroyed in reverse, so the database is gone before its home.
class MarcIdxParam : public testing::TestWithParam<Backend> {
 protected:
  // A failed ASSERT leaves this helper but not the test that called it, so the test runs on with
  // the seed row unchanged.
  void exec(const char *sql) {
    ASSERT_EQ(LIB_DB_Execute(QString::fromUtf8(sql)), 0) << g_strErrText.toStdString();
  }
  CataParamHome home;  // before the database: it reads orvelt.ini
  TestDatabase db{GetParam()};
};

// A group of nothing but blanks counts as empty, hence the trim.
int filledRows(const QVector<typIdxGroup> &column) {
  int n = 0;
  for (const typIdxGroup &g : column) n += g.strGrp.trimmed().isEmpty() ? 0 : 1;
  return n;
}

}  // namespace

TEST_P(MarcIdxParam, LoadsTheSeedRows) {
  ASSERT_TRUE(db.ok());
  ASSERT_EQ(intInitMarcIdxParam(), 0);
  // The bibliographic display items: 13 read by position, then the
  // publisher and edition of the duplicate check.
  EXPECT_EQ(g_intIdxGroupMax, 15);
  // Each column has one row more than g_intIdxGroupMax: rows 0 to 14 can be filled and row 15 must
  // stay blank.
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(g_arrIdxGroup[f].size(), 16) << f;
    ASSERT_EQ(g_arrDisplayItem[f].size(), 16) << f;
    EXPECT_TRUE(g_arrIdxGroup[f][15].strGrp.trimmed().isEmpty()) << f;
    EXPECT_TRUE(g_arrDisplayItem[f][15].strFields.isEmpty()) << f;
  }
  EXPECT_EQ(filledRows(g_arrIdxGroup[0]), 14);
  // Heading, see and see-also references, class number, control number.
  EXPECT_EQ(filledRows(g_arrIdxGroup[2]), 5);
  EXPECT_EQ(g_arrIdxGroup[2][3].strGrp, "04");
  // Where the field lists are cut to four characters, the test pins the first tag and subfield and
  // leaves the rest of the seeded list open.
  EXPECT_EQ(g_arrIdxGroup[2][3].strFields.left(4), "500a");
  EXPECT_EQ(g_arrIdxGroup[3][2].strFields.left(4), "400a");
  EXPECT_EQ(g_arrIdxGroup[0][1].strGrp, "02");
  EXPECT_EQ(g_arrIdxGroup[0][1].strName, u8("题名"));
  EXPECT_EQ(g_arrIdxGroup[0][1].intStopWord, 1);
  EXPECT_EQ(g_arrIdxGroup[0][4].strFields.left(4), "010a");
  EXPECT_EQ(g_arrIdxGroup[1][4].strFields.left(4), "020a");
  // The rows the display texts read by number.
  struct Item {
    int format, row;
    const char *fields;
  };
  for (const Item &i : {Item{0, 1, "200a"}, Item{0, 4, "010a,011a"}, Item{0, 8, "210c"},
                        Item{0, 10, "210d"}, Item{1, 1, "245a"}, Item{1, 10, "260c,264c"},
                        Item{2, 1, "200a,210a,215a,220a,230a,240a,250a"}, Item{3, 4, "053a,083a"}})
    EXPECT_EQ(g_arrDisplayItem[i.format][i.row].strFields, i.fields) << i.format << " " << i.row;
  EXPECT_EQ(g_arrTitleFieldCN.size(), 9);
  EXPECT_EQ(g_arrTitleFieldCN.first(), "200a");
  // The list closes with an empty entry, so its size is one more than the title fields in it.
  EXPECT_TRUE(g_arrTitleFieldCN.last().isEmpty());
  EXPECT_EQ(g_arrTitleFieldUS.size(), 6);
  EXPECT_EQ(g_strAbbrevPattern[0], "2A11");
  EXPECT_EQ(g_strAbbrevGroups[0].size(), 6);
  // Two entries of three characters each make up the six checked above, so the list holds 02 and
  // 03 and nothing else, in either order.
  EXPECT_TRUE(g_strAbbrevGroups[0].contains("02,") && g_strAbbrevGroups[0].contains("03,"));
  EXPECT_TRUE(g_strStopWord[0].startsWith("A,AN,THE,"));
  EXPECT_TRUE(g_strStopWord[2].contains(u8("《")));
  EXPECT_TRUE(home.logLines().isEmpty());
}

TEST_P(MarcIdxParam, OddRowsAndNoUsAbbreviations) {
  ASSERT_TRUE(db.ok());
  exec(
      "UPDATE marc_idx_para SET marc_idx_grp = '115' WHERE marc_type_id = '2' AND use_type = '0' "
      "AND marc_idx_grp = '06'");
  // The NULL flag must not make the load fail.
  exec(
      "UPDATE marc_idx_para SET marc_idx_grp = '9', stopword_flag = NULL WHERE marc_type_id = '2' "
      "AND use_type = '0' AND marc_idx_grp = '02'");
  exec("DELETE FROM marc_idx_para WHERE use_type = '3'");
  exec("DELETE FROM title_field WHERE marc_type_id = '1'");
  ASSERT_EQ(intInitMarcIdxParam(), 0);
  QStringList groups;
  for (int r = 0; r < 4; ++r)
    groups << g_arrIdxGroup[2][r].strGrp + ":" + QString::number(g_arrIdxGroup[2][r].intStopWord);
  // The groups sort as text. "115" comes out cut to "11" and follows 04, while the row renumbered
  // from 02 to 9 is no longer among the first four.
  EXPECT_EQ(groups, QStringList({"01:0", "03:1", "04:1", "11:0"}));
  EXPECT_TRUE(g_strAbbrevPattern[1].isEmpty());
  EXPECT_TRUE(g_strAbbrevGroups[1].isEmpty());
  // With no title rows left, the closing empty entry still stands: a list of one empty string.
  EXPECT_EQ(g_arrTitleFieldUS, QStringList(1));
}

TEST_P(MarcIdxParam, FewerThanFourStopWordRowsFailWithTheLogLine) {
  ASSERT_TRUE(db.ok());
  exec("DELETE FROM stopword WHERE stopword_type = '4'");
  EXPECT_EQ(intInitMarcIdxParam(), -1);
  // The failure writes exactly one line to the log.
  EXPECT_EQ(home.logLines(),
            QStringList(u8("初始化MARC索引参数出错，请代码管理员检查marc_idx_para数据是否正确。")));
}

TEST_P(MarcIdxParam, AFailedQueryReturnsAtOnce) {
  ASSERT_TRUE(db.ok());
  exec("DROP TABLE title_field");
  EXPECT_EQ(intInitMarcIdxParam(), -1);
  // The database error must still be set after the return, so that the caller can read it.
  EXPECT_NE(g_intErrKind, 0);
  EXPECT_TRUE(g_strAbbrevPattern[0].isEmpty());  // the later steps never ran
}

INSTANTIATE_TEST_SUITE_P(Backends, MarcIdxParam,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
