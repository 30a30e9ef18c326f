// The work-space properties dialog, driven by keys on SQLite and
// PostgreSQL: the owner changes the remark and the sharing, anybody else
// only looks, Cancel and the close box write nothing, and a work space gone
// meanwhile opens empty.

#include "workspacetest.h"

#include "workspace/frmworkspaceedit.h"

using namespace wstest;
using orvelt::test::whenModalShown;

namespace {

// Each test drives one or more modal openings through edit(). Checks on the widgets run inside the
// body while the dialog is up; checks on the result, g_blnDlgOK and the table run after the call
// has returned.
class Properties : public WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this test the
    // seeding would go on against a database that may not be ready.
    if (HasFatalFailure()) return;
    seedThreeWorkers();
    workSpace(u8("A共享"), kA, 3, "1", "旧说明");
  }
  // Opens the dialog on the name; body acts on it; whatever body leaves
  // open is cancelled by Esc afterwards, noted.
  bool edit(const QString &name, const QString &mode,
            std::function<void(frmWorkSpaceEdit *)> body) {
    // Some tests open the dialog several times, so a result left from the previous opening must
    // not carry over.
    leftOpen = false;
    // Registered before the dialog opens, because blnEditWorkSpace runs it modally and returns
    // only once it is closed.
    whenModalShown<frmWorkSpaceEdit>([this, body](frmWorkSpaceEdit *d) {
      body(d);
      // Read before Esc is sent, so it tells whether body itself closed the dialog. Without the
      // Esc a dialog that refused to close would hang the test.
      leftOpen = d->isVisible();
      if (leftOpen) QTest::keyClick(d, Qt::Key_Escape);
    });
    return orvelt::workspace::blnEditWorkSpace(main->area, name, mode);
  }
  // Selects everything and deletes it first, so the typed text replaces the old value; an empty
  // text just clears the field.
  static void clearAndType(QLineEdit *e, const QString &text) {
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    typeText(e, text);
  }
  bool leftOpen = false;
};

TEST_P(Properties, TheOwnerClearsSharingAndEmptiesTheRemark) {
  const bool saved = edit(u8("A共享"), "1", [](frmWorkSpaceEdit *d) {
    EXPECT_EQ(d->windowTitle(), u8("工作区"));
    EXPECT_EQ(d->lblBatch->text(), u8("工 作 区"));
    EXPECT_EQ(d->lblRemark->text(), u8("说    明"));
    EXPECT_EQ(d->chkShare->text(), u8("共享"));
    EXPECT_EQ(d->cmdOk->text(), u8("确认"));
    EXPECT_EQ(d->cmdCancel->text(), u8("取消"));
    EXPECT_EQ(d->txtbatch->maxLength(), 20);
    EXPECT_EQ(d->txtRemark->maxLength(), 255);
    expectInsideSmallScreen(d);
    EXPECT_EQ(d->txtbatch->text(), u8("A共享"));
    EXPECT_TRUE(d->txtbatch->isReadOnly());
    EXPECT_EQ(d->txtRemark->text(), u8("旧说明"));
    EXPECT_TRUE(d->chkShare->isChecked());
    EXPECT_TRUE(d->cmdOk->isEnabled());
    shoot(d, "frmWorkSpaceEdit-owner.png");
    d->chkShare->setFocus();
    QTest::keyClick(d->chkShare, Qt::Key_Space);
    clearAndType(d->txtRemark, "");
    QTest::keyClick(d->txtRemark, Qt::Key_Return);
  });
  EXPECT_FALSE(leftOpen);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(g_blnDlgOK);
  // The columns are joined by a bar: an empty remark, then share flag 0, gives "|0".
  EXPECT_EQ(cells(u8("SELECT remark, share_flag FROM workspace WHERE cata_no = 'A共享'")),
            QStringList{"|0"});
  // And back, with a remark of the whole width.
  const QString wide(255, u'长');
  // The second opening reads back what the first one saved, so the box starts unchecked and one
  // Space turns sharing on again.
  ASSERT_TRUE(edit(u8("A共享"), "1", [&](frmWorkSpaceEdit *d) {
    EXPECT_FALSE(d->chkShare->isChecked());
    QTest::keyClick(d->chkShare, Qt::Key_Space);
    // 256 characters are typed into a field limited to 255, so the last one is dropped and exactly
    // wide remains.
    clearAndType(d->txtRemark, wide + u8("多"));
    EXPECT_EQ(d->txtRemark->text(), wide);
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  }));
  EXPECT_EQ(cells(u8("SELECT remark, share_flag FROM workspace WHERE cata_no = 'A共享'")),
            QStringList{wide + "|1"});
  EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'/').toStdString();
}

TEST_P(Properties, AnotherWorkerSeesTheValuesGreyedAndCannotSave) {
  const QStringList before = workSpaceRows();
  const bool saved = edit(u8("B共享90"), "1", [](frmWorkSpaceEdit *d) {
    EXPECT_EQ(d->txtbatch->text(), u8("B共享90"));
    EXPECT_EQ(d->txtRemark->text(), u8("说明文字"));
    EXPECT_TRUE(d->chkShare->isChecked());
    EXPECT_FALSE(d->chkShare->isEnabled());
    EXPECT_FALSE(d->txtRemark->isEnabled());
    EXPECT_TRUE(d->txtRemark->isReadOnly());
    EXPECT_FALSE(d->cmdOk->isEnabled());
    EXPECT_TRUE(d->cmdCancel->isEnabled());
    shoot(d, "frmWorkSpaceEdit-other.png");
    // Return in a field, Return on the dialog, then the OK handler called directly. The last one
    // bypasses the disabled button, so the handler itself has to refuse.
    QTest::keyClick(d->txtbatch, Qt::Key_Return);
    QTest::keyClick(d, Qt::Key_Return);
    d->cmdOK_Click();
    EXPECT_TRUE(d->isVisible());
  });
  EXPECT_TRUE(leftOpen);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(g_blnDlgOK);
  EXPECT_EQ(workSpaceRows(), before);
}

TEST_P(Properties, CancelAndTheCloseBoxWriteNothing) {
  const QStringList before = workSpaceRows();
  // 0 clicks Cancel, 1 closes the window, 2 presses Esc in the remark field. Both values are
  // changed first, so a stray write would show up in the rows.
  for (int how : {0, 1, 2}) {
    SCOPED_TRACE(how);
    const bool saved = edit(u8("A共享"), "1", [how](frmWorkSpaceEdit *d) {
      QTest::keyClick(d->chkShare, Qt::Key_Space);
      clearAndType(d->txtRemark, u8("改了"));
      if (how == 0) QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
      if (how == 1) d->close();
      if (how == 2) QTest::keyClick(d->txtRemark, Qt::Key_Escape);
      EXPECT_FALSE(d->isVisible());
    });
    EXPECT_FALSE(saved);
    EXPECT_FALSE(g_blnDlgOK);
    EXPECT_EQ(workSpaceRows(), before);
  }
}

TEST_P(Properties, AWorkSpaceDeletedMeanwhileOpensEmptyWithOnlyCancel) {
  // The row goes before the dialog opens, so mode "1" finds nothing to load.
  sql(u8("DELETE FROM workspace WHERE cata_no = 'A共享'"));
  edit(u8("A共享"), "1", [](frmWorkSpaceEdit *d) {
    EXPECT_EQ(d->txtbatch->text(), "");
    EXPECT_EQ(d->txtRemark->text(), "");
    EXPECT_FALSE(d->cmdOk->isEnabled());
    EXPECT_FALSE(d->chkShare->isEnabled());
    EXPECT_TRUE(d->cmdCancel->isEnabled());
  });
  EXPECT_TRUE(leftOpen);
  EXPECT_FALSE(g_blnDlgOK);
  EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_P(Properties, TheInsertModeWritesANewRowAndRefusesADuplicate) {
  ASSERT_TRUE(edit(QString(), "0", [](frmWorkSpaceEdit *d) {
    EXPECT_FALSE(d->txtbatch->isReadOnly());
    EXPECT_TRUE(d->chkShare->isChecked());
    // The apostrophe checks that the name is quoted for the statement; the query below doubles it
    // for the same reason.
    clearAndType(d->txtbatch, u8("新建'的"));
    clearAndType(d->txtRemark, u8("说明"));
    QTest::keyClick(d->txtRemark, Qt::Key_Return);
  }));
  // The new row belongs to the logged-in worker and carries today's date. Its share flag is 1
  // because the box starts checked and is left alone.
  EXPECT_EQ(cells(u8("SELECT resp_wkr, create_date, remark, share_flag FROM workspace WHERE "
                     "cata_no = '新建''的'")),
            QStringList{kA + "|" + daysAgo(0) + u8("|说明|1")});
  // A taken name: the key's message, the dialog open with what was typed.
  EXPECT_FALSE(edit(QString(), "0", [](frmWorkSpaceEdit *d) {
    clearAndType(d->txtbatch, u8("B私"));
    QTest::keyClick(d->txtbatch, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtbatch->text(), u8("B私"));
    // A blank name is refused before any statement.
    clearAndType(d->txtbatch, "  ");
    QTest::keyClick(d->txtbatch, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
  }));
  // One message per refusal, in the order they were provoked; the successful insert before them
  // added none.
  EXPECT_EQ(shownTexts(), (QStringList{u8("工作区名称重复!"), u8("请输入工作区名称!")}));
  EXPECT_FALSE(g_blnDlgOK);
}

// Runs every test above once on each backend.
INSTANTIATE_TEST_SUITE_P(Backends, Properties,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
