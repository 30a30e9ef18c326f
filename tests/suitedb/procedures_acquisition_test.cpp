// The acquisition procedures as their callers call them (quote mode 0,
// arguments through strSqlQuote, bare numbers and NULL), on SQLite and on
// PostgreSQL: what each writes, and what each refuses.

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

// Runs the acquisition procedures through LIB_DB_CallProc and reads the tables back to see what
// was stored. Each test opens a database on the backend it is parameterised with, builds an
// argument list with q(), hands it to call(), and compares the output of rows() with the expected
// text. A call returns 0 when accepted and -1 when refused; the reason is then in g_strErrText and
// LIB_ORA_GetErrorNo(), so a test looks at these before it makes another call. The environment is
// read before the database is opened.
class AcquisitionProcedures : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
  }
  void TearDown() override { db.reset(); }

  // Adds only the space after the name; args must arrive already quoted and separated by commas.
  static int call(const char *procedure, const QString &args) {
    return LIB_DB_CallProc(QString::fromLatin1(procedure) + u' ' + args, 0);
  }
  static QString q(const char *s) { return strSqlQuote(QString::fromUtf8(s)); }
  // The rows of a query, cells joined by "|", NULL as "~".
  static QStringList rows(const char *sql) {
    db::Rows r;
    // EXPECT, not ASSERT: a fatal assertion returns without a value, so it compiles only in a void
    // function.
    EXPECT_TRUE(LIB_DB_Connection()->query(QString::fromUtf8(sql), r)) << sql;
    QStringList out;
    for (const auto &cells : r.rows) {
      QStringList texts;
      // NULL and empty text stay apart: an empty string gives an empty cell, NULL gives "~".
      for (const QVariant &v : cells) texts << (v.isNull() ? QStringLiteral("~") : v.toString());
      out << texts.join(u'|');
    }
    return out;
  }
  // ASSERT_EQ leaves only this helper, not the test that called it, so after a failed statement
  // the test's own comparisons still run.
  static void exec(const char *sql) {
    ASSERT_EQ(LIB_DB_Execute(QString::fromUtf8(sql)), 0) << sql << g_strErrText.toStdString();
  }

  // Declared before db, so it is constructed first and destroyed last, and it exists when SetUp
  // reads the environment.
  test::TempHome home;
  std::unique_ptr<test::TestDatabase> db;
};

// The accepted call has thirteen arguments: a code, a name and eleven NULLs.
TEST_P(AcquisitionProcedures, AVendorIsWrittenOnceAndARepeatedCodeRefused) {
  const QString nulls = QStringLiteral(",NULL").repeated(11);
  ASSERT_EQ(call("insert_publish_busi", q("Q001") + u',' + q("求购文档") + nulls), 0)
      << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT publ_code, publ_name, publ_email, remark FROM publish_busi"),
            QStringList{QString::fromUtf8("Q001|求购文档|~|~")});
  // A different name does not make Q001 a new vendor. 1 is Oracle's number for a violated unique
  // constraint and is expected from both backends, along with the constraint's name in the
  // message.
  EXPECT_EQ(call("insert_publish_busi", q("Q001") + u',' + q("另一个") + nulls), -1);
  EXPECT_EQ(LIB_ORA_GetErrorNo(), 1);
  EXPECT_TRUE(g_strErrText.contains(QLatin1String("PK_PUBLISH_BUSI"))) << g_strErrText.toStdString();
  // Twelve arguments are no call of it.
  EXPECT_EQ(call("insert_publish_busi", q("Q002") + QStringLiteral(",NULL").repeated(11)), -1);
  // One row shows that neither the repeat nor the short call (1 + 11 = 12 arguments) left anything
  // behind.
  EXPECT_EQ(rows("SELECT count(*) FROM publish_busi"), QStringList{"1"});
}

// The last query asks for the prefixes "AB24-00" and "ab" together, which only a LIKE that ignores
// case could match. Its empty result therefore requires case-sensitive LIKE on both backends,
// although SQLite by default ignores the case of ASCII letters.
TEST_P(AcquisitionProcedures, OrderCatalogueRowsRefuseARepeatedOrderNumber) {
  // The empty fifth argument is the remark; it reads back as "~" below, so an empty string is
  // stored as NULL.
  ASSERT_EQ(call("insert_asord_cata", q("AB24") + u',' + q("V1") + u',' + q("2024-05-02") + u',' +
                                          q("2024-06-30") + u',' + q("") + u',' + q("0") + u',' +
                                          q("ROOT")),
            0)
      << g_strErrText.toStdString();
  ASSERT_EQ(call("insert_asord_cata_detl", q("AB24-001") + u',' + q("AB24") + u',' +
                                               q("2024.5") + QStringLiteral(",25.8,") +
                                               q("0000000001") + u',' + q("CNY") +
                                               QStringLiteral(",NULL,") + q("ROOT") +
                                               QStringLiteral(",0")),
            0)
      << g_strErrText.toStdString();
  ASSERT_EQ(call("insert_asord_cata_detl", q("AB24-002") + u',' + q("AB24") +
                                               QStringLiteral(",NULL,NULL,") + q("0000000002") +
                                               u',' + q("") + QStringLiteral(",NULL,") + q("ROOT") +
                                               QStringLiteral(",0")),
            0)
      << g_strErrText.toStdString();
  // The number AB24-001 again, now with record 0000000003 and no price: differing details do not
  // save a repeated number.
  EXPECT_EQ(call("insert_asord_cata_detl", q("AB24-001") + u',' + q("AB24") +
                                               QStringLiteral(",NULL,NULL,") + q("0000000003") +
                                               u',' + q("CNY") + QStringLiteral(",NULL,") +
                                               q("ROOT") + QStringLiteral(",0")),
            -1);
  EXPECT_TRUE(g_strErrText.contains(QLatin1String("PK_ASORD_CATA_DETL")))
      << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT asord_cata_no, publ_code, asord_date, end_date, remark, cata_flag, "
                 "resp_wkr FROM asord_cata"),
            QStringList{"AB24|V1|2024-05-02|2024-06-30|~|0|ROOT"});
  // The price is compared in whole hundredths, 25.8 * 100 = 2580, so the expected text does not
  // depend on how a backend prints decimals.
  EXPECT_EQ(rows("SELECT asord_no, pub_date, CAST(price * 100 AS INTEGER), asord_marc_rec_no, "
                 "money_code, cls_no, check_qty FROM asord_cata_detl ORDER BY asord_no"),
            (QStringList{"AB24-001|2024.5|2580|0000000001|CNY|~|0",
                         "AB24-002|~|~|0000000002|~|~|0"}));
  // The prefix the import's unique-number rule asks for.
  EXPECT_EQ(rows("SELECT asord_no FROM asord_cata_detl WHERE asord_no LIKE 'AB24-00%' AND "
                 "asord_no LIKE 'ab%'"),
            QStringList{});
}

// The third argument of updateInputBatch is stored as input_flag and also picks the column for the
// second: "1" puts it in asord_cata_no, "0" in input_batch, and the other column stays NULL.
TEST_P(AcquisitionProcedures, APoolRecordIsTiedToItsCatalogueWithoutABatchRow) {
  exec("INSERT INTO asord_marc (asord_marc_rec_no) VALUES ('0000000001')");
  exec("INSERT INTO asord_marc (asord_marc_rec_no) VALUES ('0000000002')");
  // Forty characters, so that a shortened or refused long code would show in the comparison.
  const QString longCatalogue = QStringLiteral("C").repeated(40);
  ASSERT_EQ(call("updateInputBatch", q("0000000001") + u',' + strSqlQuote(longCatalogue) + u',' +
                                         q("1")),
            0)
      << g_strErrText.toStdString();
  ASSERT_EQ(call("updateInputBatch", q("0000000002") + u',' + q("B20") + u',' + q("0")), 0)
      << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT asord_marc_rec_no, asord_cata_no, input_batch, input_flag FROM "
                 "asord_marc ORDER BY asord_marc_rec_no"),
            (QStringList{"0000000001|" + longCatalogue + "|~|1", "0000000002|~|B20|0"}));
  EXPECT_EQ(rows("SELECT count(*) FROM input_batch"), QStringList{"0"});
  // A record that is not in the pool is an error, not an update of zero rows; 1403 is Oracle's "no
  // data found".
  EXPECT_EQ(call("updateInputBatch", q("0000000009") + u',' + q("AB24") + u',' + q("1")), -1);
  EXPECT_EQ(LIB_ORA_GetErrorNo(), 1403);

  // Among writes that wait (PostgreSQL), a tie to a record not in the pool
  // fails them all, as a refused write does; a tie to one that is stands
  // with them.
  for (const bool there : {false, true}) {
    // The failing pass comes first and must leave no 0000000003 behind; the second pass inserts
    // that record again.
    SCOPED_TRACE(there);
    ASSERT_EQ(LIB_DB_BeginTrans(), 0);
    // A backend that cannot hold writes back has nothing to test here. Only SQLite may say so, and
    // the open transaction is ended before leaving the loop.
    if (!LIB_DB_DeferWrites()) {
      EXPECT_EQ(GetParam(), Backend::SQLite);
      LIB_DB_Rollback();
      break;
    }
    exec("INSERT INTO asord_marc (asord_marc_rec_no) VALUES ('0000000003')");
    // The call returns 0 even for the missing 0000000008, because a waiting write has not yet run;
    // the miss comes out at LIB_DB_CommitDeferred.
    EXPECT_EQ(call("updateInputBatch",
                   q(there ? "0000000003" : "0000000008") + u',' + q("AB25") + u',' + q("1")),
              0);
    EXPECT_EQ(LIB_DB_CommitDeferred(), there ? 1 : 0);
    if (!there) {
      EXPECT_EQ(LIB_DB_CommitTrans(), 0);
    }
    // After the failed pass the valid insert of 0000000003 is gone too, although
    // LIB_DB_CommitTrans returned 0.
    EXPECT_EQ(rows("SELECT asord_cata_no FROM asord_marc WHERE asord_marc_rec_no = '0000000003'"),
              there ? QStringList{"AB25"} : QStringList{});
  }
}

TEST_P(AcquisitionProcedures, AFormatIsDeletedAloneAndItsRowsComeBackInSerialOrder) {
  // Builds the fifteen arguments of one row. The field name carries the serial, "Default99" for
  // 99, so a row returned under the wrong serial would be noticed.
  auto row = [](const char *vendor, const char *format, int serial) {
    return q(vendor) + u',' + q(format) + u',' + QString::number(serial) + u',' +
           q(("Default" + std::to_string(serial)).c_str()) + u',' + q("题名") +
           QStringLiteral(",10,") + q("200") + u',' + q("a") + u',' + q("0") + u',' + q("0") +
           QStringLiteral(",NULL,") + q("C") + u',' + q("0") + u',' + q("") + u',' + q("");
  };
  // 99 and 100 tell number order from text order: sorted as text, "100" would come before "2".
  for (int serial : {1, 2, 99, 100})
    ASSERT_EQ(call("insert_marc_transform", row("V1", "TXT", serial)), 0)
        << g_strErrText.toStdString();
  // Serial 1 is already used by V1 with TXT; it is free again under another format or another
  // vendor.
  ASSERT_EQ(call("insert_marc_transform", row("V1", "XLS", 1)), 0);
  ASSERT_EQ(call("insert_marc_transform", row("V2", "TXT", 1)), 0);
  // A serial of a format comes once.
  EXPECT_EQ(call("insert_marc_transform", row("V1", "TXT", 2)), -1);
  EXPECT_EQ(rows("SELECT serial_no, field_code, CAST(field_len AS INTEGER), delimited FROM marc_transform WHERE "
                 "publ_code='V1' AND data_type='TXT' ORDER BY serial_no"),
            (QStringList{"1|Default1|10|~", "2|Default2|10|~", "99|Default99|10|~",
                         "100|Default100|10|~"}));
  // Removes the four rows of V1 with TXT. The two survivors each share one half of that key, so a
  // delete that matched on vendor or format alone would lose one of them.
  ASSERT_EQ(call("delete02_marc_transform", q("V1") + u',' + q("TXT")), 0);
  EXPECT_EQ(rows("SELECT publ_code, data_type, count(*) FROM marc_transform GROUP BY publ_code, "
                 "data_type ORDER BY publ_code, data_type"),
            (QStringList{"V1|XLS|1", "V2|TXT|1"}));
}

TEST_P(AcquisitionProcedures, AHandOverDocumentIsPassedToHoldingsOrNotFound) {
  // JJ1 covers two rows and JJ2 one, to show that the whole document is passed on and its
  // neighbour is not touched.
  exec("INSERT INTO transfer_doc (chk_batch_no, marc_rec_no, move_batch, store_flag, copys) "
       "VALUES ('C1', '0000000001', 'JJ1', '0', 1), ('C1', '0000000002', 'JJ1', '0', 1), "
       "('C2', '0000000003', 'JJ2', '0', 1)");
  ASSERT_EQ(call("update01_transfer_doc", q("JJ1") + u',' + q("2024-05-02") + u',' + q("W01")), 0)
      << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT marc_rec_no, store_flag, send_store_date, send_store_wkr FROM "
                 "transfer_doc ORDER BY marc_rec_no"),
            (QStringList{"0000000001|1|2024-05-02|W01", "0000000002|1|2024-05-02|W01",
                         "0000000003|0|~|~"}));
  // No row has move_batch JJ9, so the call fails with 1403 instead of succeeding on nothing.
  EXPECT_EQ(call("update01_transfer_doc", q("JJ9") + u',' + q("2024-05-02") + u',' + q("W01")),
            -1);
  EXPECT_EQ(LIB_ORA_GetErrorNo(), 1403);
}

// Runs each test above once per backend, with the same expected text for both.
INSTANTIATE_TEST_SUITE_P(Backends, AcquisitionProcedures,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
