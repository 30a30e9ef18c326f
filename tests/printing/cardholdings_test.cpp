// The holdings text of a card read from the copies of its record, on
// SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include "common/db.h"
#include "printing/cardrecords.h"
#include "printing/core/cardlayout.h"
#include "support/testdb.h"

using namespace orvelt::test;

namespace {

// Each test runs once per backend on a database object of its own. The location table is a global
// shared with other tests, so it is filled before each test and emptied afterwards.
class CardHoldingsDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    // Location 02 has no short name, so its copies appear under the full name "Reading room",
    // while 01 appears as "Stack".
    g_arrLocation =
        textTable({"location", "location_name", "location_property", "short_loca_name"},
                  {{"01", "Stack room", "1", "Stack"}, {"02", "Reading room", "1", ""}});
  }
  void TearDown() override { g_arrLocation = {}; }
  // `location` sets the order of the copies, `disLocation` picks the name printed.
  void copy(const QString &marcNo, const QString &propNo, const QString &location,
            const QString &disLocation, const QString &year = {}, const QString &vol = {}) {
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, "
                                            "location, dis_location, year, vol_peri) VALUES (") +
                             strSqlQuote(marcNo) + "," + strSqlQuote(propNo) + "," +
                             strSqlQuote(location) + "," + strSqlQuote(disLocation) + "," +
                             strSqlQuote(year) + "," + strSqlQuote(vol) + ")"),
              0)
        << g_strErrText.toStdString();
  }
  void record(const QString &marcNo) {
    ASSERT_EQ(LIB_DB_Execute("INSERT INTO marc (marc_rec_no) VALUES (" + strSqlQuote(marcNo) + ")"),
              0)
        << g_strErrText.toStdString();
  }
  QString holdingOf(const QString &marcNo, short yearVol = 0) {
    CardParamStore params;
    params.g_intCardYearVol = yearVol;
    const CardText text;
    const FixedWidthMeasurer m;
    CardLayout l(text, m, params);
    l.m_strMarcNo = marcNo;
    // Filled beforehand so that an empty result proves the old text was replaced.
    l.m_strHolding = "left over";
    l.subBuildHoldingText();
    return l.m_strHolding;
  }
  TestDatabase db{GetParam()};
};

TEST_P(CardHoldingsDb, CopiesInLocationOrderCompressedIntoRuns) {
  record("0000000001");
  // Ordered by location, then accession number: the reading-room copy of
  // location "A" comes first although its shelf is "02".
  copy("0000000001", "B0003", "B", "01");
  // Inserted out of order, so the sorting has to come from the code under test.
  copy("0000000001", "B0001", "B", "01");
  copy("0000000001", "B0002", "B", "01");
  copy("0000000001", "R0001", "A", "02", "2020", "v.1");
  // B0001, B0002 and B0003 follow one another and shrink to B0001/3. With year and volume switched
  // on, each copy is listed by itself, and empty values add no dashes.
  EXPECT_EQ(holdingOf("0000000001"), "Reading room: R0001 Stack: B0001/3;  ");
  EXPECT_EQ(holdingOf("0000000001", 1),
            "Reading room: R0001 - 2020 - v.1 Stack: B0001 ; B0002 ; B0003");
}

TEST_P(CardHoldingsDb, NoCopiesOrAFailedQueryGiveNoHoldings) {
  record("0000000002");
  EXPECT_EQ(holdingOf("0000000002"), "");
  // A record number is a value, never part of the statement.
  record("00'1");
  copy("00'1", "Q0001", "A", "01");
  EXPECT_EQ(holdingOf("00'1"), "Stack: Q0001 ");
  // Taken as part of the statement, this text would match every copy and bring back Q0001.
  EXPECT_EQ(holdingOf("x' OR '1'='1"), "");
  // This record had holdings a moment ago, so the empty text now comes from the failed query.
  ASSERT_EQ(LIB_DB_Execute("DROP TABLE indi_acct"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(holdingOf("00'1"), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, CardHoldingsDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
