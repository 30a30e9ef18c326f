// The fixed-field editors as the editor grid opens them, with the shipped
// definitions: which keys open them, what comes back into the cell (blanks
// for "#"), the record marked edited, and Esc leaving the cell alone.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "aids/frmfixfieldinput.h"
#include "aids/open.h"
#include "common/environment.h"
#include "editwindowfixture.h"
#include "marc/baseparam.h"
#include "platform/ui/keyedbars.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using namespace edittest;
using orvelt::test::whenModalShown;

namespace {

class FixedFieldsInTheEditor : public EditWindowTest {
 protected:
  void SetUp() override {
    EditWindowTest::SetUp();
    ASSERT_EQ(intReadEnvironment(), 0);
    savedRep = g_intSubIdRep;
    // The grid shows the delimiter as itself; the definitions' marks too.
    g_intSubIdRep = short(MarcSubfieldDelim);
    for (int f : {0, 1}) {
      saved[f] = g_arrFixField[size_t(f)];
      savedCount[f] = g_intFixFieldCount[size_t(f)];
      ASSERT_EQ(intLoadFixFieldDefs(f, strBaseParamFolder(), nullptr), 0);
      ASSERT_GT(g_intFixFieldCount[size_t(f)], 3);
    }
    auto &aids = orvelt::recordwindow::recordWindowHooks().editorAids;
    aids.cnFixFieldInput = [this](frmMarcBrowse &window, int type) {
      opened << QStringLiteral("CN %1 %2").arg(type).arg(g_strCurFieldTag);
      orvelt::aids::cnFixFieldInput(&window, type);
    };
    aids.usFixFieldInput = [this](frmMarcBrowse &window, int type, int docType,
                                  const QString &recType) {
      opened << QStringLiteral("US %1 %2").arg(type).arg(g_strCurFieldTag);
      orvelt::aids::usFixFieldInput(&window, type, docType, recType);
    };
  }
  void TearDown() override {
    for (int f : {0, 1}) {
      g_arrFixField[size_t(f)] = saved[f];
      g_intFixFieldCount[size_t(f)] = savedCount[f];
    }
    g_intSubIdRep = savedRep;
    EditWindowTest::TearDown();
  }
  bool saveEnabled() const { return w->tbEditWindow->button("Save")->isEnabled(); }
  // The dialog answered by Esc in its first position box.
  template <class T>
  void escapeNext() {
    whenModalShown<T>([](T *dlg) { QTest::keyClick(dlg->txtFrame[0], Qt::Key_Escape); });
  }

  orvelt::test::TempHome home;
  QVector<typFixFieldDef> saved[2];
  short savedCount[2] = {};
  short savedRep = 31;
  QStringList opened;
};

TEST_F(FixedFieldsInTheEditor, CnmarcKeysThatOpenTheEditorAndWhatComesBack) {
  const QString k100 = "$a20240101d2024    em y0chiy50      ea";
  const marctest::Fields f = {{"001", "0000000001"}, {"100", "  " + k100}, {"200", "1 $aT"}};
  ASSERT_TRUE(editOn(f));
  const int row = FirstFieldRow + 1;
  ASSERT_EQ(cell(row, ColTag), "100");
  // As after a save: nothing unsaved.
  w->subSetEditToolState("Save", false);
  ASSERT_FALSE(w->m_bModified);
  ASSERT_TRUE(enter(row, ColData));

  // Esc: the cell as it was, for every key that opens the editor.
  for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Delete, Qt::Key_F8, Qt::Key_X}) {
    SCOPED_TRACE(k);
    const int before = int(opened.size());
    escapeNext<frmCNFixFieldInput>();
    key(k);
    EXPECT_EQ(opened.size(), before + 1);
    EXPECT_EQ(cell(row), k100);
  }
  EXPECT_FALSE(saveEnabled());
  EXPECT_FALSE(w->m_bModified);
  // Up and Down move to the neighbouring rows and open nothing.
  const int before = int(opened.size());
  key(Qt::Key_Down);
  EXPECT_EQ(w->vsfBM->row(), row + 1);
  ASSERT_TRUE(enter(row, ColData));
  key(Qt::Key_Up);
  EXPECT_EQ(w->vsfBM->row(), row - 1);
  EXPECT_EQ(opened.size(), before);
  // The tag and indicator columns are typed into as usual.
  ASSERT_TRUE(enter(row, ColInd));
  type("1");
  ASSERT_TRUE(enter(row, ColTag));
  type("1");
  EXPECT_EQ(opened.size(), before);

  // OK: the value with blanks for "#" into the cell; the record edited.
  ASSERT_TRUE(enter(row, ColData));
  QString shown;
  whenModalShown<frmCNFixFieldInput>([&](frmCNFixFieldInput *dlg) {
    shown = dollars(dlg->txtFieldContent->text());
    QTest::keyClick(dlg->txtFrame[0], Qt::Key_Return);
    ASSERT_GT(dlg->lstEntry->count(), 6);
    const QPoint at = dlg->lstEntry->visualItemRect(dlg->lstEntry->item(6)).center();
    QTest::mouseClick(dlg->lstEntry->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(dlg->lstEntry->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
  });
  type("x");
  EXPECT_EQ(opened.last(), "CN 0 100");
  EXPECT_EQ(shown, "$a20240101d2024####em#y0chiy50######ea");
  EXPECT_EQ(cell(row), "$a20240101g2024    em y0chiy50      ea");
  EXPECT_EQ(editorText(), "$a20240101g2024    em y0chiy50      ea");
  EXPECT_TRUE(saveEnabled());
  EXPECT_TRUE(w->m_bModified);

  // The leader: the header definition; a short leader comes back padded.
  w->editGrid().subSetGridData(LeaderRow, "00000nam");
  click(LeaderRow, ColData);
  ASSERT_TRUE(editor());
  QString caption;
  whenModalShown<frmCNFixFieldInput>([&](frmCNFixFieldInput *dlg) {
    caption = dlg->windowTitle();
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
  });
  type("q");
  EXPECT_EQ(opened.last(), "CN 0 HDR");
  EXPECT_EQ(caption, u8("头标区"));
  EXPECT_EQ(cell(LeaderRow), QString("00000nam").leftJustified(24, u' '));
}

TEST_F(FixedFieldsInTheEditor, UsmarcOpensOnTheLayoutTheLeaderCallsFor) {
  const QString k008 = "240101c20249999nyuar p       0   a0eng d";
  const marctest::Fields f = {
      {"001", "0000000001"}, {"007", "ta"}, {"008", k008}, {"245", "10$aTitle"}};
  ASSERT_TRUE(editOn(f, "U"));
  w->editGrid().subSetGridData(LeaderRow, "00000nas a2200000 a 4500");
  const int r007 = FirstFieldRow + 1;
  const int r008 = FirstFieldRow + 2;
  ASSERT_EQ(cell(r008, ColTag), "008");
  w->subSetEditToolState("Save", false);

  ASSERT_TRUE(enter(r008, ColData));
  QString title;
  whenModalShown<frmUSFixFieldInput>([&](frmUSFixFieldInput *dlg) {
    title = dlg->lblDocType->text();
    EXPECT_EQ(dlg->txtFieldContent->text(), "240101c20249999nyuar#p#######0###a0eng#d");
    QLineEdit *date = dlg->txtFrame[0];
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, "991231");
    QTest::keyClick(date, Qt::Key_Return);
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
  });
  key(Qt::Key_Right);
  EXPECT_EQ(opened.last(), "US 1 008");
  EXPECT_EQ(title, u8("连续性资源"));
  EXPECT_EQ(cell(r008), "991231c20249999nyuar p       0   a0eng d");
  EXPECT_TRUE(saveEnabled());

  // 007 by its category; the short value comes back at the layout's length.
  ASSERT_TRUE(enter(r007, ColData));
  whenModalShown<frmUSFixFieldInput>([&](frmUSFixFieldInput *dlg) {
    title = dlg->lblDocType->text();
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
  });
  key(Qt::Key_Delete);
  EXPECT_EQ(opened.last(), "US 1 007");
  EXPECT_EQ(title, u8("文字资料"));
  EXPECT_EQ(cell(r007), "ta ");
  // Esc leaves it.
  escapeNext<frmUSFixFieldInput>();
  key(Qt::Key_F8);
  EXPECT_EQ(cell(r007), "ta ");
}

}  // namespace
