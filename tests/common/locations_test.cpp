/*
 * Checks how a worker's locations are loaded into the global g_arrUserLocation, how a location or
 * a record is tested against them, and how a class number is turned into a circulation type.
 * System parameter 47 decides whether the worker is restricted. The database tests therefore keep
 * an order: set the parameter, fill the table with a loader, then ask the checks. Prompts are
 * counted in the shared ScriptedPrompter, which has to be cleared before a new count. The class
 * number tests need no database and fill the global tables themselves.
 */
#include "common/locations.h"

#include <gtest/gtest.h>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "tables.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using orvelt::test::table;
using orvelt::test::TestDatabase;

namespace {

QStringList locations() {
  QStringList out;
  for (int r = 0; r < g_arrUserLocation.lngRecordCount; ++r) out << g_arrUserLocation.text(0, r);
  return out;
}

void exec(const QString &sql) {
  ASSERT_GE(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString();
}

int boxesShown() {
  return int(ScriptedPrompter::instance().asked.size());
}

class LocationsDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = "W1";
    exec("INSERT INTO user_location VALUES ('W1', '01001')");
    exec("INSERT INTO user_location VALUES ('W1', '02001')");
    exec("INSERT INTO user_location VALUES ('W1', '01003')");
    // W1's own order names 01005, which is not among W1's locations, and omits 01003, which is.
    // Under restriction the first drops out of the worker's list; the second is not in that list
    // either way.
    exec("INSERT INTO location_sort_wkr VALUES ('W1', 1, '02001', 1)");
    exec("INSERT INTO location_sort_wkr VALUES ('W1', 1, '01001', 2)");
    exec("INSERT INTO location_sort_wkr VALUES ('W1', 1, '01005', 3)");
    exec("INSERT INTO marc (marc_rec_no) VALUES ('0000000001')");
    exec("INSERT INTO marc (marc_rec_no) VALUES ('0000000002')");
    exec(
        "INSERT INTO indi_acct (marc_rec_no, prop_no, dis_location) VALUES ('0000000001', 'P1', "
        "'01004')");
    exec(
        "INSERT INTO indi_acct (marc_rec_no, prop_no, dis_location) VALUES ('0000000001', 'P2', "
        "'01002')");
    setParameter47("0");
  }
  // The parameters are reloaded after the UPDATE so that the code under test sees the new value.
  // g_arrUserLocation is not refreshed here: a test that depends on it has to call a loader
  // afterwards.
  void setParameter47(const char *value) {
    exec(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '47'")
             .arg(value));
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  }
  TestDatabase db{GetParam()};
};

TEST_P(LocationsDb, LoadersFollowTheirOrderAndParameter47) {
  ASSERT_EQ(intLoadUserLocation(-1), 0);
  EXPECT_EQ(g_arrUserLocation.lngRecordCount, 7);
  EXPECT_EQ(g_arrUserLocation.intFieldCount, 8);

  // Unrestricted: the whole library-wide order of the operation type.
  ASSERT_EQ(intLoadUserLocation(1), 0);
  EXPECT_EQ(locations(), (QStringList{"01005", "01001", "01002", "01003", "01004", "02001"}));
  ASSERT_EQ(intLoadUserLocation(2), 0);
  EXPECT_EQ(locations(), (QStringList{"01001", "02001"}));
  ASSERT_EQ(intLoadUserLocationWkr(1), 0);
  EXPECT_EQ(locations(), (QStringList{"02001", "01001", "01005"}));

  // Restricted: only the worker's own locations, in the chosen order.
  setParameter47("1");
  // The library-wide order 01005, 01001, 01002, 01003, 01004, 02001 is kept, and what lies outside
  // W1's three locations is dropped.
  ASSERT_EQ(intLoadUserLocation(1), 0);
  EXPECT_EQ(locations(), (QStringList{"01001", "01003", "02001"}));
  ASSERT_EQ(intLoadUserLocationWkr(1), 0);
  EXPECT_EQ(locations(), (QStringList{"02001", "01001"}));
  // Operation type -1 still gives all 7 locations: the restriction does not apply to it.
  ASSERT_EQ(intLoadUserLocation(-1), 0);
  EXPECT_EQ(g_arrUserLocation.lngRecordCount, 7);

  g_strWorkerNo = "O'Neil";  // no locations, and a quote that must stay a value
  ASSERT_EQ(intLoadUserLocationWkr(1), 0);
  EXPECT_EQ(g_arrUserLocation.lngRecordCount, 0);
  EXPECT_EQ(boxesShown(), 0);
}

TEST_P(LocationsDb, AFailedLoadReturnsMinusOneSilently) {
  exec("DROP TABLE location_sort_wkr");
  // This row stands for an earlier load. It is still there after the failure, so a failed load
  // neither empties the table nor leaves it half filled.
  g_arrUserLocation = table({"location"}, {{"kept"}});
  EXPECT_EQ(intLoadUserLocationWkr(1), -1);
  EXPECT_EQ(boxesShown(), 0);
  EXPECT_NE(g_strErrText, "");
  EXPECT_EQ(locations(), QStringList{"kept"});
  LIB_DB_ClearError();
}

TEST_P(LocationsDb, LocationChecksWarnOnlyWhenAskedTo) {
  struct Case {
    const char *param47;
    const char *location;
    int quiet;
    int fit;
    bool in;
    int boxes;
  };
  // With parameter 47 at 0 even the location "nowhere" passes. At 1, 01004 is refused with either
  // value of quiet, which decides only whether a box is shown.
  const Case cases[] = {
      {"0", "01004", 0, 1, true, 0},  {"0", "nowhere", 0, 1, true, 0},
      {"1", "01001", 0, 1, true, 0},  {"1", "01004", 0, 0, false, 1},
      {"1", "01004", 1, 0, false, 0}, {"1", "", 0, 0, false, 1},
  };
  for (const Case &c : cases) {
    setParameter47(c.param47);
    ASSERT_EQ(intLoadUserLocation(1), 0);
    ScriptedPrompter::instance().clear();
    EXPECT_EQ(blnFitUserLocation(c.location, c.quiet), c.fit) << c.param47 << c.location;
    // blnInUserLocation shows no box of its own: the count below covers both calls and still
    // expects 0 when the first one was quiet.
    EXPECT_EQ(blnInUserLocation(c.location), c.in) << c.param47 << c.location;
    ASSERT_EQ(boxesShown(), c.boxes) << c.param47 << c.location;
    if (c.boxes) {
      const auto &req = ScriptedPrompter::instance().asked.front().request;
      EXPECT_EQ(req.text, QString::fromUtf8(kNoLocationRightText));
      EXPECT_EQ(req.icon, orvelt::PromptIcon::Warning);
    }
  }
}

TEST_P(LocationsDb, RecordCheckLooksAtTheRecordsCopies) {
  setParameter47("1");
  ASSERT_EQ(intLoadUserLocation(1), 0);

  struct Case {
    const char *record;
    int quiet, kind, fit, boxes;
  };
  const Case cases[] = {
      {"0000000001", 0, 0, 0, 1},  // copies only outside the worker's locations
      {"0000000001", 1, 0, 0, 0},
      {"0000000001", 0, 1, 1, 0},  // acquisition pool and authority: not examined
      {"0000000001", 0, 2, 1, 0},
      {"0000000002", 0, 0, 1, 0},  // no copies
  };
  for (const Case &c : cases) {
    ScriptedPrompter::instance().clear();
    EXPECT_EQ(blnFitUserLocation_Marc(c.record, c.quiet, c.kind), c.fit) << c.record << c.kind;
    EXPECT_EQ(boxesShown(), c.boxes) << c.record << c.quiet << c.kind;
  }

  // P1 and P2 remain outside W1's locations, but one copy in 01003 is enough to grant the record.
  exec(
      "INSERT INTO indi_acct (marc_rec_no, prop_no, dis_location) VALUES ('0000000001', 'P3', "
      "'01003')");
  EXPECT_EQ(blnFitUserLocation_Marc("0000000001", 0, 0), 1);

  setParameter47("0");
  // The marker is set after the parameter change, so only the check could overwrite it. That it
  // survives shows that the right is granted without a query being built when parameter 47 is 0.
  g_strSQL = "untouched";
  EXPECT_EQ(blnFitUserLocation_Marc("0000000001", 0, 0), 1);
  EXPECT_EQ(g_strSQL, "untouched");
}

TEST_P(LocationsDb, AFailedCopyQueryRefusesInsteadOfReadingOldRows) {
  setParameter47("1");
  ASSERT_EQ(intLoadUserLocation(1), 0);
  exec("DROP TABLE indi_acct");
  // An earlier query left an allowed location in the scratch result.
  g_varResult = table({"dis_location"}, {{"01001"}});

  ScriptedPrompter::instance().clear();
  EXPECT_EQ(blnFitUserLocation_Marc("0000000001", 1, 0), 0);
  EXPECT_EQ(boxesShown(), 0);
  EXPECT_NE(g_strErrText, "");  // left for the quiet caller

  // Puts the row in again in case the first call changed the global result. 01001 is one of W1's
  // locations, so judging by this row would give 1.
  g_varResult = table({"dis_location"}, {{"01001"}});
  EXPECT_EQ(blnFitUserLocation_Marc("0000000001", 0, 0), 0);
  EXPECT_EQ(boxesShown(), 1);  // the failure, reported; no right granted
  EXPECT_EQ(g_strErrText, "");
}

INSTANTIATE_TEST_SUITE_P(Backends, LocationsDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

class CircTypeByClass : public testing::Test {
 protected:
  void SetUp() override {
    ScriptedPrompter::instance().clear();
    g_arrSysPara = table({"sys_para_code", "sys_para_value"}, {{"20", "/"}});
    // The class field is a comma-separated list of prefixes and of ranges written with a hyphen.
    // TP31 stands after the empty item, so class number TP31 gets 12 through TP3 and not 13.
    g_arrCircTypeSort = table({"cls_id", "circ_type_code", "class"},
                              {{"1", "11", "T,TP"},
                               {"1", "12", "TP3"},
                               {"1", "13", "TQ,TQ,,TP31"},  // an empty item ends the list
                               {"1", "14", "I2,I"},
                               {"2", "21", "K,100-199"},
                               {"2", "22", "-20,200-299.5"},
                               {"3", "31", "A,B-"}});
  }
  void TearDown() override { g_arrSysPara = {}; }
};

TEST_F(CircTypeByClass, RangesBeatPrefixesAndLongerPrefixesWin) {
  struct Case {
    const char *scheme, *callNo, *want;
  };
  // K150 also begins with K, but its value 0 lies in a range of 22, and the range wins. A range
  // without a lower end starts at 0, so -5 is outside it. The upper end belongs to the range:
  // 299.5 fits, 299.6 does not. Blanks are ignored, so "1 5 0" reads 150.
  const Case cases[] = {
      {"1", "TP312/12", "12"},  // longest prefix of the class number TP312
      {"1", "TP3/12", "12"},   {"1", "TP/1", "11"},  {"1", "T", "11"},     {"1", "TP4", "11"},
      {"1", "TQ9", "13"},      {"1", "TP31", "12"},  {"1", "tp312", "00"},  // case-sensitive
      {"1", "I247.5/1", "14"}, {"1", "B1", "00"},    {"1", "/TP3", "00"},   // an empty class number
      {"1", "TP312", "12"},    // no separator: the whole text
      {"2", "150.2/3", "21"},  // the range wins over the earlier prefix K
      {"2", "K150", "22"},     // a lettered class number reads 0, inside -20
      {"2", "0", "22"},        {"2", "-5", "00"},    {"2", "299.5", "22"}, {"2", "299.6", "00"},
      {"2", "1 5 0", "21"},    {"9", "TP312", "00"},  // a scheme without rules
  };
  for (const Case &c : cases)
    EXPECT_EQ(strGetCircTypeByClass(c.scheme, c.callNo).toStdString(), c.want)
        << c.scheme << " " << c.callNo;
  EXPECT_EQ(boxesShown(), 0);
}

TEST_F(CircTypeByClass, TheSeparatorComesFromParameter20) {
  g_arrSysPara = table({"sys_para_code", "sys_para_value"}, {{"20", "_/"}});  // "_" is a blank
  // The separator is now a blank and a slash. TP312 stands before it and gets 12 through TP3. In
  // the next call no blank precedes the slash, so the whole text is the class number and TP is its
  // longest matching prefix.
  EXPECT_EQ(strGetCircTypeByClass("1", "TP312 /12"), "12");
  EXPECT_EQ(strGetCircTypeByClass("1", "TP4/TP312"), "11");
}

TEST_F(CircTypeByClass, ABadRangeGivesTheDefaultAndShowsTheClassNumberAsText) {
  // The class number looks like a message code; it must be shown as written.
  EXPECT_EQ(strGetCircTypeByClass("3", "E00001/2"), "00");
  // The item "B-" of scheme 3 is a range whose lower end is not a number; it costs one box, and
  // the result is still 00.
  ASSERT_EQ(boxesShown(), 1);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.front().request.text.contains("E00001"));
}

}  // namespace
