// The cataloguing aids as the editor opens them: the special-character
// picker through F8, the phrases of the phrase store through Ctrl+digit,
// the phrase dialog's characters put at the remembered caret, the field hint
// through F1, the header dialog and the rule list.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "aids/core/phrasestore.h"
#include "aids/frmautofield.h"
#include "aids/frmbmhint.h"
#include "aids/frmchangemarcinfo.h"
#include "aids/frmshortword.h"
#include "aids/frmunichar.h"
#include "aids/open.h"
#include "common/codetables.h"
#include "common/environment.h"
#include "common/ui/currentwindow.h"
#include "common/ui/unichar.h"
#include "editwindowfixture.h"
#include "marc/baseparam.h"
#include "marc/cataparam.h"
#include "marc/searchpath.h"
#include "platform/gbk.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using namespace edittest;
using orvelt::test::whenModalShown;

namespace {

// The first two characters of a field's text are its indicators, so the data cell of 200 holds
// "$a题名$fAuthor". Caret 4, which several tests set, stands after 题名 and before $f.
const marctest::Fields kRecord = {{"001", "0000000001"}, {"200", "1 $a题名$fAuthor"}};
// 001 takes the first field row, which puts 200 one row below it.
constexpr int k200 = FirstFieldRow + 1;

// Swaps process-wide state for the length of a test: the fold table, the picker hook and the
// phrases held in memory. TearDown undoes this before the base class takes its own part down, so
// later tests do not inherit it.
class AidsInTheEditor : public EditWindowTest {
 protected:
  void SetUp() override {
    EditWindowTest::SetUp();
    ASSERT_EQ(intReadEnvironment(), 0);
    // The picker's letters come from the fold table; only the entries its
    // clicks need, so the other parameters stay as the other tests expect.
    savedFold = g_arrFoldChar;
    g_arrFoldChar = {};
    // The entries hold capitals, while the F8 test clicks é and œ: the picker offers the small
    // letters as well.
    g_arrFoldChar[1] = {QStringLiteral("A"), u8("ÀÁÂÃÄÅ")};
    g_arrFoldChar[2] = {QStringLiteral("E"), u8("ÈÉÊË")};
    g_arrFoldChar[3] = {QStringLiteral("AE"), u8("Æ")};
    g_arrFoldChar[4] = {QStringLiteral("OE"), u8("Œ")};
    orvelt::aids::subForgetPhrases();
    orvelt::ui::setUniCharDialog(orvelt::aids::showUniChar);
  }
  void TearDown() override {
    orvelt::ui::setUniCharDialog(nullptr);
    orvelt::aids::subForgetPhrases();
    g_frmCurMarc = nullptr;
    g_arrFoldChar = savedFold;
    EditWindowTest::TearDown();
  }
  // Rows and columns are given in the grid's own count, headers included. The model does not count
  // the fixed ones, so they are subtracted: with one fixed row, row 2 is model row 1. A failed
  // assertion here ends the helper and not the test that called it.
  static void clickCell(orvelt::ui::OGrid *grid, int row, int col) {
    const QModelIndex i = grid->model()->index(row - grid->fixedRows(), col - grid->fixedCols());
    // Scrolling comes before the rectangle is taken, since the rectangle is in viewport
    // coordinates and has to lie inside the visible part for the click to land.
    grid->scrollTo(i);
    const QRect r = grid->visualRect(i);
    ASSERT_TRUE(r.isValid()) << "cell " << row << "," << col << " is not drawn";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }
  // As a member it exists before SetUp runs and goes away after TearDown, so the environment is
  // read and used inside it.
  orvelt::test::TempHome home;
  std::array<typFoldChar, 15> savedFold;
};

// Two letters put in at caret 4 must leave the caret behind them, at 6. The second half cancels
// from another caret position, so a caret merely left at 6 would be noticed.
TEST_F(AidsInTheEditor, F8BringsTheCellAndTheCaretBack) {
  ASSERT_TRUE(editOn(kRecord));
  OGridCellEdit *e = enter(k200, ColData);
  ASSERT_TRUE(e);
  e->setCursorPosition(4);
  // The handler is set up before the key is sent, because F8 opens a modal dialog and the key call
  // returns after that has closed.
  whenModalShown<frmUniChar>([&](frmUniChar *p) {
    clickCell(p->vsfChar, 2, 4);   // é
    clickCell(p->vsfChar, 2, 12);  // œ
    p->cmdOK->click();
  });
  key(Qt::Key_F8);
  EXPECT_EQ(cell(k200), u8("$a题名éœ$fAuthor"));
  // The editor is asked for again instead of going through e: the point is that the cell is being
  // edited once the dialog is gone.
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->cursorPosition(), 6);
  // Cancelled: the cell and the caret as they were.
  editor()->setCursorPosition(2);
  // A letter is picked before Cancel, so the test shows that a choice already made is dropped.
  whenModalShown<frmUniChar>([&](frmUniChar *p) {
    clickCell(p->vsfChar, 1, 1);
    p->cmdCancel->click();
  });
  key(Qt::Key_F8);
  EXPECT_EQ(cell(k200), u8("$a题名éœ$fAuthor"));
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->cursorPosition(), 2);
}

// Phrases count from 0, one to a line, so Ctrl+3 takes the fourth line of the file.
TEST_F(AidsInTheEditor, CtrlDigitInsertsThePhraseOfTheStore) {
  QFile f(strBaseParamFolder() + "BM_ShortWord.ini");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The store is a GBK file. The blanks around the fourth phrase are there on purpose: the text
  // expected in the cell is "$a中国" without them.
  f.write(gbk::encode(u8("0\r\n1\r\n2\r\n $a中国 \r\n")));
  f.close();
  orvelt::recordwindow::resetRecordWindowHooks();
  ASSERT_TRUE(editOn(kRecord));
  OGridCellEdit *e = enter(k200, ColData);
  ASSERT_TRUE(e);
  e->setCursorPosition(4);
  key(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(cell(k200), u8("$a题名$a中国$fAuthor"));
  // A phrase changed by the dialog's OK is the next one inserted.
  whenModalShown<frmShortWord>([&](frmShortWord *s) {
    // The dialog's boxes have the same count as the digits, so box 3 is the phrase of Ctrl+3.
    s->txtShortWord[3]->setText("$xZ");
    s->cmdOK->click();
  });
  orvelt::aids::showShortWord(w);
  // Going to another row and back ends the first edit and starts a fresh one. Caret 2 then stands
  // behind "$a", which puts "$xZ" before 题名.
  enter(FirstFieldRow, ColData);
  ASSERT_TRUE(enter(k200, ColData));
  editor()->setCursorPosition(2);
  key(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(cell(k200), u8("$a$xZ题名$a中国$fAuthor"));
}

// The cursor is on the 001 row when the character is inserted. It still has to go into 200,
// between 题名 and $f, where the last edit was left.
TEST_F(AidsInTheEditor, TheSheetsCharacterGoesInAtTheRememberedCaret) {
  ASSERT_TRUE(editOn(kRecord));
  enter(k200, ColData)->setCursorPosition(4);
  // Leaving the cell is what stores its caret in the window, as the next check shows.
  enter(FirstFieldRow, ColData);
  ASSERT_EQ(w->m_iEditSelStart, 4);
  // Makes this window the current record window before the dialog opens; TearDown clears the
  // pointer again.
  g_frmCurMarc = w;
  whenModalShown<frmShortWord>([&](frmShortWord *s) {
    s->cboType->setCurrentIndex(10);
    // Called directly after the index is set, so that the sheet of the chosen type is in place
    // before a cell of it is clicked.
    s->cboType_Click();
    clickCell(s->spdCharSheet, 1, 2);  // ☆
    s->cmdInsert->click();
  });
  orvelt::aids::showShortWord(w);
  EXPECT_EQ(cell(k200), u8("$a题名☆$fAuthor"));
}

// The hint as F1 shows it: the row's field, refreshed as the cursor moves,
// hidden by F1 in the editor or in the hint.
TEST_F(AidsInTheEditor, F1ShowsTheHintAndAMoveRefreshesIt) {
  const auto saved = g_arrFieldInfo;
  const auto savedCount = g_intFieldInfoCount;
  typFieldInfo f200, f210;
  f200.strTag = "200";
  f200.strName = u8("题名与责任说明");
  f200.arrSubField = {{"a", "1", "1", u8("正题名")}};
  f210.strTag = "210";
  f210.strName = u8("出版发行");
  g_arrFieldInfo = {};
  // The table and its counts are separate globals and have to agree: two fields in slot 0, none in
  // the others. 300 is left out so that the test can move to a field without an entry.
  g_arrFieldInfo[0] = {f200, f210};
  g_intFieldInfoCount = {2, 0, 0, 0};
  ASSERT_TRUE(editOn({{"001", "0000000001"},
                      {"200", "1 $a题名"},
                      {"210", "  $a北京"},
                      {"300", "  $a附注"}}));
  ASSERT_TRUE(enter(k200, ColData));
  key(Qt::Key_F1);
  // The same window is hidden and shown again throughout the test, so this pointer serves to the
  // end.
  frmBMHint *h = orvelt::aids::fieldHintWindow();
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->isVisible());
  EXPECT_EQ(h->lblFieldName->text(), u8("题名与责任说明"));
  // Three lines come with any field shown here and one more with each subfield: 200 has one
  // subfield and gives 4, 210 has none and gives 3.
  EXPECT_EQ(h->lsvFieldInfo->topLevelItemCount(), 4);
  // The editor keeps the keys: the hint took no focus.
  EXPECT_NE(QApplication::activeWindow(), h);
  EXPECT_TRUE(editor());
  // Under Xvfb, with ORVELT_SCREENSHOT_DIR set: the hint beside the window.
  if (const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR"); !dir.isEmpty()) {
    w->window()->move(0, 0);
    h->move(w->mapToGlobal(QPoint(w->width(), 0)).x() + 8, 60);
    QApplication::processEvents();
    // Gives the window system time to draw both windows at their new places before the screen is
    // grabbed.
    QTest::qWait(200);
    const int bottom = w->mapToGlobal(QPoint(0, w->height())).y() + 6;
    EXPECT_TRUE(QApplication::primaryScreen()
                    ->grabWindow(0, 0, 0, h->frameGeometry().right() + 6, bottom)
                    .save(dir + "/bmhint-editor.png"));
  }
  ASSERT_TRUE(enter(k200 + 1, ColData));
  EXPECT_EQ(h->lblFieldName->text(), u8("出版发行"));
  EXPECT_EQ(h->lsvFieldInfo->topLevelItemCount(), 3);
  // A field the table lacks leaves the lines.
  ASSERT_TRUE(enter(k200 + 2, ColData));
  EXPECT_EQ(h->lblFieldName->text(), u8("出版发行"));
  key(Qt::Key_F1);
  EXPECT_FALSE(h->isVisible());
  // Moving with the hint hidden shows nothing.
  ASSERT_TRUE(enter(k200, ColData));
  EXPECT_FALSE(h->isVisible());
  // The label was last seen with the name of 210. Showing the hint again must give the field of
  // the present row, 200.
  key(Qt::Key_F1);
  ASSERT_TRUE(h->isVisible());
  EXPECT_EQ(h->lblFieldName->text(), u8("题名与责任说明"));
  QTest::keyClick(h->lsvFieldInfo, Qt::Key_F1);
  EXPECT_FALSE(h->isVisible());
  g_arrFieldInfo = saved;
  g_intFieldInfoCount = savedCount;
}

// Return in the document type box takes the dialog's values over, and the close box drops them.
// The dialog is modal, so its presets are copied out and compared after it has closed.
TEST_F(AidsInTheEditor, TheHeaderDialogOnTheEditedRecord) {
  const typSelectResult keep = g_arrDocType;
  typSelectResult t;
  t.intFieldCount = 2;
  t.lngRecordCount = 2;
  // The cells are stored by column: the name, a number, then one value for each record. The two
  // counts above must match, here two columns of two records.
  t.arrCell = {{"doc_type_code", 10, "11", "12"}, {"doc_type_name", 10, u8("中文图书"), u8("外文图书")}};
  g_arrDocType = t;
  ASSERT_TRUE(editOn(kRecord));
  w->m_typCurMarc.strDocType = "11";
  w->m_typCurMarc.strOpacFlag = "1";
  QString preset;
  whenModalShown<frmChangeMarcInfo>([&](frmChangeMarcInfo *d) {
    preset = d->cboMarcType->currentText() + u'|' + d->cboDocType->currentText();
    // The second entries are type U and document type 12, and the cleared box gives OPAC flag 0.
    // Joined, that is the "U120" checked below.
    d->cboMarcType->setCurrentIndex(1);
    d->cboDocType->setCurrentIndex(1);
    d->chkOpac->setChecked(false);
    QTest::keyClick(d->cboDocType, Qt::Key_Return);
  });
  w->MARC_EDIT_ChangeMarcInfo();
  EXPECT_EQ(preset, u8("CN|中文图书"));
  EXPECT_EQ(w->m_typCurMarc.strMarcType + w->m_typCurMarc.strDocType + w->m_typCurMarc.strOpacFlag,
            "U120");
  // The window's format number has to follow the record type, or the grid would go on working with
  // the old format.
  EXPECT_EQ(w->m_iMarcFormat, 1);
  // The close box: the record keeps what it has.
  whenModalShown<frmChangeMarcInfo>([&](frmChangeMarcInfo *d) {
    // Picks the other type first, so an accidental takeover on closing would change "U120".
    d->cboMarcType->setCurrentIndex(0);
    d->close();
  });
  w->MARC_EDIT_ChangeMarcInfo();
  EXPECT_EQ(w->m_typCurMarc.strMarcType + w->m_typCurMarc.strDocType + w->m_typCurMarc.strOpacFlag,
            "U120");
  g_arrDocType = keep;
}

// The rule list keeps its ticks: OK applies them again each time, Cancel
// applies nothing and keeps them.
TEST_F(AidsInTheEditor, TheRuleListAppliesWhatIsTicked) {
  const auto keep = g_arrAutoField;
  QVector<typAutoFieldRule> rules{{"200a", "=", "517a", 0}, {"200f", "+", "701a", 0}};
  // Pads the table with nine blank rules. The dialog must leave those out, hence the count of 2
  // below.
  rules.resize(11);
  g_arrAutoField[0] = rules;
  ASSERT_TRUE(editOn({{"001", "0000000001"}, {"200", "1 $a题名$f张三"}}));
  // Fixed values for date, worker and institution, so nothing the grid stamps depends on the day
  // or on a server. The time follows the ten characters of the date without a blank.
  orvelt::editor::StampSource stamps;
  stamps.serverDateTime = [] { return QStringLiteral("2024-05-0612:30:00"); };
  stamps.workerNo = [] { return QStringLiteral("0007"); };
  stamps.institutionCode = [] { return QStringLiteral("123456"); };
  w->editGrid().setStampSource(stamps);
  // The "+" rule adds a new 701 at each run, so the number of 701 rows tells how often it was
  // applied.
  const auto count701 = [&] {
    int n = 0;
    for (int r = FirstFieldRow; r < w->editGrid().rows(); ++r)
      n += w->editGrid().varGetGridTag(r) == u"701";
    return n;
  };
  QString shown;
  whenModalShown<frmAutoField>([&](frmAutoField *d) {
    shown = QString::number(d->lstAutoField->count());
    d->lstAutoField->item(1)->setCheckState(Qt::Checked);
    d->cmdOK->click();
  });
  w->MARC_EDIT_ShowAutoField();
  EXPECT_EQ(shown, "2");
  EXPECT_EQ(count701(), 1);
  whenModalShown<frmAutoField>([&](frmAutoField *d) { d->cmdCancel->click(); });
  w->MARC_EDIT_ShowAutoField();
  EXPECT_EQ(count701(), 1);
  // The tick is not written into the rule table: the rule's own flag stays 0 although the dialog
  // remembers it.
  EXPECT_EQ(g_arrAutoField[0][1].intChosen, 0);
  // Ticks nothing itself. The state found here comes from the first OK and has outlived the
  // Cancel, and OK brings the second 701.
  whenModalShown<frmAutoField>([&](frmAutoField *d) {
    shown = d->lstAutoField->item(1)->checkState() == Qt::Checked ? "ticked" : "not";
    d->cmdOK->click();
  });
  w->MARC_EDIT_ShowAutoField();
  EXPECT_EQ(shown, "ticked");
  EXPECT_EQ(count701(), 2);
  g_arrAutoField = keep;
}

}  // namespace
