// The save's stamps from the database server's date, the logged-in worker
// and the institution code, on SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "editorfixture.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using namespace editortest;
using namespace orvelt::editor;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

// Saves a grid over a real test database, once for each backend in the suite, and checks which
// server values reach the record. SetUp opens the database, changes parameter 14 and only then
// loads the parameters into the globals, so a load moved above the UPDATE would miss the test's
// institution code. One test saves with the server there, the other after closing it. TearDown
// closes the database and empties the globals, as they outlive the fixture and would leak into
// later tests.
class ServerStamps : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    // The value is a list with two entries; the save below puts just the first, 654321, into 801
    // $b.
    ASSERT_EQ(LIB_DB_Execute("UPDATE sys_comm_para SET sys_para_value = '654321,9999999999' "
                             "WHERE sys_para_code = '14'"),
              0);
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    g_strWorkerNo = "0007";
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    db.reset();
    g_arrMsg = {};
    g_arrSysPara = {};
    g_arrPath.clear();
    g_strWorkerNo.clear();
  }
  orvelt::test::TempHome home;
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

// Finds the first field with the tag and returns its data without the span's last character, the
// field's end mark. A missing tag gives an empty string, so a comparison fails instead of
// crashing.
QString fieldOf(const typMarcRecord &r, const QString &tag) {
  for (int i = 0; i < r.intFieldCount; ++i) {
    if (r.arrDir[i].strTag != tag) continue;
    qsizetype s = 0, len = 0;
    EXPECT_TRUE(blnMarcFieldSpan(r, i, &s, &len));
    return r.strData.mid(s, len - 1).replace(QChar(MarcSubfieldDelim), u'$');
  }
  return {};
}

}  // namespace

TEST_P(ServerStamps, ASaveIsStampedFromTheServer) {
  EditorValues host;
  EditorGrid g(host);
  host.strCaption = "【MARC】新编记录-图书";
  typMarcRecord rec = marctest::record({{"100", "  $a20010101d2001"}, {"200", "1 $aT"}});
  host.record = &rec;
  g.subRecordToGrid(rec);
  const QString today = varGetSysValue(1).toString();
  ASSERT_EQ(today.size(), 10);
  ASSERT_EQ(g.intGridToRecord(rec, 0), 0) << strMarcLastError().toStdString();
  const QString ymd = QString(today).remove(u'-');
  EXPECT_EQ(rec.strCataDate, today);
  EXPECT_EQ(rec.strCataOper, "0007");
  // Hours and minutes are left open because the clock runs, but seconds and tenths must be zero:
  // 2024-03-05 at 09:07 gives 20240305090700.0.
  EXPECT_TRUE(QRegularExpression("^" + ymd + "\\d{4}00\\.0$").match(fieldOf(rec, "005")).hasMatch())
      << fieldOf(rec, "005").toStdString();
  // Just the eight date digits after $a are replaced; the rest, d2001, must survive.
  EXPECT_EQ(fieldOf(rec, "100"), "  $a" + ymd + "d2001");
  EXPECT_EQ(fieldOf(rec, "801"), " 0$aCN$b654321$c" + ymd);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_P(ServerStamps, NoServerNoStamps) {
  EditorValues host;
  EditorGrid g(host);
  typMarcRecord rec = marctest::record({{"200", "1 $aT"}});
  host.record = &rec;
  g.subRecordToGrid(rec);
  db.reset();                                                 // the server is gone
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);  // no reconnecting
  const typMarcRecord before = rec;
  EXPECT_EQ(g.intGridToRecord(rec, 0), -1);
  marctest::expectSameFields(rec, before);
  // Heading, leader and field 200: the failed save has added no 005 or 801 row to the grid either.
  EXPECT_EQ(g.rows(), 3);
  const auto &asked = ScriptedPrompter::instance().asked;
  // Must stop the test here, since last() needs a list that is not empty.
  ASSERT_FALSE(asked.isEmpty());
  EXPECT_TRUE(asked.last().request.text.contains("服务器日期"))
      << asked.last().request.text.toStdString();
  // Building only needs no server.
  EXPECT_EQ(g.intGridToRecord(rec, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerStamps,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
