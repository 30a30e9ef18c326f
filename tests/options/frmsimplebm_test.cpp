// The simple-cataloguing list editor: its four lists, the header sort,
// the checks of Save, record windows taken out of simple cataloguing
// before the file changes, and the close question. Set
// ORVELT_SCREENSHOT_DIR to keep a picture of it (under Xvfb).

#include <QHeaderView>
#include <QLineEdit>

#include "catconfigtest.h"
#include "options/frmsimplebm.h"
#include "recordwindow/editor/editorfixture.h"
#include "options/open.h"

using namespace catconfigtest;
using orvelt::ui::OGrid;
using S = frmSimpleBm;

namespace {

// Has no 010$d and no 225, so when the Save test finds them in the record they can only have come
// from the simple view.
const marctest::Fields kBook = {{"001", "0000000001"},
                                {"010", "  $a7-5013-0001-1"},
                                {"101", "0 $achi"},
                                {"200", u8("1 $a图书馆学$f作者")},
                                {"210", u8("  $a北京$c出版社")}};

// Drives the list editor through its toolbar, headers and cell editors, and compares the result
// with the bytes of BM_SimpleMarc.ini and the lists in g_arrSimpleMarc. Tests call openEditor
// first, because the other helpers use the window it stores in s.
class SimpleLists : public CatConfigTest {
 public:
  // Opening returns nothing, so the window is looked up by name afterwards. s is null if it did
  // not open, which is why tests assert the result.
  S *openEditor() {
    orvelt::options::openSimpleBm();
    QApplication::processEvents();
    s = child<S>("frmSimpleBm");
    return s;
  }
  bool saveEnabled() const { return s->tbSimpleBm->button("Save")->isEnabled(); }
  void press(const char *key) {
    auto *b = s->tbSimpleBm->button(QLatin1String(key));
    // A disabled button fails here, so each press also checks that the command was available. The
    // failure ends only this helper, not the test.
    ASSERT_TRUE(b && b->isEnabled()) << key;
    b->action()->trigger();
    QApplication::processEvents();
  }
  OGrid *grid(int list) const { return s->spdSimpleBm[size_t(list)]; }
  // A column of a list, rows 1 on.
  QStringList column(int list, int col) const {
    QStringList out;
    for (int r = 1; r < grid(list)->rows(); ++r) out << grid(list)->textMatrix(r, col);
    return out;
  }
  void clickHeader(int list, int col) {
    QHeaderView *h = grid(list)->horizontalHeader();
    // Grid columns count the fixed ones and header sections do not. With one fixed column, column
    // 1 is section 0 and column 0 gives -1, which takes the corner branch.
    const int section = col - grid(list)->fixedCols();
    if (section < 0) {
      // The row-number column's header is the corner.
      QHeaderView *v = grid(list)->verticalHeader();
      QWidget *corner = grid(list)->childAt(QPoint(v->width() / 2, h->height() / 2));
      ASSERT_TRUE(corner);
      QTest::mouseClick(corner, Qt::LeftButton);
    } else {
      // The click goes to the viewport, where a header view takes its mouse input, and 6 pixels in
      // from the section's edge, away from the resize handle.
      QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                        QPoint(h->sectionViewportPosition(section) + 6, h->height() / 2));
    }
    QApplication::processEvents();
  }
  // Edits with real keys, so whatever the cell editor refuses stays out. setTextMatrix skips the
  // editor and can plant text that a user could not type.
  static void typeCell(OGrid *g, int row, int col, const QString &text) {
    g->setFocus();
    g->setCurrentCell(row, col);
    QTest::keyClick(g, Qt::Key_F2);
    QApplication::processEvents();
    QLineEdit *le = g->cellEditor();
    ASSERT_TRUE(le);
    // Selecting the old text makes the typed text replace it.
    le->selectAll();
    typeText(le, text);
    QTest::keyClick(le, Qt::Key_Return);
    QApplication::processEvents();
  }
  QString file() const { return baseFile("BM_SimpleMarc.ini"); }

  S *s = nullptr;
};

TEST_F(SimpleLists, OpensOnTheFourListsAndSavesTheFileBackByteForByte) {
  // Read before the editor opens, so the bytes are the untouched file to compare with after
  // saving.
  const QByteArray shipped = bytesOf(file());
  smallMain();
  ASSERT_TRUE(openEditor());
  EXPECT_EQ(s->windowTitle(), u8("简单编目参数设置"));
  ASSERT_EQ(s->cmbType->count(), 4);
  EXPECT_EQ(s->cmbType->currentText(), u8("CN图书"));
  EXPECT_EQ(s->currentGrid(), grid(0));
  EXPECT_EQ(grid(3)->textMatrix(0, S::ColNo), u8("序号"));
  EXPECT_EQ(grid(3)->textMatrix(0, S::ColPrompt), u8("MARC子字段提示语"));
  // Row 0 is the heading, so a list has one entry fewer than the grid has rows.
  for (int l = 0; l < 4; ++l) EXPECT_EQ(grid(l)->rows() - 1, g_intSimpleMarcCount[l]) << l;
  EXPECT_EQ(grid(0)->textMatrix(3, S::ColPrompt) + grid(0)->textMatrix(3, S::ColSpec),
            u8("正题名200a"));
  EXPECT_EQ(grid(0)->textMatrix(3, S::ColNo), "3");
  EXPECT_FALSE(saveEnabled());
  s->cmbType->setCurrentIndex(3);
  EXPECT_EQ(s->currentGrid(), grid(3));
  expectInsideMain(s);
  shoot(s->parentWidget(), "frmSimpleBm.png");

  // A row added and taken away again: saved, the file is as it was.
  grid(3)->setCurrentCell(2, S::ColPrompt);
  // New inserts below the current row and moves to it, from row 2 to row 3.
  press("New");
  EXPECT_EQ(grid(3)->row(), 3);
  EXPECT_TRUE(saveEnabled());
  press("Delete");
  // Deleting the added row does not disable Save again, so the file really is written here and the
  // comparison below tests the writer.
  press("Save");
  EXPECT_FALSE(saveEnabled());
  EXPECT_EQ(bytesOf(file()), shipped);
}

// A missing file counts as four empty lists, not as an error, and saving creates it.
TEST_F(SimpleLists, WithoutTheFileFourEmptyListsSaveAsTheirSectionLines) {
  QFile::remove(file());
  ASSERT_TRUE(openEditor());
  for (int l = 0; l < 4; ++l) EXPECT_EQ(grid(l)->rows(), 1) << l;
  // New on an empty list makes row 1; Up on it and Down change nothing.
  press("New");
  ASSERT_EQ(grid(0)->rows(), 2);
  press("Up");
  press("Down");
  // Removes the blank row, which would otherwise be an incomplete entry when saving.
  press("Delete");
  press("Save");
  // A blank line stands between sections but not after the last one.
  EXPECT_EQ(bytesOf(file()),
            gbk::encode(u8("[CN图书简编目]\r\n\r\n[US图书简编目]\r\n\r\n[CN期刊简编目]\r\n\r\n"
                           "[US期刊简编目]\r\n")));
}

TEST_F(SimpleLists, RowsSortedByAHeaderClickAreWrittenInTheGridsOrder) {
  QStringList lines{u8("[CN图书简编目]")};
  const char *const prompts[] = {"j", "c", "a", "h", "e", "b", "i", "d", "g", "f"};
  // Gives Field01=j:200a up to Field10=f:209a. The number in each entry records its original place
  // and the letter its alphabetical one, so any order can be recognised from either column.
  for (int i = 0; i < 10; ++i)
    lines << QString("Field%1=%2:%3a").arg(i + 1, 2, 10, QChar('0')).arg(prompts[i]).arg(200 + i);
  lines << "" << u8("[US图书简编目]") << "" << u8("[CN期刊简编目]") << "" << u8("[US期刊简编目]");
  writeBytes(file(), gbkLines(lines));
  ASSERT_TRUE(openEditor());
  ASSERT_EQ(grid(0)->rows(), 11);
  clickHeader(0, S::ColPrompt);
  EXPECT_EQ(grid(0)->textMatrix(0, S::ColPrompt), u8("↑MARC子字段提示语"));
  EXPECT_EQ(column(0, S::ColPrompt).join(""), "abcdefghij");
  // A second click on the same header reverses the order and turns the arrow.
  clickHeader(0, S::ColPrompt);
  EXPECT_EQ(grid(0)->textMatrix(0, S::ColPrompt), u8("↓MARC子字段提示语"));
  EXPECT_EQ(column(0, S::ColPrompt).join(""), "jihgfedcba");
  clickHeader(0, S::ColSpec);
  EXPECT_EQ(grid(0)->textMatrix(0, S::ColPrompt), u8("MARC子字段提示语"));
  EXPECT_EQ(grid(0)->textMatrix(0, S::ColSpec), u8("↑MARC子字段"));
  // This second click leaves the list descending by subfield, with 209a on top, the starting order
  // for the rest of the test.
  clickHeader(0, S::ColSpec);
  // "序号" sorts nothing; the numbers are the rows' places.
  clickHeader(0, S::ColNo);
  EXPECT_EQ(column(0, S::ColNo).join(","), "1,2,3,4,5,6,7,8,9,10");
  EXPECT_EQ(column(0, S::ColSpec).first(), "209a");
  // Sorting alone does not count as a change; it is the move below that makes Save available.
  EXPECT_FALSE(saveEnabled());
  // Down moves a row with its place; saved, Field01 to Field10 follow the grid.
  grid(0)->setCurrentCell(1, S::ColPrompt);
  // 209a goes from row 1 to row 2, which is why the file starts with 208a and 209a and then runs
  // down to 200a.
  press("Down");
  EXPECT_EQ(grid(0)->row(), 2);
  press("Save");
  // Skips the section line and takes the ten entries after it.
  QStringList written = gbk::decode(bytesOf(file())).split("\r\n").mid(1, 10);
  EXPECT_EQ(written, (QStringList{"Field01=g:208a", "Field02=f:209a", "Field03=d:207a",
                                  "Field04=i:206a", "Field05=b:205a", "Field06=e:204a",
                                  "Field07=h:203a", "Field08=a:202a", "Field09=c:201a",
                                  "Field10=j:200a"}));
  // Saving updates the lists in memory as well as the file.
  EXPECT_EQ(g_arrSimpleMarc[0][0][0].strPrompt, "g");
}

// Each refused Save must give one message, show the list and cell at fault, stay enabled and leave
// the file as it was.
TEST_F(SimpleLists, IncompleteOrUnwritableRowsAreReportedWhereTheyAre) {
  ASSERT_TRUE(openEditor());
  const QByteArray before = bytesOf(file());
  // A colon typed into a prompt does not get in.
  typeCell(grid(1), 1, S::ColPrompt, "a:b");
  EXPECT_EQ(grid(1)->textMatrix(1, S::ColPrompt), "ab");

  struct Case {
    int list, row, col;
    const char *text;
    const char *says;
  };
  const Case cases[] = {
      {3, 3, S::ColPrompt, " ", "请输入 US期刊简编目 子字段提示语"},
      {2, 1, S::ColSpec, "", "请输入 CN期刊简编目 MARC子字段"},
      {1, 4, S::ColSpec, "200", "US图书简编目 第4行 MARC子字段：必须是四个字符"},
      {0, 2, S::ColPrompt, "x:y", "CN图书简编目 第2行 MARC子字段提示语：含有冒号"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.says);
    // Starting from the first list shows that Save itself switches to the list with the fault.
    s->cmbType->setCurrentIndex(0);
    const QString kept = grid(c.list)->textMatrix(c.row, c.col);
    // Set directly, because the cell editor would drop the colon of "x:y" before Save could see
    // it.
    grid(c.list)->setTextMatrix(c.row, c.col, u8(c.text));
    takeAsked();
    press("Save");
    const QStringList said = takeAsked();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(u8(c.says))) << said[0].toStdString();
    EXPECT_EQ(s->cmbType->currentIndex(), c.list);
    EXPECT_EQ(s->currentGrid(), grid(c.list));
    EXPECT_EQ(grid(c.list)->row(), c.row);
    EXPECT_EQ(grid(c.list)->col(), c.col);
    EXPECT_TRUE(saveEnabled());
    EXPECT_EQ(bytesOf(file()), before);
    // Puts the good value back, so the next case has only its own fault to report.
    grid(c.list)->setTextMatrix(c.row, c.col, kept);
  }
  // A 62nd entry.
  s->cmbType->setCurrentIndex(2);
  // 63 rows are the heading and 62 entries, one over the limit of 61. Both cells of each new row
  // are filled, so that the count is the only fault.
  while (grid(2)->rows() < 63) {
    grid(2)->setCurrentCell(grid(2)->rows() - 1, S::ColPrompt);
    press("New");
    grid(2)->setTextMatrix(grid(2)->row(), S::ColPrompt, "p");
    grid(2)->setTextMatrix(grid(2)->row(), S::ColSpec, "200a");
  }
  takeAsked();
  press("Save");
  EXPECT_EQ(takeAsked(),
            QStringList{u8("CN期刊简编目 第62行 MARC子字段提示语：每个列表最多61项，简单编目参数不能保存。")});
  EXPECT_EQ(bytesOf(file()), before);
}

// A window in simple view holds its values by list position, so they have to go back into the
// record while the old list still applies.
TEST_F(SimpleLists, SaveTakesRecordWindowsOutOfSimpleCataloguingFirst) {
  writeBytes(file(), gbkLines({u8("[CN图书简编目]"), u8("Field01=正题名:200a"),
                               u8("Field02=价格:010d"), u8("Field03=丛编:225a")}));
  // The file was written behind the program's back, so the lists in memory are read again before
  // the record window uses them.
  ASSERT_EQ(intReadSimpleMarcFile(file()), 0);
  ASSERT_TRUE(editOn(kBook));
  frmMarcBrowse *rw = w;
  auto *simple = rw->tbEditWindow->button("SimpleBM");
  simple->setValue(1);
  rw->tbEditWindow_ButtonClick("SimpleBM");
  ASSERT_EQ(rw->m_iEditMode, 2);
  // By the list above, row 2 is 010$d and row 3 is 225$a.
  enter(2, ColData);
  type("25");
  enter(3, ColData);
  type("S");
  enter(1, ColData);

  ASSERT_TRUE(openEditor());
  // The list turned round: the window still holds its values by the old one.
  grid(0)->setCurrentCell(1, S::ColPrompt);
  // Two moves take the title from row 1 to row 3, giving price, series, title. Read by that new
  // order, the typed "25" in row 2 would land in 225$a and "S" in row 3 would land in 200$a.
  press("Down");
  press("Down");
  press("Save");
  // Saving put the window back in mode 1 and released its button, with nobody touching the window.
  EXPECT_EQ(rw->m_iEditMode, 1);
  EXPECT_EQ(simple->value(), 0);
  const QStringList rows = editortest::allRows(rw->editGrid());
  EXPECT_TRUE(rows.contains("010|  |$a7-5013-0001-1$d25")) << rows.join('\n').toStdString();
  EXPECT_TRUE(rows.contains("225|  |$aS")) << rows.join('\n').toStdString();
  EXPECT_EQ(gbk::decode(bytesOf(file())).split("\r\n").mid(1, 3),
            (QStringList{u8("Field01=价格:010d"), u8("Field02=丛编:225a"),
                         u8("Field03=正题名:200a")}));
  // The next simple view shows the new list.
  simple->setValue(1);
  rw->tbEditWindow_ButtonClick("SimpleBM");
  EXPECT_EQ(rw->vsfBM->textMatrix(1, ColName), u8("价格[简]"));
  // The title now stands in row 3, so the view is built from the saved order and the record's own
  // data.
  EXPECT_EQ(rw->vsfBM->textMatrix(3, ColData), u8("图书馆学"));
}

TEST_F(SimpleLists, ClosingWithChangesAsksYesNoOrCancel) {
  const QByteArray before = bytesOf(file());
  const QString firstPrompt = g_arrSimpleMarc[0][0][0].strPrompt;
  ASSERT_TRUE(openEditor());
  typeCell(grid(0), 1, S::ColPrompt, u8("改"));
  ASSERT_TRUE(saveEnabled());
  // Cancel: the window stays, and so does the main window's shutdown.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  // Closing all the subwindows is the route a shutdown takes, so Cancel has to hold back more than
  // the editor's own Exit.
  main->area->closeAllSubWindows();
  QApplication::processEvents();
  EXPECT_EQ(takeAsked(), QStringList{u8("简单显示参数已被修改，是否保存？")});
  ASSERT_TRUE(child<S>("frmSimpleBm"));
  EXPECT_FALSE(main->area->subWindowList().isEmpty());
  // No: closed, the file and the lists as they were.
  ScriptedPrompter::instance().answer(orvelt::AnswerNo);
  press("Exit");
  // The closed window is deleted later, so the pending deletions have to run before it can be
  // looked for.
  flushDeletes();
  EXPECT_FALSE(child<S>("frmSimpleBm"));
  EXPECT_EQ(bytesOf(file()), before);
  EXPECT_EQ(g_arrSimpleMarc[0][0][0].strPrompt, firstPrompt);
  // Yes saves, then closes; Cancel of the list editor drops the edits.
  ASSERT_TRUE(openEditor());
  typeCell(grid(0), 1, S::ColPrompt, u8("改"));
  // This is the toolbar's Cancel, not the answer to a question: the window stays open, the cells
  // return to the loaded values and Save is disabled.
  press("Cancel");
  EXPECT_EQ(grid(0)->textMatrix(1, S::ColPrompt), firstPrompt);
  EXPECT_FALSE(saveEnabled());
  typeCell(grid(0), 1, S::ColPrompt, u8("改"));
  ScriptedPrompter::instance().answer(orvelt::AnswerYes);
  press("Exit");
  flushDeletes();
  EXPECT_FALSE(child<S>("frmSimpleBm"));
  // The list in memory has the new prompt, so Yes saved before the window closed.
  EXPECT_EQ(g_arrSimpleMarc[0][0][0].strPrompt, u8("改"));
}

// Field02 has no colon between prompt and subfield, so the file cannot be read. The single message
// has to name the file, the section and the entry, so that the line can be found by hand.
TEST_F(SimpleLists, ADamagedFileIsNamedAndTheWindowCloses) {
  writeBytes(file(), gbkLines({u8("[US图书简编目]"), "Field01=Title:245a", "Field02=245b"}));
  // Drops earlier messages, so the count below covers only this opening.
  takeAsked();
  orvelt::options::openSimpleBm();
  flushDeletes();
  EXPECT_FALSE(child<S>("frmSimpleBm"));
  const QStringList said = takeAsked();
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].contains("BM_SimpleMarc.ini") &&
              said[0].contains(u8("[US图书简编目] Field02")))
      << said[0].toStdString();
}

}  // namespace
