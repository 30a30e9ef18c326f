// The database layer against both backends: the same statements must give
// the same select results and the same error records.

#include "common/db.h"
#include "common/dblike.h"
#include "common/dbrecords.h"
#include "common/dbstatement.h"
#include "common/dbunicode.h"
#include "common/serverdate.h"
#include "platform/dbconnection.h"
#include "support/testdb.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using orvelt::test::Backend;
using orvelt::test::TestDatabase;

namespace {

// Each test gets its own TestDatabase and runs once per backend. The helpers report a failure with
// the layer's error text, so a broken setup statement shows its cause.
class DbLayer : public testing::TestWithParam<Backend> {
 protected:
  TestDatabase db{GetParam()};

  // The ASSERT leaves only this helper, not the test that called it: after a failed statement the
  // test is marked failed but runs on.
  void exec(const QString &sql) { ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString(); }
  // EXPECT is used because an ASSERT cannot stand in a function that returns a value. After a
  // failure the caller gets an empty result.
  typSelectResult select(const QString &sql) {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(sql, r), 0) << g_strErrText.toStdString();
    return r;
  }
  // Stores a record head whose fields are fixed except for the number. The number is put between
  // quotes as it stands, so it must hold no apostrophe.
  void addRecord(const QString &no) {
    ASSERT_EQ(LIB_DB_CallProc("Insert_Marc '" + no +
                              "','b','1','C','W1','2026-01-01','CHI','CN','1','A'"),
              0)
        << g_strErrText.toStdString();
  }
};

TEST_P(DbLayer, SelectGivesNamesTypesTrimmedValuesAndNulls) {
  exec("CREATE TABLE t (a VARCHAR(10), b INTEGER, c NUMERIC(10,2), d CHAR(5), e TIMESTAMP)");
  exec("INSERT INTO t VALUES ('x  ', 7, 2.5, ' y', NULL)");
  exec("INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL)");
  // SQLite sorts NULL first and PostgreSQL last, so "b IS NULL" leads the order and puts the row
  // of NULLs second on both.
  const typSelectResult r = select("SELECT a, b, c, d, e FROM t ORDER BY b IS NULL, b");
  ASSERT_EQ(r.intFieldCount, 5);
  ASSERT_EQ(r.lngRecordCount, 2);
  const QStringList names{"a", "b", "c", "d", "e"};
  const QList<int> types{DbTypeText, DbTypeInteger, DbTypeDouble, DbTypeText, DbTypeOther};
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(r.fieldName(f).toLower(), names[f]);
    EXPECT_EQ(r.fieldType(f), types[f]) << f;
  }
  // Blanks at the end go, those in front stay: 'x  ' reads "x" and ' y' in the CHAR(5) column
  // reads " y", without the padding PostgreSQL adds.
  EXPECT_EQ(r.text(0, 0), "x");
  EXPECT_EQ(r.value(1, 0).toDouble(), 7.0);
  EXPECT_EQ(r.value(2, 0).toDouble(), 2.5);
  EXPECT_EQ(r.text(3, 0), " y");
  // What a NULL becomes depends on the column's type: an invalid value for the timestamp, an empty
  // text for a text column and 0 for a number. In the last two a NULL can no longer be told from a
  // stored empty text or zero.
  EXPECT_FALSE(r.value(4, 0).isValid());
  EXPECT_EQ(r.value(0, 1), QVariant(QString()));
  EXPECT_EQ(r.value(1, 1), QVariant(0));
  EXPECT_EQ(r.value(2, 1), QVariant(0));
}

// A select read as texts gives, cell for cell, the text the shared result
// gives for it: on a plain select, with blanks kept, and with the summary
// columns dumped.
// Round numbers came back as "1e+06", which toInt() reads as 0.
TEST_P(DbLayer, WholeNumbersReadInTheirDigits) {
  exec("CREATE TABLE n (k INTEGER, v NUMERIC(20,2), i BIGINT)");
  // v and i are written into the INSERT, text and intText are what must come back. The column v
  // has two decimals, yet 1000000 must read without them while 2.5 keeps its fraction.
  const struct {
    const char *v, *i, *text, *intText;
  } cases[] = {
      {"1000000", "1000000", "1000000", "1000000"},
      {"-2000000", "-2000000", "-2000000", "-2000000"},
      {"10000000", "30000000", "10000000", "30000000"},
      {"999999", "999999", "999999", "999999"},
      {"2.5", "0", "2.5", "0"},
      {"100000000000000", "100000000000000", "100000000000000", "100000000000000"},
  };
  // k numbers the rows from 1 and ends as the row count. Record r therefore has k = r + 1, which
  // gives the computed third column: record 1 reads 2000000.
  int k = 0;
  for (const auto &c : cases)
    exec(QStringLiteral("INSERT INTO n VALUES (%1, %2, %3)").arg(++k).arg(c.v, c.i));
  const char *sql = "SELECT v, i, k * 1000000 FROM n ORDER BY k";
  typSelectResult shared;
  typSelectTexts texts;
  ASSERT_EQ(LIB_DB_Select(sql, shared), 0) << g_strErrText.toStdString();
  ASSERT_EQ(LIB_DB_SelectTexts(sql, texts), 0) << g_strErrText.toStdString();
  ASSERT_EQ(shared.lngRecordCount, k);
  ASSERT_EQ(texts.lngRecordCount, k);
  for (int r = 0; r < k; ++r) {
    SCOPED_TRACE(cases[r].v);
    EXPECT_EQ(shared.text(0, r), cases[r].text);
    EXPECT_EQ(shared.text(1, r), cases[r].intText);
    EXPECT_EQ(shared.text(2, r), QString::number((r + 1) * 1000000));
    EXPECT_EQ(shared.text(2, r).toInt(), (r + 1) * 1000000);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(texts.arrText[f][r], shared.text(f, r)) << f;
  }
}

TEST_P(DbLayer, TextsAreTheSharedResultsTexts) {
  exec(
      "CREATE TABLE t (k INTEGER, a VARCHAR(10), b INTEGER, c NUMERIC(12,2), d CHAR(5), "
      "e TIMESTAMP)");
  exec("INSERT INTO t VALUES (1, 'x  ', 7, 2.5, ' y', NULL)");
  exec("INSERT INTO t VALUES (2, NULL, NULL, NULL, NULL, '2026-01-02 03:04:05')");
  exec(QString::fromUtf8("INSERT INTO t VALUES (3, '中文 ', -3, 1234567.8, 'é', NULL)"));
  exec(QString::fromUtf8("INSERT INTO t VALUES (4, '中文 ', 0, 0.1, '', NULL)"));
  exec("INSERT INTO t VALUES (5, '', 1234, -0.5, 'NULL', NULL)");
  // keep holds one flag per field from the left and may be shorter than the select: {true, false,
  // false, true} serves six fields here. With an empty list the blanks at the end are trimmed.
  const struct {
    const char *sql;
    QVector<bool> keep;
  } selects[] = {
      {"SELECT a, b, c, d, e, k FROM t ORDER BY k", {}},
      {"SELECT a, b, c, d, e, k FROM t ORDER BY k", {true, false, false, true}},
      {"SELECT a || '|', b + 1, k * 1.5 FROM t ORDER BY k", {}},
      {"SELECT a FROM t WHERE k < 0", {}},
  };
  // Each select is read three ways: into the shared result, into texts, and record by record. The
  // texts are compared with the other two, so all three must agree. The select without rows still
  // checks names and types.
  for (const auto &c : selects) {
    SCOPED_TRACE(c.sql);
    typSelectResult shared;
    typSelectTexts texts;
    ASSERT_EQ(LIB_DB_SelectKeepingBlanks(c.sql, shared, c.keep), 0) << g_strErrText.toStdString();
    ASSERT_EQ(LIB_DB_SelectTexts(c.sql, texts, c.keep), 0) << g_strErrText.toStdString();
    ASSERT_EQ(texts.intFieldCount, shared.intFieldCount);
    ASSERT_EQ(texts.lngRecordCount, shared.lngRecordCount);
    ASSERT_EQ(texts.arrText.size(), shared.intFieldCount);
    for (int f = 0; f < shared.intFieldCount; ++f) {
      EXPECT_EQ(texts.arrFieldName[f], shared.fieldName(f));
      EXPECT_EQ(texts.arrFieldType[f], shared.fieldType(f)) << f;
      ASSERT_EQ(texts.arrText[f].size(), shared.lngRecordCount);
      for (int i = 0; i < shared.lngRecordCount; ++i)
        EXPECT_EQ(texts.arrText[f][i], shared.text(f, i)) << f << "," << i;
    }
    // Read record by record, each field the same text, null or not; a text
    // the record above has is shared.
    QVector<QVector<QString>> records;
    ASSERT_EQ(LIB_DB_SelectRecords(
                  DbStatement::sql(QString::fromLatin1(c.sql)), c.keep,
                  [&](const DbRecordTexts &r) {
                    EXPECT_EQ(r.fieldCount(), texts.intFieldCount);
                    QVector<QString> record;
                    // The loop goes one past the last field on purpose; that extra text must be
                    // null, as checked below. The second argument offers the same field of the
                    // record above, and a null pointer for the first record, so that an equal text
                    // can be reused.
                    for (int f = 0; f <= r.fieldCount(); ++f)
                      record << r.text(f, records.isEmpty() ? nullptr : &records.constLast()[f]);
                    records << record;
                  }),
              0)
        << g_strErrText.toStdString();
    ASSERT_EQ(records.size(), texts.lngRecordCount);
    for (int i = 0; i < texts.lngRecordCount; ++i) {
      for (int f = 0; f < texts.intFieldCount; ++f) {
        EXPECT_EQ(records[i][f], texts.arrText[f][i]) << f << "," << i;
        // Qt's == takes a null and an empty QString as equal, so whether the text is null needs a
        // check of its own.
        EXPECT_EQ(records[i][f].isNull(), texts.arrText[f][i].isNull()) << f << "," << i;
      }
      EXPECT_TRUE(records[i][texts.intFieldCount].isNull());
    }
    // Rows 3 and 4 store the same text in a, so their first fields are equal. Comparing the data
    // pointers proves that the second is the same buffer and not an equal copy. The size check
    // keeps the select without rows out.
    if (records.size() == 5 && records[3][0] == records[2][0]) {
      EXPECT_EQ(records[3][0].constData(), records[2][0].constData());
    }
  }
  // A failure is reported as the table's read reports it, with nothing read.
  int read = 0;
  EXPECT_EQ(LIB_DB_SelectRecords(DbStatement::sql(u"SELECT x FROM no_such_table"), {},
                                 [&](const DbRecordTexts &) { ++read; }),
            -1);
  // Both backends must answer with Oracle's number for a missing table, 942, whatever their own
  // error was.
  EXPECT_EQ(g_intErrKind, ErrSelect);
  EXPECT_EQ(g_lngErrNo, 942);
  EXPECT_EQ(read, 0);
  typSelectTexts t;
  ASSERT_EQ(LIB_DB_SelectTexts("SELECT a, b, c, d, e FROM t ORDER BY k", t), 0);
  // Each list is one column read down the five records. Row 2 shows the NULLs: "" for a text and
  // "0" for a number. The timestamp column gives "" even for the row that stores a date, and the
  // stored word 'NULL' in d stays a word.
  const QStringList want[] = {{"x", "", QString::fromUtf8("中文"), QString::fromUtf8("中文"), ""},
                              {"7", "0", "-3", "0", "1234"},
                              {"2.5", "0", "1234567.8", "0.1", "-0.5"},
                              {" y", "", QString::fromUtf8("é"), "", "NULL"},
                              {"", "", "", "", ""}};
  for (int f = 0; f < 5; ++f) EXPECT_EQ(QStringList(t.arrText[f]), want[f]) << f;
  // A failure leaves the caller's texts and fills the error record.
  EXPECT_EQ(LIB_DB_SelectTexts("SELECT x FROM no_such_table", t), -1);
  EXPECT_EQ(g_intErrKind, ErrSelect);
  EXPECT_EQ(g_lngErrNo, 942);
  // The five records of the select before are still there, so a caller can go on using them.
  EXPECT_EQ(t.lngRecordCount, 5);

  // The summary columns of a Unicode-storage database.
  ASSERT_TRUE(g_blnUnicodeDb);
  exec(
      QString::fromUtf8("INSERT INTO marc(marc_rec_no,marc_type,cata_oper,m_title,m_author) VALUES "
                        "('0000000001','NULL','x','题名  ','Typ=1 Len=2: 0,41'),"
                        "('0000000002','C','chi',NULL,' 著者'),"
                        "('0000000003','C','Typ=1 Len=2: 0,42','A',NULL)"));
  const char *dumped[] = {
      "select marc_rec_no, marc_type, cata_oper, m_title, m_author from marc order by marc_rec_no",
      "select marc_rec_no, m_title from marc where m_title > 'B' or m_title is null",
  };
  for (const char *sql : dumped) {
    SCOPED_TRACE(sql);
    // Each call gets its own copy of the statement. The copies must still be equal afterwards, so
    // whatever one call changes in its statement the other must change in the same way.
    QString s1 = sql, s2 = sql;
    typSelectResult shared;
    typSelectTexts texts;
    ASSERT_EQ(LIB_DB_SelectDumpCols(s1, shared), 0) << g_strErrText.toStdString();
    ASSERT_EQ(LIB_DB_SelectDumpColsTexts(s2, texts), 0) << g_strErrText.toStdString();
    EXPECT_EQ(s2, s1);
    ASSERT_EQ(texts.intFieldCount, shared.intFieldCount);
    ASSERT_EQ(texts.lngRecordCount, shared.lngRecordCount);
    for (int f = 0; f < shared.intFieldCount; ++f)
      for (int i = 0; i < shared.lngRecordCount; ++i)
        EXPECT_EQ(texts.arrText[f][i], shared.text(f, i)) << f << "," << i;
  }
  // The first statement is run again to check the texts themselves, not only that both reads
  // agree. A stored 'NULL' in marc_type reads as empty here, whereas the plain select above left
  // the same word alone.
  QString s = dumped[0];
  ASSERT_EQ(LIB_DB_SelectDumpColsTexts(s, t), 0);
  // Dumped columns keep their blanks; a reply in another column is decoded.
  EXPECT_EQ(t.arrText[1], QStringList({"", "C", "C"}));
  // The third record stores 'Typ=1 Len=2: 0,42' here. Its two bytes, read as hexadecimal 00 42,
  // are the character "B".
  EXPECT_EQ(t.arrText[2], QStringList({"x", "chi", "B"}));
  EXPECT_EQ(t.arrText[3], QStringList({QString::fromUtf8("题名  "), "", "A"}));
  // m_author is a dumped column, so a stored text that merely looks like a dump reply comes back
  // as it was stored, and the blank in front of the second author stays.
  EXPECT_EQ(t.arrText[4], QStringList({"Typ=1 Len=2: 0,41", QString::fromUtf8(" 著者"), ""}));
}

TEST_P(DbLayer, ASelectOfTheFirstRowsStopsThereAndKeepsTheOrder) {
  exec("CREATE TABLE n (v VARCHAR(10))");
  // The rows go in unsorted, so a limit applied before the sort would show: the first three stored
  // are c, a, e, but the first three in order are a, b, c.
  for (const char *v : {"c", "a", "e", "b", "d"})
    exec(QStringLiteral("INSERT INTO n VALUES ('%1')").arg(v));
  struct Case {
    const char *sql;
    int max;
    QStringList rows;
  };
  // The statements also carry what a limit must cope with: a semicolon at the end, blanks around
  // the text, and a column named marc_rec_no. A limit above the row count gives all five rows, and
  // a limit of 0 succeeds with none.
  const Case cases[] = {
      {"SELECT v FROM n ORDER BY v", 3, {"a", "b", "c"}},
      {"SELECT v FROM n ORDER BY v DESC ;", 6, {"e", "d", "c", "b", "a"}},
      {"  SELECT v AS marc_rec_no FROM n WHERE v > 'b' ORDER BY v  ", 1, {"c"}},
      {"SELECT v FROM n", 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    typSelectResult r;
    ASSERT_EQ(LIB_DB_SelectAtMost(c.sql, r, c.max), 0) << g_strErrText.toStdString();
    QStringList got;
    for (int i = 0; i < r.lngRecordCount; ++i) got << r.text(0, i);
    EXPECT_EQ(got, c.rows);
  }
  // A statement that fails fails as itself, with the error record filled.
  typSelectResult r;
  EXPECT_EQ(LIB_DB_SelectAtMost("SELECT v FROM no_such_table", r, 5), -1);
  EXPECT_EQ(g_intErrKind, ErrSelect);
}

// A "%1" or "%2" inside the statement's own literals is searched for, never
// taken for a place of the limit.
TEST_P(DbLayer, ASelectOfTheFirstRowsKeepsPercentNumbersOfItsLiterals) {
  exec("CREATE TABLE n (v VARCHAR(20))");
  // "AB30001X" is a decoy: it is what a search for "AB%2X" would find if the limit 30001 took the
  // place of "%2". The INSERT itself is harmless to these values, since its single arg() does not
  // look again at the text it puts in.
  for (const char *v : {"AB%2X", "AB30001X", "AB%1X", "AB5X"})
    exec(QStringLiteral("INSERT INTO n VALUES ('%1')").arg(v));
  for (const char *typed : {"AB%2", "AB%1"}) {
    SCOPED_TRACE(typed);
    const QString sql = "SELECT v FROM n WHERE v = " + strSqlQuote(QString(typed) + "X");
    typSelectResult r;
    ASSERT_EQ(LIB_DB_SelectAtMost(sql, r, 30001), 0) << g_strErrText.toStdString();
    ASSERT_EQ(r.lngRecordCount, 1);
    EXPECT_EQ(r.text(0, 0), QString(typed) + "X");
  }
}

// What a pattern finds, on both backends alike: a backslash is itself,
// "%" and "_" are wildcards where kept and themselves where literal, an
// apostrophe is quoted; through a text statement and a bound one.
TEST_P(DbLayer, LikePatternsFindWhatWasTyped) {
  exec("CREATE TABLE k (v VARCHAR(20))");
  // In the stored values "\\" is one backslash. "XAB\" and "A" are there to be missed: a pattern
  // must match from the first character on and in full length.
  const QStringList stored{"AB\\",  "AB\\1", "AB1",  "AB\\\\", "AB\\\\X", "AB%",  "AB%X",
                           "ABZ",   "AB_",   "AB_X", "AB'",   "AB'S",    "%1X",  "A",
                           "XAB\\", "AB%1",  "AB%2"};
  // Quoting doubles the apostrophe of AB' and AB'S; without it these two statements would break.
  for (const QString &v : stored) exec("INSERT INTO k VALUES (" + strSqlQuote(v) + ")");
  struct Case {
    const char *typed;
    LikeWildcards wildcards;
    QStringList hits;
  };
  // The typed text is a beginning, since likePattern adds a "%" of its own: "AB\" also finds
  // "AB\1". Typed "AB%" with wildcards kept finds every value that begins with AB, but taken
  // literally it finds only the four that begin with the three characters AB%.
  const Case cases[] = {
      {"AB\\", LikeWildcards::Kept, {"AB\\", "AB\\1", "AB\\\\", "AB\\\\X"}},
      {"AB\\1", LikeWildcards::Kept, {"AB\\1"}},
      {"AB\\\\", LikeWildcards::Kept, {"AB\\\\", "AB\\\\X"}},
      {"AB%", LikeWildcards::Kept, stored.filter(QRegularExpression("^AB"))},
      {"AB%", LikeWildcards::Literal, {"AB%", "AB%X", "AB%1", "AB%2"}},
      {"AB_", LikeWildcards::Literal, {"AB_", "AB_X"}},
      {"AB'", LikeWildcards::Kept, {"AB'", "AB'S"}},
      {"%1", LikeWildcards::Literal, {"%1X"}},
      {"AB%1", LikeWildcards::Literal, {"AB%1"}},
  };
  for (const Case &c : cases) {
    // The same pattern goes once as a bound value and once written into the text, where it needs
    // quoting as well. Both ways must find the same rows.
    for (bool bound : {false, true}) {
      SCOPED_TRACE(std::string(c.typed) + (bound ? " bound" : " text") +
                   (c.wildcards == LikeWildcards::Kept ? " kept" : " literal"));
      const LikePattern p = likePattern(c.typed, c.wildcards);
      typSelectResult r;
      if (bound) {
        DbStatement st = DbStatement::sql(u"SELECT v FROM k WHERE v LIKE ");
        ASSERT_EQ(LIB_DB_Select(st.like(p), r), 0) << g_strErrText.toStdString();
      } else {
        ASSERT_EQ(LIB_DB_Select("SELECT v FROM k WHERE v LIKE " + strSqlLike(p), r), 0)
            << g_strErrText.toStdString();
      }
      QStringList got;
      for (int i = 0; i < r.lngRecordCount; ++i) got << r.text(0, i);
      // The select has no ORDER BY, so the backends may return the rows in different orders; both
      // lists are sorted before they are compared.
      got.sort();
      QStringList want = c.hits;
      want.sort();
      EXPECT_EQ(got, want);
    }
  }
  // A pattern that needs no escape is written as it stands.
  EXPECT_EQ(strSqlLike(likePattern("AB%", LikeWildcards::Kept)), "'AB%%'");
}

// A NUL in a statement's text is refused before it runs: SQLite would read
// the text only up to it.
TEST_P(DbLayer, ATextStatementWithANulIsRefused) {
  exec("CREATE TABLE z (v VARCHAR(20))");
  const QString nul = QStringLiteral("SELECT v FROM z WHERE v = 'a") + QChar(0) + "b'";
  typSelectResult r;
  EXPECT_EQ(LIB_DB_Select(nul, r), -1);
  EXPECT_EQ(LIB_ORA_GetErrorNo(), 29275);
  EXPECT_TRUE(g_strErrText.contains(QString::fromUtf8("空字符（NUL）"))) << g_strErrText.toStdString();
  // A write is refused with the same number as a select, and the count below shows that no row was
  // stored.
  EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO z VALUES ('a") + QChar(0) + "b')"), -1);
  EXPECT_EQ(LIB_ORA_GetErrorNo(), 29275);
  EXPECT_EQ(select("SELECT v FROM z").lngRecordCount, 0);
}

TEST_P(DbLayer, FailedCommitIsAFailureAndUndoesTheTransaction) {
  exec("CREATE TABLE p (id INTEGER, CONSTRAINT PK_P PRIMARY KEY (id))");
  // The reference is checked only at commit. The INSERT below therefore succeeds without a parent
  // row, and the commit is the first step that can fail.
  exec(
      "CREATE TABLE c (id INTEGER, CONSTRAINT FK_C_RE_ITEM FOREIGN KEY (id) REFERENCES p (id) "
      "DEFERRABLE INITIALLY DEFERRED)");
  LIB_DB_BeginTrans();
  exec("INSERT INTO c VALUES (1)");
  EXPECT_EQ(LIB_DB_CommitTrans(), -1);
  EXPECT_EQ(g_intErrKind, ErrExecute);
  EXPECT_EQ(g_strErrRoutine, QStringLiteral("LIB_DB_CommitTrans"));
  // SQLite leaves the transaction open when such a commit fails, so the layer has to roll back
  // itself. The row would still be visible here otherwise.
  EXPECT_EQ(select("SELECT id FROM c").lngRecordCount, 0);
}

TEST_P(DbLayer, EmptyResultKeepsNamesAndTypes) {
  const typSelectResult r = select("SELECT marc_rec_no, data_serial FROM marc_data WHERE 1 = 0");
  EXPECT_EQ(r.lngRecordCount, 0);
  ASSERT_EQ(r.intFieldCount, 2);
  EXPECT_EQ(r.fieldName(0).toLower(), "marc_rec_no");
  EXPECT_EQ(r.fieldType(0), DbTypeText);
  EXPECT_EQ(r.fieldType(1), DbTypeInteger);
  // With no records a column holds just its two leading cells, the name and the type.
  EXPECT_EQ(r.arrCell[0].size(), 2);
}

TEST_P(DbLayer, FailedSelectKeepsTheCallersResult) {
  // The row of dual gives the caller's result a value that a failed select could destroy.
  typSelectResult r = select("SELECT dummy FROM dual");
  ASSERT_EQ(r.text(0, 0), "X");
  EXPECT_EQ(LIB_DB_Select("SELECT x FROM no_such_table", r), -1);
  EXPECT_EQ(g_intErrKind, ErrSelect);
  EXPECT_EQ(g_lngErrNo, 942);
  EXPECT_EQ(g_strErrRoutine, "LIB_DB_Select");
  EXPECT_EQ(r.text(0, 0), "X");
}

TEST_P(DbLayer, UniqueViolationNamesTheSchemasConstraint) {
  addRecord("0000000001");
  exec("INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code) VALUES ('0000000001', 'P1', 'B1')");
  // Each statement repeats exactly one key of the stored row: the first the record and property
  // number with a new bar code, the second the bar code with a new property number. The constraint
  // named must be the one that was hit.
  struct Case {
    const char *sql;
    const char *constraint;
  } cases[] = {
      {"INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code) VALUES ('0000000001', 'P1', 'B2')",
       "PK_INDI_ACCT"},
      {"INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code) VALUES ('0000000001', 'P2', 'B1')",
       "INDI_BARCODE_IDX"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(LIB_DB_Execute(c.sql), -1);
    EXPECT_EQ(g_intErrKind, ErrExecute);
    EXPECT_EQ(g_lngErrNo, 1);
    EXPECT_TRUE(g_strErrText.startsWith("ORA-00001: unique constraint ("))
        << g_strErrText.toStdString();
    // The message has the schema before the constraint, as in "(SCHEMA.PK_INDI_ACCT)". Only the
    // dot in front of the name is checked, so the schema may be called anything.
    EXPECT_TRUE(g_strErrText.contains(QString(".") + c.constraint + ") violated"))
        << g_strErrText.toStdString();
  }
}

TEST_P(DbLayer, UniqueViolationNamesTheConstraintOfTheCurrentSchema) {
  exec("CREATE TABLE u (a INTEGER, CONSTRAINT PK_U_OLD PRIMARY KEY (a))");
  exec("INSERT INTO u VALUES (1)");
  EXPECT_EQ(LIB_DB_Execute("INSERT INTO u VALUES (1)"), -1);
  EXPECT_TRUE(g_strErrText.contains(".PK_U_OLD)")) << g_strErrText.toStdString();
  // The table comes back with the same name and column but another constraint name. A name
  // remembered from the first failure would now report PK_U_OLD.
  exec("DROP TABLE u");
  exec("CREATE TABLE u (a INTEGER, CONSTRAINT PK_U_NEW PRIMARY KEY (a))");
  exec("INSERT INTO u VALUES (1)");
  EXPECT_EQ(LIB_DB_Execute("INSERT INTO u VALUES (1)"), -1);
  EXPECT_TRUE(g_strErrText.contains(".PK_U_NEW)")) << g_strErrText.toStdString();
}

TEST_P(DbLayer, ReferencedRecordGivesChildFoundWithTheReferenceName) {
  addRecord("0000000002");
  exec("INSERT INTO indi_acct (marc_rec_no, prop_no) VALUES ('0000000002', 'P9')");
  // The two directions of a broken reference have different numbers: deleting a head that an item
  // still refers to gives 2292, storing an item whose head does not exist gives 2291.
  EXPECT_EQ(LIB_DB_Execute("DELETE FROM marc WHERE marc_rec_no = '0000000002'"), -1);
  EXPECT_EQ(g_lngErrNo, 2292);
  EXPECT_TRUE(g_strErrText.contains("FK_ITEM_RE_MARC")) << g_strErrText.toStdString();
  EXPECT_EQ(LIB_DB_Execute("INSERT INTO indi_acct (marc_rec_no, prop_no) VALUES ('nope', 'P8')"),
            -1);
  EXPECT_EQ(g_lngErrNo, 2291);
}

TEST_P(DbLayer, FailedStatementInsideTransactionUndoesOnlyItself) {
  LIB_DB_BeginTrans();
  addRecord("0000000003");
  // PostgreSQL by itself refuses every further statement of a transaction once one has failed. The
  // record added after this line, and the count of 2, show that the layer confines the failure to
  // the statement.
  EXPECT_EQ(LIB_DB_Execute("INSERT INTO no_such_table VALUES (1)"), -1);
  addRecord("0000000004");
  LIB_DB_CommitTrans();
  const typSelectResult r = select("SELECT count(*) FROM marc");
  EXPECT_EQ(r.value(0, 0).toInt(), 2);

  // Since the second begin opens nothing new, the one rollback ends the whole transaction and
  // takes the record with it; the count stays at 2.
  LIB_DB_BeginTrans();
  LIB_DB_BeginTrans();  // does not nest
  addRecord("0000000005");
  LIB_DB_Rollback();
  EXPECT_EQ(select("SELECT count(*) FROM marc").value(0, 0).toInt(), 2);
}

TEST_P(DbLayer, CallProcRewritesAndQuotes) {
  addRecord("0000000006");
  // Quote mode 1 sends an empty argument as one blank; a doubled apostrophe
  // inside a value stays one apostrophe.
  ASSERT_EQ(
      LIB_DB_CallProc(" xt_log_detl '20005','W1','PC','it''s','0000000006','','','','','' ", 1), 0)
      << g_strErrText.toStdString();
  // Of the arguments sent, the fourth is the location name and comes back with one apostrophe.
  typSelectResult r = select("SELECT location_name, prop_no, log_date FROM log_detl");
  ASSERT_EQ(r.lngRecordCount, 1);
  EXPECT_EQ(r.text(0, 0), "it's");
  EXPECT_EQ(r.value(1, 0), QVariant(QString()));  // ' ' trimmed
  // No argument carries a date, so the call itself fills it in. Only the length is checked,
  // because the day changes.
  EXPECT_EQ(r.text(2, 0).size(), 10);

  EXPECT_EQ(LIB_DB_CallProc("SYS_GetServerDate"), -1);  // no blank, no arguments
  EXPECT_EQ(g_intErrKind, ErrExecute);
  EXPECT_EQ(g_strErrRoutine, "LIB_DB_CallProc");
  // An unknown procedure is answered with Oracle's 6550 on both backends.
  EXPECT_EQ(LIB_DB_CallProc("No_Such_Proc 'a'"), -1);
  EXPECT_EQ(g_lngErrNo, 6550);
}

// Index rows in one statement: a row repeated in the list is skipped as its
// refusal would skip it; any other failure, a stored row among them, writes
// nothing and asks for the calls one by one.
TEST_P(DbLayer, IndexRowsTogether) {
  addRecord("0000000001");
  // The second row repeats the first and is skipped. The third differs only in the case of its
  // key, "a" against "A", and counts as a row of its own, so three of the four are stored.
  const QVector<QVector<QVariant>> rows{{"0000000001", "01", "200a", "A"},
                                        {"0000000001", "01", "200a", "A"},
                                        {"0000000001", "01", "200a", "a"},
                                        {"0000000001", "02", "701a", QStringLiteral("张")}};
  EXPECT_EQ(LIB_DB_CallProcRows("INSERT_MARC_IDX", rows), 0) << g_strErrText.toStdString();
  EXPECT_EQ(select("select count(*) from marc_idx").text(0, 0), "3");
  const QVector<QVector<QVariant>> stored{{"0000000001", "03", "606a", "B"},
                                          {"0000000001", "01", "200a", "A"}};
  // An empty key is NULL, which the table refuses.
  const QVector<QVector<QVariant>> empty{{"0000000001", "03", "606a", "B"},
                                         {"0000000001", "03", "606a", ""}};
  for (const auto &bad : {stored, empty}) {
    // The result 1 means that nothing was written and the caller should make the calls singly; it
    // is no error, so the error record stays empty. Both lists begin with a row that could be
    // stored, and the count of 3 shows that it was not left behind.
    EXPECT_EQ(LIB_DB_CallProcRows("INSERT_MARC_IDX", bad), 1);
    EXPECT_EQ(g_intErrKind, ErrNone);
    EXPECT_EQ(select("select count(*) from marc_idx").text(0, 0), "3");
  }
  // The same answer is given for Insert_Marc with these rows and for a row with only two values,
  // so a caller needs just one way to fall back.
  EXPECT_EQ(LIB_DB_CallProcRows("Insert_Marc", rows), 1);
  EXPECT_EQ(LIB_DB_CallProcRows("INSERT_MARC_IDX", {{"0000000001", "01"}}), 1);
}

// Within a transaction a statement that fails, the first time or once it
// is prepared, undoes only itself.
TEST_P(DbLayer, RepeatedStatementsInsideTransaction) {
  exec("CREATE TABLE r (a INTEGER, CONSTRAINT PK_R PRIMARY KEY (a))");
  LIB_DB_BeginTrans();
  exec("INSERT INTO r VALUES (0)");
  // Each round sends the same failing INSERT again, so the later rounds can meet it already
  // prepared. The second failure is one of syntax, not of data, and must be confined in the same
  // way.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(LIB_DB_Execute("INSERT INTO r VALUES (0)"), -1);
    EXPECT_EQ(g_lngErrNo, 1);
    EXPECT_EQ(LIB_DB_Execute("INSERT INTO r VALUES (1) garbage"), -1);
    exec(QStringLiteral("INSERT INTO r VALUES (%1)").arg(round + 1));
    // The row 0 and one new row per round: after round 0 there are 2 rows, after round 2 there are
    // 4.
    EXPECT_EQ(select("select count(*) from r").text(0, 0), QString::number(round + 2));
  }
  EXPECT_EQ(LIB_DB_CommitTrans(), 0);
  EXPECT_EQ(select("select count(*) from r").text(0, 0), "4");
}

TEST_P(DbLayer, UpdateOfMissingHeadFails) {
  EXPECT_EQ(LIB_DB_CallProc(
                "Update01_Marc '0000000099','b','1','C','W1','2026-01-01','CHI','CN','1','A'"),
            -1);
  EXPECT_EQ(g_lngErrNo, 1403);
  // The other two update calls must fail on a missing head as well, each with its own list of
  // arguments.
  EXPECT_EQ(LIB_DB_CallProc("Update01_Asord_Marc '0000000099','b','CHI','CN','C',NULL,NULL"), -1);
  EXPECT_EQ(
      LIB_DB_CallProc("Update01_AU_Marc '0000000099','b','1','c','CHI','CN','W1','2026-01-01'"),
      -1);

  // A rewrite's delete and head among writes that wait (PostgreSQL): a
  // missing head fails them all, as a refused write does, and the call run
  // again by itself meets "no data found"; a head that is there stands.
  addRecord("0000000001");
  // The missing head comes first and the stored one second, so the second pass also shows that the
  // first left the connection usable.
  for (const char *no : {"0000000099", "0000000001"}) {
    SCOPED_TRACE(no);
    const bool there = QByteArray(no) == "0000000001";
    LIB_DB_BeginTrans();
    // SQLite lets no write wait, so the test ends here on that backend. The transaction is already
    // open and must be rolled back before leaving.
    if (!LIB_DB_DeferWrites()) {
      EXPECT_EQ(GetParam(), Backend::SQLite);
      LIB_DB_Rollback();
      return;
    }
    // A waiting call answers 0 before its outcome is known, so even the update of the missing head
    // seems to succeed until the writes are sent.
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("BM_DeleteMarc '%1'").arg(no)), 0);
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("Update01_Marc '%1','c','1','C','W2','2026-01-02',"
                                             "'CHI','CN','1','A'")
                                  .arg(no)),
              0);
    // The answer 1 means written and committed. 0 means that the waiting writes were undone and
    // the transaction is still open, so the caller can repeat them one by one.
    EXPECT_EQ(LIB_DB_CommitDeferred(), there ? 1 : 0);
    if (!there) {
      EXPECT_EQ(g_intErrKind, ErrNone);
      // Run by itself the call now reports the real cause, which the deferred attempt kept silent.
      // The rollback after it closes the transaction that was left open.
      EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("Update01_Marc '%1','c','1','C','W2','2026-01-02',"
                                               "'CHI','CN','1','A'")
                                    .arg(no)),
                -1);
      EXPECT_EQ(g_lngErrNo, 1403);
      LIB_DB_Rollback();
    }
  }
  // Field 1 is cata_oper: "W2" comes from the second pass, replacing the "W1" that addRecord
  // stored.
  EXPECT_EQ(select("select doc_type_code, cata_oper from marc where marc_rec_no = '0000000001'")
                .text(1, 0),
            "W2");
}

TEST_P(DbLayer, ServerDateAndProbes) {
  const QString d = LIB_ORA_GetServerDate();
  // Ten characters of date and eight of time with nothing between them make 18, so the first colon
  // stands at position 12, right after the two digits of the hour.
  EXPECT_EQ(d.size(), 18) << d.toStdString();
  EXPECT_EQ(d.mid(4, 1), "-");
  EXPECT_EQ(d.mid(12, 1), ":");
  EXPECT_TRUE(g_blnUnicodeDb);
  EXPECT_TRUE(g_blnMarcSummaryCols);
  EXPECT_EQ(g_intIdxKeyLen, 60);
}

// Writes that wait stand together or not at all: when one fails, none of
// them is left, nothing is reported, and the transaction goes on as it was
// before them. SQLite writes as it goes and lets nothing wait.
TEST_P(DbLayer, DeferredWritesStandTogetherOrNotAtAll) {
  exec("CREATE TABLE w (a INTEGER, CONSTRAINT PK_W PRIMARY KEY (a))");
  exec("INSERT INTO w VALUES (0)");
  // Counts rows by a select. Called while writes wait, it sends them first, so it cannot look at
  // the waiting state without changing it.
  auto stored = [&](const QByteArray &where) {
    return select(QStringLiteral("SELECT count(*) FROM w WHERE %1").arg(QString::fromLatin1(where)))
        .text(0, 0)
        .toInt();
  };
  EXPECT_FALSE(LIB_DB_DeferWrites());  // no transaction
  LIB_DB_BeginTrans();
  if (GetParam() == Backend::SQLite) {
    EXPECT_FALSE(LIB_DB_DeferWrites());
    // With nothing waiting the refusal shows at once as -1, where a waiting write would have
    // answered 0. Sending with nothing to send counts as success.
    EXPECT_EQ(LIB_DB_Execute("INSERT INTO w VALUES (0)"), -1);
    EXPECT_TRUE(LIB_DB_SendDeferred());
    LIB_DB_Rollback();
    return;
  }
  // The values of a case share one block of ten that no other case uses, so each case can be
  // counted alone within the one long transaction. The first value fixes the block and must
  // therefore not be 0.
  struct Case {
    const char *name;
    std::vector<int> values;  // written while they wait; 0 is refused
    bool query;               // a read between them sends those before it
    bool drop;
    int standing;  // of those, left in the transaction
  };
  const Case cases[] = {
      {"all stored", {11, 12, 13}, false, false, 3},
      {"one refused", {21, 0, 22}, false, false, 0},
      {"the last refused", {31, 32, 0}, false, false, 0},
      {"refused after a read", {41, 42, 0}, true, false, 0},
      {"read, then stored", {51, 52}, true, false, 2},
      {"dropped after a read", {61, 62}, true, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Integer division cuts off the last digit: 21 / 10 * 10 is 20, so that case owns 20 to 29. 29
    // is written before the waiting writes and 28 after them.
    const int base = c.values.front() / 10 * 10;
    exec(QStringLiteral("INSERT INTO w VALUES (%1)").arg(base + 9));  // before them: stays
    ASSERT_TRUE(LIB_DB_DeferWrites());
    for (size_t i = 0; i < c.values.size(); ++i) {
      // Every write answers 0 here, even the duplicate 0; its refusal comes to light only when the
      // writes are sent.
      EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO w VALUES (%1)").arg(c.values[i])), 0);
      // The read must see the first write although it was still waiting. It also moves that write
      // to the server, so the cases refused or dropped afterwards show that writes already sent
      // are undone too.
      if (c.query && i == 0) {
        EXPECT_EQ(stored("a = " + QByteArray::number(c.values[0])), 1);
      }
    }
    // Dropping gives the waiting writes up without sending them. Sending answers true only if all
    // of them stood, which in these cases means that some are left standing.
    if (c.drop)
      LIB_DB_DropDeferred();
    else
      EXPECT_EQ(LIB_DB_SendDeferred(), c.standing > 0);
    EXPECT_EQ(g_intErrKind, ErrNone);
    const QByteArray range = QByteArray::number(base) + " AND " + QByteArray::number(base + 9);
    // The 1 is the row written before the waiting writes. For "one refused" nothing else may
    // remain, so the range 20 to 29 counts 1; for "all stored" it is 1 + 3.
    EXPECT_EQ(stored("a BETWEEN " + range), 1 + c.standing);
    // The transaction goes on, each statement failing alone as before.
    EXPECT_EQ(LIB_DB_Execute("INSERT INTO w VALUES (0)"), -1);
    exec(QStringLiteral("INSERT INTO w VALUES (%1)").arg(base + 8));
  }
  // A commit with a refused write waiting stores nothing of the transaction.
  ASSERT_TRUE(LIB_DB_DeferWrites());
  // The duplicate is accepted while it waits, so the commit is the first call to meet the refusal,
  // and it rolls back everything.
  EXPECT_EQ(LIB_DB_Execute("INSERT INTO w VALUES (0)"), 0);
  EXPECT_EQ(LIB_DB_CommitTrans(), -1);
  // All the cases above ran in the transaction that has just failed. Only the row 0 remains,
  // stored before it began.
  EXPECT_EQ(stored("1 = 1"), 1);
  // And with every write standing, all of it.
  LIB_DB_BeginTrans();
  exec("INSERT INTO w VALUES (1)");
  ASSERT_TRUE(LIB_DB_DeferWrites());
  EXPECT_EQ(LIB_DB_Execute("INSERT INTO w VALUES (2)"), 0);
  EXPECT_EQ(LIB_DB_CommitTrans(), 0) << g_strErrText.toStdString();
  // The rows 0, 1 and 2: one written directly and one that waited are committed together.
  EXPECT_EQ(stored("1 = 1"), 3);

  // The writes sent with the commit: stored and committed; a refused one
  // leaves the transaction open as it was before them; a commit that fails
  // is the commit's failure and stores nothing.
  exec(
      "CREATE TABLE wc (a INTEGER, CONSTRAINT FK_WC_RE_W FOREIGN KEY (a) REFERENCES w (a) "
      "DEFERRABLE INITIALLY DEFERRED)");
  // The counts build on the 3 rows so far. "stored" adds 101 and 4, which makes 5. "refused" keeps
  // 102 but not the duplicate, which makes 6. "commit refused" loses both of its rows, so it stays
  // at 6.
  struct Commit {
    const char *name;
    const char *write;
    int result;
    int stored;  // rows of w and wc after the transaction
  };
  const Commit commits[] = {
      {"stored", "INSERT INTO w VALUES (4)", 1, 5},
      {"refused", "INSERT INTO w VALUES (0)", 0, 6},
      {"commit refused", "INSERT INTO wc VALUES (99)", -1, 6},
  };
  // Counts on from 100 so that the row written before each deferred write never meets a value used
  // above.
  int before = 100;
  for (const Commit &c : commits) {
    SCOPED_TRACE(c.name);
    LIB_DB_BeginTrans();
    exec("INSERT INTO w VALUES (" + QString::number(++before) + ")");
    ASSERT_TRUE(LIB_DB_DeferWrites());
    EXPECT_EQ(LIB_DB_Execute(c.write), 0);
    // wc has a deferred reference, so its row 99, which has no parent in w, passes when it is sent
    // and is refused only by the commit itself. That is the -1; a write refused on sending gives
    // 0.
    EXPECT_EQ(LIB_DB_CommitDeferred(), c.result);
    // Only the result 0 leaves the transaction open, and the caller then has to end it. After 1 or
    // -1 it is already over.
    EXPECT_EQ(LIB_DB_Connection()->inTransaction(), c.result == 0);
    if (c.result < 0) {
      // The failure is recorded under the commit's name although LIB_DB_CommitDeferred was called,
      // so the error reads the same on both ways to commit.
      EXPECT_EQ(g_strErrRoutine, "LIB_DB_CommitTrans");
      EXPECT_EQ(g_lngErrNo, 2291) << g_strErrText.toStdString();
    } else {
      EXPECT_EQ(g_intErrKind, ErrNone);
    }
    // Committing here keeps the row written before the refused one, which the count below
    // includes.
    if (c.result == 0) {
      EXPECT_EQ(LIB_DB_CommitTrans(), 0);
    }
    EXPECT_EQ(stored("1 = 1") + select("SELECT count(*) FROM wc").text(0, 0).toInt(), c.stored);
  }
}

// A query typed by a user writes nothing, in a transaction or outside one,
// cannot switch the mode off, and leaves the connection writing after it.
TEST_P(DbLayer, AReadOnlySelectWritesNothingAndTheConnectionWritesAfter) {
  exec("CREATE TABLE ro (a VARCHAR(10))");
  typSelectTexts r;
  // RETURNING makes this INSERT give rows as a select does, so a check for whether a statement
  // returns rows would let it through; the read-only mode has to refuse it.
  const QString write = QStringLiteral("INSERT INTO ro VALUES ('w') RETURNING a");
  EXPECT_EQ(LIB_DB_SelectTextsReadOnly(write, r), -1);
  EXPECT_FALSE(g_strErrText.isEmpty());
  // A plain read works straight after the refusal and finds the table still empty.
  ASSERT_EQ(LIB_DB_SelectTextsReadOnly("SELECT count(*) FROM ro", r), 0) << g_strErrText.toStdString();
  EXPECT_EQ(r.arrText[0].value(0), "0");

  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  exec("INSERT INTO ro VALUES ('a')");
  EXPECT_EQ(LIB_DB_SelectTextsReadOnly(write, r), -1);
  // set_config exists only in PostgreSQL. The statement is a select in form, but it tries to end
  // the read-only mode from inside, and that must fail too.
  if (GetParam() == Backend::PostgreSQL) {
    EXPECT_EQ(LIB_DB_SelectTextsReadOnly(
                  "SELECT set_config('transaction_read_only', 'off', true)", r),
              -1);
  }
  // What the transaction did before stays, and it writes on.
  ASSERT_EQ(LIB_DB_SelectTextsReadOnly("SELECT a FROM ro", r), 0) << g_strErrText.toStdString();
  // The transaction's own uncommitted row is visible to the read-only select, so that select runs
  // inside the same transaction.
  EXPECT_EQ(r.arrText[0], QVector<QString>{"a"});
  exec("INSERT INTO ro VALUES ('b')");
  ASSERT_EQ(LIB_DB_CommitTrans(), 0);
  // Two rows among 'a' and 'b' and two rows in all: both ordinary writes were committed, and none
  // of the refused INSERTs left a 'w'.
  EXPECT_EQ(select("SELECT count(*) FROM ro WHERE a IN ('a', 'b')").text(0, 0), "2");
  EXPECT_EQ(select("SELECT count(*) FROM ro").text(0, 0), "2");
}

INSTANTIATE_TEST_SUITE_P(Backends, DbLayer, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
