// The cataloguing aids as the editor opens them: the special-character
// picker through F8, the phrases of the phrase store through Ctrl+digit, and
// the phrase dialog's characters put at the remembered caret.

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "aids/core/phrasestore.h"
#include "aids/frmshortword.h"
#include "aids/frmunichar.h"
#include "aids/open.h"
#include "common/environment.h"
#include "common/ui/currentwindow.h"
#include "common/ui/unichar.h"
#include "editwindowfixture.h"
#include "marc/baseparam.h"
#include "marc/cataparam.h"
#include "platform/gbk.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using namespace edittest;
using orvelt::test::whenModalShown;

namespace {

const marctest::Fields kRecord = {{"001", "0000000001"}, {"200", "1 $a题名$fAuthor"}};
constexpr int k200 = FirstFieldRow + 1;

class AidsInTheEditor : public EditWindowTest {
 protected:
  void SetUp() override {
    EditWindowTest::SetUp();
    ASSERT_EQ(intReadEnvironment(), 0);
    // The picker's letters come from the fold table; only the entries its
    // clicks need, so the other parameters stay as the other tests expect.
    savedFold = g_arrFoldChar;
    g_arrFoldChar = {};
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
  static void clickCell(orvelt::ui::OGrid *grid, int row, int col) {
    const QModelIndex i = grid->model()->index(row - grid->fixedRows(), col - grid->fixedCols());
    grid->scrollTo(i);
    const QRect r = grid->visualRect(i);
    ASSERT_TRUE(r.isValid()) << "cell " << row << "," << col << " is not drawn";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }
  orvelt::test::TempHome home;
  std::array<typFoldChar, 15> savedFold;
};

TEST_F(AidsInTheEditor, F8BringsTheCellAndTheCaretBack) {
  ASSERT_TRUE(editOn(kRecord));
  OGridCellEdit *e = enter(k200, ColData);
  ASSERT_TRUE(e);
  e->setCursorPosition(4);
  whenModalShown<frmUniChar>([&](frmUniChar *p) {
    clickCell(p->vsfChar, 2, 4);   // é
    clickCell(p->vsfChar, 2, 12);  // œ
    p->cmdOK->click();
  });
  key(Qt::Key_F8);
  EXPECT_EQ(cell(k200), u8("$a题名éœ$fAuthor"));
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->cursorPosition(), 6);
  // Cancelled: the cell and the caret as they were.
  editor()->setCursorPosition(2);
  whenModalShown<frmUniChar>([&](frmUniChar *p) {
    clickCell(p->vsfChar, 1, 1);
    p->cmdCancel->click();
  });
  key(Qt::Key_F8);
  EXPECT_EQ(cell(k200), u8("$a题名éœ$fAuthor"));
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->cursorPosition(), 2);
}

TEST_F(AidsInTheEditor, CtrlDigitInsertsThePhraseOfTheStore) {
  QFile f(strBaseParamFolder() + "BM_ShortWord.ini");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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
    s->txtShortWord[3]->setText("$xZ");
    s->cmdOK->click();
  });
  orvelt::aids::showShortWord(w);
  enter(FirstFieldRow, ColData);
  ASSERT_TRUE(enter(k200, ColData));
  editor()->setCursorPosition(2);
  key(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(cell(k200), u8("$a$xZ题名$a中国$fAuthor"));
}

TEST_F(AidsInTheEditor, TheSheetsCharacterGoesInAtTheRememberedCaret) {
  ASSERT_TRUE(editOn(kRecord));
  enter(k200, ColData)->setCursorPosition(4);
  enter(FirstFieldRow, ColData);
  ASSERT_EQ(w->m_iEditSelStart, 4);
  g_frmCurMarc = w;
  whenModalShown<frmShortWord>([&](frmShortWord *s) {
    s->cboType->setCurrentIndex(10);
    s->cboType_Click();
    clickCell(s->spdCharSheet, 1, 2);  // ☆
    s->cmdInsert->click();
  });
  orvelt::aids::showShortWord(w);
  EXPECT_EQ(cell(k200), u8("$a题名☆$fAuthor"));
}

}  // namespace
