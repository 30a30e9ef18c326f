// The holdings panel of a record window on SQLite and PostgreSQL: the
// copies of the record on show with their circulation state, the active
// copy, the sorts and the corner, the drag preparation, and the list row of
// a saved record.

#include <QDrag>
#include <QMimeData>
#include <QPixmap>

#include "copywindowtest.h"

using namespace orvelt::test;
using orvelt::holdings::HoldingsPanel;

namespace {

// Each test stores copies through the fixture, opens a record window, fills its panel and compares
// the spdProject grid with what was stored. The grid and HoldingsPanel::itemRows() are two views
// of the same copies: sorting moves grid rows only, so column 23 of a grid row keeps the
// zero-based position of its copy in itemRows(). Reading a copy's fields for a grid row must go
// through that column, not through the row number. Most expectations rest on the unsorted order,
// accession numbers descending, so the copy with the highest number is on row 1.
class Panel : public CopyWindowDb {
 protected:
  // Takes in columns 1 to 20 only: cell (0, 0) holds the number of copies, and 21 to 23 are hidden
  // working columns.
  static QStringList header(const frmMarcBrowse *w) {
    QStringList out;
    for (int c = 1; c <= 20; ++c) out << w->spdProject->textMatrix(0, c);
    return out;
  }
};

TEST_P(Panel, ACopyInAllItsColumns) {
  // The two location fields differ on purpose, so a mix-up would show in column 4. The change date
  // is stored with no gap between day and time, and the grid is expected to put one in.
  copy("0000000001", "A0002",
       "call_no, bar_code, dis_location, location, year, vol_peri, book_stat_code, price, "
       "real_price, carrier_code, in_date, rec_flag_upt_date, attachment, resp_wkr, chk_batch_no, "
       "move_batch, remark, get_mode_code, indi_opac_flag",
       u8("'TP312/12', 'B0002', '01002', '01001', '2024', 'v.3', '41', 12.5, 10.6, '1', "
          "'2024-03-01 09:00:00', '2024-03-0210:11:12', '光盘1张', 'ROOT', 'C1', 'M1', '赠本', "
          "'2', '1'"));
  // Only dis_location is set here and column 4 shows it, which ties that column to this field. The
  // price is 0 and the real price NULL, to tell "0.00" from an empty cell.
  copy("0000000001", "A0001", "call_no, book_stat_code, price, dis_location",
       "'TP312/9', '3A', 0, '77777'");
  // A copy of another record, which must raise neither the count in the corner nor the number of
  // rows.
  copy("0000000002", "A0009");
  // Only A0002 gets a circulation row; its flag and count fill columns 8 and 9, while A0001 has to
  // stay blank there.
  exec(
      "INSERT INTO item (prop_no, marc_rec_no, book_lend_flag, total_circ_times) VALUES "
      "('A0002', '0000000001', '1', 7)");
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ShowProject(true);
  orvelt::ui::OGrid *g = w->spdProject;
  EXPECT_EQ(header(w),
            (QStringList{u8("索书号"),   u8("财产号"),       u8("条码号"),   u8("馆藏地"),
                         u8("年代"),     u8("卷期"),         u8("书刊状态"), u8("借阅状态"),
                         u8("借阅次数"), u8("码洋"),         u8("实洋"),     u8("载体类型"),
                         u8("入藏日期"), u8("记录变更日期"), u8("附件"),     u8("工号"),
                         u8("验收批次"), u8("编目批次"),     u8("说明"),     u8("OPAC显示")}));
  // The corner counts copies, so it reads 2 while rows() is 3 with the header.
  EXPECT_EQ(g->textMatrix(0, 0), "2");
  ASSERT_EQ(g->rows(), 3);
  QStringList first;
  // Reads the hidden columns too: TP312/12 is split into "TP312/" in column 21 and "12" in column
  // 22, the parts the call-number sort is checked on below, and column 23 is position 0.
  for (int c = 0; c <= 23; ++c) first << g->textMatrix(1, c);
  EXPECT_EQ(first, (QStringList{"1",
                                "TP312/12",
                                "A0002",
                                "B0002",
                                u8("中文图书阅览室"),
                                "2024",
                                "v.3",
                                u8("可借"),
                                u8("借出"),
                                "7",
                                "12.50",
                                "10.60",
                                u8("印刷本"),
                                "2024-03-01",
                                "2024-03-02 10:11:12",
                                u8("光盘1张"),
                                "ROOT " + strWorkerName("ROOT"),
                                "C1",
                                "M1",
                                u8("赠本"),
                                u8("√"),
                                "TP312/",
                                "12",
                                "0"}));
  // A copy without circulation copy or real price, a code no table knows.
  QStringList second;
  for (int c : {2, 4, 7, 8, 9, 10, 11, 14, 20, 22, 23}) second << g->textMatrix(2, c);
  EXPECT_EQ(second,
            (QStringList{"A0001", "77777", u8("下架装订"), "", "", "0.00", "", "", "", "9", "1"}));
  // Hidden columns keep their text, which the sorts and the lookups into itemRows() depend on.
  for (int c = 21; c <= 23; ++c) EXPECT_TRUE(g->isColHidden(c)) << c;
  EXPECT_FALSE(g->isColHidden(20));
  // The rows handed to the dialogs, in the query's order.
  const typSelectResult &rows = HoldingsPanel::of(*w).itemRows();
  ASSERT_EQ(rows.lngRecordCount, 2);
  EXPECT_EQ(rows.intFieldCount, 19);
  // The acquisition mode has no column in the grid, so the dialogs can get it only from these
  // rows.
  EXPECT_EQ(rows.text(orvelt::holdings::FldGetMode, 0), "2");
  EXPECT_EQ(rows.text(orvelt::holdings::FldOpacFlag, 0), "1");
  // The first copy is reported as the chosen one.
  EXPECT_EQ(w->m_strPropNo, "A0002");
  EXPECT_TRUE(main->statuses.contains("2:A0002"));
  EXPECT_EQ(g->toolTip(), "TP312/12");
}

TEST_P(Panel, ARecordWithoutCopies) {
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  // A marker value: filling the panel with no copies must leave the window's accession number
  // alone, not empty it.
  w->m_strPropNo = QStringLiteral("KEPT");
  w->MARC_BROWSE_ShowProject(true);
  EXPECT_EQ(w->spdProject->rows(), 1);
  EXPECT_EQ(w->spdProject->textMatrix(0, 0), "0");
  EXPECT_EQ(w->m_strPropNo, "KEPT");
  EXPECT_EQ(HoldingsPanel::of(*w).itemRows().lngRecordCount, 0);
}

TEST_P(Panel, TheCopyHandedBackIsActiveByNumberElseByBarcode) {
  // The rows come out as A3, A2, A1, so A2 is on row 2 and barcode BA1, which belongs to A1, is on
  // row 3. The last case gives both and expects row 2: the accession number wins over the barcode.
  for (const char *p : {"A1", "A2", "A3"})
    copy("0000000001", u8(p), "bar_code", QStringLiteral("'B%1'").arg(u8(p)));
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  struct Case {
    const char *prop, *bar;
    int row;
  } cases[] = {{"A2", "", 2}, {"", "BA1", 3}, {"A2", "BA1", 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    // Back to row 1 before each case, so that no case can pass on the row the previous one left
    // active.
    w->spdProject->setCurrentCell(1, 1);
    w->m_strPropNo = u8(c.prop);
    w->m_strBarCode = u8(c.bar);
    w->ShowItemInfo(QStringLiteral("0000000001"));
    EXPECT_EQ(w->spdProject->row(), c.row);
    // The fill ends with the first copy reported, the active one kept.
    EXPECT_EQ(w->m_strPropNo, "A3");
  }
}

TEST_P(Panel, CallNumbersSortByClassThenSerialBothWaysAndTheCornerRestoresTheOrder) {
  // Twelve copies: accession numbers descending is the query's order.
  const char *const callNos[] = {"TP312/10", "TP312/9", "I247/3",  "TP312/9a",
                                 "I247/12",  "TP31/2",  "TP312/1", "I247/3",
                                 "TP312/10", "A1/5",    "TP312/2", "I247/20"};
  // The numbers are padded to two digits, P00 to P11, so that their order as text is also their
  // order as numbers.
  for (int i = 0; i < 12; ++i)
    copy("0000000001", QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), "call_no",
         strSqlQuote(u8(callNos[i])));
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ShowProject(true);
  const QStringList queryOrder = column(w, 2);
  ASSERT_EQ(queryOrder.first(), "P11");
  ASSERT_EQ(queryOrder.last(), "P00");
  HoldingsPanel &panel = HoldingsPanel::of(*w);
  // The arguments are column, then row; row 0 is the header, so this is a click on the call-number
  // heading.
  panel.spdProject_Click(1, 0);
  EXPECT_EQ(w->spdProject->textMatrix(0, 1), u8("↑索书号"));
  // The part after the slash is compared by its number: 9, then 9a, then 10. Compared as plain
  // text, TP312/10 would come before TP312/2.
  EXPECT_EQ(column(w, 1),
            (QStringList{"A1/5", "I247/3", "I247/3", "I247/12", "I247/20", "TP31/2", "TP312/1",
                         "TP312/2", "TP312/9", "TP312/9a", "TP312/10", "TP312/10"}));
  // Equal call numbers keep the query's order; the row numbers follow the
  // rows' places.
  EXPECT_EQ(w->spdProject->textMatrix(2, 2), "P07");
  // I247/3 is given to indexes 2 and 7; P07 comes before P02 in the query's order and has to stay
  // ahead after the sort.
  EXPECT_EQ(w->spdProject->textMatrix(3, 2), "P02");
  EXPECT_EQ(column(w, 0).first(), "1");
  EXPECT_EQ(column(w, 0).last(), "12");
  // A second click on the same heading turns the direction round.
  panel.spdProject_Click(1, 0);
  EXPECT_EQ(w->spdProject->textMatrix(0, 1), u8("↓索书号"));
  EXPECT_EQ(column(w, 1),
            (QStringList{"TP312/10", "TP312/10", "TP312/9a", "TP312/9", "TP312/2", "TP312/1",
                         "TP31/2", "I247/20", "I247/12", "I247/3", "I247/3", "A1/5"}));
  // Another header starts ascending again and takes the mark.
  panel.spdProject_Click(2, 0);
  EXPECT_EQ(w->spdProject->textMatrix(0, 1), u8("索书号"));
  EXPECT_EQ(w->spdProject->textMatrix(0, 2), u8("↑财产号"));
  EXPECT_EQ(column(w, 2).first(), "P00");
  // The corner: the query's order back (position 10 after 9), no mark.
  panel.spdProject_Click(0, 0);
  EXPECT_EQ(column(w, 2), queryOrder);
  EXPECT_EQ(column(w, 23),
            (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
  EXPECT_EQ(header(w).join(QString()).count(u8("↑")), 0);
  // Every row still names the copy its position holds.
  const typSelectResult &rows = panel.itemRows();
  // text() takes the field first and the position second; field 1 is the accession number.
  for (int r = 1; r <= 12; ++r)
    EXPECT_EQ(rows.text(1, w->spdProject->textMatrix(r, 23).toInt()),
              w->spdProject->textMatrix(r, 2));
}

TEST_P(Panel, WithoutTheOpacColumn) {
  // Dropped before the window opens, so that the flag for the missing column is already off when
  // the copies are read.
  dropOpacColumn();
  copy("0000000001", "A1");
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ShowProject(true);
  const typSelectResult &rows = HoldingsPanel::of(*w).itemRows();
  EXPECT_EQ(rows.intFieldCount, 18);
  // Asking for the field that was not read gives an empty text. The grid keeps column 20 and only
  // hides it, so the numbers of the columns after it do not shift.
  EXPECT_EQ(rows.text(orvelt::holdings::FldOpacFlag, 0), "");
  EXPECT_TRUE(w->spdProject->isColHidden(20));
  EXPECT_EQ(w->spdProject->textMatrix(1, 20), "");
}

TEST_P(Panel, AFailedCirculationReadKeepsTheRowsWithTheGrid) {
  copy("0000000001", "A1");
  copy("0000000001", "A2");
  copy("0000000002", "B1");
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ShowProject(true);
  // The copies can still be read, but their circulation state cannot, so the failure comes halfway
  // through the load.
  exec("ALTER TABLE item RENAME TO item_gone");
  // Cleared here so that the single message counted below can only come from the failed load.
  ScriptedPrompter::instance().clear();
  w->ShowItemInfo(QStringLiteral("0000000002"));
  EXPECT_EQ(shown().size(), 1);
  EXPECT_EQ(column(w, 2), (QStringList{"A2", "A1"}));
  const typSelectResult &rows = HoldingsPanel::of(*w).itemRows();
  // Record 2 has one copy. Had its rows replaced the old ones while the grid still showed A2 and
  // A1, position 1 would point past the end.
  ASSERT_EQ(rows.lngRecordCount, 2);
  for (int r = 1; r <= 2; ++r)
    EXPECT_EQ(rows.text(1, w->spdProject->textMatrix(r, 23).toInt()),
              w->spdProject->textMatrix(r, 2));
  exec("ALTER TABLE item_gone RENAME TO item");
}

TEST_P(Panel, ARightPressPreparesTheActiveCopyAndTheMoveDragsIt) {
  copy("0000000001", "A1", "location, dis_location", "'01001', '01002'");
  copy("0000000001", "A2", "location, dis_location", "'01003', '01004'");
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ShowProject(true);
  w->spdProject->setCurrentCell(2, 2);  // A1
  HoldingsPanel &panel = HoldingsPanel::of(*w);
  panel.spdProject_MouseDown(Qt::RightButton);
  EXPECT_TRUE(g_blnDragArmed);
  EXPECT_EQ(g_strDragPropNo, "A1");
  // The press hands over all the rows of the panel as well as the one-row extract of the active
  // copy checked next.
  EXPECT_EQ(g_varItemRows.lngRecordCount, 2);
  ASSERT_EQ(g_varDragItemRow.lngRecordCount, 1);
  // Field 3 is the location and field 15 dis_location. A2 was stored with other codes in both, so
  // these values prove the extract is A1's.
  EXPECT_EQ(g_varDragItemRow.text(3, 0), "01001");
  EXPECT_EQ(g_varDragItemRow.text(15, 0), "01002");
  QString carried, mime;
  QPointer<frmMarcBrowse> source;
  // Stands in for running the drag, which would otherwise wait for a real mouse. The source window
  // is noted inside the call because the drag state is cleared by the time spdProject_MouseMove
  // returns.
  orvelt::holdings::copyDragRunner() = [&](QDrag *d) {
    mime = d->mimeData()->formats().value(0);
    carried = QString::fromUtf8(d->mimeData()->data(mime));
    source = g_frmDragSource;
  };
  panel.spdProject_MouseMove();
  EXPECT_EQ(mime, QLatin1String(orvelt::holdings::kCopyMimeType));
  EXPECT_EQ(carried, "A1");
  EXPECT_EQ(source, w);
  // Over, whatever the drop did: nothing is left for a later one.
  EXPECT_FALSE(g_blnDragArmed);
  EXPECT_FALSE(g_frmDragSource);
  EXPECT_TRUE(g_strDragPropNo.isEmpty());
  // A release disarms; a move then drags nothing.
  carried.clear();
  panel.spdProject_MouseDown(Qt::RightButton);
  panel.spdProject_MouseUp();
  panel.spdProject_MouseMove();
  EXPECT_TRUE(carried.isEmpty());
  // The left button prepares nothing.
  orvelt::holdings::subClearDragState();
  panel.spdProject_MouseDown(Qt::LeftButton);
  EXPECT_FALSE(g_blnDragArmed);
}

TEST_P(Panel, ASavedRecordsListRowIsWrittenWhereverASortPutIt) {
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  orvelt::ui::OGrid *list = w->spdMarcLine;
  // Rows moved as a sort moves them: entry 2 on row 1.
  const int last = w->listIndexCol();
  // The loop includes the last column, which holds the entry's index, so the index travels with
  // its row as it does in a sort.
  for (int c = 0; c <= last; ++c) {
    const QString a = list->textMatrix(1, c), b = list->textMatrix(2, c);
    list->setTextMatrix(1, c, b);
    list->setTextMatrix(2, c, a);
  }
  typMarcRecord r = rwtest::wholeRecord(MarcKindBiblio, {{"200", u8("1 $a新题名")}});
  r.strMarcNo = QStringLiteral("0000000002");
  w->m_arrMarc[1] = r;
  // The argument is the index of the entry in m_arrMarc, not a grid row: entry 1 now stands on row
  // 1, where unsorted it would be on row 2. Writing by place would overwrite record 0000000001.
  w->RefreshSpreadParent(1);
  EXPECT_EQ(list->textMatrix(1, 1), "0000000002");
  EXPECT_EQ(list->textMatrix(1, 5), u8("新题名"));
  EXPECT_EQ(list->textMatrix(2, 1), "0000000001");
}

}  // namespace

namespace {

// A dozen copies as a cataloguer sees them, sorted by call number. Set
// ORVELT_SCREENSHOT_DIR to keep pictures of the window (holdings.png; under
// Xvfb, QT_QPA_PLATFORM=xcb).
TEST_P(Panel, ADozenCopiesSortedByCallNumberAsShown) {
  const char *const callNos[] = {"I247.5/10", "I247.5/9",  "I247.5/12", "I247.5/2",
                                 "I247.5/9",  "I247.5/11", "I246/3",    "I247.5/1",
                                 "K825.6/4",  "I247.5/10", "I246/30",   "I247.5/100"};
  const char *const places[] = {"01001", "01002", "01005", "01001"};
  for (int i = 0; i < 12; ++i) {
    const QString prop = QStringLiteral("A%1").arg(100 + i, 6, 10, QLatin1Char('0'));
    // The first arg() call fills %1 to %3 together, and each later one fills the lowest marker
    // left, so their order must match the columns. For i = 4 this gives volume v.2, status 3A,
    // price 32.5, real price NULL, day 14 and OPAC flag 0. Price and real price stand unquoted so
    // that NULL is a real NULL.
    copy("0000000001", prop,
         "call_no, bar_code, dis_location, location, year, vol_peri, book_stat_code, price, "
         "real_price, carrier_code, in_date, rec_flag_upt_date, resp_wkr, move_batch, "
         "indi_opac_flag",
         QStringLiteral("'%1', 'B%2', '%3', '01001', '2023', 'v.%4', '%5', %6, %7, '1', "
                        "'2023-11-%8', '2024-03-0110:00:00', 'ROOT', 'R2023', '%9'")
             .arg(u8(callNos[i]), prop.mid(1), QLatin1String(places[i % 4]))
             .arg(i % 3 + 1)
             .arg(QLatin1String(i == 4 ? "3A" : (i % 5 ? "41" : "43")))
             .arg(28.5 + i)
             .arg(i % 2 ? QString::number(24.2 + i) : QStringLiteral("NULL"))
             .arg(10 + i)
             .arg(QLatin1String(i % 4 ? "1" : "0")));
    // Every third copy (i = 2, 5, 8, 11) gets no circulation row, so the picture also shows blank
    // circulation cells. The lend flag is 1 for i = 0 and 4 only, as 8 is skipped here.
    if (i % 3 != 2)
      exec(QStringLiteral("INSERT INTO item (prop_no, marc_rec_no, book_lend_flag, "
                          "total_circ_times) VALUES ('%1', '0000000001', '%2', %3)")
               .arg(prop, QLatin1String(i % 4 ? "0" : "1"))
               .arg(i * 3));
  }
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ShowProject(true);
  HoldingsPanel::of(*w).spdProject_Click(1, 0);
  // I247.5/100 follows I247.5/12 because the serial counts as a number.
  EXPECT_EQ(column(w, 1), (QStringList{"I246/3", "I246/30", "I247.5/1", "I247.5/2", "I247.5/9",
                                       "I247.5/9", "I247.5/10", "I247.5/10", "I247.5/11",
                                       "I247.5/12", "I247.5/100", "K825.6/4"}));
  EXPECT_EQ(w->spdProject->textMatrix(0, 0), "12");
  QWidget *outer = w->outerWindow();
  outer->resize(1300, 700);
  // Lets the resize and repaint take effect before the window is grabbed.
  QApplication::processEvents();
  const QPixmap shot = main->window.grab();
  EXPECT_FALSE(shot.isNull());
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  // With the variable unset nothing is written; the grab itself is checked either way.
  if (!dir.isEmpty()) {
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/holdings.png")));
  }
}

}  // namespace

namespace {
// Runs every test above once per backend; a new Panel test needs no entry of its own here.
INSTANTIATE_TEST_SUITE_P(Backends, Panel, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);
}  // namespace
