// The statement value and the transaction guard of the database layer, on
// both backends.

#include "common/dbstatement.h"
#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/u8.h"
#include "platform/dbconnection.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <stdexcept>

using orvelt::test::Backend;
using orvelt::test::TestDatabase;

namespace {

// The literal text is the form the error reporter logs; it is what callers
// used to write by hand.
TEST(DbStatementText, LiteralsAsCallersWroteThem) {
  // The storage kind is set just before literalText() is called, not when the statement is built.
  // That is why one and the same call can appear twice with different texts.
  struct Case {
    const char *name;
    DbStatement statement;
    bool unicode;
    QString literal;
  };
  DbStatement call = DbStatement::call("insert_marc_data");
  // Only stored() depends on the storage. In Unicode storage 中a' becomes \4E2D\0061\0027, four hex
  // digits for each character; otherwise it is quoted with the apostrophe doubled. text() is
  // quoted in both, number() is bare and null() gives NULL.
  call.text("0000000001").number(0).stored(u8("中a'")).null();
  // append() adds SQL as it stands, while the value calls between the pieces add values at that
  // place.
  DbStatement sql = DbStatement::sql(u"UPDATE marc set m_title=");
  sql.stored("A").append(u",pub_year=").text("1998").append(u" WHERE marc_rec_no=").text("01");
  DbStatement noArgs = DbStatement::call("SYS_GetServerDate");
  const Case cases[] = {
      {"call in GBK storage", call, false, u8("insert_marc_data '0000000001',0,'中a''',NULL")},
      {"call in Unicode storage", call, true,
       "insert_marc_data '0000000001',0,unistr('\\4E2D\\0061\\0027'),NULL"},
      {"statement in Unicode storage", sql, true,
       "UPDATE marc set m_title=unistr('\\0041'),pub_year='1998' WHERE marc_rec_no='01'"},
      {"statement in GBK storage", sql, false,
       "UPDATE marc set m_title='A',pub_year='1998' WHERE marc_rec_no='01'"},
      {"call without arguments", noArgs, false, "SYS_GetServerDate"},
      {"text as given", DbStatement::fromCallText(" P 'a',  NULL "), false, " P 'a',  NULL "},
  };
  // Put back after the loop. The checks inside are EXPECTs, which do not leave the function, so a
  // failed case cannot skip the restoring line.
  const bool before = g_blnUnicodeDb;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_blnUnicodeDb = c.unicode;
    EXPECT_EQ(c.statement.literalText(), c.literal);
  }
  g_blnUnicodeDb = before;
}

TEST(DbStatementText, CallTextIsReadIntoValues) {
  struct Case {
    const char *text;
    QVector<DbValue::Kind> kinds;
    QVector<QVariant> values;
  };
  // Values are unescaped as they are read: 'it''s' becomes it's, and in unistr a doubled backslash
  // becomes one. A comma inside quotes does not split an argument, and a parameter's name is put
  // in capitals, MarcNo to MARCNO.
  const Case cases[] = {
      {"P 'it''s',NULL,-12,unistr('\\4E2D\\\\')",
       {DbValue::Text, DbValue::Null, DbValue::Number, DbValue::Stored},
       {"it's", {}, qlonglong(-12), u8("中\\")}},
      // Left to the server: an expression, a NUL and half of a pair.
      {"P upper('a'), unistr('\\0000'), unistr('\\D800')",
       {DbValue::Expression, DbValue::Expression, DbValue::Expression},
       {"upper('a')", "unistr('\\0000')", "unistr('\\D800')"}},
      {"P :MarcNo, 'a,b'", {DbValue::Param, DbValue::Text}, {"MARCNO", "a,b"}},
      {"Begin P('x'); end;", {DbValue::Text}, {"x"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    // The block form goes through fromText(), which has to recognise the call inside Begin and end
    // by itself; the others are given as call text.
    const DbStatement st =
        text.startsWith("Begin") ? DbStatement::fromText(text) : DbStatement::fromCallText(text);
    ASSERT_TRUE(st.isCall());
    EXPECT_EQ(st.procedure(), "P");
    // Stops the test on a wrong count, because the loop indexes the expected lists by the
    // statement's own count.
    ASSERT_EQ(st.count(), c.kinds.size());
    for (qsizetype i = 0; i < st.count(); ++i) {
      EXPECT_EQ(st.values()[i].kind, c.kinds[i]) << i;
      EXPECT_EQ(st.value(i), c.values[i]) << i;
    }
  }
  EXPECT_FALSE(DbStatement::fromText("SELECT 1 FROM dual").isCall());
}

// The database is opened as a member, before SetUp, which only checks it: ASSERT cannot be used in
// a constructor.
class DbStatementRun : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { ASSERT_TRUE(db.ok()); }
  qint64 count(const QString &sql) {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(sql, r), 0) << g_strErrText.toStdString();
    return qint64(r.value(0, 0).toDouble());
  }
  TestDatabase db{GetParam()};
};

TEST_P(DbStatementRun, RunsBoundAndSetsTheTextOnlyOnFailure) {
  // A text that would break a statement spliced together.
  const QString title = u8("it's 中文; DROP TABLE marc --");
  // The arguments go by position, so the order of these calls matters. The fifth, W1, is read back
  // below as cata_oper.
  DbStatement head = DbStatement::call("Insert_Marc");
  head.text("0000000001").text("01").text("1").text("C").text("W1").text("2026-01-01");
  head.text("CHI").text("CN").text("1").text("A");
  // A marker: a run that succeeds must leave g_strSQL alone, so this text is still there after two
  // statements.
  g_strSQL = "before";
  ASSERT_EQ(LIB_DB_Run(head), 0) << g_strErrText.toStdString();
  DbStatement update = DbStatement::sql(u"UPDATE marc SET m_title=");
  update.stored(title).append(u" WHERE marc_rec_no=").text("0000000001");
  ASSERT_EQ(LIB_DB_Run(update), 0) << g_strErrText.toStdString();
  EXPECT_EQ(g_strSQL, "before");

  DbStatement read = DbStatement::sql(u"SELECT m_title, cata_oper FROM marc WHERE marc_rec_no=");
  read.text("0000000001");
  typSelectResult r;
  ASSERT_EQ(LIB_DB_Select(read, r), 0) << g_strErrText.toStdString();
  EXPECT_EQ(r.text(0, 0), title);
  EXPECT_EQ(r.text(1, 0), "W1");

  // The same head again is refused; the record names the call and its text.
  EXPECT_EQ(LIB_DB_Run(head), -1);
  EXPECT_EQ(g_intErrKind, ErrExecute);
  // Both backends must give the same numbers, 1 for a repeated key and 942 for an unknown table,
  // so callers need not know which one is in use.
  EXPECT_EQ(g_lngErrNo, 1);
  // The routine tells the two paths of LIB_DB_Run apart: a call is recorded as LIB_DB_CallProc,
  // other SQL as LIB_DB_Execute.
  EXPECT_EQ(g_strErrRoutine, "LIB_DB_CallProc");
  EXPECT_EQ(g_strSQL, head.literalText());
  EXPECT_TRUE(g_strSQL.startsWith("Insert_Marc '0000000001','01'")) << g_strSQL.toStdString();

  DbStatement bad = DbStatement::sql(u"UPDATE no_such_table SET a=");
  bad.number(1);
  EXPECT_EQ(LIB_DB_Run(bad), -1);
  EXPECT_EQ(g_lngErrNo, 942);
  EXPECT_EQ(g_strErrRoutine, "LIB_DB_Execute");
  EXPECT_EQ(g_strSQL, "UPDATE no_such_table SET a=1");
  // One row is left: the refused head added none, and the DROP TABLE inside the title was only
  // data.
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 1);
}

TEST_P(DbStatementRun, OutputArgumentsComeBack) {
  DbStatement draw = DbStatement::call("SP_reg_marc_number");
  // The null holds the place of the output argument; after the run value(0) gives what the
  // procedure returned.
  draw.null();
  ASSERT_EQ(LIB_DB_Run(draw), 0) << g_strErrText.toStdString();
  const qlonglong first = draw.value(0).toLongLong();
  EXPECT_GT(first, 0);
  // A new statement, because the argument of the first now holds the drawn number instead of null.
  DbStatement again = DbStatement::call("SP_reg_marc_number");
  again.null();
  ASSERT_EQ(LIB_DB_Run(again), 0);
  EXPECT_EQ(again.value(0).toLongLong(), first + 1);
}

// A scope that leaves without committing, by return or by exception,
// leaves nothing behind.
TEST_P(DbStatementRun, TheGuardRollsBackUnlessCommitted) {
  auto insert = [](const QString &no) {
    DbStatement st = DbStatement::sql(u"INSERT INTO marc (marc_rec_no) VALUES (");
    st.text(no).append(u")");
    return LIB_DB_Run(st);
  };
  // Each return leaves while tx is in scope, so its destructor decides the outcome: without a
  // successful commit the insert is undone.
  auto earlyReturn = [&](bool fail) {
    DbTransaction tx;
    if (!tx.begun() || insert("0000000001") < 0) return -1;
    if (fail) return -1;
    return tx.commit();
  };
  EXPECT_EQ(earlyReturn(true), -1);
  // Checked apart from the count: a transaction left open would take in whatever the connection
  // runs next.
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);

  // Unwinding destroys tx before the exception reaches the macro, so the rollback is complete when
  // the next lines look.
  EXPECT_THROW(
      {
        DbTransaction tx;
        ASSERT_TRUE(tx.begun());
        ASSERT_EQ(insert("0000000002"), 0);
        throw std::runtime_error("thrown inside");
      },
      std::runtime_error);
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);

  // Uses the same key as the first, rolled back insert; it would be refused if that row had
  // survived.
  EXPECT_EQ(earlyReturn(false), 0);
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 1);

  // Rolled back by hand, the guard has nothing left to do.
  {
    DbTransaction tx;
    ASSERT_EQ(insert("0000000003"), 0);
    tx.rollback();
    // A commit after the rollback must report failure, or the caller would take the lost insert
    // for saved.
    EXPECT_EQ(tx.commit(), -1);
  }
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 1);
}

// Bytes go in and come back unchanged (every byte value, a NUL, bytes that
// are no UTF-8), and no statement text ever holds them.
TEST_P(DbStatementRun, BytesAreBoundAndReadBackWhole) {
  QByteArray picture;
  for (int i = 0; i < 3 * 256 + 7; ++i) picture += char(i % 256);
  // The length is given because the literal holds a NUL and would otherwise end after two bytes.
  // The picture has 3 * 256 + 7 + 5 = 780 bytes.
  picture += QByteArray("\xff\xd8\x00\xc3\x28", 5);
  DbStatement insert = DbStatement::sql(u"INSERT INTO cover_img (isbn, cover_img) VALUES (");
  insert.text("7301").append(u",").bytes(picture).append(u")");
  EXPECT_EQ(insert.literalText(),
            QStringLiteral("INSERT INTO cover_img (isbn, cover_img) VALUES ('7301',<%1 bytes>)")
                .arg(picture.size()));
  ASSERT_EQ(LIB_DB_Run(insert), 0) << g_strErrText.toStdString();

  DbStatement read = DbStatement::sql(u"SELECT cover_img FROM cover_img WHERE isbn=");
  read.text("7301");
  QByteArray back;
  bool found = false;
  ASSERT_EQ(LIB_DB_SelectBytes(read, back, &found), 0) << g_strErrText.toStdString();
  EXPECT_TRUE(found);
  EXPECT_EQ(back, picture);

  DbStatement none = DbStatement::sql(u"SELECT cover_img FROM cover_img WHERE isbn=");
  none.text("9999");
  // back and found still hold the earlier hit, so this also shows that a miss resets both.
  ASSERT_EQ(LIB_DB_SelectBytes(none, back, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_TRUE(back.isEmpty());

  // The same key again is refused; the logged text names the size only.
  g_strSQL.clear();
  // A statement keeps its values after a run, so it can be run again as it is.
  EXPECT_EQ(LIB_DB_Run(insert), -1);
  EXPECT_TRUE(g_strSQL.endsWith(QStringLiteral("<%1 bytes>)").arg(picture.size())))
      << g_strSQL.toStdString();
  DbStatement bad = DbStatement::sql(u"SELECT cover_img FROM no_such_table WHERE isbn=");
  bad.text("7301");
  EXPECT_EQ(LIB_DB_SelectBytes(bad, back, &found), -1);
  EXPECT_EQ(g_lngErrNo, 942);
}

INSTANTIATE_TEST_SUITE_P(Backends, DbStatementRun,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// Another workstation holds the write lock past the busy time-out: the
// begin fails with the lock's number and nothing runs outside a transaction.
TEST(DbTransactionLock, ABeginThatCannotGetTheLockFails) {
  TestDatabase db(Backend::SQLite);
  ASSERT_TRUE(db.ok());
  orvelt::db::Error e;
  // A second connection to the same database plays the other workstation.
  auto other = orvelt::db::Connection::open(db.dsn(), {}, {}, &e);
  ASSERT_TRUE(other) << e.text.toStdString();
  ASSERT_TRUE(other->begin());
  ASSERT_TRUE(other->execute("INSERT INTO marc (marc_rec_no) VALUES ('0000000009')"));
  // Shortens the wait of the application's own connection, so that the failure comes after about
  // 100 ms.
  ASSERT_EQ(LIB_DB_Execute("PRAGMA busy_timeout=100"), 0);
  {
    DbTransaction tx;
    EXPECT_FALSE(tx.begun());
    EXPECT_EQ(g_intErrKind, ErrExecute);
    EXPECT_EQ(g_lngErrNo, 54);
    EXPECT_EQ(g_strErrRoutine, "LIB_DB_BeginTrans");
    // Without a begun transaction commit() must fail too, so a caller that checks only the commit
    // still learns of it.
    EXPECT_EQ(tx.commit(), -1);
  }
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  // Releases the lock; the same begin now succeeds, which shows that the failed one left the
  // connection usable.
  ASSERT_TRUE(other->commit());
  DbTransaction tx;
  EXPECT_TRUE(tx.begun());
}

}  // namespace
