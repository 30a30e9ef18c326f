#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"

using namespace orvelt::ui;

namespace {

// A report-shaped grid: two fixed rows (row 1 hidden), one fixed column.
void fillReport(OGrid &g, int dataRows, int dataCols) {
  g.setRedraw(false);
  g.setCols(dataCols + 1);
  g.setRows(dataRows + 2);
  g.setFixedRows(2);
  g.setFixedCols(1);
  g.setTextMatrix(0, 0, QString::fromUtf8("序号"));
  for (int c = 1; c <= dataCols; ++c) {
    g.setTextMatrix(0, c, QString::fromUtf8("列%1").arg(c));
    g.setTextMatrix(1, c, QStringLiteral("t%1").arg(c));
  }
  for (int r = 2; r < dataRows + 2; ++r) {
    g.setTextMatrix(r, 0, QString::number(r - 1));
    for (int c = 1; c <= dataCols; ++c)
      g.setTextMatrix(r, c, QStringLiteral("%1-%2").arg(r).arg(c));
  }
  g.setRowHidden(1, true);
  g.setRedraw(true);
}

void press(QWidget *w, QPoint pos) {
  QMouseEvent down(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

}  // namespace

TEST(OGrid, FillsAndScrollsThirtyThousandRows) {
  OGrid g;
  g.resize(800, 600);
  fillReport(g, 30000, 12);
  g.show();
  QApplication::processEvents();
  EXPECT_EQ(g.rows(), 30002);
  EXPECT_EQ(g.cols(), 13);
  EXPECT_EQ(g.model()->rowCount(), 30000);
  EXPECT_EQ(g.model()->columnCount(), 12);
  EXPECT_EQ(g.textMatrix(30001, 12), "30001-12");
  g.scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(g.verticalScrollBar()->value(), g.verticalScrollBar()->maximum());
  EXPECT_GT(g.verticalScrollBar()->maximum(), 0);
  // The last data row is what shows at the bottom edge.
  const int bottom = g.rowAt(g.viewport()->height() - 2);
  EXPECT_EQ(g.model()->index(bottom, 0).data().toString(), QStringLiteral("%1-1").arg(bottom + 2));
}

TEST(OGrid, FixedRowsAndColumnsAreTheHeaders) {
  OGrid g;
  fillReport(g, 3, 2);
  // Hidden fixed row 1 is left out of the column header; column 0 labels rows.
  EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("列1"));
  EXPECT_EQ(g.model()->headerData(2, Qt::Vertical).toString(), "3");
  g.setRowHidden(1, false);
  EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("列2\nt2"));
  g.setCellBackColor(0, 0, 0, 2, QColor(0xE0, 0xE0, 0xE0));
  g.setRowHidden(1, true);
  EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
            QColor(0xE0, 0xE0, 0xE0));
  // Hiding the only fixed column hides the row header.
  g.show();
  g.setColHidden(0, true);
  EXPECT_FALSE(g.verticalHeader()->isVisible());
  g.setColHidden(0, false);
  EXPECT_TRUE(g.verticalHeader()->isVisible());
}

// Rows hidden and shown again while redrawing is off (a filter typed key
// by key): the view follows each row's flag once redrawing is back on.
TEST(OGrid, RowsShownAgainWhileRedrawIsOffShowInTheView) {
  OGrid g;
  fillReport(g, 4, 1);
  g.show();
  const auto viewHidden = [&] {
    QString out;
    for (int r = 0; r < g.model()->rowCount(); ++r) out += g.isRowHidden(r + 2) ? u'1' : u'0';
    out += u'|';
    for (int r = 0; r < g.model()->rowCount(); ++r)
      out += static_cast<QTableView &>(g).isRowHidden(r) ? u'1' : u'0';
    return out;
  };
  g.setRedraw(false);
  for (int r : {2, 3, 4}) g.setRowHidden(r, true);
  g.setRedraw(true);
  EXPECT_EQ(viewHidden(), "1110|1110");
  g.setRedraw(false);
  g.setRowHidden(3, false);
  g.setRowHidden(5, true);
  g.setRedraw(true);
  EXPECT_EQ(viewHidden(), "1011|1011");
}

TEST(OGrid, LayoutSurvivesRedrawOffAndSort) {
  OGrid g;
  g.setCols(3);
  g.setRows(1);
  g.setFixedRows(1);
  for (const char *row : {"a\t10\tx", "b\t9\ty", "c\t100\tz", "d\tabc\tw"}) g.addItem(row);
  g.setColWidth(1, 1500);
  g.setColHidden(2, true);
  g.setRowHidden(2, true);  // "b"
  g.setRowHeight(3, 600);   // "c"
  g.setRedraw(false);
  g.setTextMatrix(1, 0, "A");
  g.setRedraw(true);
  EXPECT_EQ(g.colWidth(1), 1500);
  EXPECT_EQ(g.rowHeight(3), 600);
  EXPECT_TRUE(g.QTableView::isColumnHidden(2));
  EXPECT_TRUE(g.QTableView::isRowHidden(1));

  int sortedCol = -1;
  QObject::connect(&g, &OGrid::afterSort, [&](int c, Qt::SortOrder) { sortedCol = c; });
  g.sort(1, Qt::AscendingOrder);
  EXPECT_EQ(sortedCol, 1);
  QStringList order;
  for (int r = 1; r < g.rows(); ++r) order << g.textMatrix(r, 1);
  // Numbers as numbers, then texts; the fixed row stays on top.
  EXPECT_EQ(order, QStringList({"9", "10", "100", "abc"}));
  // Hidden state and height move with their rows.
  EXPECT_TRUE(g.isRowHidden(1));
  EXPECT_TRUE(g.QTableView::isRowHidden(0));
  EXPECT_EQ(g.rowHeight(3), 600);
  g.sort(1, Qt::DescendingOrder);
  EXPECT_EQ(g.textMatrix(1, 1), "abc");
}

// The rows hidden or given a height are counted, so that a reset with none
// has nothing to go through; rows that go take their part of the count.
TEST(OGrid, RowsHiddenOrGivenAHeightStaySoThroughAResetWhateverRowsWent) {
  OGrid g;
  g.setCols(2);
  g.setRows(1);
  g.setFixedRows(1);
  for (const char *row : {"1\ta", "2\tb", "3\tc", "4\td", "5\te", "6\tf"}) g.addItem(row);
  OGridModel &m = *g.gridModel();
  auto reset = [&] {
    g.setRedraw(false);
    g.setTextMatrix(1, 1, g.textMatrix(1, 1) + "+");
    g.setRedraw(true);
  };
  g.setRowHidden(2, true);
  g.setRowHeight(3, 600);
  g.setRowHidden(6, true);
  g.setRowHeight(5, 700);
  g.setRowHeight(5, 750);  // again: still one row
  EXPECT_EQ(m.laidOutRowCount(), 4);
  g.removeItem(6);  // the last row, hidden
  g.setRows(5);     // cuts row 5, given a height
  EXPECT_EQ(m.laidOutRowCount(), 2);
  reset();
  EXPECT_TRUE(g.QTableView::isRowHidden(1));
  EXPECT_EQ(g.rowHeight(3), 600);
  g.setRowHidden(2, false);
  g.setRowHeight(3, -1);
  EXPECT_EQ(m.laidOutRowCount(), 0);
  g.setRowHidden(4, true);
  reset();
  EXPECT_FALSE(g.QTableView::isRowHidden(1));
  EXPECT_TRUE(g.QTableView::isRowHidden(3));
  g.removeItem(1);  // above it: the hidden row moves up
  reset();
  EXPECT_EQ(m.laidOutRowCount(), 1);
  EXPECT_TRUE(g.isRowHidden(3));
  EXPECT_TRUE(g.QTableView::isRowHidden(2));
}

TEST(OGrid, InsertRemoveColoursAndSelection) {
  OGrid g;
  g.setCols(4);
  g.setRows(2);
  g.setFixedRows(1);
  g.setFixedCols(1);
  g.setTextMatrix(1, 1, "leader");
  g.addItem(QString::fromUtf8("题名\t200\t1 \t|a书名"), 2);
  g.addItem(QString::fromUtf8("责任\t700\t 0\t|a张三"), 2);
  EXPECT_EQ(g.rows(), 4);
  EXPECT_EQ(g.textMatrix(2, 1), "700");
  EXPECT_EQ(g.textMatrix(3, 3), QString::fromUtf8("|a书名"));
  g.setCellBackColor(2, 1, 3, 3, QColor(255, 225, 225));
  EXPECT_EQ(g.cellBackColor(3, 2), QColor(255, 225, 225));
  EXPECT_FALSE(g.cellBackColor(3, 0).isValid());
  g.removeItem(2);
  EXPECT_EQ(g.rows(), 3);
  EXPECT_EQ(g.textMatrix(2, 1), "200");
  EXPECT_EQ(g.cellBackColor(2, 2), QColor(255, 225, 225));

  g.selectRange(1, 1, 2, 3);
  int r1, c1, r2, c2;
  g.selectedRange(&r1, &c1, &r2, &c2);
  EXPECT_EQ(QList<int>({r1, c1, r2, c2}), QList<int>({1, 1, 2, 3}));
  EXPECT_EQ(g.selectedRows(), QList<int>({1, 2}));
  g.setCurrentCell(2, 3);
  EXPECT_EQ(g.row(), 2);
  EXPECT_EQ(g.col(), 3);
  // Out-of-range cells read empty and ignore writes.
  g.setTextMatrix(99, 1, "x");
  EXPECT_EQ(g.textMatrix(99, 1), "");
}

TEST(OGrid, EditFilterAndColumnMask) {
  OGrid g;
  g.setCols(3);
  g.setRows(3);
  g.setFixedRows(1);
  g.setEditable(true);
  g.setEditFilter([](int, int col) { return col != 2; });
  g.setColEditMask(1, "000");
  g.show();
  EXPECT_FALSE(g.startEdit(1, 2));
  ASSERT_TRUE(g.startEdit(1, 1));
  ASSERT_TRUE(g.cellEditor());
  EXPECT_EQ(g.cellEditor()->inputMask(), "000");
  g.setEditable(false);
  EXPECT_FALSE(g.startEdit(2, 1));
}

// A grid of list cells: column 1 coded, column 2 ellipsis, column 3 a list
// given for each edit; row 3 refuses edits.
struct ListGrid {
  OGrid g;
  ListGrid() {
    g.setCols(4);
    g.setRows(4);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setEditable(true);
    g.setEditFilter([](int row, int) { return row != 3; });
    g.setColComboList(1, QString::fromUtf8("#0;不排序|#1;升序|#2;降序"));
    g.setColComboList(2, "...");
    g.setEditComboList([](int, int col) {
      return col == 3 ? QString::fromUtf8("#0;正常显示|#1;不显示") : QString();
    });
    g.setTextMatrix(1, 1, "1");
    g.setTextMatrix(2, 1, "7");  // no item's code
    g.setTextMatrix(1, 2, "swatch");
    g.resize(500, 200);
    g.show();
    QApplication::processEvents();
  }
  QComboBox *list() const { return g.findChild<QComboBox *>("ogridList"); }
};

TEST(OGridList, ACodedColumnKeepsTheCodeAndShowsTheText) {
  ListGrid t;
  OGrid &g = t.g;
  EXPECT_EQ(g.textMatrix(1, 1), "1");
  EXPECT_EQ(g.cellShownText(1, 1), QString::fromUtf8("升序"));
  EXPECT_EQ(g.cellShownText(2, 1), "7");
  EXPECT_EQ(g.cellShownText(0, 1), "");  // a fixed cell shows its own text

  // F4 opens the list on the cell's item; Down chooses the next, Enter ends.
  g.setCurrentCell(1, 1);
  g.setFocus();
  QTest::keyClick(&g, Qt::Key_F4);
  QApplication::processEvents();
  QComboBox *combo = t.list();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), QString::fromUtf8("升序"));
  EXPECT_TRUE(combo->view()->isVisible());
  combo->hidePopup();
  QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(g.textMatrix(1, 1), "2");
  EXPECT_EQ(g.cellShownText(1, 1), QString::fromUtf8("降序"));

  // A cell holding no item's code keeps it when nothing is chosen.
  ASSERT_TRUE(g.startEdit(2, 1));
  QTest::keyClick(t.list(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(g.textMatrix(2, 1), "7");
  // A refused cell opens nothing.
  EXPECT_FALSE(g.dropDown(3, 1));
}

TEST(OGridList, AnEditsListPutsTheTextIntoTheCell) {
  ListGrid t;
  OGrid &g = t.g;
  ASSERT_TRUE(g.startEdit(1, 3));
  QComboBox *combo = t.list();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentIndex(), -1);
  combo->setCurrentIndex(1);
  emit combo->activated(1);  // as a click on the item
  QApplication::processEvents();
  EXPECT_EQ(g.textMatrix(1, 3), QString::fromUtf8("不显示"));
  EXPECT_EQ(g.cellShownText(1, 3), QString::fromUtf8("不显示"));
}

TEST(OGridList, AnEllipsisCellReportsItsButtonAndTakesNoTyping) {
  ListGrid t;
  OGrid &g = t.g;
  QSignalSpy clicked(&g, &OGrid::cellButtonClicked);
  g.setCurrentCell(1, 2);
  g.setFocus();
  QTest::keyClick(&g, Qt::Key_F4);
  QTest::keyClick(&g, Qt::Key_Space);
  ASSERT_EQ(clicked.size(), 2);
  EXPECT_EQ(clicked[0], (QList<QVariant>{1, 2}));
  // The button drawn in the current cell.
  const QRect cell = g.visualRect(g.model()->index(0, 1));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
  EXPECT_EQ(clicked.size(), 3);
  // Typing opens the cell's editor: its button, and the text stays.
  QTest::keyClick(&g, Qt::Key_X);
  QApplication::processEvents();
  auto *button = g.findChild<QToolButton *>("ogridEllipsisButton");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicked.size(), 4);
  EXPECT_EQ(g.textMatrix(1, 2), "swatch");
  // The refused row has no button.
  g.setCurrentCell(3, 2);
  QTest::keyClick(&g, Qt::Key_F4);
  EXPECT_EQ(clicked.size(), 4);
}

TEST(OGrid, FixedCellsDrawTheirOwnGridLines) {
  OGrid g;
  fillReport(g, 3, 2);
  g.resize(400, 200);
  g.show();
  QApplication::processEvents();
  QHeaderView *h = g.horizontalHeader();
  const QColor red(0xFF, 0, 0);
  struct {
    int style;
    bool bottom, right;
  } cases[] = {{1, true, true}, {4, true, false}, {8, false, true}, {0, false, false}};
  // Raised texts in the fixed cells draw with the header's lines.
  g.setFixedTextStyle(1);
  EXPECT_EQ(g.fixedTextStyle(), 1);
  (void)h->viewport()->grab();
  for (const auto &c : cases) {
    g.setFixedGridLines(c.style, red);
    EXPECT_EQ(g.fixedGridLineStyle(), c.style);
    const QImage img = h->viewport()->grab().toImage();
    const int x = h->sectionViewportPosition(0), w = h->sectionSize(0);
    const int dpr = int(img.devicePixelRatio());
    auto isRed = [&](int px, int py) { return QColor(img.pixel(px * dpr, py * dpr)) == red; };
    EXPECT_EQ(isRed(x + w / 2, h->height() - 1), c.bottom) << c.style;
    EXPECT_EQ(isRed(x + w - 1, h->height() / 2), c.right) << c.style;
  }
}

TEST(OGrid, MouseCellIncludesFixedCells) {
  OGrid g;
  fillReport(g, 5, 3);
  g.resize(400, 300);
  g.show();
  QApplication::processEvents();
  const QRect cell = g.visualRect(g.model()->index(1, 1));
  press(g.viewport(), cell.center());
  EXPECT_EQ(g.mouseRow(), 3);
  EXPECT_EQ(g.mouseCol(), 2);
  press(g.horizontalHeader()->viewport(),
        QPoint(g.horizontalHeader()->sectionViewportPosition(2) + 3, 3));
  EXPECT_EQ(g.mouseRow(), 0);
  EXPECT_EQ(g.mouseCol(), 3);
}

TEST(OGridSort, CellTextsCompareNumbersAsNumbersAndTextsByCodePoint) {
  struct Case {
    const char *a, *b;
    int expected;
  };
  const Case cases[] = {
      {"2", "10", -1},    // numbers, not texts
      {" 2 ", "2.0", 0},  // blanks around a number
      {"-1", "0.5", -1},  //
      {"9", "abc", -1},   // a number before any text
      {"7501300011", "750130001X", -1},
      {"Nan", "Max", 1},                         // words that a number parser would take
      {"inf", "abc", 1},                         //
      {"B", "a", -1},                            // code points: capitals first
      {"ab", "abc", -1},                         //
      {"", "a", -1},                             //
      {"中", "中国", -1},                        //
      {"\xef\xbc\x81", "\xf0\x9f\x98\x80", -1},  // U+FF01 before U+1F600
      {"\xf0\x9f\x98\x80", "\xee\x80\x80", 1},   // U+1F600 after U+E000
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
    EXPECT_EQ(compareCellTexts(a, b), c.expected);
    EXPECT_EQ(compareCellTexts(b, a), -c.expected);
  }
}

namespace {

// Rows of (name, class, serial, call number), added in the order given.
void fillCallNumbers(OGrid &g, const QStringList &rows) {
  g.setCols(5);
  g.setRows(1);
  g.setFixedRows(1);
  g.setFixedCols(1);
  for (const QString &r : rows) g.addItem("\t" + r);
}

QStringList column(const OGrid &g, int col) {
  QStringList out;
  for (int r = g.fixedRows(); r < g.rows(); ++r) out << g.textMatrix(r, col);
  return out;
}

}  // namespace

TEST(OGridSort, UpToThreeKeysThenTheLoadedOrder) {
  OGrid g;
  fillCallNumbers(g, {"a\tK\t10\tK/10", "b\tI\t2\tI/2", "c\tK\t2\tK/2b", "d\tI\t10\tI/10",
                      "e\tK\t2\tK/2a", "f\tI\t2\tI/2"});
  struct Case {
    const char *name;
    std::vector<OGridSortKey> keys;
    QStringList order;
  };
  const auto up = Qt::AscendingOrder, down = Qt::DescendingOrder;
  const Case cases[] = {
      {"class, serial, text up", {{2, up}, {3, up}, {4, up}}, {"b", "f", "d", "e", "c", "a"}},
      {"the same down", {{2, down}, {3, down}, {4, down}}, {"a", "c", "e", "d", "b", "f"}},
      // One key: equal classes keep the loaded order, not the last sort's.
      {"class alone", {{2, up}}, {"b", "d", "f", "a", "c", "e"}},
      {"class alone down", {{2, down}}, {"a", "c", "e", "b", "d", "f"}},
      {"serial alone", {{3, up}}, {"b", "c", "e", "f", "a", "d"}},
      // A key outside the columns is left out.
      {"missing columns", {{10, up}, {11, up}, {4, down}}, {"c", "e", "a", "b", "f", "d"}},
      {"loaded order", {{0, up}}, {"a", "b", "c", "d", "e", "f"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each from the state the previous case left.
    g.sort(c.keys);
    EXPECT_EQ(column(g, 1), c.order);
  }
  // The one-column sort keeps equal rows as they stand, so sorts run from
  // the last key to the first build up several keys.
  g.sort(std::vector<OGridSortKey>{{1, down}});
  g.sort(3, up);
  EXPECT_EQ(column(g, 1), QStringList({"f", "e", "c", "b", "d", "a"}));
  g.sort(2, up);
  EXPECT_EQ(column(g, 1), QStringList({"f", "b", "d", "e", "c", "a"}));
  // Nothing to sort by changes nothing.
  g.sort(std::vector<OGridSortKey>{{2, down}});
  const QStringList before = column(g, 1);
  g.sort(std::vector<OGridSortKey>{{99, up}});
  EXPECT_EQ(column(g, 1), before);
}

TEST(OGridSort, AddedRowsFollowInTheLoadedOrder) {
  OGrid g;
  fillCallNumbers(g, {"b\tX", "a\tX"});
  g.sort(std::vector<OGridSortKey>{{1, Qt::AscendingOrder}});
  g.setRows(g.rows() + 1);
  g.setTextMatrix(3, 1, "c");
  g.setTextMatrix(3, 2, "X");
  g.addItem("\tz\tX", 1);  // inserted at the top, added last
  g.sort(std::vector<OGridSortKey>{{2, Qt::AscendingOrder}});
  EXPECT_EQ(column(g, 1), QStringList({"b", "a", "c", "z"}));
}

TEST(OGrid, HeaderRowHeaderAndCornerClicksNameTheirCells) {
  OGrid g;
  fillReport(g, 5, 3);
  g.resize(400, 300);
  g.show();
  QApplication::processEvents();
  QList<QPair<int, int>> clicks;
  QObject::connect(&g, &OGrid::fixedCellClicked, [&](int r, int c) { clicks << qMakePair(r, c); });
  auto click = [](QWidget *w, QPoint pos) {
    QMouseEvent down(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
  };
  QHeaderView *top = g.horizontalHeader();
  click(top->viewport(),
        QPoint(top->sectionViewportPosition(1) + top->sectionSize(1) / 2, top->height() / 2));
  QHeaderView *side = g.verticalHeader();
  click(side->viewport(),
        QPoint(side->width() / 2, side->sectionViewportPosition(2) + side->sectionSize(2) / 2));
  QAbstractButton *corner = g.findChild<QAbstractButton *>();
  ASSERT_TRUE(corner);
  click(corner, QPoint(2, 2));
  // Row 1 is hidden, so the column header is row 0.
  EXPECT_EQ(clicks, (QList<QPair<int, int>>{{0, 2}, {4, 0}, {0, 0}}));
  // The corner selects every cell unless told not to.
  EXPECT_EQ(g.selectedRows().size(), 5);
  g.setCurrentCell(2, 1);
  g.setCornerSelectsAll(false);
  click(corner, QPoint(2, 2));
  EXPECT_EQ(clicks.size(), 4);
  EXPECT_EQ(g.selectedRows(), QList<int>({2}));
}

TEST(OGrid, AHiddenColumnKeepsItsWidth) {
  OGrid g;
  g.setCols(4);
  g.setRows(3);
  g.setFixedRows(1);
  g.setFixedCols(1);
  g.show();
  g.setColWidth(2, 1500);
  g.setColHidden(2, true);
  EXPECT_EQ(g.colWidth(2), 1500);
  g.setColHidden(2, false);
  EXPECT_EQ(g.colWidth(2), 1500);
}

// A cell of several lines is as many lines high, whether its text is drawn
// as it stands or through a mapping; a CR LF is one line break.
TEST(OGrid, LineBreaksMakeRowsOfSeveralLinesAlsoThroughAMapping) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped);
    OGrid g;
    g.setCols(2);
    g.setRows(5);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setWordWrap(true);
    g.setColWidth(1, 3000);
    if (mapped) g.setDisplayText([](const QString &s) { return QString(s).replace(u'#', u'*'); });
    g.setTextMatrix(1, 1, QStringLiteral("#one"));
    g.setTextMatrix(2, 1, QStringLiteral("#one\r\n#two\r\n#three"));
    g.setTextMatrix(3, 1, QStringLiteral("#one\n#two\n#three"));
    g.setTextMatrix(4, 1, QStringLiteral("#one\r#two\r#three"));
    g.show();
    g.autoSizeRows(1, 4);
    const int one = g.rowHeight(1);
    for (int r = 2; r <= 4; ++r) {
      EXPECT_GE(g.rowHeight(r), 2 * one) << r;
      EXPECT_EQ(g.rowHeight(r), g.rowHeight(2)) << r;
    }
  }
}

// Fitting again after a change gives every row the height that measuring
// each row afresh gives, whatever changed: a row's text or font, a column's
// width or alignment, the mapping, the grid's font, rows inserted above, a
// height set by hand, a sort.
TEST(OGrid, FittingAgainGivesTheHeightsMeasuringAfreshGives) {
  const QString longText = QStringLiteral("word ").repeated(40);
  const std::vector<std::pair<const char *, std::function<void(OGrid &)>>> changes = {
      {"nothing", [](OGrid &) {}},
      {"one text longer", [&](OGrid &g) { g.setTextMatrix(3, 2, longText); }},
      {"one text shorter", [](OGrid &g) { g.setTextMatrix(2, 2, QStringLiteral("x")); }},
      {"a name of several lines",
       [](OGrid &g) { g.setTextMatrix(4, 0, QStringLiteral("a\nb\nc")); }},
      {"a cell font",
       [](OGrid &g) {
         QFont f = g.font();
         f.setPointSize(f.pointSize() * 3);
         g.setCellFont(5, 1, 5, 1, f);
       }},
      {"the data column narrower", [](OGrid &g) { g.setColWidth(2, 900); }},
      {"the data column wider", [](OGrid &g) { g.setColWidth(2, 9000); }},
      {"a column hidden", [](OGrid &g) { g.setColHidden(2, true); }},
      {"the mapping",
       [](OGrid &g) {
         g.setDisplayText([](const QString &s) { return QString(s).replace(u' ', u'\n'); });
       }},
      {"the grid's font",
       [](OGrid &g) {
         QFont f = g.font();
         f.setPointSize(f.pointSize() * 2);
         g.setFont(f);
       }},
      {"rows inserted above",
       [&](OGrid &g) {
         g.addItem(QStringLiteral("n\t") + longText + QStringLiteral("\ts"), 1);
         g.addItem(QStringLiteral("n\tshort\ts"), 2);
       }},
      {"a height set by hand", [](OGrid &g) { g.setRowHeight(3, 3000); }},
      {"a row removed", [](OGrid &g) { g.removeItem(2); }},
      {"sorted", [](OGrid &g) { g.sort(2, Qt::DescendingOrder); }},
      {"the grid narrower", [](OGrid &g) { g.resize(200, g.height()); }},
  };
  for (const auto &[name, change] : changes) {
    SCOPED_TRACE(name);
    OGrid g;
    g.setCols(4);
    g.setRows(8);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.verticalHeader()->show();
    g.setWordWrap(true);
    g.setColWidth(1, 600);
    g.setColWidth(2, 3000);
    g.setColWidth(3, 600);
    for (int r = 1; r < 8; ++r) {
      g.setTextMatrix(r, 0, QStringLiteral("name %1").arg(r));
      g.setTextMatrix(r, 1, QString::number(r));
      g.setTextMatrix(r, 2, r % 2 ? longText.left(r * 30) : QStringLiteral("short"));
    }
    g.resize(600, 400);
    g.show();
    g.autoSizeRows(1, g.rows() - 1);
    change(g);
    g.autoSizeRows(1, g.rows() - 1);
    std::vector<int> fitted;
    for (int r = 1; r < g.rows(); ++r) fitted.push_back(g.rowHeight(r));
    for (int r = 1; r < g.rows(); ++r) {
      g.resizeRowToContents(r - 1);
      EXPECT_EQ(fitted[size_t(r - 1)], g.rowHeight(r)) << r;
    }
  }
}

// Fitting many rows measures plain one-line texts by their fonts; every
// row still gets the height the view's own measure gives, in the grid's
// font or the fallback of CJK text, wrapped or not, with any script.
TEST(OGrid, FittingRowsOfEveryKindOfTextGivesTheViewsOwnHeights) {
  const QStringList texts = {
      QString(),
      QStringLiteral("abc"),
      QString::fromUtf8("题名"),
      QString::fromUtf8("题名12-3"),
      QString::fromUtf8("ｆｕｌｌ，。"),
      QString::fromUtf8("e\u0301 combined"),
      QString::fromUtf8("مرحبا"),
      QString::fromUtf8("한국어"),
      QString::fromUtf8("中文 ").repeated(30),
      QStringLiteral("word ").repeated(30),
      QStringLiteral("two\nlines"),
  };
  for (const bool wrap : {true, false}) {
    SCOPED_TRACE(wrap);
    OGrid g;
    QFont f = g.font();
    f.setPointSize(f.pointSize() + 4);
    g.setFont(f);
    g.setCols(3);
    g.setRows(int(texts.size() * texts.size()) + 1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.verticalHeader()->show();
    g.setWordWrap(wrap);
    g.setColWidth(1, 2400);
    g.setColWidth(2, 1800);
    int r = 1;
    for (const QString &a : texts)
      for (const QString &b : texts) {
        g.setTextMatrix(r, 0, b.left(4));
        g.setTextMatrix(r, 1, a);
        g.setTextMatrix(r, 2, b);
        ++r;
      }
    g.resize(500, 300);
    g.show();
    g.autoSizeRows(1, g.rows() - 1);
    std::vector<int> fitted;
    for (r = 1; r < g.rows(); ++r) fitted.push_back(g.rowHeight(r));
    for (r = 1; r < g.rows(); ++r) {
      g.resizeRowToContents(r - 1);
      EXPECT_EQ(fitted[size_t(r - 1)], g.rowHeight(r))
          << g.textMatrix(r, 1).toStdString() << " | " << g.textMatrix(r, 2).toStdString();
    }
  }
}

// Columns sized to their widest texts put texts of one width on the edge;
// fitting the rows keeps them on one line as the view does, and a column
// a pixel or a few narrower wraps them as the view does.
TEST(OGrid, FittingRowsToColumnsSizedToTheirTextsGivesTheViewsOwnHeights) {
  OGrid g;
  g.setCols(4);
  g.setRows(61);
  g.setFixedRows(1);
  g.setFixedCols(1);
  g.setWordWrap(true);
  for (int r = 1; r < 61; ++r) {
    g.setTextMatrix(r, 0, QString::number(r));
    g.setTextMatrix(r, 1, QStringLiteral("%1 %2").arg(100000 + r).arg(r % 10));
    g.setTextMatrix(r, 2, QString::fromUtf8("题名 %1-册").arg(10 + r % 80));
    g.setTextMatrix(r, 3, QStringLiteral("ab cd %1").arg(r % 7));
  }
  g.resize(600, 400);
  g.show();
  for (const auto &[grid, narrower] :
       std::vector<std::pair<bool, int>>{{true, 0}, {true, 1}, {true, 3}, {false, 0}, {false, 1}}) {
    SCOPED_TRACE(testing::Message() << "grid " << grid << ", narrower " << narrower);
    g.setShowGrid(grid);
    g.autoSizeCols(1, 3);
    for (int v = 0; v < 3; ++v) g.setColumnWidth(v, g.columnWidth(v) - narrower);
    g.autoSizeRows(1, g.rows() - 1);
    std::vector<int> fitted;
    for (int r = 1; r < g.rows(); ++r) fitted.push_back(g.rowHeight(r));
    for (int r = 1; r < g.rows(); ++r) {
      g.resizeRowToContents(r - 1);
      EXPECT_EQ(fitted[size_t(r - 1)], g.rowHeight(r)) << r;
    }
  }
}

// A grid of five rows under one fixed row whose rows 2 to 4 are left to a
// writer that writes each cell as "row-key-col" and counts its calls.
struct DeferredGrid {
  DeferredGrid() {
    g.setCols(3);
    g.setRows(6);
    g.setFixedRows(1);
    for (int r = 1; r < 6; ++r)
      for (int c = 0; c < 3; ++c) g.setTextMatrix(r, c, QStringLiteral("eager %1").arg(r));
    g.gridModel()->setRowWriter([this](int row, int key) {
      ++calls[row];
      for (int c = 0; c < 3; ++c)
        g.setTextMatrix(row, c, QStringLiteral("%1-%2-%3").arg(row).arg(key).arg(c));
    });
    for (int r = 2; r <= 4; ++r) g.gridModel()->deferRow(r, 10 + r);
  }
  OGrid g;
  std::map<int, int> calls;
};

TEST(OGridDeferred, ARowIsWrittenWhenOneOfItsCellsIsFirstReadOrWritten) {
  DeferredGrid d;
  OGridModel &m = *d.g.gridModel();
  int changes = 0;
  QObject::connect(&m, &QAbstractItemModel::dataChanged, [&] { ++changes; });
  EXPECT_EQ(m.deferredRowCount(), 3);
  EXPECT_TRUE(d.calls.empty());
  EXPECT_TRUE(m.rowDeferred(3));
  EXPECT_FALSE(m.rowDeferred(1));

  // Read through the grid, then through the view's own reading.
  EXPECT_EQ(d.g.textMatrix(3, 1), "3-13-1");
  EXPECT_EQ(d.g.textMatrix(3, 2), "3-13-2");
  EXPECT_EQ(m.index(1, 0).data().toString(), "2-12-0");
  EXPECT_EQ(d.calls, (std::map<int, int>{{2, 1}, {3, 1}}));
  EXPECT_EQ(m.deferredRowCount(), 1);
  // Nothing was shown before, so nothing is told changed.
  EXPECT_EQ(changes, 0);

  // A cell written is written over the row's texts.
  d.g.setTextMatrix(4, 0, "set");
  EXPECT_EQ(d.g.textMatrix(4, 0), "set");
  EXPECT_EQ(d.g.textMatrix(4, 1), "4-14-1");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(d.calls[4], 1);
  EXPECT_EQ(m.deferredRowCount(), 0);
  // Rows never deferred keep their texts.
  EXPECT_EQ(d.g.textMatrix(1, 0), "eager 1");
  EXPECT_EQ(d.g.textMatrix(5, 2), "eager 5");
}

TEST(OGridDeferred, WorkOnTheWholeGridWritesTheRowsWhereTheyWereDeferred) {
  struct Case {
    const char *name;
    std::function<void(OGrid &)> work;
    QStringList column1;  // afterwards, rows 1 to the last
    int deferredLeft;
  };
  const Case cases[] = {
      {"sorted",
       [](OGrid &g) { g.sort(1, Qt::DescendingOrder); },
       {"eager 5", "eager 1", "4-14-1", "3-13-1", "2-12-1"},
       0},
      {"a row added above them",
       [](OGrid &g) { g.addItem("n\tnew\tn", 2); },
       {"eager 1", "new", "2-12-1", "3-13-1", "4-14-1", "eager 5"},
       0},
      {"a row removed above them",
       [](OGrid &g) { g.removeItem(1); },
       {"2-12-1", "3-13-1", "4-14-1", "eager 5"},
       0},
      {"the columns changed",
       [](OGrid &g) { g.setCols(2); },
       {"eager 1", "2-12-1", "3-13-1", "4-14-1", "eager 5"},
       0},
      // Rows that do not move wait.
      {"a row added at the end",
       [](OGrid &g) { g.addItem("n\tnew\tn"); },
       {"eager 1", "2-12-1", "3-13-1", "4-14-1", "eager 5", "new"},
       3},
      {"the last row removed",
       [](OGrid &g) { g.removeItem(5); },
       {"eager 1", "2-12-1", "3-13-1", "4-14-1"},
       3},
      {"rows cut off", [](OGrid &g) { g.setRows(4); }, {"eager 1", "2-12-1", "3-13-1"}, 2},
      {"the last rows removed, a deferred one among them",
       [](OGrid &g) {
         g.removeItem(5);
         g.removeItem(4);
       },
       {"eager 1", "2-12-1", "3-13-1"},
       2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DeferredGrid d;
    c.work(d.g);
    EXPECT_EQ(d.g.gridModel()->deferredRowCount(), c.deferredLeft);
    QStringList column;
    for (int r = 1; r < d.g.rows(); ++r) column << d.g.textMatrix(r, 1);
    EXPECT_EQ(column, c.column1);
    for (const auto &[row, n] : d.calls) EXPECT_EQ(n, 1) << row;
  }
  // A writer that goes leaves its rows unwritten, and is not called.
  DeferredGrid d;
  d.g.gridModel()->dropRowWriter();
  EXPECT_EQ(d.g.gridModel()->deferredRowCount(), 0);
  EXPECT_EQ(d.g.textMatrix(3, 1), "eager 3");
  EXPECT_TRUE(d.calls.empty());
}

TEST(OGrid, RowsNeverWrittenReadEmptyThroughSortsAndColumnChanges) {
  OGrid g;
  g.setCols(3);
  g.setRows(6);
  g.setFixedRows(1);
  g.setTextMatrix(2, 1, "b");
  g.setTextMatrix(4, 1, "a");
  g.setTextMatrix(3, 1, "");  // writing nothing leaves it as it was
  for (int r : {1, 3, 5}) {
    EXPECT_TRUE(g.textMatrix(r, 1).isEmpty()) << r;
    EXPECT_TRUE(g.model()->index(r - 1, 2).data().toString().isEmpty()) << r;
  }
  g.sort(1, Qt::AscendingOrder);
  QStringList column;
  for (int r = 1; r < 6; ++r) column << g.textMatrix(r, 1);
  EXPECT_EQ(column, QStringList({"", "", "", "a", "b"}));
  g.setCols(2);
  g.setCols(4);
  EXPECT_EQ(g.textMatrix(5, 1), "b");
  EXPECT_EQ(g.textMatrix(5, 3), "");
  EXPECT_EQ(g.textMatrix(1, 3), "");
  g.setTextMatrix(1, 3, "d");
  EXPECT_EQ(g.textMatrix(1, 3), "d");
  EXPECT_EQ(g.textMatrix(1, 0), "");
}

TEST(OGrid, SizingAColumnGivesTheWidthMeasuringEachCellGives) {
  QFont big;
  big.setPointSize(big.pointSize() * 3);
  struct Case {
    const char *name;
    std::function<void(OGrid &)> fill;
  };
  const Case cases[] = {
      {"one text repeated",
       [](OGrid &g) {
         for (int r = 1; r < g.rows(); ++r) g.setTextMatrix(r, 1, QString::fromUtf8("已编"));
       }},
      {"texts of every width",
       [](OGrid &g) {
         for (int r = 1; r < g.rows(); ++r) g.setTextMatrix(r, 1, QString(r % 37, u'W'));
       }},
      {"a repeated text in a larger font on one cell",
       [&](OGrid &g) {
         for (int r = 1; r < g.rows(); ++r) g.setTextMatrix(r, 1, QStringLiteral("same"));
         g.setCellFont(40, 1, 40, 1, big);
       }},
      {"rows written when first read",
       [](OGrid &g) {
         g.gridModel()->setRowWriter([&g](int row, int) {
           g.setTextMatrix(row, 1, row % 3 ? QStringLiteral("mid") : QStringLiteral("longer one"));
         });
         for (int r = 1; r < g.rows(); ++r) g.gridModel()->deferRow(r, r);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OGrid g;
    g.setCols(3);
    g.setRows(200);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.resize(400, 300);
    g.show();
    c.fill(g);
    g.autoSizeCols(1, 1);
    const int sized = g.colWidth(1);
    g.setColWidth(1, 100);
    g.resizeColumnToContents(0);
    EXPECT_EQ(sized, g.colWidth(1));
    EXPECT_GT(sized, 100);
  }
}

// Column sizing measures the rows the view measures: those in sight and
// around them up to the header's precision, hidden rows left out, cells with
// a font of their own or drawn through a mapping as drawn; a row with a
// delegate of its own is measured by it.
TEST(OGrid, SizingAColumnMeasuresTheRowsTheViewMeasures) {
  QFont big;
  big.setPointSize(big.pointSize() * 3);
  struct Case {
    const char *name;
    bool shown;
    std::function<void(OGrid &)> fill;
  };
  // Texts of many widths, a wider one every so often; rows past the first
  // thousand hold wider texts still.
  auto texts = [](OGrid &g) {
    for (int r = 1; r < g.rows(); ++r)
      g.setTextMatrix(r, 1, QString(r % 23 + (r > 1000 ? 30 : 0), u'W') + QString::number(r));
  };
  const Case cases[] = {
      {"not shown: the first thousand rows", false, texts},
      {"shown and scrolled down: the rows around those in sight", true,
       [&](OGrid &g) {
         texts(g);
         // Among the thousand rows around those in sight, and past them.
         g.setTextMatrix(1100, 1, QString(60, u'W'));
         g.setTextMatrix(2700, 1, QString(90, u'W'));
         g.scrollTo(g.gridModel()->index(1500, 0), QAbstractItemView::PositionAtTop);
       }},
      {"hidden rows left out", false,
       [&](OGrid &g) {
         texts(g);
         for (int r = 10; r < 20; ++r) {
           g.setTextMatrix(r, 1, QString(200, u'W'));
           g.setRowHidden(r, true);
         }
       }},
      {"a larger font on a cell and a mapping of the texts", true,
       [&](OGrid &g) {
         texts(g);
         g.setCellFont(5, 1, 5, 1, big);
         g.setDisplayText([](const QString &t) { return t.endsWith(u'7') ? t + t : t; });
       }},
      {"rows written when first read", false,
       [](OGrid &g) {
         g.gridModel()->setRowWriter([&g](int row, int) {
           g.setTextMatrix(row, 1, QString(row % 31, u'M') + QString::number(row % 7));
         });
         for (int r = 1; r < g.rows(); ++r) g.gridModel()->deferRow(r, r);
       }},
      {"a row with a delegate of its own", false,
       [&](OGrid &g) {
         texts(g);
         struct Wide : QStyledItemDelegate {
           using QStyledItemDelegate::QStyledItemDelegate;
           QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
             return {900, 20};
           }
         };
         g.setItemDelegateForRow(300, new Wide(&g));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OGrid g;
    g.setCols(3);
    g.setRows(3001);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.resize(400, 300);
    if (c.shown) g.show();
    c.fill(g);
    g.autoSizeCols(1, 1);
    const int sized = g.colWidth(1);
    g.setColWidth(1, 100);
    g.resizeColumnToContents(0);
    EXPECT_EQ(sized, g.colWidth(1));
    EXPECT_GT(sized, 100);
  }
}

TEST(Twips, PixelsAtFifteenTwipsEach) {
  EXPECT_EQ(twipsToPixels(1500), 100);
  EXPECT_EQ(twipsToPixels(8), 1);
  EXPECT_EQ(twipsToPixels(7), 0);
  EXPECT_EQ(twipsToPixels(-22), -1);
  EXPECT_EQ(pixelsToTwips(100), 1500);
  EXPECT_EQ(twipsToPixels(1440, 120), 120);
}

TEST(OGridCells, CheckBoxesTickByClickAndSpacePicturesReportClicksNeitherTakesTyping) {
  OGrid g;
  g.setCols(4);
  g.setRows(4);
  g.setFixedRows(1);
  g.setEditable(true);
  g.setColCheckBox(0);          // ticked by the user
  g.setColCheckBox(1, false);   // written by the program only
  g.setColPicture(2, QIcon());  // a delete button
  const char *texts[3][4] = {{"1", "0", "", "a"}, {"", "1", "", "b"}, {"x", "0", "", "c"}};
  for (int r = 1; r <= 3; ++r)
    for (int c = 0; c < 4; ++c) g.setTextMatrix(r, c, QString::fromLatin1(texts[r - 1][c]));
  g.resize(400, 200);
  g.show();
  QApplication::processEvents();
  QSignalSpy toggled(&g, &OGrid::cellToggled);
  QSignalSpy clicked(&g, &OGrid::cellClicked);
  auto click = [&](int row, int col) {
    const QRect cell = g.visualRect(g.model()->index(row - 1, col));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
  };

  EXPECT_TRUE(g.cellChecked(1, 0));
  EXPECT_FALSE(g.cellChecked(3, 0));  // any text but "1" is clear
  click(1, 0);
  EXPECT_EQ(g.textMatrix(1, 0), "0");
  click(3, 0);
  EXPECT_EQ(g.textMatrix(3, 0), "1");
  ASSERT_EQ(toggled.size(), 2);
  EXPECT_EQ(toggled[0], (QList<QVariant>{1, 0}));
  EXPECT_EQ(clicked.size(), 2);
  // Space on the current cell, as a click.
  g.setCurrentCell(2, 0);
  g.setFocus();
  QTest::keyClick(&g, Qt::Key_Space);
  EXPECT_EQ(g.textMatrix(2, 0), "1");
  EXPECT_EQ(toggled.size(), 3);

  // A column the program writes: the click is only a click.
  click(1, 1);
  g.setCurrentCell(2, 1);
  QTest::keyClick(&g, Qt::Key_Space);
  EXPECT_EQ(g.textMatrix(1, 1), "0");
  EXPECT_EQ(g.textMatrix(2, 1), "1");
  EXPECT_EQ(toggled.size(), 3);
  // A picture cell reports its click and changes nothing.
  click(2, 2);
  EXPECT_EQ(clicked.last(), (QList<QVariant>{2, 2}));
  EXPECT_EQ(g.textMatrix(2, 2), "");

  // No kind takes typing; a text column does, and so does a column made
  // plain again.
  for (int col : {0, 1, 2}) {
    g.setCurrentCell(3, col);
    QTest::keyClick(&g, Qt::Key_Z);
    QApplication::processEvents();
    EXPECT_EQ(g.cellEdit(), nullptr) << col;
    EXPECT_FALSE(g.startEdit(3, col)) << col;
  }
  EXPECT_TRUE(g.startEdit(3, 3));
  g.setColPlain(1);
  EXPECT_EQ(g.colCellKind(1), OGrid::CellKind::Text);
  EXPECT_TRUE(g.startEdit(3, 1));
}

namespace {

// The regions painted on a widget, gathered while it lives.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget *w) { w->installEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent *>(e)->region();
    return false;
  }
};

// A label of the fixed column changed while the grid is scrolled: the
// label's own place on the screen is painted again, not the place it
// would have unscrolled (the record window's field names).
TEST(OGrid, AChangedLabelOfAScrolledGridIsPaintedAgainWhereItIs) {
  OGrid g;
  g.resize(400, 300);
  g.setCols(2);
  g.setRows(201);
  g.setFixedRows(1);
  g.setFixedCols(1);
  for (int r = 1; r < 201; ++r) {
    g.setTextMatrix(r, 0, QStringLiteral("name %1").arg(r));
    g.setTextMatrix(r, 1, QStringLiteral("data %1").arg(r));
  }
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
  const int row = g.rowAt(g.viewport()->height() / 2) + 1;  // the grid's row, fixed row first
  ASSERT_GT(row, 20);
  QHeaderView *side = g.verticalHeader();
  const int y = side->sectionViewportPosition(row - 1);
  const QRect label(0, y, side->viewport()->width(), side->sectionSize(row - 1));
  ASSERT_TRUE(side->viewport()->rect().contains(label.center()));

  PaintLog log(side->viewport());
  g.setTextMatrix(row, 0, QStringLiteral("changed"));
  QApplication::processEvents();
  EXPECT_TRUE(log.painted.contains(label.center()))
      << "painted " << log.painted.boundingRect().y() << ".."
      << log.painted.boundingRect().bottom() << ", label at " << y;
}

}  // namespace
