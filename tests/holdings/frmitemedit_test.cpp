// The copy editor on SQLite and PostgreSQL, driven as the cataloguer drives
// it: its set-up, OK with the status and the batch price, the blanks each
// path writes, the walk with Next, All, and the refusals before a save.

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "itemedittest.h"

using namespace orvelt::test;
using orvelt::holdings::CopyFrames;

namespace {

const char *const kLogs = "SELECT log_type, marc_rec_no, prop_no, data1, data3 FROM log_detl";
const char *const kJobs = "SELECT job_type, kind, volume FROM wkr_job_qty";

class ItemEdit : public ItemEditDb {
 protected:
  CopyFrames &f() { return *editor->frames; }
  // A copy of record 1 under the call number TP312/1 at the worker's
  // location.
  void stored(const char *prop, const QString &more = {}, const QString &values = {}) {
    copy("0000000001", u8(prop),
         QStringLiteral("call_no, dis_location, location, book_stat_code, price, carrier_code, "
                        "get_mode_code") +
             (more.isEmpty() ? QString() : QStringLiteral(", ") + more),
         QStringLiteral("'TP312/1', '01001', '01001', '41', 25, '1', '1'") +
             (values.isEmpty() ? QString() : QStringLiteral(", ") + values));
  }
};

TEST_P(ItemEdit, SetUpOfACopyWithAndWithoutTheRecordsCallNumber) {
  callNo("TP312/1");
  stored("A1", "real_price", "0");
  copy("0000000001", "A2", "dis_location, book_stat_code, price", "'01001', '41', 9.5");
  frmItemEdit *d = openEditor(QStringLiteral("A1"));
  EXPECT_TRUE(d->blnSetUpComplete());
  EXPECT_EQ(d->windowTitle(), u8("分配索书号"));
  EXPECT_EQ(d->txtPropNo->text(), "A1");
  EXPECT_FALSE(d->txtPropNo->isEnabled());
  EXPECT_EQ(f().txtPrice->text(), "25.00");
  EXPECT_TRUE(f().txtRealPrice->text().isEmpty());
  EXPECT_TRUE(f().optMode[1]->isChecked());
  EXPECT_EQ(f().cboCallNo->currentText(), "TP312/1");
  EXPECT_EQ(f().txtCallNoEdit->text(), "TP312/1");
  EXPECT_TRUE(d->cmdOK->isEnabled());
  EXPECT_TRUE(d->cmdNext->isVisible());
  EXPECT_TRUE(d->cmdAuto->isVisible());

  d = openEditor(QStringLiteral("A2"));
  EXPECT_TRUE(f().optMode[0]->isChecked());
  EXPECT_EQ(f().cboCallNo->currentIndex(), -1);
  EXPECT_EQ(f().txtCallNoEdit->text(), "TP312/");
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), f().txtCallNoEdit);
}

// The status written by OK and by Next: below "16" it becomes "16".
TEST_P(ItemEdit, StatusesBelow16AreRaised) {
  callNo("TP312/1");
  const struct {
    const char *stored, *written;
  } cases[] = {{"15", "16"}, {"41", "41"}, {"", "16"}, {"16", "16"}, {"3C", "3C"}};
  for (bool next : {false, true}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(next).arg(u8(c.stored)).toStdString());
      exec("DELETE FROM indi_acct");
      stored("A1");
      exec(QStringLiteral("UPDATE indi_acct SET book_stat_code = %1")
               .arg(*c.stored ? QStringLiteral("'%1'").arg(u8(c.stored)) : QStringLiteral("NULL")));
      frmItemEdit *d = openEditor(QStringLiteral("A1"));
      (next ? d->cmdNext : d->cmdOK)->click();
      EXPECT_FALSE(d->isVisible()) << shown().join('|').toStdString();
      EXPECT_EQ(rows("SELECT book_stat_code FROM indi_acct"), QStringList{u8(c.written)});
    }
  }
}

// The batch's price follows a changed price only: a price equal as a
// number is none, whatever its form.
TEST_P(ItemEdit, TheBatchPriceOnlyForAChangedPrice) {
  callNo("TP312/1");
  stored("A1", "chk_batch_no", "'C1'");
  stored("A2", "chk_batch_no", "'C1'");
  stored("A3", "chk_batch_no", "'C2'");
  exec("UPDATE indi_acct SET price = 30 WHERE prop_no <> 'A1'");
  exec(
      "INSERT INTO order_check (chk_batch_no, marc_rec_no, price, chk_set_qty, chk_vol_qty) "
      "VALUES ('C1', '0000000001', 30, 2, 1)");
  exec(
      "INSERT INTO item (prop_no, marc_rec_no, price) VALUES ('A1', '0000000001', 25), "
      "('A2', '0000000001', 30)");
  frmItemEdit *d = openEditor(QStringLiteral("A1"));
  ASSERT_TRUE(f().txtPrice->isEnabled());
  f().txtPrice->setText(QStringLiteral("25.0"));
  d->cmdOK->click();
  ASSERT_FALSE(d->isVisible()) << shown().join('|').toStdString();
  EXPECT_EQ(rows("SELECT prop_no, price FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A1|25", "A2|30", "A3|30"}));
  EXPECT_EQ(rows("SELECT price FROM order_check"), QStringList{"30"});

  d = openEditor(QStringLiteral("A1"));
  f().txtPrice->setText(QStringLiteral("40"));
  d->cmdOK->click();
  ASSERT_FALSE(d->isVisible()) << shown().join('|').toStdString();
  EXPECT_EQ(rows("SELECT prop_no, price FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A1|40", "A2|40", "A3|30"}));
  EXPECT_EQ(rows("SELECT price FROM order_check"), QStringList{"40"});
  EXPECT_EQ(rows("SELECT prop_no, price FROM item ORDER BY prop_no"),
            (QStringList{"A1|40", "A2|40"}));
  EXPECT_EQ(rows(kLogs), (QStringList{"20006|0000000001|A1|~|~", "20006|0000000001|A1|~|~"}));
  EXPECT_EQ(rows(kJobs), QStringList{"206|0|2"});

  // Without its own circulation copy the batch's circulation copies keep
  // their price.
  exec("DELETE FROM item WHERE prop_no = 'A1'");
  d = openEditor(QStringLiteral("A1"));
  f().txtPrice->setText(QStringLiteral("50"));
  d->cmdOK->click();
  EXPECT_EQ(rows("SELECT prop_no, price FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A1|50", "A2|50", "A3|30"}));
  EXPECT_EQ(rows("SELECT prop_no, price FROM item"), QStringList{"A2|40"});
}

// Empty boxes: OK's direct update stores them empty and the price 0; Next
// writes one blank for attachment and remark; the procedure of a suite
// without the OPAC column gets OK's blanks as they are, and keeps a column
// whose value is empty (Next's years).
TEST_P(ItemEdit, TheBlanksOfEachPath) {
  callNo("TP312/1");
  const char *const q = "SELECT price, year, vol_peri, attachment, remark FROM indi_acct";
  const struct {
    bool opacColumn, next;
    const char *row;
  } cases[] = {{true, false, "0|~|~|~|~"},
               {true, true, "0|~|~| | "},
               {false, false, "0| | | | "},
               {false, true, "0|2024|v.1| | "}};
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("opac %1 next %2").arg(c.opacColumn).arg(c.next).toStdString());
    if (!c.opacColumn && g_blnHasOpacFlagCol) dropOpacColumn();
    exec("DELETE FROM indi_acct");
    stored("A1", "year, vol_peri, attachment, remark", "'2024', 'v.1', 'CD', 'r'");
    frmItemEdit *d = openEditor(QStringLiteral("A1"));
    for (QLineEdit *box :
         {f().txtPrice, d->txtYear[0], d->txtYear[1], f().txtAttachment, d->txtRemark})
      box->clear();
    (c.next ? d->cmdNext : d->cmdOK)->click();
    EXPECT_FALSE(d->isVisible()) << shown().join('|').toStdString();
    EXPECT_EQ(rows(q), QStringList{u8(c.row)});
  }
}

TEST_P(ItemEdit, NextWalksThePanelOrderAndStopsAtALockedCopy) {
  callNo("TP312/1");
  // Panel order: A4, A3, A2, A1.
  stored("A1");
  stored("A2", "remark", "'r2'");
  stored("A3");
  stored("A4");
  exec("UPDATE indi_acct SET book_stat_code = '3C' WHERE prop_no = 'A3'");
  exec("UPDATE indi_acct SET book_stat_code = '3A' WHERE prop_no = 'A2'");
  frmItemEdit *d = openEditor(QStringLiteral("A4"));
  d->txtRemark->setText(QStringLiteral("r4"));
  d->cmdNext->click();
  // "3C" is not locked: it is loaded, without a remark of its own.
  ASSERT_TRUE(d->isVisible()) << shown().join('|').toStdString();
  EXPECT_EQ(d->txtPropNo->text(), "A3");
  EXPECT_EQ(d->m_strBookStat, "3C");
  EXPECT_TRUE(d->txtRemark->text().isEmpty());
  EXPECT_EQ(window->spdProject->textMatrix(window->spdProject->row(), 2), "A3");
  // The call number stays chosen for the next copy.
  EXPECT_EQ(f().cboCallNo->currentText(), "TP312/1");
  d->cmdNext->click();
  // A3 saved, A2 locked: the message, then the dialog closes.
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(shown(), QStringList{u8("该书处于不可修改状态，请典藏处理！")});
  EXPECT_EQ(rows("SELECT prop_no, remark, book_stat_code FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A1|~|41", "A2|r2|3A", "A3| |3C", "A4|r4|41"}));
  EXPECT_EQ(rows(kJobs), QStringList{"206|0|2"});
  EXPECT_EQ(window->m_strPropNo, "A3");

  // Next on the panel's last row saves it and closes.
  ScriptedPrompter::instance().clear();
  d = openEditor(QStringLiteral("A1"));
  d->txtRemark->setText(QStringLiteral("r1"));
  d->cmdNext->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_EQ(rows("SELECT remark FROM indi_acct WHERE prop_no = 'A1'"), QStringList{"r1"});
}

// Next shows the next copy as it is stored now, so what another save or
// workstation wrote meanwhile is not written back; OK after Next compares
// the price with the copy now shown.
TEST_P(ItemEdit, NextRereadsTheNextCopyAndOkComparesWithIt) {
  callNo("TP312/1");
  stored("A1", "chk_batch_no", "'C1'");
  stored("A2", "chk_batch_no", "'C1'");
  exec(
      "INSERT INTO order_check (chk_batch_no, marc_rec_no, price, chk_set_qty, chk_vol_qty) "
      "VALUES ('C1', '0000000001', 25, 2, 1)");
  frmItemEdit *d = openEditor(QStringLiteral("A2"));
  exec("UPDATE indi_acct SET price = 30, remark = 'elsewhere' WHERE chk_batch_no = 'C1'");
  exec("UPDATE indi_acct SET price = 25 WHERE prop_no = 'A2'");
  d->cmdNext->click();
  ASSERT_TRUE(d->isVisible());
  EXPECT_EQ(d->txtPropNo->text(), "A1");
  EXPECT_DOUBLE_EQ(f().txtPrice->text().toDouble(), 30);
  EXPECT_EQ(d->txtRemark->text(), "elsewhere");
  EXPECT_DOUBLE_EQ(d->dblOriPrice, 30);
  // 30 is the price of the copy shown: no batch change.
  d->cmdOK->click();
  ASSERT_FALSE(d->isVisible()) << shown().join('|').toStdString();
  EXPECT_EQ(rows("SELECT prop_no, price FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A1|30", "A2|25"}));
  EXPECT_EQ(rows("SELECT price FROM order_check"), QStringList{"25"});
}

TEST_P(ItemEdit, AllGivesTheOneCallNumberToEveryCopy) {
  stored("A1");
  stored("A2");
  copy("0000000001", "A3", "dis_location, book_stat_code", "'77777', '38'");
  frmItemEdit *d = openEditor(QStringLiteral("A1"));
  d->cmdAuto->click();
  EXPECT_TRUE(d->isVisible());
  callNo("TP312/1");
  callNo("TP312/2");
  d = openEditor(QStringLiteral("A1"));
  d->cmdAuto->click();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(shown(),
            (QStringList{u8("该记录没有索书号！"), u8("该记录有多个索书号，请先选定一个！")}));
  EXPECT_TRUE(rows(kLogs).isEmpty());

  exec("DELETE FROM call_no_lst WHERE call_no = 'TP312/1'");
  exec("INSERT INTO item (prop_no, marc_rec_no) VALUES ('A3', '0000000001')");
  d = openEditor(QStringLiteral("A1"));
  d->cmdAuto->click();
  EXPECT_FALSE(d->isVisible());
  // Neither status nor location is looked at.
  EXPECT_EQ(rows("SELECT prop_no, call_no, resp_wkr FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A1|TP312/2|ROOT", "A2|TP312/2|ROOT", "A3|TP312/2|ROOT"}));
  EXPECT_EQ(rows("SELECT call_no, resp_wkr FROM item"), QStringList{"TP312/2|ROOT"});
  EXPECT_EQ(rows(kJobs), QStringList{"206|0|3"});
  EXPECT_EQ(rows(kLogs), QStringList{"20006|0000000001|~|~|3"});
}

TEST_P(ItemEdit, RefusalsBeforeASave) {
  callNo("TP312/1");
  stored("A1");
  exec("UPDATE indi_acct SET carrier_code = 'ZZ', get_mode_code = 'QQ'");
  frmItemEdit *d = openEditor(QStringLiteral("A1"));
  // Codes not in their tables: no entry chosen.
  EXPECT_EQ(f().cboCarrier->currentIndex(), -1);
  EXPECT_EQ(f().cboGetMode->currentIndex(), -1);
  // A price that is no number.
  f().txtPrice->setText(QStringLiteral("12,5"));
  d->cmdOK->click();
  d->cmdNext->click();
  EXPECT_TRUE(d->isVisible());
  ASSERT_EQ(shown().size(), 2);
  EXPECT_TRUE(shown()[0].contains("12,5")) << shown()[0].toStdString();
  EXPECT_TRUE(rows(kLogs).isEmpty());
  // A list left without an entry keeps the stored code.
  f().txtPrice->setText(QStringLiteral("12.5"));
  d->cmdOK->click();
  ASSERT_FALSE(d->isVisible());
  EXPECT_EQ(rows("SELECT price, carrier_code, get_mode_code FROM indi_acct"),
            QStringList{"12.5|ZZ|QQ"});

  // The right to change copies.
  g_strWorkerNo = QStringLiteral("W1");
  grantRights({});
  d = openEditor(QStringLiteral("A1"));
  ScriptedPrompter::instance().clear();
  for (QPushButton *b : {d->cmdOK, d->cmdNext, d->cmdAuto}) b->click();
  EXPECT_EQ(shown(), (QStringList(3, u8("您没有使用该功能的权限（权限代码：2008）！"))));
  EXPECT_TRUE(d->isVisible());
}

TEST_P(ItemEdit, AFailedStatementOrCommitKeepsTheDialogAndWritesNothing) {
  callNo("TP312/1");
  stored("A1");
  exec("INSERT INTO item (prop_no, marc_rec_no) VALUES ('A1', '0000000001')");
  fault("UPDATE", "item");
  frmItemEdit *d = openEditor(QStringLiteral("A1"));
  d->txtRemark->setText(QStringLiteral("x"));
  d->cmdOK->click();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(shown().size(), 1);
  d->cmdNext->click();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(shown().size(), 2);
  EXPECT_EQ(rows("SELECT remark FROM indi_acct"), QStringList{"~"});

  exec("CREATE TABLE nothere (id INTEGER, CONSTRAINT PK_NOTHERE PRIMARY KEY (id))");
  exec(
      "CREATE TABLE late (id INTEGER, CONSTRAINT FK_LATE_RE_MARC FOREIGN KEY (id) REFERENCES "
      "nothere (id) DEFERRABLE INITIALLY DEFERRED)");
  orvelt::holdings::itemEditBeforeCommit() = [] {
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO late VALUES (1)")), 0);
  };
  exec("DELETE FROM item");
  d->cmdOK->click();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(shown().size(), 3);
  EXPECT_EQ(rows("SELECT remark FROM indi_acct"), QStringList{"~"});
  EXPECT_TRUE(rows(kLogs).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, ItemEdit, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

}  // namespace
