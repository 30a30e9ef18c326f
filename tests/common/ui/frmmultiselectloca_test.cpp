// The chooser of several locations over the worker's operation locations.
#include <gtest/gtest.h>

#include <QListWidget>

#include "common/locationlist.h"
#include "common/locations.h"
#include "common/ui/frmmultiselectloca.h"
#include "common/windowglobals.h"
#include "support/scriptedprompter.h"

using orvelt::test::ScriptedPrompter;

namespace {

QString u8(const char *s) {
  return QString::fromUtf8(s);
}

// The worker's locations as the loader leaves them: code and name first.
void userLocations(const QList<QPair<QString, QString>> &rows) {
  // Cells are stored by column and then by row, so each location adds one entry to both columns.
  // The two counts are separate fields and have to agree with the lists.
  typSelectResult r;
  r.intFieldCount = 2;
  r.lngRecordCount = int(rows.size());
  r.arrCell = {{"location", 10}, {"location_name", 10}};
  for (const auto &[code, name] : rows) {
    r.arrCell[0] << code;
    r.arrCell[1] << name;
  }
  g_arrUserLocation = r;
}

// The prompter and the location list are global, so both are reset around each test. The code O'K
// is there to exercise the quoting.
struct MultiSelectLoca : testing::Test {
  void SetUp() override {
    ScriptedPrompter::instance().clear();
    userLocations(
        {{"01001", u8("中文图书借阅室")}, {"01002", u8("中文图书阅览室")}, {"O'K", u8("特藏室")}});
  }
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    g_arrUserLocation = {};
  }
  // Reads the codes from the items' user data, in list order, because the visible text holds only
  // the name.
  QStringList ticked(const frmMultiSelectLoca &c) {
    QStringList out;
    for (int i = 0; i < c.lstLocation->count(); ++i)
      if (c.lstLocation->item(i)->checkState() == Qt::Checked)
        out << c.lstLocation->item(i)->data(Qt::UserRole).toString();
    return out;
  }
};

TEST_F(MultiSelectLoca, TicksTheCurrentChoiceAndHandsBackQuotedCodesAndNames) {
  frmMultiSelectLoca c;
  // The code 99999 matches no location, so it gets no tick and is missing from the result. The
  // apostrophe in O'K comes back doubled, as an SQL literal needs.
  c.strLocaList = "'01002','99999'";
  c.show();
  ASSERT_EQ(c.lstLocation->count(), 3);
  EXPECT_EQ(c.lstLocation->item(0)->text(), u8("中文图书借阅室"));
  EXPECT_EQ(ticked(c), QStringList{"01002"});
  c.lstLocation->item(2)->setCheckState(Qt::Checked);
  c.cmdOK_Click();
  EXPECT_TRUE(g_blnDlgOK);
  EXPECT_EQ(g_strSelLoca, "'01002','O''K'");
  EXPECT_EQ(g_strSelLocaName, u8("中文图书阅览室,特藏室"));
  EXPECT_FALSE(c.isVisible());
}

TEST_F(MultiSelectLoca, NothingTickedIsRefusedAndCancelRestoresTheList) {
  frmMultiSelectLoca c;
  c.strLocaList = "'01001'";
  c.show();
  c.lstLocation->item(0)->setCheckState(Qt::Unchecked);
  c.cmdOK_Click();
  // Stops the test here if no message was asked, since the next line reads the first one.
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text, u8("请选择馆藏地"));
  EXPECT_TRUE(c.isVisible());
  EXPECT_FALSE(g_blnDlgOK);
  // A different value is planted so that the check after Cancel proves the opening list was
  // written back.
  g_strSelLoca = "'01002'";
  c.cmdCancel_Click();
  EXPECT_FALSE(g_blnDlgOK);
  EXPECT_EQ(g_strSelLoca, "'01001'");
  // Esc cancels the same way.
  frmMultiSelectLoca e;
  e.strLocaList = "'01002'";
  e.show();
  // Emptied first, so the list found afterwards must have been set by reject().
  g_strSelLoca.clear();
  e.reject();
  EXPECT_EQ(g_strSelLoca, "'01002'");
  EXPECT_FALSE(g_blnDlgOK);
}

}  // namespace
