// The report's columns chosen and filled: the output set-up dialog, the
// subfield pop-up and 插入列, driven as a cataloguer drives them; user
// templates saved and applied through the window; MARC columns and history
// reports on both backends. Set ORVELT_SCREENSHOT_DIR to keep pictures.

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "common/environment.h"
#include "reports/core/reporttemplate.h"
#include "reports/frmflexprtcustom.h"
#include "reports/frmflexprtnode.h"
#include "reports/core/reportsdb.h"
#include "reportstest.h"
#include "support/readonlypath.h"
#include "support/testenv.h"

using namespace reportstest;
using orvelt::test::Backend;
using orvelt::ui::OGrid;

namespace {

// Fixture for the tests that need no database. Questions the window would ask go to the shared
// ScriptedPrompter, which records them and takes its answers in advance, so it is emptied before
// and after a test; a leftover answer would otherwise be given to the next test's box.
class Columns : public testing::Test {
 protected:
  void SetUp() override { ScriptedPrompter::instance().clear(); }
  // The report goes first, so that whatever closing it may ask is emptied from the prompter as
  // well.
  void TearDown() override {
    closeReport();
    ScriptedPrompter::instance().clear();
  }
  // Texts in the order they were asked. Comparing with an empty QStringList is how a test states
  // that a step ran without a message box.
  QStringList asked() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  // Does nothing unless the variable is set. The result of save is ignored, so a folder that
  // doesn't exist loses the picture but doesn't fail the test.
  void shoot(QWidget *w, const char *name) {
    const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(dir + "/" + name + ".png");
  }
};

// Starts at row 2: row 0 holds the titles shown, and row 1 is a hidden row with what the column
// was made from, such as the input title "A" or a designation like "$200a;.".
QStringList column(const OGrid &g, int col) {
  QStringList out;
  for (int r = 2; r < g.rows(); ++r) out << g.textMatrix(r, col);
  return out;
}

// Skips column 0, the row numbers. Hidden columns are included, so a test about deleted columns
// has to filter with isColHidden itself.
QStringList titlesOf(const OGrid &g) {
  QStringList out;
  for (int c = 1; c < g.cols(); ++c) out << g.textMatrix(0, c);
  return out;
}

// The next pop-up answered: the boxes typed into and Enter, or Esc.
void whenNode(const QString &cn, const QString &us, bool enter = true,
              frmFlexPrtNode **seen = nullptr) {
  // Captures by value because the handler runs after whenNode has returned, when references to the
  // caller's temporary strings would dangle. The variable behind seen must still be alive when the
  // pop-up opens.
  whenModalShown<frmFlexPrtNode>([=](frmFlexPrtNode *n) {
    if (seen) *seen = n;
    // With enter false the two texts are not typed at all. seen has been set by then, so a
    // cancelled pop-up can still be told from one that didn't open.
    if (!enter) {
      QTest::keyClick(n->txtCN, Qt::Key_Escape);
      return;
    }
    // The boxes open filled with the present designation when an existing column is changed, so
    // without clearing, the new text would be added to the old.
    n->txtCN->clear();
    n->txtUS->clear();
    QTest::keyClicks(n->txtCN, cn);
    QTest::keyClicks(n->txtUS, us);
    QTest::keyClick(n->txtUS, Qt::Key_Return);
  });
}

// Runs body on the set-up dialog that 输出项设置 opens.
void withSetup(frmFlexPrint *w, std::function<void(frmFlexPrtCustom *)> body) {
  // The dialog is modal: the handler runs inside trigger(), which is why capturing by reference is
  // sound here. ran catches the case where no dialog came up and the checks in body were silently
  // skipped.
  bool ran = false;
  whenModalShown<frmFlexPrtCustom>([&](frmFlexPrtCustom *d) {
    ran = true;
    body(d);
    // A body that leaves the dialog open gets Cancel, since trigger() returns only once the dialog
    // is gone. A body that has pressed OK or closed it is left alone.
    if (d->isVisible()) d->cmdCancel->click();
  });
  w->menuChan->trigger();
  EXPECT_TRUE(ran);
}

// Takes a row as the grid counts it, fixed rows included, while header sections start after them:
// with one fixed row, row 2 is section 1. The press goes to the header's viewport, at the middle
// of that section.
void pressRowHeader(frmFlexPrtCustom *d, int row, Qt::MouseButton button = Qt::LeftButton) {
  QHeaderView *v = d->grdSetup->verticalHeader();
  const int s = row - d->grdSetup->fixedRows();
  QTest::mouseClick(v->viewport(), button, {},
                    QPoint(v->width() / 2, v->sectionViewportPosition(s) + v->sectionSize(s) / 2));
}

// The model leaves out the fixed rows and columns, hence the two subtractions. The point is in
// viewport coordinates, so the click has to be sent to g.viewport().
QPoint cellCentre(const OGrid &g, int row, int col) {
  return g.visualRect(g.model()->index(row - g.fixedRows(), col - g.fixedCols())).center();
}

// Here col counts the fixed columns too, so it is shifted to a header section as in
// pressRowHeader.
void dclickHeader(frmFlexPrint *w, int col) {
  QHeaderView *h = w->grdOrder->horizontalHeader();
  const int s = col - w->grdOrder->fixedCols();
  QTest::mouseDClick(h->viewport(), Qt::LeftButton, {},
                     QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2));
}

// Pure blue in column 1 is taken as the mark of the picked row; the other cells of the row are not
// looked at.
bool painted(const frmFlexPrtCustom *d, int row) {
  return d->grdSetup->cellBackColor(row, 1) == QColor(0, 0, 255);
}

// ---- 插入列 and the pop-up --------------------------------------------------------

TEST_F(Columns, InsertingColumnsAndThePopUpsKeys) {
  fillInput(3, {"A", "B", "C"});
  frmFlexPrint *w = openReport();
  // The actions work on the column the mouse was last on. The tests trigger them without opening
  // the menu by a click, so they set that column themselves.
  w->m_iMouseCol = 2;
  // Esc on 新增Marc子字段: the columns as they were.
  frmFlexPrtNode *node = nullptr;
  whenNode({}, {}, false, &node);
  w->menuNewCol0->trigger();
  // Unchanged titles alone would also be seen if no pop-up had opened. The pointer is only
  // compared, not followed, as the pop-up is finished by now.
  EXPECT_NE(node, nullptr);
  EXPECT_EQ(titlesOf(*w->grdOrder), QStringList({"A", "B", "C"}));

  // A malformed pair: the error box; OK empties the box and the pop-up
  // stays, Cancel closes it.
  whenModalShown<frmFlexPrtNode>([&](frmFlexPrtNode *n) {
    EXPECT_EQ(n->txtCN->maxLength(), 4);
    QTest::keyClicks(n->txtCN, "200A");
    // The answer has to be queued before the key press, because the error box is asked and
    // answered while that key is being handled.
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    QTest::keyClick(n->txtCN, Qt::Key_Return);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->txtCN->text(), "");
    QTest::keyClicks(n->txtCN, "20a");
    ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
    QTest::keyClick(n->txtCN, Qt::Key_Enter);
    EXPECT_FALSE(n->isVisible());
  });
  w->menuNewCol0->trigger();
  // One box for 200A, whose letter is a capital, and one for 20a, which is a digit short.
  EXPECT_EQ(asked().filter(u8("Marc子字段格式错误!")).size(), 2);
  EXPECT_EQ(ScriptedPrompter::instance().asked.value(0).request.buttons,
            orvelt::PromptButtons::OkCancel);
  EXPECT_EQ(w->grdOrder->cols(), 4);

  // The pop-up closes when another window takes the activation.
  whenModalShown<frmFlexPrtNode>([&](frmFlexPrtNode *n) {
    QTest::keyClicks(n->txtCN, "200a");
    QApplication::setActiveWindow(w);
    QEvent deactivate(QEvent::WindowDeactivate);
    // The event is also sent straight to the pop-up, so the outcome doesn't hang on whether the
    // platform reports a real change of activation.
    QApplication::sendEvent(n, &deactivate);
  });
  w->menuNewCol0->trigger();
  // 200a is well formed, yet nothing is inserted: losing the activation drops the entry instead of
  // accepting it. Four columns are the row numbers plus A, B and C.
  EXPECT_EQ(w->grdOrder->cols(), 4);

  // 自定义列 goes in at the column the menu was opened on and takes typing.
  w->menuNewCol1->trigger();
  // The new column takes number 2 itself, and B and C move on to 3 and 4.
  EXPECT_EQ(titlesOf(*w->grdOrder), QStringList({"A", u8("自定义列"), "B", "C"}));
  EXPECT_EQ(w->grdOrder->textMatrix(1, 2), "");
  EXPECT_EQ(w->grdOrder->cellBackColor(0, 4), QColor(0xE0, 0xE0, 0xE0));
  ASSERT_TRUE(w->grdOrder->startEdit(2, 2));
  // Passes if the edit is refused or if it leaves no editor. When startEdit returns false, the
  // editor still open on the typed column is not consulted.
  EXPECT_FALSE(w->grdOrder->startEdit(2, 3) && w->grdOrder->cellEditor());
}

TEST_F(Columns, DeletedColumnsComeBackByTheirOwnEntries) {
  fillInput(2, {"A", "B", "C", "D"});
  frmFlexPrint *w = openReport();
  // Finds a column by row 1, which keeps the input title when row 0 is renamed, and passes over
  // hidden ones because a deleted column stays in the grid. A title that isn't found is reported,
  // since the later steps would then test something else.
  auto cut = [&](const QString &title) {
    for (int c = 1; c < w->grdOrder->cols(); ++c)
      if (w->grdOrder->textMatrix(1, c) == title && !w->grdOrder->isColHidden(c)) {
        w->m_iMouseCol = c;
        w->menuCut_Click();
        return;
      }
    ADD_FAILURE() << "no column " << title.toStdString();
  };
  // Unlike titlesOf, leaves out the hidden columns, so this is what the user sees.
  auto shown = [&] {
    QStringList out;
    for (int c = 1; c < w->grdOrder->cols(); ++c)
      if (!w->grdOrder->isColHidden(c)) out << w->grdOrder->textMatrix(0, c);
    return out;
  };
  cut("A");
  cut("B");
  w->m_iMouseCol = 2;  // D
  // Entries 0 and 1 are the fixed ones, so the deleted A got 2 and B got 3. Restoring A at column
  // 2 puts it before D and not back in its old first place, and its entry goes away.
  w->findChild<QAction *>("menuNewCol2")->trigger();
  EXPECT_EQ(shown(), QStringList({"C", "A", "D"}));
  EXPECT_EQ(w->findChild<QAction *>("menuNewCol2"), nullptr);
  cut("C");
  QStringList entries;
  for (QAction *a : w->mnuInsertCol->actions()) entries << a->objectName() + "=" + a->text();
  // Number 2 became free when A returned, but C gets 4: a new entry goes on from the highest
  // number, so B's entry 3 keeps its name.
  EXPECT_EQ(entries, QStringList({"menuNewCol0=" + u8("新增Marc子字段"),
                                  "menuNewCol1=" + u8("自定义列"), "menuNewCol3=B",
                                  "menuNewCol4=C"}));
  w->m_iMouseCol = 1;
  w->findChild<QAction *>("menuNewCol4")->trigger();
  EXPECT_EQ(shown(), QStringList({"C", "A", "D"}));
  w->m_iMouseCol = 3;
  w->findChild<QAction *>("menuNewCol3")->trigger();
  EXPECT_EQ(shown(), QStringList({"C", "A", "B", "D"}));
  // The restored column brings its own cells: input column 2 of rows 1 and 2, although it now
  // stands third.
  EXPECT_EQ(column(*w->grdOrder, 3), QStringList({"1-2", "2-2"}));
}

TEST_F(Columns, SimplePrintHidesOnlyTheMarcEntries) {
  fillInput(2, {"A", "B"});
  orvelt::ui::GridReportRequest r;
  r.m_iSimplePrint = 1;
  frmFlexPrint *w = openReport(r);
  EXPECT_FALSE(w->menuNewCol0->isVisible());
  EXPECT_TRUE(w->menuNewCol1->isVisible());
  withSetup(w, [](frmFlexPrtCustom *d) {
    EXPECT_FALSE(d->cmdNewMarc->isVisible());
    EXPECT_TRUE(d->chkOrder->isChecked());
  });
  // The designation of a MARC column already there can still be changed.
  w->grdOrder->setTextMatrix(1, 1, "$200a;.");
  frmFlexPrtNode *node = nullptr;
  whenModalShown<frmFlexPrtNode>([&](frmFlexPrtNode *n) {
    node = n;
    // A designation is the CN part, a semicolon, the US part and a full stop, with "$" in front in
    // the report grid. "$200a;." therefore opens as 200a and an empty second box.
    EXPECT_EQ(n->txtCN->text(), "200a");
    EXPECT_EQ(n->txtUS->text(), "");
    const QRect screen = n->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(n->frameGeometry()));
    QTest::keyClick(n->txtCN, Qt::Key_Escape);
  });
  dclickHeader(w, 1);
  EXPECT_NE(node, nullptr);
  EXPECT_EQ(w->grdOrder->textMatrix(1, 1), "$200a;.");
}

// ---- the set-up dialog ---------------------------------------------------------

TEST_F(Columns, OkRebuildsFromTheInput) {
  fillInput(3, {"A", "B", "A", "C"});
  frmFlexPrint *w = openReport();
  w->m_iMouseCol = 1;
  w->menuSort_Click(Qt::DescendingOrder);
  // Makes sure the sort took effect; otherwise finding the input order after OK would prove
  // nothing.
  ASSERT_EQ(column(*w->grdOrder, 1), QStringList({"3-1", "2-1", "1-1"}));
  w->m_iMouseCol = 2;
  w->menuNewCol1->trigger();
  w->grdOrder->setTextMatrix(2, 2, "typed");
  // Only row 0 changes. Row 1 still says B, which is what ties the column to its input when the
  // report is rebuilt.
  w->grdOrder->setTextMatrix(0, 3, "Renamed");
  w->m_iMouseCol = 5;
  w->menuCut_Click();  // C: hidden, restorable
  withSetup(w, [&](frmFlexPrtCustom *d) {
    OGrid &g = *d->grdSetup;
    EXPECT_TRUE(d->isModal());
    EXPECT_TRUE(d->screen()->availableGeometry().contains(d->frameGeometry()));
    // One title row plus the five columns A, typed, B, A and C, the hidden one included. The table
    // from setupTableOfGrid has no title row, so its rows[3] is grid row 4, the second A.
    ASSERT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(0, 1), u8("列内容"));
    EXPECT_EQ(g.textMatrix(2, 1), "");  // the typed column: a MARC row with no designation
    EXPECT_TRUE(blnIsNewFieldRow(g, 2));
    EXPECT_EQ(g.textMatrix(3, 2), "Renamed");
    // The second "A" maps to the first input column of that title.
    EXPECT_EQ(setupTableOfGrid(g).rows[3].inputCol, 1);
    EXPECT_FALSE(g.cellChecked(5, 3));  // the deleted column
    // The cell stores a code and shows words: a row without sorting holds "0", and "2" stands for
    // descending.
    EXPECT_EQ(g.cellShownText(1, 4), u8("不排序"));
    EXPECT_FALSE(g.startEdit(1, 1));  // the content is never typed
    // Checking the deleted column shows it again.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 5, 3));
    EXPECT_TRUE(g.cellChecked(5, 3));
    // The access key clicks OK (a button's animated click: it takes a moment).
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }, 2000));
    d->chkOrder->setFocus();
    QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
    // The wait matters: if the dialog were still visible when this body returned, withSetup would
    // press Cancel and the rebuild would not happen.
    EXPECT_TRUE(QTest::qWaitFor([d] { return !d->isVisible(); }, 2000));
  });
  const OGrid &g = *w->grdOrder;
  EXPECT_EQ(titlesOf(g), QStringList({"A", u8("自定义列"), "Renamed", "A", "C"}));
  EXPECT_EQ(column(g, 1), QStringList({"1-1", "2-1", "3-1"}));  // the sort undone
  EXPECT_EQ(column(g, 2), QStringList({"", "", ""}));           // typed cells gone
  // The second A was input column 3, but columns are matched by title and the first match wins, so
  // it now shows the cells of column 1: 1-1 and not 1-3.
  EXPECT_EQ(column(g, 4), QStringList({"1-1", "2-1", "3-1"}));
  EXPECT_FALSE(g.isColHidden(5));
  EXPECT_EQ(column(g, 0), QStringList({"1", "2", "3"}));
  EXPECT_TRUE(g.isRowHidden(1));
  // Grid row 3 is the second input row, after the title row and the hidden one, so its key is K2.
  // The keys have to follow their rows through a rebuild.
  EXPECT_EQ(g.rowData(3).toString(), "K2");
  // Its entry under 插入列 stays.
  EXPECT_EQ(w->findChild<QAction *>("menuNewCol2")->text(), "C");

  // Unchecked 是否打印行序号: column 0 hidden and tagged.
  withSetup(w, [](frmFlexPrtCustom *d) {
    d->chkOrder->setChecked(false);
    d->cmdOK->click();
  });
  EXPECT_TRUE(w->grdOrder->isColHidden(0));
  EXPECT_EQ(w->grdOrder->colData(0).toString(), "Hide");
  EXPECT_EQ(w->m_iAddOrder, 0);
  EXPECT_EQ(column(*w->grdOrder, 0), QStringList({"", "", ""}));
}

TEST_F(Columns, PickingAndMovingRows) {
  fillInput(2, {"A", "B", "C"});
  frmFlexPrint *w = openReport();
  // QPointer turns null when the dialog is destroyed, which is how the test tells a dialog merely
  // hidden from one deleted.
  QPointer<frmFlexPrtCustom> first;
  withSetup(w, [&](frmFlexPrtCustom *d) {
    first = d;
    OGrid &g = *d->grdSetup;
    EXPECT_FALSE(d->cmdUp->isEnabled());
    // A right press picks nothing and paints nothing.
    pressRowHeader(d, 2, Qt::RightButton);
    EXPECT_EQ(d->currentRow(), 0);
    EXPECT_FALSE(painted(d, 2));
    EXPECT_FALSE(d->cmdUp->isEnabled());
    pressRowHeader(d, 1);
    EXPECT_EQ(d->currentRow(), 1);
    EXPECT_TRUE(painted(d, 1));
    EXPECT_TRUE(d->cmdUp->isEnabled());
    EXPECT_FALSE(d->cmdDel->isEnabled());  // an input column's row is never removed
    // Up is enabled on the first row too, but moving has no effect there, so A stays in row 1.
    d->cmdUp->click();
    EXPECT_EQ(g.textMatrix(1, 1), "A");
    // Two steps take A from row 1 to row 3. The pick and its colour go with the row, so a second
    // click goes on moving the same row.
    d->cmdDown->click();
    d->cmdDown->click();
    EXPECT_EQ(d->currentRow(), 3);
    EXPECT_EQ(g.textMatrix(3, 1), "A");
    EXPECT_TRUE(painted(d, 3));
    EXPECT_FALSE(painted(d, 1));
    d->cmdDown->click();  // the last row: nothing
    EXPECT_EQ(d->currentRow(), 3);
    // A press anywhere lets the row go.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 2, 2));
    EXPECT_EQ(d->currentRow(), 0);
    EXPECT_FALSE(painted(d, 3));

    // 自定义Marc子字段: Esc removes the new row again; a designation keeps it.
    whenNode({}, {}, false);
    d->cmdNewMarc->click();
    EXPECT_EQ(g.rows(), 4);
    frmFlexPrtNode *node = nullptr;
    whenModalShown<frmFlexPrtNode>([&](frmFlexPrtNode *n) {
      node = n;
      QTest::keyClicks(n->txtCN, "200a");
      QTest::keyClicks(n->txtUS, "245a");
      shoot(n, "report-subfield-popup");
      // Enter in the first box accepts both boxes, just as it does in the second.
      QTest::keyClick(n->txtCN, Qt::Key_Return);
    });
    d->cmdNewMarc->click();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(g.rows(), 5);
    // The set-up grid holds the designation without the leading "$" that row 1 of the report grid
    // carries.
    EXPECT_EQ(g.textMatrix(4, 1), "200a;245a.");
    EXPECT_TRUE(g.cellChecked(4, 3));
    EXPECT_EQ(g.textMatrix(4, 4), "0");
    EXPECT_EQ(setupTableOfGrid(g).rows[3].width, 900);
    // A double-click on its content changes the designation.
    whenModalShown<frmFlexPrtNode>([&](frmFlexPrtNode *n) {
      EXPECT_EQ(n->txtCN->text(), "200a");
      EXPECT_EQ(n->txtUS->text(), "245a");
      n->txtUS->clear();
      QTest::keyClick(n->txtUS, Qt::Key_Return);
    });
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 4, 1));
    EXPECT_EQ(g.textMatrix(4, 1), "200a;.");
    g.setTextMatrix(4, 2, u8("题名"));
    shoot(d, "report-output-setup");
    pressRowHeader(d, 4);
    EXPECT_TRUE(d->cmdDel->isEnabled());
    // A, B and C can't be deleted but the MARC row can, so Delete staying enabled shows that the
    // pick moved to row 3 with it.
    d->cmdUp->click();
    EXPECT_TRUE(d->cmdDel->isEnabled());
    d->cmdDel->click();
    EXPECT_EQ(g.rows(), 4);
    EXPECT_EQ(d->currentRow(), 0);
    EXPECT_FALSE(d->cmdDel->isEnabled());
    d->cmdCancel->click();
  });
  // Cancel left the report as it was; the dialog is kept for the next time.
  EXPECT_EQ(titlesOf(*w->grdOrder), QStringList({"A", "B", "C"}));
  withSetup(w, [&](frmFlexPrtCustom *d) {
    EXPECT_EQ(d, first.data());
    EXPECT_EQ(d->grdSetup->rows(), 4);
    d->close();  // the close box unloads it
  });
  // close() leaves the deletion to a posted event. No event loop runs at this point of the test,
  // so that event is delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  // withSetup ends this visit with Cancel, which keeps the dialog alive. It must then go together
  // with the report.
  withSetup(w, [&](frmFlexPrtCustom *d) { first = d; });
  EXPECT_FALSE(first.isNull());
  closeReport();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
}

TEST_F(Columns, TheTransposedViewListsItsColumnsAndOkGivesTheNormalView) {
  fillInput(3, {"A", "B"});
  frmFlexPrint *w = openReport();
  w->menuTrans->trigger();
  // The normal grid has five rows: titles, the hidden row and three records. Turned round, they
  // become five columns, and the set-up lists all but column 0, which with its own title row again
  // makes five rows.
  ASSERT_EQ(w->grdOrder->cols(), 5);
  withSetup(w, [](frmFlexPrtCustom *d) {
    EXPECT_EQ(d->grdSetup->rows(), 5);
    EXPECT_EQ(d->grdSetup->textMatrix(1, 1), "A");
    EXPECT_FALSE(d->cmdNewMarc->isVisible());
    d->cmdOK->click();
  });
  EXPECT_FALSE(w->m_blnTransposed);
  EXPECT_EQ(w->grdOrder->rows(), 5);
  EXPECT_EQ(column(*w->grdOrder, 1), QStringList({"1-1", "2-1", "3-1"}));
  EXPECT_EQ(w->grdOrder->rowData(2).toString(), "K1");
}

// ---- templates -------------------------------------------------------------------

class Templates : public Columns {
 protected:
  // The folders must exist before the environment is read, and the configuration path is known
  // only after it. The last check stops the test if that path lies outside the temporary home, so
  // templates can't be written among real settings.
  void SetUp() override {
    Columns::SetUp();
    ASSERT_TRUE(QDir(home.path()).mkdir("CFG"));
    ASSERT_TRUE(QDir(home.path()).mkdir("LOG"));
    intReadEnvironment();
    cfg = varGetSysValue(14).toString();
    ASSERT_TRUE(cfg.startsWith(home.path()));
  }
  orvelt::test::TempHome home{false};
  QString cfg;

  // The application name matters: the template files are found by it, so a report opened again
  // under the same name meets the template saved before.
  frmFlexPrint *open(const QString &app = u8("MARC列表")) {
    fillInput(4, {u8("题名"), u8("册数"), u8("价格"), u8("作者")});
    // These values go in after fillInput, which would overwrite them, and before the report opens.
    // They tell a sort by number from one by text: descending by number gives 30, 12, 5, 4, by
    // text 5, 4, 30, 12.
    g_varGridRpt[1][2] = "5";
    g_varGridRpt[2][2] = "30";
    g_varGridRpt[3][2] = "4";
    g_varGridRpt[4][2] = "12";
    orvelt::ui::GridReportRequest r;
    r.m_strApp = app;
    r.lblInfo = {u8("入藏清单"), "B1", "B2", "B3", "B4", "B5", "B6"};
    return openReport(r);
  }
  // What the report shows and prints, to compare before and after.
  static QStringList snapshot(frmFlexPrint *w) {
    // Flattens the report into strings so that two states compare in one check. Hidden columns are
    // marked "/h" and column tags added, because a column that only changes its visibility has the
    // same texts.
    QStringList s;
    const OGrid &g = *w->grdOrder;
    for (int r = 0; r < g.rows(); ++r) {
      QStringList row;
      for (int c = 0; c < g.cols(); ++c)
        row << g.textMatrix(r, c) + (g.isColHidden(c) ? "/h" : "") + g.colData(c).toString();
      s << row.join(u'|');
    }
    for (int i = 0; i < 7; ++i) s << w->lblInfo[size_t(i)]->toPlainText() + w->boxTag(i);
    s << QString::number(w->pageSize().windowsId()) + "/" + QString::number(w->orientation()) +
             "/" + QString::number(w->marginsTwips().left());
    return s;
  }
};

TEST_F(Templates, SavedAndAppliedWhole) {
  frmFlexPrint *w = open();
  ASSERT_TRUE(w->menuTemplate->isVisible());
  // The bar and the line break must come back from the file unchanged, so neither may be taken for
  // a separator when the template is read.
  w->grdOrder->setTextMatrix(0, 1, u8("题名|副题名\n第二行"));
  w->lblInfo[0]->setProperty("tag", "Hide");
  w->setBoxFore(3, QColor(0x12, 0x34, 0x56));
  w->setPageSettings(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMargins(700, 800, 900, 1000));
  w->m_iMouseCol = 3;
  w->menuCut_Click();  // 价格: unchecked, left out by the template
  w->m_iMouseCol = 1;
  w->menuNewCol1->trigger();  // no content: left out too
  // The sort settings come from the set-up: 册数 descending.
  withSetup(w, [](frmFlexPrtCustom *d) {
    // The row is found by its content, because the inserted column has shifted the positions.
    for (int r = 1; r < d->grdSetup->rows(); ++r)
      if (d->grdSetup->textMatrix(r, 1) == u8("册数")) d->grdSetup->setTextMatrix(r, 4, "2");
    d->cmdOK->click();
  });
  w->menuCustom1->trigger();
  EXPECT_EQ(asked(), QStringList());
  const TemplateFiles f = templateFiles(cfg, u8("MARC列表"));
  for (const QString &p : {f.format, f.setup, f.text}) ASSERT_TRUE(QFile::exists(p)) << p.toStdString();
  QFile text(f.text);
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  EXPECT_EQ(text.readAll().count("\r\n"), 7);  // 5 columns, never fewer than seven lines

  // A fresh report, changed, and the template applied to it.
  closeReport();
  w = open();
  w->lblInfo[1]->setPlainText(u8("今天的条件"));
  // Paper, orientation and margins all differ from the saved ones, so the checks below can pass
  // only if the template really sets them.
  w->setPageSettings(QPageSize(QPageSize::A3), QPageLayout::Portrait, QMargins(100, 100, 100, 100));
  w->menuCustom2->trigger();
  EXPECT_EQ(asked(), QStringList());
  const OGrid &g = *w->grdOrder;
  EXPECT_EQ(titlesOf(g), QStringList({u8("题名|副题名\n第二行"), u8("册数"), u8("作者")}));
  EXPECT_EQ(column(g, 2), QStringList({"30", "12", "5", "4"}));  // the saved sort
  // Whole rows are sorted, not just one column: 30 belongs to input row 2, 12 to row 4, 5 to row 1
  // and 4 to row 3. The row numbers are then given afresh from 1.
  EXPECT_EQ(column(g, 1), QStringList({"2-1", "4-1", "1-1", "3-1"}));
  EXPECT_EQ(column(g, 0), QStringList({"1", "2", "3", "4"}));
  EXPECT_EQ(w->boxTag(0), "Hide");
  EXPECT_EQ(w->lblInfo[0]->toPlainText(), u8("入藏清单"));
  EXPECT_EQ(w->lblInfo[1]->toPlainText(), u8("今天的条件"));  // the opener's texts stay
  EXPECT_EQ(w->boxFore(3), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(w->pageSize().id(), QPageSize::A4);
  EXPECT_EQ(w->orientation(), QPageLayout::Landscape);
  EXPECT_EQ(w->marginsTwips(), QMargins(700, 800, 900, 1000));
  EXPECT_EQ(g.gridModel()->cellStyle(0, 1).alignment, int(Qt::AlignCenter));

  // Printed without a printer (the PDF choice): landscape, the template's
  // columns in its order and the rows in its sort, the opener's box text.
  {
    PdfPrinter printer;
    printByKeys(w);
    ASSERT_EQ(printer.jobs(), 1);
    const QStringList pages = pdfPages(printer.job(1));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(u8("今天的条件")));
    // The first row of the sorted report, with its cells in the template's column order; 价格 is
    // missing between 30 and 2-4.
    EXPECT_TRUE(pages[0].contains(QRegularExpression(u8("2-1 +30 +2-4")))) << pages[0].toStdString();
    // Needs the pdfinfo program on the path; if it can't be started, the wait fails and so does
    // the test. It prints width before height, so a larger first number means landscape.
    QProcess info;
    info.start("pdfinfo", {printer.job(1)});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+))").match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << out.toStdString();
  }

  // Saving twice replaces the text-box column instead of adding one.
  w->menuCustom1->trigger();
  w->menuCustom1->trigger();
  // The text-box column is the last one of the set-up grid, so a second save that appended instead
  // of replacing would show up as a larger column count.
  EXPECT_EQ(w->customDialog()->grdSetup->cols(), kSetupBoxCol + 1);
  w->menuCustom2->trigger();
  EXPECT_EQ(titlesOf(*w->grdOrder).size(), 3);
}

TEST_F(Templates, ABrokenOrMissingFileLeavesTheReportAsItWas) {
  frmFlexPrint *w = open();
  w->menuCustom2->trigger();  // none saved yet
  EXPECT_EQ(asked(), QStringList({u8("配置文件不存在或被破坏")}));
  EXPECT_EQ(ScriptedPrompter::instance().asked.value(0).request.icon, orvelt::PromptIcon::Error);
  w->menuCustom1->trigger();
  const TemplateFiles f = templateFiles(cfg, u8("MARC列表"));
  QFile setup(f.setup);
  ASSERT_TRUE(setup.open(QIODevice::ReadOnly));
  const QByteArray whole = setup.readAll();
  setup.close();
  // The report is made to differ from the template just saved. If a spoilt template were applied
  // even in part, the column or the text would change back and the snapshots would differ.
  w->m_iMouseCol = 2;
  w->menuCut_Click();
  w->lblInfo[0]->setPlainText("changed");
  for (int spoil = 0; spoil < 2; ++spoil) {
    // Emptied in both rounds, so asked() holds just the message of the round being checked.
    ScriptedPrompter::instance().clear();
    if (spoil == 0) {
      ASSERT_TRUE(setup.open(QIODevice::WriteOnly | QIODevice::Truncate));
      setup.write(whole.left(whole.size() / 3));
      setup.close();
    } else {
      ASSERT_TRUE(QFile::remove(f.text));
    }
    const QStringList before = snapshot(w);
    w->menuCustom2->trigger();
    EXPECT_EQ(asked(), QStringList({u8("配置文件不存在或被破坏")})) << spoil;
    EXPECT_EQ(snapshot(w), before) << spoil;
  }
}

TEST_F(Templates, AFolderThatRefusesAndANameThatLeavesIt) {
  frmFlexPrint *w = open();
  w->menuCustom1->trigger();
  const TemplateFiles f = templateFiles(cfg, u8("MARC列表"));
  auto bytes = [](const QString &p) {
    QFile file(p);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray before[] = {bytes(f.format), bytes(f.setup), bytes(f.text)};
  // Deleting a column first means that a save which got through would write other contents, so
  // equal bytes show that the old files were kept.
  w->m_iMouseCol = 2;
  w->menuCut_Click();
  {
    // ro covers this one save only. Just one of the folders refuses, yet all three files must stay
    // as they were, so that a template isn't left half old and half new.
    orvelt::test::ReadOnlyPath ro(f.folder2);
    w->menuCustom1->trigger();
  }
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].startsWith(u8("模板保存失败"))) << asked()[0].toStdString();
  EXPECT_TRUE(asked()[0].contains(u8("打印配置2"))) << asked()[0].toStdString();
  EXPECT_EQ(bytes(f.format), before[0]);
  EXPECT_EQ(bytes(f.setup), before[1]);
  EXPECT_EQ(bytes(f.text), before[2]);

  closeReport();
  ScriptedPrompter::instance().clear();
  // The name becomes part of the template's file path, and "../" would lead out of its folder.
  // Saving and applying must each end in one message, with nothing created in the places such a
  // path could reach.
  w = open("../escaped");
  w->menuCustom1->trigger();
  w->menuCustom2->trigger();
  EXPECT_EQ(asked().size(), 2);
  EXPECT_FALSE(QFileInfo::exists(cfg + "escaped"));
  EXPECT_FALSE(QFileInfo::exists(home.path() + "/escaped"));
}

// ---- on a database ---------------------------------------------------------------

class ColumnsDb : public testing::TestWithParam<Backend> {
 protected:
  // A failed ASSERT leaves SetUp at once, so the saving tables aren't prepared on a database that
  // didn't open.
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    reportsdb::prepareSaving();
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    closeReport();
    ScriptedPrompter::instance().clear();
  }
  QStringList asked() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  // As a member it is built before SetUp and destroyed after TearDown, so the database still
  // exists while the report is being closed.
  orvelt::test::TestDatabase db{GetParam()};
};

TEST_P(ColumnsDb, MarcColumnsFillFromEachRowsRecord) {
  // A field's text starts with two indicator characters, then come the subfields. Field 200 has
  // two $a on purpose: the column is expected to show only the first.
  const QString cn =
      reportsdb::storeRecord("C", {{"200", u8("1 $a中文题名$a其他")}, {"210", "  $aBeijing$d2020"}});
  const QString us = reportsdb::storeRecord("U", {{"245", "10$aEnglish title"}, {"260", "  $c1999"}});
  orvelt::ui::subDimGridRpt(3, 1);
  g_varGridRpt[0][1] = u8("编号");
  // No record is stored under the third key. Its cells in a MARC column must be empty, without an
  // error message.
  const QString keys[] = {cn, us, "0000099999"};
  for (int r = 1; r <= 3; ++r) {
    g_varGridRpt[size_t(r)][0] = keys[r - 1];
    g_varGridRpt[size_t(r)][1] = keys[r - 1];
  }
  frmFlexPrint *w = openReport();
  w->m_iMouseCol = 1;
  whenNode("200a", "245a");
  w->menuNewCol0->trigger();
  const OGrid &g = *w->grdOrder;
  ASSERT_EQ(g.cols(), 3);
  EXPECT_EQ(g.textMatrix(1, 1), "$200a;245a.");
  EXPECT_EQ(g.textMatrix(0, 1), u8("新增Marc子字段"));
  // Each row takes the half of the pair that fits its record: 200a for the record stored as "C",
  // 245a for the one stored as "U".
  EXPECT_EQ(column(g, 1), QStringList({u8("中文题名"), "English title", ""}));
  // A designation changed through the title fills the column again; Esc keeps it.
  whenNode("210d", "");
  dclickHeader(w, 1);
  EXPECT_EQ(g.textMatrix(1, 1), "$210d;.");
  // The second half is empty now, so the "U" row goes blank instead of keeping its old title.
  EXPECT_EQ(column(g, 1), QStringList({"2020", "", ""}));
  whenNode("200a", "245a", false);
  dclickHeader(w, 1);
  EXPECT_EQ(column(g, 1), QStringList({"2020", "", ""}));
  // OK of the set-up fills a MARC row by the same rule.
  withSetup(w, [](frmFlexPrtCustom *d) {
    EXPECT_EQ(d->grdSetup->textMatrix(1, 1), "210d;.");
    d->grdSetup->setTextMatrix(1, 1, "210a;260c.");
    d->cmdOK->click();
  });
  EXPECT_EQ(g.textMatrix(1, 1), "$210a;260c.");
  EXPECT_EQ(column(g, 1), QStringList({"Beijing", "1999", ""}));
  EXPECT_EQ(column(g, 2), QStringList({cn, us, "0000099999"}));
  EXPECT_EQ(asked(), QStringList());
}

TEST_P(ColumnsDb, HistoryFromTheWindow) {
  fillInput(3, {"A", "B", "C"});
  // The apostrophes here and in the last text box must reach the database intact, which fails if
  // the texts are pasted into SQL unescaped.
  g_varGridRpt[2][1] = "it's";
  orvelt::ui::GridReportRequest r;
  r.m_strApp = u8("交接单列表");
  r.lblInfo = {u8("交接单"), "", "", "", "", "", u8("制表：O'Neil")};
  frmFlexPrint *w = openReport(r);
  w->grdOrder->setTextMatrix(0, 1, "Renamed");
  w->m_iMouseCol = 2;
  w->menuCut_Click();  // B hidden, still counted
  w->menuSave->trigger();
  EXPECT_EQ(asked(), QStringList({u8("保存完毕！")}));
  EXPECT_EQ(reportsdb::texts("SELECT result_no || '/' || app || '/' || colcount || '/' || rowcount "
                             "|| '/' || label6 FROM stat_result"),
            QStringList({u8("0000000001/交接单列表/3/3/制表：O'Neil")}));
  // The title line comes first and uses the input title A, not "Renamed". B's cells are left out
  // of the lines, such as 1-2 from the second, although the column count stored above is still 3.
  EXPECT_EQ(reportsdb::texts("SELECT detl_text FROM stat_result_detl ORDER BY detl_no"),
            QStringList({"A|+|C", "1-1|+|1-3", "it's|+|2-3", "3-1|+|3-3"}));
}

// Runs each ColumnsDb test once per backend, so the expected texts have to be the same on SQLite
// and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, ColumnsDb, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
