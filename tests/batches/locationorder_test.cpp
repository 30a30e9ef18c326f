// The location orders without widgets: the lists of both windows, the
// moves, button states and sorts, and the saves on SQLite and PostgreSQL,
// also from two workstations at once.
#include "batches/core/locationorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "batchestest.h"

using namespace batchestest;
using namespace orvelt::batches;

namespace {

// Each entry uses one string for all three fields, so codes() alone tells the entries apart. The
// rows in selected index the flags after the appends and must stay below codes.size(); current -1
// means no current row.
OrderList listOf(const QStringList &codes, const QVector<int> &selected = {}, int current = -1) {
  OrderList l;
  for (const QString &c : codes) l.append({c, c, c});
  for (int i : selected) l.selected[i] = true;
  l.current = current;
  return l;
}

QVector<int> selectedOf(const OrderList &l) {
  QVector<int> out;
  for (int i = 0; i < l.count(); ++i)
    if (l.selected[i]) out << i;
  return out;
}

TEST(LocationOrderMoves, EachMoveAsTheWindowsMakeIt) {
  const QStringList five{"A", "B", "C", "D", "E"};
  {
    // Several selected: they leave in their order, to the end of the other list.
    OrderList from = listOf(five, {1, 3}, 3), to = listOf({"X"});
    // Rows 1 and 3 are B and D: A, C, E stay behind, and B, D go after the X already in the other
    // list.
    EXPECT_TRUE(blnMoveSelected(from, to));
    EXPECT_EQ(from.codes(), (QStringList{"A", "C", "E"}));
    EXPECT_EQ(to.codes(), (QStringList{"X", "B", "D"}));
    // The old current row, 3, would point past the three entries left, so it is reset, and the
    // moved entries arrive unselected.
    EXPECT_EQ(from.current, -1);
    EXPECT_TRUE(selectedOf(to).isEmpty());
    // Row 2 is current but nothing is selected. This move goes by the selection alone, so it
    // refuses.
    OrderList none = listOf(five, {}, 2);
    EXPECT_FALSE(blnMoveSelected(none, to));
  }
  {
    // The counterpart by current row: C leaves row 2. The second call returns false, so the row
    // that slides into C's place is not taken by a repeated call.
    OrderList from = listOf(five, {2}, 2), to;
    EXPECT_TRUE(blnMoveCurrent(from, to));
    EXPECT_EQ(from.codes(), (QStringList{"A", "B", "D", "E"}));
    EXPECT_EQ(to.codes(), QStringList{"C"});
    EXPECT_FALSE(blnMoveCurrent(from, to));
  }
  // A case gives the starting row, the expected return value, the order afterwards and the row
  // that should then be current. A refused move returns false and leaves order and row as they
  // were. The up and down moves take a second argument and so need a lambda; first and last fit
  // the function type directly.
  const struct {
    const char *what;
    std::function<bool(OrderList &)> move;
    int current;
    bool moved;
    QStringList order;
    int nowCurrent;
  } cases[] = {
      {"up", [](OrderList &l) { return blnMoveUp(l, true); }, 2, true, {"A", "C", "B", "D", "E"}, 1},
      {"up first", [](OrderList &l) { return blnMoveUp(l, true); }, 0, false, five, 0},
      {"up none", [](OrderList &l) { return blnMoveUp(l, true); }, -1, false, five, -1},
      {"down", [](OrderList &l) { return blnMoveDown(l, true); }, 1, true, {"A", "C", "B", "D", "E"}, 2},
      {"down last", [](OrderList &l) { return blnMoveDown(l, true); }, 4, false, five, 4},
      {"first", blnMoveFirst, 3, true, {"D", "A", "B", "C", "E"}, 0},
      {"first first", blnMoveFirst, 0, false, five, 0},
      {"last", blnMoveLast, 1, true, {"A", "C", "D", "E", "B"}, 4},
      {"last none", blnMoveLast, -1, false, five, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The starting row is also the only selected one, or nothing is selected for -1, so the last
    // check can tell whether the selection travelled with the entry.
    OrderList l = listOf(five, c.current >= 0 ? QVector<int>{c.current} : QVector<int>{}, c.current);
    EXPECT_EQ(c.move(l), c.moved);
    EXPECT_EQ(l.codes(), c.order);
    EXPECT_EQ(l.current, c.nowCurrent);
    // The selection follows the entry.
    EXPECT_EQ(selectedOf(l), c.nowCurrent >= 0 ? QVector<int>{c.nowCurrent} : QVector<int>{});
  }
}

// Without a current row everything is off, and with two rows selected only del is on. Otherwise
// the row decides: row 0 turns first and up off, the last row turns down and last off. A single
// entry is treated as row 0, so down and last stay on. A current row with no selection gets the
// same buttons as a selected one.
TEST(LocationOrderMoves, TheUsedListsButtons) {
  const struct {
    int count;
    int current;
    QVector<int> selected;
    UsedButtons buttons;  // del, first, up, down, last
  } cases[] = {
      {3, -1, {}, {false, false, false, false, false}},
      {3, 0, {0}, {true, false, false, true, true}},
      {1, 0, {0}, {true, false, false, true, true}},
      {3, 2, {2}, {true, true, true, false, false}},
      {3, 1, {1}, {true, true, true, true, true}},
      {3, 1, {0, 1}, {true, false, false, false, false}},
      {3, 2, {}, {true, true, true, false, false}},
  };
  for (const auto &c : cases) {
    QStringList codes;
    for (int i = 0; i < c.count; ++i) codes << QString::number(i);
    EXPECT_TRUE(usedListButtons(listOf(codes, c.selected, c.current)) == c.buttons)
        << c.count << " " << c.current << " " << c.selected.size();
  }
}

// 02001 and 01001 share a name, which makes the order of equal keys visible. Descending by name
// still gives 02001 before 01001, so it is a stable sort with the comparison turned round;
// reversing the ascending result would swap the two.
TEST(LocationOrderMoves, SortsByCodeAndByChineseNameKeepEqualKeysInOrder) {
  OrderList l;
  l.append({"02001", u8("中文图书借阅室"), "a"});
  l.append({"01005", u8("基藏书库"), "b"});
  l.append({"A0", u8("东区分馆"), "c"});
  l.append({"01001", u8("中文图书借阅室"), "d"});
  // Set beforehand so that the checks after the sort show both the selection and the current row
  // being dropped, not carried along with 01005.
  l.selected[1] = true;
  l.current = 1;
  subSortEntries(l, SortKey::Name, true);
  EXPECT_EQ(l.codes(), (QStringList{"A0", "01005", "02001", "01001"}));
  EXPECT_TRUE(selectedOf(l).isEmpty());
  EXPECT_EQ(l.current, -1);
  subSortEntries(l, SortKey::Name, false);
  EXPECT_EQ(l.codes(), (QStringList{"02001", "01001", "01005", "A0"}));
  // Codes compare as text: digits come before letters, so A0 ends up after 02001.
  subSortEntries(l, SortKey::Code, true);
  EXPECT_EQ(l.codes(), (QStringList{"01001", "01005", "02001", "A0"}));
  subSortEntries(l, SortKey::Code, false);
  EXPECT_EQ(l.codes(), (QStringList{"A0", "02001", "01005", "01001"}));
  OrderList empty;
  subSortEntries(empty, SortKey::Code, true);
  EXPECT_EQ(empty.count(), 0);

  // The second argument is the direction the button offers next: false gives tag 1 and the
  // descending picture and tip, true gives tag 0 and the ascending ones.
  const SortButtonFace next = sortButtonFace(SortKey::Code, false);
  EXPECT_EQ(next.tag, "1");
  EXPECT_EQ(next.picture, "SortCodeDesc");
  EXPECT_EQ(next.toolTip, u8("按馆藏地代码降序排列"));
  const SortButtonFace name = sortButtonFace(SortKey::Name, true);
  EXPECT_EQ(name.tag, "0");
  EXPECT_EQ(name.picture, "SortNameAsc");
  EXPECT_EQ(name.toolTip, u8("按馆藏地名称升序排列"));
}

// The code is padded to five characters and followed by a space: GONE has four, hence two spaces
// before the name. Longer codes are not cut and get the single space. A code without a name shows
// itself in the name's place.
TEST_P(OrderDb, EntriesKeepTheirCodeAndShowTheName) {
  const struct {
    const char *code, *text;
  } cases[] = {{"01001", "01001 中文图书借阅室"},
               {"GONE", "GONE  GONE"},
               {"ABCDEF", "ABCDEF ABCDEF"},
               {"ABCDEFGHIJ", "ABCDEFGHIJ ABCDEFGHIJ"}};
  for (const auto &c : cases) {
    const LocaEntry e = locaEntry(u8(c.code));
    EXPECT_EQ(e.code, u8(c.code));
    EXPECT_EQ(e.text, u8(c.text));
  }
  // The order matters, because a text's position is its oper_type counted from 0: 1 is
  // cataloguing, the business most of these tests use.
  EXPECT_EQ(businessTexts(), (QStringList{u8("采访"), u8("编目"), u8("典藏"), u8("流通"),
                                          u8("期刊")}));
}

TEST_P(OrderDb, TheListsOfBothWindows) {
  // The same object goes through every load below, so the checks also show that a load replaces
  // both lists and does not add to them.
  OrderLists l;
  ASSERT_EQ(intLoadLocationSortWkr(1, l), 0);
  // GONE is no longer the business's: not shown.
  EXPECT_EQ(l.used.codes(), (QStringList{"01002", "01005"}));
  EXPECT_EQ(l.unused.codes(), (QStringList{"01001", "01003", "01004", "02001"}));
  EXPECT_EQ(l.used.entries[0].text, u8("01002 中文图书阅览室"));
  // With this parameter at 1 the worker's window loses entries from both lists: 01005 from the
  // used one, and 01003, 01004 and 02001 from the unused one.
  setParameter47("1");
  ASSERT_EQ(intLoadLocationSortWkr(1, l), 0);
  EXPECT_EQ(l.used.codes(), QStringList{"01002"});
  EXPECT_EQ(l.unused.codes(), QStringList{"01001"});
  // The all-workers window: the business's order beside every other location.
  ASSERT_EQ(intLoadLocationSort(1, l), 0);
  // The parameter is still 1 here, yet all six locations of the business are listed, so it does
  // not narrow this window.
  EXPECT_EQ(l.used.codes(), (QStringList{"01005", "01001", "01002", "01003", "01004", "02001"}));
  EXPECT_EQ(l.unused.codes(), QStringList{"99999"});
  ASSERT_EQ(intLoadLocationSort(4, l), 0);
  // Business 4 has no stored order, so all seven locations, the six above and 99999, land on the
  // unused side.
  EXPECT_EQ(l.used.count(), 0);
  EXPECT_EQ(l.unused.count(), 7);
  EXPECT_TRUE(shown().isEmpty());
}

TEST_P(OrderDb, FailedReadsOfTheLists) {
  // The other locations unread: reported, the used list filled.
  run("ALTER TABLE location_lst RENAME TO location_lst_gone");
  OrderLists l;
  // -2 marks a half-done load: the used list is valid, the unused one is empty and the user has
  // had one message. -1, further down, means the lists were not touched.
  EXPECT_EQ(intLoadLocationSortWkr(1, l), -2);
  EXPECT_EQ(l.used.codes(), (QStringList{"01002", "01005"}));
  EXPECT_EQ(l.unused.count(), 0);
  EXPECT_EQ(shown().size(), 1);
  // The used list unread: nothing changes, nothing is said.
  ScriptedPrompter::instance().clear();
  run("DROP TABLE location_sort_wkr");
  EXPECT_EQ(intLoadLocationSortWkr(1, l), -1);
  EXPECT_EQ(l.used.codes(), (QStringList{"01002", "01005"}));
  run("DROP TABLE location_sort");
  EXPECT_EQ(intLoadLocationSort(1, l), -1);
  // These are still the worker's codes from the first load, since neither failed read has written
  // to l.
  EXPECT_EQ(l.used.codes(), (QStringList{"01002", "01005"}));
  EXPECT_TRUE(shown().isEmpty());
  LIB_DB_ClearError();
}

TEST_P(OrderDb, AWorkersSaveStoresTheListWholeAndRefillsTheLocations) {
  EXPECT_EQ(userLocations(), (QStringList{"01002", "01005"}));
  // A code longer than the list's layout is stored as it is.
  ASSERT_EQ(intSaveLocationSortWkr(1, {"01004", "01001", "ABCDEFGHIJ"}), 0);
  // Sequences are numbered from 0 in list order. The delete before the inserts must be limited to
  // this worker, or W2's row would be gone.
  EXPECT_EQ(workerOrder(), (QStringList{"01004|0", "01001|1", "ABCDEFGHIJ|2"}));
  EXPECT_EQ(workerOrder("W2"), QStringList{"01001|1"});
  // The other windows' lists follow at once.
  EXPECT_EQ(userLocations(), (QStringList{"01004", "01001"}));
  // An empty list is a valid save: it removes W1's rows and leaves the worker with no locations,
  // without falling back to the business's order.
  ASSERT_EQ(intSaveLocationSortWkr(1, {}), 0);
  EXPECT_TRUE(workerOrder().isEmpty());
  EXPECT_EQ(workerOrder("W2"), QStringList{"01001|1"});
  EXPECT_TRUE(userLocations().isEmpty());
  EXPECT_TRUE(shown().isEmpty());
}

TEST_P(OrderDb, ASaveFailingAtItsThirdInsertLeavesTheStoredOrder) {
  refuseInserts(GetParam(), "location_sort_wkr", "location", "01003");
  const QStringList before = workerOrder();
  // 01003 is third of four, so the old rows are already deleted and two new ones inserted when the
  // refusal comes. Only a rollback of the whole save brings the stored order back, and the list in
  // memory must not be refilled either.
  EXPECT_EQ(intSaveLocationSortWkr(1, {"01004", "01001", "01003", "02001"}), -1);
  EXPECT_EQ(shown().size(), 1);
  EXPECT_EQ(workerOrder(), before);
  EXPECT_EQ(userLocations(), (QStringList{"01002", "01005"}));
  // The next save goes through.
  ASSERT_EQ(intSaveLocationSortWkr(1, {"01004"}), 0);
  EXPECT_EQ(workerOrder(), QStringList{"01004|0"});
}

TEST_P(OrderDb, TheAllWorkersSaveNeedsItsRightAndRefillsAsLogin) {
  const QStringList before = rows("SELECT location FROM location_sort WHERE oper_type = 2");
  EXPECT_EQ(intSaveLocationSort(2, {"01003"}), -2);
  ASSERT_EQ(shown().size(), 1);
  EXPECT_TRUE(shown()[0].contains("1004"));
  EXPECT_EQ(rows("SELECT location FROM location_sort WHERE oper_type = 2"), before);
  grantRights({"1004"});
  ASSERT_EQ(intLoadUserLocation(-1), 0);
  ASSERT_EQ(intSaveLocationSort(2, {"01003", "01001"}), 0);
  EXPECT_EQ(rows("SELECT location, sequence FROM location_sort WHERE oper_type = 2 ORDER BY "
                 "sequence"),
            (QStringList{"01003|0", "01001|1"}));
  EXPECT_EQ(rows("SELECT count(*) FROM location_sort WHERE oper_type = 1"), QStringList{"6"});
  // The worker's list as login reads it: cataloguing, the worker's order.
  EXPECT_EQ(userLocations(), (QStringList{"01002", "01005"}));
}

// --- Two workstations -------------------------------------------------------

// The other workstation: a process of this test binary, registered only when
// ORVELT_LOCATION_WORKSTATION names its job (tab-separated: data source,
// result file, the codes to save joined by ","). It saves worker W1's order
// of cataloguing and holds just before the commit until this one waits.
const char kJobVar[] = "ORVELT_LOCATION_WORKSTATION";

// Holds the other workstation's transaction open until the competing save is blocked. PostgreSQL
// shows this as a lock not granted; any such lock on the server counts. SQLite has no such view,
// so a fixed second has to do. After 20 seconds, or if the probe cannot connect, it returns anyway
// and the save goes on.
void untilSomeoneWaits() {
  if (LIB_DB_Connection()->backend() != orvelt::db::Backend::PostgreSQL) {
    QThread::msleep(1000);
    return;
  }
  orvelt::db::Error e;
  // A connection of its own, because the program's connection is in the middle of the save being
  // held.
  auto probe = orvelt::db::Connection::open(g_strDbName, g_strDbUser, g_strDbPassword, &e);
  QElapsedTimer t;
  t.start();
  while (probe && t.elapsed() < 20000) {
    orvelt::db::Rows rows;
    if (probe->query(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted"), rows) &&
        !rows.rows.isEmpty() && rows.rows[0][0].toInt() > 0)
      return;
    QThread::msleep(20);
  }
}

class Workstation : public testing::Test {
  void TestBody() override {
    const QStringList job = qEnvironmentVariable(kJobVar).split(u'\t');
    ASSERT_EQ(job.size(), 3);
    ASSERT_EQ(intReadEnvironment(), 0);
    // Set after intReadEnvironment so that the job's data source replaces whatever that call read.
    // The messages and base codes are loaded from the database and need the connection first.
    g_strDbName = job[0];
    g_strDbUser.clear();
    g_strDbPassword.clear();
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    g_strWorkerNo = QStringLiteral("W1");
    QFile out(job[1]);
    // Unbuffered, because the parent process polls this file for "ready" while the save is still
    // held; a buffered line would not reach it in time.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // The hook runs inside the save below, so the file gets "ready" first and the result
    // afterwards. It refers to out, which lives until the save has returned.
    locationOrderBeforeCommit() = [&out] {
      out.write("ready\n");
      untilSomeoneWaits();
    };
    const int result = intSaveLocationSortWkr(1, job[2].split(u','));
    out.write(QByteArray::number(result) + '\n');
    LIB_DB_Disconnect();
  }
};

// Runs during static initialization, before main starts the tests, so the test is known in time
// for the filter. In an ordinary run the variable is empty and nothing is registered.
const bool kWorkstationRegistered = [] {
  if (qEnvironmentVariableIsEmpty(kJobVar)) return false;
  testing::RegisterTest("LocationWorkstation", "Save", nullptr, nullptr, __FILE__, __LINE__,
                        []() -> testing::Test * { return new Workstation; });
  return true;
}();

TEST_P(OrderDb, TwoWorkstationsSavingOneOrderStoreOneListWhole) {
  QTemporaryDir dir;
  const QString result = dir.filePath("other.txt");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kJobVar),
             QStringList{db.dsn(), result, QStringLiteral("01003,01004")}.join(u'\t'));
  p.setProcessEnvironment(env);
  // Merged so that readAll in the failure messages below includes what the child wrote to stderr.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--gtest_filter=LocationWorkstation.Save")});
  ASSERT_TRUE(p.waitForStarted(10000));
  // Opens the file afresh on each call, since the child is still adding to it. Until the child has
  // created it, the result is an empty list.
  const auto lines = [&] {
    QFile f(result);
    return f.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
               : QStringList();
  };
  QElapsedTimer t;
  t.start();
  while (!lines().contains("ready") && t.elapsed() < 60000) QThread::msleep(10);
  ASSERT_TRUE(lines().contains("ready")) << p.readAll().toStdString();
  // This save comes second: it waits for the other and then stands alone.
  EXPECT_EQ(intSaveLocationSortWkr(1, {"02001", "01001"}), 0) << shown().join('|').toStdString();
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
  EXPECT_EQ(lines(), (QStringList{"ready", "0"}));
  // Only the second save's codes remain, numbered from 0. Rows of 01003 or 01004 would mean that
  // the two saves had mixed.
  EXPECT_EQ(workerOrder(), (QStringList{"02001|0", "01001|1"}));
}

// Runs every OrderDb test once per backend; the LocationOrderMoves tests need no database and run
// once.
INSTANTIATE_TEST_SUITE_P(Backends, OrderDb, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
