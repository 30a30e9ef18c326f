// The work-space store on SQLite and PostgreSQL: what each worker sees,
// recent against all, the members read once, and the writes whole or not
// at all.

#include "workspacetest.h"

using namespace wstest;
namespace ws = orvelt::workspace;

namespace {

// Each helper joins a load with a check that it returned 0, and the worker is read from
// g_strWorkerNo at the moment of the call. A test can therefore change the logged-in worker or
// LimitDay between two calls and compare the answers.
class WorkSpaceStore : public WorkSpaceTest {
 protected:
  // The tree's rows the logged-in worker sees, by name.
  static QStringList visibleTree(bool recentOnly) {
    QVector<ws::WorkSpaceRow> rows;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns a list.
    EXPECT_EQ(ws::intLoadWorkSpaceRows(recentOnly, rows), 0) << g_strErrText.toStdString();
    QStringList out;
    // The load is not told the worker; blnWorkSpaceVisible decides row by row.
    for (const auto &r : rows)
      if (ws::blnWorkSpaceVisible(r, g_strWorkerNo)) out << r.cata_no;
    return out;
  }
  static QStringList names(const QString &owner, bool recentOnly) {
    QStringList out;
    EXPECT_EQ(ws::intLoadWorkSpaceNames(owner, recentOnly, out), 0) << g_strErrText.toStdString();
    return out;
  }
};

TEST_P(WorkSpaceStore, EachWorkerSeesHisOwnAndTheSharedOnesRecentOrAll) {
  seedThreeWorkers();
  EXPECT_EQ(ws::strWorkSpaceLimitDate(), daysAgo(90));
  // Recent: day -90 in, day -91 out; B's private one never.
  EXPECT_EQ(visibleTree(true), (QStringList{u8("A近"), u8("B共享90")}));
  // The lists compare order too: A近 is seeded before A旧 but comes after it, so rows are expected
  // by name, not as inserted.
  EXPECT_EQ(visibleTree(false), (QStringList{u8("A旧"), u8("A近"), u8("B共享90"), u8("B共享91")}));
  EXPECT_EQ(names(kA, true), QStringList{u8("A近")});
  EXPECT_EQ(names(kA, false), (QStringList{u8("A旧"), u8("A近")}));
  EXPECT_EQ(names(kB, true), QStringList{u8("B共享90")});
  EXPECT_EQ(names(kB, false), (QStringList{u8("B共享90"), u8("B共享91")}));
  // C has a single private work space and A is logged in, so the load succeeds with an empty list.
  EXPECT_TRUE(names(kC, false).isEmpty());
  // B himself sees his private one.
  g_strWorkerNo = kB;
  EXPECT_EQ(names(kB, true), (QStringList{u8("B共享90"), u8("B私")}));
  // The live limit: a shorter one drops day -90 at once.
  orvelt::settings().set(QStringLiteral("LimitDay"), 30);
  // With 30 days, B共享90 is too old, while B私, five days old, stays.
  EXPECT_EQ(names(kB, true), QStringList{u8("B私")});

  // Every owner, also one whose work spaces are all private.
  QStringList owners;
  // Owners are not narrowed by visibility: C is listed although B, now logged in, may see nothing
  // of his.
  ASSERT_EQ(ws::intLoadWorkSpaceOwners(owners), 0);
  EXPECT_EQ(owners, (QStringList{kA, kB, kC}));
}

TEST_P(WorkSpaceStore, OneWorkSpaceAndItsNodeTextWithAndWithoutRemark) {
  seedThreeWorkers();
  struct Case {
    const char *name;
    bool found;
    const char *remark;
    const char *text;
  } cases[] = {
      {"A近", true, "", "A近【创建日期:%1】"},  // NULL
      {"A旧", true, "", "A旧【创建日期:%1】"},  // ''
      {"B共享90", true, "说明文字", "B共享90【创建日期:%1  说明:说明文字】"},
      {"无此工作区", false, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ws::WorkSpaceRow row;
    // Starts as true so that the missing name passes only if the load itself sets it to false; a
    // name not found still returns 0.
    bool found = true;
    ASSERT_EQ(ws::intLoadWorkSpace(u8(c.name), row, &found), 0);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(ws::intWorkSpaceExists(u8(c.name)), c.found ? 1 : 0);
    if (!found) continue;
    EXPECT_EQ(row.remark, u8(c.remark));
    // The %1 in the table takes the row's own date, so the cases hold on whatever day the test
    // runs.
    EXPECT_EQ(ws::strWorkSpaceNodeText(row), u8(c.text).arg(row.create_date));
  }
}

TEST_P(WorkSpaceStore, CreatesChangesAndRefusesBadNamesBeforeAnyStatement) {
  ASSERT_EQ(ws::intCreateChosenWorkSpace(u8("O'Neil的")), 0);
  ASSERT_EQ(ws::intCreateWorkSpace(u8("共享的"), u8("备注"), true), 0);
  // Created by name alone, a work space gets the logged-in worker, today's date and share flag 0.
  // Its unset remark shows as ~, unlike the stored empty one further down.
  EXPECT_EQ(workSpaceRows(), (QStringList{u8("O'Neil的|A01|%1|~|0").arg(daysAgo(0)),
                                          u8("共享的|A01|%1|备注|1").arg(daysAgo(0))}));
  // A duplicate fails on the key, and the reporter names it.
  ASSERT_EQ(ws::intCreateChosenWorkSpace(u8("共享的")), -1);
  LIB_ReportError();
  EXPECT_EQ(shownTexts(), QStringList{u8("工作区名称重复!")});
  // Blank, too long: refused, nothing run.
  for (const QString &bad : {QString(), QStringLiteral("   "), QString(21, u'名')}) {
    EXPECT_EQ(ws::intCreateChosenWorkSpace(bad), ws::kWorkSpaceNameRefused);
    EXPECT_EQ(ws::intCreateWorkSpace(bad, {}, false), ws::kWorkSpaceNameRefused);
    EXPECT_FALSE(ws::strWorkSpaceNameFault(bad).isEmpty());
  }
  EXPECT_TRUE(ws::strWorkSpaceNameFault(QString(20, u'名')).isEmpty());
  // An overlong remark returns the same code as a bad name.
  EXPECT_EQ(ws::intChangeWorkSpace(u8("共享的"), QString(256, u'x'), false),
            ws::kWorkSpaceNameRefused);
  // The remark takes 255 characters; an empty one is stored empty.
  ASSERT_EQ(ws::intChangeWorkSpace(u8("共享的"), QString(255, u'长'), false), 0);
  // length() counts characters on both backends, so 255 is expected although the text is 765 bytes
  // in UTF-8. The change also takes the share flag from 1 to 0.
  EXPECT_EQ(cells(u8("SELECT length(remark), share_flag FROM workspace WHERE cata_no = '共享的'")),
            QStringList{"255|0"});
  ASSERT_EQ(ws::intChangeWorkSpace(u8("O'Neil的"), QString(), true), 0);
  EXPECT_EQ(cells(u8("SELECT remark, share_flag FROM workspace WHERE cata_no = 'O''Neil的'")),
            QStringList{"|1"});
}

TEST_P(WorkSpaceStore, MembersAreReadOnceAndRemovedByNameAndNumber) {
  seedThreeWorkers();
  ASSERT_EQ(ws::intAddWorkSpaceMember(u8("A近"), "0000000001"), 0);
  // Number 0000000001 is already a member; adding it again must succeed, and the read below must
  // still give it once.
  ASSERT_EQ(ws::intAddWorkSpaceMembers(u8("A近"), {"0000000001", "0000000002"}), 0);
  ASSERT_EQ(ws::intAddWorkSpaceMembers(u8("B私"), {"0000000001"}), 0);
  typSelectResult r;
  ASSERT_EQ(LIB_DB_Select(ws::workSpaceMembersQuery(u8("A近")), r), 0);
  QStringList got;
  for (int i = 0; i < r.lngRecordCount; ++i) got << r.text(0, i);
  // Sorted here so that the check does not depend on the order in which the query returns members.
  got.sort();
  EXPECT_EQ(got, (QStringList{"0000000001", "0000000002"}));
  // As the sub-query of an IN condition.
  DbStatement in = DbStatement::sql(u"SELECT count(*) FROM workspace_detl WHERE cata_no=");
  in.text(u8("B私")).append(u" AND marc_rec_no IN (");
  // Appends to the statement already begun, so the caller writes the brackets around it. B私 holds
  // one number that A近 also has, hence the count of 1.
  ws::appendWorkSpaceMembers(in, u8("A近"));
  in.append(u")");
  ASSERT_EQ(LIB_DB_Select(in, r), 0);
  EXPECT_EQ(r.text(0, 0), "1");

  // By query: each record once, on both backends.
  qint64 added = 0;
  ASSERT_EQ(
      ws::intAddWorkSpaceMembersByQuery(
          u8("A旧"),
          [](DbStatement &st) { st.append(u"workspace_detl WHERE cata_no=").text(u8("A近")); },
          &added),
      0)
      << g_strErrText.toStdString();
  EXPECT_EQ(added, 2);
  EXPECT_EQ(count(u8("SELECT count(*) FROM workspace_detl WHERE cata_no = 'A旧'")), 2);

  ASSERT_EQ(ws::intRemoveWorkSpaceMember(u8("A近"), "0000000001"), 0);
  EXPECT_EQ(cells(u8("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = 'A近'")),
            QStringList{"0000000002"});
  // Removal needs both name and number to match: the record leaves A近 but stays in B私 and A旧,
  // which makes 2.
  EXPECT_EQ(count("SELECT count(*) FROM workspace_detl WHERE marc_rec_no = '0000000001'"), 2);
}

TEST_P(WorkSpaceStore, DeleteTakesMembersAndHeadTogetherOrNothing) {
  seedThreeWorkers();
  ASSERT_EQ(ws::intAddWorkSpaceMembers(u8("A近"), {"0000000001", "0000000002"}), 0);
  ASSERT_EQ(ws::intAddWorkSpaceMembers(u8("A旧"), {"0000000001"}), 0);
  const QStringList before = snapshot() + workSpaceRows();
  // The second statement fails: the members stay too.
  fault("DELETE", "workspace");
  // The fault hits the delete of the head row, after the members are gone within the same
  // transaction, so only a rollback can bring back the state in before.
  EXPECT_EQ(ws::intDeleteWorkSpace(u8("A近")), -1);
  EXPECT_FALSE(g_strErrText.isEmpty());
  clearFault();
  EXPECT_EQ(snapshot() + workSpaceRows(), before);
  LIB_DB_ClearError();

  ASSERT_EQ(ws::intDeleteWorkSpace(u8("A近")), 0);
  EXPECT_EQ(ws::intWorkSpaceExists(u8("A近")), 0);
  // Three members were added and two went with A近; the one left is A旧's, though it has the same
  // number as one of those deleted.
  EXPECT_EQ(count("SELECT count(*) FROM workspace_detl"), 1);
  EXPECT_EQ(ws::intWorkSpaceExists(u8("A旧")), 1);
}

// Runs each TEST_P above once per backend, so expectations and hand-written SQL must hold on both.
INSTANTIATE_TEST_SUITE_P(Backends, WorkSpaceStore,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
