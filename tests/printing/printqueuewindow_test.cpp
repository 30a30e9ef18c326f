// The print-queue window driven by its keys and buttons offscreen, with
// the scripted prompter and file chooser, on SQLite and PostgreSQL.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

#include "aids/frminputbox.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/u8.h"
#include "common/ui/copymime.h"
#include "common/ui/filedialog.h"
#include "printing/core/cardparams.h"
#include "printing/core/printqueue.h"
#include "printing/frmbookmark.h"
#include "printing/frmcommonarray.h"
#include "printing/frminput.h"
#include "printing/frmlabelselect.h"
#include "printing/frmprintqueue.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using namespace orvelt::test;
namespace pr = orvelt::printing;

namespace {

QStringList shownTexts(int list, pr::frmPrintQueue &w) {
  QStringList out;
  QTreeWidget *l = w.lvPrintQueue[size_t(list)];
  for (int i = 0; i < l->topLevelItemCount(); ++i) out << l->topLevelItem(i)->text(0);
  return out;
}

class PrintQueueWindow : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ScriptedPrompter::instance().clear();
    pr::printQueues().closeQueues();
  }
  void TearDown() override {
    orvelt::ui::setFileDialogRunner({});
    pr::printQueues().closeQueues();
    pr::printQueues().clear();
    ScriptedPrompter::instance().clear();
    db.reset();
  }
  void exec(const QString &sql) { ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString(); }
  QStringList asked() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  TempHome home;
  std::unique_ptr<TestDatabase> db;
};

TEST_P(PrintQueueWindow, KeysDeleteSortAndTheColumnSwitch) {
  auto w = std::make_unique<pr::frmPrintQueue>();
  w->show();
  EXPECT_EQ(w->sbPrintQueue->text(), ">>");
  EXPECT_TRUE(shownTexts(0, *w).isEmpty() && shownTexts(1, *w).isEmpty());
  EXPECT_FALSE(w->cmdSave[0]->isEnabled());
  pr::subQueueSpineLabels({{"B2", "I2"}, {"A1", "I3"}, {"C3", "I1"}, {"D4", "I0"}});
  EXPECT_EQ(shownTexts(0, *w), (QStringList{"B2", "A1", "C3", "D4"}));
  EXPECT_TRUE(w->cmdSave[0]->isEnabled());

  // Delete with nothing selected keeps the flag; two side by side go.
  g_blnQueueDirty[0] = false;
  QTreeWidget *list = w->lvPrintQueue[0];
  list->setFocus();
  list->clearSelection();
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_FALSE(g_blnQueueDirty[0]);
  list->topLevelItem(1)->setSelected(true);
  list->topLevelItem(2)->setSelected(true);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(shownTexts(0, *w), (QStringList{"B2", "D4"}));
  EXPECT_TRUE(g_blnQueueDirty[0]);

  // Two clicks on a title: the order turns; the call-number title sets m_iType.
  pr::subQueueSpineLabels({{"A1", "I3"}});
  list->header()->sectionClicked(0);
  EXPECT_EQ(shownTexts(0, *w), (QStringList{"A1", "B2", "D4"}));
  EXPECT_EQ(pr::bookMarkShared().m_iType, 0);
  list->header()->sectionClicked(1);
  EXPECT_EQ(shownTexts(0, *w), (QStringList{"A1", "B2", "D4"}));  // I3, I2, I0 descending
  EXPECT_EQ(pr::bookMarkShared().m_iType, 1);

  // New does nothing while the call numbers are shown; back on ">>" it
  // opens the fill dialog.
  QTest::mouseClick(w->sbPrintQueue, Qt::LeftButton);
  EXPECT_EQ(w->sbPrintQueue->text(), "<<");
  EXPECT_TRUE(list->isColumnHidden(0));
  w->cmdNew[0]->click();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QTest::mouseClick(w->sbPrintQueue, Qt::LeftButton);
  bool opened = false;
  whenModalShown<pr::frmInput>([&opened](pr::frmInput *d) {
    opened = true;
    EXPECT_TRUE(d->optPropNo->isVisibleTo(d));
    d->reject();
  });
  QTest::keyClick(list, Qt::Key_Insert);
  EXPECT_TRUE(opened);

  // A drop on the card queue adds nothing.
  QMimeData data;
  data.setData(QString::fromLatin1(orvelt::ui::kCopyMimeType), "A1");
  QWidget *cards = w->lvPrintQueue[1]->viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(cards, &enter);
  EXPECT_FALSE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(cards, &drop);
  EXPECT_TRUE(shownTexts(1, *w).isEmpty());
}

TEST_P(PrintQueueWindow, ClosingWithUnsavedLabelsAsksOnceAndCancelKeepsBoth) {
  auto w = std::make_unique<pr::frmPrintQueue>();
  w->show();
  pr::subQueueSpineLabels({{"A1", ""}});
  pr::subQueueCard("0000000001");
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  EXPECT_FALSE(w->close());
  EXPECT_EQ(asked(), QStringList{u8("打印队列数据尚未保存，是否确认退出？")});
  EXPECT_EQ(shownTexts(0, *w), QStringList{"A1"});
  EXPECT_EQ(shownTexts(1, *w), QStringList{"0000000001"});
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  EXPECT_TRUE(w->close());
  EXPECT_EQ(asked().size(), 1);
  EXPECT_FALSE(g_blnQueueDirty[0] || g_blnQueueDirty[1]);
  // Reopened: two empty queues.
  pr::frmPrintQueue again;
  EXPECT_TRUE(shownTexts(0, again).isEmpty() && shownTexts(1, again).isEmpty());
  EXPECT_EQ(again.sbPrintQueue->text(), ">>");
}

TEST_P(PrintQueueWindow, SaveAndOpenThroughTheFileChooser) {
  exec(
      "INSERT INTO marc (marc_rec_no, doc_type_code, marc_type) VALUES ('0000000001', '11', "
      "'C')");
  exec(
      "INSERT INTO indi_acct (prop_no, marc_rec_no, call_no) VALUES ('P1', '0000000001', "
      "'I1/1')");
  QTemporaryDir dir;
  const QString f = dir.filePath("q.txt");
  QString answer = f;
  QStringList filters;
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &r) {
    filters << r.filter;
    return orvelt::ui::FileDialogAnswer{answer, 1};
  });
  pr::frmPrintQueue w;
  w.show();
  pr::subQueueSpineLabels({{"P1", ""}, {"P1", ""}});
  w.cmdSave[0]->click();
  EXPECT_FALSE(g_blnQueueDirty[0]);
  // No appends after the question; Cancel there changes nothing.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w.cmdOpen[0]->click();
  EXPECT_EQ(shownTexts(0, w).size(), 2);
  ScriptedPrompter::instance().answer(orvelt::AnswerNo);
  w.cmdOpen[0]->click();
  EXPECT_EQ(shownTexts(0, w), (QStringList{"P1", "P1", "P1", "P1"}));
  EXPECT_EQ(w.lvPrintQueue[0]->topLevelItem(3)->text(1), "I1/1");
  EXPECT_FALSE(g_blnQueueDirty[0]);
  // A cancelled chooser writes nothing.
  answer.clear();
  QFile::remove(f);
  w.cmdSave[0]->click();
  EXPECT_FALSE(QFile::exists(f));
  EXPECT_EQ(filters.first(), u8("文本文件(*.txt)|*.txt"));
}

TEST_P(PrintQueueWindow, StartPositionOfTheLabelQueue) {
  cardParams().g_typBookMarkParam.intRows = 3;
  cardParams().g_typBookMarkParam.intCols = 2;
  pr::subQueueSpineLabels({{"P1", "I1"}, {"P2", "I2"}, {"P3", "I3"}});
  pr::frmBookPrintSelect d;
  // A call number no item has leaves the slider.
  d.optFrom->setChecked(true);
  d.sldCallNo->setValue(2);
  EXPECT_EQ(d.txtCallNo->text(), "I2");
  d.txtCallNo->setText("I9");
  d.txtCallNo_Find();
  EXPECT_EQ(d.sldCallNo->value(), 2);
  d.txtCallNo->setText("I3");
  d.txtCallNo_Find();
  EXPECT_EQ(d.sldCallNo->value(), 3);
  // Row 0, a column above Cols: the message, the dialog stays.
  for (const char *rc : {"0,1", "1,3"}) {
    ScriptedPrompter::instance().clear();
    d.txtBeginRow->setText(QString::fromLatin1(rc).section(',', 0, 0));
    d.txtBeginCol->setText(QString::fromLatin1(rc).section(',', 1, 1));
    EXPECT_FALSE(d.cmdPrint_Click());
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_TRUE(
        ScriptedPrompter::instance().asked[0].request.text.startsWith(u8("起始行和起始列")));
  }
}

// What the label window was opened with, read when it shows; it is closed
// unprinted.
struct LabelWindowSeen {
  bool shown = false;
  short mode = -1;
  int printStart = -1;
  int beginRow = 0;
};
void expectLabelWindow(LabelWindowSeen *seen) {
  whenModalShown<pr::frmBookMark>([seen](pr::frmBookMark *w) {
    const pr::BookMarkShared &s = pr::bookMarkShared();
    *seen = {true, s.m_iMode, s.m_iPrintStart, s.m_intBeginRow};
    w->reject();
  });
}

TEST_P(PrintQueueWindow, TheLabelQueuePrintsThroughTheStartDialogOnlyWithTwoItemsOrMore) {
  cardParams().g_typBookMarkParam.intRows = 3;
  cardParams().g_typBookMarkParam.intCols = 2;
  pr::frmPrintQueue w;
  w.show();
  // One item: the label window at once, from item 1.
  pr::subQueueSpineLabels({{"P1", "I1"}});
  LabelWindowSeen one;
  expectLabelWindow(&one);
  w.cmdPrintBook->click();
  EXPECT_TRUE(one.shown);
  EXPECT_EQ(one.mode, 1);
  EXPECT_EQ(one.printStart, 1);
  // Three: the start dialog; "全部" starts at item 1 whatever the slider
  // shows, and a start row of 2.6 goes on as 3.
  pr::subQueueSpineLabels({{"P2", "I2"}, {"P3", "I3"}});
  LabelWindowSeen all;
  whenModalShown<pr::frmBookPrintSelect>([&all](pr::frmBookPrintSelect *d) {
    d->optFrom->setChecked(true);
    d->sldCallNo->setValue(3);
    d->optAll->setChecked(true);
    d->txtBeginRow->setText("2.6");
    expectLabelWindow(&all);
    QTest::mouseClick(d->findChild<QPushButton *>("cmdPrint"), Qt::LeftButton);
  });
  w.cmdPrintBook->click();
  EXPECT_TRUE(all.shown);
  EXPECT_EQ(all.printStart, 1);
  EXPECT_EQ(all.beginRow, 3);
  // A template of as many rows as fit the sheet (Rows 0) refuses every
  // start position; the dialog stays until cancelled.
  cardParams().g_typBookMarkParam.intRows = 0;
  ScriptedPrompter::instance().clear();
  bool stayed = false;
  whenModalShown<pr::frmBookPrintSelect>([&stayed](pr::frmBookPrintSelect *d) {
    QTest::mouseClick(d->findChild<QPushButton *>("cmdPrint"), Qt::LeftButton);
    stayed = d->isVisible();
    d->reject();
  });
  w.cmdPrintBook->click();
  EXPECT_TRUE(stayed);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].startsWith(u8("起始行和起始列")));
}

TEST_P(PrintQueueWindow, TheLabelCountDialogTakesDigitsAndOpensModeZeroBelowFifty) {
  pr::frmBookMarkNum d(QVector<QStringList>{QStringList{"I247.5", "1"}});
  d.show();
  QTest::keyClicks(d.txtNum, "5a0");
  EXPECT_EQ(d.txtNum->text(), "50");
  EXPECT_FALSE(d.cmdOK_Click());
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(asked().isEmpty());
  d.txtNum->setText("0");
  EXPECT_FALSE(d.cmdOK_Click());
  d.txtNum->setText("49");
  LabelWindowSeen seen;
  expectLabelWindow(&seen);
  QTest::keyClick(d.txtNum, Qt::Key_Return);  // 确定 is the default button
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.mode, 0);
  EXPECT_FALSE(d.isVisible());
}

TEST_P(PrintQueueWindow, TheBatchDialogsRowsFilterAndLookUps) {
  exec(
      "INSERT INTO marc (marc_rec_no, doc_type_code, marc_type, cata_oper) VALUES "
      "('0000000001', '11', 'C', '0007'), ('0000000002', '11', 'C', '0008')");
  exec(
      "INSERT INTO indi_acct (prop_no, marc_rec_no, call_no, move_batch, chk_batch_no) VALUES "
      "('R1', '0000000001', 'I1/1', 'R', NULL), ('R2', '0000000001', 'I1/2', 'R', ''), "
      "('R3', '0000000002', 'I1/3', 'R', NULL)");
  {
    pr::frmBookMarkPrintSel none("X", 1);
    EXPECT_FALSE(none.blnLoaded());
    EXPECT_EQ(asked(), QStringList{u8("该批次没有任何财产信息!")});
  }
  ScriptedPrompter::instance().clear();
  pr::frmBookMarkPrintSel d("R", 1);
  ASSERT_TRUE(d.blnLoaded());
  EXPECT_FALSE(d.optOrd[2]->isVisibleTo(&d));  // no check time in a retrospective batch
  EXPECT_EQ(d.cboWkr->currentText(), u8("全部"));
  EXPECT_EQ(d.labelCopies().lngRecordCount, 3);
  EXPECT_TRUE(d.optPrintSel[1]->isEnabled());
  // An accession number not in the rows: the message and row 0.
  d.optPrintSel[1]->setChecked(true);
  d.sldStart->setValue(2);
  d.txtPropNo->setText("R9");
  d.txtFind(true);
  EXPECT_EQ(d.sldStart->value(), 0);
  EXPECT_EQ(asked(), QStringList{u8("输入的值不正确")});
  d.txtPropNo->setText("R2");
  d.txtFind(true);
  EXPECT_EQ(d.sldStart->value(), 1);
  // The order and the start are chosen apart.
  EXPECT_TRUE(d.optOrd[0]->isChecked());
  d.optOrd[1]->click();
  d.optPrintSel[1]->click();
  EXPECT_TRUE(d.optOrd[1]->isChecked());
  EXPECT_TRUE(d.optPrintSel[1]->isChecked());
  EXPECT_FALSE(d.txtCallNo->isReadOnly());  // the call-number box takes the look-up
  d.optOrd[0]->click();
  d.optPrintSel[1]->click();
  // A cataloguer leaving one row: "从选定开始" off.
  d.cboWkr->setCurrentText("0008");
  EXPECT_EQ(d.labelCopies().lngRecordCount, 1);
  EXPECT_FALSE(d.optPrintSel[1]->isEnabled());
  EXPECT_TRUE(d.optPrintSel[0]->isChecked());
}

TEST_P(PrintQueueWindow, TheSystemSequence) {
  pr::PrintQueues &q = pr::printQueues();
  q.lstItem = QStringList{"P1", "P2"};
  q.lstMarc = QStringList{"0000000001"};
  pr::frmCommonArray w;
  w.refresh();
  w.show();
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w.cmdClear->click();
  EXPECT_EQ(q.lstItem.size(), 2);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w.cmdClear->click();
  EXPECT_TRUE(q.lstItem.isEmpty());
  EXPECT_EQ(q.lstMarc, QStringList{"0000000001"});
  // Print with an empty list opens nothing.
  w.cmdPrint->click();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Insert: an empty answer or Cancel adds nothing; an answer is trimmed
  // and upper-cased.
  for (const char *typed : std::initializer_list<const char *>{"   ", nullptr, " p7 "}) {
    whenModalShown<frmInputBox>([typed](frmInputBox *b) {
      EXPECT_EQ(b->txtInput->maxLength(), 20);
      if (!typed) {
        b->cmdCancel->click();
        return;
      }
      b->txtInput->setText(QString::fromLatin1(typed));
      b->cmdOK->click();
      // A blank answer cannot be given: the box stays until cancelled.
      if (b->isVisible()) b->cmdCancel->click();
    });
    w.lstItem->setFocus();
    QTest::keyClick(w.lstItem, Qt::Key_Insert);
  }
  EXPECT_EQ(q.lstItem, QStringList{"P7"});
  // Delete with none selected says nothing and keeps it.
  ScriptedPrompter::instance().clear();
  w.lstItem->setCurrentRow(-1);
  QTest::keyClick(w.lstItem, Qt::Key_Delete);
  EXPECT_EQ(q.lstItem, QStringList{"P7"});
  EXPECT_TRUE(asked().isEmpty());
  w.lstItem->setCurrentRow(0);
  QTest::keyClick(w.lstItem, Qt::Key_Delete);
  EXPECT_TRUE(q.lstItem.isEmpty());
}

// With ORVELT_SCREENSHOT naming a folder (under Xvfb, QT_QPA_PLATFORM=xcb)
// the window's two tabs, the fill dialog and the two start dialogs are kept
// as pictures there. Every window opens inside a small screen.
TEST_P(PrintQueueWindow, TheWindowAndItsDialogsOpenInsideTheScreen) {
  exec(
      "INSERT INTO marc (marc_rec_no, doc_type_code, marc_type, cata_oper) VALUES "
      "('0000000001', '11', 'C', '0007')");
  exec(
      "INSERT INTO indi_acct (prop_no, marc_rec_no, call_no, move_batch) VALUES "
      "('R1', '0000000001', 'I247.5/1', 'R'), ('R2', '0000000001', 'I247.5/2', 'R')");
  pr::subQueueSpineLabels({{"C0100231", "I247.5/12"}, {"C0100232", "I247.5/13"}});
  pr::subQueueCard("0000000001");
  const QByteArray dir = qgetenv("ORVELT_SCREENSHOT");
  if (!dir.isEmpty()) QDir().mkpath(QString::fromLocal8Bit(dir));
  auto keep = [&dir](QWidget *w, const char *name) {
    w->show();
    QTest::qWait(20);
    const QRect room = w->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(w->frameGeometry())) << name;
    if (!dir.isEmpty())
      w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/%1.png").arg(QString::fromLatin1(name)));
  };
  pr::frmPrintQueue w;
  keep(&w, "frmPrintQueue-labels");
  w.sstPrintQueue->setCurrentIndex(1);
  keep(&w, "frmPrintQueue-cards");
  pr::frmInput fill(0);
  keep(&fill, "frmInput");
  pr::frmBookPrintSelect start;
  keep(&start, "frmBookPrintSelect");
  pr::frmBookMarkPrintSel batch("R", 1);
  ASSERT_TRUE(batch.blnLoaded());
  keep(&batch, "frmBookMarkPrintSel");
}

INSTANTIATE_TEST_SUITE_P(Backends, PrintQueueWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
