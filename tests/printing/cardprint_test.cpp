// Printing cards to PDF: the pages of a print-all run in kind, copy and
// heading order, the page marks, print-current as the face is shown, the
// question, the preview, unattended printing, the card printer of a job,
// the paper, fonts and text of the PDF, and the workload and log rows on
// both backends, also when the printer fails.

#include <QImage>

#include "common/db.h"
#include "common/session.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "printing/core/printqueue.h"
#include "printing/frmprintqueue.h"
#include "printing/cardwindow.h"
#include "printing/open.h"
#include "support/testdb.h"

using namespace orvelt::test;
using orvelt::AnswerCancel;
using orvelt::AnswerOk;
using orvelt::PromptAnswer;
using orvelt::PromptButtons;

namespace {

// A record with two title headings: 200$a and 517$a.
CardRecordFixture headingRecord() {
  return cardRecord(QStringLiteral("C"), {u8("2001 $a甲种图书$f张三著"), u8("5171 $a乙种另题"),
                                          u8("210  $a北京$c某出版社$d2020"), u8("215  $a100页"),
                                          u8("905  $dTP303$e179")});
}

// A record whose main card takes two pages, compressed or not.
CardRecordFixture twoPageRecord() {
  // Grows by four characters a turn and stops at 152, so the left(150) below always has enough to
  // cut an exact 150-character note.
  QString note;
  while (note.size() < 150) note += u8("附注文字");
  return cardRecord(
      QStringLiteral("C"),
      {u8("010  $a7-111-11111-1"), u8("2001 $a乙种图书$f李四著"), u8("210  $a北京$c某出版社$d2020"),
       u8("215  $a100页"), "300  $a" + note.left(150), u8("320  $a有书目"), u8("3271 $a上卷.下卷"),
       u8("330  $a本书提要"), u8("905  $dTP303$e180")});
}

// Pixels darker than mid-grey on the page rendered at 30 dpi.
int darkPixels(const QString &pdf, int page) {
  // The directory and the picture in it go when the function returns; by then QImage holds the
  // pixels in memory.
  QTemporaryDir dir;
  const QString prefix = dir.filePath("page");
  // With -singlefile pdftoppm adds no page number to the name, so the picture is found at the
  // prefix plus .pgm.
  popplerOutput("pdftoppm", {"-gray", "-r", "30", "-f", QString::number(page), "-l",
                             QString::number(page), "-singlefile", pdf, prefix});
  const QImage image(prefix + ".pgm");
  // The check does not end the function. A missing picture has width and height 0, so the loops
  // are skipped and the count comes back as 0, with the failure already recorded.
  EXPECT_FALSE(image.isNull()) << "no picture of page " << page;
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++dark;
  return dark;
}

// Fixture for the printing tests. googletest builds a new one for each test, so the job numbers of
// its printers begin at 1 in each test and run on through all windows opened there. Card choices
// go into the shared card parameters, and a window takes them up when it opens, so they are set
// before open().
class CardPrint : public CardWindowTest {
 protected:
  // Only card kind k is printed, `copies` times.
  static void onlyKind(int kind, short copies = 1) {
    // The other four kinds are both unticked and set to zero copies. The change is made in the
    // shared parameters, not in a window, and stays there until something else sets them.
    CardBaseParams &b = cardParams().cardBase;
    for (int k = 0; k < 5; ++k) {
      b.g_arrCardKindPrint[k] = k == kind ? 1 : 0;
      b.g_arrCardKindBaseNumber[k] = k == kind ? copies : 0;
    }
  }
  bool contains(const QString &pageText, const char *text) const {
    // Only the wanted text is passed through glyphText here; pageText is searched as it comes.
    return pageText.contains(glyphText(u8(text)));
  }
  // Where a word starts on a PDF page (points from the left), by pdftotext.
  static double wordLeft(const QString &pdf, const QString &word) {
    const QString html = popplerOutput("pdftotext", {"-bbox", pdf, "-"});
    // Group 1 is the left edge and group 2 the word itself, so a word element with xMin="72.5"
    // gives 72.5 when its text matches.
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    // The search runs over all pages of the file and the first match wins, so the word should not
    // occur earlier than the place being measured.
    for (auto it = re.globalMatch(html); it.hasNext();) {
      const auto m = it.next();
      if (glyphText(m.captured(2)) == glyphText(word)) return m.captured(1).toDouble();
    }
    ADD_FAILURE() << "no word " << word.toStdString() << " in " << pdf.toStdString();
    // An ASSERT macro cannot be used in a function that returns a value, so the failure is
    // recorded above and an impossible position is returned.
    return -1;
  }
  // Queue the answer before the command is clicked, since the question is asked and answered
  // inside the click.
  void answer(PromptAnswer a) { ScriptedPrompter::instance().answer(a); }
  QStringList shown() const {
    // Each entry is the type letter followed by the text, so an error reads as E and its message,
    // and one comparison checks both.
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked)
      out << QString(a.request.type) + a.request.text;
    return out;
  }

  PdfPrinters printers;
};

// Two copies of a card with two headings make four pages, in the order first, second, first,
// second, not two copies of one heading and then two of the other. With BM_SingleCard at 1 only
// the first heading is used, which leaves one page for each copy.
TEST_F(CardPrint, HeadingsPrintInTurnForEachCopyAndASingleCardPrintsTheFirst) {
  struct Case {
    const char *single;
    std::vector<bool> second;  // per page: the card of the second heading
  } cases[] = {{"0", {false, true, false, true}}, {"1", {false, false}}};
  int job = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("BM_SingleCard ") + c.single);
    setCardSetting("BM_SingleCard", u8(c.single));
    onlyKind(1, 2);
    open(headingRecord());
    ASSERT_EQ(window()->PrintOut(), 0);
    const QStringList pages = pdfPages(printers.job(++job));
    ASSERT_EQ(pages.size(), qsizetype(c.second.size()));
    for (qsizetype p = 0; p < pages.size(); ++p) {
      EXPECT_EQ(contains(pages[p], "乙种另题"), c.second[size_t(p)]) << "page " << p + 1;
      // The title proper stands on both cards, so only the other title tells a card of the second
      // heading from one of the first.
      EXPECT_TRUE(contains(pages[p], "甲种图书")) << "page " << p + 1;
    }
    // The window shows the last page printed, of the last kind.
    EXPECT_EQ(window()->layout().m_iCardKind, 1);
    EXPECT_EQ(page().lblHeading.strText, c.second.back() ? u8("乙种另题") : u8("甲种图书"));
  }
}

// Kind 0 is ticked with a count of 0 and kind 1 is unticked with a count of 5, so a run that
// looked at only the tick or only the count would print something.
TEST_F(CardPrint, KindsAndCountsAreTakenFromTheWindowAndCountZeroPrintsNothing) {
  open(headingRecord());
  window()->chkHeading[0]->setChecked(true);
  window()->txtNumber[0]->setText("0");
  window()->chkHeading[1]->setChecked(false);
  window()->txtNumber[1]->setText("5");
  for (int k = 2; k < 5; ++k) window()->chkHeading[k]->setChecked(false);
  // Having nothing to print is not an error: the result is 0 and no file appears.
  ASSERT_EQ(window()->AutoPrintOut(), 0);
  EXPECT_FALSE(QFile::exists(printers.job(1)));
  // The choices stay in the card parameters for later card windows.
  const CardBaseParams &b = cardParams().cardBase;
  EXPECT_EQ(b.g_arrCardKindPrint[0], 1);
  EXPECT_EQ(b.g_arrCardKindBaseNumber[0], 0);
  EXPECT_EQ(b.g_arrCardKindPrint[1], 0);
  EXPECT_EQ(b.g_arrCardKindBaseNumber[1], 5);
  // A new window is filled from the parameters that the run above stored, including the count of
  // an unticked kind.
  open(headingRecord());
  EXPECT_FALSE(window()->chkHeading[1]->isChecked());
  EXPECT_EQ(window()->txtNumber[1]->text(), "5");
  // An empty box counts as none.
  window()->chkHeading[0]->setChecked(true);
  window()->txtNumber[0]->clear();
  ASSERT_EQ(window()->AutoPrintOut(), 0);
  EXPECT_EQ(cardParams().cardBase.g_arrCardKindBaseNumber[0], 0);
  EXPECT_FALSE(QFile::exists(printers.job(1)));
  EXPECT_FALSE(QFile::exists(printers.job(2)));
}

TEST_F(CardPrint, ACardOfTwoPagesIsMarkedAndContinued) {
  onlyKind(0);
  open(twoPageRecord());
  ASSERT_EQ(window()->PrintOut(), 0);
  const QStringList pages = pdfPages(printers.job(1));
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(contains(pages[0], "1/2"));
  EXPECT_TRUE(contains(pages[0], "(接下片...)"));
  EXPECT_TRUE(contains(pages[1], "2/2"));
  // Searched without the brackets and dots, so the mark would be noticed in a shortened form too.
  EXPECT_FALSE(contains(pages[1], "接下片"));
  // A one-page card has no marks.
  open("cn-multivolume");
  ASSERT_EQ(window()->PrintOut(), 0);
  const QStringList one = pdfPages(printers.job(2));
  ASSERT_EQ(one.size(), 1);
  EXPECT_FALSE(contains(one[0], "1/1"));
  EXPECT_FALSE(contains(one[0], "接下片"));
}

TEST_F(CardPrint, CancellingTheQuestionPrintsNothingAndLeavesTheFaceAsItWas) {
  for (const bool all : {true, false}) {
    SCOPED_TRACE(all ? "print all" : "print current");
    open("cn-multivolume");
    click(page().lblTitle);
    // Taken before the click, to be compared afterwards: a cancelled question must neither resize
    // the window nor drop the selection.
    const int width = window()->width();
    ScriptedPrompter::instance().clear();
    answer(AnswerCancel);
    (all ? window()->cmdPrint : window()->cmdPrintOne)->click();
    // Must hold before asked[0] is read below. The list is cleared in each round, so it holds only
    // this round's question.
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.type, u'Q');
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.buttons, PromptButtons::OkCancel);
    // The job count runs over both rounds, so it must still be 0 after the second.
    EXPECT_EQ(printers.jobs(), 0);
    EXPECT_TRUE(page().lblTitle.blnSelected());
    EXPECT_EQ(window()->width(), width);
  }
}

TEST_F(CardPrint, PrintCurrentPrintsTheFaceAsShownAndPrintAllLaysItOutAgain) {
  onlyKind(0);
  open("cn-multivolume");
  // pdftotext splits text into words at spaces, so only the part before the first space can be
  // matched as one word.
  const QString firstWord = page().lblTitle.arrLines.value(0).trimmed().section(u' ', 0, 0);
  ASSERT_FALSE(firstWord.isEmpty());
  auto printCurrent = [&] {
    answer(AnswerOk);
    int pages = -1;
    // The preview is answered while the click below is still running, so this has to be set up
    // first, and pages stays in scope until it has been filled.
    previewAnswers(&pages, true);
    window()->cmdPrintOne->click();
    EXPECT_EQ(pages, 1);
  };
  printCurrent();
  const double before = wordLeft(printers.job(1), firstWord);

  click(page().lblTitle);
  // Each press moves the selected title by 15 twips. A point is 20 twips, so two presses make 30 /
  // 20 = 1.5 points on the PDF page, the distance checked below.
  QTest::keyClick(window()->picCard, Qt::Key_Right);
  QTest::keyClick(window()->picCard, Qt::Key_Right);
  // The answer for the edit box is prepared first, because the double click opens the box.
  quickEditAnswers(nullptr, u8("改过的一行"));
  doubleClick(page().lblBody[0]);  // the double click selects it first
  printCurrent();
  const QStringList moved = pdfPages(printers.job(2));
  ASSERT_EQ(moved.size(), 1);
  EXPECT_TRUE(contains(moved[0], "改过的一行"));
  EXPECT_NEAR(wordLeft(printers.job(2), firstWord) - before, 1.5, 0.1);  // 30 twips
  EXPECT_FALSE(page().lblTitle.blnSelected());
  EXPECT_FALSE(page().lblBody[0].blnSelected());

  // Print-all lays the card out again: the title is back in its place.
  answer(AnswerOk);
  previewAnswers(nullptr, true);
  window()->cmdPrint->click();
  // Compared with the first job, not the second: both the 1.5 points of the move must be gone,
  // within the same tolerance.
  EXPECT_NEAR(wordLeft(printers.job(3), firstWord), before, 0.1);
}

// Selection is measured as dark pixels on the printed page. The first job gives the count for an
// unselected card, the second proves that a selection raises it well above that, and the later
// ones must come back to the first count.
TEST_F(CardPrint, SelectedLabelsPrintUnselectedFromEitherCommand) {
  onlyKind(0);
  auto selectBody = [&] {
    // Hidden labels and labels without height offer nothing to click, so they are passed over.
    for (CardLabel &l : page().lblBody)
      if (l.blnVisible && l.rect.height() > 0) click(l);
  };
  open("cn-multivolume");
  ASSERT_EQ(window()->PrintOut(), 0);
  const int plain = darkPixels(printers.job(1), 1);
  // Printed without the commands, the selection shows: the check sees it.
  selectBody();
  ASSERT_EQ(window()->PrintOut(), 0);
  EXPECT_GT(darkPixels(printers.job(2), 1), plain * 2);

  int job = 2;
  for (const bool all : {true, false}) {
    SCOPED_TRACE(all ? "print all" : "print current");
    open("cn-multivolume");
    QToolButton *command = all ? window()->cmdPrint : window()->cmdPrintOne;
    selectBody();
    answer(AnswerOk);
    previewAnswers(nullptr, true);
    command->click();
    // The tolerance is a tenth in whole numbers plus one: a plain count of 205 allows a difference
    // of 21. That is far below the doubling a selection causes.
    EXPECT_NEAR(darkPixels(printers.job(++job), 1), plain, plain / 10 + 1);
    for (const CardLabel *l : page().labels()) EXPECT_FALSE(l->blnSelected());
  }
}

TEST_F(CardPrint, UnattendedPrintingCompressesBlankLinesAsTheParametersSay) {
  onlyKind(0);
  for (const short compress : {0, 1}) {
    cardParams().cardBase.g_intCardCompressLine = compress;
    open(threePageRecord());
    // The box starts unticked in both rounds, also when the parameter is 1. It is AutoPrintOut
    // that carries the parameter over to the window.
    EXPECT_FALSE(window()->chkCompress->isChecked());
    ASSERT_EQ(window()->AutoPrintOut(), 0);
    EXPECT_EQ(window()->chkCompress->isChecked(), compress == 1);
    // The rounds run with 0 and then 1, so compress + 1 is also the job number: job 1 has three
    // pages, job 2 has two.
    EXPECT_EQ(pdfPages(printers.job(compress + 1)).size(), compress ? 2 : 3);
    // Left narrow: the card face alone.
    EXPECT_EQ(window()->width(), orvelt::ui::twipsToPixels(7200));
  }
}

// The setting must equal an installed name exactly. A difference in case, a mere beginning of a
// name, an unknown name and an empty setting all lead to the default printer, and a job still gets
// printed.
TEST_F(CardPrint, AJobGoesToTheCardPrinterWhenItIsInstalledElseToTheDefault) {
  // The installed names, then the default. Jobs of this test are counted and stored here, not in
  // the fixture's printers.
  PdfPrinters office({"Office", "Cards", "Cards 2"}, "Office");
  onlyKind(0);
  struct Case {
    const char *setting, *device;
  } cases[] = {{"", "Office"},      {"Cards", "Cards"}, {"Cards 2", "Cards 2"},
               {"cards", "Office"}, {"Card", "Office"}, {"Nowhere", "Office"}};
  int job = 0;
  for (const Case &c : cases) {
    setCardSetting("CardPrinter", QString::fromLatin1(c.setting));
    open("cn-multivolume");
    ASSERT_EQ(window()->PrintOut(), 0);
    // One device is noted for each job, and the list is known not to be empty before last() is
    // read.
    ASSERT_EQ(office.devices.size(), ++job);
    EXPECT_EQ(office.devices.last(), c.device) << c.setting;
    EXPECT_TRUE(QFile::exists(office.job(job)));
    // Other printing keeps its own printer.
    EXPECT_EQ(orvelt::ui::strJobPrinter(QString()), "Office");
    EXPECT_EQ(orvelt::ui::strJobPrinter("Cards 2"), "Cards 2");
  }
}

TEST_F(CardPrint, ThePdfPagesAreCardsWithTheCjkFontsEmbeddedAndTheLinesInOrder) {
  onlyKind(0);
  for (const char *name : {"cn-monograph", "us-chinese"}) {
    SCOPED_TRACE(name);
    open(name);
    // Read before printing. Only one copy of kind 0 is printed, so the PDF must have as many pages
    // as the layout shows.
    const int pages = window()->layout().intPageCount();
    ASSERT_EQ(window()->PrintOut(), 0);
    // The number of jobs so far is also the number of the latest one.
    const QString pdf = printers.job(printers.jobs());
    const QString info = popplerOutput("pdfinfo", {"-f", "1", "-l", QString::number(pages), pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))))
        << info.toStdString();
    // 360 by 216 points is 5 by 3 inches; the width is the 7200 twips of the card face, at 20
    // twips to a point.
    for (int p = 1; p <= pages; ++p)
      EXPECT_TRUE(info.contains(
          QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+360 x 216 pts").arg(p))))
          << info.toStdString();
    const QString fonts = popplerOutput("pdffonts", {pdf});
    // The yes after the encoding is the column for embedded fonts. The pattern is not tied to the
    // start of the line, so a subset tag before the font name does no harm.
    EXPECT_TRUE(
        fonts.contains(QRegularExpression("NotoSerifCJKsc-Regular\\s+CID TrueType\\s+"
                                          "Identity-H\\s+yes")))
        << fonts.toStdString();

    // Every line of the first page, in the order the card face holds them.
    // Digits among Latin letters are drawn with glyphs the PDF's text layer
    // does not name, so its text goes without digits.
    const auto noDigits = [](QString s) { return s.remove(QRegularExpression("[0-9]")); };
    // Printing leaves the window on the last page printed, so the first page has to be shown again
    // before its lines are read.
    window()->ShowTypeCard(0);
    // The -raw option keeps the order in which the text was drawn instead of sorting it by
    // position on the page.
    const QString text =
        glyphText(noDigits(popplerOutput("pdftotext", {"-raw", "-f", "1", "-l", "1", pdf, "-"})));
    // Each search starts behind the line found before, so lines out of order fail and a repeated
    // line must occur again. When a line is missing the position stays, so that one gap does not
    // make the following lines fail as well.
    qsizetype at = 0;
    for (const QString &line : pageLines(page())) {
      const QString g = glyphText(noDigits(line));
      // A line of digits alone is empty by now, and an empty string would be found anywhere.
      if (g.isEmpty()) continue;
      const qsizetype found = text.indexOf(g, at);
      EXPECT_GE(found, 0) << "line not found in order: " << line.toStdString();
      if (found >= 0) at = found + g.size();
    }
  }
  // The Sans font too, when the card font is 黑体.
  setCardSetting("CARDFontName", u8("黑体"));
  open("cn-multivolume");
  ASSERT_EQ(window()->PrintOut(), 0);
  EXPECT_TRUE(popplerOutput("pdffonts", {printers.job(printers.jobs())})
                  .contains(QRegularExpression("NotoSansCJKsc-Regular\\s+CID TrueType\\s+"
                                               "Identity-H\\s+yes")));
}

// The other record is composed between opening and printing. If that changed anything the open
// window relies on, its title or a different number of pages would turn up in the PDF.
TEST_F(CardPrint, ARecordComposedWhileTheWindowIsOpenChangesNothingItPrints) {
  onlyKind(0);
  open("cn-monograph");
  // The record window composes another record's cards meanwhile.
  const CardText other = subBuildCardText(readCardRecord("cn-multivolume.txt").rec);
  ASSERT_EQ(other.intStatus, CardTextOk);
  ASSERT_EQ(window()->PrintOut(), 0);
  const QStringList pages = pdfPages(printers.job(1));
  ASSERT_EQ(pages.size(), 3);
  EXPECT_TRUE(contains(pages[0], "深入理解计算机系统"));
  for (const QString &p : pages) EXPECT_FALSE(contains(p, "中国通史"));
}

TEST_F(CardPrint, TheUnattendedOpenerPrintsARecordsCardsWithoutAsking) {
  onlyKind(1, 1);
  // A QPointer becomes null when its widget is destroyed, which is how the test below sees that
  // the window has gone.
  QPointer<QWidget> preview =
      orvelt::printing::showRecordCards(readCardRecord("us-chinese.txt").rec);
  ASSERT_TRUE(preview);
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(orvelt::printing::printRecordCards(headingRecord().rec), 0);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_FALSE(preview);  // the open card window was closed first
  // One copy of one kind, once for each of the two headings.
  EXPECT_EQ(pdfPages(printers.job(1)).size(), 2);
  // A record that gives no card text prints nothing and says why.
  EXPECT_EQ(orvelt::printing::printRecordCards(marcRecord("u", {"1001 $aSmith"})), -1);
  // The list was still empty after the first run, so this one entry is the message about the
  // record without card text.
  EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_FALSE(QFile::exists(printers.job(2)));
}

// --- Workload and log, on both backends -----------------------------------------

class CardPrintDb : public CardPrint, public testing::WithParamInterface<Backend> {
 protected:
  // The database is checked first; a fatal failure in SetUp keeps the test body from running. The
  // worker number set here is the one workload() looks for.
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    CardPrint::SetUp();
    g_strWorkerNo = "0012";
    g_strWorkstation = "PC-1";
  }
  void TearDown() override {
    // These are globals that outlive the fixture, so they are emptied for the tests that follow.
    g_strWorkerNo.clear();
    g_strWorkstation.clear();
    CardPrint::TearDown();
  }
  // Meant for aggregate queries, which return one row even from an empty table, so there is a
  // value at row 0.
  int count(const QString &sql) {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(sql, r), 0) << g_strErrText.toStdString();
    return r.value(0, 0).toInt();
  }
  int logRows() {
    return count(
        "SELECT COUNT(*) FROM log_detl WHERE log_type = '20009' AND marc_rec_no = "
        "'0000000101'");
  }
  int workload() {
    // SUM over no rows is NULL, hence the COALESCE to 0. Summing kind counts the runs whether they
    // share one row or each add their own, and rows with a volume or amount are left out.
    return count(
        "SELECT COALESCE(SUM(kind), 0) FROM wkr_job_qty WHERE job_type = '209' AND "
        "wkr_no_f = '0012' AND volume = 0 AND amount = 0");
  }
  // Both answers are in place before the click, which runs through question and preview. With
  // print false the preview is closed without printing, but its page count is still stored.
  void interactive(QToolButton *command, bool print) {
    answer(AnswerOk);
    previewAnswers(&m_previewPages, print);
    command->click();
  }
  QString dailyLog() const {
    // The log is decoded from GBK before Chinese text is looked for in it.
    return gbk::decode(fileBytes(home.file(QStringLiteral("LOG/2026-04-01_Log.log"))));
  }

  // Built with the fixture, before SetUp runs, for the backend the test is being run with.
  TestDatabase db{GetParam()};
  int m_previewPages = -1;
};

TEST_P(CardPrintDb, EveryRunThatReachesThePrinterWritesOneWorkloadAndOneLogRow) {
  ASSERT_EQ(LIB_DB_Execute("INSERT INTO marc (marc_rec_no) VALUES ('0000000101')"), 0);
  ASSERT_EQ(LIB_DB_Execute("INSERT INTO indi_acct (marc_rec_no, prop_no, location, dis_location) "
                           "VALUES ('0000000101','C0100231','A','01'),"
                           "('0000000101','C0100232','A','01')"),
            0)
      << g_strErrText.toStdString();
  open("cn-monograph");
  // The holdings come from the record's copies.
  EXPECT_EQ(window()->layout().m_strHolding, "Stack: C0100231/2;  ");

  ASSERT_EQ(window()->PrintOut(), 0);  // every kind: ten pages
  EXPECT_EQ(pdfPages(printers.job(1)).size(), 10);
  // One row for the run, although it printed ten pages; the print-current run of a single page
  // below adds just as much.
  EXPECT_EQ(logRows(), 1);
  EXPECT_EQ(workload(), 1);

  interactive(window()->cmdPrint, true);
  EXPECT_EQ(m_previewPages, 10);
  EXPECT_EQ(logRows(), 2);
  EXPECT_EQ(workload(), 2);

  interactive(window()->cmdPrintOne, true);
  EXPECT_EQ(m_previewPages, 1);
  EXPECT_EQ(logRows(), 3);
  EXPECT_EQ(workload(), 3);
  // Without any condition, so rows of another type or for another record would show up here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM log_detl"), 3);
}

TEST_P(CardPrintDb, APreviewClosedUnprintedOrARunOfNoPagesWritesNeither) {
  onlyKind(0, 0);
  open("cn-monograph");
  ASSERT_EQ(window()->PrintOut(), 0);
  EXPECT_EQ(logRows(), 0);
  EXPECT_EQ(workload(), 0);
  // The zero counts set above would otherwise still apply, and print-all would have no pages to
  // preview.
  cardParams().cardBase = shippedCardParams().cardBase;
  open("cn-monograph");
  for (QToolButton *command : {window()->cmdPrint, window()->cmdPrintOne}) {
    SCOPED_TRACE(command->objectName().toStdString());
    interactive(command, false);
    EXPECT_EQ(m_previewPages, command == window()->cmdPrint ? 10 : 1);
    EXPECT_EQ(logRows(), 0);
    EXPECT_EQ(workload(), 0);
    // The window is back at its full width, card face and control panel, after the preview has
    // been closed.
    EXPECT_EQ(window()->width(), orvelt::ui::twipsToPixels(7200) + window()->picControl->width());
  }
  for (int n = 1; n <= printers.jobs(); ++n) EXPECT_FALSE(QFile::exists(printers.job(n)));
}

TEST_P(CardPrintDb, APrinterFaultEndsTheRunIsReportedAndWritesNeither) {
  // The failing page is counted from 0, so 1 stands for the second page, as the message says.
  printers.failAtPage = 1;
  const QString why = u8("E卡片打印失败：打印机“办公室”在第2页出错");
  // Unattended, and print-all: the window is closed.
  for (const bool unattended : {true, false}) {
    SCOPED_TRACE(unattended ? "unattended" : "print all");
    // Without this the message of the first round would satisfy the check in the second.
    ScriptedPrompter::instance().clear();
    QPointer<frmCardDesign> w = open("cn-monograph");
    if (unattended) {
      EXPECT_EQ(w->AutoPrintOut(), -1);
    } else {
      interactive(w->cmdPrint, true);
    }
    EXPECT_TRUE(shown().contains(why)) << shown().join(" | ").toStdString();
    // No event loop is running here, so a window marked with deleteLater is destroyed only when
    // the deferred deletions are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(logRows(), 0);
    EXPECT_EQ(workload(), 0);
  }
  // One entry for each of the two rounds. The text is searched without the E, which is the type of
  // the prompt.
  EXPECT_EQ(dailyLog().count(u8("卡片打印失败：打印机“办公室”在第2页出错")), 2);

  // Print-current: reported, and the window stays.
  printers.failAtPage = 0;
  ScriptedPrompter::instance().clear();
  QPointer<frmCardDesign> w = open("cn-monograph");
  interactive(w->cmdPrintOne, true);
  EXPECT_TRUE(shown().contains(u8("E卡片打印失败：打印机“办公室”在第1页出错")));
  // Deferred deletions are sent here too, so a window that had been marked for deletion would not
  // survive to the check below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->width(), orvelt::ui::twipsToPixels(7200) + w->picControl->width());
  EXPECT_EQ(logRows(), 0);
  EXPECT_EQ(workload(), 0);
}

TEST_P(CardPrintDb, TheCardQueueStopsAtANumberWithoutARecordAfterPrintingTheOneBefore) {
  ASSERT_EQ(intInitMarcIdxParam(), 0);
  onlyKind(0, 1);
  typMarcRecord rec = readCardRecord("cn-monograph.txt").rec;
  // With no number of its own the record is saved as a new one, and the number it then carries
  // goes into the queue.
  rec.strMarcNo.clear();
  ASSERT_EQ(intSaveMarc(rec, 0), 0) << g_strErrText.toStdString();
  g_strWorkerNo = "ROOT";  // right 2011
  // The second number belongs to no saved record, so the first card has been printed by the time
  // the queue stops.
  orvelt::printing::printQueues().lvPrintQueue[1] = {{rec.strMarcNo, ""}, {"0000000099", ""}};
  orvelt::printing::frmPrintQueue w;
  answer(orvelt::AnswerYes);
  w.subPrintCardQueue();
  EXPECT_EQ(printers.jobs(), 1);
  EXPECT_FALSE(pdfPages(printers.job(1)).isEmpty());
  ASSERT_EQ(shown().size(), 2);  // the question, then where it stopped
  EXPECT_TRUE(shown()[1].contains("0000000099")) << shown()[1].toStdString();
  // The queues are shared and not owned by the test, so its entries are taken out again.
  orvelt::printing::printQueues().closeQueues();
}

// Runs each database test twice, once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, CardPrintDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
