// The two location choosers on a real database, driven offscreen as a
// cataloguer drives them: clicks and keys in the tree, typing in the search
// box, the scripted prompter answering their messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "common/db.h"
#include "common/environment.h"
#include "common/locationlist.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/ui/frmmultiselectloca.h"
#include "common/ui/frmselectloca.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using orvelt::test::TestDatabase;

namespace {

void exec(const QString &sql) {
  ASSERT_GE(LIB_DB_Execute(sql), 0) << sql.toStdString() << g_strErrText.toStdString();
}

QStringList shown() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

// With ORVELT_SCREENSHOT_DIR set (a run under Xvfb), the window as it is
// now, as docs/screenshots/<name>.png there.
void shot(QWidget *w, const char *name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (dir.isEmpty() || !w) return;
  QDir().mkpath(dir);
  QApplication::processEvents();
  w->window()->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

void clickNode(orvelt::ui::LocaChooser &c, const QString &key) {
  QTreeWidgetItem *item = c.node(key);
  ASSERT_TRUE(item) << key.toStdString();
  c.trvLoca->scrollToItem(item);
  QTest::mouseClick(c.trvLoca->viewport(), Qt::LeftButton, {},
                    c.trvLoca->visualItemRect(item).center());
}

// Space on the node toggles its check box, as a person ticks it.
void tick(frmMultiSelectLoca &c, const QString &key) {
  QTreeWidgetItem *item = c.node(key);
  ASSERT_TRUE(item) << key.toStdString();
  c.trvLoca->setFocus();
  c.trvLoca->setCurrentItem(item);
  QTest::keyClick(c.trvLoca, Qt::Key_Space);
}

void regroup(orvelt::ui::LocaChooser &c, int index) {
  QTest::mouseClick(c.optGroup[size_t(index)], Qt::LeftButton);
  ASSERT_TRUE(c.optGroup[size_t(index)]->isChecked());
}

QStringList checkedCodes(const frmMultiSelectLoca &c) {
  QStringList out;
  for (const char *code : {"01001", "01002", "01003", "01004", "01005", "02001", "O'B", "99999"})
    if (QTreeWidgetItem *n = c.node(QStringLiteral("L") + QLatin1String(code));
        n && n->checkState(0) == Qt::Checked)
      out << code;
  return out;
}

class LocaChooserWindows : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = "W1";
    // A gift location whose code holds an apostrophe, one out of use and
    // one that only contains 图书; business 7 reads them all.
    exec(u8("INSERT INTO location_lst (location, location_name, location_property, loca_use, "
            "group_id, branch_id) VALUES ('O''B', '图书馆特藏', '04', '1', '01', '01')"));
    exec(u8("INSERT INTO location_lst (location, location_name, location_property, loca_use, "
            "group_id, branch_id) VALUES ('X1', '图书分馆', '1', '0', '01', '02')"));
    exec("INSERT INTO location_sort VALUES (1, 'O''B', 7)");
    exec("INSERT INTO location_sort VALUES (1, 'X1', 8)");
    exec("UPDATE sys_comm_para SET sys_para_value = '1' WHERE sys_para_code = '47'");
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    g_blnDlgOK = false;
    g_strSelLoca.clear();
    g_strSelLocaName.clear();
    // Each case starts from the choosers' default options.
    auto store = orvelt::userSettings();
    store->remove(QStringLiteral("frmSelectLoca"));
    store->remove(QStringLiteral("frmMultiSelectLoca"));
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }
  TestDatabase db{GetParam()};
};

TEST_P(LocaChooserWindows, MultipleResultsCancelAndTheCloseBox) {
  {
    frmMultiSelectLoca c;
    c.strLocaList = "'01005'";
    c.show();
    EXPECT_EQ(c.windowTitle(), u8("选择馆藏地"));
    EXPECT_EQ(c.cmdOK->text(), u8("确认(&O)"));
    EXPECT_TRUE(c.cmdOK->isDefault());
    EXPECT_EQ(checkedCodes(c), QStringList{"01005"});
    tick(c, "L01001");
    tick(c, "LO'B");
    // Enter confirms: the codes quoted, in name order, with their names.
    QTest::keyClick(c.trvLoca, Qt::Key_Return);
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(g_blnDlgOK);
    EXPECT_EQ(g_strSelLoca, "'01001','O''B','01005'");
    EXPECT_EQ(g_strSelLocaName, u8("中文图书借阅室,图书馆特藏,基藏书库"));
    EXPECT_EQ(c.strLocaList, g_strSelLoca);
    EXPECT_EQ(c.strLocaListName, g_strSelLocaName);
  }
  {
    // Nothing checked: refused, the window stays; Cancel hands the list
    // passed in back and leaves the names.
    frmMultiSelectLoca c;
    c.strLocaList = "'01002'";
    c.show();
    tick(c, "L01002");
    c.cmdOK->click();
    EXPECT_EQ(shown(), QStringList{u8("请选择馆藏地")});
    EXPECT_TRUE(c.isVisible());
    EXPECT_FALSE(g_blnDlgOK);
    g_strSelLocaName = "kept";
    c.cmdCancel->click();
    EXPECT_FALSE(g_blnDlgOK);
    EXPECT_EQ(g_strSelLoca, "'01002'");
    EXPECT_EQ(g_strSelLocaName, "kept");
  }
  {
    // The close box is Cancel; a regrouping in between changes nothing of it.
    frmMultiSelectLoca c;
    c.strLocaList = "'01003'";
    c.show();
    tick(c, "L01004");
    regroup(c, 1);
    g_blnDlgOK = true;
    g_strSelLoca = "other";
    c.close();
    EXPECT_FALSE(g_blnDlgOK);
    EXPECT_EQ(g_strSelLoca, "'01003'");
  }
}

TEST_P(LocaChooserWindows, MultipleTreeByGroupCampusAndBranch) {
  frmMultiSelectLoca c;
  c.strOperType = "7";
  c.strLocaList = "'01002','O''B','99999'";
  c.show();
  // 分馆 shows with parameter 47; the group not in use has no node.
  EXPECT_TRUE(c.optGroup[2]->isVisible());
  EXPECT_EQ(c.intGroupCol(), orvelt::kGroupByGroup);
  EXPECT_EQ(checkedCodes(c), (QStringList{"01002", "O'B"}));
  EXPECT_FALSE(c.node("L99999"));
  ASSERT_TRUE(c.node("R"));
  EXPECT_EQ(c.node("R")->text(0), varGetSysPara(1).toString());
  EXPECT_EQ(orvelt::ui::LocaChooser::strNodeImage(c.node("R")), "head");
  EXPECT_EQ(orvelt::ui::LocaChooser::strNodeImage(c.node("T01")), "virtual");
  EXPECT_EQ(orvelt::ui::LocaChooser::strNodeImage(c.node("L01002")), "real");
  shot(&c, "frmMultiSelectLoca");

  // Campuses: the gift location under 赠送交换, unchecked; checks carry
  // over for locations with a node in both trees (99999 had none).
  regroup(c, 1);
  ASSERT_TRUE(c.node("T04"));
  EXPECT_EQ(c.node("T04")->text(0), u8("赠送交换"));
  EXPECT_FALSE(c.node("T04")->isExpanded());
  EXPECT_EQ(c.node("LO'B")->parent(), c.node("T04"));
  EXPECT_TRUE(c.node("L99999"));
  EXPECT_EQ(checkedCodes(c), (QStringList{"01002"}));
  tick(c, "L02001");

  // Branches keep what the campuses had; checking a group checks its
  // locations, not its parent.
  regroup(c, 2);
  EXPECT_EQ(checkedCodes(c), (QStringList{"01002", "02001"}));
  tick(c, "T02");
  EXPECT_EQ(c.node("L02001")->checkState(0), Qt::Checked);
  EXPECT_EQ(c.node("LX1")->checkState(0), Qt::Checked);
  EXPECT_EQ(c.node("R")->checkState(0), Qt::Unchecked);
  tick(c, "R");
  EXPECT_EQ(checkedCodes(c).size(), 8);
  tick(c, "T01");
  c.cmdOK->click();
  EXPECT_EQ(g_strSelLoca, "'02001','X1'");

  // A chooser opened again groups as it was left.
  frmMultiSelectLoca again;
  again.show();
  EXPECT_TRUE(again.optGroup[2]->isChecked());
  EXPECT_EQ(orvelt::getSetting("frmMultiSelectLoca", "optGroup2"), "True");
  EXPECT_EQ(orvelt::getSetting("frmMultiSelectLoca", "optGroup0"), "False");
}

TEST_P(LocaChooserWindows, SingleTreeClicksRegroupingAndCancel) {
  exec("UPDATE sys_comm_para SET sys_para_value = '0' WHERE sys_para_code = '47'");
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  {
    // The opener's location starts selected; OK takes it, code bare.
    frmSelectLoca c;
    c.strLoca = "O'B";
    c.show();
    EXPECT_FALSE(c.optGroup[2]->isVisible());
    EXPECT_EQ(c.strOriLocaList, "O'B");
    ASSERT_EQ(c.trvLoca->selectedItems().size(), 1);
    EXPECT_EQ(c.trvLoca->selectedItems()[0], c.node("LO'B"));
    // The single chooser has no gift node; the search tab lists X1 too.
    regroup(c, 1);
    EXPECT_FALSE(c.node("T04"));
    EXPECT_TRUE(c.trvLoca->selectedItems().isEmpty());
    regroup(c, 0);
    clickNode(c, "L01003");
    c.cmdOK->click();
    EXPECT_TRUE(g_blnDlgOK);
    EXPECT_EQ(g_strSelLoca, "01003");
    EXPECT_EQ(g_strSelLocaName, u8("外文图书阅览室"));
  }
  {
    // A group node cannot be chosen; a click, a regrouping and OK leave the
    // window open, silently, until a location is clicked again.
    frmSelectLoca c;
    c.show();
    c.cmdOK->click();
    EXPECT_EQ(shown(), QStringList{u8("请选择馆藏地")});
    ScriptedPrompter::instance().clear();
    clickNode(c, "T01");
    EXPECT_TRUE(c.trvLoca->selectedItems().isEmpty());
    EXPECT_FALSE(c.blnLocaPicked());
    clickNode(c, "L01001");
    regroup(c, 1);
    c.cmdOK->click();
    EXPECT_TRUE(c.isVisible());
    EXPECT_TRUE(shown().isEmpty());
    clickNode(c, "L01005");
    g_blnDlgOK = false;
    g_strSelLoca = "x";
    g_strSelLocaName = "y";
    c.cmdCancel->click();
    EXPECT_FALSE(g_blnDlgOK);
    EXPECT_TRUE(g_strSelLoca.isEmpty());
    EXPECT_TRUE(g_strSelLocaName.isEmpty());
  }
  {
    // The close box cancels the same way.
    frmSelectLoca c;
    c.show();
    clickNode(c, "L01005");
    g_strSelLoca = "x";
    c.close();
    EXPECT_FALSE(g_blnDlgOK);
    EXPECT_TRUE(g_strSelLoca.isEmpty());
  }
}

TEST_P(LocaChooserWindows, SingleSearchByInitialsAndByName) {
  frmSelectLoca c;
  c.show();
  c.sstMode->setCurrentIndex(1);
  orvelt::ui::OGrid *list = c.spdLoca;
  ASSERT_EQ(list->rows(), 9);  // eight locations under the hidden header row
  const auto visible = [&] {
    QStringList out;
    for (int r = 1; r < list->rows(); ++r)
      if (!list->isRowHidden(r)) out << list->textMatrix(r, 3);
    return out;
  };
  EXPECT_EQ(list->textMatrix(1, 1), u8("东区分馆"));
  EXPECT_EQ(list->textMatrix(5, 3), "O'B");
  EXPECT_TRUE(list->textMatrix(5, 2).startsWith("tsg")) << list->textMatrix(5, 2).toStdString();
  EXPECT_FALSE(list->isColHidden(1));
  EXPECT_TRUE(list->isColHidden(2));
  EXPECT_TRUE(list->isColHidden(3));
  EXPECT_TRUE(c.optSearchMode[1]->isChecked());
  // The capitals TSG filter on the initials tsg.
  c.txtSearchCont->setFocus();
  QTest::keyClicks(c.txtSearchCont, "TSG");
  EXPECT_EQ(visible(), QStringList{"O'B"});
  shot(&c, "frmSelectLoca-search");
  // The option alone filters nothing; the next change of the text does.
  QTest::mouseClick(c.optSearchMode[0], Qt::LeftButton);
  EXPECT_EQ(visible(), QStringList{"O'B"});
  c.txtSearchCont->setText(u8("图书"));
  EXPECT_EQ(visible(), (QStringList{"X1", "O'B"}));
  // OK without a click takes the first row shown.
  c.cmdOK->click();
  EXPECT_EQ(g_strSelLoca, "X1");
  EXPECT_EQ(g_strSelLocaName, u8("图书分馆"));

  frmSelectLoca d;
  d.show();
  EXPECT_EQ(d.sstMode->currentIndex(), 1);
  EXPECT_TRUE(d.optSearchMode[0]->isChecked());
  // A clicked row is taken while it is shown, the first row shown when the
  // filter hides it, none when nothing is shown.
  QTest::mouseClick(d.spdLoca->viewport(), Qt::LeftButton, {},
                    d.spdLoca->visualRect(d.spdLoca->model()->index(2, 0)).center());
  EXPECT_EQ(d.intActiveRow(), 3);
  EXPECT_EQ(d.strLoca, "01002");
  d.txtSearchCont->setText(u8("中文"));
  EXPECT_EQ(d.spdLoca->isRowHidden(3), false);
  d.txtSearchCont->setText(u8("期"));
  d.txtSearchCont->setText(u8("无此馆"));
  d.cmdOK->click();
  EXPECT_EQ(shown(), QStringList{u8("请选择馆藏地")});
  EXPECT_TRUE(d.isVisible());
  d.txtSearchCont->setText(u8("中文"));
  d.cmdOK->click();
  EXPECT_EQ(g_strSelLoca, "01002");
}

// The single chooser by its keys alone: Enter takes the opener's location
// it opens on, the arrows walk the tree, Ctrl+Tab reaches the search tab,
// Esc cancels.
TEST_P(LocaChooserWindows, SingleByItsKeys) {
  {
    frmSelectLoca c;
    c.strLoca = "01003";
    c.show();
    QTest::keyClick(c.trvLoca, Qt::Key_Return);
    EXPECT_TRUE(g_blnDlgOK);
    EXPECT_EQ(g_strSelLoca, "01003");
  }
  {
    frmSelectLoca c;
    c.strLoca.clear();
    c.show();
    c.trvLoca->setFocus();
    c.trvLoca->setCurrentItem(c.node("T01"));
    // The group node cannot be taken; Down reaches its first location.
    QTest::keyClick(c.trvLoca, Qt::Key_Return);
    EXPECT_EQ(shown(), QStringList{u8("请选择馆藏地")});
    QTest::keyClick(c.trvLoca, Qt::Key_Down);
    ASSERT_EQ(c.trvLoca->currentItem()->parent(), c.node("T01"));
    const QString code = orvelt::ui::LocaChooser::strNodeKey(c.trvLoca->currentItem()).mid(1);
    QTest::keyClick(c.trvLoca, Qt::Key_Return);
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(g_strSelLoca, code);
  }
  {
    frmSelectLoca c;
    c.show();
    c.trvLoca->setFocus();
    QTest::keyClick(c.trvLoca, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(c.sstMode->currentIndex(), 1);
    c.txtSearchCont->setFocus();
    QTest::keyClicks(c.txtSearchCont, "zw");
    QTest::keyClick(c.txtSearchCont, Qt::Key_Return);
    EXPECT_TRUE(g_blnDlgOK);
    EXPECT_EQ(g_strSelLocaName.left(2), u8("中文"));
  }
  {
    frmSelectLoca c;
    c.show();
    g_blnDlgOK = true;
    g_strSelLoca = "x";
    QTest::keyClick(c.trvLoca, Qt::Key_Escape);
    EXPECT_FALSE(c.isVisible());
    EXPECT_FALSE(g_blnDlgOK);
    EXPECT_TRUE(g_strSelLoca.isEmpty());
  }
}

TEST_P(LocaChooserWindows, AFailedReadOpensEmptyAndOkAsksForALocation) {
  exec("DROP TABLE location_sort");
  for (int single = 0; single < 2; ++single) {
    ScriptedPrompter::instance().clear();
    std::unique_ptr<orvelt::ui::LocaChooser> c;
    if (single)
      c = std::make_unique<frmSelectLoca>();
    else
      c = std::make_unique<frmMultiSelectLoca>();
    c->show();
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_EQ(c->data().arrLoca.lngRecordCount, 0);
    EXPECT_EQ(c->trvLoca->topLevelItemCount(), 1);
    ScriptedPrompter::instance().clear();
    c->cmdOK->click();
    EXPECT_EQ(shown(), QStringList{u8("请选择馆藏地")});
    EXPECT_TRUE(c->isVisible());
  }
}

TEST_P(LocaChooserWindows, BothOpenInsideASmallScreen) {
  frmSelectLoca s;
  s.show();
  frmMultiSelectLoca m;
  m.strLocaList = "'01005','O''B'";
  m.show();
  for (QWidget *w : {static_cast<QWidget *>(&s), static_cast<QWidget *>(&m)}) {
    const QRect room = w->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(w->frameGeometry())) << room.width() << "x" << room.height();
  }
  shot(&s, "frmSelectLoca");
  regroup(m, 1);
  shot(&m, "frmMultiSelectLoca");
}

INSTANTIATE_TEST_SUITE_P(Backends, LocaChooserWindows,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
