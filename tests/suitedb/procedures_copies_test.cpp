// The copy procedures, called as the copy dialogs write the calls, on
// SQLite and on PostgreSQL: what they store, what a NULL or empty argument
// leaves alone, what they refuse and what the error reporter then shows.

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

#include <QRegularExpression>

#include <memory>

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using namespace orvelt;

// Readable texts in failure messages.
static inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

// A decimal as PostgreSQL writes a NUMERIC column ("30.00").
const QRegularExpression kDecimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));

// Calls the copy procedures against a database made anew for each test, then reads the tables back
// and compares them as text. The fixture seeds two catalogue records and three copies but no item,
// so a test that needs an item first adds it with addItem. A call reports through its return value
// and through g_strErrText and g_lngErrNo, which have to be checked before another call. The tests
// run on both backends against one set of expected strings, which works because rows evens out how
// numbers and NULLs are written.
class CopyProcedures : public testing::TestWithParam<Backend> {
 protected:
  // A failed ASSERT ends SetUp, and GoogleTest then skips the test body but still runs TearDown,
  // which must therefore cope with a db that was never set.
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    // The prompter is a single shared instance; without this, questions recorded by an earlier
    // test would still be in shown().
    ScriptedPrompter::instance().clear();
    // The records come first because the copies name them. A0001 has its columns filled, so a test
    // can see which values survive a change; A0002 shares its record but stays sparse, and A0003
    // belongs to the other record and shows whether a change reaches too far.
    for (const char *sql : {
             "INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000001', '11')",
             "INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000002', '11')",
             "INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code, call_no, location, "
             "dis_location, price, in_date, bala_ysno, remark) VALUES ('0000000001', 'A0001', "
             "'B0001', 'TP3/1', '01001', '01002', 25, '2024-03-01', '0', 'old')",
             "INSERT INTO indi_acct (marc_rec_no, prop_no, call_no) VALUES ('0000000001', "
             "'A0002', 'TP3/1')",
             "INSERT INTO indi_acct (marc_rec_no, prop_no, call_no) VALUES ('0000000002', "
             "'A0003', 'TP3/9')",
         })
      exec(sql);
  }
  // Messages, parameters and paths are globals, so they are emptied here or they would carry over
  // into the next test.
  void TearDown() override {
    db.reset();
    g_arrMsg = {};
    g_arrSysPara = {};
    g_arrPath.clear();
  }

  // ASSERT_EQ only leaves this function: a failed statement fails the test, but the caller carries
  // on with its next line.
  static void exec(const char *sql) {
    ASSERT_EQ(LIB_DB_Execute(QString::fromUtf8(sql)), 0) << sql << g_strErrText.toStdString();
  }
  // Passes 0 as the quote mode. An empty text in the call is then stored as NULL by insert_item,
  // not as a blank.
  static int call(const QString &text) {
    g_strSQL = text;
    return LIB_DB_CallProc(g_strSQL, 0);
  }
  // The rows of a query, each its cells joined by "|", a NULL as "~";
  // numbers as they compare (25 and 25.00 alike).
  static QStringList rows(const QString &sql) {
    // EXPECT, because GoogleTest's ASSERT macros need a function that returns void.
    db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(sql, r))
        << LIB_DB_Connection()->lastError().text.toStdString();
    QStringList out;
    for (const auto &row : r.rows) {
      QStringList cells;
      for (const QVariant &v : row) {
        // The NULL check comes first, since a NULL's text is empty and would look like an empty
        // string. A price of "30.00" becomes "30", while codes such as "01002" have no decimal
        // point and keep their leading zero.
        if (v.isNull())
          cells << QStringLiteral("~");
        else if (v.typeId() == QMetaType::Double || kDecimal.match(v.toString()).hasMatch())
          cells << QString::number(v.toDouble());
        else
          cells << v.toString();
      }
      out << cells.join(QLatin1Char('|'));
    }
    return out;
  }
  // Gives the texts in the order they were asked and does not clear them, so a caller who wants
  // one report alone clears the prompter beforehand.
  static QStringList shown() {
    QStringList texts;
    for (const auto &a : ScriptedPrompter::instance().asked) texts << a.request.text;
    return texts;
  }

  // An item of A0001 as the copy save adds it.
  static QString addItem(const char *prop = "A0001", const char *bar = "B0001") {
    // The defaults fit the seeded copy A0001 with barcode B0001. The other values are fixed, so a
    // second call differs from the first only in copy number and barcode.
    return QStringLiteral(
               "insert_item '%1','0000000001','01','01002','TP3/1','%2','41','0','2024','v.1',"
               "'25','2024-03-01',0,0,NULL,NULL,'2024-03-0110:00:00',NULL,NULL,'','2024-03-01',"
               "'ROOT'")
        .arg(QLatin1String(prop), QLatin1String(bar));
  }

  // Holds the database open for the length of a test. The helpers reach it through the global
  // LIB_DB functions, not through this pointer.
  std::unique_ptr<test::TestDatabase> db;
};

// The first 22 columns stand in the order of insert_item's arguments, so a cell's position is its
// argument's position. The last one, cur_loca, has no argument of its own.
const char *const kItem =
    "SELECT prop_no, marc_rec_no, carrier_code, location, call_no, bar_code, book_stat_code, "
    "book_lend_flag, year, vol_peri, price, in_date, year_circ_times, total_circ_times, "
    "fst_use_date, last_use_date, rec_flag_upt_date, code01, code02, attachment, reg_day, "
    "resp_wkr, cur_loca FROM item ORDER BY prop_no";

TEST_P(CopyProcedures, InsertItemStoresItsArgumentsAndTheEmptyTextAsNull) {
  ASSERT_EQ(call(addItem()), 0) << g_strErrText.toStdString();
  // The empty attachment comes back as "~". The closing 01002 is cur_loca, which the procedure
  // fills itself with the same value as the location argument.
  EXPECT_EQ(rows(kItem), QStringList{"A0001|0000000001|01|01002|TP3/1|B0001|41|0|2024|v.1|25|"
                                     "2024-03-01|0|0|~|~|2024-03-0110:00:00|~|~|~|2024-03-01|"
                                     "ROOT|01002"});
}

TEST_P(CopyProcedures, InsertItemOfANumberOrBarcodeTakenFailsWhole) {
  ASSERT_EQ(call(addItem()), 0) << g_strErrText.toStdString();
  // Each case breaks one key only: A0001 with the unused barcode B0009 hits the primary key, and
  // the unused number A0002 with B0001 hits the barcode index.
  struct Case {
    const char *prop, *bar, *constraint;
  } cases[] = {{"A0001", "B0009", "PK_ITEM"}, {"A0002", "B0001", "ITEM_BARCODE_IDX"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.prop);
    EXPECT_EQ(call(addItem(c.prop, c.bar)), -1);
    EXPECT_TRUE(g_strErrText.contains(QLatin1String(c.constraint))) << g_strErrText.toStdString();
    EXPECT_EQ(rows("SELECT prop_no, bar_code FROM item"), QStringList{"A0001|B0001"});
  }
}

TEST_P(CopyProcedures, Update01ItemLeavesNullAndEmptyArgumentsAlone) {
  ASSERT_EQ(call(addItem()), 0) << g_strErrText.toStdString();
  // On loan meanwhile: circulation's columns must survive the change.
  exec(
      "UPDATE item SET book_lend_flag = '1', year_circ_times = 3, total_circ_times = 7, "
      "fst_use_date = '2024-04-01', last_use_date = '2024-05-01', code01 = 'X' "
      "WHERE prop_no = 'A0001'");
  // A single blank counts as a value here, unlike NULL or an empty text: year and vol_peri are
  // overwritten with ' ', while the NULL lending flag stays as it is.
  ASSERT_EQ(call("update01_item 'A0001','0000000001','02','01003','TP3/2','B0002','42',NULL,"
                 "' ',' ','30',NULL,NULL,NULL,NULL,NULL,'2024-06-0111:00:00',NULL,NULL,' ',"
                 "'2024-06-01','W1'"),
            0)
      << g_strErrText.toStdString();
  // The flag 1, the counts 3 and 7, both use dates and code01 are still those of the loan. The
  // location moves to 01003, yet cur_loca stays 01002.
  EXPECT_EQ(rows(kItem), QStringList{"A0001|0000000001|02|01003|TP3/2|B0002|42|1| | |30|"
                                     "2024-03-01|3|7|2024-04-01|2024-05-01|2024-06-0111:00:00|X|"
                                     "~| |2024-06-01|W1|01002"});
  // Empty texts leave their columns as NULL would.
  ASSERT_EQ(call("update01_item 'A0001','','','','','','','','','','','','','','','','','','','',"
                 "'',''"),
            0)
      << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT carrier_code, bar_code, year, price FROM item"),
            QStringList{"02|B0002| |30"});
}

TEST_P(CopyProcedures, Update01ItemOfACopyWithoutItemFails) {
  // A0002 is a seeded copy that never got an item, so there is no row to change even though the
  // copy exists.
  EXPECT_EQ(call("update01_item 'A0002',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,"
                 "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL"),
            -1);
  // 1403 is Oracle's number for no data found; the return value -1 alone would not tell this from
  // other refusals.
  EXPECT_EQ(g_lngErrNo, 1403);
}

TEST_P(CopyProcedures, DeletesFindNothingQuietlyAndRefuseACopyOnLoan) {
  ASSERT_EQ(call(addItem()), 0) << g_strErrText.toStdString();
  // A delete that finds no row returns 0, whereas update01_item fails in the same situation.
  EXPECT_EQ(call("delete01_item 'A0002'"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(call("delete01_indi_acct 'NONE'"), 0) << g_strErrText.toStdString();

  // One loan row naming A0001 is enough to block both deletes, that of the item and that of the
  // copy itself.
  exec(
      "INSERT INTO lend_lst (lend_id, cert_id, prop_no, lend_date) VALUES (1, 'R1', 'A0001', "
      "'2024-05-01')");
  for (const char *proc : {"delete01_item", "delete01_indi_acct"}) {
    SCOPED_TRACE(proc);
    ScriptedPrompter::instance().clear();
    EXPECT_EQ(call(QStringLiteral("%1 'A0001'").arg(QLatin1String(proc))), -1);
    // 2292 is Oracle's number for a row that other rows still refer to.
    EXPECT_EQ(g_lngErrNo, 2292);
    // Takes no arguments and works from the error the failed call left behind, so it has to follow
    // that call directly.
    LIB_ReportError();
    EXPECT_EQ(shown(), QStringList{u8("该财产已经被相关记录引用!")});
  }
  EXPECT_EQ(rows("SELECT count(*) FROM item"), QStringList{"1"});
  EXPECT_EQ(rows("SELECT count(*) FROM indi_acct WHERE prop_no = 'A0001'"), QStringList{"1"});

  // With the loan gone the same two calls succeed, which shows that the loan row alone caused the
  // refusals.
  exec("DELETE FROM lend_lst");
  EXPECT_EQ(call("delete01_item 'A0001'"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(call("delete01_indi_acct 'A0001'"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT prop_no FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A0002", "A0003"}));
  EXPECT_TRUE(rows("SELECT prop_no FROM item").isEmpty());
}

TEST_P(CopyProcedures, Update01IndiAcctWritesItsColumnsAndLeavesTheRest) {
  // No item is added in this test, so the procedure must manage with the copy alone. The fifth
  // argument is the price, the ninth the call number and the last the carrier code.
  ASSERT_EQ(call("update01_indi_acct 'A0001',NULL,NULL,NULL,'30',NULL,NULL,NULL,'TP3/2',' ',"
                 "'v.2','02','B0007',NULL,'42','2024-06-0111:00:00',' ',NULL,'W1','',"
                 "'03'"),
            0)
      << g_strErrText.toStdString();
  // Both locations, in_date, bala_ysno and the remark "old" are still the seeded values, while
  // year and attachment hold the blank that was passed.
  EXPECT_EQ(rows("SELECT prop_no, marc_rec_no, price, location, dis_location, call_no, year, "
                 "vol_peri, get_mode_code, bar_code, in_date, book_stat_code, rec_flag_upt_date, "
                 "attachment, bala_ysno, resp_wkr, remark, carrier_code FROM indi_acct WHERE "
                 "prop_no = 'A0001'"),
            QStringList{"A0001|0000000001|30|01001|01002|TP3/2| |v.2|02|B0007|2024-03-01|42|"
                        "2024-06-0111:00:00| |0|W1|old|03"});
  EXPECT_EQ(call("update01_indi_acct 'NONE',NULL,NULL,NULL,'30',NULL,NULL,NULL,NULL,NULL,NULL,"
                 "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL"),
            -1);
  EXPECT_EQ(g_lngErrNo, 1403);
}

TEST_P(CopyProcedures, MovingACopyTakesItsItemAlong) {
  ASSERT_EQ(call(addItem()), 0) << g_strErrText.toStdString();
  // The cases share one database and run in order, so each expected list is the state left by the
  // cases before it. Reordering them or dropping one changes what the later ones must expect.
  struct Case {
    const char *call;
    int result;
    QStringList copies, items;
  } cases[] = {
      {"BM_ChgIndiItemMarc '0000000002','TP3/9','A0001'",
       0,
       {"A0001|0000000002|TP3/9", "A0002|0000000001|TP3/1", "A0003|0000000002|TP3/9"},
       {"A0001|0000000002|TP3/9"}},
      // A copy without circulation copy; a NULL call number stays.
      {"BM_ChgIndiItemMarc '0000000002',NULL,'A0002'",
       0,
       {"A0001|0000000002|TP3/9", "A0002|0000000002|TP3/1", "A0003|0000000002|TP3/9"},
       {"A0001|0000000002|TP3/9"}},
      // Nothing to move, or a record that is not there: nothing changes.
      {"BM_ChgIndiItemMarc '0000000001','TP3/1','NONE'",
       -1,
       {"A0001|0000000002|TP3/9", "A0002|0000000002|TP3/1", "A0003|0000000002|TP3/9"},
       {"A0001|0000000002|TP3/9"}},
      {"BM_ChgIndiItemMarc '0000000404','TP3/1','A0001'",
       -1,
       {"A0001|0000000002|TP3/9", "A0002|0000000002|TP3/1", "A0003|0000000002|TP3/9"},
       {"A0001|0000000002|TP3/9"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(call(QString::fromUtf8(c.call)), c.result) << g_strErrText.toStdString();
    // Copies and items are both read after each case, so a move that reached only one of the two
    // tables would show.
    EXPECT_EQ(rows("SELECT prop_no, marc_rec_no, call_no FROM indi_acct ORDER BY prop_no"),
              c.copies);
    EXPECT_EQ(rows("SELECT prop_no, marc_rec_no, call_no FROM item ORDER BY prop_no"), c.items);
  }
}

TEST_P(CopyProcedures, Update04GivesEveryCopyOfTheRecordTheCallNumber) {
  ASSERT_EQ(call(addItem()), 0) << g_strErrText.toStdString();
  ASSERT_EQ(call("update04_indi_acct '0000000001','TP3/5'"), 0) << g_strErrText.toStdString();
  // A0001 and A0002 belong to the named record and change together; A0003 belongs to the other and
  // keeps TP3/9.
  EXPECT_EQ(rows("SELECT prop_no, call_no FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A0001|TP3/5", "A0002|TP3/5", "A0003|TP3/9"}));
  EXPECT_EQ(rows("SELECT prop_no, call_no FROM item"), QStringList{"A0001|TP3/5"});
  // No call number given: none is taken away.
  ASSERT_EQ(call("update04_indi_acct '0000000001',''"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT call_no FROM indi_acct WHERE prop_no = 'A0002'"), QStringList{"TP3/5"});
}

TEST_P(CopyProcedures, AFailingCallUndoesOnlyItsOwnWork) {
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  ASSERT_EQ(call(addItem()), 0) << g_strErrText.toStdString();
  EXPECT_EQ(call("BM_ChgIndiItemMarc '0000000404','TP3/1','A0001'"), -1);
  ASSERT_EQ(LIB_DB_CommitTrans(), 0) << g_strErrText.toStdString();
  // PostgreSQL refuses further work in a transaction after an error until it is rolled back,
  // wholly or to a savepoint. The item added before the failed move is still there after the
  // commit, so only the failed call was undone.
  EXPECT_EQ(rows("SELECT prop_no, marc_rec_no FROM item"), QStringList{"A0001|0000000001"});
  EXPECT_EQ(rows("SELECT marc_rec_no FROM indi_acct WHERE prop_no = 'A0001'"),
            QStringList{"0000000001"});
}

TEST_P(CopyProcedures, WrongArgumentCountsAreRefusedByName) {
  // Five of the texts have too few arguments; delete01_item has one too many.
  for (const char *text :
       {"insert_item 'A9'", "update01_item 'A9'", "delete01_item 'A','B'",
        "update01_indi_acct 'A9'", "BM_ChgIndiItemMarc 'A','B'", "update04_indi_acct 'A'"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(call(QString::fromUtf8(text)), -1);
    // The code matters because these copies do not exist either, and a missing row can also end in
    // -1.
    EXPECT_TRUE(g_strErrText.contains(QLatin1String("PLS-00306"))) << g_strErrText.toStdString();
  }
}

// Instantiates each test of the fixture once per backend, with backendName supplying the suffix of
// the test name.
INSTANTIATE_TEST_SUITE_P(Backends, CopyProcedures,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
