// MARC-subfield columns: the designation check of the pop-up and the fill of a
// column over the rows' keys, with a counting loader and with records
// stored on both backends.

#include "reports/core/marccolumns.h"

#include "common/u8.h"
#include "marc/marcload.h"
#include "reportsdb.h"
#include "support/scriptedprompter.h"

using namespace orvelt::reports;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using reportsdb::sf;

namespace {

TEST(MarcColumnSpec, TheChecksAsATable) {
  struct Case {
    const char *cn, *us;
    bool accepted;
  } cases[] = {
      {"200a", "", true},     {"", "245a", true},     {"200a", "245a", true},
      {"", "", false},        {"200A", "", false},    {"20a", "", false},
      {"2a0a", "", false},    {"200a", "2a0a", false}, {"200a", "24", false},
      {"   ", "245a", true},  {"   ", "   ", false},  {" 200a ", "", true},
      {"001a", "", true},     {"0011", "", false},    {"200z", "", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(blnSpecPairAccepted(c.cn, c.us), c.accepted) << c.cn << " / " << c.us;
  EXPECT_EQ(intCheckSubFieldSpec(""), 0);
  EXPECT_EQ(intCheckSubFieldSpec("200a"), 1);
  EXPECT_EQ(intCheckSubFieldSpec("200"), -1);
  // Blanks count as empty for the check but stay in the pair.
  EXPECT_EQ(strSpecPair("  ", "245a"), "  ;245a.");
  QString cn, us;
  subSplitSpecPair("  ;245a.", &cn, &us);
  EXPECT_EQ(cn, "  ");
  EXPECT_EQ(us, "245a");
  subSplitSpecPair("200a;.", &cn, &us);
  EXPECT_EQ(cn, "200a");
  EXPECT_EQ(us, "");
  subSplitMarcTitle(" $200a;245a. ", &cn, &us);
  EXPECT_EQ(cn, "200a");
  EXPECT_EQ(us, "245a");
}

typMarcRecord rec(const QString &type, const reportsdb::Fields &fields) {
  typMarcRecord r;
  r.strMarcType = type;
  r.strLeader = QStringLiteral("00026nam0 2200025   450 ");
  r.strData = QChar(MarcRecordEnd);
  for (const auto &[tag, data] : fields) intAppendField(r, NewFieldEntry(tag, QString(), sf(data)));
  return r;
}

TEST(MarcColumnFill, EachDistinctRecordIsLoadedOnceAndTheRulesHold) {
  QHash<QString, typMarcRecord> store;
  for (int i = 0; i < 10; ++i)
    store.insert(QStringLiteral("N%1").arg(i),
                 rec(i % 2 ? "U" : "C", {{"001", QStringLiteral("ID%1").arg(i)},
                                         {"200", QStringLiteral("1 $aCN%1$aSECOND").arg(i)},
                                         {"245", QStringLiteral("10$a US%1 ").arg(i)}}));
  QStringList asked;
  int calls = 0;
  MarcBatchLoader loader = [&](const QStringList &nos, QHash<QString, typMarcRecord> &out) {
    ++calls;
    asked += nos;
    for (const QString &n : nos)
      if (store.contains(n)) out.insert(n, store[n]);
    return 0;
  };
  QStringList keys;
  for (int r = 0; r < 1000; ++r) keys << QStringLiteral("N%1").arg(r % 10);
  keys << "NONE" << "";
  QStringList cells;
  ASSERT_EQ(intFillMarcColumn(keys, "200a", "245a", &cells, loader), 0);
  EXPECT_EQ(asked.size(), 11);  // ten records and the key that is none
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(cells.size(), keys.size());
  EXPECT_EQ(cells[0], "CN0");  // the first of two $a
  EXPECT_EQ(cells[1], "US1");  // trimmed
  EXPECT_EQ(cells[13], "US3");
  EXPECT_EQ(cells[1000], "");
  EXPECT_EQ(cells[1001], "");

  // An empty US designation leaves the USMARC rows empty; a control field whole.
  ASSERT_EQ(intFillMarcColumn(keys.mid(0, 2), "001a", "", &cells, loader), 0);
  EXPECT_EQ(cells, QStringList({"ID0", ""}));
  // Designations that name nothing read no record.
  asked.clear();
  ASSERT_EQ(intFillMarcColumn(keys, "", "  ", &cells, loader), 0);
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(cells.size(), keys.size());

  // A failed load: the cells of what was read stay, the rest empty.
  MarcBatchLoader failing = [&](const QStringList &nos, QHash<QString, typMarcRecord> &out) {
    out.insert(nos[0], store[nos[0]]);
    return -1;
  };
  EXPECT_EQ(intFillMarcColumn({"N0", "N2"}, "200a", "245a", &cells, failing), -1);
  EXPECT_EQ(cells, QStringList({"CN0", ""}));
}

class MarcColumnDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    reportsdb::prepareSaving();
    ScriptedPrompter::instance().clear();
  }
  orvelt::test::TestDatabase db{GetParam()};
};

TEST_P(MarcColumnDb, RecordsOfBothFormatsFillAsTheirSpecsSay) {
  const QString cn = reportsdb::storeRecord(
      "C", {{"200", u8("1 $a中国图书馆史$a又名$f张明著")}, {"210", u8("  $a北京$d2024")}});
  const QString us = reportsdb::storeRecord("U", {{"245", "10$aLibrary history /$cSmith."}});
  ASSERT_FALSE(cn.isEmpty());
  ASSERT_FALSE(us.isEmpty());
  const QStringList keys{cn, us, "0000099999", cn, "x' OR '1'='1"};
  QStringList cells;
  ASSERT_EQ(intFillMarcColumn(keys, "200a", "245a", &cells), 0);
  EXPECT_EQ(cells, QStringList({u8("中国图书馆史"), "Library history /", "", u8("中国图书馆史"), ""}));
  ASSERT_EQ(intFillMarcColumn(keys.mid(0, 2), "210d", "", &cells), 0);
  EXPECT_EQ(cells, QStringList({"2024", ""}));
  // The same cells as a record read alone gives, by the same rule.
  for (const QString &no : {cn, us}) {
    const typMarcRecord r = GetMarcFromDB(no);
    subResetFieldCursor();
    const QString alone =
        strGetNextSubField(r, intMarcFormat(r) == 0 ? "200a" : "245a").trimmed();
    ASSERT_EQ(intFillMarcColumn({no}, "200a", "245a", &cells), 0);
    EXPECT_EQ(cells.value(0), alone);
  }
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, MarcColumnDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
