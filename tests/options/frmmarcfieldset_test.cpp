// The field-rule editor driven as a cataloguer drives it: clicks, keys and
// its toolbar, files compared byte for byte. Set ORVELT_SCREENSHOT_DIR to
// keep a picture of it (under Xvfb, QT_QPA_PLATFORM=xcb).

#include <QClipboard>
#include <QLineEdit>

#include "catconfigtest.h"
#include "options/frmmarcfieldset.h"
#include "options/open.h"
#include "support/readonlypath.h"

using namespace catconfigtest;
using orvelt::ui::OGrid;
using F = frmMarcFieldSet;

namespace {

const char *const kFiles[] = {"BM_CN_FieldInfo.ini", "BM_US_FieldInfo.ini", "AU_CN_FieldInfo.ini",
                              "AU_US_FieldInfo.ini"};

class FieldRules : public CatConfigTest {
 public:
  void SetUp() override {
    CatConfigTest::SetUp();
    main->window.activateWindow();
    (void)QTest::qWaitForWindowActive(&main->window, 1000);
  }
  F *openEditor() {
    orvelt::options::openMarcFieldSet();
    QApplication::processEvents();
    e = child<F>("frmMarcFieldSet");
    return e;
  }
  bool enabled(const char *key) const {
    const auto *b = e->tbToolBar->button(QLatin1String(key));
    return b && b->isEnabled();
  }
  void press(const char *key) {
    auto *b = e->tbToolBar->button(QLatin1String(key));
    ASSERT_TRUE(b && b->isEnabled()) << key;
    b->action()->trigger();
    QApplication::processEvents();
  }
  static QRect cellRect(OGrid *g, int row, int col) {
    const QModelIndex i = g->gridModel()->index(row - g->fixedRows(), col - g->fixedCols());
    g->scrollTo(i);
    return g->visualRect(i);
  }
  static void click(OGrid *g, int row, int col) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellRect(g, row, col).center());
    QApplication::processEvents();
  }
  // Types into a cell through its editor (F2); Return commits it unless
  // the edit is to stay open.
  static void type(OGrid *g, int row, int col, const QString &text, bool commit = true) {
    g->setFocus();
    g->setCurrentCell(row, col);
    QTest::keyClick(g, Qt::Key_F2);
    QApplication::processEvents();
    QLineEdit *le = g->cellEditor();
    ASSERT_TRUE(le) << row << "," << col;
    le->selectAll();
    typeText(le, text);
    if (commit) QTest::keyClick(le, Qt::Key_Return);
    QApplication::processEvents();
  }
  int rowOf(const QString &tag) const {
    for (int r = 1; r < e->spdField->rows(); ++r)
      if (e->spdField->textMatrix(r, F::FTag) == tag) return r;
    return 0;
  }
  // The line of a tag in a format's file.
  QString lineOf(int format, const QString &tag) const {
    QFile f(baseFile(kFiles[format]));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    for (const QString &l : gbk::decode(f.readAll()).split("\r\n"))
      if (l.startsWith(tag + ",")) return l;
    return {};
  }
  void chooseFormat(int format) {
    // The key that moves straight to the entry (a refused switch moves back).
    e->cboType->setFocus();
    const int steps = format - e->cboType->currentIndex();
    if (steps == 0) return;
    if (std::abs(steps) == 1)
      QTest::keyClick(e->cboType, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    else
      e->cboType->setCurrentIndex(format);
    QApplication::processEvents();
  }

  F *e = nullptr;
};

TEST_F(FieldRules, OpensOnTheFirstFormatAndSavesEveryFileBackByteForByte) {
  smallMain();
  ASSERT_TRUE(openEditor());
  EXPECT_EQ(e->windowTitle(), u8("MARC字段规则设置"));
  ASSERT_EQ(e->cboType->count(), 4);
  EXPECT_EQ(e->cboType->itemText(2), u8("CN 规范"));
  EXPECT_EQ(e->shownFormat(), 0);
  for (const char *key : {"New", "Copy", "Delete", "NewChild", "Exit"}) EXPECT_TRUE(enabled(key)) << key;
  // The first field, 001, has no subfields.
  for (const char *key : {"CopyChild", "DeleteChild", "Save"}) EXPECT_FALSE(enabled(key)) << key;
  // The field grid as the table holds it, the corner counting its rows;
  // the first field's subfields below.
  ASSERT_EQ(e->spdField->rows(), g_intFieldInfoCount[0] + 1);
  EXPECT_EQ(e->spdField->textMatrix(0, 0), QString::number(g_intFieldInfoCount[0]));
  EXPECT_TRUE(e->spdField->isColHidden(F::FSubFields));
  EXPECT_EQ(e->currentField(), 1);
  EXPECT_EQ(e->spdSubField->rows(), 1);  // 001 has none
  const int r010 = rowOf("010");
  click(e->spdField, r010, F::FName);
  EXPECT_EQ(e->currentField(), r010);
  ASSERT_EQ(e->spdSubField->rows(), 5);
  EXPECT_EQ(e->spdSubField->textMatrix(0, 0), "4");
  EXPECT_EQ(e->spdSubField->textMatrix(1, F::SCode) + e->spdSubField->textMatrix(1, F::SDesc),
            u8("a国际标准书号"));
  EXPECT_EQ(e->spdSubField->textMatrix(1, F::SRepeatable), "1");
  EXPECT_TRUE(enabled("CopyChild") && enabled("DeleteChild"));
  EXPECT_FALSE(enabled("Save"));
  expectInsideMain(e);
  shoot(e->parentWidget(), "frmMarcFieldSet.png");

  // Each format, opened and saved unchanged (a box ticked and unticked
  // again), comes back byte for byte; so does a file of 301 fields.
  QStringList full;
  for (int i = 0; i < FieldInfoRows; ++i)
    full << QString("%1,n%1,d,%2,_0,_1,a%2x,b10y,").arg(100 + i).arg(i % 2 ? "01" : "10");
  writeBytes(baseFile(kFiles[3]), gbkLines(full));
  ASSERT_EQ(intReadFieldInfoFile(3, baseFile(kFiles[3])), 0);
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(kFiles[f]);
    const QByteArray before = bytesOf(baseFile(kFiles[f]));
    chooseFormat(f);
    ASSERT_EQ(e->shownFormat(), f);
    click(e->spdField, 2, F::FMandatory);
    EXPECT_TRUE(enabled("Save"));
    click(e->spdField, 2, F::FMandatory);
    press("Save");
    EXPECT_FALSE(enabled("Save"));
    EXPECT_EQ(bytesOf(baseFile(kFiles[f])), before);
  }
  // A 302nd field cannot be made.
  ASSERT_EQ(e->spdField->rows(), FieldInfoRows + 1);
  takeAsked();
  press("New");
  press("Copy");
  EXPECT_EQ(takeAsked(), QStringList(2, u8("每种MARC格式最多301个字段，不能再增加。")));
  EXPECT_EQ(e->spdField->rows(), FieldInfoRows + 1);
  EXPECT_FALSE(enabled("Save"));
}

TEST_F(FieldRules, WritesTheRowsAsTheGridHoldsThemAndReloadsTheFormat) {
  ASSERT_TRUE(openEditor());
  const int r200 = rowOf("200");
  ASSERT_GT(r200, 0);
  // A new field below the active row: tag, name and description typed, the
  // mandatory box ticked, the repeatable one not, no subfields.
  click(e->spdField, r200, F::FTag);
  press("New");
  EXPECT_EQ(e->spdField->row(), r200);
  EXPECT_EQ(e->currentField(), r200);
  type(e->spdField, r200 + 1, F::FTag, "199");
  type(e->spdField, r200 + 1, F::FName, u8("新字段"));
  type(e->spdField, r200 + 1, F::FDesc, u8("说明"));
  type(e->spdField, r200 + 1, F::FInd1, "_");
  e->spdField->setCurrentCell(r200 + 1, F::FMandatory);
  QTest::keyClick(e->spdField, Qt::Key_Space);
  // A row without a tag is no field.
  press("New");
  // 200's subfields: one more typed, and Save pressed while the focus and
  // the open edit are still in the subfield grid.
  click(e->spdField, r200, F::FName);
  const int subs = e->spdSubField->rows();
  e->spdSubField->setFocus();
  e->spdSubField->setCurrentCell(subs - 1, F::SCode);
  press("NewChild");
  ASSERT_EQ(e->spdSubField->rows(), subs + 1);
  type(e->spdSubField, subs, F::SCode, "9");
  type(e->spdSubField, subs, F::SDesc, u8("附加说明"), false);
  ASSERT_TRUE(e->spdSubField->cellEdit());
  press("Save");
  EXPECT_FALSE(enabled("Save"));

  EXPECT_EQ(lineOf(0, "199"), u8("199,新字段,说明,10,_,,"));
  EXPECT_TRUE(lineOf(0, "200").endsWith(u8(",900附加说明,"))) << lineOf(0, "200").toStdString();
  EXPECT_EQ(g_intFieldInfoCount[0], e->spdField->rows() - 1);
  const int t199 = intFindFieldInfo(0, "199");
  ASSERT_GT(t199, 0);
  EXPECT_EQ(g_arrFieldInfo[0][t199].strMandatory + g_arrFieldInfo[0][t199].strRepeatable, "10");
  // The grid shows the file as read back, its first field current.
  EXPECT_EQ(e->currentField(), 1);
  EXPECT_EQ(rowOf("199"), r200 + 1);
  EXPECT_EQ(e->spdField->rows() - 1, g_intFieldInfoCount[0]);
}

TEST_F(FieldRules, AFormatSwitchWithEditsAsksAndCancelKeepsThem) {
  ASSERT_TRUE(openEditor());
  type(e->spdField, 2, F::FName, u8("改过的名称"));
  ASSERT_TRUE(enabled("Save"));
  takeAsked();
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  chooseFormat(1);
  EXPECT_EQ(takeAsked(), QStringList{u8("数据尚未保存，是否确认切换？")});
  EXPECT_EQ(e->cboType->currentIndex(), 0);
  EXPECT_EQ(e->shownFormat(), 0);
  EXPECT_EQ(e->spdField->textMatrix(2, F::FName), u8("改过的名称"));
  EXPECT_TRUE(enabled("Save"));
  // OK drops them: the other format, then the first as the table has it.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  chooseFormat(1);
  EXPECT_EQ(e->shownFormat(), 1);
  EXPECT_FALSE(enabled("Save"));
  chooseFormat(0);
  EXPECT_EQ(e->spdField->textMatrix(2, F::FName), g_arrFieldInfo[0][1].strName);
  EXPECT_EQ(takeAsked(), QStringList{u8("数据尚未保存，是否确认切换？")});
  // Closing with edits asks too; Cancel keeps the window.
  type(e->spdField, 2, F::FName, u8("又改"));
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  press("Exit");
  EXPECT_EQ(takeAsked(), QStringList{u8("数据尚未保存，是否确认退出？")});
  ASSERT_TRUE(child<F>("frmMarcFieldSet"));
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  press("Exit");
  flushDeletes();
  EXPECT_FALSE(child<F>("frmMarcFieldSet"));
}

TEST_F(FieldRules, CommasAreRefusedAtEntryAndARefusedSaveKeepsTheGrid) {
  ASSERT_TRUE(openEditor());
  const QByteArray before = bytesOf(baseFile(kFiles[0]));
  // Typed or pasted, a comma does not get into a cell.
  type(e->spdField, 3, F::FName, "a,b");
  EXPECT_EQ(e->spdField->textMatrix(3, F::FName), "ab");
  QApplication::clipboard()->setText("x,y");
  e->spdField->setCurrentCell(3, F::FDesc);
  QTest::keyClick(e->spdField, Qt::Key_F2);
  ASSERT_TRUE(e->spdField->cellEditor());
  e->spdField->cellEditor()->selectAll();
  e->spdField->cellEditor()->paste();
  EXPECT_FALSE(e->spdField->cellEditor()->text().contains(u','));
  QTest::keyClick(e->spdField->cellEditor(), Qt::Key_Escape);

  // Texts that came in some other way are refused at Save, naming the row
  // and the column, with the cell made current and the file unchanged.
  e->spdField->setTextMatrix(4, F::FInd1, "_,0");
  takeAsked();
  press("Save");
  const QStringList said = takeAsked();
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].contains(u8("第4行")) && said[0].contains(u8("指示符1：含有逗号")))
      << said[0].toStdString();
  EXPECT_EQ(e->spdField->row(), 4);
  EXPECT_EQ(e->spdField->col(), int(F::FInd1));
  EXPECT_TRUE(enabled("Save"));
  EXPECT_EQ(bytesOf(baseFile(kFiles[0])), before);
  EXPECT_EQ(e->spdField->textMatrix(3, F::FName), "ab");

  // A file that cannot be written: its name and why; the grid stays unsaved.
  e->spdField->setTextMatrix(4, F::FInd1, "_0");
  {
    orvelt::test::ReadOnlyPath locked(strBaseParamFolder());
    press("Save");
  }
  const QStringList failed = takeAsked();
  ASSERT_EQ(failed.size(), 1);
  EXPECT_TRUE(failed[0].contains(kFiles[0])) << failed[0].toStdString();
  EXPECT_TRUE(enabled("Save"));
  EXPECT_EQ(bytesOf(baseFile(kFiles[0])), before);
  EXPECT_EQ(e->spdField->textMatrix(3, F::FName), "ab");
  EXPECT_NE(g_arrFieldInfo[0][2].strName, "ab");
}

TEST_F(FieldRules, DeletesAskOnlyForShownSubfieldsAndLeavingTheSubfieldsChecksThem) {
  ASSERT_TRUE(openEditor());
  const int count = e->spdField->rows() - 1;
  const int r010 = rowOf("010");
  click(e->spdField, r010, F::FTag);
  takeAsked();
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  press("Delete");
  EXPECT_EQ(takeAsked(), QStringList{u8("存在子字段,是否删除?")});
  EXPECT_EQ(e->spdField->rows() - 1, count);
  // DeleteChild never asks.
  press("DeleteChild");
  EXPECT_TRUE(takeAsked().isEmpty());
  EXPECT_EQ(e->spdSubField->rows(), 4);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  press("Delete");
  EXPECT_EQ(e->spdField->rows() - 1, count - 1);
  EXPECT_EQ(rowOf("010"), 0);
  // The row now active is the current field; 001 (no subfields) goes at once.
  EXPECT_EQ(e->currentField(), r010);
  click(e->spdField, 1, F::FTag);
  ASSERT_EQ(e->spdSubField->rows(), 1);
  takeAsked();
  press("Delete");
  EXPECT_TRUE(takeAsked().isEmpty());
  EXPECT_EQ(e->spdField->rows() - 1, count - 2);

  // A subfield row without its code: leaving the grid says so, and the
  // click that left it selects no other field.
  click(e->spdField, 3, F::FTag);
  click(e->spdSubField, 1, F::SDesc);
  press("NewChild");
  click(e->spdField, 5, F::FTag);
  EXPECT_EQ(takeAsked(), QStringList{u8("请输入子字段标识")});
  EXPECT_EQ(e->currentField(), 3);
  EXPECT_TRUE(e->spdSubField->hasFocus() || e->spdSubField->isAncestorOf(QApplication::focusWidget()));
  type(e->spdSubField, 2, F::SCode, "q");
  click(e->spdField, 5, F::FTag);
  EXPECT_EQ(takeAsked(), QStringList{u8("请输入子字段说明")});
  type(e->spdSubField, 2, F::SDesc, u8("新子字段"));
  click(e->spdField, 5, F::FTag);
  EXPECT_TRUE(takeAsked().isEmpty());
  EXPECT_EQ(e->currentField(), 5);
  EXPECT_TRUE(e->spdField->textMatrix(3, F::FSubFields).contains(u8("q00新子字段,")));
}

TEST_F(FieldRules, AnOpenRecordWindowAppliesASavedRuleAtItsNextCheck) {
  frmMarcBrowse *rw = editOn({{"001", "0000000001"},
                              {"010", "  $a7-5013-0001-1"},
                              {"010", "  $a7-5013-0002-X"},
                              {"200", u8("1 $a题名$f作者")}});
  ASSERT_TRUE(rw);
  auto repeats = [&] {
    rw->MARC_EDIT_bCheck(0);
    for (int i = 0; i < rw->lsvCheckInfo->topLevelItemCount(); ++i)
      if (rw->lsvCheckInfo->topLevelItem(i)->text(1) == u8("该字段不可以重复")) return true;
    return false;
  };
  EXPECT_FALSE(repeats());
  ASSERT_TRUE(openEditor());
  const int r010 = rowOf("010");
  ASSERT_EQ(e->spdField->textMatrix(r010, F::FRepeatable), "1");
  click(e->spdField, r010, F::FRepeatable);
  EXPECT_EQ(e->spdField->textMatrix(r010, F::FRepeatable), "0");
  press("Save");
  EXPECT_EQ(lineOf(0, "010").section(u',', 3, 3), "00");
  EXPECT_TRUE(repeats());
}

}  // namespace
