// The grid report window driven as a cataloguer drives it: the grid built
// from the input, the sheet laid out for the window and the page, the
// grid's commands, text boxes, and printing to PDF read back with
// pdftotext. Set ORVELT_SCREENSHOT_DIR to keep pictures (under Xvfb,
// QT_QPA_PLATFORM=xcb).

#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "common/ui/filedialog.h"
#include "platform/ui/pagepreview.h"
#include "platform/ui/twips.h"
#include "reports/frmflexprtnode.h"
#include "reports/frmflexprtstyle.h"
#include "reports/reportpainter.h"
#include "reportstest.h"

using namespace reportstest;
using orvelt::ui::pixelsToTwips;
using orvelt::ui::twipsToPixels;

namespace {

// The prompt log and the PDF file asker are shared by the whole process, so each test starts with
// the log empty and ends with the report closed and the asker unset. The file dialog runner is not
// reset here: a test that installs one has to remove it itself.
class FlexPrint : public testing::Test {
 protected:
  void SetUp() override { ScriptedPrompter::instance().clear(); }
  void TearDown() override {
    closeReport();
    orvelt::ui::setPdfFileAsker(nullptr);
  }
  // Gives the texts of the prompts raised since the log was last cleared, oldest first. Tests
  // filter this list by a piece of the wording, or expect it to be empty.
  QStringList asked() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  // Without the variable nothing is grabbed. The result of the save is dropped, so a directory
  // that cannot be written costs the picture and not the test.
  void shoot(QWidget *w, const char *name) {
    const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(dir + "/" + name + ".png");
  }
};

// Counts from column 0, so the sequence column is part of the sum that is compared with the grid's
// full width in twips.
int widthSum(const orvelt::ui::OGrid &g) {
  int sum = 0;
  for (int c = 0; c < g.cols(); ++c) sum += g.colWidth(c);
  return sum;
}

// A right press on the header of grid column `col`.
void rightClickHeader(frmFlexPrint *w, int col) {
  QHeaderView *h = w->grdOrder->horizontalHeader();
  // The header view numbers only the columns after the fixed ones: with one fixed column, grid
  // column 2 is section 1.
  const int section = col - w->grdOrder->fixedCols();
  const QPoint p(h->sectionViewportPosition(section) + h->sectionSize(section) / 2,
                 h->height() / 2);
  // A header view takes its mouse events through its viewport, so the click goes there and the
  // point is in viewport coordinates. A column scrolled out of sight would be missed.
  QTest::mouseClick(h->viewport(), Qt::RightButton, {}, p);
}

// Puts a box on the paper at (x, y) twips: a double-click there, the text
// typed, Enter.
void addBox(frmFlexPrint *w, int x, int y, const QString &text) {
  // Twips are 1/1440 inch. At 96 dpi a pixel is 15 twips, so 33000 becomes pixel 2200 and converts
  // back exactly; a position that is not a multiple of 15 would be rounded.
  QTest::mouseDClick(w->frame1, Qt::LeftButton, {}, QPoint(twipsToPixels(x), twipsToPixels(y)));
  // A fatal assertion in a helper leaves only the helper and the calling test runs on, which is
  // why callers check m_iLastBox after adding boxes.
  ASSERT_TRUE(w->txtAdd->isVisible());
  w->txtAdd->selectAll();
  typeText(w->txtAdd, text);
  QTest::keyClick(w->txtAdd, Qt::Key_Return);
}

}  // namespace

TEST_F(FlexPrint, BuildRulesAsATable) {
  fillInput(0, {u8("书名")});
  frmFlexPrint *w = openReport();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), u8("打印预览"));
  // Two heading rows stand even over an empty input: row 0 shows the titles and the hidden row 1
  // keeps them as they came. Data starts at row 2, so n input rows make n + 2 grid rows.
  EXPECT_EQ(w->grdOrder->rows(), 2);
  EXPECT_TRUE(w->grdOrder->isRowHidden(1));
  EXPECT_EQ(w->grdOrder->textMatrix(0, 0), u8("序号"));
  EXPECT_FALSE(w->menuTemplate->isVisible());

  // 11 and 12 titles are the two sides of the limit up to which the widths are fitted.
  for (int m : {11, 12}) {
    fillInput(3, titles(m));
    w = openReport();
    // ProperSize fitted the widths to the grid's 9675 twips only for M <=
    // 11 (column 0 is sized to its contents after it); wider grids keep
    // their contents' widths.
    if (m == 11) {
      EXPECT_NEAR(widthSum(*w->grdOrder), 9675, 400) << m;
    } else {
      EXPECT_GT(std::abs(widthSum(*w->grdOrder) - 9675), 1000) << m;
    }
  }

  fillInput(2, {u8("册数"), u8("册数"), u8("价格"), u8("编目人员")});
  orvelt::ui::GridReportRequest r;
  // A name for the application does two things: it is appended to the window title, and it makes
  // the template menu visible, which the plain request above left hidden.
  r.m_strApp = u8("MARC列表");
  w = openReport(r);
  EXPECT_EQ(w->windowTitle(), u8("打印预览－MARC列表"));
  EXPECT_TRUE(w->menuTemplate->isVisible());
  // The mask drops the vertical bits so that only the horizontal side is compared. Columns 1 and 2
  // have the same title and yet differ, left against right, so the title alone does not settle the
  // alignment.
  const auto h = [&](int c) { return w->grdOrder->colAlignment(c) & Qt::AlignHorizontal_Mask; };
  EXPECT_EQ(h(1), Qt::AlignLeft);
  EXPECT_EQ(h(2), Qt::AlignRight);
  EXPECT_EQ(h(3), Qt::AlignRight);
  EXPECT_EQ(h(4), Qt::AlignLeft);
  EXPECT_EQ(w->grdOrder->gridModel()->cellStyle(0, 2).alignment, int(Qt::AlignCenter));
  // Input row 1 lands in grid row 2, and its key goes along as the row's data.
  EXPECT_EQ(w->grdOrder->rowData(2).toString(), "K1");

  // The hint depends on both counts: 46 columns bring it with 10 rows but not with 46, and 45
  // columns with 10 rows do not bring it.
  struct {
    long n, m;
    bool hint;
  } wide[] = {{10, 46, true}, {46, 46, false}, {10, 45, false}};
  for (const auto &c : wide) {
    // The log is emptied for each case, otherwise the hint of the first would be counted again in
    // the later ones.
    ScriptedPrompter::instance().clear();
    fillInput(c.n, titles(int(c.m)));
    openReport();
    EXPECT_EQ(asked().filter(u8("表格中的列数过多")).size(), c.hint ? 1 : 0) << c.n << "x" << c.m;
  }
}

TEST_F(FlexPrint, TransposingAndBackGivesAFreshGrid) {
  fillInput(3, {u8("题名"), u8("册数"), u8("价格")});
  frmFlexPrint *w = openReport();
  // Column commands act on m_iMouseCol, which a right press on a header sets. Writing it directly
  // leaves out the click and the pop-up.
  w->m_iMouseCol = 2;
  w->menuCut_Click();
  EXPECT_TRUE(w->grdOrder->isColHidden(3));  // moved to the end
  // 价格 was column 3 and has moved up into the place of the deleted column 2.
  EXPECT_EQ(w->grdOrder->textMatrix(0, 2), u8("价格"));
  w->menuTrans->trigger();
  EXPECT_EQ(w->grdOrder->rows(), 4);
  EXPECT_EQ(w->grdOrder->cols(), 5);
  // The filled cells read input row, hyphen, input column. Input row 1 is now found in grid column
  // 2 and input row 3 in column 4, so the records run across the sheet.
  EXPECT_EQ(w->grdOrder->textMatrix(0, 2), "1-1");
  EXPECT_EQ(w->grdOrder->textMatrix(3, 4), "3-3");
  EXPECT_EQ(w->m_iSimplePrint, 1);
  EXPECT_FALSE(w->menuNewCol0->isVisible());
  w->menuUnTrans->trigger();
  // Turning back builds the grid from the input again, so the column deleted earlier is back in
  // its place and shown: three titles and the sequence column make four.
  EXPECT_EQ(w->grdOrder->cols(), 4);
  EXPECT_FALSE(w->grdOrder->isColHidden(2));
  EXPECT_EQ(w->grdOrder->textMatrix(0, 2), u8("册数"));
  for (int r = 2; r <= 4; ++r) EXPECT_EQ(w->grdOrder->textMatrix(r, 0), QString::number(r - 1));
  // The entry made for the deleted column stays.
  EXPECT_EQ(w->findChild<QAction *>("menuNewCol2")->text(), u8("册数"));
}

TEST_F(FlexPrint, AnOpenerGetsItsOwnSwitchesAndTable) {
  fillInput(2, {"A"});
  orvelt::ui::GridReportRequest simple;
  simple.m_iSimplePrint = 1;
  frmFlexPrint *w = openReport(simple);
  EXPECT_FALSE(w->menuNewCol0->isVisible());
  // A QPointer becomes null when its object is destroyed, which lets the test ask about the first
  // window without touching freed memory.
  QPointer<frmFlexPrint> first = w;
  // A second request while the first is open closes it and builds afresh.
  fillInput(5, {"B", "C"});
  w = openReport();
  // A deletion posted by deleteLater waits for the event loop, so it is delivered here by hand
  // before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  // The switch set for the first opener must not carry over to a request that leaves it at its
  // default.
  EXPECT_EQ(w->m_iSimplePrint, 0);
  EXPECT_TRUE(w->menuNewCol0->isVisible());
  EXPECT_EQ(w->grdOrder->rows(), 7);
  EXPECT_EQ(w->grdOrder->textMatrix(0, 2), "C");
}

TEST_F(FlexPrint, ShortRowsOfTheInputReadEmpty) {
  // The array is dimensioned for one row and one column, while the counts below claim three and
  // two. The grid goes by the counts, 3 + 2 heading rows = 5, and a cell the array does not hold
  // reads as empty text.
  orvelt::ui::subDimGridRpt(1, 1);
  g_varGridRpt[0][1] = "A";
  g_lngGridRptRows = 3;  // bounds past the array
  g_lngGridRptCols = 2;
  frmFlexPrint *w = openReport();
  EXPECT_EQ(w->grdOrder->rows(), 5);
  EXPECT_EQ(w->grdOrder->textMatrix(4, 2), "");
}

TEST_F(FlexPrint, TheSheetInNarrowAndWideWindowsAndPages) {
  fillInput(3, titles(3));
  frmFlexPrint *w = openReport();
  // The report opens maximized, so it is put back to normal first for the sizes asked for below to
  // take effect.
  w->showNormal();
  w->resize(500, 500);
  QApplication::processEvents();
  EXPECT_TRUE(w->hsb->isVisible());
  EXPECT_EQ(w->frame1->x(), 0);
  w->hsb->setValue(60);
  // The scroll bar counts in twips and the paper moves in pixels, to the left as the value grows:
  // 60 twips are 4 pixels at 96 dpi.
  EXPECT_EQ(w->frame1->x(), -twipsToPixels(60));
  w->resize(1100, 500);
  QApplication::processEvents();
  EXPECT_FALSE(w->hsb->isVisible());
  // Once the paper fits, the scroll offset no longer counts and the paper is centred in the client
  // area.
  EXPECT_EQ(w->frame1->x(), (w->picClient->width() - w->frame1->width()) / 2);

  const int colWidth = w->grdOrder->colWidth(1);
  w->setPageSettings(QPageSize(QPageSize::A4), QPageLayout::Landscape, w->marginsTwips());
  // Landscape A4 is 16838 twips wide. Less 680 at each side the grid gets 15478, and the line at
  // the right margin stands at 16158. The tolerance of 15 twips is one pixel at 96 dpi.
  EXPECT_NEAR(pixelsToTwips(w->grdOrder->width()), 16838 - 1360, 15);
  EXPECT_NEAR(pixelsToTwips(w->lineScope->x()), 16838 - 680, 15);
  // A new page changes the width of the grid's frame and leaves the columns as the user had them.
  EXPECT_EQ(w->grdOrder->colWidth(1), colWidth);

  w->setPageSettings(QPageSize(QPageSize::A2), QPageLayout::Landscape, w->marginsTwips());
  // The long side of A2 is about 33,676 twips, so 33000 is still on the paper but above 32,767,
  // where a coordinate held in 16 signed bits would overflow.
  addBox(w, 33000, 600, u8("远处"));
  EXPECT_EQ(w->m_iMouseX, 33000);
  // The sheet starts with boxes 0 to 6, so the first added box is number 7.
  ASSERT_EQ(w->m_iLastBox, 7);
  EXPECT_EQ(pixelsToTwips(w->lblInfo[7]->x()), 33000);
  EXPECT_EQ(w->lblInfo[7]->toPlainText(), u8("远处"));
}

TEST_F(FlexPrint, TheWindowOpensInsideASmallScreen) {
  fillInput(3, titles(3));
  frmFlexPrint *w = openReport();
  QApplication::processEvents();
  const QRect screen = w->screen()->availableGeometry();
  // frameGeometry takes in the title bar and borders, so the whole window has to fit and not just
  // its contents.
  EXPECT_TRUE(screen.contains(w->frameGeometry())) << screen.width() << "x" << screen.height();
  EXPECT_TRUE(w->isMaximized());
}

TEST_F(FlexPrint, SortingRenumbersOnlyAShownSequence) {
  fillInput(3, {u8("题名"), u8("册数")});
  // The values 5, 30 and 4 tell number order from text order: descending by text would put 5
  // first, by number 30 comes first.
  g_varGridRpt[1][2] = "5";
  g_varGridRpt[2][2] = "30";
  g_varGridRpt[3][2] = "4";
  frmFlexPrint *w = openReport();
  rightClickHeader(w, 2);
  EXPECT_EQ(w->m_iMouseCol, 2);
  EXPECT_EQ(w->m_vMouseRow, 0);
  ASSERT_TRUE(w->mnuTable->isVisible());
  w->mnuTable->hide();
  w->menuDesc->trigger();
  EXPECT_EQ(w->grdOrder->textMatrix(2, 2), "30");
  // The sequence numbers are written afresh after the sort and so still run 1 to 3 from the top,
  // while the row's key moves with its row: 30 came from input row 2, hence K2.
  EXPECT_EQ(w->grdOrder->textMatrix(2, 0), "1");
  EXPECT_EQ(w->grdOrder->textMatrix(4, 0), "3");
  EXPECT_EQ(w->grdOrder->rowData(2).toString(), "K2");

  // With the switch off the rebuilt grid hides column 0, and the sort below must leave its cells
  // empty and not number them.
  w->m_iAddOrder = 0;
  w->menuUnTrans->trigger();
  EXPECT_TRUE(w->grdOrder->isColHidden(0));
  w->m_iMouseCol = 2;
  w->menuAsc->trigger();
  EXPECT_EQ(w->grdOrder->textMatrix(2, 2), "4");
  EXPECT_EQ(w->grdOrder->textMatrix(2, 0), "");

  // The sequence column's header and the data cells open the other menu.
  EXPECT_EQ(w->popupFor(0, 0), w->mnuStyle);
  EXPECT_EQ(w->popupFor(2, 1), w->mnuStyle);
  EXPECT_EQ(w->popupFor(0, 1), w->mnuTable);
}

TEST_F(FlexPrint, DeletedColumnsAndEdits) {
  // The repeated title checks that deleted columns are kept apart by more than their names. The
  // empty title stands for a column a worker added.
  fillInput(3, {u8("册数"), u8("题名"), u8("册数"), QString()});
  frmFlexPrint *w = openReport();
  w->m_iMouseCol = 1;
  w->menuCut_Click();
  w->m_iMouseCol = 2;  // the second 册数, moved one left
  ASSERT_EQ(w->grdOrder->textMatrix(1, 2), u8("册数"));
  w->menuCut_Click();
  EXPECT_EQ(w->findChild<QAction *>("menuNewCol2")->text(), u8("册数"));
  EXPECT_EQ(w->findChild<QAction *>("menuNewCol3")->text(), u8("册数"));
  // The entries for deleted columns are numbered from 2, and m_iCutCols holds the last number
  // used: two deletions give entries 2 and 3.
  EXPECT_EQ(w->m_iCutCols, 3);
  // The column a worker added (no title of its own) is gone for good.
  const int cols = w->grdOrder->cols();
  // Looked up by its empty hidden title, since the two deletions before have shifted the columns
  // and the original position no longer holds.
  int added = -1;
  for (int c = 1; c < cols; ++c)
    if (w->grdOrder->textMatrix(1, c).isEmpty()) added = c;
  ASSERT_GT(added, 0);
  EXPECT_TRUE(w->grdOrder->startEdit(2, added));  // an added column takes edits
  // Escape closes the editor without a change, so the deletion that follows does not meet an open
  // edit.
  QTest::keyClick(w->grdOrder->cellEditor(), Qt::Key_Escape);
  w->m_iMouseCol = added;
  w->menuCut_Click();
  // A column with a title is only hidden when deleted and the count stays. This one is really
  // removed, so the count drops by one and no insert entry is made for it.
  EXPECT_EQ(w->grdOrder->cols(), cols - 1);
  EXPECT_EQ(w->findChild<QAction *>("menuNewCol4"), nullptr);

  // Input columns refuse edits; their header is renamed in place.
  EXPECT_FALSE(w->grdOrder->startEdit(2, 1));
  rightClickHeader(w, 1);
  w->mnuTable->hide();
  w->menuRename->trigger();
  ASSERT_TRUE(w->txtRename->isVisible());
  w->txtRename->selectAll();
  typeText(w->txtRename, u8("书名"));
  QTest::keyClick(w->txtRename, Qt::Key_Return);
  EXPECT_EQ(w->grdOrder->textMatrix(0, 1), u8("书名"));
  // Renaming changes the shown title in row 0 only; the hidden row 1 keeps the title from the
  // input.
  EXPECT_EQ(w->grdOrder->textMatrix(1, 1), u8("题名"));
}

TEST_F(FlexPrint, AMergedColumnPrintsItsRunsAsOne) {
  fillInput(4, {u8("分类"), u8("题名")});
  // Rows 1 to 3 hold TP and row 4 holds TQ, a run of three and a run of one. Merged, the run
  // prints its text once; unmerged, three times.
  for (int r = 1; r <= 4; ++r) g_varGridRpt[size_t(r)][1] = r <= 3 ? "TP" : "TQ";
  frmFlexPrint *w = openReport();
  w->m_iMouseCol = 1;
  w->menuUnion->trigger();
  EXPECT_TRUE(w->grdOrder->colMerge(1));
  const auto pages = w->subPrintReport();
  ASSERT_EQ(pages->count(), 1);
  EXPECT_EQ(pages->texts(0).count("TP"), 1);
  w->menuDisUnion->trigger();
  EXPECT_EQ(w->subPrintReport()->texts(0).count("TP"), 3);
}

TEST_F(FlexPrint, PrintsToPdfWithPageNumbersAgainstTheTrueCount) {
  PdfPrinter printer;
  long n = 60;
  frmFlexPrint *w = nullptr;
  // How many rows fill a page depends on the fonts of the machine, so the row count is searched
  // for, from 60 in steps of 10, until the report comes to exactly three pages.
  for (; n < 400; n += 10) {
    fillInput(n, {u8("题名"), u8("责任者")});
    w = openReport();
    if (w->subPrintReport()->count() == 3) break;
  }
  ASSERT_EQ(w->subPrintReport()->count(), 3);
  // The bar and %d have a meaning in running text, where they divide the parts and stand for the
  // page number. Typed into a box they must print as they are.
  w->lblInfo[0]->setPlainText(u8("新书|通报%d"));
  w->lblInfo[1]->setPlainText("A");
  w->lblInfo[3]->setPlainText("B");
  w->lblInfo[4]->setPlainText("C");
  printByKeys(w);
  ASSERT_EQ(printer.jobs(), 1);
  const QStringList pages = pdfPages(printer.job(1));
  ASSERT_EQ(pages.size(), 3);
  for (int p = 0; p < 3; ++p) {
    EXPECT_TRUE(pageHolds(pages[p], u8("第 %1 页，共 3 页").arg(p + 1))) << pages[p].toStdString();
    EXPECT_TRUE(pages[p].contains(u8("新书|通报%d")));
  }
  // The boxes share one printed line, and the runs of blanks stand for the gaps between them on
  // the sheet.
  EXPECT_TRUE(pages[0].contains(QRegularExpression("A {6,}B {2,}C"))) << pages[0].toStdString();
  EXPECT_TRUE(pageHolds(pages[2], QStringLiteral("%1-1").arg(n)));
  EXPECT_EQ(w->document(), nullptr);  // discarded after the print
}

TEST_F(FlexPrint, HiddenAndAddedBoxesPrintByTheirPlace) {
  PdfPrinter printer;
  fillInput(3, titles(2));
  frmFlexPrint *w = openReport();
  w->lblInfo[1]->setPlainText(u8("甲框"));
  w->lblInfo[3]->setPlainText(u8("隐框"));
  w->lblInfo[5]->setPlainText(u8("五框"));
  // The right-click menu of a box hides it from the print.
  QTest::mouseClick(w->lblInfo[3]->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  ASSERT_TRUE(w->mnuText->isVisible());
  EXPECT_FALSE(w->menuDel->isVisible());  // only added boxes are deleted
  w->mnuText->hide();
  w->menuHide->trigger();
  EXPECT_EQ(w->boxTag(3), "Hide");
  // An added box prints by its height on the sheet relative to the grid: above the top edge or
  // below the bottom edge it is printed, between the two it is left out.
  const int gridTop = pixelsToTwips(w->grdOrder->y());
  const int gridBottom = gridTop + pixelsToTwips(w->grdOrder->height());
  addBox(w, 7000, 100, u8("上方"));
  addBox(w, 7000, gridTop + 300, u8("旁边"));
  addBox(w, 7000, gridBottom + 100, u8("下方"));
  ASSERT_EQ(w->m_iLastBox, 9);
  printByKeys(w);
  const QStringList pages = pdfPages(printer.job(1));
  ASSERT_EQ(pages.size(), 1);
  // Hiding concerns the print only: the box stays on the sheet, where its menu can still be
  // reached.
  EXPECT_TRUE(w->lblInfo[3]->isVisible());
  EXPECT_FALSE(pages[0].contains(u8("隐框")));
  EXPECT_FALSE(pages[0].contains(u8("旁边")));
  // The dot does not match a line break, so both texts have to be on the same printed line.
  EXPECT_TRUE(pages[0].contains(QRegularExpression(u8("甲框.*上方"))));
  // Offsets in the extracted text give the order down the page: the last data row, then box 5
  // under the grid, then the added box below it.
  const int five = pages[0].indexOf(u8("五框")), below = pages[0].indexOf(u8("下方"));
  EXPECT_GT(below, five);
  EXPECT_GT(five, pages[0].indexOf("3-1"));

  // An added box is deleted from its menu.
  QTest::mouseClick(w->lblInfo[8]->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  ASSERT_TRUE(w->menuDel->isVisible());
  w->mnuText->hide();
  w->menuDel->trigger();
  EXPECT_EQ(w->m_iLastBox, 8);
  // The boxes after the deleted one move down a number: box 9 becomes box 8, so the numbers stay
  // without gaps.
  EXPECT_EQ(w->lblInfo[8]->toPlainText(), u8("下方"));
}

TEST_F(FlexPrint, ATallCellAndAWideGridPrintWhole) {
  PdfPrinter printer;
  fillInput(2, {u8("附注"), u8("题名")});
  QStringList lines;
  for (int i = 1; i <= 200; ++i) lines << QStringLiteral("line%1").arg(i);
  // One cell of 200 lines is taller than a page and has to be continued on the next ones. Its last
  // line and the row after it must both arrive, and the total in the footer must count the extra
  // pages.
  g_varGridRpt[1][1] = lines.join("\r\n");
  frmFlexPrint *w = openReport();
  printByKeys(w);
  const QStringList pages = pdfPages(printer.job(1));
  ASSERT_GE(pages.size(), 3);
  EXPECT_TRUE(pages.last().contains("line200"));
  EXPECT_TRUE(pageHolds(pages.last(), "2-1"));
  EXPECT_TRUE(pageHolds(pages.last(), u8("共 %1 页").arg(pages.size())));

  QStringList wide;
  for (int c = 1; c <= 13; ++c) wide << QStringLiteral("WIDECOLUMN%1").arg(c, 2, 10, QChar('0'));
  fillInput(3, wide);
  w = openReport();
  // Fourteen columns of 1,500 twips, seven a band of the A4 page: the
  // later bands begin with the sequence column again, so they hold six of
  // the others.
  for (int c = 0; c < w->grdOrder->cols(); ++c) w->grdOrder->setColWidth(c, 1500);
  printByKeys(w);
  const QStringList bands = pdfPages(printer.job(2));
  ASSERT_EQ(bands.size(), 3);
  EXPECT_TRUE(bands[0].contains("WIDECOLUMN01"));
  EXPECT_FALSE(bands[0].contains("WIDECOLUMN07"));
  EXPECT_TRUE(bands[1].contains("WIDECOLUMN07") && bands[1].contains("WIDECOLUMN12"));
  EXPECT_FALSE(bands[1].contains("WIDECOLUMN13"));
  EXPECT_TRUE(bands[2].contains("WIDECOLUMN13") && bands[2].contains("3-13"));
  for (const QString &b : bands) EXPECT_TRUE(b.contains(u8("序号"))) << b.toStdString();
  EXPECT_TRUE(pageHolds(bands[2], u8("第 3 页，共 3 页")));
}

TEST_F(FlexPrint, AWideAccessionListRepeatsItsKeyColumns) {
  // The accession list's nineteen columns, wider than the A4 page: every
  // page tells its rows by the sequence number and the title.
  PdfPrinter printer;
  const QStringList names = {
      u8("入藏日期"), u8("题名"),   u8("责任者"), u8("出版社"), u8("出版年"),   u8("ISBN"),
      u8("价格"),     u8("索书号"), u8("财产号"), u8("条码号"), u8("册数"),     u8("年代"),
      u8("卷期"),     u8("订户"),   u8("馆藏地"), u8("经手人"), u8("编目方式"), u8("Marc记录号")};
  fillInput(3, names);
  // Each title is distinct, so finding all three on a page shows that its rows can be told apart
  // there.
  for (long r = 1; r <= 3; ++r) g_varGridRpt[size_t(r)][2] = QStringLiteral("TITLE%1").arg(r);
  frmFlexPrint *w = openReport();
  // Nineteen columns of 1400 are 26,600 twips against 10,546 of usable width, which needs at least
  // three pages even before the key columns are repeated.
  for (int c = 0; c < w->grdOrder->cols(); ++c) w->grdOrder->setColWidth(c, 1400);
  printByKeys(w);
  const QStringList pages = pdfPages(printer.job(1));
  ASSERT_GE(pages.size(), 3);
  for (int p = 0; p < pages.size(); ++p) {
    EXPECT_TRUE(pages[p].contains(u8("序号")) && pages[p].contains(u8("题名"))) << p;
    for (int r = 1; r <= 3; ++r)
      EXPECT_TRUE(pages[p].contains(QStringLiteral("TITLE%1").arg(r))) << p;
  }
  EXPECT_TRUE(pages.last().contains("3-18"));
}

TEST_F(FlexPrint, APageModelOfThePreviewsPrintsEachPartWherePlaced) {
  PdfPrinter printer;
  ReportDocument d;
  d.paper = QSize(11906, 16838);
  d.margins = QMargins(680, 1440, 680, 1440);
  // Bars divide the running text into parts: the header fills the middle one, the footer the last,
  // where %d becomes the number of the page.
  d.header = RunningText::fromParts(u8("|清单|"));
  d.footer = RunningText::fromParts(u8("||第 %d 页"));
  d.blocks.push_back(
      ReportBlock::paragraph({{u8("上段文字"), {u8("宋体"), 12}, Qt::black}}, 0, 200));
  d.blocks.push_back(ReportBlock::rule(30));
  // The break sends the table to page 2, so each page can be checked for its own content and its
  // own number.
  d.blocks.push_back(ReportBlock::pageBreak());
  auto g = std::make_shared<ReportGrid>();
  // The text layer of the CJK faces names some Latin glyphs by nothing: the
  // grid in the window's font, as the report window prints it.
  g->font = reportFontOf(QApplication::font());
  g->cols = {{2000}, {2000}, {2000}};
  // Column 1 and, by rowHidden below, row 2 are hidden. Both must be absent from the print, and HA
  // and HC then follow each other with only blanks between.
  g->cols[1].hidden = true;
  g->rows = {{"HA", "HB", "HC"}, {"a1", "b1", "c1"}, {"a2", "b2", "c2"}};
  g->rowHidden = {0, 0, 1};
  d.blocks.push_back(ReportBlock::table(g));
  QtTextMeasurer m;
  auto pages = std::make_shared<const ReportPages>(layOutReport(d, m));
  orvelt::ui::PrintJob job(orvelt::ui::strJobPrinter(""), d.paper, u8("清单"));
  ASSERT_TRUE(job.print(pages->count(), reportPagePainter(pages))) << job.error().toStdString();
  const QStringList pdf = pdfPages(printer.job(1));
  ASSERT_EQ(pdf.size(), 2);
  EXPECT_TRUE(pdf[0].contains(u8("上段文字")));
  EXPECT_TRUE(pdf[0].contains(u8("清单")));
  EXPECT_TRUE(pageHolds(pdf[0], u8("第 1 页")));
  EXPECT_TRUE(pageHolds(pdf[1], u8("第 2 页")));
  EXPECT_TRUE(pdf[1].contains("a1") && pdf[1].contains("c1"));
  EXPECT_FALSE(pdf[1].contains("b1"));
  EXPECT_FALSE(pdf[1].contains("a2"));
  EXPECT_TRUE(pdf[1].contains(QRegularExpression("HA +HC")));
}

TEST_F(FlexPrint, AHeaderTallerThanThePagePreviewsAndPrintsWithinIt) {
  // Forty header rows on A5: the preview shows every page, and the printed
  // pages hold every row once, the leading header rows on each page.
  PdfPrinter printer;
  ReportDocument d;
  d.paper = QSize(8391, 11906);
  d.margins = QMargins(700, 1000, 700, 1000);
  d.header = RunningText::centred(u8("清单"));
  d.pageNumbers = true;
  auto g = std::make_shared<ReportGrid>();
  g->font = reportFontOf(QApplication::font());
  g->cols = {{3000}, {3000}};
  g->headerRows = 40;
  for (int r = 0; r < 40; ++r) g->rows.push_back({QStringLiteral("HEAD%1").arg(r), u8("表头")});
  for (int r = 1; r <= 60; ++r) g->rows.push_back({QStringLiteral("BODY%1").arg(r), u8("内容")});
  d.blocks.push_back(ReportBlock::table(g));
  QtTextMeasurer m;
  auto pages = std::make_shared<const ReportPages>(layOutReport(d, m));
  ASSERT_GE(pages->count(), 3);
  orvelt::ui::PrintJob job(orvelt::ui::strJobPrinter(""), d.paper, u8("清单"));
  // The checks on the dialog run inside the callback. Without this flag a preview that never
  // appeared would pass unnoticed.
  bool shown = false;
  // Registered before exec, which blocks until the dialog closes. The click on the print button at
  // the end of the callback closes it.
  whenModalShown<orvelt::ui::PrintPreviewDialog>([&](orvelt::ui::PrintPreviewDialog *p) {
    shown = true;
    p->resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(p->ppvPages->pageCount(), pages->count());
    shoot(p, "tall-header-preview");
    p->ppvPages->setCurrentPage(2);
    QApplication::processEvents();
    shoot(p, "tall-header-preview-2");
    p->cmdPrint->click();
  });
  orvelt::ui::PrintPreviewDialog preview(job, pages->count(), reportPagePainter(pages));
  preview.exec();
  ASSERT_TRUE(shown);
  EXPECT_EQ(preview.result(), orvelt::ui::PreviewResult::Printed);
  const QStringList pdf = pdfPages(printer.job(1));
  ASSERT_EQ(pdf.size(), pages->count());
  const QString all = pdf.join('\n');
  for (int r = 1; r <= 60; ++r)
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("\\bBODY%1\\b").arg(r))), 1) << r;
  // HEAD0 is found in no other heading, whereas HEAD1 would also be found in HEAD10.
  for (const QString &page : pdf) EXPECT_TRUE(page.contains("HEAD0")) << page.toStdString();
}

TEST_F(FlexPrint, A2PaperNumbersEveryPage) {
  PdfPrinter printer;
  fillInput(300, titles(2));
  frmFlexPrint *w = openReport();
  w->setPageSettings(QPageSize(QPageSize::A2), QPageLayout::Portrait, w->marginsTwips());
  printByKeys(w);
  const QStringList pages = pdfPages(printer.job(1));
  ASSERT_GE(pages.size(), 2);
  for (int p = 0; p < pages.size(); ++p) {
    // The total is taken from the pages actually printed, so the footer has to agree with the file
    // and not with an estimate.
    EXPECT_TRUE(pageHolds(pages[p], u8("第 %1 页，共 %2 页").arg(p + 1).arg(pages.size())));
    // The number is the last line of the page.
    const QStringList ls = pages[p].trimmed().split('\n');
    EXPECT_TRUE(pageHolds(ls.last(), u8("第 %1 页").arg(p + 1))) << ls.last().toStdString();
  }
}

TEST_F(FlexPrint, CancelledPrintsNoPrinterAndPrinterFaults) {
  {
    // The inner block ends this printer's life before the second half sets up a system without
    // one.
    PdfPrinter printer;
    fillInput(3, titles(2));
    frmFlexPrint *w = openReport();
    printByKeys(w, false);
    EXPECT_FALSE(QFile::exists(printer.job(1)));

    // The setting counts pages from 0 and the message from 1, so 1 is reported as page 2. The 300
    // rows make sure there is a second page.
    printer.failAtPage = 1;
    fillInput(300, titles(2));
    w = openReport();
    printByKeys(w);
    EXPECT_EQ(asked().filter(u8("第2页出错")).size(), 1) << asked().join("\n").toStdString();
    EXPECT_TRUE(w->isVisible());  // the window stays
  }
  PdfPrinter none(false);
  EXPECT_EQ(orvelt::ui::printerChoices(), QStringList{orvelt::ui::strPdfPrinterName()});
  QTemporaryDir dir;
  const QString file = dir.filePath(u8("报表.pdf"));
  // The print dialog names the PDF file, and no second question follows.
  int asker = 0;
  // The asker only counts its calls. The name typed in the print dialog has to be enough, so the
  // count must stay at zero.
  orvelt::ui::setPdfFileAsker([&asker](QWidget *, const QString &) {
    ++asker;
    return QString();
  });
  fillInput(3, titles(2));
  frmFlexPrint *w = openReport();
  QString suggested;
  whenModalShown<QPrintDialog>([&](QPrintDialog *d) {
    // The field is found by its object name inside the print dialog that Qt builds from widgets; a
    // native dialog would have no such child.
    auto *name = d->findChild<QLineEdit *>(QStringLiteral("filename"));
    ASSERT_NE(name, nullptr);
    suggested = name->text();
    name->setText(file);
    d->accept();
  });
  QTest::keyClick(w, Qt::Key_P, Qt::AltModifier);
  EXPECT_TRUE(suggested.endsWith(u8("打印预览.pdf"))) << suggested.toStdString();
  EXPECT_EQ(asker, 0);
  const QStringList pages = pdfPages(file);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pageHolds(pages[0], u8("第 1 页，共 1 页")));
}

TEST_F(FlexPrint, PreviewShowsTheDocumentAndTurnsBack) {
  PdfPrinter printer;
  fillInput(200, titles(3));
  frmFlexPrint *w = openReport();
  shoot(w, "report-sheet");
  QTest::keyClick(w, Qt::Key_V, Qt::AltModifier);
  EXPECT_FALSE(w->m_bEditView);
  EXPECT_TRUE(w->vpOrder->isVisible());
  EXPECT_FALSE(w->frame1->isVisible());
  ASSERT_NE(w->document(), nullptr);
  EXPECT_EQ(w->vpOrder->pageCount(), w->document()->count());
  // Only the pages in sight are painted; the keys turn them.
  ASSERT_GT(w->vpOrder->pageCount(), 3);
  QApplication::processEvents();
  EXPECT_LE(w->vpOrder->paintedPages(), 2);
  EXPECT_LE(w->document()->laidOutPages(), 2);  // the others only counted
  EXPECT_EQ(w->vpOrder->currentPage(), 1);
  // The page keys go to the widget with the focus, so the preview takes it before they are sent.
  w->vpOrder->setFocus();
  QTest::keyClick(w->vpOrder, Qt::Key_PageDown);
  EXPECT_EQ(w->vpOrder->currentPage(), 2);
  QTest::keyClick(w->vpOrder, Qt::Key_End);
  EXPECT_EQ(w->vpOrder->currentPage(), w->vpOrder->pageCount());
  QTest::keyClick(w->vpOrder, Qt::Key_Home);
  EXPECT_EQ(w->vpOrder->currentPage(), 1);
  shoot(w, "report-preview");
  QTest::keyClick(w, Qt::Key_V, Qt::AltModifier);
  EXPECT_TRUE(w->m_bEditView);
  EXPECT_TRUE(w->frame1->isVisible());
  EXPECT_FALSE(w->vpOrder->isVisible());
  // The pages previewed, laid out when asked for, are the sheet as it was
  // previewed: an edit afterwards shows in the next preview only.
  const auto shown = w->document();
  for (int r = 2; r < w->grdOrder->rows(); ++r) w->grdOrder->setTextMatrix(r, 1, u8("改过"));
  // Asking for the text lays out pages that were not yet laid out, and this happens after the
  // edit. A document that read the live grid would show the new text here.
  for (int p = 0; p < shown->count(); ++p) EXPECT_FALSE(shown->texts(p).contains(u8("改过"))) << p;
  EXPECT_TRUE(w->subPrintReport()->texts(0).contains(u8("改过")));
  w->menuTrans->trigger();
  shoot(w, "report-transposed");
}

TEST_F(FlexPrint, PrinterChoiceListsThePdfFile) {
  PdfPrinter printer;
  fillInput(3, titles(2));
  frmFlexPrint *w = openReport();
  whenModalShown<QDialog>([](QDialog *d) {
    auto *combo = d->findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    // Two entries: the printer set up for the test and the PDF file.
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(combo->findText(orvelt::ui::strPdfPrinterName()));
    d->accept();
  });
  QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(w->printerName(), orvelt::ui::strPdfPrinterName());
}

TEST_F(FlexPrint, ExportMenuItemsWriteNothingWhenTheDialogIsCancelled) {
  fillInput(3, titles(2));
  frmFlexPrint *w = openReport();
  int dialogs = 0;
  // A default answer counts as a cancelled dialog. Each of the five export commands must ask once
  // and then stop without a message.
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &) {
    ++dialogs;
    return orvelt::ui::FileDialogAnswer{};
  });
  // The export menu holds its items; each asks for its file.
  QStringList items;
  for (QAction *a : w->mnuExport->actions()) items << a->text();
  for (QAction *a : w->mnuTemplate->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{u8("保存到历史报表"), u8("导出文本文件"), u8("导出到工作簿"),
                                u8("导出Excel文件"), u8("导出html文件"), u8("导出xml文件"),
                                u8("保存用户设定"), u8("按用户模板打印")}));
  for (QAction *a : {w->menuExp01, w->menuExp02, w->menuExp03, w->menuExp04, w->menuExp05})
    a->trigger();
  // Removed here because the fixture does not do it, and the lambda refers to a local variable of
  // this test.
  orvelt::ui::setFileDialogRunner({});
  EXPECT_EQ(dialogs, 5);
  EXPECT_TRUE(asked().isEmpty()) << asked().join("\n").toStdString();
}

TEST_F(FlexPrint, TextStyleByHighlight) {
  fillInput(4, titles(3));
  frmFlexPrint *w = openReport();
  const orvelt::ui::OGridModel &m = *w->grdOrder->gridModel();
  // 选中列, then 凸出: only that column's cells.
  w->m_iMouseCol = 2;
  w->menuSelect->trigger();
  w->menuTextRaised->trigger();
  EXPECT_EQ(m.cellStyle(3, 2).textStyle, 1);
  // -1 marks a cell with no style of its own, which therefore follows the grid's.
  EXPECT_EQ(m.cellStyle(3, 1).textStyle, -1);
  EXPECT_EQ(w->grdOrder->textStyle(), 0);
  // Highlighting off: every normal and fixed cell; the column keeps its own.
  w->grdOrder->setHighlight(false);
  w->menuTextInset->trigger();
  EXPECT_EQ(w->grdOrder->textStyle(), 2);
  EXPECT_EQ(w->grdOrder->fixedTextStyle(), 2);
  EXPECT_EQ(w->gridStyle().textStyle, 2);
  EXPECT_EQ(m.cellStyle(3, 2).textStyle, 1);
  shoot(w, "report-inset");
}

TEST_F(FlexPrint, InsertEntriesAndAMarcTitlesDoubleClickReachTheirCommands) {
  fillInput(3, {u8("题名"), u8("册数"), u8("价格")});
  frmFlexPrint *w = openReport();
  w->m_iMouseCol = 2;
  w->menuCut_Click();
  const int cols = w->grdOrder->cols();
  ASSERT_TRUE(w->grdOrder->isColHidden(cols - 1));
  w->findChild<QAction *>("menuNewCol2")->trigger();
  EXPECT_TRUE(asked().isEmpty()) << asked().join("\n").toStdString();
  // The entry brings back the hidden column from the end and does not add a new one, so the count
  // stays the same.
  EXPECT_EQ(w->grdOrder->cols(), cols);
  EXPECT_EQ(w->grdOrder->textMatrix(1, 2), u8("册数"));
  EXPECT_FALSE(w->grdOrder->isColHidden(2));

  // Only the shown title of a column whose hidden title begins with "$"
  // answers a double-click: it opens the subfield pop-up.
  w->grdOrder->setTextMatrix(1, 1, " $200a;245a.");
  QHeaderView *h = w->grdOrder->horizontalHeader();
  auto dclickHeader = [&](int col) {
    const int section = col - w->grdOrder->fixedCols();
    const QPoint p(h->sectionViewportPosition(section) + h->sectionSize(section) / 2,
                   h->height() / 2);
    QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, p);
  };
  int popups = 0;
  auto escape = [&] {
    whenModalShown<orvelt::reports::frmFlexPrtNode>([&](orvelt::reports::frmFlexPrtNode *n) {
      ++popups;
      QTest::keyClick(n->txtCN, Qt::Key_Escape);
    });
  };
  // Set once, before the two double-clicks that must open nothing, and still waiting for the
  // third. The pop-up is modal, so without the Escape the last double-click would not return.
  escape();
  dclickHeader(2);
  const QRect cell = w->grdOrder->visualRect(w->grdOrder->model()->index(1, 0));
  QTest::mouseDClick(w->grdOrder->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(popups, 0);
  dclickHeader(1);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(w->grdOrder->textMatrix(1, 1), " $200a;245a.");
}

// ---- the style dialog ----------------------------------------------------------

TEST_F(FlexPrint, StyleDialogAppliesByHighlight) {
  fillInput(4, titles(3));
  frmFlexPrint *w = openReport();
  // 选中列, then 颜色: only that column's cells take the colour.
  w->m_iMouseCol = 2;
  w->menuSelect->trigger();
  ASSERT_TRUE(w->grdOrder->highlight());
  const QColor pink(0xFF, 0xC0, 0xC0);
  whenModalShown<frmFlexPrtStyle>([&](frmFlexPrtStyle *d) {
    EXPECT_FALSE(d->grdColor->isRowHidden(0));
    d->grdColor->setCellBackColor(0, 1, 0, 1, pink);
    shoot(d, "style-colours");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  w->menuGridColor->trigger();
  EXPECT_EQ(w->grdOrder->cellBackColor(3, 2), pink);
  EXPECT_NE(w->grdOrder->cellBackColor(3, 1), pink);
  // The colour went to the cells of the selected column; the grid's own back colour is still
  // white.
  EXPECT_EQ(w->gridStyle().back, QColor(Qt::white));

  // Grid-line mode with highlighting off: 确定 also applies the colours read
  // when it was shown, and the selection loses colours of its own.
  w->grdOrder->setHighlight(false);
  // The current cell lies in the column coloured before, so the loss of its own colour can be seen
  // after the dialog closes.
  w->grdOrder->setCurrentCell(3, 2);
  whenModalShown<frmFlexPrtStyle>([&](frmFlexPrtStyle *d) {
    EXPECT_TRUE(d->grdColor->isRowHidden(0));
    EXPECT_EQ(d->lblHelp->text(), u8("设定网格线风格："));
    // F4 drops row 4's list; two steps down from 正常显示.
    d->grdColor->setCurrentCell(4, 1);
    d->grdColor->setFocus();
    QTest::keyClick(d->grdColor, Qt::Key_F4);
    QApplication::processEvents();
    auto *list = d->grdColor->findChild<QComboBox *>("ogridList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), u8("正常显示"));
    // The drop-down is closed first so that the arrow keys reach the combo box itself and not its
    // open list.
    list->hidePopup();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(d->grdColor->textMatrix(4, 1), u8("只显示水平线"));
    shoot(d, "style-lines");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  w->menuGridLine->trigger();
  // 只显示水平线 is kept as style 4; the number is not its distance from 正常显示 in the list.
  EXPECT_EQ(w->gridStyle().lineStyle, 4);
  EXPECT_EQ(w->grdOrder->gridLineStyle(), 4);
  EXPECT_EQ(w->grdOrder->cellBackColor(3, 2), QColor(Qt::white));
  // The fixed cells take the grid's lines, back and text colours.
  EXPECT_EQ(w->grdOrder->fixedGridLineStyle(), 4);
  EXPECT_EQ(w->grdOrder->fixedGridLineColor(), w->gridStyle().line);
  EXPECT_EQ(w->gridStyle().fixedBack, QColor(Qt::white));
  EXPECT_EQ(w->gridStyle().fixedFore, w->gridStyle().fore);
  // The snapshot that carries the sheet's state must show the same line style for the fixed cells
  // as the grid on screen.
  EXPECT_EQ(w->sheetSnapshot().grid.fixedLineStyle, 4);
  EXPECT_EQ(w->sheetSnapshot().grid.fixedCols, 1);
}

TEST_F(FlexPrint, StyleDialogKeepsWhatIsNotChosen) {
  fillInput(2, titles(2));
  frmFlexPrint *w = openReport();
  frmFlexPrint::GridStyle s = w->gridStyle();
  // The list has no entry for this style, so OK must leave it alone when no line style was picked,
  // and must not replace it with one of the four.
  s.lineStyle = 2;  // none of the four
  w->setGridStyle(s);
  whenModalShown<frmFlexPrtStyle>([&](frmFlexPrtStyle *d) {
    // F4 on a swatch opens the colour dialog; cancelled, the swatch stays.
    const QColor before = d->swatch(1);
    d->grdColor->setCurrentCell(1, 1);
    d->grdColor->setFocus();
    bool asked = false;
    // Registered before the key is pressed, since the colour dialog blocks until it is closed.
    whenModalShown<QColorDialog>([&](QColorDialog *c) {
      asked = true;
      c->reject();
    });
    QTest::keyClick(d->grdColor, Qt::Key_F4);
    EXPECT_TRUE(asked);
    EXPECT_EQ(d->swatch(1), before);
    // Typed keys open the swatch's button, never its text.
    QTest::keyClick(d->grdColor, Qt::Key_X);
    QApplication::processEvents();
    auto *button = d->grdColor->findChild<QToolButton *>("ogridEllipsisButton");
    ASSERT_NE(button, nullptr);
    whenModalShown<QColorDialog>([](QColorDialog *c) {
      c->setCurrentColor(QColor(0, 0x80, 0));
      c->accept();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(d->swatch(1), QColor(0, 0x80, 0));
    // A swatch is kept as a colour only; its cell text stays empty.
    EXPECT_EQ(d->grdColor->textMatrix(1, 1), "");
    // Row 5 takes one digit.
    d->grdColor->setCurrentCell(5, 1);
    ASSERT_TRUE(d->grdColor->startEdit(5, 1));
    QLineEdit *e = d->grdColor->cellEditor();
    ASSERT_NE(e, nullptr);
    e->selectAll();
    // The field stops after one digit: 3 goes in, and 7 and x are refused.
    QTest::keyClicks(e, "37x");
    EXPECT_EQ(e->text(), "3");
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();  // the edit is committed from the event loop
    EXPECT_EQ(d->grdColor->textMatrix(5, 1), "3");
    EXPECT_FALSE(d->grdColor->startEdit(5, 0));
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  w->menuGridColor->trigger();
  EXPECT_EQ(w->gridStyle().lineStyle, 2);
  EXPECT_EQ(w->gridStyle().lineWidth, 3);
  EXPECT_EQ(w->gridStyle().fore, QColor(0, 0x80, 0));
}
