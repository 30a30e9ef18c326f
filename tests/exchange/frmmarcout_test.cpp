// The bibliographic data export window driven by its keys and buttons in
// the main window's area, on both backends: the quick search, the hit
// list, the export list with its marks and copies, the preview, and the
// export to a workbook and a GBK MARC file.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "aids/frminputbox.h"
#include "common/settingsregistry.h"
#include "common/ui/filedialog.h"
#include "exchange/core/xlsxtable.h"
#include "exchange/frmmarcout.h"
#include "exchange/open.h"
#include "reports/frmexport.h"
#include "exportfixture.h"
#include "marc/searchpath.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "support/readonlypath.h"
#include "support/whenmodal.h"

using namespace exporttest;
using orvelt::test::ScriptedPrompter;

namespace {

// Runs each test once per storage backend against a real export window. Before a test, the fixture
// readies the database, puts an MDI area into a shown main window, reroutes file dialogs and opens
// the window; afterwards it closes the window and flushes its deletion. Tests drive the window
// through search, clickList and its buttons, then read the results from its grids, from the
// prompts ScriptedPrompter recorded and from the files written. File dialogs take their names from
// answers in order and leave their requests in requests, so a test has to fill answers before it
// presses the export button.
class MarcOutWindow : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ready());
    ScriptedPrompter::instance().clear();
    // The window remembers its search path in the settings. Emptying the entry makes each test
    // start on the default path and not on one an earlier test chose.
    orvelt::saveSetting("frmMarcOut", "cboQuickSearch", "");
    main.setCentralWidget(area);
    main.resize(1024, 700);
    main.show();
    // Each request is kept before it is answered, so tests can count the dialogs and inspect their
    // titles and filters. Once answers is empty, the file name stays as FileDialogAnswer
    // initialises it.
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      requests << r;
      orvelt::ui::FileDialogAnswer a;
      if (!answers.isEmpty()) a.fileName = answers.takeFirst();
      a.filterIndex = filterIndex;
      return a;
    });
    w = orvelt::exchange::openMarcOut();
    ASSERT_TRUE(w);
  }
  void TearDown() override {
    // The runner captures this fixture, so it must be removed before the fixture is destroyed.
    orvelt::ui::setFileDialogRunner({});
    orvelt::exchange::setXlsxRowFault({});
    // A test may already have closed the window, in which case w is null. Closing the frame only
    // schedules the deletion; sending the deferred deletes carries it out while the database and
    // the main window still exist.
    if (w) w->parentWidget()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ScriptedPrompter::instance().clear();
  }
  // Relies on the combo box listing the paths in the order of g_arrSearchPath. An unknown code
  // records a failure but does not stop the test, and the previous path stays selected.
  void choosePath(const char *code) {
    for (int i = 0; i < g_arrSearchPath.size(); ++i)
      if (g_arrSearchPath[i].strCode == QLatin1String(code)) {
        w->cboQuickSearch->setCurrentIndex(i);
        return;
      }
    ADD_FAILURE() << "no path " << code;
  }
  // Types the text into the search box and presses Enter.
  void search(const char *code, const QString &text) {
    choosePath(code);
    w->txtSearch->setFocus();
    w->txtSearch->setText(text);
    QTest::keyClick(w->txtSearch, Qt::Key_Return);
  }
  orvelt::ui::OGrid *list() const { return w->vsfBookLst; }
  QString cell(int row, int col) const { return list()->textMatrix(row, col); }
  // Holds the text of every prompt since the last clear(), so a test that checks several steps has
  // to clear the prompter between them.
  QStringList messages() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  // Clicks a data cell of the export list.
  void clickList(int row, int col) {
    // Row and column are grid numbers that include the fixed ones, while the model counts data
    // cells only: with one fixed row, grid row 2 is model row 1. visualRect answers in viewport
    // coordinates, which is why the click goes to the viewport.
    const QModelIndex i = list()->model()->index(row - list()->fixedRows(), col - list()->fixedCols());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(i).center());
  }

  // Declared before the main window and therefore destroyed after it, so the database outlasts the
  // widgets.
  ExportDatabase db{Storage{GetParam(), true}};
  QTemporaryDir dir;
  QMainWindow main;
  // Belongs to the main window once setCentralWidget has taken it.
  QMdiArea *area = new QMdiArea;
  // Turns null when the window is deleted, which lets tests see the deletion and tells TearDown
  // whether anything is left to close.
  QPointer<frmMarcOut> w;
  QList<orvelt::ui::FileDialogRequest> requests;
  QStringList answers;
  int filterIndex = 1;  // the file type every dialog answers with
};

TEST_P(MarcOutWindow, OpensMaximisedOnceWithItsPathsAndRemembersThePath) {
  EXPECT_EQ(w->windowTitle(), u8("书目数据导出"));
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->isMaximized());
  // Opening again while the window exists gives back the same window and adds no second frame.
  EXPECT_EQ(orvelt::exchange::openMarcOut(), w.data());
  EXPECT_EQ(area->subWindowList().size(), 1);
  // A restored frame is maximised again.
  sub->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(sub->isMaximized());
  ASSERT_EQ(w->cboQuickSearch->count(), g_arrSearchPath.size());
  // With nothing saved, the third path is the default.
  EXPECT_EQ(w->cboQuickSearch->currentIndex(), 2);
  EXPECT_TRUE(w->chkType[0]->isChecked());
  EXPECT_TRUE(w->chkType[1]->isChecked());
  EXPECT_EQ(w->chkType[0]->text(), "Marc");
  EXPECT_EQ(w->chkType[1]->text(), u8("工作簿"));
  // The preview, the hit list and its warning stay hidden until a search needs them.
  EXPECT_FALSE(w->vsfBM->isVisible());
  EXPECT_FALSE(w->vsfBookSel->isVisible());
  EXPECT_FALSE(w->lblWarning->isVisible());
  EXPECT_TRUE(w->vsfBookLst->isColHidden(frmMarcOut::ColMarcNo));
  // The path chosen comes back with the next window.
  choosePath("92");
  const int chosen = w->cboQuickSearch->currentIndex();
  sub->close();
  // Without this the closed window would still be alive, since closing only posts its deletion.
  // The next open has to build a new window that reads the saved path.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(w);
  w = orvelt::exchange::openMarcOut();
  EXPECT_EQ(w->cboQuickSearch->currentIndex(), chosen);
  // A path name no longer configured leaves the third.
  w->parentWidget()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Written after the old window is gone, so its own saving cannot replace the value, and before
  // the next open reads it.
  orvelt::saveSetting("frmMarcOut", "cboQuickSearch", u8("已删除的途径"));
  w = orvelt::exchange::openMarcOut();
  EXPECT_EQ(w->cboQuickSearch->currentIndex(), 2);
}

TEST_P(MarcOutWindow, ASingleHitGoesIntoTheListWithPriceAndInheritedCopies) {
  // Gives the record a known ISBN, which must then show up both in the list and in the summary.
  db.d.exec("UPDATE marc SET m_isbn='0071234567' WHERE marc_rec_no='0000000123'");
  // This second record has a price in 010$d, unlike the first, and the copy added below makes it
  // findable by P001.
  const QString priced =
      db.d.save(0, {{"010", "  $a7-5000-1234-5$dCNY20.00"}, {"200", u8("1 $a定价的书")}}, "C");
  db.d.copy(priced, "P001", "Q001", "01001", "B1", "2024-01-10");
  // Lower case on purpose: the search must find the same record that A001 finds.
  search("92", "a001");
  // rows() counts the heading row, so 2 means one record.
  ASSERT_EQ(list()->rows(), 2);
  EXPECT_EQ(cell(1, 0), "1");
  EXPECT_TRUE(cell(1, 1).startsWith(u8("中国文学史")));
  EXPECT_EQ(cell(1, 5), "0071234567");
  EXPECT_EQ(cell(1, 6), "");  // no 010$d
  // With no row above to inherit from, the copies start at 1.
  EXPECT_EQ(cell(1, 7), "1");
  EXPECT_EQ(cell(1, 8), "0000000123");
  EXPECT_EQ(w->vsfCont->textMatrix(5, 1), "0071234567");
  // The preview shows the record, row 0 hidden; the search box is ready.
  EXPECT_TRUE(w->vsfBM->isVisible());
  EXPECT_TRUE(w->vsfBM->isRowHidden(0));
  EXPECT_EQ(w->vsfBM->textMatrix(1, 3), w->currentRecord().strLeader);
  EXPECT_EQ(w->currentRecord().strMarcNo, "0000000123");
  // The old text is left selected as well as focused, so the next number typed replaces it.
  EXPECT_EQ(w->focusWidget(), w->txtSearch);
  EXPECT_EQ(w->txtSearch->selectedText(), "a001");

  // The keypad's "+" edits the current row's copies; the next row inherits.
  QTest::keyClick(w->txtSearch, Qt::Key_Plus, Qt::KeypadModifier);
  ASSERT_TRUE(list()->cellEditor());
  // The editor opens with its content selected, so the 3 replaces the 1 instead of following it;
  // the x is refused.
  EXPECT_EQ(list()->cellEditor()->selectedText().trimmed(), "1");
  QTest::keyClicks(list()->cellEditor(), "3x");
  EXPECT_EQ(list()->cellEditor()->text().trimmed(), "3") << list()->cellEditor()->text().toStdString();
  QTest::keyClick(list()->cellEditor(), Qt::Key_Return);
  QApplication::processEvents();  // the editor commits from the event loop
  EXPECT_EQ(cell(1, 7), "3");  // digits only, three at most
  search("92", "P001");
  ASSERT_EQ(list()->rows(), 3);
  EXPECT_EQ(cell(2, 6), "CNY20.00");
  EXPECT_EQ(cell(2, 7), "3");
  // Halves to even; an empty or zero figure gives 1.
  for (const auto &[typed, inherited] :
       {std::pair{"2.5", "2"}, {"3.5", "4"}, {"", "1"}, {"0", "1"}, {"abc", "1"}}) {
    // Written straight into the cell because the editor would not accept a value such as 2.5. The
    // search then appends a row that inherits from this one. Both 2.5 and 3.5 are ties, and they
    // tell rounding to even (2 and 4) from rounding up, which would give 3 for the first.
    list()->setTextMatrix(list()->rows() - 1, 7, typed);
    search("92", "A001");
    EXPECT_EQ(cell(list()->rows() - 1, 7), inherited) << typed;
  }
  // Found again, listed again.
  EXPECT_EQ(cell(list()->rows() - 1, 8), "0000000123");
  // Row 3 was the first one added by the loop, so the same record now stands in the list several
  // times.
  EXPECT_EQ(cell(3, 8), "0000000123");
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_P(MarcOutWindow, SeveralHitsAreChosenFromTheHitList) {
  search("02", u8("中国"));
  EXPECT_TRUE(w->vsfBookSel->isVisible());
  EXPECT_TRUE(w->lblWarning->isVisible());
  EXPECT_FALSE(w->vsfBM->isVisible());
  ASSERT_EQ(w->vsfBookSel->rows(), 4);
  // Three hits fill the hit list, but the export list keeps only its heading until one of them is
  // chosen.
  EXPECT_EQ(list()->rows(), 1);
  EXPECT_EQ(w->vsfCont->textMatrix(1, 1), "");
  // The tint marks the current hit, which is the first one when the list opens.
  EXPECT_EQ(w->vsfBookSel->cellBackColor(1, 1), QColor(255, 225, 225));
  // Down to the second hit, Enter takes it.
  QTest::keyClick(w->vsfBookSel, Qt::Key_Down);
  EXPECT_EQ(w->vsfBookSel->cellBackColor(2, 1), QColor(255, 225, 225));
  EXPECT_EQ(w->vsfBookSel->cellBackColor(1, 1), QColor(Qt::white));
  // searchResult() counts from 0 and has no heading, so grid row 2 is entry 1.
  const QString second = w->searchResult()[1].marcNo;
  QTest::keyClick(w->vsfBookSel, Qt::Key_Return);
  ASSERT_EQ(list()->rows(), 2);
  EXPECT_EQ(cell(1, 8), second);
  EXPECT_FALSE(w->vsfBookSel->isVisible());
  EXPECT_TRUE(w->vsfBM->isVisible());
  EXPECT_EQ(w->currentRecord().strMarcNo, second);
  // A row of the list clicked while the hit list is open shows its record.
  search("02", u8("中国"));
  ASSERT_TRUE(w->vsfBookSel->isVisible());
  clickList(1, 2);
  EXPECT_TRUE(w->vsfBM->isVisible());
  EXPECT_FALSE(w->vsfBookSel->isVisible());
  EXPECT_EQ(w->currentRecord().strMarcNo, second);
  // Showing a listed record drops the pending hits and adds nothing to the list.
  EXPECT_EQ(list()->rows(), 2);
}

TEST_P(MarcOutWindow, NothingFoundTooManyAndFailuresKeepTheList) {
  // One record is listed first, so the checks at the end can tell that none of the searches below
  // disturbed it.
  search("92", "A001");
  ASSERT_EQ(list()->rows(), 2);
  // Enter with an empty box, or a key that is empty once prepared, runs nothing.
  search("92", "");
  search("92", "   ");
  EXPECT_TRUE(messages().isEmpty());
  search("02", u8("没有这本书"));
  EXPECT_EQ(messages(), QStringList{u8("没有找到符合条件的记录。")});
  ScriptedPrompter::instance().clear();
  // Twenty-one records with the same title are more than the window is willing to show, so a
  // message takes the place of the hit list.
  for (int i = 0; i < 21; ++i) db.d.save(0, {{"200", u8("1 $a同名书") + QString::number(i)}}, "C");
  search("02", u8("同名书"));
  EXPECT_EQ(messages(), QStringList{u8("查询的结果集数目过多,请修改条件后再查询。")});
  ScriptedPrompter::instance().clear();
  // Taking the table away makes the query itself fail, which is a different case from finding
  // nothing. It is renamed back before the results are checked.
  db.d.exec("ALTER TABLE call_no_lst RENAME TO call_no_lst_gone");
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);  // no reconnecting
  search("91", "I2");
  db.d.exec("ALTER TABLE call_no_lst_gone RENAME TO call_no_lst");
  EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(list()->rows(), 2);
  EXPECT_EQ(cell(1, 8), "0000000123");
}

TEST_P(MarcOutWindow, MarksSteerTheDeleteAndSequenceNumbersStay) {
  for (const char *p : {"A001", "A050", "A0099", "A100"}) search("92", p);
  ASSERT_EQ(list()->rows(), 5);
  // A click in the title column does two things: it toggles the row's mark and makes its record
  // the current one.
  clickList(2, 1);
  EXPECT_TRUE(w->isRowMarked(2));
  EXPECT_EQ(w->currentRecord().strMarcNo, cell(2, 8));
  // The click also opens the copies for typing.
  ASSERT_TRUE(list()->cellEdit());
  QTest::keyClick(list()->cellEditor(), Qt::Key_Escape);
  clickList(4, 1);
  // A second click takes the mark off again and leaves the mark on row 4 alone.
  clickList(2, 1);
  EXPECT_FALSE(w->isRowMarked(2));
  EXPECT_TRUE(w->isRowMarked(4));
  w->cmdSelAll->click();
  for (int r = 1; r < 5; ++r) EXPECT_TRUE(w->isRowMarked(r));
  w->cmdDeSelAll->click();
  for (int r = 1; r < 5; ++r) EXPECT_FALSE(w->isRowMarked(r));
  clickList(1, 1);
  clickList(3, 1);
  // Rows 1 and 3 go. The survivors move up to grid rows 1 and 2 but keep the numbers 2 and 4, and
  // the mark that stood on row 1 does not pass to the row now in its place.
  w->cmdDel->click();
  ASSERT_EQ(list()->rows(), 3);
  EXPECT_EQ(cell(1, 0), "2");
  EXPECT_EQ(cell(2, 0), "4");
  EXPECT_FALSE(w->isRowMarked(1));
  // A new row takes the row index: a number may repeat.
  search("92", "A001");
  // The numbers now read 2, 4, 3. One more row would get 4 from its position and so repeat a
  // number already there.
  EXPECT_EQ(cell(3, 0), "3");
}

TEST_P(MarcOutWindow, TheExportWritesTheWorkbookAndAppendsTheMarcFile) {
  // A001 is listed twice on purpose, since duplicates must be exported as often as they are
  // listed.
  for (const char *p : {"A001", "A050", "A001"}) search("92", p);
  list()->setTextMatrix(2, 7, "12");
  const QString book = dir.filePath("list.xlsx");
  const QString marc = dir.filePath("list.txt");
  // Neither box: nothing asked, nothing written.
  w->chkType[0]->setChecked(false);
  w->chkType[1]->setChecked(false);
  w->cmdOutput->click();
  EXPECT_TRUE(requests.isEmpty());
  w->chkType[0]->setChecked(true);
  w->chkType[1]->setChecked(true);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The order matters: the workbook's name is asked for first, the MARC file's second. The
    // dialog handlers below must be set up before the click, because the click does not return
    // until the modal dialogs are closed.
    answers = {book, marc};
    // The first round makes the workbook and its table, the second adds
    // its rows below them.
    orvelt::test::whenModalShown<orvelt::reports::frmExpAccessFile>(
        [round](orvelt::reports::frmExpAccessFile *d) {
          d->optFile[round]->setChecked(true);
          d->cmdOK->click();
        });
    orvelt::test::whenModalShown<orvelt::reports::frmExpAccessTable>(
        [round](orvelt::reports::frmExpAccessTable *d) {
          if (round == 0) {
            // The name comes out as LIST, so surrounding spaces are dropped and letters put into
            // upper case.
            d->txtTable->setText(" list ");
          } else {
            // Choosing the existing-table option has to offer the table made in the first round.
            d->optTable[1]->click();
            EXPECT_EQ(d->cboTable->currentText(), "LIST");
            d->optTable[1]->setChecked(true);
          }
          d->cmdOK->click();
        });
    w->cmdOutput->click();
    // Two dialogs per round, so 2 and then 4 in all, the MARC dialog being the last.
    ASSERT_EQ(requests.size(), 2 * (round + 1));
    EXPECT_EQ(requests.last().title, u8("保存Marc"));
    EXPECT_EQ(requests.last().filter, u8("GBK编码文件(*.txt)|*.txt|Unicode编码文件(*.txt)|*.txt"));
    // The file is added to and not replaced, so the dialog must not ask about overwriting.
    EXPECT_FALSE(requests.last().confirmOverwrite);
    EXPECT_TRUE(w->isEnabled());
  }
  EXPECT_TRUE(messages().isEmpty()) << messages().join("\n").toStdString();
  std::vector<QStringList> rows;
  QString sheet;
  ASSERT_TRUE(readWorkbook(book, &rows, &sheet));
  EXPECT_EQ(sheet, "LIST");
  // One heading plus two rounds of three records; the second round adds no heading of its own.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], (QStringList{u8("题名"), u8("责任者"), u8("出版社"), u8("出版年"), "ISBN",
                                  u8("价格"), u8("册数")}));
  EXPECT_TRUE(rows[1][0].startsWith(u8("中国文学史")));
  // Workbook column 6 is list column 7, because the sequence number is not exported.
  EXPECT_EQ(rows[2][6], "12");
  // Row 5 is the second record of the second round: 1 heading + 3 rows + 1.
  EXPECT_EQ(rows[5], rows[2]);
  // Two exports to one MARC file keep both, in order.
  std::vector<typMarcRecord> read;
  ASSERT_TRUE(readStream(marc, false, &read));
  ASSERT_EQ(read.size(), 6u);
  const QStringList order = {"0000000123", "0000000124", "0000000123"};
  // The order repeats every three records, so read[4] is compared with order[1], 0000000124.
  // Comparing fields with the database copy checks the content after a full write and read.
  for (size_t i = 0; i < read.size(); ++i)
    EXPECT_EQ(fieldsOf(read[i]), fieldsOf(GetMarcFromDB(order[int(i % 3)]))) << i;
}

TEST_P(MarcOutWindow, TheUnicodeFileTypeWritesUtf16AndAppendsOnlyToUtf16) {
  for (const char *p : {"A001", "A050"}) search("92", p);
  w->chkType[1]->setChecked(false);
  const QString marc = dir.filePath("list16.txt");
  // Both file types end in .txt, so the chosen filter, not the extension, decides the encoding.
  filterIndex = 2;
  for (int round = 0; round < 2; ++round) {
    // One name is enough here because the workbook box is off.
    answers = {marc};
    w->cmdOutput->click();
  }
  EXPECT_TRUE(messages().isEmpty()) << messages().join("\n").toStdString();
  std::vector<typMarcRecord> read;
  ASSERT_TRUE(readStream(marc, true, &read));
  ASSERT_EQ(read.size(), 4u);
  const QStringList order = {"0000000123", "0000000124"};
  for (size_t i = 0; i < read.size(); ++i)
    EXPECT_EQ(fieldsOf(read[i]), fieldsOf(GetMarcFromDB(order[int(i % 2)]))) << i;

  // A GBK file is not added to as UTF-16: the export refuses and says so.
  const QString gbkFile = dir.filePath("list8.txt");
  filterIndex = 1;
  answers = {gbkFile};
  w->cmdOutput->click();
  filterIndex = 2;
  answers = {gbkFile};
  ScriptedPrompter::instance().clear();
  w->cmdOutput->click();
  ASSERT_EQ(messages().size(), 1);
  std::vector<typMarcRecord> gbkRead;
  ASSERT_TRUE(readStream(gbkFile, false, &gbkRead));
  // Still the two records of the first export, readable as GBK: the refusal came before anything
  // was added.
  EXPECT_EQ(gbkRead.size(), 2u);
}

// A title longer than the summary holds goes whole into the list and the
// workbook; the summary shows it cut.
TEST_P(MarcOutWindow, ALongTitleGoesWholeIntoTheWorkbook) {
  // At 150 characters the title is too long for the summary, so the summary and the list must
  // differ.
  const QString title = QString(150, u'长');
  const QString no = db.d.save(0, {{"200", u8("1 $a") + title}}, "C");
  db.d.copy(no, "L001", "M001", "01001", "B1", "2024-01-10");
  search("92", "L001");
  ASSERT_EQ(list()->rows(), 2);
  EXPECT_TRUE(w->vsfCont->textMatrix(1, 1).endsWith("..."))
      << w->vsfCont->textMatrix(1, 1).toStdString();
  EXPECT_TRUE(cell(1, 1).startsWith(title)) << cell(1, 1).toStdString();
  const QString book = dir.filePath("long.xlsx");
  answers = {book};
  w->chkType[0]->setChecked(false);
  w->chkType[1]->setChecked(true);
  orvelt::test::whenModalShown<orvelt::reports::frmExpAccessFile>(
      [](orvelt::reports::frmExpAccessFile *d) {
        d->optFile[0]->setChecked(true);
        d->cmdOK->click();
      });
  orvelt::test::whenModalShown<orvelt::reports::frmExpAccessTable>(
      [](orvelt::reports::frmExpAccessTable *d) {
        d->txtTable->setText("LONG");
        d->cmdOK->click();
      });
  w->cmdOutput->click();
  std::vector<QStringList> rows;
  ASSERT_TRUE(readWorkbook(book, &rows));
  ASSERT_EQ(rows.size(), 2u);
  // Compared with the list cell, so the workbook has to hold exactly what the list shows, uncut.
  EXPECT_EQ(rows[1][0], cell(1, 1));
}

// An empty list does not end the export early: both names are still asked for, the workbook gets
// its heading row alone and the MARC file has no content.
TEST_P(MarcOutWindow, AnEmptyListAsksForTheFilesAndWritesNoLine) {
  const QString book = dir.filePath("empty.xlsx");
  const QString marc = dir.filePath("empty.txt");
  answers = {book, marc};
  orvelt::test::whenModalShown<orvelt::reports::frmExpAccessFile>(
      [](orvelt::reports::frmExpAccessFile *d) { d->cmdOK->click(); });
  orvelt::test::whenModalShown<orvelt::reports::frmExpAccessTable>(
      [](orvelt::reports::frmExpAccessTable *d) {
        d->txtTable->setText("EMPTY");
        d->cmdOK->click();
      });
  w->cmdOutput->click();
  EXPECT_EQ(requests.size(), 2);
  std::vector<QStringList> rows;
  ASSERT_TRUE(readWorkbook(book, &rows));
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(readAll(marc), QByteArray());
  EXPECT_TRUE(messages().isEmpty());
}

TEST_P(MarcOutWindow, FailuresAreNamedAndWhatIsGoneIsListed) {
  search("92", "A001");
  search("92", "A050");
  // A workbook that cannot be written stops the export before the MARC step.
  QDir(dir.path()).mkdir("ro");
  {
    // The guard lasts only for this block, so the exports further down run after it is gone.
    orvelt::test::ReadOnlyPath ro(dir.filePath("ro"));
    // The second name must remain unused. Just one request and no list.txt show that the export
    // stopped at the workbook.
    answers = {dir.filePath("ro/list.xlsx"), dir.filePath("list.txt")};
    orvelt::test::whenModalShown<orvelt::reports::frmExpAccessFile>(
        [](orvelt::reports::frmExpAccessFile *d) { d->cmdOK->click(); });
    orvelt::test::whenModalShown<orvelt::reports::frmExpAccessTable>(
        [](orvelt::reports::frmExpAccessTable *d) {
          d->txtTable->setText("L");
          d->cmdOK->click();
        });
    w->cmdOutput->click();
  }
  EXPECT_EQ(requests.size(), 1);
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains(dir.filePath("ro/list.xlsx")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("list.txt")));
  // A record deleted since it was listed is left out and named.
  ScriptedPrompter::instance().clear();
  // Only the record's data is deleted. Its row stays in the list, so the export comes across it
  // and finds nothing to write.
  db.d.exec("DELETE FROM marc_data WHERE marc_rec_no='0000000124'");
  w->chkType[1]->setChecked(false);
  answers = {dir.filePath("list.txt")};
  w->cmdOutput->click();
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains("0000000124"));
  std::vector<typMarcRecord> read;
  ASSERT_TRUE(readStream(dir.filePath("list.txt"), false, &read));
  // The record that still exists is written all the same; a missing one does not abort the export.
  EXPECT_EQ(read.size(), 1u);
  // A UTF-16 file is refused by its name.
  ScriptedPrompter::instance().clear();
  const QString utf16 = dir.filePath("u.txt");
  // These are the UTF-16 little-endian byte order mark and the letter a. The length is given
  // because the data contains a zero byte, and the literal is split so that the a is not read as
  // part of the hex escape.
  writeFile(utf16, QByteArray("\xFF\xFE" "a\0", 4));
  answers = {utf16};
  // The file type is still GBK, so this is the reverse of adding UTF-16 to a GBK file, and it is
  // refused too.
  w->cmdOutput->click();
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains(utf16));
}

INSTANTIATE_TEST_SUITE_P(Backends, MarcOutWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// A dozen records in the list with the preview, inside a small screen. Set
// ORVELT_SCREENSHOT to a file prefix to keep the picture (run under Xvfb
// with QT_QPA_PLATFORM=xcb for real fonts and frames).
TEST(MarcOutPictures, ADozenRecordsAndThePreview) {
  // Stands outside the fixture, so it needs no dialog runner and one backend is enough. The
  // database is again declared before the main window, to outlast it.
  ExportDatabase db{Storage{Backend::SQLite, true}};
  ASSERT_TRUE(db.ready());
  QMainWindow main;
  auto *area = new QMdiArea;
  main.setCentralWidget(area);
  main.resize(800, 600);
  main.show();
  QPointer<frmMarcOut> w = orvelt::exchange::openMarcOut();
  for (int i = 0; i < 12; ++i) {
    w->cboQuickSearch->setCurrentIndex(13);  // 财产号
    w->txtSearch->setText(i % 2 ? "A050" : "A001");
    // Calls the Enter handler directly instead of sending a key. Each search has a single hit and
    // so adds one row, which gives 12 rows and the heading.
    w->txtSearch_Enter();
  }
  EXPECT_EQ(w->vsfBookLst->rows(), 13);
  QApplication::processEvents();
  // Everything lies inside the window.
  for (QWidget *c : std::initializer_list<QWidget *>{w->cmdOutput, w->vsfBM, w->vsfBookLst, w->txtSearch}) {
    // A child's position is relative to its own parent, so it is mapped into the window before the
    // two rectangles are compared.
    const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
    EXPECT_TRUE(w->rect().contains(r)) << c->objectName().toStdString();
  }
  EXPECT_TRUE(main.rect().contains(w->parentWidget()->geometry()));
  const QString prefix = qEnvironmentVariable("ORVELT_SCREENSHOT");
  // The window is enlarged only for the picture, after the layout has been checked at 800 by 600.
  if (!prefix.isEmpty()) {
    main.resize(1280, 800);
    QApplication::processEvents();
    EXPECT_TRUE(main.grab().save(prefix + "-frmMarcOut.png", "PNG"));
  }
  // The window is closed and deleted here, while the main window and the database still exist.
  w->parentWidget()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
