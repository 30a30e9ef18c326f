// The copy dialog on SQLite and PostgreSQL, driven as the cataloguer drives
// it: the set-up by mode, the numbers proposed and advanced, the rule that
// enables its buttons, the walk with Next, the batches, the closing, the
// worker's locations, and what a save leaves of an open class-serial drawing.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "common/dbdrawing.h"
#include "copywindowtest.h"

using namespace orvelt::test;
using orvelt::holdings::CopyFrames;

namespace {

// Fixture for the dialog tests: it puts the settings into a known state, and each test then
// switches on just what it needs. Rows and settings have to be in place before openDialog, because
// the set-up fills the boxes from them.
class CreateItem : public CopyWindowDb {
 protected:
  void SetUp() override {
    CopyWindowDb::SetUp();
    // With these at 0 a new dialog proposes no number, leaves the barcode box alone when a number
    // is typed, and does not start from an earlier remark. Tests about those behaviours set them
    // to 1 themselves.
    for (const char *k : {"AutoPropNo", "AutoBarcode", "BM_intCreateItemRemark"})
      orvelt::settings().set(QString::fromLatin1(k), 0);
    // At 1 the dialog opens with an entry chosen in these lists, so typing a number is enough to
    // enable the buttons. With the location setting at 0 no location is chosen.
    for (const char *k : {"BM_intCreateItemBookStatus", "BM_intCreateItemCarrier",
                          "BM_intCreateItemGetMode", "BM_intCreateItemLocation"})
      orvelt::settings().set(QString::fromLatin1(k), 1);
  }
  // Looks up the fixture's current dialog at each call, so after another openDialog it gives the
  // frames of the new one. Do not keep the reference across an opening.
  CopyFrames &f() { return *dialog->frames; }
  // A copy of record 1 at a location, with the call number TP312/1.
  void stored(const char *prop, const QString &more = {}, const QString &values = {}) {
    // The two optional arguments are parallel lists pasted into the SQL, so they must have the
    // same number of entries, and text values bring their own quotes: "bar_code" goes with "'X1'".
    // The status '41' leaves the copy open to changes, unlike '3A' in the Next test.
    copy("0000000001", u8(prop),
         QStringLiteral("call_no, dis_location, location, book_stat_code, price") +
             (more.isEmpty() ? QString() : QStringLiteral(", ") + more),
         QStringLiteral("'TP312/1', '01001', '01001', '41', 25") +
             (values.isEmpty() ? QString() : QStringLiteral(", ") + values));
  }
};

TEST_P(CreateItem, AddModeSetUp) {
  callNo("TP312/1");
  // The first argument is the mode: 0 adds, 1 changes and 3 deletes. The last two also take the
  // number of the copy to show.
  frmCreateItem *d = openDialog(0);
  EXPECT_TRUE(d->blnSetUpComplete());
  EXPECT_EQ(d->windowTitle(), u8("回溯-添加"));
  EXPECT_TRUE(d->cmdAdd[0]->isVisible());
  EXPECT_TRUE(d->cmdAdd[1]->isVisible());
  EXPECT_TRUE(d->cmdinherit->isVisible());
  EXPECT_FALSE(d->cmdNext->isVisible());
  EXPECT_FALSE(d->cmdModiPropNo->isEnabled());
  EXPECT_EQ(d->txtLendStatus->text(), u8("在馆"));
  EXPECT_TRUE(d->chkOpac->isChecked());
  ASSERT_EQ(f().cboBookStatus->count(), 6);
  EXPECT_EQ(f().cboBookStatus->itemText(3), u8("业务用书"));
  EXPECT_EQ(f().cboBookStatus->currentIndex(), 0);
  // One entry more than the worker has locations: the last one is no location but opens the
  // chooser, so its index equals lngRecordCount.
  EXPECT_EQ(f().cboLocation->count(), g_arrUserLocation.lngRecordCount + 1);
  EXPECT_EQ(f().cboLocation->itemText(f().cboLocation->count() - 1), u8("查询选择馆藏地"));
  // The one call number of the record is chosen; the editor holds the class.
  EXPECT_EQ(f().cboCallNo->currentText(), "TP312/1");
  // Option 0 goes with the class part alone, "TP312/", ready for a new number. Change mode selects
  // option 1, and the editor then holds the full call number.
  EXPECT_TRUE(f().optMode[0]->isChecked());
  EXPECT_EQ(f().txtCallNoEdit->text(), "TP312/");
  // Nothing typed yet: nothing to save.
  EXPECT_TRUE(d->txtPropNo->text().isEmpty());
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->cmdAdd[0]->isEnabled());
}

// The proposal adds one to the digits at the end of MaxPropNo and keeps their width: A0099 gives
// A0100. An empty maximum, or one ending in a letter such as A0099X, proposes nothing, and then
// the barcode stays empty too even with AutoBarcode at 1.
TEST_P(CreateItem, TheNextAccessionNumberIsProposed) {
  struct Case {
    const char *max;
    int autoBarcode;
    const char *prop, *bar;
  } cases[] = {{"A0099", 0, "A0100", ""},
               {"A0099", 1, "A0100", "A0100"},
               {"", 1, "", ""},
               {"A0099X", 1, "", ""}};
  orvelt::settings().set(QStringLiteral("AutoPropNo"), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.max);
    orvelt::saveSetting(orvelt::settingsSection(), QStringLiteral("MaxPropNo"), u8(c.max));
    orvelt::settings().set(QStringLiteral("AutoBarcode"), c.autoBarcode);
    // The first two cases both expect A0100, so the number drawn for the first dialog must no
    // longer count as drawn when the second one opens.
    frmCreateItem *d = openDialog(0);
    EXPECT_EQ(d->txtPropNo->text(), c.prop);
    EXPECT_EQ(d->txtBarCode->text(), c.bar);
  }
}

// The number shown is drawn from the database: one another workstation
// was offered, or a copy holds, is passed over; one shown and not used
// goes back when the dialog closes, so the next dialog is offered it.
TEST_P(CreateItem, TheProposedNumberIsFreeWhenShownAndGivenBackWhenUnused) {
  callNo("TP312/1");
  orvelt::settings().set(QStringLiteral("AutoPropNo"), 1);
  orvelt::settings().set(QStringLiteral("AutoBarcode"), 1);
  orvelt::saveSetting(orvelt::settingsSection(), QStringLiteral("MaxPropNo"), u8("C0099"));
  // Plays the other workstation: starting from C0099 it draws C0100 and keeps it, so the dialogs
  // below have to go on to C0101.
  const auto other =
      orvelt::holdings::proposeCopyNumber(orvelt::holdings::CopyNumberKind::PropNo, "C0099");
  ASSERT_TRUE(other.drawn);
  EXPECT_EQ(other.number, "C0100");
  // The second round is the real check: had the first dialog kept its number after Cancel, this
  // one would show C0102.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    frmCreateItem *d = openDialog(0);
    EXPECT_EQ(d->txtPropNo->text(), "C0101");
    d->cmdCancel->click();
  }
  // With this last number returned nothing is drawn any more, and last_no goes back to null, which
  // rows() prints as "~".
  orvelt::holdings::subGiveBackCopyNumber(other);
  EXPECT_EQ(rows("SELECT last_no FROM number_proposal WHERE draw_form LIKE 'P|C|%'"),
            QStringList{"~"});  // none
  // A copy numbered by hand on another workstation.
  stored("C0104");
  // The proposal goes on after the stored C0104; it does not go back to fill the free numbers from
  // C0100 to C0103.
  frmCreateItem *d = openDialog(0);
  EXPECT_EQ(d->txtPropNo->text(), "C0105");
  // Adding in quantity shows the next number drawn with the copy's save.
  d->cmdAdd[1]->click();
  EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
  EXPECT_EQ(d->txtPropNo->text(), "C0106");
  EXPECT_EQ(d->txtBarCode->text(), "C0106");
  // C0105 now belongs to a stored copy, and the drawing has moved on to C0106, the number on show.
  // The barcode followed the number in the saved row as well as in the box.
  EXPECT_EQ(rows("SELECT last_no FROM number_proposal WHERE draw_form LIKE 'P|C|%'"),
            QStringList{"C0106"});
  EXPECT_EQ(rows("SELECT prop_no, bar_code FROM indi_acct WHERE prop_no = 'C0105'"),
            QStringList{"C0105|C0105"});
}

TEST_P(CreateItem, OkNeedsANumberAndALocationOnlyAndDeleteAlwaysMay) {
  // Opens the dialog without a location, so that the number and the location can be supplied one
  // after the other and the effect of each seen.
  orvelt::settings().set(QStringLiteral("BM_intCreateItemLocation"), 0);
  frmCreateItem *d = openDialog(0);
  ASSERT_EQ(f().cboLocation->currentIndex(), -1);
  d->txtPropNo->setText(QStringLiteral("A1"));
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->cmdAdd[0]->isEnabled());
  EXPECT_FALSE(d->cmdAdd[1]->isEnabled());
  f().cboLocation->setCurrentIndex(0);
  EXPECT_TRUE(d->cmdOK->isEnabled());
  EXPECT_TRUE(d->cmdAdd[0]->isEnabled());
  EXPECT_TRUE(d->cmdAdd[1]->isEnabled());
  // Blanks alone do not count as a number, although the box is not empty.
  d->txtPropNo->setText(QStringLiteral("   "));
  EXPECT_FALSE(d->cmdOK->isEnabled());

  stored("A9");
  // This opens a second dialog while d still names the first, so the lines below go through the
  // fixture's dialog pointer.
  openDialog(3, QStringLiteral("A9"));
  EXPECT_EQ(dialog->windowTitle(), u8("回溯-删除"));
  // Deleting needs no input: the boxes are locked, yet OK is enabled as soon as the dialog opens,
  // and pressing it removes the row and closes the dialog.
  EXPECT_TRUE(dialog->cmdOK->isEnabled());
  EXPECT_TRUE(dialog->txtPropNo->isReadOnly());
  EXPECT_TRUE(dialog->txtBarCode->isReadOnly());
  EXPECT_FALSE(dialog->frames->cboLocation->isEnabled());
  EXPECT_FALSE(dialog->frames->txtCallNoEdit->isEnabled());
  dialog->cmdOK->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(rows("SELECT prop_no FROM indi_acct").isEmpty());
}

// Button 1 saves and stays ready for the next copy with both numbers advanced; button 0 saves and
// empties them. Each number counts on its own with its width kept: B0009 becomes B0010 while the
// barcode 0009 becomes 0010.
TEST_P(CreateItem, AddInQuantityAdvancesBothNumbersAndAddEmptiesThem) {
  callNo("TP312/1");
  frmCreateItem *d = openDialog(0);
  d->txtPropNo->setText(QStringLiteral("B0009"));
  d->txtBarCode->setText(QStringLiteral("0009"));
  f().txtPrice->setText(QStringLiteral("12.5"));
  f().cboBookStatus->setCurrentIndex(2);
  d->cboBatch->setEditText(QStringLiteral("R1"));
  const int location = f().cboLocation->currentIndex();
  d->cmdAdd[1]->click();
  EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
  EXPECT_EQ(d->txtPropNo->text(), "B0010");
  EXPECT_EQ(d->txtBarCode->text(), "0010");
  EXPECT_EQ(f().cboLocation->currentIndex(), location);
  EXPECT_EQ(f().cboBookStatus->currentIndex(), 2);
  EXPECT_EQ(f().txtPrice->text(), "12.5");
  EXPECT_EQ(d->cboBatch->currentText(), "R1");
  EXPECT_TRUE(d->cmdOK->isEnabled());
  EXPECT_TRUE(d->isVisible());
  // The caller's panel shows the copy at once.
  EXPECT_EQ(column(window, 2), QStringList{"B0009"});
  // Stores B0010 and moves the boxes on to B0011. The panel lists the newest copy first.
  d->cmdAdd[1]->click();
  EXPECT_EQ(column(window, 2), (QStringList{"B0010", "B0009"}));
  // Stores B0011. With the number box empty afterwards the buttons are disabled again, which
  // prevents a save without a number.
  d->cmdAdd[0]->click();
  EXPECT_TRUE(d->txtPropNo->text().isEmpty());
  EXPECT_TRUE(d->txtBarCode->text().isEmpty());
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->cmdAdd[0]->isEnabled());
  EXPECT_FALSE(d->cmdAdd[1]->isEnabled());
  // The price, status and batch were entered once, before the first save. Finding them in all
  // three rows shows that the kept values are also written, not just left in the boxes. Entry 2 of
  // the status list is stored as code 43.
  EXPECT_EQ(
      rows("SELECT prop_no, bar_code, price, book_stat_code, move_batch FROM indi_acct "
           "ORDER BY prop_no"),
      (QStringList{"B0009|0009|12.5|43|R1", "B0010|0010|12.5|43|R1", "B0011|0011|12.5|43|R1"}));
  // The last number added: proposed from memory at once, in the settings
  // store once the dialog closes.
  EXPECT_EQ(orvelt::holdings::strMaxPropNo(), "B0011");
  // Still empty while the dialog is open: adding copies does not touch the stored setting, and
  // only the closing below writes B0011.
  EXPECT_EQ(orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("MaxPropNo")), "");
  d->cmdCancel->click();
  EXPECT_EQ(orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("MaxPropNo")), "B0011");
}

TEST_P(CreateItem, ATakenNumberLeavesTheDialogOpenAsTyped) {
  // Another workstation stored the number first.
  callNo("TP312/1");
  // The number is held by a copy of record 2 while the dialog works on record 1, so a number must
  // be unique over all records, not just within one.
  copy("0000000002", "B0009");
  frmCreateItem *d = openDialog(0);
  d->txtPropNo->setText(QStringLiteral("B0009"));
  d->txtBarCode->setText(QStringLiteral("0009"));
  d->cmdAdd[1]->click();
  EXPECT_EQ(shown(), QStringList{u8("财产号重复!")});
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->txtPropNo->text(), "B0009");
  EXPECT_EQ(d->txtBarCode->text(), "0009");
  EXPECT_TRUE(rows("SELECT prop_no FROM indi_acct WHERE marc_rec_no = '0000000001'").isEmpty());
  // Empties the list of messages, so that the next comparison sees only what OK reports.
  ScriptedPrompter::instance().clear();
  // OK closes the dialog after a successful save, so staying open here shows that the refusal also
  // stops the closing.
  d->cmdOK->click();
  EXPECT_EQ(shown(), QStringList{u8("财产号重复!")});
  EXPECT_TRUE(d->isVisible());
}

// The handlers are called directly, so the result does not depend on the test window receiving
// real focus events.
TEST_P(CreateItem, TheNumberBoxesOnLeaving) {
  frmCreateItem *d = openDialog(0);
  d->txtPropNo->setText(QStringLiteral(" b12 "));
  d->txtPropNo_LostFocus();
  // The number is put in capitals but keeps its surrounding blanks, whereas the barcode below is
  // trimmed too: " x7 " becomes "X7".
  EXPECT_EQ(d->txtPropNo->text(), " B12 ");
  EXPECT_TRUE(d->txtBarCode->text().isEmpty());
  d->txtBarCode->setText(QStringLiteral(" x7 "));
  d->txtBarCode_LostFocus();
  EXPECT_EQ(d->txtBarCode->text(), "X7");
  // With the barcode following the number, an empty barcode box takes it;
  // a typed one stays.
  orvelt::settings().set(QStringLiteral("AutoBarcode"), 1);
  d->txtPropNo->setText(QStringLiteral("c5"));
  d->txtPropNo_LostFocus();
  EXPECT_EQ(d->txtBarCode->text(), "X7");
  d->txtBarCode->clear();
  d->txtPropNo_LostFocus();
  EXPECT_EQ(d->txtBarCode->text(), "C5");
}

TEST_P(CreateItem, ChangeModeSetUpFromTheCopyRow) {
  callNo("TP312/1");
  // The second call number has its own classification scheme "2" and circulation type "12". Both
  // lists must later show these values, which proves that they come from the copy's call number
  // and not from the record's first one.
  callNo("TP312/2", "2", "12");
  // A stored price of 12.5 is shown with two decimals as 12.50, while a real price of 0 is shown
  // as an empty box.
  copy("0000000001", "A1", "call_no, dis_location, book_stat_code, price, real_price, bar_code",
       "'TP312/2', '01001', '16', 12.5, 0, 'X1'");
  stored("A2");
  // A row in item means that the copy is already in circulation. A2 therefore shows the label
  // instead of the box for sending it.
  exec("INSERT INTO item (prop_no, marc_rec_no) VALUES ('A2', '0000000001')");
  frmCreateItem *d = openDialog(1, QStringLiteral("A1"));
  EXPECT_EQ(d->windowTitle(), u8("回溯-修改"));
  EXPECT_TRUE(d->txtPropNo->isReadOnly());
  EXPECT_EQ(d->txtPropNo->text(), "A1");
  EXPECT_EQ(d->txtBarCode->text(), "X1");
  EXPECT_EQ(f().txtPrice->text(), "12.50");
  EXPECT_TRUE(f().txtRealPrice->text().isEmpty());
  EXPECT_DOUBLE_EQ(d->dblOriPrice, 12.5);
  EXPECT_EQ(f().cboBookStatus->currentText(), u8("可借"));
  EXPECT_TRUE(d->cmdNext->isVisible());
  EXPECT_FALSE(d->cmdAdd[0]->isVisible());
  EXPECT_FALSE(d->cmdinherit->isVisible());
  EXPECT_TRUE(d->cmdModiPropNo->isEnabled());
  // Not in circulation: it may be sent.
  EXPECT_TRUE(d->chkLT->isVisible());
  EXPECT_FALSE(d->lblLt->isVisible());
  // Its own call number, chosen for changing.
  EXPECT_EQ(f().cboCallNo->currentText(), "TP312/2");
  EXPECT_TRUE(f().optMode[1]->isChecked());
  EXPECT_EQ(f().cboCallNoEdit->currentText(), "TP312/2");
  EXPECT_EQ(f().txtCallNoEdit->text(), "TP312/2");
  EXPECT_EQ(f().cboCls->currentIndex(), row(g_arrClsScheme, "2"));
  EXPECT_EQ(f().cboCirc->currentIndex(), row(g_arrCircType, "12"));
  EXPECT_TRUE(d->cmdOK->isEnabled());

  // Setting up the second copy must swap the two controls: the label appears and the check box
  // goes.
  openDialog(1, QStringLiteral("A2"));
  EXPECT_EQ(dialog->lblLt->text(), u8("已送流通"));
  EXPECT_TRUE(dialog->lblLt->isVisible());
  EXPECT_FALSE(dialog->chkLT->isVisible());
}

TEST_P(CreateItem, AnAcceptedCopyKeepsItsBatch) {
  callNo("TP312/1");
  // The acceptance batch C1 is what hides the batch controls. The hidden box must still be loaded
  // with M1, because OK writes its content back and an empty box would wipe the copy's batch.
  stored("A1", "chk_batch_no, move_batch, bar_code", "'C1', 'M1', 'X1'");
  frmCreateItem *d = openDialog(1, QStringLiteral("A1"));
  EXPECT_FALSE(d->cboBatch->isVisible());
  EXPECT_FALSE(d->cmdDelBatch->isVisible());
  EXPECT_FALSE(d->lblField16->isVisible());
  EXPECT_EQ(d->cboBatch->currentText(), "M1");
  d->txtRemark->setText(QStringLiteral("x"));
  d->cmdOK->click();
  EXPECT_FALSE(d->isVisible()) << shown().join('|').toStdString();
  EXPECT_EQ(rows("SELECT move_batch, remark FROM indi_acct"), QStringList{"M1|x"});
  // The batch stays on the copy only; saving it from the hidden box does not enter it in the list
  // of batches.
  EXPECT_TRUE(rows("SELECT move_batch FROM move_batch_lst").isEmpty());
}

TEST_P(CreateItem, NextWalksThePanelAndStops) {
  callNo("TP312/1");
  // Query order: A3, A2, A1.
  stored("A1", "bar_code", "'X1'");
  copy("0000000001", "A2", "call_no, dis_location, book_stat_code, price, bar_code",
       "'TP312/1', '01001', '3A', 25, 'X2'");
  stored("A3", "bar_code", "'X3'");
  // From A3 to A2: A3 is saved, A2 is locked, the dialog closes.
  frmCreateItem *d = openDialog(1, QStringLiteral("A3"));
  d->txtRemark->setText(QStringLiteral("r3"));
  // Next saves the copy shown before it looks at the following one. A2 has the locked status '3A',
  // so the dialog stops there, but the remark of A3 is already stored.
  d->cmdNext->click();
  EXPECT_EQ(shown(), QStringList{u8("该书处于不可修改状态，请典藏处理！")});
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(rows("SELECT remark FROM indi_acct WHERE prop_no = 'A3'"), QStringList{"r3"});
  // From A1, the last row: saved and closed.
  ScriptedPrompter::instance().clear();
  d = openDialog(1, QStringLiteral("A1"));
  d->txtRemark->setText(QStringLiteral("r1"));
  d->cmdNext->click();
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(rows("SELECT remark FROM indi_acct WHERE prop_no = 'A1'"), QStringList{"r1"});
  // A2 unlocked: from A3 the dialog goes on with A2.
  exec("UPDATE indi_acct SET book_stat_code = '42' WHERE prop_no = 'A2'");
  // A3 is opened again with A2 at status 42, so the same step now loads A2 instead of closing.
  d = openDialog(1, QStringLiteral("A3"));
  d->cmdNext->click();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->txtPropNo->text(), "A2");
  EXPECT_EQ(d->txtBarCode->text(), "X2");
  EXPECT_EQ(f().cboBookStatus->currentText(), u8("非可借"));
  EXPECT_EQ(d->m_Row, 1);
}

// Both copies belong to batch C1, so changing the price of A2 from 25 to 30 also changes A1 in the
// database. Next must then show the stored 30.00; a price read before that save would be 25, and
// OK would write it back.
TEST_P(CreateItem, NextShowsTheBatchPriceItsSaveWrote) {
  callNo("TP312/1");
  stored("A1", "chk_batch_no, bar_code", "'C1', 'X1'");
  stored("A2", "chk_batch_no, bar_code", "'C1', 'X2'");
  exec(
      "INSERT INTO order_check (chk_batch_no, marc_rec_no, price, chk_set_qty, chk_vol_qty) "
      "VALUES ('C1', '0000000001', 25, 2, 1)");
  frmCreateItem *d = openDialog(1, QStringLiteral("A2"));
  // setText also works on a disabled box, so without this check the test could pass where a
  // cataloguer cannot type a price.
  ASSERT_TRUE(f().txtPrice->isEnabled());
  f().txtPrice->setText(QStringLiteral("30"));
  d->cmdNext->click();
  ASSERT_TRUE(d->isVisible()) << shown().join('|').toStdString();
  EXPECT_EQ(d->txtPropNo->text(), "A1");
  EXPECT_EQ(f().txtPrice->text(), "30.00");
  d->cmdOK->click();
  EXPECT_EQ(rows("SELECT prop_no, price FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A1|30", "A2|30"}));
}

TEST_P(CreateItem, DeletingABatch) {
  exec("INSERT INTO move_batch_lst VALUES ('USED', '2024-01-01'), ('FREE', '2024-01-02')");
  stored("A1", "move_batch", "'USED'");
  frmCreateItem *d = openDialog(0);
  ASSERT_EQ(d->cboBatch->count(), 2);
  // The blanks around the name are dropped before the batch is looked up: the refusal is for USED,
  // and the box then shows it trimmed.
  d->cboBatch->setEditText(QStringLiteral(" USED "));
  d->cmdDelBatch->click();
  EXPECT_EQ(shown(), QStringList{u8("该批次下仍有复本，不能删除")});
  EXPECT_EQ(d->cboBatch->currentText(), "USED");
  ScriptedPrompter::instance().clear();
  d->cboBatch->setEditText(QStringLiteral("FREE"));
  d->cmdDelBatch->click();
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_EQ(rows("SELECT move_batch FROM move_batch_lst"), QStringList{"USED"});
  // Still listed until the next set-up.
  EXPECT_EQ(d->cboBatch->count(), 2);
  // A count that could not be read deletes nothing.
  exec("ALTER TABLE indi_acct RENAME TO indi_acct_gone");
  // With the table renamed, the count of copies fails. The failure must not be taken as zero
  // copies, or the batch of A1 would be deleted.
  d->cboBatch->setEditText(QStringLiteral("USED"));
  d->cmdDelBatch->click();
  EXPECT_EQ(shown().size(), 1);
  // The table gets its name back before the final look at the batch list, so later statements find
  // it again.
  exec("ALTER TABLE indi_acct_gone RENAME TO indi_acct");
  EXPECT_EQ(rows("SELECT move_batch FROM move_batch_lst"), QStringList{"USED"});
}

TEST_P(CreateItem, ClosingHandsTheNumberBackAndKeepsTheChoices) {
  frmCreateItem *d = openDialog(0);
  // A value left from earlier: since the barcode box is empty, closing must overwrite this with
  // the empty text and not keep OLD.
  window->m_strBarCode = QStringLiteral("OLD");
  d->txtPropNo->setText(QStringLiteral("Z9"));
  d->cboBatch->setEditText(QStringLiteral("R7"));
  f().cboCls->setCurrentIndex(row(g_arrClsScheme, "2"));
  f().cboBookStatus->setCurrentIndex(4);
  d->txtRemark->setText(u8("说明"));
  // Cancel saves no copy but still runs the closing steps, which hand the numbers to the calling
  // window and store the choices for the next visit.
  d->cmdCancel->click();
  EXPECT_EQ(window->m_strPropNo, "Z9");
  EXPECT_TRUE(window->m_strBarCode.isEmpty());
  EXPECT_EQ(orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("CreateItemMoveBatch")),
            "R7");
  // The class scheme is kept by its name and the book status by its text, so a new visit has to
  // find the matching entry again. Entry 4 of the status list is stored as 保留本 and comes back as
  // index 4.
  EXPECT_EQ(orvelt::settings().text(QStringLiteral("BM_ClsName")), u8("科图法"));
  EXPECT_EQ(orvelt::getSetting(QStringLiteral("frmCreateItem"), QStringLiteral("cboBookStatus")),
            u8("保留本"));
  // The next visit starts from them.
  orvelt::settings().set(QStringLiteral("BM_intCreateItemRemark"), 1);
  d = openDialog(0);
  EXPECT_EQ(d->cboBatch->currentText(), "R7");
  EXPECT_EQ(f().cboBookStatus->currentIndex(), 4);
  EXPECT_EQ(d->txtRemark->text(), u8("说明"));
  EXPECT_EQ(f().cboCls->currentText(), u8("科图法"));
  // Without a caller nothing is handed back; the choices are still kept.
  g_frmCallerMarc = nullptr;
  f().cboBookStatus->setCurrentIndex(1);
  d->cmdCancel->click();
  EXPECT_EQ(window->m_strPropNo, "Z9");
  EXPECT_EQ(orvelt::getSetting(QStringLiteral("frmCreateItem"), QStringLiteral("cboBookStatus")),
            u8("非可借"));
}

TEST_P(CreateItem, TheWorkersOwnLocationsOnly) {
  callNo("TP312/1");
  exec("UPDATE sys_comm_para SET sys_para_value = '1' WHERE sys_para_code = '47'");
  exec("INSERT INTO user_location VALUES ('W9', '01001'), ('W9', '01002')");
  // Order matters from here: the parameter and the user_location rows must be written before they
  // are loaded, and the worker must be set before the locations are read. The check for 2
  // locations fixes the index of the chooser entry used below.
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  g_strWorkerNo = QStringLiteral("W9");
  grantRights({"2008"});
  ASSERT_EQ(intLoadUserLocation(1), 0);
  ASSERT_EQ(g_arrUserLocation.lngRecordCount, 2);
  // A2 stands outside them, A1 is the worker's.
  stored("A1", "bar_code", "'X1'");
  stored("A2", "bar_code", "'X2'");
  exec("UPDATE indi_acct SET dis_location = '01005' WHERE prop_no = 'A2'");
  frmCreateItem *d = openDialog(1, QStringLiteral("A2"));
  EXPECT_EQ(f().cboLocation->count(), 3);
  EXPECT_EQ(f().cboLocation->currentIndex(), -1);
  // The number of A2 is filled in, so the missing location alone keeps OK disabled.
  EXPECT_FALSE(d->cmdOK->isEnabled());
  // The chooser offers a location outside them: still none chosen.
  QStringList chosen{QStringLiteral("01005"), QStringLiteral("01002"), QString()};
  QStringList current;
  // Stands in for the chooser window: it notes the location passed in and returns the next
  // scripted answer. There are three answers for three openings. The lambda holds both lists by
  // reference, so it may run only while this test does.
  orvelt::holdings::copyDialogHooks().chooseLocation = [&](QWidget *, const QString &shown) {
    current << shown;
    return chosen.takeFirst();
  };
  // Entries 0 and 1 are the worker's locations, so 2 is the chooser entry. The answer 01005 is not
  // among them and must not be accepted, even though the chooser returned it.
  f().cboLocation->setCurrentIndex(2);
  EXPECT_EQ(f().cboLocation->currentIndex(), -1);
  EXPECT_FALSE(d->cmdOK->isEnabled());
  // The second answer, 01002, is one of the worker's, so the list switches to that location and
  // does not stay on the chooser entry.
  f().cboLocation->setCurrentIndex(2);
  EXPECT_EQ(f().cboLocation->currentText(), u8("中文图书阅览室"));
  // The chooser starts on the location the copy showed: none, then 01002;
  // cancelled, it leaves none chosen.
  f().cboLocation->setCurrentIndex(2);
  EXPECT_EQ(current, (QStringList{"", "", "01002"}));
  EXPECT_EQ(f().cboLocation->currentIndex(), -1);
  // Choosing 01002 directly from the list, without the chooser, is enough to enable OK again.
  f().cboLocation->setCurrentIndex(1);
  EXPECT_TRUE(d->cmdOK->isEnabled());
  d->cmdOK->click();
  // Only dis_location follows the choice; location keeps the 01001 the copy was stored with.
  EXPECT_EQ(rows("SELECT dis_location, location FROM indi_acct WHERE prop_no = 'A2'"),
            QStringList{"01002|01001"});
  // Next from A2 saves it, then stops at the refused location of A1.
  exec("UPDATE indi_acct SET dis_location = '01005' WHERE prop_no = 'A1'");
  ScriptedPrompter::instance().clear();
  d = openDialog(1, QStringLiteral("A2"));
  d->txtRemark->setText(QStringLiteral("r2"));
  // A2 now stands at 01002 and can be saved. A1 was moved to 01005, so Next refuses it and closes,
  // with the remark of A2 already written.
  d->cmdNext->click();
  EXPECT_EQ(shown(), QStringList{u8(kNoLocationRightText)});
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(rows("SELECT remark FROM indi_acct WHERE prop_no = 'A2'"), QStringList{"r2"});
}

TEST_P(CreateItem, ASaveLeavesAnOpenClassSerialDrawing) {
  callNo("TP312/1");
  exec(
      "INSERT INTO max_class_serial (grp_code, doc_type_code, cls_id, cls_no, max_serial) "
      "VALUES ('01', '11', '1', 'TP312', '5')");
  frmCreateItem *d = openDialog(0);
  // The stored maximum belongs to scheme "1" and class TP312, so both must be set before a serial
  // is drawn. From the maximum 5 the drawing gives TP312/6.
  f().cboCls->setCurrentIndex(row(g_arrClsScheme, "1"));
  f().txtCallNoEdit->setText(QStringLiteral("TP312/"));
  f().F_Click(1);
  ASSERT_EQ(f().txtCallNoEdit->text(), "TP312/6") << shown().join('|').toStdString();
  ASSERT_TRUE(f().serialGenerated());
  // Whether a drawing holds locks is asked instead of assumed, so the same checks serve both
  // databases. The value must be the same before and after the save.
  const bool held = blnDrawingsHoldLocks();
  EXPECT_EQ(f().frame().blnDrawingHeld(), held);
  d->txtPropNo->setText(QStringLiteral("A1"));
  d->txtBarCode->setText(QStringLiteral("X1"));
  // Saves a copy while the drawn TP312/6 is still unconfirmed. The save must neither end the
  // drawing nor drop the generated number.
  d->cmdAdd[0]->click();
  ASSERT_EQ(rows("SELECT prop_no FROM indi_acct"), QStringList{"A1"})
      << shown().join('|').toStdString();
  EXPECT_TRUE(f().serialGenerated());
  EXPECT_EQ(f().frame().blnDrawingHeld(), held);
  // The drawing still confirms: the number and the raised maximum.
  f().cmdCallNoOK->click();
  EXPECT_EQ(rows("SELECT call_no FROM call_no_lst ORDER BY call_no"),
            (QStringList{"TP312/1", "TP312/6"}));
  EXPECT_EQ(rows("SELECT max_serial FROM max_class_serial"), QStringList{"6"});
}

// The dialog as a cataloguer sees it, adding and changing. Set
// ORVELT_SCREENSHOT_DIR to keep pictures of it (add.png, change.png; under
// Xvfb, QT_QPA_PLATFORM=xcb).
TEST_P(CreateItem, TheDialogAddingAndChangingAsShown) {
  callNo("I247.5/12");
  callNo("I247.5/13");
  exec(
      u8("INSERT INTO four_corner (chn_char, code) VALUES ('曹', '5560.6'), ('雪', '1017.4'), "
         "('芹', '4422.1')"));
  copy("0000000001", "A000112",
       "call_no, bar_code, dis_location, location, year, vol_peri, book_stat_code, price, "
       "real_price, carrier_code, get_mode_code, in_date, attachment, remark, move_batch, "
       "indi_opac_flag",
       u8("'I247.5/12', 'B000112', '01002', '01001', '2023', 'v.2', '41', 39.8, 33.83, '1', '1', "
          "'2023-11-20', '光盘1张', '赠送', 'R2023', '1'"));
  exec("INSERT INTO move_batch_lst VALUES ('R2023', '2023-11-01')");
  QList<QPixmap> shots;
  for (int mode : {0, 1}) {
    frmCreateItem *d = openDialog(mode, mode == 0 ? QString() : QStringLiteral("A000112"));
    if (mode == 0) {
      d->txtPropNo->setText(QStringLiteral("A000113"));
      d->txtBarCode->setText(QStringLiteral("B000113"));
      // The record has two call numbers here, so the test picks one itself.
      f().cboCallNo->setCurrentIndex(0);
      f().txtPrice->setText(QStringLiteral("39.80"));
      d->txtYear[0]->setText(QStringLiteral("2023"));
    }
    EXPECT_TRUE(d->cmdOK->isEnabled());
    // Lets waiting layout and paint events run first, so that the picture shows the finished
    // dialog.
    QApplication::processEvents();
    shots << d->grab();
    EXPECT_FALSE(shots.back().isNull());
  }
  // An unset variable gives an empty string, and then no file is written. The pictures lie in the
  // order of the modes: 0 is adding, 1 is changing.
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(shots[0].save(dir + QStringLiteral("/add.png")));
    EXPECT_TRUE(shots[1].save(dir + QStringLiteral("/change.png")));
  }
}

// Runs every test above once on each database; backendName supplies the part of the test name that
// tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(Backends, CreateItem,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
