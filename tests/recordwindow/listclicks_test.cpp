// The record list's clicks offscreen: sorting by a header with its mark
// and back to the loaded order by the corner, selecting from a row down,
// the selection reported to the main window, the double click, the width
// cap, the check list's header and the splitter drag.

#include "recordwindowtest.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

#include "common/ui/gridreport.h"
#include "recordwindow/layout.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

// A file record with a title, ISBN, author and call number.
typMarcRecord book(const QString &title, const QString &isbn = "7-111-00000-0",
                   const QString &author = "Author") {
  // The record number in 001 is the title with an F before it, so a test can tell from the number
  // which book a window shows: the title "b" gives "Fb".
  return wholeRecord(MarcKindFile, {{"001", "F" + title},
                                    {"010", "  $a" + isbn},
                                    {"200", "1 $a" + title},
                                    {"701", " 0$a" + author}});
}

// Row 0 holds the headers and counts in rows(), so the reading starts at 1 and a list of five
// records gives five texts in their shown order.
QStringList column(const frmMarcBrowse &w, int col) {
  QStringList out;
  for (int r = 1; r < w.spdMarcLine->rows(); ++r) out << w.spdMarcLine->textMatrix(r, col);
  return out;
}

// Columns 1 to 9 only: the row header in column 0 and the columns from 10 on, among them the entry
// number in 12, are left out.
QStringList headers(const frmMarcBrowse &w) {
  QStringList out;
  for (int c = 1; c <= 9; ++c) out << w.spdMarcLine->textMatrix(0, c);
  return out;
}

// The event is delivered by sendEvent, so its handlers have run when this returns and the caller
// can check at once. The argument button is the one that changed, buttons are those held
// afterwards: a release passes the left button with none held, a drag passes no button with the
// left one held.
void mouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
           Qt::MouseButtons buttons) {
  QMouseEvent e(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

// Press and release fall on the same point, so a header or button takes them as a click and not as
// a drag.
void click(QWidget *target, QPoint pos) {
  mouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
  mouse(target, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// A click on the middle of a header section of the list.
void clickHeader(frmMarcBrowse &w, int col) {
  QHeaderView *h = w.spdMarcLine->horizontalHeader();
  // The header view does not count the fixed columns, so grid column 5 is section 4 when one
  // column is fixed. The event goes to the viewport because that is where a header view takes its
  // mouse input and what section positions are relative to.
  const int s = col - w.spdMarcLine->fixedCols();
  click(h->viewport(),
        QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2));
}

using RecordList = WindowTest;

// The steps run on one window and each starts from the sort the last one left, so their order
// matters: the second title click turns downward only because the first sorted upward.
TEST_F(RecordList, HeaderClicksSortUpDownUpWithTheMarkAndTheCornerUndoes) {
  QVector<typMarcRecord> e;
  const char *const titles[] = {"d", "b", "e", "a", "c"};
  const char *const isbns[] = {"3", "5", "1", "4", "2"};
  for (int i = 0; i < 5; ++i) e << book(titles[i], isbns[i]);
  frmMarcBrowse *w = open(e);
  ASSERT_TRUE(w);
  // The clicks below are real mouse events aimed at section positions, so the list has to be laid
  // out and visible first.
  w->MARC_BROWSE_ChangeMarcBrowseMode();  // list view, as a user clicks it
  ASSERT_TRUE(w->spdMarcLine->isVisible());
  const QString title = u8("题名"), isbn = "ISBN";

  struct Step {
    const char *what;
    int col;  // clicked header; 0 the corner
    QStringList titles;
    QString titleHeader;
    QString isbnHeader;
  };
  // Loaded as d b e a c with the ISBNs 3 5 1 4 2, the ISBN sort gives 1 to 5, that is e c d a b.
  // It also has to take the mark off the title header, and the corner has to restore d b e a c.
  const Step steps[] = {
      {"title once", 5, {"a", "b", "c", "d", "e"}, u8("↑") + title, isbn},
      {"title twice", 5, {"e", "d", "c", "b", "a"}, u8("↓") + title, isbn},
      {"title three times", 5, {"a", "b", "c", "d", "e"}, u8("↑") + title, isbn},
      {"ISBN after title", 8, {"e", "c", "d", "a", "b"}, title, u8("↑") + isbn},
      {"the corner", 0, {"d", "b", "e", "a", "c"}, title, isbn},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    // The corner is no header section; it is the button child of the table view, so it is found by
    // its class and clicked near its own top left.
    if (s.col > 0)
      clickHeader(*w, s.col);
    else
      click(w->spdMarcLine->findChild<QAbstractButton *>(), QPoint(2, 2));
    EXPECT_EQ(column(*w, 5), s.titles);
    EXPECT_EQ(w->spdMarcLine->textMatrix(0, 5), s.titleHeader);
    EXPECT_EQ(w->spdMarcLine->textMatrix(0, 8), s.isbnHeader);
    // One mark at most, the row header numbering places.
    int marks = 0;
    // Counting over all the data headers catches a mark left behind on the column sorted before,
    // which would make two.
    for (const QString &h : headers(*w))
      if (h.startsWith(u8("↑")) || h.startsWith(u8("↓"))) ++marks;
    EXPECT_EQ(marks, s.col > 0 ? 1 : 0);
    EXPECT_EQ(column(*w, 0), QStringList({"1", "2", "3", "4", "5"}));
    // Each row still leads to its own record.
    for (int r = 1; r <= 5; ++r) {
      // Column 12 holds the entry's number in the loaded order, counted from 1. After the first
      // title click row 1 shows "a" and holds 4, which gives entry 3 and titles[3], again "a".
      const int entry = w->spdMarcLine->textMatrix(r, 12).toInt() - 1;
      EXPECT_EQ(QString::fromLatin1(titles[entry]), s.titles[r - 1]);
    }
  }
  // The corner selects nothing of its own.
  EXPECT_TRUE(w->spdMarcLine->selectedRows().isEmpty());
}

// Loaded are b/X, d/Y, a/X, c/Y. Upward by author gives b a for X and d c for Y. Downward swaps
// the two groups but keeps the loaded order inside each, hence d c b a; merely reversing the
// upward result would give c d a b.
TEST_F(RecordList, AOneColumnSortTiesOnTheLoadedOrderWhateverCameBefore) {
  QVector<typMarcRecord> e;
  // Two authors, each twice; the titles sort otherwise.
  e << book("b", "1", "X") << book("d", "2", "Y") << book("a", "3", "X") << book("c", "4", "Y");
  frmMarcBrowse *w = open(e);
  ASSERT_TRUE(w);
  // The handler is called directly here; a row argument of 0 stands for a click on the header.
  w->spdMarcLine_Click(5, 0);
  ASSERT_EQ(column(*w, 5), QStringList({"a", "b", "c", "d"}));
  // By author: equal authors as loaded, not as the title sort left them.
  w->spdMarcLine_Click(6, 0);
  EXPECT_EQ(column(*w, 6), QStringList({"X", "X", "Y", "Y"}));
  EXPECT_EQ(column(*w, 5), QStringList({"b", "a", "d", "c"}));
  w->spdMarcLine_Click(6, 0);
  EXPECT_EQ(column(*w, 5), QStringList({"d", "c", "b", "a"}));
}

// Ten equal records are enough, since only row numbers are compared.
TEST_F(RecordList, TheRowHeaderSelectsFromItsRowToTheLast) {
  frmMarcBrowse *w = open(QVector<typMarcRecord>(10, book("t")));
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ChangeMarcBrowseMode();
  // Rows 1 and 2 are selected beforehand, so the checks below also show that the click replaces
  // the old selection instead of adding to it.
  w->spdMarcLine->selectRange(1, 1, 2, 5);
  QHeaderView *side = w->spdMarcLine->verticalHeader();
  // Sections count from 0 without the header row, so section 2 is grid row 3 and the selection
  // runs from 3 to 10.
  click(side->viewport(),
        QPoint(side->width() / 2, side->sectionViewportPosition(2) + side->sectionSize(2) / 2));
  EXPECT_EQ(w->spdMarcLine->selectedRows(), QList<int>({3, 4, 5, 6, 7, 8, 9, 10}));
  // Called for a row: from that row on.
  w->spdMarcLine_Click(0, 9);
  EXPECT_EQ(w->spdMarcLine->selectedRows(), QList<int>({9, 10}));
}

TEST_F(RecordList, CellsOfTitleAuthorPublisherAndIsbnAreReported) {
  frmMarcBrowse *w = open({book("Title one", "7-5013-0001-1", "Writer")});
  ASSERT_TRUE(w);
  struct Case {
    int col;
    int id;  // -1: nothing reported
  };
  // For the four reported columns the id is the column less one, so title column 5 gives 4. The
  // others stand for cells that must leave both globals alone.
  const Case cases[] = {{3, -1}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, -1}, {1, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.col);
    // Both globals are set anew for each cell, so a value reported for the previous cell cannot
    // pass as this one's, and an unreported cell shows by leaving 99 and "before".
    g_intStatusId = 99;
    g_strStatusText = "before";
    w->spdMarcLine_Click(c.col, 1);
    const QString text = w->spdMarcLine->textMatrix(1, c.col);
    // The tool tip and the current cell follow each click here, whether or not its text is
    // reported.
    EXPECT_EQ(w->spdMarcLine->toolTip(), text);
    EXPECT_EQ(w->spdMarcLine->row(), 1);
    EXPECT_EQ(w->spdMarcLine->col(), c.col);
    if (c.id < 0) {
      EXPECT_EQ(g_intStatusId, 99);
      EXPECT_EQ(g_strStatusText, "before");
    } else {
      EXPECT_EQ(g_intStatusId, c.id);
      EXPECT_EQ(g_strStatusText, text);
    }
  }
  EXPECT_EQ(w->spdMarcLine->textMatrix(1, 5), "Title one");
}

TEST_F(RecordList, ClicksDuringAZ3950SearchDoNothing) {
  frmMarcBrowse *w = open({book("b"), book("a")});
  ASSERT_TRUE(w);
  // The flag is set by hand, so no search has to run. The three clicks below cover a header, a
  // cell and a row header, each of which otherwise changes the order, the report or the selection.
  w->m_bSearching = true;
  g_strStatusText = "before";
  w->spdMarcLine_Click(5, 0);
  w->spdMarcLine_Click(5, 1);
  w->spdMarcLine_Click(0, 1);
  EXPECT_EQ(column(*w, 5), QStringList({"b", "a"}));
  EXPECT_EQ(w->spdMarcLine->textMatrix(0, 5), u8("题名"));
  EXPECT_EQ(g_strStatusText, "before");
  EXPECT_TRUE(w->spdMarcLine->toolTip().isEmpty());
  // The same header click works as soon as the flag is down, which shows that it was the flag that
  // held it back.
  w->m_bSearching = false;
  w->spdMarcLine_Click(5, 0);
  EXPECT_EQ(column(*w, 5), QStringList({"a", "b"}));
}

// The titles run from T20000 down to T00001, against the loaded order, so a sort in the middle of
// the fill would have to move rows. The zero padding to five digits makes text order and number
// order agree.
TEST_F(RecordList, AHeaderClickWhileTheListIsWrittenLosesNoRecord) {
  const int n = 20000;
  QVector<typMarcRecord> many;
  for (int i = 0; i < n; ++i) many << book(QStringLiteral("T%1").arg(n - i, 5, 10, QChar(u'0')));
  // The loader wraps the fixture's own. Its zero timer is queued before the fill starts, so it
  // fires at the first point where the fill processes events. With the window as context, the
  // timer is dropped if the window goes first.
  rw::recordWindowHooks().loaders[2] = [many](frmMarcBrowse &w) {
    // Clicked by whatever runs while the fill lets events through.
    QTimer::singleShot(0, &w, [&w] { w.spdMarcLine_Click(5, 0); });
    return fixtureLoader(many)(w);
  };
  orvelt::ui::RecordWindowRequest r;
  r.title = u8("【MARC】文件-big.iso");
  r.loadMode = 2;
  auto *w = qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(r));
  ASSERT_TRUE(w);
  // Every entry on exactly one row, each row showing its own entry.
  QVector<int> seen(n, 0);
  // One flag gathers the text check of all rows, so a fault is reported once and not up to 20000
  // times.
  bool rowsMatch = true;
  for (int row = 1; row <= n; ++row) {
    const int entry = w->spdMarcLine->textMatrix(row, 12).toInt() - 1;
    // Checked before use as an index into seen; an unwritten cell would read as 0 and give entry
    // -1.
    ASSERT_TRUE(entry >= 0 && entry < n) << row;
    ++seen[entry];
    rowsMatch = rowsMatch && w->spdMarcLine->textMatrix(row, 5) ==
                                 QStringLiteral("T%1").arg(n - entry, 5, 10, QChar(u'0'));
  }
  EXPECT_TRUE(rowsMatch);
  // There are n rows and n entries, so n ones mean that no entry is missing and none appears
  // twice.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);
  EXPECT_FALSE(w->m_bListFilling);
  // Once written, the list sorts.
  w->spdMarcLine_Click(5, 0);
  EXPECT_EQ(w->spdMarcLine->textMatrix(1, 5), "T00001");
}

// After two title clicks the list reads e d c b a. Model row 3 is grid row 4 and shows "b", which
// was loaded second: the pointer box gets the list position 4, while m_iCurMarc gets the entry
// index 1.
TEST_F(RecordList, ADoubleClickInListViewShowsThatRecord) {
  QVector<typMarcRecord> e;
  for (const char *t : {"a", "b", "c", "d", "e"}) e << book(t);
  frmMarcBrowse *w = open(e);
  ASSERT_TRUE(w);
  w->spdMarcLine_Click(5, 0);
  w->spdMarcLine_Click(5, 0);  // e d c b a
  w->MARC_BROWSE_ChangeMarcBrowseMode();
  ASSERT_EQ(w->m_iMarcShowMode, 1);
  const QRect cell = w->spdMarcLine->visualRect(w->spdMarcLine->model()->index(3, 4));
  QWidget *vp = w->spdMarcLine->viewport();
  // Qt delivers a double click as press, release, then the double click event, so a full click
  // goes first.
  click(vp, cell.center());
  mouse(vp, QEvent::MouseButtonDblClick, cell.center(), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(w->m_iMarcShowMode, 0);
  EXPECT_EQ(w->txtPointer->text(), "4");
  EXPECT_EQ(w->m_iCurMarc, 1);  // "b"
  EXPECT_EQ(w->editGrid().strGetGridData(2), "Fb");
  // A header's double click is no row's.
  w->MARC_BROWSE_ChangeMarcBrowseMode();
  w->spdMarcLine_DblClick(5, 0);
  EXPECT_EQ(w->m_iMarcShowMode, 1);
}

TEST_F(RecordList, AColumnWidenedPastTheLimitSnapsBack) {
  frmMarcBrowse *w = open({book("a")});
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ChangeMarcBrowseMode();
  // Widths are compared in characters, one being the width of the digit 0 in the list's font, so
  // the limit of 120 does not depend on the platform's font.
  const double charPx = QFontMetrics(w->spdMarcLine->font()).horizontalAdvance(QLatin1Char('0'));
  QHeaderView *h = w->spdMarcLine->horizontalHeader();
  struct Case {
    double chars;
    double expected;
  };
  // The cases widen and narrow the same column in turn. 150 and 400 come back as 120, and 119
  // stays as the nearest width below the limit.
  for (const Case &c : {Case{30, 30}, Case{150, 120}, Case{119, 119}, Case{400, 120}}) {
    SCOPED_TRACE(c.chars);
    h->resizeSection(5 - 1, int(std::lround(c.chars * charPx)));
    // Sections are whole pixels wide, so a width read back in characters can be a fraction off.
    EXPECT_NEAR(w->colWidthChars(5), c.expected, 0.6);
  }
}

TEST_F(RecordList, TheCheckListClosesFromItsHeadersAndHoldingsMarksClear) {
  frmMarcBrowse *w = open({book("a")});
  ASSERT_TRUE(w);
  w->lsvCheckInfo->show();
  w->m_bMARC_BROWSE_ShowProject = true;
  // Column 2 must leave the list open; column 1 hides it and clears the flag along with it.
  w->lsvCheckInfo_ColumnClick(2);
  EXPECT_TRUE(w->lsvCheckInfo->isVisible());
  w->lsvCheckInfo_ColumnClick(1);
  EXPECT_FALSE(w->lsvCheckInfo->isVisible());
  EXPECT_FALSE(w->m_bMARC_BROWSE_ShowProject);

  // A mark is an arrow in front of the text, up or down. One at the end belongs to the text and
  // stays.
  w->spdProject->setTextMatrix(0, 1, u8("↑索书号"));
  w->spdProject->setTextMatrix(0, 2, u8("↓财产号"));
  w->spdProject->setTextMatrix(0, 3, u8("条码↑"));
  w->spdMarcLine->setTextMatrix(0, 5, u8("↑题名"));
  w->subClearHoldingsSortMark();
  EXPECT_EQ(w->spdProject->textMatrix(0, 1), u8("索书号"));
  EXPECT_EQ(w->spdProject->textMatrix(0, 2), u8("财产号"));
  EXPECT_EQ(w->spdProject->textMatrix(0, 3), u8("条码↑"));
  EXPECT_EQ(w->spdMarcLine->textMatrix(0, 5), u8("↑题名"));  // the list's are its own
}

TEST(RecordListSplitter, DragLimits) {
  struct Case {
    int top;
    double y;
    int inner;
    int bar;      // while dragging
    int release;  // m_iSplitTop once let go
  };
  // The top is moved by y and then limited. 6000 + 1500 = 7500 exceeds 8000 - 800 = 7200, so the
  // bar stops at 7200, while the release, which is given no inner height, returns 7500. With an
  // inner height of 1800 the lower limit would be 1000, and the least top of 1200 overrides it.
  const Case cases[] = {
      {2500, -2000, 8000, 1200, 1200},  // above the least top
      {2500, 300, 8000, 2800, 2800},    //
      {2500, 300.4, 8000, 2800, 2800},  // whole twips
      {6000, 1500, 8000, 7200, 7500},   // 800 kept below while dragging
      {1500, 0, 1800, 1200, 1500},      // no room: the least top wins
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.top + c.y);
    EXPECT_EQ(rw::splitBarTopWhileDragging(c.top, c.y, c.inner), c.bar);
    EXPECT_EQ(rw::splitTopOnRelease(c.top, c.y), c.release);
  }
}

TEST_F(RecordList, TheSplitterIsDraggedWithItsBar) {
  frmMarcBrowse *w = open({book("a")});
  ASSERT_TRUE(w);
  w->outerWindow()->resize(900, 700);
  w->m_iSplitTop = 2500;
  w->subArrangeLayout();
  // Makes sure the layout kept 2500 at this window size; otherwise the drag below would start from
  // another top.
  ASSERT_EQ(w->m_iSplitTop, 2500);
  QWidget *split = w->picSplit;
  mouse(split, QEvent::MouseButtonPress, QPoint(5, 1), Qt::LeftButton, Qt::LeftButton);
  // isVisibleTo asks whether the bar would show if the window did, so the check does not depend on
  // the window being on screen.
  EXPECT_TRUE(w->lblSplit->isVisibleTo(w));
  EXPECT_EQ(w->lblSplit->geometry(), split->geometry());
  // 2000 twips up (about 133 pixels): the bar stops at the least top.
  const int up = orvelt::ui::twipsToPixels(2000);
  mouse(split, QEvent::MouseMove, QPoint(5, -up), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(w->lblSplit->y(), orvelt::ui::twipsToPixels(1200));
  mouse(split, QEvent::MouseButtonRelease, QPoint(5, -up), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(w->lblSplit->isVisibleTo(w));
  // m_iSplitTop is kept in twips, while the bar's geometry is in pixels.
  EXPECT_EQ(w->m_iSplitTop, 1200);
  // A move without the left button does not drag.
  const QRect before = w->lblSplit->geometry();
  w->picSplit_MouseMove(2, 0, 0, 3000);
  EXPECT_EQ(w->lblSplit->geometry(), before);
}

}  // namespace

TEST_F(RecordList, PrintHandsTheShownRowsAndColumnsToTheGridReport) {
  frmMarcBrowse *w = open({book("b", "2"), book("a", "1"), book("c", "3")});
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ChangeMarcBrowseMode();
  clickHeader(*w, 5);  // sorted by title: the report takes the shown order
  std::optional<orvelt::ui::GridReportRequest> asked;
  // The opener only keeps the request, so no report window opens; an empty optional afterwards
  // means that Print never asked for one.
  orvelt::ui::setGridReportOpener([&](const orvelt::ui::GridReportRequest &r) { asked = r; });
  w->tbBrowseWindow_ButtonClick("Print");
  // Taken out before the checks: it refers to a local variable, and a failing ASSERT leaves the
  // test at once.
  orvelt::ui::setGridReportOpener(nullptr);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->m_strApp, u8("MARC列表"));
  EXPECT_TRUE(asked->modal);
  EXPECT_EQ(asked->lblInfo[0], u8("MARC列表"));
  EXPECT_TRUE(asked->lblInfo[3].startsWith(u8("日期：")));
  EXPECT_TRUE(asked->lblInfo[4].startsWith(u8("编目员：")));
  // The row count leaves out the headers, which stand in row 0 of g_varGridRpt with the records
  // from row 1. Column 5's header goes over as shown, with its sort mark.
  EXPECT_EQ(g_lngGridRptRows, 3);
  EXPECT_EQ(g_lngGridRptCols, 9);
  for (int c = 1; c <= 9; ++c) EXPECT_EQ(g_varGridRpt[0][c], w->spdMarcLine->textMatrix(0, c));
  EXPECT_EQ(g_varGridRpt[1][5], "a");
  EXPECT_EQ(g_varGridRpt[3][5], "c");
  EXPECT_EQ(g_varGridRpt[2][8], w->spdMarcLine->textMatrix(2, 8));
}

TEST_F(RecordList, PrintTakesEveryShownColumnOfTheAuthorityLayoutToo) {
  typMarcRecord au = wholeRecord(2, {{"200", u8(" 0$a规范词")}}, "c");
  au.strMarcNo = "A000000001";
  frmMarcBrowse *w = open({au}, 1);
  ASSERT_TRUE(w);
  std::optional<orvelt::ui::GridReportRequest> asked;
  orvelt::ui::setGridReportOpener([&](const orvelt::ui::GridReportRequest &r) { asked = r; });
  w->tbBrowseWindow_ButtonClick("Print");
  orvelt::ui::setGridReportOpener(nullptr);
  ASSERT_TRUE(asked);
  // The expected count is taken from the grid, starting after the row header, and then also pinned
  // to 7, so a column wrongly shown or hidden fails even where grid and report agree.
  int visible = 0;
  for (int c = 1; c < w->spdMarcLine->cols(); ++c)
    visible += w->spdMarcLine->isColHidden(c) ? 0 : 1;
  EXPECT_EQ(g_lngGridRptCols, visible);
  EXPECT_EQ(g_lngGridRptCols, 7);
  EXPECT_EQ(g_varGridRpt[0][7], u8("相关参照词"));
}
