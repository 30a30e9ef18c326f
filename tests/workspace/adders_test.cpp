// The record window's three adders through the real chooser, on SQLite and
// PostgreSQL: the selected rows, every row, the record on show; a refused
// row leaves no row of its run.

#include "workspacetest.h"

using namespace wstest;
using orvelt::test::whenModalShown;

namespace {

class Adders : public WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    if (HasFatalFailure()) return;
    seedThreeWorkers();
    orvelt::workspace::installWorkSpaceWindows();
  }
  static void leaveIfOpen(frmWorkSpaceSel *d) {
    if (!d->isVisible()) return;
    ADD_FAILURE() << "the chooser stayed open with \"" << d->cboCataNo->currentText().toStdString()
                  << '"';
    QTest::keyClick(d, Qt::Key_Escape);
  }
  // The next chooser: B's shared one picked, or a name typed.
  static void pickSharedOfB() {
    whenModalShown<frmWorkSpaceSel>([](frmWorkSpaceSel *d) {
      QTest::keyClick(d->cboWorker, Qt::Key_Home);
      QTest::keyClick(d->cboWorker, Qt::Key_Down);
      QTest::keyClick(d->cboCataNo, Qt::Key_Down);
      QTest::keyClick(d->cboCataNo, Qt::Key_Return);
      leaveIfOpen(d);
    });
  }
  static void typeNew(const QString &name) {
    whenModalShown<frmWorkSpaceSel>([name](frmWorkSpaceSel *d) {
      // Over the remembered name, selected.
      QTest::keyClick(d->cboCataNo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
      typeText(d->cboCataNo->lineEdit(), name);
      QTest::keyClick(d->cboCataNo, Qt::Key_Return);
      leaveIfOpen(d);
    });
  }
  static QStringList members(const QString &name) {
    return cells(QStringLiteral("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = %1 "
                                "ORDER BY marc_rec_no")
                     .arg(strSqlQuote(name)));
  }
};

TEST_P(Adders, SelectedAllAndShownGoIntoTheChosenWorkSpace) {
  const QString a = store(0, u8("甲")), b = store(0, u8("乙")), c = store(0, u8("丙"));
  frmMarcBrowse *w = openCatalogue({a, b, c});
  ASSERT_TRUE(w);
  ScriptedPrompter::instance().clear();
  w->spdMarcLine->clearSelection();
  w->spdMarcLine->selectionModel()->select(w->spdMarcLine->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  pickSharedOfB();
  w->MARC_BROWSE_AddWorkSpace(1);
  EXPECT_EQ(g_strWsWorker, kB);
  EXPECT_EQ(members(u8("B共享90")), QStringList{b});

  typeNew(u8("全部的"));
  w->MARC_BROWSE_AddWorkSpace(0);
  QStringList all{a, b, c};
  all.sort();
  EXPECT_EQ(members(u8("全部的")), all);

  // The shown record: into the one chosen last without asking while it
  // exists; the menu command asks.
  w->subShowRecordAt(3);
  w->MARC_BROWSE_AddOneToWorkSpace(0);
  EXPECT_EQ(members(u8("全部的")).count(c), 2);
  pickSharedOfB();
  w->MARC_BROWSE_AddOneToWorkSpace(1);
  EXPECT_EQ(members(u8("B共享90")), (QStringList{b, c}));
  EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'/').toStdString();
}

TEST_P(Adders, ARefusedRowLeavesNoRowOfTheRun) {
  const QString a = store(0, u8("甲")), b = store(0, u8("乙"));
  frmMarcBrowse *w = openCatalogue({a, b});
  ASSERT_TRUE(w);
  ScriptedPrompter::instance().clear();
  const QStringList before = snapshot();
  fault("INSERT", "workspace_detl", "NEW.marc_rec_no = '" + b + "'");
  pickSharedOfB();
  w->MARC_BROWSE_AddWorkSpace(0);
  clearFault();
  EXPECT_EQ(snapshot(), before);
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.type, u'E');
}

INSTANTIATE_TEST_SUITE_P(Backends, Adders, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
