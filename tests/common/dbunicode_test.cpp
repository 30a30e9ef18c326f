// Unicode-storage text transfer: escapes, dump replies, the select-list
// rewrite, and round trips through both backends' unistr and dump.

#include "common/dbunicode.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using orvelt::test::Backend;
using orvelt::test::TestDatabase;

TEST(DbUnicode, EscapesAndDumpReplies) {
  EXPECT_EQ(strUnistrEscape(""), "");
  EXPECT_EQ(strUnistrEscape("it's"), "\\0069\\0074\\0027\\0073");
  EXPECT_EQ(strUnistrEscape(QStringLiteral("中")), "\\4E2D");
  const struct {
    const char *reply;
    QString text;
  } cases[] = {{"Typ=1 Len=4: 0,41,4e,2d", QStringLiteral("A中")},
               {"NULL", ""},
               {"", ""},
               {"no colon", ""},
               {"Typ=1 Len=1: 41", QString(QChar(0x4100))}};
  for (const auto &c : cases) EXPECT_EQ(strParseOraDump(c.reply), c.text) << c.reply;
}

TEST(DbUnicode, SelectListRewrite) {
  g_blnUnicodeDb = true;
  // No connection: the select fails, but the caller's text holds the rewrite.
  typSelectResult r;
  QString s = "SELECT distinct indi_acct.marc_rec_no, marc.M_TITLE FROM indi_acct, marc WHERE x";
  LIB_DB_SelectDumpCols(s, r);
  EXPECT_EQ(s,
            "SELECT  DISTINCT INDI_ACCT.MARC_REC_NO, dump(MARC.M_TITLE,16)  FROM  indi_acct, marc "
            "WHERE x");
  // The conditions, with the values a user typed, stay as they came.
  s = "select m_title from marc where m_title like 'from select%' and x = 'distinct'";
  LIB_DB_SelectDumpCols(s, r);
  EXPECT_EQ(s, "SELECT  dump(M_TITLE,16)  FROM  marc where m_title like 'from select%' and x = "
               "'distinct'");
  s = "SELECT COUNT(DISTINCT indi_acct.marc_rec_no),COUNT(prop_no) FROM t";
  LIB_DB_SelectDumpCols(s, r);
  EXPECT_EQ(s, "SELECT COUNT(DISTINCT INDI_ACCT.MARC_REC_NO),COUNT(PROP_NO) FROM  t");
  g_blnUnicodeDb = false;
  QString plain = "select m_title from marc";
  LIB_DB_SelectDumpCols(plain, r);
  EXPECT_EQ(plain, "select m_title from marc");
}

class DbUnicodeDb : public testing::TestWithParam<Backend> {
 protected:
  TestDatabase db{GetParam()};
};

TEST_P(DbUnicodeDb, UnistrAndDumpRoundTripOutsideTheBasicPlane) {
  const QString text = QStringLiteral("A中'\\𠀀é");
  ASSERT_EQ(LIB_DB_CallProc("Insert_Marc '0000000001','b','1','C','W','d','CHI','CN','1','A'"), 0);
  ASSERT_EQ(LIB_DB_Execute("UPDATE marc SET m_title = " + strUnistrLiteral(text)), 0)
      << g_strErrText.toStdString();
  typSelectResult r;
  QString s = "select marc_rec_no, m_title, m_author from marc";
  ASSERT_EQ(LIB_DB_SelectDumpCols(s, r), 0) << g_strErrText.toStdString();
  EXPECT_EQ(r.text(1, 0), text);
  EXPECT_EQ(r.text(2, 0), "");  // null
  ASSERT_EQ(LIB_DB_Select("select dump('AB',16), dump(NULL,16) from dual", r), 0);
  EXPECT_EQ(r.text(0, 0), "Typ=1 Len=4: 0,41,0,42");
  EXPECT_EQ(r.text(1, 0), "NULL");
  EXPECT_EQ(strUtf8HexViaDb(QStringLiteral("中A")), "e4b8ad41");
}

// Arguments that are only literals are read without asking the server; what
// a procedure stores must not depend on who read them.
TEST_P(DbUnicodeDb, ProcedureArgumentsStoreWhatTheServerWouldRead) {
  ASSERT_EQ(LIB_DB_CallProc("Insert_Marc '0000000001','b','1','C','W','d','CHI','CN','1','A'"), 0);
  const struct {
    const char *code, *argument;
    QString stored;
  } cases[] = {
      {"q1", "'it''s'", "it's"},
      {"q2", "'  lead'", "  lead"},
      {"u1", "unistr('\\0041\\4E2D\\D840\\DC00\\\\')", QStringLiteral("A中𠀀\\")},
      {"u2", "UNISTR ( 'x' )", "x"},
      {"n1", "-007", "-7"},
      {"e1", "lower('ABC')", "abc"},  // not a literal: the server reads it
  };
  for (const auto &c : cases) {
    ASSERT_EQ(LIB_DB_CallProc(QStringLiteral("INSERT_MARC_IDX '0000000001','01','%1',%2")
                                  .arg(QLatin1String(c.code), QLatin1String(c.argument))),
              0)
        << c.argument << ": " << g_strErrText.toStdString();
    typSelectResult r;
    ASSERT_EQ(LIB_DB_SelectDump("select dump(marc_idx_cont,16) from marc_idx where "
                                "marc_data_code = '" + QLatin1String(c.code) + "'", r), 0);
    ASSERT_EQ(r.lngRecordCount, 1) << c.argument;
    EXPECT_EQ(r.text(0, 0), c.stored) << c.argument;
  }
  // A malformed escape is the server's to refuse, as it always was.
  EXPECT_EQ(LIB_DB_CallProc("INSERT_MARC_IDX '0000000001','01','b1',unistr('\\00')"), -1);
}

// A dumped piece keeps its blanks at either end, a null reads as empty, and
// columns that are not dumped come back as a plain select gives them.
TEST_P(DbUnicodeDb, DumpedColumnsKeepTheirBlanks) {
  ASSERT_EQ(LIB_DB_CallProc("Insert_Marc '0000000001','b','1','C','W','d','CHI','CN','1','A'"), 0);
  const QString piece = QString(499, u'中') + QStringLiteral("  ") + QStringLiteral("尾 ");
  ASSERT_EQ(LIB_DB_CallProc("insert_marc_data '0000000001',0," + strUnistrLiteral(piece) +
                            ",NULL,NULL"),
            0)
      << g_strErrText.toStdString();
  typSelectResult r;
  ASSERT_EQ(LIB_DB_SelectDump("select dump(substr(marc01,1,500),16), DUMP( substr(marc01,501) ), "
                              "marc_rec_no, dump(marc02,16) from marc_data "
                              "where marc_rec_no = '0000000001' ORDER BY data_serial",
                              r),
            0)
      << g_strErrText.toStdString();
  ASSERT_EQ(r.intFieldCount, 4);
  ASSERT_EQ(r.lngRecordCount, 1);
  EXPECT_EQ(r.text(0, 0), QString(499, u'中') + u' ');
  EXPECT_EQ(r.text(1, 0), QStringLiteral(" 尾 "));
  EXPECT_EQ(r.text(2, 0), "0000000001");
  EXPECT_EQ(r.text(3, 0), "");
  for (int f = 0; f < 4; ++f) EXPECT_EQ(r.fieldType(f), DbTypeText) << f;
}

INSTANTIATE_TEST_SUITE_P(Backends, DbUnicodeDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
