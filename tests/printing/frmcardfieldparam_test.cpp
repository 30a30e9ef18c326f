// The card field-parameter dialog driven offscreen: the file it shows, the
// sheets and hidden fonts, row editing through its buttons, the save checks,
// the save and the reload that follows it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include "common/u8.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "printing/cardfixture.h"
#include "printing/frmcardfieldparam.h"
#include "printing/savechooser.h"
#include "support/scriptedprompter.h"

using namespace orvelt::test;
using orvelt::printing::CardFieldSheet;

namespace {

// The unnamed namespace keeps this apart from the helper of the same name in the base-parameter
// tests.
QStringList askedTexts() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

// Names the full fixture as the current file before each test, so a dialog constructed in the test
// body loads it. A test that needs another file changes g_strMarcFileName before it constructs the
// dialog.
class FieldDialog : public CardFilesTest {
 protected:
  void SetUp() override {
    CardFilesTest::SetUp();
    ScriptedPrompter::instance().clear();
    g_strMarcFileName = put(u8("full.inf"), cardFixture("full.inf"));
  }
  void TearDown() override {
    g_strMarcFileName.clear();
    ScriptedPrompter::instance().clear();
    CardFilesTest::TearDown();
  }
  // Selects the sheet's tabs and its cell.
  static void activate(frmCardFieldParam &d, int sheet, int row, int col) {
    // The ten sheets are numbered through: five for CN MARC, then five for US MARC. Sheet 7 is
    // outer tab 7 / 5 = 1 and inner tab 7 % 5 = 2.
    d.stbMarcType->setCurrentIndex(sheet / 5);
    d.stbField[size_t(sheet / 5)]->setCurrentIndex(sheet % 5);
    QTableView *v = d.spdCardFieldCfg[size_t(sheet)];
    // The row buttons work on the current cell of the sheet in front, so both the tabs and the
    // cell have to be set before a click.
    v->setCurrentIndex(v->model()->index(row, col));
  }
  ScriptedSaveChooser chooser;
};

TEST_F(FieldDialog, CaptionNamesTheDefaultWhateverFileIsShown) {
  frmCardFieldParam dlg;
  EXPECT_EQ(dlg.windowTitle(), u8("卡片字段设置-card.inf"));
  EXPECT_EQ(dlg.fileName(), folder() + u8("full.inf"));
  // Not a field-parameter file: the default is shown.
  g_strMarcFileName = folder() + u8("card.inb");
  // Built while the first dialog still exists; the changed global affects only the new one.
  frmCardFieldParam other;
  EXPECT_EQ(other.fileName(), folder() + u8("card.inf"));
  EXPECT_EQ(other.windowTitle(), u8("卡片字段设置-card.inf"));
}

TEST_F(FieldDialog, SheetsShowTheFileAndTheFontsAreHidden) {
  frmCardFieldParam dlg;
  EXPECT_EQ(dlg.stbMarcType->tabText(1), u8("西文US MARC"));
  EXPECT_EQ(dlg.stbField[1]->tabText(0), u8("作者标目"));
  EXPECT_EQ(dlg.stbField[0]->tabText(4), u8("提要"));
  const CardFieldSheet *cn1 = dlg.sheet(0);
  EXPECT_EQ(cn1->cell(0, CardFieldSheet::Section), u8("CNsection01"));
  EXPECT_EQ(cn1->cell(0, CardFieldSheet::Tag), u8("200"));
  // The blanks around the slash belong to the value and must survive reading, since they are
  // printed between the parts.
  EXPECT_EQ(cn1->cell(3, CardFieldSheet::FirstStart), u8(" / "));
  EXPECT_EQ(dlg.spdCardFieldCfg[0]->model()->headerData(7, Qt::Horizontal).toString(),
            u8("结束语"));
  // The field entry without subfields has its row with empty subfield cells.
  const CardFieldSheet *us2 = dlg.sheet(6);
  // Counted from the end, so the check does not depend on how many rows come before the entry.
  const int last = us2->rows() - 1;
  EXPECT_EQ(us2->cell(last, CardFieldSheet::Tag), u8("255"));
  EXPECT_EQ(us2->cell(last, CardFieldSheet::Code), QString());
  // Fonts: chosen when the list has them, none chosen otherwise; all hidden.
  EXPECT_EQ(dlg.cboFontType[0]->currentText(), u8("宋体"));
  EXPECT_EQ(dlg.cboFontType[1]->currentIndex(), 1);
  // The file's font is missing from the list, so nothing is selected. The name must still not be
  // lost, as the save test expects the file back byte for byte.
  EXPECT_EQ(dlg.cboFontType[2]->currentIndex(), -1);  // 仿宋
  EXPECT_EQ(dlg.cboFontType[3]->currentText(), u8("system"));
  EXPECT_EQ(dlg.txtFontSize[1]->text(), u8("10"));
  for (int i = 0; i < 10; ++i) {
    // isHidden() is true only for a child that was hidden explicitly. The dialog is never shown
    // here, so isVisible() would be false for every control and prove nothing.
    EXPECT_TRUE(dlg.cboFontType[size_t(i)]->isHidden());
    EXPECT_TRUE(dlg.txtFontSize[size_t(i)]->isHidden());
  }
  EXPECT_TRUE(dlg.cmdSelect->isHidden());
  // The loaded file is the live one now.
  EXPECT_EQ(cardParams().cardFields,
            *orvelt::printing::readCardFieldParamFile(folder() + u8("full.inf")));
}

TEST_F(FieldDialog, ButtonsEditTheSheetOfTheSelectedTabs) {
  frmCardFieldParam dlg;
  // US paragraph 3: 300 (a, b, c, e), then section 7 with 440 and 490.
  CardFieldSheet *s = dlg.sheet(7);
  const int rows = s->rows();
  // Field 300 takes rows 0 to 3, one per subfield, which puts 440 at row 4.
  activate(dlg, 7, 4, CardFieldSheet::Tag);  // 440
  ASSERT_EQ(s->cell(4, CardFieldSheet::Tag), u8("440"));
  dlg.cmdInsertField->click();
  EXPECT_EQ(s->rows(), rows + 1);
  // The new row goes in above the selected one and takes over its section, moving 440 down to row
  // 5.
  EXPECT_EQ(s->cell(4, CardFieldSheet::Section), u8("USsection07"));
  // Selects 440 again at its new place, so that the deletion does not hit the row just inserted.
  activate(dlg, 7, 5, CardFieldSheet::Tag);
  dlg.cmdDeleteField->click();  // 440 goes, 490 is left in the section
  // The count falls from rows + 1 to rows - 1: deleting a field removes all its subfield rows, two
  // in the case of 440. That brings 490 up to row 5.
  EXPECT_EQ(s->rows(), rows - 1);
  EXPECT_EQ(s->cell(5, CardFieldSheet::Tag), u8("490"));
  // Another sheet is untouched.
  EXPECT_EQ(dlg.sheet(2)->rows(), 3);
}

TEST_F(FieldDialog, SaveWritesTheSheetsAndTheyBecomeTheLiveParameters) {
  frmCardFieldParam dlg;
  dlg.show();
  // One answer for each of the two OK clicks below, used in this order.
  chooser.answers = {folder() + u8("same.inf"), folder() + u8("edited.inf")};
  dlg.cmdOK->click();
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].title, u8("保存卡片模板"));
  EXPECT_EQ(chooser.asked[0].filter, u8("用户卡片模板文件 (*.inf)"));
  EXPECT_EQ(chooser.asked[0].defaultSuffix, u8("inf"));
  // Unchanged sheets write the file back, the font the list lacks included.
  EXPECT_EQ(fileBytes(folder() + u8("same.inf")), cardFixture("full.inf"));

  // After an edit the saved file is what composition uses, although
  // BM_ComposeParam still names the shipped default.
  activate(dlg, 0, 13, CardFieldSheet::Tag);  // 207, the first of two fields
  ASSERT_EQ(dlg.sheet(0)->cell(13, CardFieldSheet::Tag), u8("207"));
  dlg.cmdDeleteField->click();
  dlg.cmdOK->click();
  EXPECT_TRUE(dlg.isVisible());
  // Yields nothing when the file is refused, hence the fatal check before it is dereferenced.
  const auto saved = orvelt::printing::readCardFieldParamFile(folder() + u8("edited.inf"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(cardParams().cardFields, *saved);
  // Sheet 0 is type 0, paragraph 0. Its fourth section had two fields, and deleting the first 207
  // leaves one, so the field count is written to match the remaining rows.
  EXPECT_EQ(saved->g_arrCardFieldParam[0][0].arrSection[3].intFieldNum(), 1);
  EXPECT_TRUE(askedTexts().isEmpty()) << askedTexts().join(u'|').toStdString();
}

TEST_F(FieldDialog, ACancelledSaveWritesNothingAndKeepsTheDialogOpen) {
  frmCardFieldParam dlg;
  dlg.show();
  const QStringList before = QDir(folder()).entryList(QDir::Files);
  // Copied after construction, since opening the dialog has already made the shown file live.
  const CardFieldParams live = cardParams().cardFields;
  chooser.answers = {QString()};
  dlg.cmdOK->click();
  EXPECT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files), before);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(cardParams().cardFields, live);
  dlg.cmdCancel->click();
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(FieldDialog, SheetsTheReaderWouldRefuseAreNotSaved) {
  frmCardFieldParam dlg;
  // Makes row 0 of the second CN sheet invalid. The message counts rows from 1, so it speaks of
  // row 1 and also names the sheet by its two tabs.
  dlg.sheet(1)->setCell(0, CardFieldSheet::Repeat, u8("12"));
  chooser.answers = {folder() + u8("out.inf")};
  dlg.cmdOK->click();
  // The sheets are checked before the save dialog appears, so the scripted answer stays unused.
  EXPECT_TRUE(chooser.asked.empty());
  EXPECT_FALSE(QFile::exists(folder() + u8("out.inf")));
  ASSERT_EQ(askedTexts().size(), 1);
  EXPECT_TRUE(askedTexts()[0].contains(u8("中文CN MARC“稽核/从编”第1行的重复次数")))
      << askedTexts()[0].toStdString();
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.icon, orvelt::PromptIcon::Error);
}

TEST_F(FieldDialog, AFailedLoadShowsEmptySheetsThatCannotBeSaved) {
  // A field count of 0 makes the reader refuse the file.
  g_strMarcFileName = put(
      u8("bad.inf"), editedLines(cardFixture("full.inf"), {{u8("FieldNum=1"), u8("FieldNum=0")}}));
  frmCardFieldParam dlg;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dlg.sheet(i)->rows(), 0) << i;
  // A failed load is only logged; the user gets no prompt until trying to save.
  EXPECT_TRUE(askedTexts().isEmpty());
  EXPECT_EQ(logLines(), QStringList{kFieldLogLine});
  // The answer is the shipped default itself, the costliest file to replace with empty sheets. The
  // dialog must refuse before it asks for a name.
  chooser.answers = {folder() + u8("card.inf")};
  dlg.cmdOK->click();
  EXPECT_TRUE(chooser.asked.empty());
  ASSERT_EQ(askedTexts().size(), 1);
  EXPECT_TRUE(askedTexts()[0].contains(u8("没有任何字段")));
  // The default the dialog would have overwritten still loads.
  EXPECT_EQ(intLoadCardFieldParam(folder() + u8("card.inf")), 0);
}

TEST_F(FieldDialog, AFailedWriteShowsTheErrorAndLoadsNothing) {
  frmCardFieldParam dlg;
  const CardFieldParams live = cardParams().cardFields;
  // The subfolder keeps taken.inf from being an empty folder, so it can be neither replaced nor
  // removed as one.
  ASSERT_TRUE(QDir(folder()).mkpath(u8("taken.inf/inside")));
  chooser.answers = {folder() + u8("taken.inf")};
  dlg.cmdOK->click();
  EXPECT_TRUE(QFileInfo(folder() + u8("taken.inf/inside")).isDir());
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.title, orvelt::programTitle());
  EXPECT_FALSE(ScriptedPrompter::instance().asked[0].request.text.isEmpty());
  // The reload follows only a successful write, so after a failure the live parameters are still
  // those the dialog loaded.
  EXPECT_EQ(cardParams().cardFields, live);
}

TEST_F(FieldDialog, TheFontSizeBoxTakesDigitsOnly) {
  frmCardFieldParam dlg;
  QLineEdit *box = dlg.txtFontSize[0];
  // The box already holds the size from the file, which would otherwise stand beside the typed
  // digit.
  box->clear();
  for (QChar c : u8("x9z")) {
    QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &press);
  }
  EXPECT_EQ(box->text(), u8("9"));
}

}  // namespace
