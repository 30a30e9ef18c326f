// The batch windows driven offscreen over seeded rows: the hand-over and
// retrospective lists and their commands, the archive's selection and
// move, the missing-number search and save, each in a small main window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "aids/frminputbox.h"
#include "batches/batchwindow.h"
#include "common/windowglobals.h"
#include "batches/frmexporttransfer.h"
#include "batches/frmmissingprop.h"
#include "batches/open.h"
#include "printing/frmlabelselect.h"
#include "batchestest.h"
#include "common/ui/filedialog.h"
#include "common/ui/gridreport.h"
#include "common/ui/mainwindowservices.h"
#include "common/windowregistry.h"
#include "platform/ui/ogrid.h"
#include "support/ui/areamainwindow.h"
#include "support/whenmodal.h"

using namespace batchestest;

namespace {

using FakeMain = orvelt::test::AreaMainWindow;

// The expected date comes from the same system value the program offers, not from the test
// machine's clock.
QString today() {
  return varGetSysValue(1).toString();
}

// Four hand-over documents over three records: D1 holds M1 to M3, D2 and D4 hold M1, D3 holds M2.
// M3 carries use flag 2 and the others 4, which makes D1 the one document not fully audited.
class BatchWindows : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = QStringLiteral("W1");
    // Passing a document to holdings needs right 2018; without it the command is refused before it
    // asks anything.
    grantRights({QStringLiteral("2018")});
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    // D1: three records with copies, two audited; D2 and D3 all audited.
    for (const char *no : {"M1", "M2", "M3"})
      run(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_use_flag, cata_oper) VALUES "
                         "('%1', '%2', 'A')")
              .arg(QLatin1String(no), QLatin1String(no[1] == '3' ? "2" : "4")));
    // Numbers the copies across all documents: D1 gets P1 to P3, D2 P4, D3 P5 and D4 P6.
    int prop = 0;
    // Writes a document row and its matching copy together, since the statistics count a record of
    // a document by its copies.
    auto doc = [&](const char *name, const char *marc) {
      run(QStringLiteral("INSERT INTO transfer_doc (move_batch, marc_rec_no, chk_batch_no, "
                         "send_cata_date, copys) VALUES ('%1', '%2', 'C1', '%3', 1)")
              .arg(QLatin1String(name), QLatin1String(marc), today()));
      run(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, move_batch, chk_batch_no) "
                         "VALUES ('P%1', '%2', '%3', 'C1')")
              .arg(++prop)
              .arg(QLatin1String(marc), QLatin1String(name)));
    };
    for (const char *m : {"M1", "M2", "M3"}) doc("D1", m);
    doc("D2", "M1");
    doc("D3", "M2");
    doc("D4", "M1");
  }
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    // The opener and the dialog runner set by tests capture local variables by reference, so they
    // must not outlive the test that set them.
    orvelt::ui::setGridReportOpener({});
    orvelt::ui::setFileDialogRunner({});
  }
  // Grid row r without column 0, so index 0 of the result is grid column 1.
  static QStringList row(const orvelt::ui::OGrid *g, int r) {
    QStringList out;
    for (int c = 1; c < g->cols(); ++c) out << g->textMatrix(r, c);
    return out;
  }
  orvelt::test::TestDatabase db{GetParam()};
};

// Follows one list through loading, statistics on click, passing to holdings with and without an
// error, and a new listing.
TEST_P(BatchWindows, HandOverListStatisticsAndPassToHoldings) {
  frmTransferDoc w;
  EXPECT_TRUE(w.optTimeLimit[1]->isChecked() && w.optOrder[0]->isChecked() &&
              w.optCataSort[0]->isChecked());
  ASSERT_EQ(w.Form_Load(), 0);
  auto *g = w.spdList;
  // The header row plus D1 to D4.
  ASSERT_EQ(g->rows(), 5);
  EXPECT_EQ(row(g, 1), (QStringList{"D1", "", "", "", today(), "", "", ""}));
  // Row commands wait for a row, the batch change too.
  for (QPushButton *b : {w.cmdCata, w.cmdTransfer, w.cmdPrintCard, w.cmdPrintBookMark, w.cmdModiInfo})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  // The click handler takes the column first and the row second, the reverse of textMatrix.
  EXPECT_EQ(w.spdList_Click(8, 1), 0);
  EXPECT_EQ(row(g, 1), (QStringList{"D1", "3", "2", "3", today(), "", "C1", "A(3)"}));
  // Two of D1's three records are audited, so the audited cell turns red. D2 below has one of one
  // and stays black.
  EXPECT_EQ(g->gridModel()->cellStyle(1, 3).fore,
            QColor(255, 0, 0));
  EXPECT_EQ(g->toolTip(), "A(3)");
  EXPECT_TRUE(w.cmdModiInfo->isEnabled());
  w.spdList_Click(1, 2);
  EXPECT_EQ(g->gridModel()->cellStyle(2, 3).fore,
            QColor(0, 0, 0));

  // Not every record audited: WBM002; passed: today in column 6.
  g->setCurrentCell(1, 1);
  // The answer is queued beforehand, because the command asks its question before it returns.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w.cmdTransfer_Click();
  EXPECT_EQ(shown(), QStringList{u8("选定的记录中有未审核的记录，是否继续？")});
  EXPECT_EQ(g->textMatrix(1, 6), today());
  // A failing procedure leaves the column as it was.
  g->setCurrentCell(2, 1);
  // With the table renamed the update has nothing to work on and fails. The name is put back
  // before anything else reads the list.
  run("ALTER TABLE transfer_doc RENAME TO transfer_doc_gone");
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w.cmdTransfer_Click();
  run("ALTER TABLE transfer_doc_gone RENAME TO transfer_doc");
  EXPECT_EQ(g->textMatrix(2, 6), "");

  // A new listing empties every statistics cell.
  w.txtBatch->setText("D1");
  // Return in the batch field starts the listing, here narrowed to D1.
  QTest::keyClick(w.txtBatch, Qt::Key_Return);
  ASSERT_EQ(g->rows(), 2);
  // The sixth column now holds today's date from the database: the pass made above was stored, not
  // just shown in the grid.
  EXPECT_EQ(row(g, 1), (QStringList{"D1", "", "", "", today(), today(), "", ""}));
  EXPECT_FALSE(w.cmdCata->isEnabled());
}

TEST_P(BatchWindows, ShowAllStopsWhenClosedAndRunsOnce) {
  frmTransferDoc w;
  w.show();
  ASSERT_EQ(w.Form_Load(), 0);
  // Counts how often the hook got past the inner click. Had that click started a second run, the
  // hook would have been entered for row 1 again and the count would exceed 1.
  int nested = 0;
  w.afterShowInfoRow = [&](int r) {
    if (r == 1) {
      // A second click while it runs starts nothing.
      w.cmdShowInfo_Click();
      ++nested;
    }
    // The hook gets row 4 before its statistics are written: closing here leaves row 3 filled and
    // row 4 empty.
    if (r == 4) w.close();  // after the third row
  };
  w.cmdShowInfo_Click();
  EXPECT_EQ(nested, 1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.spdList->textMatrix(3, 2), "1");
  EXPECT_EQ(w.spdList->textMatrix(4, 2), "");
  // The running mark must be cleared on the early exit too, or a later click would be taken for a
  // second one.
  EXPECT_FALSE(w.showInfoRunning());
}

TEST_P(BatchWindows, ListReportCarriesTheColumnsTitlesAndCaptions) {
  orvelt::ui::GridReportRequest got;
  std::vector<QStringList> table;
  // Copies the request and the global table at the moment the report would open, and no report
  // window is shown.
  orvelt::ui::setGridReportOpener([&](const orvelt::ui::GridReportRequest &r) {
    got = r;
    table = g_varGridRpt;
  });
  frmTransferDoc w;
  ASSERT_EQ(w.Form_Load(), 0);
  // Fills the statistics of D2 alone, so the report has one row with numbers and others without.
  w.spdList_Click(1, 2);
  w.cmdPrintLst_Click();
  // One title row and four documents. The first cell of each line stands before the grid's
  // columns, hence mid(1) for the titles.
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[0].mid(1), (QStringList{"交接批次", "书目种数", "编目状态", "册数", "送编日期",
                                          "送典日期", "验收批次", "编目人员"}));
  // The acceptance batch appears twice, in the leading cell and in its own column. D1 was not
  // clicked, so both are empty in its line.
  EXPECT_EQ(table[2], (QStringList{"C1", "D2", "1", "1", "1", today(), "", "C1", "A(1)"}));
  EXPECT_EQ(table[1], (QStringList{"", "D1", "", "", "", today(), "", "", ""}));
  EXPECT_EQ(got.m_strApp, u8("交接单列表"));
  EXPECT_TRUE(got.lblInfo[0].endsWith(u8("交接单列表")));
  EXPECT_EQ(got.lblInfo[2], u8("制表日期：") + today());
  EXPECT_EQ(got.lblInfo[3], u8("制表人：") + varGetSysValue(4).toString());
  EXPECT_FALSE(got.modal);
}

TEST_P(BatchWindows, LabelsAndCardsOfTheCurrentRow) {
  frmTransferDoc w;
  w.show();
  ASSERT_EQ(w.Form_Load(), 0);
  w.spdList->setCurrentCell(1, 1);
  w.spdList_Click(1, 1);
  // Stays at -1 if the dialog does not appear, which tells that apart from a dialog with no
  // labels.
  int copies = -1;
  // Has to be set up before the command, which does not come back until the modal dialog is
  // closed; the callback closes it with reject.
  orvelt::test::whenModalShown<orvelt::printing::frmBookMarkPrintSel>([&](orvelt::printing::frmBookMarkPrintSel *d) {
    copies = d->labelCopies().lngRecordCount;
    d->reject();
  });
  w.cmdPrintBookMark_Click();
  EXPECT_EQ(copies, 3);  // D1's copies, as a hand-over document
  EXPECT_FALSE(w.isVisible());
  // Records that cannot be read are passed over and named when the run ends.
  ScriptedPrompter::instance().clear();
  // Returns 0 though neither record could be read: unreadable records are reported, not treated as
  // a failed run.
  EXPECT_EQ(orvelt::batches::intPrintBatchCards({"GONE1", "GONE2"}), 0);
  ASSERT_FALSE(shown().isEmpty());
  EXPECT_TRUE(shown().last().contains("GONE1") && shown().last().contains("GONE2"))
      << shown().join(" / ").toStdString();
}

TEST_P(BatchWindows, RetrospectiveBatchCreatedSelectedAndDeleted) {
  // An older batch is there first, so the new one has to be found and selected in a list that is
  // not empty.
  run("INSERT INTO move_batch_lst VALUES ('R0', '" + today() + "')");
  frmMoveBatch w;
  ASSERT_EQ(w.Form_Load(), 0);
  EXPECT_FALSE(w.cmdDel->isEnabled());
  EXPECT_EQ(w.cmdCancel->text(), u8("取消(&C)"));
  // Plays the user in the modal input box. The blanks around R1 check that the name is trimmed
  // before it is stored and listed.
  orvelt::test::whenModalShown<frmInputBox>([](frmInputBox *box) {
    EXPECT_EQ(box->txtInput->maxLength(), 40);
    box->txtInput->setText(" R1 ");
    box->cmdOK->click();
  });
  w.cmdNew_Click();
  ASSERT_EQ(w.spdList->rows(), 3);
  // A new batch has no copies, so its four figures are zero, and it carries today's date.
  EXPECT_EQ(row(w.spdList, 2), (QStringList{"R1", "0", "0", "0", "0", today(), ""}));
  // The new row becomes the current one, which is what enables deletion and makes cmdCata and
  // cmdDel below act on R1.
  EXPECT_EQ(w.spdList->row(), 2);
  EXPECT_TRUE(w.cmdDel->isEnabled());
  // Cataloguing an empty batch says so.
  w.cmdCata_Click();
  EXPECT_EQ(shown(), QStringList{u8("该回溯批次下尚无数据")});
  w.cmdDel_Click();
  EXPECT_EQ(w.spdList->rows(), 2);
  // The list and the table must agree: R1 is gone from both and R0 is untouched.
  EXPECT_EQ(rows("SELECT move_batch FROM move_batch_lst"), QStringList{"R0"});
}

TEST_P(BatchWindows, ArchiveCountsSelectedRowsBeforeMoving) {
  // D4 keeps its copies unstored and is the one document that may not be moved.
  run("UPDATE transfer_doc SET store_flag = '1' WHERE move_batch <> 'D4'");
  frmExportTransfer w;
  // click() does nothing on a disabled button, so the choice is enabled first.
  w.optLibType[0]->setEnabled(true);
  w.optLibType[0]->click();
  EXPECT_EQ(w.cmdExport->text(), u8("导出(&E)"));
  w.txtChkBatchNo->setText("D");
  // "D" is taken as the beginning of the name and finds all four documents.
  QTest::keyClick(w.txtChkBatchNo, Qt::Key_Return);
  ASSERT_EQ(w.spdTransferDoc->rows(), 5);
  EXPECT_FALSE(w.cmdExport->isEnabled());
  // D2 clicked, D4 (never clicked; its copies not stored) selected too.
  w.spdTransferDoc->selectRange(2, 1, 2, 7);
  // Works on the model, whose rows do not count the header: model row 3 is grid row 4, the row of
  // D4.
  w.spdTransferDoc->selectionModel()->select(
      w.spdTransferDoc->model()->index(3, 0),
      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w.spdTransferDoc_Click(1, 2);
  EXPECT_EQ(w.selectedRows(), (QList<int>{2, 4}));
  // D4 has one title, catalogued but with none stored. The figures are there although the row
  // itself was not clicked.
  EXPECT_EQ(row(w.spdTransferDoc, 4).mid(0, 4), (QStringList{"D4", "1", "1", "0"}));
  // One document that cannot be moved blocks the whole selection, D2 included.
  EXPECT_FALSE(w.cmdExport->isEnabled());
  // D2 and D3 move; the list comes again without them.
  w.spdTransferDoc->selectionModel()->clearSelection();
  // The old selection is cleared first, as D4 left in it would keep the button disabled.
  w.spdTransferDoc->selectRange(2, 1, 3, 7);
  w.spdTransferDoc_Click(1, 3);
  ASSERT_TRUE(w.cmdExport->isEnabled());
  w.cmdExport_Click();
  EXPECT_EQ(rows("SELECT DISTINCT move_batch FROM transfer_doc_bak ORDER BY move_batch"),
            (QStringList{"D2", "D3"}));
  // The header, D1 and D4. D4 moves up to row 2.
  ASSERT_EQ(w.spdTransferDoc->rows(), 3);
  EXPECT_EQ(w.spdTransferDoc->textMatrix(2, 1), "D4");
}

TEST_P(BatchWindows, MissingNumbersSearchAndSave) {
  // Stores PA0001 to PA0010 without 4 and 7, the two gaps the search has to find.
  for (int i = 1; i <= 10; ++i)
    if (i != 4 && i != 7)
      run(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no) VALUES ('PA%1', 'M1')")
              .arg(i, 4, 10, QLatin1Char('0')));
  frmMissingProp w;
  w.txtPre->setText("pa");
  w.txtBegin->setText("0001");
  w.txtEnd->setText("0010");
  EXPECT_EQ(w.cmdSearch_Click(), 0);
  // The prefix is changed to capitals in the field as well, so the user sees what was searched
  // for.
  EXPECT_EQ(w.txtPre->text(), "PA");
  ASSERT_EQ(w.spdPropNo->rows(), 3);
  EXPECT_EQ(row(w.spdPropNo, 1), (QStringList{"PA0004", "0004"}));
  // The corner cell carries the number of missing numbers, here 2 for three grid rows with the
  // header.
  EXPECT_EQ(w.spdPropNo->textMatrix(0, 0), "2");
  // Refused input keeps the list.
  w.txtEnd->setText("00100");
  // Five digits against four. The check fails before any search, which is why the earlier list is
  // kept.
  EXPECT_EQ(w.cmdSearch_Click(), 1);
  EXPECT_EQ(shown(), QStringList{u8("起止的财产号不等长!")});
  EXPECT_EQ(w.spdPropNo->rows(), 3);

  // A range that lacks more than can be listed says so and lists none.
  ScriptedPrompter::instance().clear();
  // Without a prefix the PA numbers play no part, so the whole range of 18 digits is missing.
  w.txtPre->clear();
  w.txtBegin->setText("000000000000000001");
  w.txtEnd->setText("999999999999999999");
  EXPECT_EQ(w.cmdSearch_Click(), 1);
  EXPECT_EQ(shown(), QStringList{u8("该范围缺号999999999999999999个，超过100000个，请缩小财产号范围后再查询!")});
  // Unlike refused input, this search did run, so the earlier result no longer fits the fields and
  // is emptied.
  EXPECT_EQ(w.spdPropNo->rows(), 1);
  EXPECT_EQ(w.spdPropNo->textMatrix(0, 0), "0");
  EXPECT_TRUE(w.isEnabled());
  w.txtPre->setText("pa");
  w.txtBegin->setText("0001");
  w.txtEnd->setText("0010");
  // Repeats the first search so that there is a list to save.
  ASSERT_EQ(w.cmdSearch_Click(), 0);

  QTemporaryDir dir;
  QString answer;
  orvelt::ui::FileDialogRequest asked;
  // Returns whatever answer holds when the dialog is asked for: empty stands for a cancelled
  // dialog, a path for a chosen file.
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &r) {
    asked = r;
    return orvelt::ui::FileDialogAnswer{answer, 1};
  });
  EXPECT_EQ(w.cmdSave_Click(), 0);  // cancelled
  EXPECT_EQ(asked.title, u8("保存"));
  EXPECT_EQ(asked.filter, u8("文本文件(*.txt)|*.txt"));
  // A cancelled save leaves no file behind, and the command still returns 0.
  EXPECT_TRUE(dir.isValid() && QDir(dir.path()).isEmpty());
  answer = dir.filePath("gaps.txt");
  EXPECT_EQ(w.cmdSave_Click(), 0);
  // The second save to the same file appends, so the file holds the list twice.
  EXPECT_EQ(w.cmdSave_Click(), 0);
  QFile f(answer);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("PA0004\r\nPA0007\r\nPA0004\r\nPA0007\r\n"));
}

TEST_P(BatchWindows, EachOpensInsideASmallMainWindowAndOnlyOnce) {
  // Each pass builds and takes down a main window of its own, which also shows that the windows
  // can be opened again after being closed for good.
  for (QSize screen : {QSize(800, 600), QSize(1280, 800)}) {
    FakeMain main(screen);
    // Sizes are reliable only once the window is on screen, and the geometry checks below depend
    // on them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window));
    // QPointer turns null when its widget is deleted. The end of the loop uses this to tell closed
    // windows from deleted ones.
    QList<QPointer<QWidget>> opened{orvelt::batches::openTransferDoc(u8("交接批次")),
                                    orvelt::batches::openMoveBatch(),
                                    orvelt::batches::openExportTransfer(),
                                    orvelt::batches::openMissingProp()};
    QApplication::processEvents();
    const QRect room = main.area->viewport()->rect();
    for (const QPointer<QWidget> &w : opened) {
      ASSERT_TRUE(w);
      auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
      ASSERT_TRUE(sub);
      EXPECT_TRUE(room.contains(sub->geometry())) << w->objectName().toStdString();
      // Pictures are written when the environment variable names a folder; otherwise the step is
      // skipped.
      if (qgetenv("ORVELT_SCREENSHOTS").size())
        sub->grab().save(QStringLiteral("%1/%2.png")
                             .arg(QString::fromLocal8Bit(qgetenv("ORVELT_SCREENSHOTS")),
                                  w->objectName()));
    }
    // Closing the hand-over window hides it; opening it again shows it as it was.
    auto *transfer = static_cast<frmTransferDoc *>(opened[0].data());
    // Fills the statistics of row 1 as a mark: if the reopened window still shows 3 records, it
    // was not built anew.
    transfer->spdList_Click(1, 1);
    qobject_cast<QMdiSubWindow *>(transfer->parentWidget())->close();
    QApplication::processEvents();
    ASSERT_TRUE(opened[0]);
    EXPECT_FALSE(transfer->isVisibleTo(&main.window));
    // The same window comes back under the title of the second call.
    EXPECT_EQ(orvelt::batches::openTransferDoc(u8("按交接批次打印书标")), transfer);
    EXPECT_EQ(transfer->windowTitle(), u8("按交接批次打印书标"));
    EXPECT_EQ(transfer->spdList->textMatrix(1, 2), "3");
    EXPECT_TRUE(transfer->isVisibleTo(&main.window));
    // At the program's end the main window closes it for good, hidden or
    // not, so that the program can be left.
    transfer->cmdCancel->click();
    // The flag is what makes closing final: the same close merely hid the window above. It is
    // reset at once, as it is global.
    g_blnMainUnloading = true;
    main.area->closeAllSubWindows();
    g_blnMainUnloading = false;
    // Deletion by deleteLater waits for the event loop, so it is carried out here before the
    // pointers are looked at.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.area->subWindowList().isEmpty());
    EXPECT_FALSE(opened[0]);
    // What is still alive is closed before main goes out of scope: batch windows through their own
    // unload, the others through their MDI frame.
    for (const QPointer<QWidget> &w : opened)
      if (w) {
        if (auto *b = qobject_cast<frmBatchWindow *>(w.data())) b->subUnload();
        else w->parentWidget()->close();
      }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Runs each test of the fixture once per backend, named after it.
INSTANTIATE_TEST_SUITE_P(Backends, BatchWindows,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
