// The publisher procedures, called as the publisher windows call them (quote
// mode 1: an empty value arrives as one blank), and the key of a code and a
// name, on SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include "common/db.h"
#include "common/environment.h"
#include "platform/dbconnection.h"
#include "support/testdb.h"
#include "support/testenv.h"

#include <memory>

using orvelt::test::Backend;
using namespace orvelt;

namespace {

class PressProcedures : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
  }
  void TearDown() override { db.reset(); }

  // The call with the values through strSqlQuote, in quote mode 1.
  static int call(const char *procedure, const QStringList &values) {
    QStringList quoted;
    for (const QString &v : values) quoted << strSqlQuote(v);
    return LIB_DB_CallProc(QString::fromLatin1(procedure) + u' ' + quoted.join(u','), 1);
  }
  static QStringList row(const char *code, const char *name, const char *remark = "") {
    return {QString::fromUtf8(code),
            QString::fromUtf8(name),
            "北京",
            "100000",
            "010-1",
            "010-2",
            "ftp://x",
            "http://x",
            "a@x",
            "地址",
            "2024-01-31",
            "CN",
            "110000",
            QString::fromUtf8(remark)};
  }
  // Every stored row, its cells joined by "|", NULL as "~", by code and name.
  static QStringList stored() {
    db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(
        QStringLiteral("SELECT press_code, press_name, press_address, press_postcode, press_tele, "
                       "press_fax, press_ftp, url, press_email, cont_address, reg_date, "
                       "country_code, area_code, remark FROM press ORDER BY press_code, "
                       "press_name"),
        r));
    QStringList out;
    for (const auto &cells : r.rows) {
      QStringList texts;
      for (const QVariant &v : cells) texts << (v.isNull() ? QStringLiteral("~") : v.toString());
      out << texts.join(u'|');
    }
    return out;
  }

  test::TempHome home;
  std::unique_ptr<test::TestDatabase> db;
};

TEST_P(PressProcedures, RowsAreWrittenAsTypedAndEmptyValuesAsOneBlank) {
  ASSERT_EQ(call("insert_press", row("7-5600", "O'Reilly")), 0) << g_strErrText.toStdString();
  ASSERT_EQ(call("insert_press", row("7-5600", "Ends'", "x")), 0) << g_strErrText.toStdString();
  QStringList sparse(14);
  sparse[0] = "7-302";
  sparse[1] = QString::fromUtf8("清华");
  ASSERT_EQ(call("insert_press", sparse), 0) << g_strErrText.toStdString();
  EXPECT_EQ(stored(), (QStringList{
                          QString::fromUtf8("7-302|清华| | | | | | | | | | | | "),
                          QString::fromUtf8("7-5600|Ends'|北京|100000|010-1|010-2|ftp://x|"
                                            "http://x|a@x|地址|2024-01-31|CN|110000|x"),
                          QString::fromUtf8("7-5600|O'Reilly|北京|100000|010-1|010-2|ftp://x|"
                                            "http://x|a@x|地址|2024-01-31|CN|110000| "),
                      }));
  // A wrong count of arguments is refused.
  EXPECT_EQ(call("insert_press", QStringList(13)), -1);
  EXPECT_TRUE(g_strErrText.contains("PLS-00306")) << g_strErrText.toStdString();
}

TEST_P(PressProcedures, TheChangeFindsTheRowByItsOldCodeAndName) {
  ASSERT_EQ(call("insert_press", row("7-302", "A'")), 0);
  ASSERT_EQ(call("insert_press", row("7-302", "B")), 0);
  // The second row of the code changes, the first stays.
  ASSERT_EQ(call("update01_press", row("7-303", "B'", "new") << "7-302"
                                                             << "B"),
            0)
      << g_strErrText.toStdString();
  QStringList s = stored();
  ASSERT_EQ(s.size(), 2);
  EXPECT_TRUE(s[0].startsWith("7-302|A'|")) << s[0].toStdString();
  EXPECT_TRUE(s[1].startsWith("7-303|B'|")) << s[1].toStdString();
  EXPECT_TRUE(s[1].endsWith("|new")) << s[1].toStdString();

  // No row of the old pair: no data found, nothing written.
  EXPECT_EQ(call("update01_press", row("7-9", "C") << "7-302"
                                                   << "B"),
            -1);
  EXPECT_TRUE(g_strErrText.startsWith("ORA-01403")) << g_strErrText.toStdString();
  // A change onto a pair another row has: the key refuses it.
  EXPECT_EQ(call("update01_press", row("7-302", "A'") << "7-303"
                                                      << "B'"),
            -1);
  EXPECT_TRUE(g_strErrText.startsWith("ORA-00001")) << g_strErrText.toStdString();
  EXPECT_TRUE(g_strErrText.toUpper().contains("PK_PRESS")) << g_strErrText.toStdString();
  // And an add of the same pair again.
  EXPECT_EQ(call("insert_press", row("7-302", "A'")), -1);
  EXPECT_TRUE(g_strErrText.toUpper().contains("PK_PRESS")) << g_strErrText.toStdString();
  EXPECT_EQ(stored(), s);
}

TEST_P(PressProcedures, WritesStandInTheCallersTransaction) {
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  ASSERT_EQ(call("insert_press", row("7-1", "A")), 0);
  ASSERT_EQ(LIB_DB_Rollback(), 0);
  EXPECT_TRUE(stored().isEmpty());
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  ASSERT_EQ(call("insert_press", row("7-1", "A")), 0);
  // A refused second call undoes only itself.
  EXPECT_EQ(call("insert_press", row("7-1", "A")), -1);
  ASSERT_EQ(LIB_DB_CommitTrans(), 0) << g_strErrText.toStdString();
  EXPECT_EQ(stored().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, PressProcedures,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
