// The frames the two copy dialogs share: the serial-key captions by class
// groups, the four-corner menu, the order check of the price, the price
// paid from a discount, the masks of the price boxes, the record's call
// numbers and the operations on them, the attachment and its phrases.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "common/environment.h"
#include "copywindowtest.h"
#include "platform/gbk.h"

using namespace orvelt::test;
using orvelt::holdings::arrSerialKeyCaptions;
using orvelt::holdings::CopyFrames;

namespace {

TEST(SerialKeys, CaptionsFollowTheClassGroups) {
  auto names = [](int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QStringLiteral("G%1").arg(i);
    return out;
  };
  // One group: the initial captions, F1 to F4 only.
  auto one = arrSerialKeyCaptions(names(1));
  for (int i = 1; i <= 22; ++i) {
    EXPECT_TRUE(one[i].caption.isEmpty()) << i;
    EXPECT_EQ(one[i].visible, i <= 4) << i;
  }
  // Three: F1, F5 and F6.
  auto three = arrSerialKeyCaptions(names(3));
  EXPECT_EQ(three[1].caption, u8("F1 生成G1种次号"));
  EXPECT_EQ(three[5].caption, u8("F5 生成G2种次号"));
  EXPECT_EQ(three[6].caption, u8("F6 生成G3种次号"));
  for (int i = 7; i <= 22; ++i) EXPECT_FALSE(three[i].visible) << i;
  // Twenty-five: F5 to F12 and Ctrl+0 to Ctrl+9; groups 20 on get no key.
  auto many = arrSerialKeyCaptions(names(25));
  for (int i = 1; i <= 22; ++i) EXPECT_TRUE(many[i].visible) << i;
  EXPECT_EQ(many[12].caption, u8("F12 生成G9种次号"));
  EXPECT_EQ(many[13].caption, u8("Ctrl+0 生成G10种次号"));
  EXPECT_EQ(many[22].caption, u8("Ctrl+9 生成G19种次号"));
}

TEST(Discount, ThePricePaidRoundsAsMoneyDoes) {
  struct Case {
    const char *price, *discount, *real;
  } cases[] = {{"12.50", "0.85", "10.62"},
               {"21.35", "0.5", "10.68"},
               {"10", "", ""},
               {"10", "0", ""},
               {".", "0.5", ""},
               {"", "0.5", ""}};
  for (const Case &c : cases)
    EXPECT_EQ(orvelt::holdings::strRealPriceByDiscount(u8(c.price), u8(c.discount)), u8(c.real))
        << c.price << " " << c.discount;
}

class Frames : public CopyWindowDb {
 protected:
  CopyFrames &f() { return *dialog->frames; }
  // Types a character into a box as the keyboard would.
  static void type(QLineEdit *box, QChar c) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &press);
  }
  static void typeAll(QLineEdit *box, const char *text) {
    for (const char *p = text; *p; ++p) type(box, QLatin1Char(*p));
  }
};

TEST_P(Frames, TheClassGroupsOfTheDatabaseCaptionTheMenu) {
  frmCreateItem *d = openDialog(0);
  ASSERT_TRUE(d->blnSetUpComplete());
  // The seeded groups "01" to "19".
  EXPECT_EQ(f().F[1]->text(), u8("F1 生成") + g_arrClsGroup.text(1, 0) + u8("种次号"));
  EXPECT_TRUE(f().C[9]->isVisible());
  EXPECT_EQ(f().F[2]->text(), u8("F2 生成作者号"));
}

TEST_P(Frames, TheFourCornerMenuOfAnAuthorHeading) {
  exec(u8("INSERT INTO four_corner (chn_char, code) VALUES ('曹', '5560.6'), ('雪', '1017.4')"));
  frmCreateItem *d = openDialog(0);
  EXPECT_TRUE(f().cmd4C->isVisible());
  EXPECT_EQ(f().FC[1]->text(), u8("曹 5560.6"));
  EXPECT_EQ(f().FC[2]->text(), u8("雪 1017.4"));
  EXPECT_EQ(f().FC[3]->text(), u8("芹"));
  EXPECT_TRUE(f().FC[3]->isVisible());
  EXPECT_FALSE(f().FC[4]->isVisible());
  // A heading of 25 characters fills twenty items.
  QStringList captions;
  ASSERT_TRUE(orvelt::holdings::blnFourCornerCaptions(QString(25, QChar(0x66F9)), &captions));
  EXPECT_EQ(captions.size(), 20);
  EXPECT_EQ(captions.last(), u8("曹 5560.6"));
  // USMARC, or no heading: no menu.
  for (const char *type : {"U", "C"}) {
    dialog.reset();
    g_intItemMode = 0;
    dialog = std::make_unique<frmCreateItem>();
    dialog->m_strMarcNo = QStringLiteral("0000000001");
    dialog->strMarcType = u8(type);
    dialog->strAuthor = type[0] == 'U' ? u8("SMITH") : QString();
    dialog->show();
    EXPECT_FALSE(dialog->frames->cmd4C->isVisible()) << type;
  }
  // A look-up that fails ends the set-up there.
  exec("ALTER TABLE four_corner RENAME TO four_corner_gone");
  ScriptedPrompter::instance().clear();
  d = openDialog(0);
  EXPECT_FALSE(d->blnSetUpComplete());
  EXPECT_EQ(shown().size(), 1);
  EXPECT_EQ(f().cboCallNo->count(), 0);
}

TEST_P(Frames, TheOrderCheckDecidesWhetherThePriceMayChange) {
  struct Case {
    const char *name;
    const char *batch;
    int sets, volumes, copies;
    bool acceptance, editable;
  } cases[] = {{"no acceptance batch", nullptr, 0, 0, 1, false, true},
               {"two volumes a set", "C1", 1, 2, 1, true, false},
               {"three sets, three copies", "C1", 3, 1, 3, true, true},
               {"three sets, two copies", "C1", 3, 1, 2, true, false},
               {"no acceptance row", "C1", 0, 0, 1, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM indi_acct");
    exec("DELETE FROM order_check");
    for (int i = 1; i <= c.copies; ++i)
      copy("0000000001", QStringLiteral("A%1").arg(i), "chk_batch_no, dis_location",
           (c.batch ? QStringLiteral("'C1'") : QStringLiteral("NULL")) +
               QStringLiteral(", '01001'"));
    copy("0000000002", "X1", "chk_batch_no", "'C1'");
    if (c.acceptance)
      exec(QStringLiteral("INSERT INTO order_check (chk_batch_no, marc_rec_no, chk_set_qty, "
                          "chk_vol_qty) VALUES ('C1', '0000000001', %1, %2)")
               .arg(c.sets)
               .arg(c.volumes));
    frmCreateItem *d = openDialog(1, QStringLiteral("A1"));
    EXPECT_EQ(d->frames->txtPrice->isEnabled(), c.editable);
  }
}

TEST_P(Frames, PriceAndDiscountBoxesTakeOnlyTheirNumbers) {
  frmCreateItem *d = openDialog(0);
  ASSERT_TRUE(d);
  struct Case {
    QLineEdit *box;
    const char *typed, *kept;
  } cases[] = {{f().txtPrice, "1234567", "123456"}, {f().txtPrice, "12.345", "12.34"},
               {f().txtPrice, "1.2.3", "1.23"},     {f().txtRealPrice, "9a.5", "9.5"},
               {f().txtDiscount, "12", "1"},        {f().txtDiscount, "0.85555", "0.8555"},
               {f().txtDiscount, "0..5", "0.5"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    c.box->clear();
    typeAll(c.box, c.typed);
    EXPECT_EQ(c.box->text(), c.kept);
  }
  f().txtPrice->setText(QStringLiteral("12.50"));
  f().txtDiscount->setText(QStringLiteral("0.85"));
  f().cmdCalc->click();
  EXPECT_EQ(f().txtRealPrice->text(), "10.62");
  f().txtDiscount->setText(QStringLiteral("0"));
  f().txtRealPrice->setText(QStringLiteral("1.00"));
  f().cmdCalc->click();
  EXPECT_EQ(f().txtRealPrice->text(), "1.00");
}

TEST_P(Frames, TheRecordsCallNumbers) {
  // None: both lists empty, nothing chosen.
  frmCreateItem *d = openDialog(0);
  EXPECT_EQ(f().cboCallNo->count(), 0);
  EXPECT_EQ(f().cboCallNo->currentIndex(), -1);
  // One: chosen whatever the copy's own call number is.
  callNo("TP312/5");
  d->m_strCallNo = QStringLiteral("OTHER");
  f().subLoadRecordCallNos();
  EXPECT_EQ(f().cboCallNo->currentText(), "TP312/5");
  EXPECT_TRUE(f().txtCallNoEdit->text().isEmpty());
  EXPECT_FALSE(f().cmdCallNoOK->isEnabled());
  // Two: only the copy's own, exactly as written.
  callNo("TP312/7", "2", "12");
  d->m_strCallNo = QStringLiteral("tp312/7");
  f().subLoadRecordCallNos();
  EXPECT_EQ(f().cboCallNo->currentIndex(), -1);
  d->m_strCallNo = QStringLiteral("TP312/7");
  f().subLoadRecordCallNos();
  EXPECT_EQ(f().cboCallNo->currentText(), "TP312/7");
  ASSERT_EQ(f().cboCallNoEdit->count(), 2);
  // Changing or deleting: in this dialog nothing is picked until chosen.
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    f().optMode[mode]->click();
    EXPECT_EQ(f().cboCallNoEdit->currentIndex(), -1);
    EXPECT_TRUE(f().txtCallNoEdit->text().isEmpty());
    EXPECT_EQ(f().txtCallNoEdit->isEnabled(), mode == 1);
    EXPECT_EQ(f().cboCls->isEnabled(), mode == 1);
  }
  f().optMode[1]->click();
  f().cboCallNoEdit->setCurrentIndex(1);
  EXPECT_EQ(f().txtCallNoEdit->text(), "TP312/7");
  EXPECT_EQ(f().cboCls->currentIndex(), row(g_arrClsScheme, "2"));
  EXPECT_EQ(f().cboGrd->currentIndex(), row(g_arrLendGrade, "A"));
  EXPECT_EQ(f().cboCirc->currentIndex(), row(g_arrCircType, "12"));
  // Adding: the class and its separator, the document type of the record.
  f().optMode[0]->click();
  EXPECT_EQ(f().txtCallNoEdit->text(), "TP312/");
  EXPECT_EQ(f().cboDocType->currentIndex(), row(g_arrDocType, "11"));
  EXPECT_FALSE(f().cboCallNoEdit->isEnabled());
}

TEST_P(Frames, TheCirculationTypeFollowsTheClass) {
  exec("DELETE FROM circ_type_sort");
  exec("INSERT INTO circ_type_sort VALUES ('1', '12', 'TP'), ('2', '21', 'TP')");
  ASSERT_EQ(intLoadBaseCodes(), 0);
  openDialog(0);
  f().cboCls->setCurrentIndex(row(g_arrClsScheme, "1"));
  f().txtCallNoEdit->setText(QStringLiteral("TP312/5"));
  EXPECT_EQ(f().cboCirc->currentIndex(), row(g_arrCircType, "12"));
  f().cboCls->setCurrentIndex(row(g_arrClsScheme, "2"));
  EXPECT_EQ(f().cboCirc->currentIndex(), row(g_arrCircType, "21"));
  // No scheme: the type of "00".
  f().cboCls->setCurrentIndex(-1);
  f().txtCallNoEdit->setText(QStringLiteral("TP312/6"));
  EXPECT_EQ(f().cboCirc->currentIndex(), row(g_arrCircType, "00"));
  // The confirm button follows the box.
  EXPECT_TRUE(f().cmdCallNoOK->isEnabled());
  f().txtCallNoEdit->clear();
  EXPECT_FALSE(f().cmdCallNoOK->isEnabled());
}

TEST_P(Frames, TheAttachmentAndItsPhrases) {
  QDir().mkpath(QStringLiteral("%1/CFG/BM/BaseParam").arg(home.path()));
  QFile phrases(home.file(QStringLiteral("CFG/BM/BaseParam/BM_ShortWord.ini")));
  ASSERT_TRUE(phrases.open(QIODevice::WriteOnly));
  phrases.write(gbk::encode(u8("零\r\n一\r\n二\r\n  光盘1张  \r\n")));
  phrases.close();
  ASSERT_EQ(intReadEnvironment(), 0);
  copy("0000000001", "A1", "dis_location, move_batch", "'01001', 'M1'");
  QStringList opened;
  orvelt::holdings::copyDialogHooks().openAttachment =
      [&](QWidget *, const QString &no, const QString &batch) { opened << no + u'|' + batch; };
  // No attachment note in the record: said so, nothing opened.
  frmCreateItem *d = openDialog(1, QStringLiteral("A1"));
  f().cmdAttachment->click();
  EXPECT_EQ(shown(), QStringList{u8("请著录MARC中的附件信息")});
  EXPECT_TRUE(opened.isEmpty());
  // Change mode hands the copy's batch over, add mode none.
  d->strAttachment = u8("光盘");
  f().cmdAttachment->click();
  openDialog(0);
  dialog->strAttachment = u8("光盘");
  f().cmdAttachment->click();
  EXPECT_EQ(opened, (QStringList{"0000000001|M1", "0000000001|"}));
  // Ctrl+3 puts phrase 3 in place of the selection; Ctrl+Shift+3 and the
  // keypad's 3 put nothing.
  QLineEdit *box = f().txtAttachment;
  box->setText(QStringLiteral("abcd"));
  box->setSelection(2, 2);
  QKeyEvent ctrl3(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier, QStringLiteral("3"));
  QApplication::sendEvent(box, &ctrl3);
  EXPECT_EQ(box->text(), u8("ab光盘1张"));
  EXPECT_EQ(box->cursorPosition(), box->text().size());
  for (Qt::KeyboardModifiers m :
       {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::KeypadModifier}) {
    QKeyEvent other(QEvent::KeyPress, Qt::Key_3, m);
    QApplication::sendEvent(box, &other);
    EXPECT_EQ(box->text(), u8("ab光盘1张"));
  }
}

}  // namespace

namespace {

// The copy editor's side of the frames: its OK rule and the first call
// number picked for changing or deleting.
TEST_P(Frames, TheCopyEditorsDifferences) {
  QDialog editor;
  editor.setObjectName(QStringLiteral("frmItemEdit"));
  orvelt::holdings::CopyDialogMembers members;
  members.m_strMarcNo = QStringLiteral("0000000001");
  members.m_strDocType = QStringLiteral("11");
  CopyFrames frames(orvelt::callno::CopyDialog::ItemEdit, &editor, &members);
  EXPECT_FALSE(frames.cboBookStatus);
  EXPECT_FALSE(frames.txtDiscount);
  frames.subFillCodeLists();
  QPushButton ok;
  // No call number to choose: modifying cannot be confirmed; a move of a
  // copy without one can.
  frames.subLoadRecordCallNos();
  struct Case {
    int mode;
    const char *copyCallNo;
    bool enabled;
  } none[] = {{1, "", false}, {4, "", true}, {4, "TP312/1", false}};
  for (const Case &c : none) {
    members.m_strCallNo = u8(c.copyCallNo);
    frames.varRefreshOkButton(&ok, c.mode);
    EXPECT_EQ(ok.isEnabled(), c.enabled) << c.mode << c.copyCallNo;
  }
  callNo("TP312/1");
  callNo("TP312/2", "2", "12");
  members.m_strCallNo = QStringLiteral("TP312/2");
  frames.subLoadRecordCallNos();
  for (int mode : {1, 4}) {
    frames.varRefreshOkButton(&ok, mode);
    EXPECT_TRUE(ok.isEnabled()) << mode;
  }
  // Changing and deleting pick the first call number into the box.
  frames.optMode[1]->click();
  EXPECT_EQ(frames.cboCallNoEdit->currentIndex(), 0);
  EXPECT_EQ(frames.txtCallNoEdit->text(), "TP312/1");
  frames.optMode[2]->click();
  EXPECT_EQ(frames.cboCallNoEdit->currentIndex(), 0);
  EXPECT_FALSE(frames.txtCallNoEdit->isEnabled());
}

// "继承选项": the inheritance page of the options, written where the next
// set-up reads it.
TEST_P(Frames, TheInheritanceOptions) {
  orvelt::settings().set(QStringLiteral("BM_intCreateItemRemark"), 0);
  orvelt::settings().set(QStringLiteral("AutoPropNo"), 0);
  frmCreateItem *d = openDialog(0);
  whenModalShown<QDialog>([](QDialog *options) {
    EXPECT_EQ(options->objectName(), "frmOption");
    auto *tabs = options->findChild<QTabWidget *>(QStringLiteral("sstOption"));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), u8("回溯复本继承"));
    options->findChild<QCheckBox *>(QStringLiteral("chkCreateItemRemark"))->setChecked(true);
    options->findChild<QCheckBox *>(QStringLiteral("chkAutoPropNo"))->setChecked(true);
    options->accept();
  });
  d->cmdinherit->click();
  EXPECT_EQ(orvelt::settings().integer(QStringLiteral("BM_intCreateItemRemark")), 1);
  EXPECT_EQ(orvelt::settings().integer(QStringLiteral("AutoPropNo")), 1);
  EXPECT_EQ(orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("AutoPropNo")), "1");
}

}  // namespace

namespace {
INSTANTIATE_TEST_SUITE_P(Backends, Frames, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);
}  // namespace
