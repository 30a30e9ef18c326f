// The class-serial and call-number procedures, called as their callers
// write the calls, on SQLite and on PostgreSQL: what they store, what they
// refuse and what the error reporter then shows.

#include <gtest/gtest.h>

#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "platform/dbconnection.h"
#include "suitedb/procedures.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

#include <memory>

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using namespace orvelt;

namespace {

// Checks the class-serial and call-number procedures against a small seeded database, on both
// backends. Most of the behaviour is in kCases, where a row gives a call, its outcome, the message
// shown and the table content afterwards; the Cases test runs each row in a transaction and rolls
// it back. The remaining tests cover what one call on the seed rows cannot show, such as a second
// connection or a second table of copies. Messages pass from LIB_ReportError to the
// ScriptedPrompter, a shared instance that must be cleared before the failure being checked.
class CallNoProcedures : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ScriptedPrompter::instance().clear();
    // The seed rows differ on purpose. Group 01 has a prefix, maximum and suffix while group 02
    // has NULLs; TP3/1 has the values 1 to 6 while TP3/2 has zeros, so lost or mixed-up values are
    // visible. Two copies carry TP3/1 and one carries TP3/2.
    for (const char *sql : {
             "INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000001', '11')",
             "INSERT INTO max_class_serial (grp_code, doc_type_code, cls_id, cls_no, "
             "class_prefix, max_serial, postfix) VALUES ('01', '11', '1', 'TP3', 'X', '0099', 'A')",
             "INSERT INTO max_class_serial (grp_code, doc_type_code, cls_id, cls_no, "
             "max_serial) VALUES ('02', '11', '1', 'TP3', NULL)",
             "INSERT INTO call_no_lst VALUES ('TP3/1', '1', 'A', '11', '0000000001', 1, 2, 3, 4, "
             "5, 6)",
             "INSERT INTO call_no_lst VALUES ('TP3/2', '1', 'A', '11', '0000000001', 0, 0, 0, 0, "
             "0, 0)",
             "INSERT INTO indi_acct (marc_rec_no, prop_no, call_no) VALUES ('0000000001', "
             "'A0001', 'TP3/1')",
             "INSERT INTO indi_acct (marc_rec_no, prop_no, call_no) VALUES ('0000000001', "
             "'A0002', 'TP3/1')",
             "INSERT INTO indi_acct (marc_rec_no, prop_no, call_no) VALUES ('0000000001', "
             "'A0003', 'TP3/2')",
         })
      ASSERT_EQ(LIB_DB_Execute(QString::fromUtf8(sql)), 0) << sql << g_strErrText.toStdString();
  }
  // The messages, parameters and paths are globals that outlive the fixture, so they are emptied
  // to keep one test's settings out of the next.
  void TearDown() override {
    db.reset();
    g_arrMsg = {};
    g_arrSysPara = {};
    g_arrPath.clear();
  }

  // The rows of a query, each its cells joined by "|", a NULL as "~".
  static QStringList rows(const QString &sql) {
    db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(sql, r))
        << LIB_DB_Connection()->lastError().text.toStdString();
    QStringList out;
    for (const auto &row : r.rows) {
      QStringList cells;
      for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("~") : v.toString());
      out << cells.join(QLatin1Char('|'));
    }
    return out;
  }
  // The texts of the prompts recorded since the last clear(), in the order they were asked.
  static QStringList shown() {
    QStringList texts;
    for (const auto &a : ScriptedPrompter::instance().asked) texts << a.request.text;
    return texts;
  }

  test::TempHome home;
  std::unique_ptr<test::TestDatabase> db;
};

const char *const kSerials =
    "SELECT grp_code, cls_no, class_prefix, max_serial, postfix FROM max_class_serial "
    "ORDER BY grp_code, cls_no";
// val1 and val6 stand for all six values: TP3/1 reads 1 and 6, TP3/2 reads 0 and 0.
const char *const kCallNos =
    "SELECT call_no, cls_id, lend_grd, circ_type_code, marc_rec_no, val1, val6 FROM call_no_lst "
    "ORDER BY call_no";
const char *const kCopies = "SELECT prop_no, call_no FROM indi_acct ORDER BY prop_no";

struct Case {
  const char *name;
  const char *call;
  // True expects a return of 0, false expects -1.
  bool ok;
  const char *message;  // shown by the reporter after a failure ("" none checked)
  // The query run after the call, still inside its transaction; expected lists its rows in the
  // query's own order.
  const char *check;
  QStringList expected;
};

// UPDATE01_max_class_serial takes the new prefix, the maximum as read, the new maximum and the new
// suffix, with the group last. From '','0099','0100','B','01' the row X|0099|A becomes ~|0100|B.
// With '0098' as the maximum read, the stored 0099 no longer matches and the call is refused. An
// empty maximum matches a stored NULL, as in group 02. Names are accepted in capitals or small
// letters.
const Case kCases[] = {
    {"AddStoresEmptyAsNull",
     "INSERT_max_class_serial '11','1','I247','','12','','01'",
     true,
     "",
     kSerials,
     {"01|I247|~|12|~", "01|TP3|X|0099|A", "02|TP3|~|~|~"}},
    {"AddOfAnExistingKeyIsRefused",
     "INSERT_max_class_serial '11','1','TP3','','5','','01'",
     false,
     "该分类种次最大已存在!",
     kSerials,
     {"01|TP3|X|0099|A", "02|TP3|~|~|~"}},
    {"AddWithAnEmptyClassStoresNothing",
     "INSERT_max_class_serial '11','1','','','5','','03'",
     false,
     "",
     kSerials,
     {"01|TP3|X|0099|A", "02|TP3|~|~|~"}},
    {"AddWithAnEmptyGroupStoresNothing",
     "INSERT_max_class_serial '11','1','I247','','5','',''",
     false,
     "",
     kSerials,
     {"01|TP3|X|0099|A", "02|TP3|~|~|~"}},
    {"ChangeFromTheMaximumAsReadStoresPrefixMaximumAndSuffix",
     "UPDATE01_max_class_serial '11','1','TP3','','0099','0100','B','01'",
     true,
     "",
     kSerials,
     {"01|TP3|~|0100|B", "02|TP3|~|~|~"}},
    {"AnEmptyMaximumAsReadMatchesAStoredNull",
     "update01_max_class_serial '11','1','TP3','','','1','','02'",
     true,
     "",
     kSerials,
     {"01|TP3|X|0099|A", "02|TP3|~|1|~"}},
    {"ChangeFromAStaleMaximumIsRefused",
     "UPDATE01_max_class_serial '11','1','TP3','','0098','0100','','01'",
     false,
     "该分类的种次号已被他人取用，最大号已改变，请重新取号！",
     kSerials,
     {"01|TP3|X|0099|A", "02|TP3|~|~|~"}},
    {"ChangeOfAMissingRowFails",
     "UPDATE01_max_class_serial '12','1','TP3','','0099','0100','','01'",
     false,
     "",
     kSerials,
     {"01|TP3|X|0099|A", "02|TP3|~|~|~"}},
    {"DeleteRemovesTheKeyedRowOnly",
     "DELETE01_max_class_serial '11','1','TP3','02'",
     true,
     "",
     kSerials,
     {"01|TP3|X|0099|A"}},
    {"AddCallNumber",
     "insert_call_no_lst 'TP3/3','2','B','12','0000000001',0,0,0,0,0,0",
     true,
     "",
     kCallNos,
     {"TP3/1|1|A|11|0000000001|1|6", "TP3/2|1|A|11|0000000001|0|0", "TP3/3|2|B|12|0000000001|0|0"}},
    {"AddOfAnExistingCallNumberIsRefused",
     "insert_call_no_lst 'TP3/2','2','B','12','0000000001',0,0,0,0,0,0",
     false,
     "索书号重复!",
     kCallNos,
     {"TP3/1|1|A|11|0000000001|1|6", "TP3/2|1|A|11|0000000001|0|0"}},
    {"ChangeKeepsTheValuesPassedAsNull",
     "update01_call_no_lst 'TP3/1','2','B','12','0000000001',NULL,NULL,NULL,NULL,NULL,NULL",
     true,
     "",
     kCallNos,
     {"TP3/1|2|B|12|0000000001|1|6", "TP3/2|1|A|11|0000000001|0|0"}},
    {"ChangeOfAMissingCallNumberFails",
     "update01_call_no_lst 'TP3/9','2','B','12','0000000001',NULL,NULL,NULL,NULL,NULL,NULL",
     false,
     "",
     kCallNos,
     {"TP3/1|1|A|11|0000000001|1|6", "TP3/2|1|A|11|0000000001|0|0"}},
    {"RenameCarriesTheValuesAndTheCopies",
     "update02_call_no_lst 'TP3/1','2','B','12','0000000001',NULL,NULL,NULL,NULL,NULL,NULL,"
     "'TP3/5'",
     true,
     "",
     kCopies,
     {"A0001|TP3/5", "A0002|TP3/5", "A0003|TP3/2"}},
    {"RenameOntoAnExistingNumberIsRefusedAndMovesNothing",
     "update02_call_no_lst 'TP3/1','2','B','12','0000000001',NULL,NULL,NULL,NULL,NULL,NULL,"
     "'TP3/2'",
     false,
     "索书号重复!",
     kCopies,
     {"A0001|TP3/1", "A0002|TP3/1", "A0003|TP3/2"}},
    {"RenameOfAMissingNumberFails",
     "update02_call_no_lst 'TP3/9','2','B','12','0000000001',NULL,NULL,NULL,NULL,NULL,NULL,"
     "'TP3/5'",
     false,
     "",
     kCallNos,
     {"TP3/1|1|A|11|0000000001|1|6", "TP3/2|1|A|11|0000000001|0|0"}},
    {"DeleteOfANumberACopyCarriesIsRefused",
     "delete01_call_no_lst 'TP3/2'",
     false,
     "该索书号已经被相关记录引用!",
     kCallNos,
     {"TP3/1|1|A|11|0000000001|1|6", "TP3/2|1|A|11|0000000001|0|0"}},
};

// Each case must stand alone: it starts from the seed rows and may not rely on what an earlier
// case stored.
TEST_P(CallNoProcedures, Cases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(LIB_DB_BeginTrans(), 0);
    g_strSQL = QString::fromUtf8(c.call);
    g_intDbRet = LIB_DB_CallProc(g_strSQL, 0);
    EXPECT_EQ(g_intDbRet, c.ok ? 0 : -1) << g_strErrText.toStdString();
    // Drops prompts left by earlier cases, so that shown() holds this case's report alone.
    ScriptedPrompter::instance().clear();
    if (g_intDbRet < 0) {
      LIB_ReportError();
      // A failure must produce exactly one message, even where the case does not name its text.
      EXPECT_EQ(shown().size(), 1);
      if (*c.message) {
        EXPECT_EQ(shown().value(0), u8(c.message));
      }
    }
    // Read before the rollback, also after a refusal. In PostgreSQL a failed statement blocks the
    // transaction until it is rolled back, wholly or to a savepoint, so a refused call has to
    // leave the transaction usable for this query to work.
    EXPECT_EQ(rows(QString::fromUtf8(c.check)), c.expected);
    // The next case starts from the fixture again.
    LIB_DB_Rollback();
  }
}

// NULL as the third argument keeps the lending grade A, while the class id changes from 1 to 2 and
// the circulation type from 11 to 12. The row moves to TP3/5 with its values 1 to 6 and nothing
// stays under TP3/1.
TEST_P(CallNoProcedures, RenameRemovesTheOldNumberAndKeepsItsOtherValues) {
  g_strSQL =
      "update02_call_no_lst 'TP3/1','2',NULL,'12','0000000001',NULL,NULL,NULL,NULL,NULL,"
      "NULL,'TP3/5'";
  ASSERT_EQ(LIB_DB_CallProc(g_strSQL, 0), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows(kCallNos),
            (QStringList{"TP3/2|1|A|11|0000000001|0|0", "TP3/5|2|A|12|0000000001|1|6"}));
}

TEST_P(CallNoProcedures, CopiesInTheCirculationTableCountOnceItExists) {
  // The creation scripts make the table in the copies' form; made here
  // where they have not.
  ASSERT_EQ(LIB_DB_Execute("CREATE TABLE IF NOT EXISTS item (prop_no VARCHAR(40) NOT NULL, "
                           "call_no VARCHAR(60))"),
            0);
  ASSERT_EQ(LIB_DB_Execute("INSERT INTO item (prop_no, call_no) VALUES ('B0001', 'TP3/1')"), 0);
  // Without this the two seeded copies would also block the delete; now B0001 in item is the only
  // one that carries TP3/1.
  ASSERT_EQ(LIB_DB_Execute("DELETE FROM indi_acct WHERE call_no = 'TP3/1'"), 0);

  g_strSQL = "delete01_call_no_lst 'TP3/1'";
  EXPECT_EQ(LIB_DB_CallProc(g_strSQL, 0), -1);
  LIB_ReportError();
  EXPECT_EQ(shown(), QStringList{u8("该索书号已经被相关记录引用!")});

  // The same number that could not be deleted can be renamed, and the copy in item follows it to
  // TP3/7.
  g_strSQL =
      "update02_call_no_lst 'TP3/1','1','A','11','0000000001',NULL,NULL,NULL,NULL,NULL,"
      "NULL,'TP3/7'";
  ASSERT_EQ(LIB_DB_CallProc(g_strSQL, 0), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT prop_no, call_no FROM item"), QStringList{"B0001|TP3/7"});
}

TEST_P(CallNoProcedures, DeleteOfAFreeNumber) {
  // A0003 is the only copy with TP3/2. Once it is gone, the delete that kCases expects to be
  // refused goes through.
  ASSERT_EQ(LIB_DB_Execute("DELETE FROM indi_acct WHERE call_no = 'TP3/2'"), 0);
  g_strSQL = "delete01_call_no_lst 'TP3/2'";
  ASSERT_EQ(LIB_DB_CallProc(g_strSQL, 0), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows(kCallNos), QStringList{"TP3/1|1|A|11|0000000001|1|6"});
}

// Two workstations read the maximum 0099 and draw 0100; the second to store
// it is refused, and the row keeps what the first stored.
TEST_P(CallNoProcedures, TheSecondOfTwoDrawingsFromOneMaximumIsRefused) {
  db::Error e;
  // A separate connection to the same database plays the first workstation, so its change reaches
  // the second only through the stored row.
  auto other = db::Connection::open(db->dsn(), QString(), QString(), &e);
  ASSERT_TRUE(other) << e.text.toStdString();
  // In the order of the call text below: document type, class id, class, prefix, maximum as read,
  // new maximum, suffix, group.
  QVector<QVariant> args{"11", "1", "TP3", "", "0099", "0100", "A", "01"};
  ASSERT_TRUE(other->begin());
  ASSERT_TRUE(suitedb::callProcedure(*other, "UPDATE01_max_class_serial", args))
      << other->lastError().text.toStdString();
  // The first change has to be committed before the second call starts; otherwise that call would
  // not see 0100 and could be held up by the open transaction.
  ASSERT_TRUE(other->commit());
  other.reset();

  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  g_strSQL = "UPDATE01_max_class_serial '11','1','TP3','','0099','0100','A','01'";
  EXPECT_EQ(LIB_DB_CallProc(g_strSQL, 0), -1);
  // A moved maximum has its own error number, which lets the reporter tell the user to draw again.
  EXPECT_EQ(LIB_ORA_GetErrorNo(), suitedb::kOraClassSerialMoved);
  LIB_ReportError();
  LIB_DB_Rollback();
  EXPECT_EQ(shown(), QStringList{u8("该分类的种次号已被他人取用，最大号已改变，请重新取号！")});
  // The 0100 and the empty prefix come from the first workstation; the seed row had 0099 and X.
  EXPECT_EQ(rows(kSerials), (QStringList{"01|TP3|~|0100|A", "02|TP3|~|~|~"}));
}

// The fixture inserts no groups, so the codes come with the created database. They are padded to
// two digits, "01" to "19", which makes text order agree with number order.
TEST_P(CallNoProcedures, ClassGroupsAreTheDrawableCodes) {
  QStringList codes;
  for (int i = 1; i <= 19; ++i) codes << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(rows("SELECT grp_code FROM cls_group ORDER BY grp_code"), codes);
}

// Each test, and with it the whole case table, runs once on SQLite and once on PostgreSQL; a new
// case must therefore hold on both.
INSTANTIATE_TEST_SUITE_P(Backends, CallNoProcedures,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
