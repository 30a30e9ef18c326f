// The copy save in its three modes on SQLite and PostgreSQL, checked
// against the rows it leaves: the copy, its circulation copy, the batches,
// the log and the workload.

#include "holdings/copysave.h"

#include <QThread>

#include "common/dbtransaction.h"
#include "holdings/holdingsrows.h"
#include "holdingstest.h"
#include "platform/dbconnection.h"

using namespace orvelt::test;
using orvelt::holdings::CopySaveContext;
using orvelt::holdings::CopySaveForm;
using orvelt::holdings::intSaveCopyForm;

namespace {

// Column order matters: the expected strings list the values in this order joined by |. A field
// without a value reads as ~, as attachment and move_batch do after a plain add.
const char *const kCopy =
    "SELECT prop_no, marc_rec_no, price, location, dis_location, call_no, year, vol_peri, "
    "bar_code, in_date, book_stat_code, attachment, bala_ysno, resp_wkr, remark, carrier_code, "
    "get_mode_code, move_batch, real_price, indi_opac_flag FROM indi_acct ORDER BY prop_no";
// Besides what the copy shares with its circulation copy, this reads book_lend_flag and the two
// lending counts, which a change of the copy must leave as they are.
const char *const kItem =
    "SELECT prop_no, marc_rec_no, carrier_code, location, call_no, bar_code, book_stat_code, "
    "book_lend_flag, year, vol_peri, price, in_date, year_circ_times, total_circ_times, "
    "attachment, resp_wkr FROM item ORDER BY prop_no";
const char *const kLog =
    "SELECT log_type, wkr_no, marc_rec_no, prop_no, data1, data3 FROM log_detl ORDER BY log_type";
const char *const kJobs = "SELECT job_type, wkr_no_f, kind, volume FROM wkr_job_qty";

// Fixture for the copy save. newCopy() and add() drive mode 0 for a new copy; opened() and save()
// drive mode 1 for a change and mode 3 for a deletion. The contexts hold pointers to batches and
// held, so both must outlive the save that uses them.
class CopySave : public CopyDb {
 protected:
  void SetUp() override {
    CopyDb::SetUp();
    // Read once per test, after the base set-up. Accession and batch dates are compared with this
    // string.
    today = varGetSysValue(1).toString();
  }
  void TearDown() override {
    // The hook outlives a test, so it is emptied here. Otherwise the one set by the failed-commit
    // test would run in the saves of later tests.
    orvelt::holdings::copySaveBeforeCommit() = nullptr;
    CopyDb::TearDown();
  }

  // A new copy of record 1 as the cataloguer fills the dialog.
  static CopySaveForm newCopy(const char *prop = "A0001", const char *bar = "B0001") {
    // A form the save accepts without a prompt, so a test changes just what it is about. Status
    // index 0 is stored as 41, index 1 as 42 and index 2 as 43. Location, carrier and acquisition
    // mode are looked up by code, so the order of those lists does not matter.
    CopySaveForm f;
    f.propNo = u8(prop);
    f.barCode = u8(bar);
    f.price = QStringLiteral("25");
    f.year = QStringLiteral("2024");
    f.volPeri = QStringLiteral("v.1");
    f.remark = u8("回溯");
    f.batch = QString();
    f.callNoIndex = 0;
    f.callNo = QStringLiteral("TP3/1");
    f.locationIndex = row(g_arrUserLocation, "01001");
    f.statusIndex = 0;
    f.carrierIndex = row(g_arrCarrier, "1");
    f.getModeIndex = row(g_arrGetMode, "1");
    f.opacTicked = true;
    return f;
  }
  // The form goes in by reference because a successful save writes the stored values back into it,
  // for instance " x7 " as X7.
  int add(CopySaveForm &f) {
    CopySaveContext c;
    c.mode = 0;
    c.marcNo = QStringLiteral("0000000001");
    c.moveBatches = &batches;
    return intSaveCopyForm(c, f);
  }
  // The copy of record 1 with that accession number, as the dialog opens
  // it from the holdings rows.
  CopySaveForm opened(const QString &prop, CopySaveContext &c, int mode = 1) {
    // Reads the rows afresh on each call, so the form shows what the last save left. It also
    // replaces held, so a context from an earlier call then points at the rows of the new read.
    orvelt::holdings::HoldingsRead read;
    EXPECT_EQ(
        orvelt::holdings::intReadHoldings(QStringLiteral("0000000001"), g_blnHasOpacFlagCol, read),
        0);
    held = read.rows;
    c.mode = mode;
    c.marcNo = QStringLiteral("0000000001");
    c.itemRows = &held;
    c.moveBatches = &batches;
    // Stays -1 when no row has the accession number, which the check after the loop reports.
    c.row = -1;
    for (int r = 0; r < held.lngRecordCount; ++r)
      if (held.text(1, r) == prop) c.row = r;
    EXPECT_GE(c.row, 0) << prop.toStdString();
    CopySaveForm f;
    // Field numbers are column positions in the rows of intReadHoldings, with the field before the
    // row: 0 is the call number, 1 the accession number, 2 the barcode. A change in the order of
    // that read has to be followed here.
    auto t = [&](int field) { return held.text(field, c.row); };
    f.propNo = t(1);
    f.barCode = t(2);
    f.locationIndex = intUserLocationIndex(t(3));
    f.year = t(4);
    f.volPeri = t(5);
    f.statusIndex = orvelt::holdings::intCopyStatusIndex(t(6));
    // The box shows two decimals, so a stored 12.5 opens as "12.50", while oriPrice below keeps
    // the number itself.
    f.price = QString::number(held.value(7, c.row).toDouble(), 'f', 2);
    f.carrierIndex = intCarrierIndex(t(8));
    f.attachment = t(11);
    f.remark = t(13);
    f.getModeIndex = intGetModeIndex(t(14));
    f.batch = t(16);
    f.batchVisible = t(15).isEmpty();
    const double real = held.value(17, c.row).toDouble();
    // A price paid of zero opens as an empty box. The save turns an empty box back into 0, so
    // opening and saving leaves the value alone.
    f.realPrice = real == 0 ? QString() : QString::number(real, 'f', 2);
    f.opacTicked = t(18) == QLatin1String("1");
    f.callNo = t(0);
    // An index of -1 means that no call number is chosen, and it goes together with an empty text.
    // Tests that remove the call number have to set both.
    f.callNoIndex = f.callNo.isEmpty() ? -1 : 0;
    c.oriPrice = held.value(7, c.row).toDouble();
    c.inDate = t(9);
    return f;
  }
  int save(const CopySaveContext &c, CopySaveForm &f) { return intSaveCopyForm(c, f); }
  static QString maxPropNo() { return orvelt::holdings::strMaxPropNo(); }
  // Nothing of a refused or failed save is left.
  void expectNothingWritten() {
    expectNothingStored();
    EXPECT_EQ(maxPropNo(), QString());
  }
  // Looks at the five tables a save can write to and expects them to be empty. A test that puts in
  // copies of its own has to check with narrower queries instead.
  void expectNothingStored() {
    EXPECT_TRUE(rows("SELECT prop_no FROM indi_acct").isEmpty());
    EXPECT_TRUE(rows("SELECT prop_no FROM item").isEmpty());
    EXPECT_TRUE(rows("SELECT log_type FROM log_detl").isEmpty());
    EXPECT_TRUE(rows("SELECT job_type FROM wkr_job_qty").isEmpty());
    EXPECT_TRUE(rows("SELECT move_batch FROM move_batch_lst").isEmpty());
  }

  QString today;
  typSelectResult batches;  // the dialog's list of retrospective batches
  // Backs the itemRows pointer of the context that opened() filled last.
  typSelectResult held;
};

TEST_P(CopySave, AddWritesTheCopyItsCirculationCopyLogAndWorkload) {
  CopySaveForm f = newCopy();
  ASSERT_EQ(add(f), 0) << g_strErrText.toStdString();
  // The form's 01001 appears twice because a new copy gets the same value in location and
  // dis_location. A later change moves just the second.
  EXPECT_EQ(rows(kCopy), QStringList{u8("A0001|0000000001|25|01001|01001|TP3/1|2024|v.1|B0001|%1|"
                                        "41|~|0|ROOT|回溯|1|1|~|0|1")
                                         .arg(today)});
  EXPECT_EQ(rows(kItem), QStringList{QStringLiteral("A0001|0000000001|1|01001|TP3/1|B0001|41|0|"
                                                    "2024|v.1|25|%1|0|0|~|ROOT")
                                         .arg(today)});
  // 21 characters are a ten-character date, the separator and the first ten characters of
  // rec_flag_upt_date, so a time of day after the date does not count.
  EXPECT_EQ(rows("SELECT in_date, rec_flag_upt_date FROM indi_acct").value(0).left(21),
            today + u'|' + today);
  // An add is logged as type 20007 and counted as job 207. A change uses 20006 and 206, and a
  // deletion is logged as 20008.
  EXPECT_EQ(rows(kLog), QStringList{"20007|ROOT|0000000001|A0001|~|~"});
  EXPECT_EQ(rows(kJobs), QStringList{"207|ROOT|0|1"});
  // The copy's price is the amount the workload statistics add up.
  EXPECT_EQ(rows("SELECT count(*) FROM wkr_job_qty WHERE amount = 25"), QStringList{"1"});
  // newCopy() does not tick this. The save does, because the copy has both a barcode and a call
  // number and so gets a circulation copy.
  EXPECT_TRUE(f.lendTicked);
  EXPECT_EQ(maxPropNo(), "A0001");
  EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
}

// Each case spoils one thing in an acceptable form and lists the answers to give and the exact
// prompts in order. The second case shows the order of the checks: the question about the missing
// call number comes first, and after OK the lendable status is still refused.
TEST_P(CopySave, RefusalsWriteNothing) {
  struct Case {
    const char *name;
    std::function<void(CopySaveForm &)> change;
    QList<orvelt::PromptAnswer> answers;
    QStringList messages;
  } cases[] = {
      {"lendable without barcode",
       [](CopySaveForm &f) { f.barCode.clear(); },
       {},
       {u8("没有条码和索书号，书刊状态不能为可借")}},
      {"lendable without call number",
       [](CopySaveForm &f) { f.callNoIndex = -1, f.callNo.clear(); },
       {orvelt::AnswerOk},
       {u8("未分配索书号，是否存盘?"), u8("没有条码和索书号，书刊状态不能为可借")}},
      {"no call number, cancelled",
       [](CopySaveForm &f) { f.callNoIndex = -1, f.callNo.clear(), f.statusIndex = 2; },
       {orvelt::AnswerCancel},
       {u8("未分配索书号，是否存盘?")}},
      {"sent to circulation without barcode",
       [](CopySaveForm &f) {
         // Blanks and a tab count as no barcode. Status index 1 gets past the check for lendable
         // copies, so the refusal comes from the ticked circulation box.
         f.barCode = QStringLiteral(" \t"), f.statusIndex = 1, f.lendTicked = true;
       },
       {},
       {strGetMsgText(QStringLiteral("EBM016"))}},
      {"a lone point as price",
       [](CopySaveForm &f) { f.price = QStringLiteral("."); },
       {},
       {u8("码洋不是有效的金额：.")}},
      {"two points as price paid",
       [](CopySaveForm &f) { f.realPrice = QStringLiteral("1.2.3"); },
       {},
       {u8("实洋不是有效的金额：1.2.3")}},
      {"a hand-over batch",
       [](CopySaveForm &f) { f.batch = QStringLiteral(" H1 "); },
       {},
       {u8("存在与此回溯编目批次相同的交接批次，请修改回溯编目批次号")}},
  };
  // Makes H1 a hand-over batch for the last case. The form holds " H1 ", so the match also needs
  // the blanks cut off.
  exec(
      "INSERT INTO transfer_doc (chk_batch_no, marc_rec_no, move_batch, copys) VALUES ('C1', "
      "'0000000002', 'H1', 1)");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the prompter between cases so that shown() holds the prompts of the current case
    // alone.
    ScriptedPrompter::instance().clear();
    for (auto a : c.answers) answer(a);
    CopySaveForm f = newCopy();
    c.change(f);
    EXPECT_EQ(add(f), -1);
    EXPECT_EQ(shown(), c.messages);
    expectNothingWritten();
  }
}

TEST_P(CopySave, CopiesWithoutBarcodeOrCallNumberGetNoCirculationCopy) {
  CopySaveForm noBarcode = newCopy("A0001", "");
  // Index 0 would be refused here, because a lendable copy needs a barcode.
  noBarcode.statusIndex = 1;  // 非可借
  ASSERT_EQ(add(noBarcode), 0) << g_strErrText.toStdString();
  // Two copies without barcode are no duplicate barcodes.
  CopySaveForm second = newCopy("A0002", "");
  second.statusIndex = 1;
  ASSERT_EQ(add(second), 0) << g_strErrText.toStdString();
  // Answers are queued before the save, which asks while it runs. This is the one question
  // expected from the three saves.
  answer(orvelt::AnswerOk);
  CopySaveForm noCallNo = newCopy("A0003", "B0003");
  noCallNo.callNoIndex = -1;
  noCallNo.callNo.clear();
  noCallNo.statusIndex = 2;  // 阅览
  ASSERT_EQ(add(noCallNo), 0) << g_strErrText.toStdString();
  EXPECT_EQ(shown(), QStringList{u8("未分配索书号，是否存盘?")});
  EXPECT_EQ(rows("SELECT prop_no, bar_code, call_no, book_stat_code FROM indi_acct ORDER BY "
                 "prop_no"),
            (QStringList{"A0001|~|TP3/1|42", "A0002|~|TP3/1|42", "A0003|B0003|~|43"}));
  EXPECT_TRUE(rows("SELECT prop_no FROM item").isEmpty());
  // The box stays unticked when no circulation copy is made.
  EXPECT_FALSE(noBarcode.lendTicked);
}

// Blanks and tabs at the ends are cut and letters made upper case: "ts12\t" becomes TS12. A price
// box that is blank or empty becomes 0. The form is checked too, since it must show what was
// stored.
TEST_P(CopySave, NumbersAreStoredNormalisedAndEmptyPricesAsZero) {
  CopySaveForm f = newCopy("ts12\t", " x7 ");
  f.price = QStringLiteral("  ");
  f.realPrice.clear();
  ASSERT_EQ(add(f), 0) << g_strErrText.toStdString();
  EXPECT_EQ(f.propNo, "TS12");
  EXPECT_EQ(f.barCode, "X7");
  EXPECT_EQ(f.price, "0");
  EXPECT_EQ(f.realPrice, "0");
  EXPECT_EQ(rows("SELECT prop_no, bar_code, price, real_price FROM indi_acct"),
            QStringList{"TS12|X7|0|0"});
  EXPECT_EQ(rows("SELECT prop_no, bar_code, price FROM item"), QStringList{"TS12|X7|0"});
}

TEST_P(CopySave, CheckCharactersAreLeftOutOnceAndShownAfterTheCommit) {
  // With this setting the last character of both numbers is dropped before storing, so TS123456X
  // is saved as TS123456.
  orvelt::settings().set(QStringLiteral("MissCheckPoint"), 1);
  // Holds the shortened number, so the first save fails on the duplicate even though the typed
  // text differs from it.
  copy("0000000002", "TS123456");
  CopySaveForm f = newCopy("TS123456X", "BK998877Y");
  EXPECT_EQ(add(f), -1);
  EXPECT_EQ(shown(), QStringList{u8("财产号重复!")});
  // The boxes keep every character typed: a second save cuts one, no more.
  EXPECT_EQ(f.propNo, "TS123456X");
  EXPECT_EQ(f.barCode, "BK998877Y");
  EXPECT_EQ(maxPropNo(), QString());
  // Removes the copy in the way, so that the same form can be saved a second time.
  exec("DELETE FROM indi_acct");
  ASSERT_EQ(add(f), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT prop_no, bar_code FROM indi_acct"), QStringList{"TS123456|BK998877"});
  EXPECT_EQ(rows("SELECT prop_no, bar_code FROM item"), QStringList{"TS123456|BK998877"});
  EXPECT_EQ(rows("SELECT prop_no FROM log_detl"), QStringList{"TS123456"});
  EXPECT_EQ(f.propNo, "TS123456");
  EXPECT_EQ(f.barCode, "BK998877");
  EXPECT_EQ(maxPropNo(), "TS123456");
}

TEST_P(CopySave, ATakenNumberOrBarcodeIsReportedAndLeavesNothing) {
  // Two copies of record 2 share the blame: one has the accession number A0001, the other the
  // barcode B0001. Each case therefore collides on one of the two alone.
  copy("0000000002", "A0001", "bar_code", "'B0009'");
  copy("0000000002", "A0009", "bar_code", "'B0001'");
  exec("DELETE FROM log_detl");
  struct Case {
    const char *prop, *bar, *message;
  } cases[] = {{"A0001", "B0002", "财产号重复!"}, {"A0002", "B0001", "条码号重复!"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.prop);
    ScriptedPrompter::instance().clear();
    CopySaveForm f = newCopy(c.prop, c.bar);
    // A batch missing from the list would be registered by a successful save, so the empty
    // move_batch_lst below shows that a refused one leaves no such row.
    f.batch = QStringLiteral("R1");
    EXPECT_EQ(add(f), -1);
    EXPECT_EQ(shown(), QStringList{u8(c.message)});
    EXPECT_EQ(rows("SELECT prop_no FROM indi_acct WHERE marc_rec_no = '0000000001'"),
              QStringList{});
    EXPECT_TRUE(rows("SELECT prop_no FROM item").isEmpty());
    EXPECT_TRUE(rows("SELECT log_type FROM log_detl").isEmpty());
    EXPECT_TRUE(rows("SELECT job_type FROM wkr_job_qty").isEmpty());
    EXPECT_TRUE(rows("SELECT move_batch FROM move_batch_lst").isEmpty());
  }
}

TEST_P(CopySave, RetrospectiveBatches) {
  // Fills the dialog's list by hand with one row of two columns. Each arrCell entry holds the
  // column name, its type and then the value. The insert below puts the same batch into the table,
  // so list and table agree at the start.
  batches.intFieldCount = 2;
  batches.lngRecordCount = 1;
  batches.arrCell = {{QStringLiteral("move_batch"), DbTypeText, QStringLiteral("OLD")},
                     {QStringLiteral("create_date"), DbTypeText, QStringLiteral("2024-01-01")}};
  exec("INSERT INTO move_batch_lst VALUES ('OLD', '2024-01-01')");
  // A new name is registered with today's date; a listed one is not again.
  CopySaveForm f = newCopy("A0001", "B0001");
  f.batch = QStringLiteral("  NEW1 ");
  ASSERT_EQ(add(f), 0) << g_strErrText.toStdString();
  EXPECT_EQ(f.batch, "NEW1");
  CopySaveForm g = newCopy("A0002", "B0002");
  g.batch = QStringLiteral("OLD");
  ASSERT_EQ(add(g), 0) << g_strErrText.toStdString();
  // Registered elsewhere since the list was read: saved all the same.
  CopySaveForm h = newCopy("A0003", "B0003");
  h.batch = QStringLiteral("NEW1");
  ASSERT_EQ(add(h), 0) << g_strErrText.toStdString();
  EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
  // Three saves leave two rows: NEW1 once, and OLD with its own date rather than today's.
  EXPECT_EQ(rows("SELECT move_batch, create_date FROM move_batch_lst ORDER BY move_batch"),
            (QStringList{"NEW1|" + today, "OLD|2024-01-01"}));
  EXPECT_EQ(rows("SELECT prop_no, move_batch FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A0001|NEW1", "A0002|OLD", "A0003|NEW1"}));
}

// Copies of a batch that the dialog's list did not hold when it opened
// (the cataloguer typed it for the first copy): its row is inserted once,
// not tried again with every copy (each try a refused statement in the
// server's log).
TEST_P(CopySave, ABatchNewToTheListIsInsertedOnce) {
  for (int i = 1; i <= 5; ++i) {
    const QByteArray prop = "A" + QByteArray::number(i), bar = "B" + QByteArray::number(i);
    CopySaveForm f = newCopy(prop.constData(), bar.constData());
    f.batch = QStringLiteral("NEWB");
    ASSERT_EQ(add(f), 0) << g_strErrText.toStdString();
  }
  EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
  EXPECT_EQ(rows("SELECT move_batch, create_date FROM move_batch_lst"),
            QStringList{"NEWB|" + today});
  // The number of rows cannot show whether refused inserts were tried. PostgreSQL's statistics
  // can, so SQLite stops here.
  if (GetParam() != Backend::PostgreSQL) return;
  // The server counts every row an insert tried, refused or not.
  namespace db = orvelt::db;
  db::Rows r;
  // A session normally holds its counters back for a while. This makes the saving connection hand
  // them over at its next chance.
  ASSERT_TRUE(LIB_DB_Connection()->query("SELECT pg_stat_force_next_flush()", r));
  qint64 tried = 0;
  // The counters may arrive late, so this looks up to 100 times with 30 ms between, about three
  // seconds. A new connection each time avoids reading figures that a session has already cached.
  for (int wait = 0; wait < 100 && tried == 0; ++wait) {
    db::Error e;
    auto c = db::Connection::open(g_strDbName, g_strDbUser, g_strDbPassword, &e);
    ASSERT_TRUE(c) << e.text.toStdString();
    ASSERT_TRUE(c->query(
        "SELECT n_tup_ins FROM pg_stat_user_tables WHERE relname = 'move_batch_lst'", r));
    // A missing row reads as 0, which means another round and not a failure.
    tried = r.rows.value(0).value(0).toLongLong();
    if (tried == 0) QThread::msleep(30);
  }
  // Five copies were saved, so an insert tried with each of them would count 5 here.
  EXPECT_EQ(tried, 1);
}

TEST_P(CopySave, ChangeKeepsTheFirstLocationAndCirculationsColumns) {
  CopySaveForm n = newCopy();
  n.attachment = u8("光盘");
  ASSERT_EQ(add(n), 0) << g_strErrText.toStdString();
  // Values the save would not write by itself. If they are still there afterwards, the change has
  // updated the circulation copy and not made it anew.
  exec(
      "UPDATE item SET book_lend_flag = '1', year_circ_times = 2, total_circ_times = 5, "
      "in_date = '2020-01-01'");
  // Clears what the add wrote, so that the log and workload checks see the change alone.
  exec("DELETE FROM log_detl");
  exec("DELETE FROM wkr_job_qty");
  CopySaveContext c;
  CopySaveForm f = opened(QStringLiteral("A0001"), c);
  f.locationIndex = row(g_arrUserLocation, "01002");
  f.year.clear();
  f.attachment.clear();
  f.statusIndex = 2;
  ASSERT_EQ(save(c, f), 0) << g_strErrText.toStdString();
  // An emptied text comes back as one blank. The circulation copy holds that blank, while the same
  // columns of the copy read as ~.
  EXPECT_EQ(f.year, " ");
  EXPECT_EQ(f.attachment, " ");
  // The first location stays 01001 and the new one goes to dis_location. The circulation copy has
  // one location and takes the new one, 01002.
  EXPECT_EQ(rows("SELECT location, dis_location, year, attachment, book_stat_code FROM "
                 "indi_acct"),
            QStringList{"01001|01002|~|~|43"});
  EXPECT_EQ(rows(kItem), QStringList{"A0001|0000000001|1|01002|TP3/1|B0001|43|1| |v.1|25|"
                                     "2020-01-01|2|5| |ROOT"});
  EXPECT_EQ(rows(kLog), QStringList{u8("20006|ROOT|0000000001|A0001|~|回溯修改")});
  EXPECT_EQ(rows(kJobs), QStringList{"206|ROOT|0|1"});
}

TEST_P(CopySave, ChangeOfACopyWithoutCirculationCopy) {
  // Inserted directly, not through the save, so no circulation copy exists yet. Status 42 is not
  // lendable, which lets the second copy be saved without a barcode.
  copy("0000000001", "A0001", "in_date, call_no, dis_location, book_stat_code, price",
       "'2019-05-05', 'TP3/1', '01001', '42', 12.5");
  copy("0000000001", "A0002", "in_date, call_no, dis_location, book_stat_code",
       "'2019-05-06', 'TP3/1', '01001', '42'");
  // With a barcode and a call number it is sent to circulation, keeping
  // its accession date.
  CopySaveContext c;
  CopySaveForm f = opened(QStringLiteral("A0001"), c);
  EXPECT_EQ(f.price, "12.50");
  f.barCode = QStringLiteral("b0001");
  ASSERT_EQ(save(c, f), 0) << g_strErrText.toStdString();
  EXPECT_TRUE(f.lendTicked);
  // The date is the copy's 2019-05-05, handed over in the context's inDate, and not today's as for
  // a new copy.
  EXPECT_EQ(rows("SELECT prop_no, bar_code, in_date, book_lend_flag, price FROM item"),
            QStringList{"A0001|B0001|2019-05-05|0|12.5"});
  // Without a barcode there is none to make, and none is wrongly removed.
  CopySaveContext c2;
  CopySaveForm g = opened(QStringLiteral("A0002"), c2);
  ASSERT_EQ(save(c2, g), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT prop_no FROM item"), QStringList{"A0001"});
}

// A1 and A2 belong to record 1 and A3 to record 2, all at 25, and A1 is changed to 30. If the
// price box is enabled and A1 has an acceptance batch, A2 and the order_check row of record 1
// follow. A3 shares the batch but not the record, so it stays at 25.
TEST_P(CopySave, AChangedPriceReachesTheAcceptanceBatchOnlyWhenItMay) {
  struct Case {
    const char *name;
    bool priceEnabled, accepted, withItem;
    QStringList copies, checks, items;
  } cases[] = {
      {"whole batch",
       true,
       true,
       true,
       {"A1|30", "A2|30", "A3|25"},
       {"B|0000000001|30", "B|0000000002|25"},
       {"A1|30", "A2|30", "A3|25"}},
      {"price box disabled",
       false,
       true,
       true,
       {"A1|30", "A2|25", "A3|25"},
       {"B|0000000001|25", "B|0000000002|25"},
       {"A1|30", "A2|25", "A3|25"}},
      {"no acceptance batch",
       true,
       false,
       true,
       {"A1|30", "A2|25", "A3|25"},
       {"B|0000000001|25", "B|0000000002|25"},
       {"A1|30", "A2|25", "A3|25"}},
      {"a copy new to circulation",
       true,
       true,
       false,
       {"A1|30", "A2|30", "A3|25"},
       {"B|0000000001|30", "B|0000000002|25"},
       {"A1|30", "A2|25", "A3|25"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // The cases use the same accession numbers, so each one starts from empty tables.
    exec("DELETE FROM item");
    exec("DELETE FROM indi_acct");
    exec("DELETE FROM order_check");
    // Goes into the SQL text as it stands, hence the quotes inside the string. Only A1 can lose
    // its batch; A2 and A3 keep B.
    const QString batch = k.accepted ? QStringLiteral("'B'") : QStringLiteral("NULL");
    // A1 needs a barcode and a call number so that the last case can make its circulation copy
    // during the save.
    copy("0000000001", "A1", "chk_batch_no, price, bar_code, call_no, dis_location",
         batch + ", 25, 'X1', 'TP3/1', '01001'");
    copy("0000000001", "A2", "chk_batch_no, price", "'B', 25");
    copy("0000000002", "A3", "chk_batch_no, price", "'B', 25");
    exec(
        "INSERT INTO order_check (chk_batch_no, marc_rec_no, price, chk_set_qty, chk_vol_qty) "
        "VALUES ('B', '0000000001', 25, 2, 1), ('B', '0000000002', 25, 1, 1)");
    // Without withItem, A1 has no circulation copy. The save then makes one at 30, and the
    // circulation copy of A2 stays at 25 although the copy A2 itself goes to 30.
    for (const char *p : {"A1", "A2", "A3"})
      if (k.withItem || QLatin1String(p) != QLatin1String("A1"))
        exec(QStringLiteral("INSERT INTO item (prop_no, price) VALUES ('%1', 25)")
                 .arg(QLatin1String(p)));
    CopySaveContext c;
    CopySaveForm f = opened(QStringLiteral("A1"), c);
    f.price = QStringLiteral("30");
    f.priceEnabled = k.priceEnabled;
    ASSERT_EQ(save(c, f), 0) << g_strErrText.toStdString();
    EXPECT_EQ(rows("SELECT prop_no, price FROM indi_acct ORDER BY prop_no"), k.copies);
    EXPECT_EQ(rows("SELECT chk_batch_no, marc_rec_no, price FROM order_check ORDER BY "
                   "marc_rec_no"),
              k.checks);
    EXPECT_EQ(rows("SELECT prop_no, price FROM item ORDER BY prop_no"), k.items);
  }
}

TEST_P(CopySave, AChangedBarcodeOfACopyOnLoanIsAskedFirst) {
  CopySaveForm n = newCopy();
  ASSERT_EQ(add(n), 0) << g_strErrText.toStdString();
  // An entry in lend_lst is what makes the copy count as lent.
  exec("INSERT INTO lend_lst (lend_id, prop_no, lend_date) VALUES (1, 'A0001', '2024-05-01')");
  ScriptedPrompter::instance().clear();
  CopySaveContext c;
  CopySaveForm f = opened(QStringLiteral("A0001"), c);
  f.barCode = QStringLiteral("B0100");
  answer(orvelt::AnswerCancel);
  EXPECT_EQ(save(c, f), -1);
  EXPECT_EQ(shown(), QStringList{u8("复本已借出，继续修改条码号？")});
  EXPECT_EQ(rows("SELECT bar_code FROM indi_acct"), QStringList{"B0001"});
  // The cancelled save left B0100 in the form, so the same form and context are used again with
  // the other answer.
  answer(orvelt::AnswerOk);
  ASSERT_EQ(save(c, f), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT bar_code FROM indi_acct"), QStringList{"B0100"});
  EXPECT_EQ(rows("SELECT bar_code FROM item"), QStringList{"B0100"});
}

TEST_P(CopySave, ListsWithoutAnEntryKeepTheStoredCodes) {
  copy("0000000001", "A0001", "carrier_code, get_mode_code, call_no, dis_location",
       "'77', '88', 'TP3/1', '01001'");
  CopySaveContext c;
  CopySaveForm f = opened(QStringLiteral("A0001"), c);
  // Codes 77 and 88 have no entry in the lists, so nothing is selected. The save must then leave
  // both columns alone and not overwrite them with an empty code.
  ASSERT_EQ(f.carrierIndex, -1);
  ASSERT_EQ(f.getModeIndex, -1);
  // This copy has no barcode, so a lendable status would be refused before anything is written.
  f.statusIndex = 1;
  ASSERT_EQ(save(c, f), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT carrier_code, get_mode_code FROM indi_acct"), QStringList{"77|88"});
}

TEST_P(CopySave, DeleteRemovesTheCopyItsItemAndARelegationOnlyOfItsOwn) {
  for (const char *p : {"A1", "A2"}) {
    CopySaveForm n = newCopy(p, p);
    // Replaces the barcode passed above, giving BA1 and BA2, so that barcode and accession number
    // differ.
    n.barCode = QStringLiteral("B") + u8(p);
    ASSERT_EQ(add(n), 0) << g_strErrText.toStdString();
  }
  // Both copies get a relegation row, but only A1 carries the flag. Deleting A1 takes its row
  // along, while the row of A2 outlives its copy.
  exec("UPDATE indi_acct SET pda_flag = '1' WHERE prop_no = 'A1'");
  exec("INSERT INTO relegate_arri_lst (prop_no) VALUES ('A1'), ('A2')");
  exec("DELETE FROM log_detl");
  for (const char *p : {"A1", "A2"}) {
    CopySaveContext c;
    CopySaveForm f = opened(u8(p), c, 3);
    ASSERT_EQ(save(c, f), 0) << g_strErrText.toStdString();
  }
  EXPECT_TRUE(rows("SELECT prop_no FROM indi_acct").isEmpty());
  EXPECT_TRUE(rows("SELECT prop_no FROM item").isEmpty());
  EXPECT_EQ(rows("SELECT prop_no FROM relegate_arri_lst"), QStringList{"A2"});
  EXPECT_EQ(rows(kLog),
            (QStringList{"20008|ROOT|0000000001|A1|~|~", "20008|ROOT|0000000001|A2|~|~"}));
}

TEST_P(CopySave, ACopyOnLoanIsNotDeleted) {
  CopySaveForm n = newCopy();
  ASSERT_EQ(add(n), 0) << g_strErrText.toStdString();
  exec("INSERT INTO lend_lst (lend_id, prop_no, lend_date) VALUES (1, 'A0001', '2024-05-01')");
  exec("DELETE FROM log_detl");
  ScriptedPrompter::instance().clear();
  CopySaveContext c;
  CopySaveForm f = opened(QStringLiteral("A0001"), c, 3);
  // Unlike a changed barcode, a deletion is refused outright: no answer is queued, and the copy
  // and its circulation copy both stay.
  EXPECT_EQ(save(c, f), -1);
  EXPECT_EQ(shown(), QStringList{u8("该财产已经被相关记录引用!")});
  EXPECT_EQ(rows("SELECT prop_no FROM indi_acct"), QStringList{"A0001"});
  EXPECT_EQ(rows("SELECT prop_no FROM item"), QStringList{"A0001"});
  EXPECT_TRUE(rows("SELECT log_type FROM log_detl").isEmpty());
}

TEST_P(CopySave, WithoutTheOpacColumnEveryStatementLeavesItOut) {
  dropOpacColumn();
  CopySaveForm n = newCopy();
  // The tick has no column to go to and must not make the insert fail. After reading back, the box
  // is unticked.
  n.opacTicked = true;
  ASSERT_EQ(add(n), 0) << g_strErrText.toStdString();
  CopySaveContext c;
  CopySaveForm f = opened(QStringLiteral("A0001"), c);
  EXPECT_FALSE(f.opacTicked);
  f.statusIndex = 1;
  ASSERT_EQ(save(c, f), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT prop_no, book_stat_code FROM indi_acct"), QStringList{"A0001|42"});
}

TEST_P(CopySave, AFailedCommitIsReportedAndNothingIsKept) {
  exec("CREATE TABLE nothere (id INTEGER, CONSTRAINT PK_NOTHERE PRIMARY KEY (id))");
  // The deferred foreign key is checked at the commit and not at the insert. The row without a
  // parent is therefore accepted at first, and it is the commit itself that fails.
  exec(
      "CREATE TABLE late (id INTEGER, CONSTRAINT FK_LATE_RE_MARC FOREIGN KEY (id) REFERENCES "
      "nothere (id) DEFERRABLE INITIALLY DEFERRED)");
  // Runs inside the save's transaction once its own statements are done, so the offending row is
  // committed together with the copy.
  orvelt::holdings::copySaveBeforeCommit() = [] {
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO late VALUES (1)")), 0)
        << g_strErrText.toStdString();
  };
  orvelt::settings().set(QStringLiteral("MissCheckPoint"), 1);
  CopySaveForm f = newCopy("A00011", "B00011");
  EXPECT_EQ(add(f), -1);
  EXPECT_EQ(shown().size(), 1);
  // With the check character setting on, a commit would have shortened this to A0001. The full
  // text shows that the form was left alone.
  EXPECT_EQ(f.propNo, "A00011");
  expectNothingWritten();
}

// A copy saved inside a caller's transaction is the caller's to keep: a
// failure of the caller after it leaves nothing of the copy, its log or
// its workload; the caller's commit keeps all of it.
TEST_P(CopySave, InsideAnOuterTransactionTheCallerDecides) {
  for (const bool refusedFirst : {false, true}) {
    SCOPED_TRACE(refusedFirst ? "a refused statement, then the rollback" : "the rollback");
    {
      // The inner block ends the outer transaction before the tables are checked and before the
      // next round begins its own.
      DbTransaction outer;
      ASSERT_TRUE(outer.begun());
      CopySaveForm f = newCopy();
      ASSERT_EQ(add(f), 0) << g_strErrText.toStdString();
      EXPECT_TRUE(LIB_DB_Connection()->inTransaction()) << "the save ended its caller's";
      if (refusedFirst) {
        // PostgreSQL refuses further statements in a transaction after an error until it is rolled
        // back; SQLite does not. The rollback has to clear the copy in both states.
        EXPECT_EQ(LIB_DB_Execute("INSERT INTO no_such_table VALUES (1)"), -1);
      }
      outer.rollback();
    }
    // The save itself succeeded, so the last accession number it keeps in
    // memory (the next one's suggestion) has moved on; the database holds
    // nothing.
    expectNothingStored();
  }
  DbTransaction outer;
  // The same accession number and barcode are free again because both rollbacks removed them.
  CopySaveForm f = newCopy();
  ASSERT_EQ(add(f), 0) << g_strErrText.toStdString();
  ASSERT_EQ(outer.commit(), 0) << g_strErrText.toStdString();
  EXPECT_EQ(rows("SELECT prop_no FROM indi_acct"), QStringList{"A0001"});
  EXPECT_EQ(rows(kLog), QStringList{"20007|ROOT|0000000001|A0001|~|~"});
}

// Runs each test above once per backend, so the expected strings have to hold for both.
INSTANTIATE_TEST_SUITE_P(Backends, CopySave, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

}  // namespace
