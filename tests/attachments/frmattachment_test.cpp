// The attachment dialog on SQLite and PostgreSQL, driven by its keys: the
// new row's defaults, the field checks, the duplicate rule, saves and
// deletes that touch the shown row only (and say so when another
// workstation took it first), long stored names, a failed insert, the
// print and the remark's keys.

#include "attachmenttest.h"

#include "attachments/frmattachment.h"
#include "attachments/open.h"
#include "holdings/copyframes.h"
#include "marc/shortwords.h"

using namespace attest;

namespace {

class Dialog : public AttachmentTest {
 protected:
  void SetUp() override {
    AttachmentTest::SetUp();
    if (HasFatalFailure()) return;
    cn = record({{"010", "  $a7-301-04815-7"},
                 {"016", "  $aCN-A01-98-0001"},
                 {"200", "1 $a" + u8("光盘题名") + "$f" + u8("王五")}});
    callNo(cn, "G250/1");
  }
  // The dialog on a record, loaded and shown, as an opener leaves it.
  std::unique_ptr<frmAttachment> open(const QString &no, const QString &batches = "B1|B2") {
    auto d = std::make_unique<frmAttachment>();
    d->m_strMarcRecNo = no;
    d->m_strMoveBatch = batches;
    d->show();
    d->Form_Load();
    return d;
  }
  static QStringList asked() { return shownTexts(); }

  QString cn;
};

TEST_P(Dialog, ARecordWithoutAttachmentsOpensOnANewRowWithItsDefaults) {
  const QString us = record({{"020", "  $a0-201-00001-1"},
                             {"024", "  $a9780000000001"},
                             {"245", "10$aA disc title"}},
                            "U");
  callNo(us, "TP/2");
  callNo(us, "TP/3");
  {
    auto d = open(cn);
    EXPECT_EQ(d->windowTitle(), u8("附件管理"));
    expectInsideSmallScreen(d.get());
    EXPECT_TRUE(d->insertMode());
    EXPECT_EQ(d->txtAttachment[0]->text(), u8("光盘题名"));
    // The recording code before the ISBN, and chosen.
    EXPECT_EQ(items(d->cmbIsbn), (QStringList{"CN-A01-98-0001", "7-301-04815-7"}));
    EXPECT_EQ(d->cmbIsbn->currentText(), "CN-A01-98-0001");
    EXPECT_EQ(d->txtAttachment[2]->text(), "1");
    EXPECT_EQ(d->cmbCarrierCode->currentText(), u8("视频光盘"));
    EXPECT_EQ(d->cmbCallNo->currentText(), "G250/1");
    EXPECT_EQ(d->cmbLocation->currentText(), u8("中文图书借阅室"));
    EXPECT_EQ(items(d->cmbMoveBatch), (QStringList{"B1", "B2"}));
    EXPECT_EQ(d->cmbMoveBatch->currentText(), "B1");
    EXPECT_FALSE(d->cmdDelete->isEnabled());
    EXPECT_TRUE(d->cmdSave->isEnabled());
    for (int i = 5; i <= 8; ++i) EXPECT_FALSE(d->txtAttachment[i]->isEnabled());
  }
  auto d = open(us, "");
  EXPECT_EQ(d->txtAttachment[0]->text(), "A disc title");
  EXPECT_EQ(items(d->cmbIsbn), (QStringList{"9780000000001", "0-201-00001-1"}));
  EXPECT_EQ(items(d->cmbCallNo).size(), 2);
  EXPECT_TRUE(items(d->cmbMoveBatch).isEmpty());
  alt(d.get(), Qt::Key_S);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'/').toStdString();
  const QString first = items(d->cmbCallNo)[0];
  EXPECT_EQ(rows(), QStringList{first + u8("|A disc title|9780000000001|1|01001|5|||A01")});
  // Saved and shown again: update mode, the worker and dates filled.
  EXPECT_FALSE(d->insertMode());
  EXPECT_EQ(d->txtAttachment[8]->text(), "A01");
  EXPECT_EQ(d->txtAttachment[6]->text().size(), 19);
  EXPECT_EQ(d->txtAttachment[6]->text()[10], u' ');
  EXPECT_TRUE(d->cmdDelete->isEnabled());
  EXPECT_FALSE(d->cmdSave->isEnabled());
  EXPECT_EQ(d->spdAttachment->rows(), 2);
}

// The count: a strict number, bound; anything else refused with nothing
// written. An ISBN typed with blanks is stored and compared trimmed.
TEST_P(Dialog, TheCountIsAStrictNumberAndTheIsbnIsTrimmed) {
  const struct {
    const char *typed;
    const char *stored;  // nullptr: refused
  } cases[] = {{"2.5", "2.5"}, {"-1", "-1"}, {"", nullptr},     {"\xe4\xba\x8c", nullptr},
               {"1,000", nullptr}, {"2e3", nullptr}};
  int n = 0;
  for (const auto &c : cases) {
    ScriptedPrompter::instance().clear();
    auto d = open(cn);
    alt(d.get(), Qt::Key_N);
    EXPECT_TRUE(d->insertMode());
    retype(d->txtAttachment[0], "N" + QString::number(++n));
    retype(d->txtAttachment[2], u8(c.typed));
    alt(d.get(), Qt::Key_S);
    if (c.stored) {
      EXPECT_TRUE(asked().isEmpty()) << c.typed;
      EXPECT_EQ(cells("SELECT attach_count FROM attachment_lst WHERE attach_name = 'N" +
                      QString::number(n) + "'"),
                QStringList{c.stored})
          << c.typed;
    } else {
      EXPECT_EQ(asked(), QStringList{u8("附件数量输入错误。")}) << c.typed;
      EXPECT_EQ(d->txtAttachment[2]->text(), u8(c.typed));
    }
  }
  EXPECT_EQ(count("SELECT count(*) FROM attachment_lst"), 2);

  ScriptedPrompter::instance().clear();
  auto d = open(cn);
  d->cmdNew_Click();
  retype(d->txtAttachment[0], "ISBN");
  d->cmbIsbn->setFocus();
  retype(d->cmbIsbn->lineEdit(), " 7301 ");
  alt(d.get(), Qt::Key_S);
  EXPECT_TRUE(asked().isEmpty());
  EXPECT_EQ(cells("SELECT attach_isbn FROM attachment_lst WHERE attach_name = 'ISBN'"),
            QStringList{"7301"});
  EXPECT_EQ(d->cmbIsbn->currentText(), "7301");
  EXPECT_EQ(d->txtAttachment[0]->text(), "ISBN");
  // The same again, blanks and all, is a duplicate.
  d->cmdNew_Click();
  retype(d->txtAttachment[0], "ISBN");
  retype(d->cmbIsbn->lineEdit(), " 7301 ");
  alt(d.get(), Qt::Key_S);
  EXPECT_EQ(asked(), QStringList{u8("已经存在相同的记录。")});
  EXPECT_EQ(count("SELECT count(*) FROM attachment_lst WHERE attach_name = 'ISBN'"), 1);
}

// A new row with an empty ISBN matches a stored row whatever its ISBN; an
// empty location or carrier matches only an empty stored one.
TEST_P(Dialog, TheDuplicateRuleComparesEmptyChoicesAsEmpty) {
  attachment(cn, "G250/1", "Disc", "111", "1", "01001", "5", "B1");
  attachment(cn, "G250/1", "Map", "222", "1", nullptr, "5", "B1");
  auto d = open(cn);
  const QStringList before = rows();
  d->cmdNew_Click();
  retype(d->txtAttachment[0], "Disc");
  retype(d->cmbIsbn->lineEdit(), "");
  alt(d.get(), Qt::Key_S);
  EXPECT_EQ(asked(), QStringList{u8("已经存在相同的记录。")});
  EXPECT_EQ(rows(), before);
  EXPECT_TRUE(d->cmdSave->isEnabled());
  // "Map" without a location: the stored one has NULL, so it is the same.
  ScriptedPrompter::instance().clear();
  retype(d->txtAttachment[0], "Map");
  d->cmbLocation->setCurrentIndex(-1);
  alt(d.get(), Qt::Key_S);
  EXPECT_EQ(asked(), QStringList{u8("已经存在相同的记录。")});
  // With a location it is another row.
  ScriptedPrompter::instance().clear();
  d->cmbLocation->setCurrentIndex(0);
  alt(d.get(), Qt::Key_S);
  EXPECT_TRUE(asked().isEmpty());
  EXPECT_EQ(rows().size(), 3);
}

// Two rows differing only in an empty location: the update and the delete
// change the shown one only, even after the batch box was changed; a
// stored row without a worker number is changed, not copied.
TEST_P(Dialog, UpdateAndDeleteTouchTheShownRowOnly) {
  attachment(cn, "G250/1", "Disc", nullptr, "1", nullptr, "5", nullptr, nullptr);
  attachment(cn, "G250/1", "Disc", nullptr, "1", "01001", "5", nullptr);
  auto d = open(cn);
  ASSERT_EQ(d->spdAttachment->rows(), 3);
  int shown = 1;
  if (d->spdAttachment->textMatrix(1, 5) != "") shown = 2;
  d->spdAttachment->setFocus();
  d->spdAttachment_Click(1, shown);
  EXPECT_FALSE(d->insertMode());
  EXPECT_EQ(d->txtAttachment[8]->text(), "");
  EXPECT_EQ(d->cmbLocation->currentIndex(), -1);
  retype(d->txtAttachment[2], "3");
  EXPECT_TRUE(d->cmdSave->isEnabled());
  alt(d.get(), Qt::Key_S);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'/').toStdString();
  // The shown row is written whole: its ISBN, remark and batch as the boxes
  // hold them (empty).
  EXPECT_EQ(rows(), (QStringList{u8("G250/1|Disc||3|~|5|||A01"),
                                 u8("G250/1|Disc|~|1|01001|5|~|~|B02")}));

  // Delete: Cancel leaves it, OK after choosing another batch removes the
  // shown row only.
  for (int r = 1; r <= 2; ++r)
    if (d->spdAttachment->textMatrix(r, 5) == u8("中文图书借阅室")) d->spdAttachment_Click(1, r);
  EXPECT_EQ(d->cmbLocation->currentIndex(), 0);
  answer({orvelt::AnswerCancel});
  alt(d.get(), Qt::Key_D);
  EXPECT_EQ(rows().size(), 2);
  d->cmbMoveBatch->setCurrentIndex(1);
  answer({orvelt::AnswerOk});
  alt(d.get(), Qt::Key_D);
  EXPECT_EQ(asked(), (QStringList{u8("是否确认删除选择数据。"), u8("是否确认删除选择数据。")}));
  EXPECT_EQ(rows(), QStringList{u8("G250/1|Disc||3|~|5|||A01")});
  EXPECT_EQ(d->spdAttachment->rows(), 2);
}

TEST_P(Dialog, AShownRowOfAnotherLocationKeepsItsLocation) {
  attachment(cn, "G250/1", "Disc", "1", "1", "01005", "5", "B1");
  auto d = open(cn);
  EXPECT_EQ(d->spdAttachment->textMatrix(1, 5), u8("基藏书库"));
  EXPECT_EQ(d->cmbLocation->currentIndex(), -1);
  EXPECT_EQ(d->cmbMoveBatch->currentText(), "B1");
  retype(d->txtAttachment[3], u8("说明"));
  alt(d.get(), Qt::Key_S);
  EXPECT_EQ(rows(), QStringList{u8("G250/1|Disc|1|1|01005|5|说明|B1|A01")});
  EXPECT_FALSE(d->cmdSave->isEnabled());
  EXPECT_EQ(d->txtAttachment[3]->text(), u8("说明"));
}

TEST_P(Dialog, ARecordNotStoredShowsNothingAndSaveNeedsACallNumber) {
  auto d = open("0000099999", "");
  EXPECT_EQ(d->spdAttachment->rows(), 1);
  EXPECT_EQ(d->txtAttachment[0]->text(), "");
  EXPECT_EQ(d->cmbIsbn->count(), 0);
  EXPECT_EQ(d->cmbCallNo->count(), 0);
  retype(d->txtAttachment[0], "X");
  alt(d.get(), Qt::Key_S);
  EXPECT_EQ(asked(), QStringList{u8("索书号不能为空。")});
  EXPECT_EQ(count("SELECT count(*) FROM attachment_lst"), 0);
  // Printing an empty grid does nothing.
  alt(d.get(), Qt::Key_P);
  EXPECT_TRUE(reports.isEmpty());
}

// A refused insert is rolled back and reported; what was typed stays and
// Save stays enabled.
TEST_P(Dialog, AFailedInsertRollsBackAndKeepsTheFields) {
  fault("INSERT", "attachment_lst");
  auto d = open(cn);
  retype(d->txtAttachment[0], u8("失败"));
  alt(d.get(), Qt::Key_S);
  // The database's refusal (its text goes to the daily log) as the error
  // reporter words it.
  EXPECT_EQ(asked(), QStringList{u8("数据库操作失败，详细情况已写入日志文件。")});
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  EXPECT_EQ(count("SELECT count(*) FROM attachment_lst"), 0);
  EXPECT_EQ(d->txtAttachment[0]->text(), u8("失败"));
  EXPECT_TRUE(d->cmdSave->isEnabled());
  EXPECT_TRUE(d->insertMode());
  clearFault();
  ScriptedPrompter::instance().clear();
  alt(d.get(), Qt::Key_S);
  EXPECT_TRUE(asked().isEmpty());
  EXPECT_EQ(count("SELECT count(*) FROM attachment_lst"), 1);
}

// The shown row changed or deleted by another workstation meanwhile: the
// save or the delete finds nothing, says so, keeps what was typed and shows
// the rows as they are stored now.
TEST_P(Dialog, ARowChangedElsewhereIsNeitherOverwrittenNorLostInSilence) {
  const QString gone = u8("该记录已被他人修改或删除，请重新读取。");
  struct Case {
    const char *what;
    const char *elsewhere;  // what the other workstation ran
    bool save;              // else delete
    QStringList stored;     // afterwards
  };
  const QList<Case> cases = {
      {"changed, then saved", "UPDATE attachment_lst SET attach_name = 'Disc 2'", true,
       {u8("G250/1|Disc 2|111|1|01001|5|~|B1|B02")}},
      {"deleted, then saved", "DELETE FROM attachment_lst", true, {}},
      {"changed, then deleted", "UPDATE attachment_lst SET location = '01002'", false,
       {u8("G250/1|Disc|111|1|01002|5|~|B1|B02")}},
      {"deleted, then deleted", "DELETE FROM attachment_lst", false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sql("DELETE FROM attachment_lst");
    attachment(cn, "G250/1", "Disc", "111", "1", "01001", "5", "B1");
    auto d = open(cn);
    ASSERT_FALSE(d->insertMode());
    retype(d->txtAttachment[2], "4");
    sql(QString::fromLatin1(c.elsewhere));
    ScriptedPrompter::instance().clear();
    if (c.save) {
      alt(d.get(), Qt::Key_S);
    } else {
      answer({orvelt::AnswerOk});
      alt(d.get(), Qt::Key_D);
    }
    EXPECT_EQ(asked().last(), gone);
    EXPECT_EQ(rows(), c.stored);
    EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
    EXPECT_EQ(d->txtAttachment[2]->text(), "4");
    EXPECT_EQ(d->txtAttachment[0]->text(), "Disc");
    // The grid shows what is stored.
    EXPECT_EQ(d->spdAttachment->rows(), int(c.stored.size()) + 1);
    if (!c.stored.isEmpty()) {
      EXPECT_EQ(d->spdAttachment->textMatrix(1, 2), c.stored[0].section('|', 1, 1));
    }
  }
}

// A stored name longer than what may be typed is shown and written back
// whole; typing stops at 50 characters.
TEST_P(Dialog, ALongStoredNameIsShownAndSavedWhole) {
  const QByteArray longName = QByteArray(30, 'L') + QByteArray(40, 'n');
  attachment(cn, "G250/1", longName.constData(), "111", "1", "01001", "5", "B1");
  auto d = open(cn);
  EXPECT_EQ(d->txtAttachment[0]->text(), longName);
  d->txtAttachment[0]->setFocus();
  d->txtAttachment[0]->end(false);
  QTest::keyClick(d->txtAttachment[0], Qt::Key_X);
  EXPECT_EQ(d->txtAttachment[0]->text(), longName);
  retype(d->txtAttachment[3], u8("改说明"));
  alt(d.get(), Qt::Key_S);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'/').toStdString();
  EXPECT_EQ(rows(), QStringList{"G250/1|" + longName + u8("|111|1|01001|5|改说明|B1|A01")});
  // A new name: the 51st typed character is refused, backspace still works.
  d->cmdNew_Click();
  retype(d->txtAttachment[0], QString(55, u'a'));
  EXPECT_EQ(d->txtAttachment[0]->text(), QString(50, u'a'));
  QTest::keyClick(d->txtAttachment[0], Qt::Key_Backspace);
  QTest::keyClick(d->txtAttachment[0], Qt::Key_B);
  EXPECT_EQ(d->txtAttachment[0]->text(), QString(49, u'a') + "b");
}

TEST_P(Dialog, PrintHandsTheRowsWithTheRecordNumberFirst) {
  attachment(cn, "G250/1", "Disc", "1", "2", "01001", "5", "B1");
  attachment(cn, "G250/1", "Map", "2", "1", "01002", "1", "B2");
  auto d = open(cn);
  alt(d.get(), Qt::Key_P);
  ASSERT_EQ(reports.size(), 1);
  const auto &r = reports[0];
  EXPECT_EQ(r.m_strApp, u8("附件明细"));
  EXPECT_EQ(r.m_iSimplePrint, 0);
  EXPECT_EQ(r.lblInfo[0], u8("附件明细"));
  EXPECT_EQ(r.lblInfo[5], u8("制表日期：") + today.toString("yyyy-MM-dd") + "   " + u8("制表人：") +
                              "A01");
  for (int i : {1, 2, 3, 4, 6}) EXPECT_EQ(r.lblInfo[i], "") << i;
  ASSERT_EQ(reportRows.size(), 3u);
  EXPECT_EQ(reportRows[0][0], u8("MARC记录号"));
  EXPECT_EQ(reportRows[0][2], u8("附件名称"));
  EXPECT_EQ(reportRows[1][0], cn);
  EXPECT_EQ(reportRows[1].size(), 13);
  EXPECT_EQ(reportRows[2][9], cn);
}

TEST_P(Dialog, TheRemarkStopsAt255AndTakesPhrasesOverTheSelection) {
  QStringList phrases(10);
  phrases[3] = u8("  第三句  ");
  QString error;
  ASSERT_EQ(intSaveShortWords(phrases, &error), 0) << error.toStdString();
  auto d = open(cn);
  QLineEdit *box = d->txtAttachment[3];
  box->setFocus();
  box->setText(QString(255, u'a'));
  QTest::keyClick(box, Qt::Key_B);
  EXPECT_EQ(box->text(), QString(255, u'a'));
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(box->text().size(), 254);
  QTest::keyClick(box, Qt::Key_C);
  EXPECT_EQ(box->text(), QString(254, u'a') + u'c');
  box->setText("abcdef");
  box->setSelection(2, 2);
  QTest::keyClick(box, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(box->text(), u8("ab第三句ef"));
  EXPECT_EQ(box->cursorPosition(), 5);
  // A phrase never makes the box longer than its limit.
  box->setText(QString(254, u'a'));
  box->setCursorPosition(254);
  QTest::keyClick(box, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(box->text().size(), 255);
}

// The openers' hooks reach the dialog; its modal run is driven by keys.
TEST_P(Dialog, TheCopyDialogsHookOpensItModal) {
  attachment(cn, "G250/1", "Disc", "1", "1", "01001", "5", "B1");
  bool seen = false;
  orvelt::test::whenModalShown<frmAttachment>([&](frmAttachment *d) {
    seen = true;
    EXPECT_EQ(d->m_strMarcRecNo, cn);
    EXPECT_EQ(d->txtAttachment[0]->text(), "Disc");
    shoot(d, "frmAttachment.png");
    QTest::keyClick(d, Qt::Key_Escape);
  });
  orvelt::attachments::showAttachment(nullptr, cn, "B1");
  EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(Backends, Dialog, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
