/*
 * Gives each test a database of its own and the means to see into it. A fixture opens the database
 * for its backend, seeds rows through run, and then has the program load its globals from those
 * rows, so rows that a load reads must be in place before it. Tests read results back three ways:
 * rows for the tables, shown for the messages put to the user, userLocations for the loaded
 * global. The prompter and the globals outlive a single test, so SetUp sets or clears the ones its
 * tests rely on.
 */
#pragma once
// A suite database for the location-order tests: worker W1 with an order of
// cataloguing that holds a location the business no longer uses, on SQLite
// or PostgreSQL.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/session.h"
#include "common/u8.h"
#include "platform/dbconnection.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

namespace batchestest {

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

// ASSERT_TRUE returns from run alone. The calling test is marked failed but carries on with its
// next statement.
inline void run(const QString &sql) {
  ASSERT_TRUE(LIB_DB_Connection()->execute(sql))
      << sql.toStdString() << "\n"
      << LIB_DB_Connection()->lastError().text.toStdString();
}

// The rows of a query, each row's cells joined by "|".
inline QStringList rows(const QString &sql) {
  orvelt::db::Rows r;
  // EXPECT, as ASSERT cannot be used in a function that returns a value: a failed query is
  // recorded and the caller still gets a list.
  EXPECT_TRUE(LIB_DB_Connection()->query(sql, r)) << sql.toStdString();
  QStringList out;
  for (const auto &row : r.rows) {
    QStringList cells;
    // A NULL cell becomes empty text, so NULL and '' look alike: a row of '0' and NULL reads "0|".
    for (const QVariant &v : row) cells << v.toString();
    out << cells.join(u'|');
  }
  return out;
}

inline QStringList shown() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

// Column 0 comes first in text(), then the row, counted from 0.
inline QStringList userLocations() {
  QStringList out;
  for (int r = 0; r < g_arrUserLocation.lngRecordCount; ++r) out << g_arrUserLocation.text(0, r);
  return out;
}

// The worker's stored order of a business, "location|sequence".
inline QStringList workerOrder(const char *worker = "W1", int business = 1) {
  return rows(QStringLiteral("SELECT location, sequence FROM location_sort_wkr WHERE wkr_no = '%1' "
                             "AND oper_type = %2 ORDER BY sequence")
                  .arg(QLatin1String(worker))
                  .arg(business));
}

// Inserts into table are refused where col holds value.
inline void refuseInserts(Backend b, const char *table, const char *col, const QString &value) {
  const QString t = QString::fromLatin1(table);
  const QString when = QStringLiteral("%1 = %2").arg(QLatin1String(col), strSqlQuote(value));
  if (b == Backend::SQLite) {
    // The trigger is named after the table alone, so a second call for the same table would clash
    // with the first.
    run("CREATE TRIGGER refuse_" + t + " BEFORE INSERT ON " + t + " WHEN new." + when +
        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  } else {
    // PostgreSQL triggers need a function. Its body is itself a quoted literal, hence the doubled
    // quotes around the message.
    run(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql "
                       "AS 'BEGIN RAISE EXCEPTION ''refused by the test''; END'"));
    run("CREATE TRIGGER refuse_" + t + " BEFORE INSERT ON " + t + " FOR EACH ROW WHEN (new." +
        when + ") EXECUTE FUNCTION refuse_row()");
  }
}

// The worker's module rights, as the login check loads them.
inline void grantRights(const QStringList &codes) {
  // A column's list begins with its name and type and the values follow, so the first code sits at
  // index 2. The record count leaves those two out.
  typSelectResult r;
  r.intFieldCount = 1;
  r.lngRecordCount = int(codes.size());
  r.arrCell = {{QStringLiteral("modu_code"), DbTypeText}};
  for (const QString &c : codes) r.arrCell[0] << c;
  g_arrRights = r;
}

// W1's own locations are 01002 and 01001, while the stored order has 01002, GONE and 01005: each
// list holds something the other lacks. W2's row shows whether another worker's order is left
// alone.
class OrderDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = QStringLiteral("W1");
    grantRights({});
    run("INSERT INTO lib_worker (wkr_no, wkr_name) VALUES ('W1', 'W1')");
    // GONE left the business's order; 01002 and 01005 are still in it.
    run("INSERT INTO location_sort_wkr VALUES ('W1', 1, '01002', 1)");
    run("INSERT INTO location_sort_wkr VALUES ('W1', 1, 'GONE', 2)");
    run("INSERT INTO location_sort_wkr VALUES ('W1', 1, '01005', 3)");
    run("INSERT INTO location_sort_wkr VALUES ('W2', 1, '01001', 1)");
    run("INSERT INTO user_location VALUES ('W1', '01002')");
    run("INSERT INTO user_location VALUES ('W1', '01001')");
    // The loads come after the inserts, and a failed one ends SetUp here.
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    ASSERT_EQ(intLoadUserLocationWkr(1), 0);
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }
  void setParameter47(const char *value) {
    run(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '47'")
            .arg(QLatin1String(value)));
    // The program works from the loaded parameters, so the updated row counts once they are loaded
    // again.
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  }
  orvelt::test::TestDatabase db{GetParam()};
};

}  // namespace batchestest
