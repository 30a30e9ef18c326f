// A copy's new accession number on SQLite and PostgreSQL: every row that
// refers to the copy follows it, barcode, OPAC flag and loans kept, the
// loans signed anew; refusals and failures change nothing. And the loan
// check value on fixed vectors.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "aids/frminputbox.h"
#include "common/environment.h"
#include "common/sitesettings.h"
#include "copywindowtest.h"
#include "holdings/lendresign.h"
#include "holdings/propnochange.h"
#include "platform/gbk.h"

using namespace orvelt::test;
using orvelt::holdings::arrPropNoReferences;
using orvelt::holdings::intChangePropNo;

namespace {

// The literal check values in these tests hold for this word only; changing it means working out
// each of them again.
const char *const kWord = "ABCDE12345";

// Seeds two copies on the backend under test: A1, which most tests renumber and which has a row in
// each referring table, and A2, a bystander whose rows show whether a change reached too far.
// Tests take a snapshot with where(), call intChangePropNo() and compare, so the seeded rows and
// the expected lists must change together.
class PropNoChange : public CopyWindowDb {
 protected:
  void SetUp() override {
    CopyWindowDb::SetUp();
    setProofWord(kWord);
    copy("0000000001", "A1",
         "bar_code, call_no, dis_location, location, book_stat_code, price, chk_batch_no, "
         "indi_opac_flag",
         "'B1', 'TP312/1', '01001', '01001', '41', 25, 'C1', '0'");
    copy("0000000001", "A2", "bar_code", "'B2'");
    // The count of 7 appears in where(), so a circulation row that was made afresh instead of
    // renumbered would show up.
    exec(
        "INSERT INTO item (prop_no, bar_code, marc_rec_no, call_no, total_circ_times) VALUES "
        "('A1', 'B1', '0000000001', 'TP312/1', 7)");
    int id = 1;
    // The loans and relegations in the forms their owners made.
    for (const auto &ref : arrPropNoReferences())
      if (!own(ref.table))
        exec(QStringLiteral("INSERT INTO %1 (row_id, %2) VALUES (%3, 'A1')")
                 .arg(QLatin1String(ref.table), QLatin1String(ref.column))
                 .arg(id++));
    exec("INSERT INTO relegate_arri_lst (prop_no, marc_rec_no) VALUES ('A1', '0000000001')");
    // Loans 1 and 2 differ in date, so each needs a check value of its own. Loan 3 shares loan 1's
    // date but belongs to A2, so its OTHER must survive a change of A1. OLD and OTHER are plain
    // markers that signing replaces with a computed value.
    exec(
        "INSERT INTO lend_lst (lend_id, prop_no, lend_date, lend_flag) VALUES "
        "(1, 'A1', '2024-03-05 09:07:33', 'OLD'), (2, 'A1', '2024-03-06 18:30:00', 'OLD'), "
        "(3, 'A2', '2024-03-05 09:07:33', 'OTHER')");
  }
  void TearDown() override {
    // The hook outlives the fixture, so it is emptied here; otherwise one set by a test would
    // still run in the next.
    orvelt::holdings::propNoChangeBeforeCommit() = nullptr;
    CopyWindowDb::TearDown();
  }
  // Picks out the two tables whose rows SetUp inserts with columns of their own, so that the
  // general loop does not seed them as well.
  static bool own(const char *table) {
    return qstrcmp(table, "lend_lst") == 0 || qstrcmp(table, "relegate_arri_lst") == 0;
  }
  // Replaces the whole site file, so no other setting survives. The file is closed when f goes out
  // of scope, so the word is on disk once the call returns.
  static void setProofWord(const char *word) {
    QDir().mkpath(QFileInfo(strSiteIniPath()).path());
    QFile f(strSiteIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("[Site]\r\nLendProofWord=") + word + "\r\n");
  }
  // Where every table holds the copy's number.
  static QStringList where() {
    // A row comes back as its columns joined by "|", with "~" for NULL, so A2 reads "A2|B2|~|~|~".
    // The sorting keeps snapshots comparable after an update has moved rows about.
    QStringList out = rows(
        "SELECT prop_no, bar_code, call_no, chk_batch_no, indi_opac_flag FROM "
        "indi_acct ORDER BY prop_no");
    out << rows("SELECT prop_no, bar_code, call_no, total_circ_times FROM item");
    for (const auto &ref : arrPropNoReferences())
      out << QLatin1String(ref.table) + ":" +
                 rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                          .arg(QLatin1String(ref.column), QLatin1String(ref.table)))
                     .join(',');
    // The loop above shows only the numbers; this adds the check values, so a loan signed anew by
    // mistake is noticed even when its number is unchanged.
    out << rows("SELECT lend_id, prop_no, lend_flag FROM lend_lst ORDER BY lend_id");
    return out;
  }
  // Makes an update of the table fail inside the database. Both triggers fire per row, so the
  // fault strikes only if the table holds a row that the change touches, which is why SetUp fills
  // the tables.
  void fault(const QString &table) {
    if (GetParam() == Backend::SQLite) {
      exec(QStringLiteral("CREATE TRIGGER fault BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, "
                          "'injected'); END")
               .arg(table));
    } else {
      // PostgreSQL needs the function before the trigger that calls it. clearFault() drops only
      // the trigger, so a later pass finds the function still there and has to replace it.
      exec(
          "CREATE OR REPLACE FUNCTION fault_fn() RETURNS trigger LANGUAGE plpgsql AS "
          "$$BEGIN RAISE EXCEPTION 'injected'; END$$");
      exec(QStringLiteral(
               "CREATE TRIGGER fault BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION fault_fn()")
               .arg(table));
    }
  }
  // Must run before the next fault(), since the trigger name is reused and on SQLite it is unique
  // across the whole database. PostgreSQL ties a trigger to its table and wants the table named.
  void clearFault(const QString &table) {
    exec(GetParam() == Backend::SQLite ? QStringLiteral("DROP TRIGGER fault")
                                       : QStringLiteral("DROP TRIGGER fault ON %1").arg(table));
  }
};

}  // namespace

// An empty value stands for a date that cannot be read: a day that does not exist (30 February),
// hour 25, or a zone after the time. The loose forms must give the same value as their full form,
// so "2024-3-5 9:07:33" matches the first vector.
TEST(LendCheckValue, FixedVectors) {
  const struct {
    const char *date, *prop, *value;
  } cases[] = {
      {"2024-03-05 09:07:33", "AB123", "B5121719BE5D0E3DFDD5"},
      // Trailing blanks of the number are not signed; a date without its
      // time is signed at midnight.
      {"2024-03-05 09:07:33", "AB123  ", "B5121719BE5D0E3DFDD5"},
      {"2024-03-05", "AB123", "EA78AB1696E2221615BB"},
      {"2024-03-06 18:30:00", "AB123", "870FEAD20BCDD89DD850"},
      // The text is signed in GBK.
      {"2024-03-05 09:07:33", "书A1", "57FD2405116ED6E12202"},
      // The forms the suite writes: digits without their zeros, a fraction
      // of a second (not signed), the time without seconds.
      {"2024-3-5 9:07:33", "AB123", "B5121719BE5D0E3DFDD5"},
      {"2024-03-05 09:07:33.250", "AB123", "B5121719BE5D0E3DFDD5"},
      {"2024-03-05 09:07:33.", "AB123", "B5121719BE5D0E3DFDD5"},
      {" 2024-3-6 18:30 ", "AB123", "870FEAD20BCDD89DD850"},
      {"not a date", "AB123", ""},
      {"2024-02-30 09:07:33", "AB123", ""},
      {"2024-03-05 25:07:33", "AB123", ""},
      {"2024-03-05 09:07:33 +08", "AB123", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(strLendCheckValue(QString::fromLatin1(c.date), QString::fromLatin1(kWord),
                                QString::fromUtf8(c.prop)),
              QString::fromLatin1(c.value));
  }
}

TEST_P(PropNoChange, EveryRowFollowsTheCopy) {
  // SetUp stores '0', so setting '1' here proves that the flag is carried over and not reset.
  exec("UPDATE indi_acct SET indi_opac_flag = '1' WHERE prop_no = 'A1'");
  // The typed " ab123\t" must come out as AB123, trimmed and in capitals, before it is handed to
  // the change.
  ASSERT_EQ(intChangePropNo("A1", orvelt::holdings::strNormalisedPropNo(" ab123\t"), "0000000001"),
            0)
      << g_strErrText.toStdString();
  // Follows the order in which where() collects: copies, circulation copy, referring tables,
  // loans. A2 sorts ahead of AB123.
  QStringList want{"A2|B2|~|~|~", "AB123|B1|TP312/1|C1|1", "AB123|B1|TP312/1|7"};
  for (const auto &ref : arrPropNoReferences())
    want << QLatin1String(ref.table) +
                (qstrcmp(ref.table, "lend_lst") == 0 ? ":A2,AB123,AB123" : ":AB123");
  // The first two values are the fixed vectors for the same dates and AB123, which ties the stored
  // result to the function tested above.
  want << QStringList{"1|AB123|B5121719BE5D0E3DFDD5", "2|AB123|870FEAD20BCDD89DD850", "3|A2|OTHER"};
  EXPECT_EQ(where(), want);
  // The log row is kept under the old number, with the new one in its text, so the change can be
  // found from A1.
  EXPECT_EQ(rows("SELECT log_type, marc_rec_no, prop_no, data3 FROM log_detl"),
            QStringList{u8("20006|0000000001|A1|新财产号 AB123")});
  EXPECT_EQ(rows("SELECT job_type, kind, volume FROM wkr_job_qty"), QStringList{"206|0|1"});
  EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
}

TEST_P(PropNoChange, ACopyWithoutCirculationCopyOrBarcode) {
  // Without an item row and with NULL barcodes the change must still succeed, and it must not
  // create a circulation copy.
  exec("DELETE FROM item");
  exec("UPDATE indi_acct SET bar_code = NULL");
  ASSERT_EQ(intChangePropNo("A2", "N2", "0000000001"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT prop_no, bar_code FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A1|~", "N2|~"}));
  EXPECT_TRUE(rows("SELECT prop_no FROM item").isEmpty());
  EXPECT_EQ(rows("SELECT prop_no, lend_flag FROM lend_lst WHERE lend_id = 3"),
            QStringList{"N2|2FACD83FCA9460FBA2E6"});
}

TEST_P(PropNoChange, ATakenNumberChangesNothing) {
  const QStringList before = where();
  // The copy's own present number counts as taken too: A1 to A1 is refused just like A1 to A2.
  for (const char *taken : {"A1", "A2"}) {
    SCOPED_TRACE(taken);
    ScriptedPrompter::instance().clear();
    EXPECT_EQ(intChangePropNo("A1", u8(taken), "0000000001"), -1);
    EXPECT_EQ(shown(), QStringList{u8("财产号重复!")});
    EXPECT_EQ(where(), before);
  }
  EXPECT_TRUE(rows("SELECT log_type FROM log_detl").isEmpty());
}

TEST_P(PropNoChange, AFailureInAnyTableRollsAllBackButTheBoundIssues) {
  // One snapshot serves all passes, so each pass has to leave the database exactly as SetUp made
  // it.
  const QStringList before = where();
  QStringList tables;
  for (const auto &ref : arrPropNoReferences()) tables << QLatin1String(ref.table);
  tables << "indi_acct"
         << "item"
         << "lend_lst";
  for (const QString &table : tables) {
    SCOPED_TRACE(table.toStdString());
    ScriptedPrompter::instance().clear();
    fault(table);
    const int result = intChangePropNo("A1", "N1", "0000000001");
    // Cleared before anything is checked, because the change back to A1 and the next pass need
    // working updates.
    clearFault(table);
    if (table == "peri_conn_doc") {
      // A suite without bound issues: the change goes on without them.
      EXPECT_EQ(result, 0) << g_strErrText.toStdString();
      EXPECT_EQ(rows("SELECT prop_no FROM peri_conn_doc"), QStringList{"A1"});
      EXPECT_EQ(rows("SELECT prop_no_f FROM lend_hist_bak"), QStringList{"N1"});
      // The tolerated fault let the change go through, so it is undone by hand: the number goes
      // back to A1, the newly signed loans get OLD again, and the log is emptied because later
      // passes expect it empty.
      ASSERT_EQ(intChangePropNo("N1", "A1", "0000000001"), 0);
      exec("UPDATE lend_lst SET lend_flag = 'OLD' WHERE prop_no = 'A1'");
      exec("DELETE FROM log_detl");
      exec("DELETE FROM wkr_job_qty");
      continue;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(where(), before);
    EXPECT_TRUE(rows("SELECT log_type FROM log_detl").isEmpty());
  }
}

TEST_P(PropNoChange, LoansWithoutAProofWordAreRefused) {
  // A1 has two loans to sign, so an empty word must stop the change before any row is altered.
  setProofWord("");
  const QStringList before = where();
  EXPECT_EQ(intChangePropNo("A1", "N1", "0000000001"), -1);
  EXPECT_EQ(shown().size(), 1);
  EXPECT_EQ(where(), before);
  // A copy without loans needs no proof word; nor a malformed one.
  exec("DELETE FROM lend_lst WHERE prop_no = 'A1'");
  setProofWord("short");
  EXPECT_EQ(intChangePropNo("A1", "N1", "0000000001"), 0) << g_strErrText.toStdString();
}

// A loan whose date cannot be read keeps its check value, the daily log
// names it, and the change goes through with every other loan signed anew.
TEST_P(PropNoChange, ALoanWhoseDateCannotBeReadIsLoggedAndTheChangeGoesThrough) {
  exec("UPDATE lend_lst SET lend_date = 'yesterday' WHERE lend_id = 2");
  // A short form with a fraction of a second; its expected value below is computed from the full
  // form "2024-03-05 09:07:33".
  exec("UPDATE lend_lst SET lend_date = '2024-3-5 9:07:33.5' WHERE lend_id = 1");
  EXPECT_EQ(intChangePropNo("A1", "N1", "0000000001"), 0) << g_strErrText.toStdString();
  EXPECT_TRUE(shown().isEmpty()) << shown().join(u'|').toStdString();
  EXPECT_EQ(rows("SELECT lend_id, prop_no, lend_flag FROM lend_lst ORDER BY lend_id"),
            (QStringList{"1|N1|" + strLendCheckValue("2024-03-05 09:07:33", kWord, "N1"),
                         "2|N1|OLD", "3|A2|OTHER"}));
  EXPECT_EQ(rows("SELECT prop_no FROM indi_acct ORDER BY prop_no"), (QStringList{"A2", "N1"}));
  QFile log(varGetSysValue(15).toString() + QDate::currentDate().toString("yyyy-MM-dd") +
            "_Log.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  const QString text = gbk::decode(log.readAll());
  // The log line gives the loan's id and the new number N1, not A1, along with the text that could
  // not be read.
  EXPECT_TRUE(text.contains(QString::fromUtf8("借阅记录2（财产号N1）的借阅日期“yesterday”无法识别")))
      << text.toStdString();
}

// The dialog's button: the input box asks, Cancel or blanks do nothing,
// the new number is shown.
TEST_P(PropNoChange, TheCopyDialogsButton) {
  exec(
      "INSERT INTO call_no_lst (call_no, cls_id, lend_grd, circ_type_code, marc_rec_no) VALUES "
      "('TP312/1', '1', 'A', '11', '0000000001')");
  frmCreateItem *d = openDialog(1, QStringLiteral("A1"));
  ASSERT_TRUE(d->cmdModiPropNo->isEnabled());
  const QStringList before = where();
  QStringList captions;
  // Typed and cancelled; blanks only, which OK does not take.
  whenModalShown<frmInputBox>([&](frmInputBox *box) {
    // Recorded in the first visit only, so the list compared below has a single entry.
    captions << box->windowTitle() + u'|' + box->lblTitle->text();
    QTest::keyClicks(box->txtInput, QStringLiteral("N1"));
    box->cmdCancel->click();
  });
  // The click does not return until the box is closed, so the handler that works the box has to be
  // set up before it.
  d->cmdModiPropNo->click();
  whenModalShown<frmInputBox>([&](frmInputBox *box) {
    QTest::keyClicks(box->txtInput, QStringLiteral("   "));
    EXPECT_FALSE(box->cmdOK->isEnabled());
    QTest::keyClick(box->txtInput, Qt::Key_Return);
    EXPECT_TRUE(box->isVisible());
    // Return did not close the box, so it has to be closed here or the click below would never
    // return.
    box->close();
  });
  d->cmdModiPropNo->click();
  EXPECT_EQ(where(), before);
  EXPECT_EQ(d->txtPropNo->text(), "A1");
  EXPECT_EQ(captions, QStringList{u8("修改财产号|新财产号")});
  whenModalShown<frmInputBox>([&](frmInputBox *box) {
    // Typed in small letters to show that the dialog normalises the number itself; both the field
    // and the table must show AB123.
    QTest::keyClicks(box->txtInput, QStringLiteral("ab123"));
    QTest::keyClick(box->txtInput, Qt::Key_Return);
  });
  d->cmdModiPropNo->click();
  EXPECT_EQ(d->txtPropNo->text(), "AB123");
  EXPECT_EQ(rows("SELECT prop_no FROM indi_acct ORDER BY prop_no"), (QStringList{"A2", "AB123"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, PropNoChange,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
