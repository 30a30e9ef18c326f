#pragma once
// What the publisher tests share: a suite database with messages and codes
// loaded, rows of the publisher table seeded and read back, the boxes the
// windows asked, and a way to act on a modal dialog once it is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/u8.h"
#include "marc/marcfixture.h"
#include "platform/dbconnection.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

namespace presstest {

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

// The text of a message code as the message table has it.
inline QString msg(const char *code) {
  for (int r = 0; r < g_arrMsg.lngRecordCount; ++r)
    if (g_arrMsg.text(0, r) == QLatin1String(code)) return g_arrMsg.text(1, r);
  return QString::fromLatin1(code);
}

class PressDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    db.reset();
    g_arrMsg = {};
    g_arrSysPara = {};
    g_arrPath.clear();
  }

  static void exec(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << g_strErrText.toStdString();
  }
  // A row with the code, name, place, country and area; the rest empty.
  static void press(const char *code, const char *name, const char *place = "",
                    const char *country = "CN", const char *area = "") {
    exec(QStringLiteral("INSERT INTO press (press_code, press_name, press_address, country_code, "
                        "area_code) VALUES (%1, %2, %3, %4, %5)")
             .arg(strSqlQuote(u8(code)), strSqlQuote(u8(name)), strSqlQuote(u8(place)),
                  strSqlQuote(u8(country)), strSqlQuote(u8(area))));
  }
  // The rows of a query, each its cells joined by "|", a NULL as "~".
  static QStringList rows(const QString &sql) {
    orvelt::db::Rows r;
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
  // Every row as code|name, by code and name.
  static QStringList pairs() {
    return rows(
        QStringLiteral("SELECT press_code, press_name FROM press ORDER BY press_code, "
                       "press_name"));
  }
  static QStringList shown() {
    QStringList texts;
    for (const auto &a : ScriptedPrompter::instance().asked) texts << a.request.text;
    return texts;
  }

  orvelt::test::TempHome home;
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

}  // namespace presstest
