// Listed records into work spaces, on SQLite and on PostgreSQL: which rows
// qualify, when the chooser is asked, the work space remembered while it
// exists, and a refused row undoing its whole run.

#include "recordcommandstest.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

class WorkSpaces : public RecordCommandsTest {
 protected:
  void SetUp() override {
    RecordCommandsTest::SetUp();
    sql("INSERT INTO workspace (cata_no, resp_wkr) VALUES ('W1', '0007'), ('W2', '0007')");
    // The chooser answers as scripted: a name, or Cancel (empty).
    rw::recordWindowHooks().chooseWorkSpace = [this](frmMarcBrowse &) {
      ++chooserShown;
      const QString name = choices.isEmpty() ? QString() : choices.takeFirst();
      g_blnDlgOK = !name.isEmpty();
      g_strWsWorker = name.isEmpty() ? QString() : QStringLiteral("0007");
      g_strWsCataNo = name;
    };
  }
  static QStringList members(const char *cataNo) {
    return cells(
        QStringLiteral("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = '%1' ORDER BY "
                       "marc_rec_no")
            .arg(QLatin1String(cataNo)));
  }
  static void selectRows(frmMarcBrowse *w, std::initializer_list<int> rows) {
    w->spdMarcLine->clearSelection();
    for (int r : rows)
      w->spdMarcLine->selectionModel()->select(
          w->spdMarcLine->model()->index(r - 1, 0),
          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  int chooserShown = 0;
  QStringList choices;
};

TEST_P(WorkSpaces, OnlyRowsNamingARecordAreAddedInListOrder) {
  const QString a = store(0, u8("甲"));
  const QString b = store(0, u8("乙"));
  const QString pool = store(1, u8("套录记录"));
  loadHitList({a, b});
  frmMarcBrowse *w =
      open({numberOnly(0, b), numberOnly(1, pool), wholeRecord(MarcKindFile, {{"200", "1 $aF"}}),
            wholeRecord(MarcKindZ3950, {{"200", "1 $aZ"}}), numberOnly(0, a)});
  ASSERT_TRUE(w);
  ASSERT_EQ(w->spdMarcLine->textMatrix(2, 1), u8("套录"));
  ASSERT_EQ(w->spdMarcLine->textMatrix(3, 1), u8("文件"));
  ASSERT_EQ(w->spdMarcLine->textMatrix(4, 1), "");
  ScriptedPrompter::instance().clear();
  choices = {"W1"};
  w->MARC_BROWSE_AddWorkSpace(0);
  EXPECT_EQ(chooserShown, 1);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'/').toStdString();
  EXPECT_EQ(cells("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = 'W1'").size(), 2);
  EXPECT_EQ(members("W1"), (QStringList{a, b}));
  EXPECT_EQ(g_strWsCataNo, "W1");

  // Mode 1: the selected rows only; nothing selected, no chooser, and
  // what is needed said.
  w->spdMarcLine->clearSelection();
  ScriptedPrompter::instance().clear();
  w->MARC_BROWSE_AddWorkSpace(1);
  EXPECT_EQ(chooserShown, 1);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(u8("选择要添加到工作区的记录"))) << asked()[0].toStdString();
  selectRows(w, {2, 5});
  choices = {"W2"};
  w->MARC_BROWSE_AddWorkSpace(1);
  EXPECT_EQ(chooserShown, 2);
  EXPECT_EQ(members("W2"), QStringList{a});
  // Members may repeat.
  choices = {"W2"};
  w->MARC_BROWSE_AddWorkSpace(1);
  EXPECT_EQ(members("W2"), (QStringList{a, a}));

  // A cancelled chooser adds nothing and lets go of the work space.
  choices = {};
  w->MARC_BROWSE_AddWorkSpace(0);
  EXPECT_EQ(chooserShown, 4);
  EXPECT_EQ(members("W1").size(), 2);
  EXPECT_TRUE(g_strWsWorker.isEmpty());
  EXPECT_TRUE(g_strWsCataNo.isEmpty());
}

TEST_P(WorkSpaces, ARefusedRowLeavesNoRowOfItsRun) {
  // A long list: the refused row comes after whole statements of the run.
  const QString first = store(0, u8("甲"));
  loadHitList({first});
  QVector<typMarcRecord> entries{numberOnly(0, first)};
  for (int i = 1; i < 700; ++i)
    entries << numberOnly(0, QStringLiteral("%1").arg(5000000000LL + i, 10, 10, QLatin1Char('0')));
  frmMarcBrowse *w = open(entries);
  ASSERT_TRUE(w);
  sql("INSERT INTO workspace_detl (cata_no, marc_rec_no) VALUES ('W1', '0000000099')");
  const QStringList before = snapshot();
  fault("INSERT", "workspace_detl", "NEW.marc_rec_no = '5000000650'");
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    if (mode == 1) {
      w->spdMarcLine->clearSelection();
      w->spdMarcLine->selectionModel()->select(
          QItemSelection(w->spdMarcLine->model()->index(0, 0),
                         w->spdMarcLine->model()->index(699, 0)),
          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ScriptedPrompter::instance().clear();
    choices = {"W1"};
    w->MARC_BROWSE_AddWorkSpace(mode);
    EXPECT_EQ(snapshot(), before);
    // The database's refusal is shown.
    ASSERT_EQ(asked().size(), 1);
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.type, u'E');
  }
  clearFault();
  choices = {"W1"};
  w->MARC_BROWSE_AddWorkSpace(0);
  EXPECT_EQ(members("W1").size(), 701);
}

TEST_P(WorkSpaces, TheCurrentRecordGoesToTheWorkSpaceChosenWhileItExists) {
  const QString a = store(0, u8("甲"));
  const QString pool = store(1, u8("乙"));
  loadHitList({a});
  frmMarcBrowse *w = open({numberOnly(0, a), numberOnly(1, pool)});
  ASSERT_TRUE(w);
  ScriptedPrompter::instance().clear();
  // Nothing chosen yet: F7 asks.
  choices = {"W1"};
  w->MARC_BROWSE_AddOneToWorkSpace(0);
  EXPECT_EQ(chooserShown, 1);
  EXPECT_EQ(members("W1"), QStringList{a});
  // Chosen: F7 adds without asking, the menu command asks again.
  w->MARC_BROWSE_AddOneToWorkSpace(0);
  EXPECT_EQ(chooserShown, 1);
  choices = {"W2"};
  w->MARC_BROWSE_AddOneToWorkSpace(1);
  EXPECT_EQ(chooserShown, 2);
  EXPECT_EQ(members("W1"), (QStringList{a, a}));
  EXPECT_EQ(members("W2"), QStringList{a});
  // The work space deleted meanwhile: asked again.
  sql("DELETE FROM workspace WHERE cata_no = 'W2'");
  choices = {"W1"};
  w->MARC_BROWSE_AddOneToWorkSpace(0);
  EXPECT_EQ(chooserShown, 3);
  EXPECT_EQ(members("W1").size(), 3);
  // A cancelled chooser empties both names; the next F7 asks.
  choices = {};
  w->MARC_BROWSE_AddOneToWorkSpace(1);
  EXPECT_EQ(chooserShown, 4);
  EXPECT_TRUE(g_strWsWorker.isEmpty() && g_strWsCataNo.isEmpty());
  choices = {"W1"};
  w->MARC_BROWSE_AddOneToWorkSpace(0);
  EXPECT_EQ(chooserShown, 5);
  EXPECT_EQ(members("W1").size(), 4);
  // Only a catalogue record is added.
  w->subShowRecordAt(2);
  w->MARC_BROWSE_AddOneToWorkSpace(0);
  EXPECT_EQ(members("W1").size(), 4);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'/').toStdString();

  // A refused insert is rolled back and reported.
  w->subShowRecordAt(1);
  const QStringList before = snapshot();
  fault("INSERT", "workspace_detl");
  w->MARC_BROWSE_AddOneToWorkSpace(0);
  clearFault();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(asked().size(), 1);
}

TEST_P(WorkSpaces, WithoutTheChooserNothingIsAdded) {
  rw::resetRecordWindowHooks();
  const QString a = store(0, u8("甲"));
  frmMarcBrowse *w = openCatalogue({a});
  ASSERT_TRUE(w);
  ScriptedPrompter::instance().clear();
  w->MARC_BROWSE_AddWorkSpace(0);
  w->MARC_BROWSE_AddOneToWorkSpace(0);
  EXPECT_EQ(asked(),
            (QStringList{u8("选择工作区：此功能尚未完成。"), u8("选择工作区：此功能尚未完成。")}));
  EXPECT_EQ(count("SELECT count(*) FROM workspace_detl"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, WorkSpaces,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
