// The location choosers without widgets: what they offer for a business,
// their trees, the choice they hand back and the search of their list.
#include "common/locationlist.h"

#include <gtest/gtest.h>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/session.h"
#include "common/u8.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "tables.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using orvelt::test::table;
using orvelt::test::TestDatabase;

namespace {

// A negative result from LIB_DB_Execute fails the test with the statement and g_strErrText in the
// message. ASSERT_GE leaves only this helper, so the calling test body goes on to its next line.
void exec(const QString &sql) {
  ASSERT_GE(LIB_DB_Execute(sql), 0) << sql.toStdString() << g_strErrText.toStdString();
}

// Takes field 0 of the rows as they stand, without sorting, so a comparison with the result checks
// the order of the codes as well as which codes are there.
QStringList codes(const typSelectResult &r) {
  QStringList out;
  for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(0, i);
  return out;
}

class LocaChooserDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp, or in a helper it calls, makes the framework skip the test body,
    // so no case runs against a half-filled database.
    ASSERT_TRUE(db.ok());
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = "W1";
    // A location out of use, one whose code holds an apostrophe; the
    // worker's own order of cataloguing; circulation's order.
    exec(u8("INSERT INTO location_lst (location, location_name, location_property, loca_use, "
            "group_id, branch_id) VALUES ('X1', '图书分馆', '1', '0', '01', '01')"));
    exec(u8("INSERT INTO location_lst (location, location_name, location_property, loca_use, "
            "group_id, branch_id) VALUES ('O''B', '图书馆特藏', '04', '1', '01', '01')"));
    exec("INSERT INTO location_sort VALUES (1, 'X1', 7)");
    exec("INSERT INTO location_sort VALUES (1, 'O''B', 8)");
    // The worker's numbers put 01003 before X1, yet the list expected for business 1 has X1 first:
    // the offer is sorted by name, and these rows decide only which locations are in it.
    exec("INSERT INTO location_sort_wkr VALUES ('W1', 1, '01003', 1)");
    exec("INSERT INTO location_sort_wkr VALUES ('W1', 1, 'X1', 2)");
    exec("INSERT INTO location_sort_wkr VALUES ('W2', 1, '01001', 1)");
    exec("INSERT INTO location_sort VALUES (3, '99999', 1)");
    exec("INSERT INTO location_sort VALUES (3, '01004', 2)");
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  }
  TestDatabase db{GetParam()};
};

// By name (the code sets the order of equal names): 东区分馆 02001,
// 中文图书借阅室 01001, 中文图书阅览室 01002, 图书分馆 X1, 图书馆特藏 O'B,
// 基藏书库 01005, 外文图书阅览室 01003, 期刊阅览室 01004, 系统管理 99999.
TEST_P(LocaChooserDb, TheQueryOffersWhatTheBusinessAllows) {
  // Business 1 expects eight locations; the multiple chooser drops X1, whose loca_use is 0, which
  // leaves seven. Businesses 7 and -1 expect all nine, and -1 keeps X1 even in the multiple
  // chooser.
  const struct {
    const char *operType;
    bool wkrLoca;
    bool multiple;
    QStringList expected;
  } cases[] = {
      {"1", false, false, {"02001", "01001", "01002", "X1", "O'B", "01005", "01003", "01004"}},
      // Only the multiple chooser leaves out a location not in use.
      {"1", false, true, {"02001", "01001", "01002", "O'B", "01005", "01003", "01004"}},
      {"7", false, false,
       {"02001", "01001", "01002", "X1", "O'B", "01005", "01003", "01004", "99999"}},
      {"-1", false, true,
       {"02001", "01001", "01002", "X1", "O'B", "01005", "01003", "01004", "99999"}},
      {"1", true, false, {"X1", "01003"}},
      {"1", true, true, {"01003"}},
      {"0", true, false, {}},
      {"3", true, false, {"01004", "99999"}},
      {"3", false, true, {"01004", "99999"}},
      {"2", false, false, {"02001", "01001"}},
      // Typed by nobody: no number counts as business 0, which has no order.
      {"1') OR ('1'='1", false, false, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.operType) + (c.wkrLoca ? " worker" : "") +
                 (c.multiple ? " multiple" : ""));
    orvelt::LocaChooserData data;
    ASSERT_EQ(orvelt::intLoadLocaChooserData(c.operType, c.wkrLoca, c.multiple, data), 0)
        << g_strErrText.toStdString();
    EXPECT_EQ(codes(data.arrLoca), c.expected);
    EXPECT_EQ(data.arrLoca.intFieldCount, 5);
    EXPECT_EQ(codes(data.arrLocaGroup), (QStringList{"01", "02"}));
    EXPECT_EQ(codes(data.arrCampus), (QStringList{"1", "2", "3", "9"}));
    EXPECT_EQ(codes(data.arrBranch), (QStringList{"01", "02"}));
  }
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_P(LocaChooserDb, TheFirstFailedReadIsReportedAndTheRestStayEmpty) {
  exec("DROP TABLE campus");
  orvelt::LocaChooserData data;
  // Groups are read before the campuses and branches after them: the two groups are kept, while
  // the branches stay at 0 rows although their table still exists.
  EXPECT_EQ(orvelt::intLoadLocaChooserData("1", false, true, data), -1);
  EXPECT_EQ(data.arrLoca.lngRecordCount, 7);
  EXPECT_EQ(data.arrLocaGroup.lngRecordCount, 2);
  EXPECT_EQ(data.arrCampus.lngRecordCount, 0);
  EXPECT_EQ(data.arrBranch.lngRecordCount, 0);
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  // The location query failing leaves everything empty.
  ScriptedPrompter::instance().clear();
  exec("DROP TABLE location_sort");
  // The data object still holds the 7 locations and 2 groups of the first call, so the zeros below
  // also show that a call drops old results even when its first query fails.
  EXPECT_EQ(orvelt::intLoadLocaChooserData("1", false, false, data), -1);
  EXPECT_EQ(data.arrLoca.lngRecordCount, 0);
  EXPECT_EQ(data.arrLocaGroup.lngRecordCount, 0);
  EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, LocaChooserDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// --- Without a database -----------------------------------------------------

orvelt::LocaChooserData smallLibrary() {
  orvelt::LocaChooserData d;
  // Rows for the edge cases: group G9 of Q9 is not among the groups, 01 has property 04, which is
  // no campus code here, and the last code contains quotes of its own, so '05' and 05 must not be
  // mistaken for each other.
  d.arrLoca = table({"location", "location_name", "group_id", "location_property", "branch_id"},
                    {{"05", "阅览室", "G1", "1", "B1"},
                     {"01", "借阅室", "G1", "04", "B1"},
                     {"Q9", "书库", "G9", "2", "B2"},
                     {"'05'", "怪码", "G2", "2", "B2"}});
  d.arrLocaGroup = table({"group_id", "group_name"}, {{"G1", "总馆"}, {"G2", "分馆"}});
  d.arrCampus = table({"campus_code", "campus_name"}, {{"1", "本部"}, {"2", "东区"}});
  d.arrBranch = table({"branch_id", "branch_name"}, {{"B1", "一馆"}, {"B2", "二馆"}});
  return d;
}

// Writes a node as key<parent text image, then + if expanded and x if checked: "L05<TG1 阅览室 real
// x" is location 05 under group G1, checked. The root's parent is empty. One arg call fills all
// the markers at once, so a percent sign inside a text is not filled again.
QStringList shape(const QVector<orvelt::LocaTreeNode> &nodes) {
  QStringList out;
  for (const auto &n : nodes)
    out << QStringLiteral("%1<%2 %3 %4%5%6")
               .arg(n.key, n.parent, n.text, n.image, n.expanded ? QStringLiteral(" +") : "",
                    n.checked ? QStringLiteral(" x") : "");
  return out;
}

TEST(LocaTree, EachGroupingAsTheChooserBuildsIt) {
  const auto d = smallLibrary();
  // The quotes around each item are taken off, which gives 05 and Q9. Q9 then counts as checked
  // without having a node in the first tree.
  const QSet<QString> checked = orvelt::setLocaListCodes("'05','Q9'");
  EXPECT_EQ(checked, (QSet<QString>{"05", "Q9"}));
  // Groups: the one not in use is no node, nor are its locations; an
  // incoming code is checked by its exact code only.
  EXPECT_EQ(shape(orvelt::arrLocaTree(d, orvelt::kGroupByGroup, true, u8("图书馆"), checked)),
            (QStringList{u8("R< 图书馆 head +"), u8("TG1<R 总馆 virtual +"),
                         u8("TG2<R 分馆 virtual +"), u8("L05<TG1 阅览室 real x"),
                         u8("L01<TG1 借阅室 real"), u8("L'05'<TG2 怪码 real")}));
  // Campuses, multiple: property 04 under 赠送交换, never checked.
  EXPECT_EQ(shape(orvelt::arrLocaTree(d, orvelt::kGroupByCampus, true, "R", {"01", "05"})),
            (QStringList{"R< R head +", u8("T1<R 本部 virtual +"), u8("T2<R 东区 virtual +"),
                         u8("T04<R 赠送交换 virtual"), u8("L05<T1 阅览室 real x"),
                         u8("L01<T04 借阅室 real"), u8("LQ9<T2 书库 real"),
                         u8("L'05'<T2 怪码 real")}));
  // The single chooser has no gift node: 04 matches no campus.
  EXPECT_EQ(shape(orvelt::arrLocaTree(d, orvelt::kGroupByCampus, false, "R", {"05"})),
            (QStringList{"R< R head +", u8("T1<R 本部 virtual +"), u8("T2<R 东区 virtual +"),
                         u8("L05<T1 阅览室 real"), u8("LQ9<T2 书库 real"),
                         u8("L'05'<T2 怪码 real")}));
  // The root, branches B1 and B2 and four locations make 7: Q9 has a known branch though its group
  // is unknown, and the multiple flag adds no gift node in this grouping.
  EXPECT_EQ(shape(orvelt::arrLocaTree(d, orvelt::kGroupByBranch, true, "R", checked)).size(), 7);
}

TEST(LocaTree, TakenKeysAndMissingParentsAreLeftOut) {
  auto d = smallLibrary();
  // A campus 04 takes the gift node's key; its locations join that node.
  d.arrCampus = table({"campus_code", "campus_name"}, {{"04", "赠校区"}, {"1", "本部"}});
  // Both rows would have the key LA. The first wins and the second is dropped, though its campus 1
  // has a node. T04 likewise keeps the campus's text and expanded state instead of the gift
  // node's.
  d.arrLoca = table({"location", "location_name", "group_id", "location_property", "branch_id"},
                    {{"A", "甲", "G1", "04", "B1"}, {"A", "甲二", "G1", "1", "B1"}});
  EXPECT_EQ(shape(orvelt::arrLocaTree(d, orvelt::kGroupByCampus, true, "R", {})),
            (QStringList{"R< R head +", u8("T04<R 赠校区 virtual +"), u8("T1<R 本部 virtual +"),
                         u8("LA<T04 甲 real")}));
}

TEST(LocaTree, TheChoiceFollowsTheListOrderWithCodesQuoted) {
  const auto d = smallLibrary();
  // Checked out of order, one location without a node.
  const QHash<QString, bool> nodes{{"'05'", true}, {"05", true}, {"01", false}};
  const orvelt::LocaChoice c = orvelt::collectCheckedLoca(d.arrLoca, nodes);
  // The rows run 05, 01, Q9, '05'. 01 is unchecked and Q9 is not in the hash, so both drop out. In
  // the code '05' each quote is doubled and the whole is then wrapped in quotes, which gives
  // '''05'''; parsing the list below undoes this.
  EXPECT_EQ(c.strLocaList, "'05','''05'''");
  EXPECT_EQ(c.strLocaListName, u8("阅览室,怪码"));
  EXPECT_EQ(orvelt::arrParseLocaList(c.strLocaList), (QStringList{"05", "'05'"}));
  const orvelt::LocaChoice none = orvelt::collectCheckedLoca(d.arrLoca, {});
  EXPECT_TRUE(none.strLocaList.isEmpty());
  EXPECT_TRUE(none.strLocaListName.isEmpty());
}

TEST(LocaSearch, PrefixesOfTheNameOrOfTheInitials) {
  const struct {
    const char *typed;
    bool byInitials;
    const char *cell;
    bool shown;
  } cases[] = {
      {"TSG", true, "tsgtc", true},      {" tsg ", true, "tsfg", false},
      {"图书", false, "图书馆特藏", true}, {"图书", false, "中文图书借阅室", false},
      {" 图书 ", false, "图书分馆", true}, {"", false, "x", true},
      {"", false, "", false},            {"  ", true, "", false},
      {"Tsg", false, "tsgtc", false},
  };
  for (const auto &c : cases) {
    // Text typed for a name is trimmed but keeps its case, so Tsg does not find tsgtc. Initials
    // are lower-cased, so TSG does.
    const QString text = orvelt::strLocaSearchText(u8(c.typed), c.byInitials);
    // The cell must begin with the text: 图书 in the middle of 中文图书借阅室 does not count. An empty text
    // shows a filled cell, but an empty cell stays hidden even then.
    EXPECT_EQ(orvelt::blnLocaCellShown(u8(c.cell), text), c.shown) << c.typed << " " << c.cell;
  }
}

}  // namespace
