#pragma once
// What the class-serial window tests share: a suite database with the code
// tables, messages and parameters loaded, queries of what is stored, and a
// way to act on a modal dialog once it is open.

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
#include "platform/dbconnection.h"
#include "platform/settings.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

// Readable texts in failure messages.
static inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace orvelt::test {

class CallNoDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    // The windows open as for the first time: the states an earlier test of
    // the same process left remembered (lists, check boxes) are gone.
    orvelt::userSettings()->clear();
    db = std::make_unique<TestDatabase>(GetParam());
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

  static void exec(const char *sql) {
    ASSERT_EQ(LIB_DB_Execute(QString::fromUtf8(sql)), 0) << sql << g_strErrText.toStdString();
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
  // Sets system parameter 20, the call-number separators, and reloads the
  // parameters.
  static void setSeparators(const char *value) {
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = %1 WHERE "
                                            "sys_para_code = '20'")
                                 .arg(strSqlQuote(QString::fromUtf8(value)))),
              0);
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  }
  static QStringList shown() {
    QStringList texts;
    for (const auto &a : ScriptedPrompter::instance().asked) texts << a.request.text;
    return texts;
  }

  TempHome home;
  std::unique_ptr<TestDatabase> db;
};

// The index of a code in a code table, as the lists show it.
inline int row(const typSelectResult &table, const char *code) {
  return intArrayIndex(table, QString::fromUtf8(code));
}

}  // namespace orvelt::test
