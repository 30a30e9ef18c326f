// The holdings panel's commands on SQLite and PostgreSQL: which dialog a
// double-click or key opens and when none does, the presets of a new copy,
// the call-number question after a delete, the spine-label queue, and the
// move of a copy dropped from another record window.

#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>

#include "itemedittest.h"
#include "printing/core/printqueue.h"

using namespace orvelt::test;
using orvelt::holdings::HoldingsPanel;

namespace {

const QString kNoLocation =
    QString::fromUtf8("没有该馆藏地的操作权限或者该馆藏地不在自选的业务馆藏地中。");
const QString kLocked = QString::fromUtf8("该书处于不可修改状态，请典藏处理！");

// Closes every modal dialog shown while it lives and notes its name.
class ModalCatcher {
 public:
  ModalCatcher() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        opened << d->objectName();
        d->reject();
      }
    });
    m_timer.start(5);
  }
  QStringList opened;

 private:
  QTimer m_timer;
};

class PanelCommands : public ItemEditDb {
 protected:
  void TearDown() override {
    orvelt::printing::printQueues().clear();
    g_blnQueueDirty = {false, false};
    ItemEditDb::TearDown();
  }
  void stored(const char *marcNo, const char *prop, const char *callNo = "TP312/1",
              const char *status = "41", const char *location = "01001") {
    copy(u8(marcNo), u8(prop), "call_no, dis_location, location, book_stat_code, price",
         QStringLiteral("'%1', '%2', '%2', '%3', 25").arg(u8(callNo), u8(location), u8(status)));
  }
  static HoldingsPanel &panel(frmMarcBrowse *w) { return HoldingsPanel::of(*w); }
  // The panel row of a copy.
  static int rowOf(frmMarcBrowse *w, const char *prop) {
    for (int r = 1; r < w->spdProject->rows(); ++r)
      if (w->spdProject->textMatrix(r, 2) == u8(prop)) return r;
    return -1;
  }
  static void select(frmMarcBrowse *w, const char *prop) {
    w->spdProject->setCurrentCell(rowOf(w, prop), 2);
  }
  // The worker W9, with rights and the location 01001 only, under
  // parameter 47.
  void restrictedWorker(const QStringList &rights) {
    exec("UPDATE sys_comm_para SET sys_para_value = '1' WHERE sys_para_code = '47'");
    exec("INSERT INTO user_location VALUES ('W9', '01001')");
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    g_strWorkerNo = QStringLiteral("W9");
    grantRights(rights);
    ASSERT_EQ(intLoadUserLocation(1), 0);
  }
  static QStringList labels() {
    QStringList out;
    for (const auto &e : orvelt::printing::printQueues().lvPrintQueue[0])
      out << e.strText + "|" + e.strCallNo;
    return out;
  }
};

TEST_P(PanelCommands, WhichDialogOpensOnACopy) {
  stored("0000000001", "A1");
  stored("0000000001", "A2", "TP312/1", "38");
  frmMarcBrowse *w = openOn("0000000001");
  ASSERT_TRUE(w);
  {
    ModalCatcher catcher;
    // Status 38 (丢失) refused on a double-click.
    panel(w).spdProject_DblClick(2, rowOf(w, "A2"));
    EXPECT_EQ(shown(), QStringList{kLocked});
    // The header row is no copy.
    panel(w).spdProject_DblClick(2, 0);
    // Not retrospective: Insert, Delete and their toolbar buttons do nothing.
    select(w, "A1");
    panel(w).spdProject_KeyDown(45, 0);
    panel(w).spdProject_KeyDown(46, 0);
    w->tbBrowseWindow_ButtonClick(QStringLiteral("AddItem"));
    w->tbBrowseWindow_ButtonClick(QStringLiteral("DelItem"));
    EXPECT_TRUE(catcher.opened.isEmpty()) << catcher.opened.join(',').toStdString();
    // Enter opens the locked copy; a double-click the other.
    select(w, "A2");
    panel(w).spdProject_KeyDown(13, 0);
    panel(w).spdProject_DblClick(2, rowOf(w, "A1"));
    g_blnRetroMode = true;
    panel(w).spdProject_DblClick(2, rowOf(w, "A1"));
    select(w, "A1");
    panel(w).spdProject_KeyDown(13, 0);
    panel(w).spdProject_KeyDown(45, 0);
    EXPECT_EQ(catcher.opened, (QStringList{"frmItemEdit", "frmItemEdit", "frmCreateItem",
                                           "frmCreateItem", "frmCreateItem"}));
    EXPECT_EQ(shown().size(), 1);
  }
  EXPECT_EQ(g_frmCallerMarc, w);
  EXPECT_EQ(g_intItemMode, 0);
}

TEST_P(PanelCommands, TheHandOverToTheEditor) {
  exec(
      "INSERT INTO call_no_lst (call_no, cls_id, lend_grd, circ_type_code, marc_rec_no) VALUES "
      "('TP312/1', '1', 'A', '11', '0000000001')");
  stored("0000000001", "A1");
  stored("0000000001", "A2", "TP312/9", "15");
  frmMarcBrowse *w = openOn("0000000001");
  ASSERT_TRUE(w);
  // Panel order A2, A1.
  w->spdProject->setCurrentCell(1, 2);
  bool opened = false;
  whenModalShown<frmItemEdit>([&](frmItemEdit *d) {
    opened = true;
    EXPECT_EQ(g_intItemMode, 1);
    EXPECT_EQ(d->txtPropNo->text(), "A2");
    EXPECT_EQ(d->m_strBookStat, "15");
    EXPECT_EQ(d->m_strCallNo, "TP312/9");
    EXPECT_EQ(d->m_strMarcNo, "0000000001");
    EXPECT_EQ(d->m_strDocType, w->m_typCurMarc.strDocType.left(2));
    d->cmdCancel->click();
  });
  panel(w).spdProject_KeyDown(13, 0);
  EXPECT_TRUE(opened);
  // Handed back: the copy stays the active one.
  EXPECT_EQ(w->m_strPropNo, "A2");
  EXPECT_EQ(w->spdProject->textMatrix(w->spdProject->row(), 2), "A2");
}

TEST_P(PanelCommands, RefusalsOpenNothing) {
  stored("0000000001", "A1", "TP312/1", "41", "01005");
  stored("0000000001", "A2");
  exec("UPDATE indi_acct SET chk_batch_no = 'C1' WHERE prop_no = 'A2'");
  frmMarcBrowse *w = openOn("0000000001");
  ASSERT_TRUE(w);
  g_strWorkerNo = QStringLiteral("W1");
  grantRights({});
  g_blnRetroMode = true;
  ModalCatcher catcher;
  panel(w).spdProject_DblClick(2, rowOf(w, "A2"));
  select(w, "A2");
  panel(w).spdProject_KeyDown(13, 0);
  panel(w).spdProject_KeyDown(46, 0);
  EXPECT_EQ(shown(), (QStringList{u8("您没有使用该功能的权限（权限代码：2008）！"),
                                  u8("您没有使用该功能的权限（权限代码：2008）！"),
                                  u8("您没有使用该功能的权限（权限代码：2026）！")}));
  // Outside the worker's locations no command opens the copy.
  ScriptedPrompter::instance().clear();
  restrictedWorker({"2008", "2026"});
  panel(w).spdProject_DblClick(2, rowOf(w, "A1"));
  select(w, "A1");
  panel(w).spdProject_KeyDown(13, 0);
  panel(w).spdProject_KeyDown(46, 0);
  g_blnRetroMode = false;
  panel(w).spdProject_KeyDown(13, 0);
  EXPECT_EQ(shown(), QStringList(4, kNoLocation));
  // An accepted copy is not deleted.
  ScriptedPrompter::instance().clear();
  g_blnRetroMode = true;
  select(w, "A2");
  panel(w).spdProject_KeyDown(46, 0);
  EXPECT_EQ(shown(), QStringList{u8("正常验收的财产不可删除!")});
  EXPECT_TRUE(catcher.opened.isEmpty()) << catcher.opened.join(',').toStdString();
  EXPECT_EQ(rows("SELECT prop_no FROM indi_acct ORDER BY prop_no"), (QStringList{"A1", "A2"}));
}

TEST_P(PanelCommands, AnEmptyPanelIgnoresItsKeys) {
  frmMarcBrowse *w = openOn("0000000001");
  ASSERT_TRUE(w);
  ModalCatcher catcher;
  for (bool retro : {false, true}) {
    g_blnRetroMode = retro;
    panel(w).spdProject_KeyDown(13, 0);
    panel(w).spdProject_KeyDown(46, 0);
    w->tbBrowseWindow_ButtonClick(QStringLiteral("DelItem"));
  }
  panel(w).spdProject_KeyDown(116, 0);
  EXPECT_TRUE(catcher.opened.isEmpty()) << catcher.opened.join(',').toStdString();
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_TRUE(labels().isEmpty());
}

TEST_P(PanelCommands, InsertPresetsPriceAndYearFromTheStoredRecord) {
  orvelt::settings().set(QStringLiteral("BM_Year"), 1);
  frmMarcBrowse *w = openOn("0000000001", {{"010", u8("  $a7-5600-1$dCNY35.50")},
                                           {"200", u8("1 $a题名")},
                                           {"210", u8("  $a北京$d2024")}});
  ASSERT_TRUE(w);
  g_blnRetroMode = true;
  QString price, year;
  whenModalShown<frmCreateItem>([&](frmCreateItem *d) {
    price = d->frames->txtPrice->text();
    year = d->txtYear[0]->text();
    d->cmdCancel->click();
  });
  panel(w).spdProject_KeyDown(45, 0);
  EXPECT_EQ(price, "35.5");
  EXPECT_EQ(year, "2024");
  EXPECT_EQ(g_intItemMode, 0);
}

TEST_P(PanelCommands, DeletingTheLastCopyOfACallNumberAsksAboutIt) {
  exec(
      "INSERT INTO call_no_lst (call_no, cls_id, lend_grd, circ_type_code, marc_rec_no) VALUES "
      "('TP312/1', '1', 'A', '11', '0000000001'), ('TP312/2', '1', 'A', '11', '0000000001')");
  stored("0000000001", "A1");
  stored("0000000001", "A2");
  stored("0000000001", "A3", "TP312/2");
  frmMarcBrowse *w = openOn("0000000001");
  ASSERT_TRUE(w);
  g_blnRetroMode = true;
  auto remove = [&](const char *prop) {
    select(w, prop);
    whenModalShown<frmCreateItem>([](frmCreateItem *d) { d->cmdOK->click(); });
    panel(w).spdProject_KeyDown(46, 0);
  };
  // Another copy still carries TP312/1: no question.
  remove("A1");
  EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
  // The last copy of TP312/2: asked; Cancel keeps it.
  answer(orvelt::AnswerCancel);
  remove("A3");
  EXPECT_EQ(shown(), QStringList{u8("已经没有复本引用索书号 TP312/2 ，是否同时删除索书号?")});
  EXPECT_EQ(rows("SELECT call_no FROM call_no_lst ORDER BY call_no"),
            (QStringList{"TP312/1", "TP312/2"}));
  // The last copy of TP312/1: OK removes the call number.
  answer(orvelt::AnswerOk);
  remove("A2");
  EXPECT_EQ(rows("SELECT call_no FROM call_no_lst"), QStringList{"TP312/2"});
  EXPECT_EQ(rows("SELECT job_type, kind, volume FROM wkr_job_qty WHERE job_type = '219'"),
            QStringList{"219|1|0"});
  EXPECT_EQ(rows("SELECT marc_rec_no, prop_no, data1 FROM log_detl WHERE log_type = '20019'"),
            QStringList{"0000000001|~|TP312/1"});
  EXPECT_EQ(w->spdProject->rows(), 1);
}

// The copies changed through one window's panel show in every window on
// the same record at once; a window on another record is left alone.
TEST_P(PanelCommands, OtherWindowsOnTheRecordShowItsCopiesAgain) {
  stored("0000000001", "A1");
  stored("0000000001", "A2");
  stored("0000000002", "B1");
  frmMarcBrowse *w = openOn("0000000001");
  frmMarcBrowse *same = openOn("0000000001");
  frmMarcBrowse *other = openOn("0000000002");
  ASSERT_TRUE(w && same && other);
  ASSERT_EQ(same->spdProject->rows(), 3);
  ASSERT_EQ(other->spdProject->rows(), 2);
  g_blnRetroMode = true;
  // Another writer adds a copy to each record; a copy dialog closed on A1
  // (nothing changed there) shows the record's new copy everywhere.
  stored("0000000001", "A3");
  stored("0000000002", "B2");
  select(w, "A1");
  whenModalShown<frmCreateItem>([](frmCreateItem *d) { d->reject(); });
  panel(w).spdProject_KeyDown(13, 0);
  EXPECT_GT(rowOf(w, "A3"), 0);
  EXPECT_GT(rowOf(same, "A3"), 0);
  EXPECT_LT(rowOf(other, "B2"), 0) << "the window on the other record is not read again";
  // A copy deleted in one window goes from the other.
  select(w, "A2");
  whenModalShown<frmCreateItem>([](frmCreateItem *d) { d->cmdOK->click(); });
  panel(w).spdProject_KeyDown(46, 0);
  EXPECT_LT(rowOf(w, "A2"), 0);
  EXPECT_LT(rowOf(same, "A2"), 0);
  EXPECT_EQ(same->spdProject->rows(), 3);
}

TEST_P(PanelCommands, F5QueuesSpineLabels) {
  stored("0000000001", "A1", "TP312/1");
  stored("0000000001", "A2", "TP312/2");
  stored("0000000001", "A3", "TP312/3");
  frmMarcBrowse *w = openOn("0000000001");
  ASSERT_TRUE(w);
  main->checked[QStringLiteral("mnuViewBookMark")] = true;
  panel(w).spdProject_KeyDown(116, 0);
  const QStringList three{"A3|TP312/3", "A2|TP312/2", "A1|TP312/1"};
  EXPECT_EQ(labels(), three);
  EXPECT_TRUE(g_blnQueueDirty[0]);
  EXPECT_FALSE(g_blnQueueDirty[1]);
  EXPECT_TRUE(orvelt::printing::printQueues().buttonsEnabled(0));
  // Again: added again; unticked: the selected row only.
  panel(w).spdProject_KeyDown(116, 0);
  main->checked[QStringLiteral("mnuViewBookMark")] = false;
  select(w, "A2");
  panel(w).subHoldingsToPrintQueue();
  EXPECT_EQ(labels(), three + three + QStringList{"A2|TP312/2"});
  EXPECT_TRUE(shown().isEmpty());
  // The system sequence's lists: the selected copy and the record.
  w->MARC_BROWSE_AddBookMark();
  w->MARC_BROWSE_AddMarc();
  EXPECT_EQ(orvelt::printing::printQueues().lstItem, QStringList{"A2"});
  EXPECT_EQ(orvelt::printing::printQueues().lstMarc, QStringList{"0000000001"});
  w->MARC_BROWSE_ShowProject(false);
  w->MARC_BROWSE_AddBookMark();
  EXPECT_EQ(orvelt::printing::printQueues().lstItem, QStringList{"A2"});
}

class CopyMove : public PanelCommands {
 protected:
  void SetUp() override {
    PanelCommands::SetUp();
    source = openOn("0000000002");
    target = openOn("0000000001");
    ASSERT_TRUE(source && target);
  }
  // A drop of the copy prop from the source window's panel on the
  // target's, as the drag ends.
  void drop(frmMarcBrowse *on, const char *prop,
            const char *type = orvelt::holdings::kCopyMimeType) {
    g_frmDragSource = source.data();
    g_strDragPropNo = u8(prop);
    QMimeData data;
    data.setData(QString::fromLatin1(type), QByteArray(prop));
    QWidget *viewport = on->spdProject->viewport();
    // The drop goes where the drag's entry was accepted.
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent e(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
    // The move runs once the drag has ended.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Moves by OK in the editor, checking what it was given.
  void moveByOk(const char *prop) {
    answer(orvelt::AnswerOk);
    whenModalShown<frmItemEdit>([&](frmItemEdit *d) {
      EXPECT_EQ(g_intItemMode, 4);
      EXPECT_EQ(d->txtPropNo->text(), u8(prop));
      EXPECT_EQ(d->m_strMarcNo, "0000000001");
      EXPECT_FALSE(d->cmdNext->isVisible());
      EXPECT_FALSE(d->cmdAuto->isVisible());
      EXPECT_FALSE(d->frames->txtPrice->isEnabled());
      d->cmdOK->click();
    });
    drop(target, prop);
  }
  static QStringList counts() {
    return rows(
        "SELECT chk_batch_no, marc_rec_no, move_batch, cata_flag, cata_wkr, copys, remark FROM "
        "transfer_doc ORDER BY marc_rec_no");
  }

  QPointer<frmMarcBrowse> source, target;
};

TEST_P(CopyMove, ACopyWithItsHandOverCounts) {
  exec(
      "INSERT INTO call_no_lst (call_no, cls_id, lend_grd, circ_type_code, marc_rec_no) VALUES "
      "('TP312/1', '1', 'A', '11', '0000000001')");
  stored("0000000002", "A1", "I247/1");
  stored("0000000002", "A2", "I247/1");
  stored("0000000002", "A3", "");
  exec("UPDATE indi_acct SET chk_batch_no = 'C1', move_batch = 'M1' WHERE prop_no <> 'A3'");
  exec("INSERT INTO item (prop_no, marc_rec_no, call_no) VALUES ('A1', '0000000002', 'I247/1')");
  exec(
      "INSERT INTO transfer_doc (chk_batch_no, marc_rec_no, move_batch, cata_flag, cata_wkr, "
      "copys, remark) VALUES ('C1', '0000000002', 'M1', '1', 'W7', 2, 'r')");
  source->ShowItemInfo(QStringLiteral("0000000002"));
  ASSERT_EQ(source->spdProject->rows(), 4);

  moveByOk("A1");
  EXPECT_EQ(shown(), QStringList{u8("确实要移动财产号A1吗？")});
  EXPECT_EQ(g_strDlgResult, "OK");
  EXPECT_EQ(rows("SELECT marc_rec_no, call_no FROM indi_acct WHERE prop_no = 'A1'"),
            QStringList{"0000000001|TP312/1"});
  EXPECT_EQ(rows("SELECT marc_rec_no, call_no FROM item"), QStringList{"0000000001|TP312/1"});
  EXPECT_EQ(counts(), (QStringList{"C1|0000000001|M1|1|W7|1|r", "C1|0000000002|M1|1|W7|1|r"}));
  EXPECT_EQ(rows("SELECT log_type, marc_rec_no, prop_no, data1 FROM log_detl"),
            QStringList{"20006|0000000001|A1|0000000002"});
  // Both panels show the move; the drag is over.
  EXPECT_EQ(rowOf(target, "A1"), 1);
  EXPECT_EQ(source->spdProject->rows(), 3);
  EXPECT_TRUE(g_strDragPropNo.isEmpty());
  EXPECT_FALSE(g_frmDragSource);

  // A second copy raises the target's count; the source's may reach 0.
  moveByOk("A2");
  EXPECT_EQ(counts(), (QStringList{"C1|0000000001|M1|1|W7|2|r", "C1|0000000002|M1|1|W7|0|r"}));
  // A copy without acceptance batch changes no hand-over row.
  moveByOk("A3");
  EXPECT_EQ(g_strDlgResult, "OK");
  EXPECT_EQ(counts(), (QStringList{"C1|0000000001|M1|1|W7|2|r", "C1|0000000002|M1|1|W7|0|r"}));
  EXPECT_EQ(rows("SELECT count(*) FROM indi_acct WHERE marc_rec_no = '0000000001'"),
            QStringList{"3"});
  EXPECT_EQ(source->spdProject->rows(), 1);
  EXPECT_EQ(target->spdProject->rows(), 4);
  // One row per batch, record and hand-over batch.
  EXPECT_LT(LIB_DB_Execute(QStringLiteral(
                "INSERT INTO transfer_doc (chk_batch_no, marc_rec_no, move_batch, copys) VALUES "
                "('C1', '0000000001', 'M1', 1)")),
            0);
}

TEST_P(CopyMove, AFailureAtTheCountsLeavesEverythingAsItWas) {
  stored("0000000002", "A1", "");
  exec("UPDATE indi_acct SET chk_batch_no = 'C1', move_batch = 'M1'");
  exec(
      "INSERT INTO transfer_doc (chk_batch_no, marc_rec_no, move_batch, copys) VALUES ('C1', "
      "'0000000002', 'M1', 1)");
  fault("UPDATE", "transfer_doc");
  answer(orvelt::AnswerOk);
  whenModalShown<frmItemEdit>([&](frmItemEdit *d) {
    d->cmdOK->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(g_strDlgResult.isEmpty());
    d->cmdCancel->click();
  });
  drop(target, "A1");
  EXPECT_EQ(shown().size(), 2);
  EXPECT_EQ(rows("SELECT marc_rec_no FROM indi_acct"), QStringList{"0000000002"});
  EXPECT_EQ(rows("SELECT marc_rec_no, copys FROM transfer_doc"), QStringList{"0000000002|1"});
  EXPECT_TRUE(rows("SELECT log_type FROM log_detl").isEmpty());
  // Cancelled: no refresh needed, and no drag state left behind.
  EXPECT_TRUE(g_strDlgResult.isEmpty());
  EXPECT_TRUE(g_strDragPropNo.isEmpty());
  EXPECT_FALSE(g_frmDragSource);
}

TEST_P(CopyMove, DropsThatMoveNothing) {
  stored("0000000001", "A1");
  stored("0000000002", "A2");
  target->ShowItemInfo(QStringLiteral("0000000001"));
  ModalCatcher catcher;
  // On the record it belongs to: nothing, no message.
  drop(target, "A1");
  // The record-merge drag and other drags are not taken.
  drop(target, "A2", "application/x-orvelt-record");
  drop(target, "A2", "text/plain");
  // Cancel at the question.
  answer(orvelt::AnswerCancel);
  drop(target, "A2");
  EXPECT_EQ(shown(), QStringList{u8("确实要移动财产号A2吗？")});
  EXPECT_TRUE(catcher.opened.isEmpty()) << catcher.opened.join(',').toStdString();
  EXPECT_EQ(rows("SELECT prop_no, marc_rec_no FROM indi_acct ORDER BY prop_no"),
            (QStringList{"A1|0000000001", "A2|0000000002"}));
}

TEST_P(CopyMove, ARefusedLocationOrLockedCopyClosesTheTargetWindow) {
  stored("0000000002", "A1", "TP312/1", "41", "01005");
  stored("0000000002", "A2", "TP312/1", "3B");
  restrictedWorker({"2010"});
  ModalCatcher catcher;
  answer(orvelt::AnswerOk);
  drop(target, "A1");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(target);
  EXPECT_EQ(shown(), (QStringList{u8("确实要移动财产号A1吗？"), kNoLocation}));
  ScriptedPrompter::instance().clear();
  target = openOn("0000000001");
  answer(orvelt::AnswerOk);
  drop(target, "A2");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(target);
  EXPECT_EQ(shown(), (QStringList{u8("确实要移动财产号A2吗？"), kLocked}));
  EXPECT_TRUE(catcher.opened.isEmpty());
  EXPECT_EQ(rows("SELECT DISTINCT marc_rec_no FROM indi_acct"), QStringList{"0000000002"});
  // Without the right nothing is asked.
  ScriptedPrompter::instance().clear();
  grantRights({});
  target = openOn("0000000001");
  drop(target, "A2");
  EXPECT_EQ(shown(), QStringList{u8("您没有使用该功能的权限（权限代码：2010）！")});
  EXPECT_TRUE(target);
}

INSTANTIATE_TEST_SUITE_P(Backends, PanelCommands,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, CopyMove, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

}  // namespace
