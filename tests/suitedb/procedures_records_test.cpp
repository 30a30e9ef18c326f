// The whole-record procedures of the three record stores and the uniting
// of two catalogue records, called as the record window writes them, on
// SQLite and on PostgreSQL.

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

// Writes small records straight into the tables, calls the procedures that delete or unite whole
// records, and counts the rows left. Nothing is seeded, so each test starts from what it writes
// itself. A Store names the tables of one kind of record, which lets record and rows serve all
// three kinds, while copy and of deal only with rows tied to a catalogue record. Refusals are told
// apart by the Oracle-style code in g_strErrText, and the counts after them show that nothing was
// half done.
class RecordProcedures : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
  }
  void TearDown() override { db.reset(); }

  // Goes to the connection directly and not through LIB_DB_CallProc. A failed statement fails the
  // test but ends only this helper, not its caller.
  static void sql(const QString &statement) {
    ASSERT_TRUE(LIB_DB_Connection()->execute(statement))
        << statement.toStdString() << ": " << LIB_DB_Connection()->lastError().text.toStdString();
  }
  // Reads the first cell of the first row. A result without rows gives -1, which no count(*) can
  // return, so it cannot pass for an expected 0.
  static qint64 count(const QString &statement) {
    db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(statement, r)) << statement.toStdString();
    return r.rows.isEmpty() ? -1 : r.rows[0][0].toLongLong();
  }
  static int call(const QString &text) { return LIB_DB_CallProc(text); }

  // A record of a store (head, key, data and index tables, data column)
  // with two data rows and two index rows.
  struct Store {
    // The key column has the same name in the head, data and index tables of a store, so one field
    // covers all three; column is the text column of the data table.
    const char *head, *key, *data, *idx, *column;
  };
  static constexpr Store kBib{"marc", "marc_rec_no", "marc_data", "marc_idx", "marc01"};
  static constexpr Store kPool{"asord_marc", "asord_marc_rec_no", "asord_marc_data",
                               "asord_marc_idx", "asord_marc01"};
  // The data column is au_marc_01, with an underscore the other two stores lack, so it has to be
  // listed and cannot be built from the head table's name.
  static constexpr Store kAu{"au_marc", "au_marc_rec_no", "au_marc_data", "au_marc_idx",
                             "au_marc_01"};
  // Writes the head row before the rows that carry its number. A complete record therefore counts
  // as "1/2/2" in rows.
  static void record(const Store &s, const QString &no) {
    sql(QStringLiteral("INSERT INTO %1 (%2, marc_type) VALUES ('%3', 'C')")
            .arg(QLatin1String(s.head), QLatin1String(s.key), no));
    // The serial gets an arg call of its own, because the form of arg that takes several values at
    // once accepts only strings; it then fills the one placeholder left, %5.
    for (int serial : {0, 1})
      sql(QStringLiteral("INSERT INTO %1 (%2, data_serial, %3) VALUES ('%4', %5, 'x')")
              .arg(QLatin1String(s.data), QLatin1String(s.key), QLatin1String(s.column), no)
              .arg(serial));
    for (const char *key : {"A", "B"})
      sql(QStringLiteral("INSERT INTO %1 (%2, marc_idx_grp, marc_data_code, marc_idx_cont) "
                         "VALUES ('%3', '01', '200a', '%4')")
              .arg(QLatin1String(s.idx), QLatin1String(s.key), no, QLatin1String(key)));
  }
  // Head, data and index rows of a record: "h/d/i".
  static QString rows(const Store &s, const QString &no) {
    // "0/0/0" means the record is gone. A result such as "0/2/2" would mean that data and index
    // rows were left without their head.
    QStringList n;
    for (const char *t : {s.head, s.data, s.idx})
      n << QString::number(count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '%3'")
                                     .arg(QLatin1String(t), QLatin1String(s.key), no)));
    return n.join(u'/');
  }
  // Rows of a table that belong to a catalogue record.
  static qint64 of(const char *table, const QString &no) {
    // Fits only tables with a marc_rec_no column, so links counted by their authority record need
    // a query of their own.
    return count(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no = '%2'")
                     .arg(QLatin1String(table), no));
  }
  // Writes the register row first and then, unless circulation is false, an item with the same
  // copy number and record.
  static void copy(const QString &no, const QString &prop, bool circulation = true) {
    sql(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no) VALUES ('%1', '%2')")
            .arg(no, prop));
    if (circulation)
      sql(QStringLiteral("INSERT INTO item (prop_no, marc_rec_no) VALUES ('%1', '%2')")
              .arg(prop, no));
  }

  // Members are constructed before SetUp runs, so home already exists when the environment is
  // read. It is declared before db and is therefore destroyed after it.
  test::TempHome home;
  std::unique_ptr<test::TestDatabase> db;
};

TEST_P(RecordProcedures, EachStoreLosesTheWholeRecordAndNothingElse) {
  struct Case {
    const char *procedure;
    Store store;
  };
  // Pairs each procedure with the store it empties; the same two record numbers can be used in
  // every pass because each store has its own tables.
  const Case cases[] = {{"BM_DeleteWholeMarc", kBib},
                        {"BM_DeleteWholeAsordMarc", kPool},
                        {"BM_DeleteWholeAUMarc", kAu}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.procedure);
    record(c.store, "0000000001");
    // The second record is the control: it must still count "1/2/2" after the first is deleted,
    // and again serves as the target of the call with a wrong argument count.
    record(c.store, "0000000002");
    ASSERT_EQ(call(QStringLiteral("%1 '0000000001'").arg(QLatin1String(c.procedure))), 0)
        << g_strErrText.toStdString();
    EXPECT_EQ(rows(c.store, "0000000001"), "0/0/0");
    EXPECT_EQ(rows(c.store, "0000000002"), "1/2/2");
    // Wrong arity is the procedure's own refusal.
    EXPECT_EQ(call(QStringLiteral("%1 '0000000002','x'").arg(QLatin1String(c.procedure))), -1);
    EXPECT_TRUE(g_strErrText.contains("PLS-00306")) << g_strErrText.toStdString();
  }
}

TEST_P(RecordProcedures, AnAuthorityRecordTakesTheLinksToItAndLeavesTheOthers) {
  record(kAu, "A000000001");
  record(kAu, "A000000002");
  sql("INSERT INTO marc (marc_rec_no) VALUES ('0000000001')");
  // Both links start from the same catalogue record and differ in their authority, so a delete
  // that went by the catalogue number would wrongly take both.
  sql("INSERT INTO marc_au (marc_rec_no, au_marc_rec_no, field, link_serial) VALUES "
      "('0000000001', 'A000000001', '701', 1), ('0000000001', 'A000000002', '606', 2)");
  ASSERT_EQ(call("BM_DeleteWholeAUMarc 'A000000001'"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(count("SELECT count(*) FROM marc_au WHERE au_marc_rec_no = 'A000000001'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM marc_au WHERE au_marc_rec_no = 'A000000002'"), 1);
}

TEST_P(RecordProcedures, ACatalogueRecordWithCopiesIsRefusedAndKeepsEverything) {
  // registerCopy stands for a row in indi_acct and circulationCopy for one in item; the two flags
  // also give the counts expected after the refusal.
  struct Case {
    const char *name;
    bool registerCopy, circulationCopy;
  };
  const Case cases[] = {
      {"a copy and its circulation copy", true, true},
      {"a circulation copy alone", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The same number can be written again in the second pass because the first pass ends by
    // deleting the record.
    record(kBib, "0000000001");
    if (c.registerCopy) copy("0000000001", "P1", c.circulationCopy);
    // copy always writes the register row, so an item without one has to be inserted by hand.
    if (!c.registerCopy && c.circulationCopy)
      sql("INSERT INTO item (prop_no, marc_rec_no) VALUES ('P1', '0000000001')");
    EXPECT_EQ(call("BM_DeleteWholeMarc '0000000001'"), -1);
    EXPECT_TRUE(g_strErrText.startsWith("ORA-02292")) << g_strErrText.toStdString();
    // The item constraint is the one named in both cases, also when a register copy exists as
    // well. The text is raised to capitals so that the case in which a backend gives the name does
    // not matter.
    EXPECT_TRUE(g_strErrText.toUpper().contains("FK_ITEM_RE_MARC")) << g_strErrText.toStdString();
    EXPECT_EQ(rows(kBib, "0000000001"), "1/2/2");
    EXPECT_EQ(of("indi_acct", "0000000001"), c.registerCopy ? 1 : 0);
    EXPECT_EQ(of("item", "0000000001"), c.circulationCopy ? 1 : 0);
    // Without its copies it goes.
    sql("DELETE FROM item");
    // Both tables are emptied before the second try, so the delete that follows meets no copy of
    // either kind.
    sql("DELETE FROM indi_acct");
    ASSERT_EQ(call("BM_DeleteWholeMarc '0000000001'"), 0) << g_strErrText.toStdString();
    EXPECT_EQ(rows(kBib, "0000000001"), "0/0/0");
  }
}

TEST_P(RecordProcedures, ACatalogueRecordNamedByAnotherModuleIsRefusedWithItsHolderNamed) {
  const char *const holders[] = {"order_record",  "order_check",      "m_peri_ord_detl",
                                 "peri_ord_detl", "bk_prsn_exch_lst", "prsn_exch_detl"};
  record(kBib, "0000000001");
  for (const char *table : holders) {
    SCOPED_TRACE(table);
    const QString t = QString::fromLatin1(table);
    // order_check is given a batch number as well; for the other tables the record number is
    // enough.
    sql(t == "order_check"
            ? QStringLiteral("INSERT INTO order_check (chk_batch_no, marc_rec_no) VALUES ('B1', "
                             "'0000000001')")
            : "INSERT INTO " + t + " (marc_rec_no) VALUES ('0000000001')");
    EXPECT_EQ(call("BM_DeleteWholeMarc '0000000001'"), -1);
    EXPECT_TRUE(g_strErrText.startsWith("ORA-02292")) << g_strErrText.toStdString();
    // For the first table the message must contain "order_record holds record 0000000001", so the
    // user can tell which module still needs the record.
    EXPECT_TRUE(g_strErrText.contains(t + " holds record 0000000001"))
        << g_strErrText.toStdString();
    EXPECT_EQ(rows(kBib, "0000000001"), "1/2/2");
    // Clears this holder so that the next pass has exactly one, and the name in the message can
    // only be that of the table under test.
    sql("DELETE FROM " + t);
  }
  ASSERT_EQ(call("BM_DeleteWholeMarc '0000000001'"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows(kBib, "0000000001"), "0/0/0");
}

// Many records at once (LIB_DB_CallProcRows): each record a holder names
// stays whole, as its own call's refusal would leave it; the others lose
// their rows and links, also past one chunk of numbers.
TEST_P(RecordProcedures, ManyCatalogueRecordsGoAtOnceExceptThoseAHolderKeeps) {
  const char *const holders[] = {"indi_acct",     "item",          "order_record",
                                 "order_check",   "m_peri_ord_detl", "peri_ord_detl",
                                 "bk_prsn_exch_lst", "prsn_exch_detl"};
  QVector<QVector<QVariant>> calls;
  // Pads the number with zeros to ten places, so 31 becomes "0000000031".
  auto no = [](int i) { return QStringLiteral("%1").arg(i, 10, 10, QChar(u'0')); };
  const int total = 300;
  for (int i = 1; i <= total; ++i) {
    record(kBib, no(i));
    calls << QVector<QVariant>{no(i)};
  }
  int held = 0;
  for (const char *table : holders) {
    // held is raised before use, so the first table holds record 31, the second 62 and the eighth
    // 248, all within the 300 records. After the loop held is 8.
    const QString t = QString::fromLatin1(table), n = no(++held * 31);
    sql(t == "order_check"
            ? "INSERT INTO order_check (chk_batch_no, marc_rec_no) VALUES ('B1', '" + n + "')"
        : t == "indi_acct" || t == "item"
            ? "INSERT INTO " + t + " (prop_no, marc_rec_no) VALUES ('P" + n + "', '" + n + "')"
            : "INSERT INTO " + t + " (marc_rec_no) VALUES ('" + n + "')");
  }
  // One link belongs to record 2, which goes, and one to record 31, which indi_acct keeps, so
  // exactly one link must remain.
  sql("INSERT INTO marc_au (marc_rec_no, au_marc_rec_no, field, link_serial) VALUES ('" + no(2) +
      "', 'A1', '701', 1), ('" + no(31) + "', 'A1', '701', 2)");
  sql("INSERT INTO lc_class (marc_rec_no) VALUES ('" + no(2) + "')");
  calls << QVector<QVariant>{no(2)};  // a number twice
  // Returns 0 although eight records stay: in the bulk call a held record is passed over and is
  // not an error, unlike in a single call.
  ASSERT_EQ(LIB_DB_CallProcRows("BM_DeleteWholeMarc", calls), 0) << g_strErrText.toStdString();
  for (int i = 1; i <= total; ++i) {
    // Record 248 gives 248 / 31 = 8 and is kept; 279 is also a multiple of 31 but gives 9, more
    // than held, so it must be gone.
    const bool kept = i % 31 == 0 && i / 31 <= held;
    ASSERT_EQ(rows(kBib, no(i)), kept ? "1/2/2" : "0/0/0") << i;
  }
  EXPECT_EQ(count("SELECT count(*) FROM marc_au"), 1);
  EXPECT_EQ(of("marc_au", no(31)), 1);
  EXPECT_EQ(of("lc_class", no(2)), 0);
}

TEST_P(RecordProcedures, UnitingMovesTheSourcesCopiesCallNumbersAndWorkSpaceRows) {
  // Record 1 is the source, record 2 the target, and record 3 a bystander whose rows must not
  // move.
  record(kBib, "0000000001");
  record(kBib, "0000000002");
  record(kBib, "0000000003");
  copy("0000000001", "P1");
  copy("0000000001", "P2");
  copy("0000000002", "P3");
  copy("0000000003", "P4");
  sql("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I247/1', '0000000001'), "
      "('I247/2', '0000000002')");
  sql("INSERT INTO workspace (cata_no) VALUES ('W')");
  sql("INSERT INTO workspace_detl (cata_no, marc_rec_no) VALUES ('W', '0000000001'), "
      "('W', '0000000002'), ('W', '0000000003')");

  // The first argument is the record given up, the second the one that receives its rows.
  ASSERT_EQ(call("XT_UNITE_MARC '0000000001','0000000002'"), 0) << g_strErrText.toStdString();
  for (const char *table : {"indi_acct", "item"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(of(table, "0000000001"), 0);
    // Two copies moved in beside the target's own one, hence 3.
    EXPECT_EQ(of(table, "0000000002"), 3);
    EXPECT_EQ(of(table, "0000000003"), 1);
  }
  // Checks the moved copies by their numbers, which a bare count of three would not prove.
  EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE prop_no IN ('P1', 'P2') AND marc_rec_no = "
                  "'0000000002'"),
            2);
  EXPECT_EQ(of("call_no_lst", "0000000002"), 2);
  // Work-space members may repeat; readers take them once.
  EXPECT_EQ(of("workspace_detl", "0000000002"), 2);
  EXPECT_EQ(of("workspace_detl", "0000000003"), 1);
  // The source itself is left for its delete, which now finds no copies.
  EXPECT_EQ(rows(kBib, "0000000001"), "1/2/2");
  // A record with copies would be refused here, so success confirms that uniting left none behind.
  ASSERT_EQ(call("BM_DeleteWholeMarc '0000000001'"), 0) << g_strErrText.toStdString();
}

TEST_P(RecordProcedures, UnitingWithAMissingRecordMovesNothing) {
  record(kBib, "0000000001");
  copy("0000000001", "P1");
  // The three calls have a missing target, a missing source and an empty source; each must end as
  // no data found.
  for (const char *text :
       {"XT_UNITE_MARC '0000000001','0000000009'", "XT_UNITE_MARC '0000000009','0000000001'",
        "XT_UNITE_MARC '','0000000001'"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(call(QString::fromLatin1(text)), -1);
    EXPECT_TRUE(g_strErrText.startsWith("ORA-01403")) << g_strErrText.toStdString();
    // Checked after every call, since a copy moved to a record that does not exist would no longer
    // count here.
    EXPECT_EQ(of("indi_acct", "0000000001"), 1);
    EXPECT_EQ(of("item", "0000000001"), 1);
  }
  EXPECT_EQ(call("XT_UNITE_MARC '0000000001'"), -1);
  // A missing argument gives a different code from a missing record, so the argument count is
  // refused as such.
  EXPECT_TRUE(g_strErrText.contains("PLS-00306")) << g_strErrText.toStdString();
}

// Each test of this fixture runs once on SQLite and once on PostgreSQL, with the same expected
// counts and error codes for both.
INSTANTIATE_TEST_SUITE_P(Backends, RecordProcedures,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
