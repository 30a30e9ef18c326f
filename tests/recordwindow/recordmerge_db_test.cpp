// Merging two catalogue records by dragging one record window's browse
// toolbar onto another's, on SQLite and on PostgreSQL: the drag by the
// right button only, the drop's checks in order with their messages, the
// location rights, every question asked before anything is written, and
// the merge with its delete, workload and log rows as one transaction.

#include "recordcommandstest.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "common/locations.h"
#include "recordwindow/recorddrag.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

// Replaces the window system's part of a drag: the mouse events reach the source toolbar, the
// runner set in SetUp keeps the payload it is handed, and drop() delivers that payload to the
// target toolbar. The tests then read the boxes asked, the tables and the drag globals.
class RecordMerge : public RecordCommandsTest {
 protected:
  void SetUp() override {
    RecordCommandsTest::SetUp();
    // The runner owns the payload it is given, so it is held in dragged until the drop is sent; a
    // later drag frees the earlier one.
    rw::recordDragRunner() = [this](orvelt::ui::KeyedToolBar &, QMimeData *mime) {
      ++drags;
      dragged.reset(mime);
    };
    rw::recordWindowHooks().showItemInfo = [this](frmMarcBrowse &w, const QString &no) {
      panels << w.windowTitle().left(1) + u':' + no;
    };
    // Both records are stored with the same type, document type and use flag, so a merge between
    // them passes those checks unless a test changes a head.
    source = store(0, u8("源记录"));
    target = store(0, u8("目标记录"));
    // 2010 is the right to merge and 2002 the right to delete a catalogue record; a merge needs
    // the second because it ends by deleting the source.
    grant({"2010", "2002"});
  }
  void TearDown() override {
    // The runner outlives the fixture and the one from SetUp captures this, so it must be replaced
    // before the fixture goes.
    rw::recordDragRunner() = [](orvelt::ui::KeyedToolBar &bar, QMimeData *mime) {
      bar.startManualDrag(mime);
    };
    dragged.reset();
    // A refused or cancelled drop can leave the dragged record's number behind, and these globals
    // would carry it into the next test.
    g_frmDragSource = nullptr;
    g_blnDragArmed = false;
    g_typDragMarc = typMarcRecord();
    g_arrUserLocation = {};
    RecordCommandsTest::TearDown();
  }

  // Two windows, titled "S" and "T", on the two records.
  void openBoth() {
    loadHitList({source, target});
    a = open({numberOnly(0, source)}, 0, QStringLiteral("S"));
    b = open({numberOnly(0, target)}, 0, QStringLiteral("T"));
    ASSERT_TRUE(a && b);
  }
  // A move has no button of its own and names the right or left button only among those held,
  // while a release no longer counts its button as held, as Qt reports them.
  static void mouse(frmMarcBrowse *w, QEvent::Type type, Qt::MouseButton button) {
    const QPointF at(4, 4);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, at, w->tbBrowseWindow->mapToGlobal(at),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w->tbBrowseWindow, &e);
  }
  // The drag entering the bar, then the drop on it, as the window system
  // delivers them; the merge follows the drag.
  static void drop(frmMarcBrowse *w, const QMimeData *mime) {
    const QPointF at(4, 4);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // The enter event has to go first, since Qt passes a drop on only to a widget that has
    // accepted the drag.
    QDragEnterEvent enter(at.toPoint(), actions, mime, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w->tbBrowseWindow, &enter);
    QDropEvent dropped(at, actions, mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->tbBrowseWindow, &dropped);
    // The merge is queued by the drop and not run inside it; without this turn of the event loop
    // the checks would come before it.
    QCoreApplication::processEvents();
  }
  // Presses, moves and releases on from's browse toolbar; a drag that
  // started is dropped on to's.
  void dragAndDrop(frmMarcBrowse *from, frmMarcBrowse *to,
                   Qt::MouseButton button = Qt::RightButton) {
    // Only the list of boxes is emptied here, because callers queue their answers before the drag.
    ScriptedPrompter::instance().asked.clear();
    const int before = drags;
    mouse(from, QEvent::MouseButtonPress, button);
    mouse(from, QEvent::MouseMove, button);
    // The count tells a new drag from a payload left by an earlier one. The drop comes before the
    // release, as it would while the button's drag is still running.
    if (drags > before && dragged) drop(to, dragged.get());
    mouse(from, QEvent::MouseButtonRelease, button);
  }
  static QString of(const QString &no, const char *table = "indi_acct") {
    return QString::number(count(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no = '%2'")
                                     .arg(QLatin1String(table), no)));
  }
  // The assignments go into the statement as they are, so an empty string would make invalid SQL;
  // callers with nothing to set must skip the call.
  void setHead(const QString &no, const QString &assignments) {
    sql("UPDATE marc SET " + assignments + " WHERE marc_rec_no = '" + no + "'");
  }

  QString source, target;
  frmMarcBrowse *a = nullptr;
  frmMarcBrowse *b = nullptr;
  int drags = 0;
  std::unique_ptr<QMimeData> dragged;
  QStringList panels;
};

TEST_P(RecordMerge, TheDraggedRecordGoesIntoTheTargetWithItsCopiesAndIsDeleted) {
  copy(source, "P1");
  copy(source, "P2");
  copy(target, "P3");
  sql("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I247/1', '" + source + "')");
  openBoth();
  // Both holdings panels are opened first so that the merge has something to refresh; the entries
  // made by opening them are then cleared, leaving only the merge's own.
  a->MARC_BROWSE_ShowProject(true);
  b->MARC_BROWSE_ShowProject(true);
  panels.clear();
  // Three answers for three questions; the fourth box, ICM003, only reports the result.
  answer({orvelt::AnswerOk, orvelt::AnswerOk, orvelt::AnswerOk});
  dragAndDrop(a, b);
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(asked(), (QStringList{strGetMsgText("QBM001" + source), msg("WBM001"),
                                  u8("是否删除MARC ") + source, msg("ICM003")}));
  EXPECT_EQ(of(source), "0");
  // The source's two copies join the target's one, giving three in indi_acct and likewise in item.
  EXPECT_EQ(of(target), "3");
  EXPECT_EQ(of(target, "item"), "3");
  EXPECT_EQ(of(target, "call_no_lst"), "1");
  EXPECT_EQ(of(source, "marc"), "0");
  EXPECT_EQ(of(source, "marc_data"), "0");
  EXPECT_EQ(of(target, "marc"), "1");
  EXPECT_EQ(logRows("20017"), QStringList{source + "|~|~"});
  // The merge logs a row for each record, naming the other, yet counts as a single job below.
  EXPECT_EQ(logRows("20014"),
            (QStringList{source + "|" + target + "|~", target + "|" + source + "|~"}));
  EXPECT_EQ(jobTitles("217"), 1);
  EXPECT_EQ(jobTitles("214"), 1);
  // The source is greyed in its window; both panels list their copies anew.
  EXPECT_TRUE(a->m_arrMarcDeleted[0]);
  EXPECT_EQ(a->spdMarcLine->cellBackColor(1, 1), QColor(192, 192, 192));
  EXPECT_FALSE(b->m_arrMarcDeleted[0]);
  EXPECT_EQ(panels, (QStringList{"S:" + source, "T:" + target}));
  EXPECT_TRUE(g_typDragMarc.strMarcNo.isEmpty());
  EXPECT_FALSE(g_frmDragSource);
}

// Every case must leave both records whole, which is why one pair of windows serves all of them.
TEST_P(RecordMerge, CancelOrAFailureAnywhereLeavesBothRecordsAndTheLog) {
  copy(source, "P1");
  struct Case {
    const char *name;
    std::initializer_list<orvelt::PromptAnswer> answers;
    // Counts boxes, the error report included: a cancel at the second question gives 2, while a
    // database failure gives three questions and one error, 4.
    int questions;  // asked before it stopped
    // A null event means no fault is set. The condition in when separates the two inserts into
    // log_detl, so the delete's log row and the merge's can each be made to fail alone.
    const char *event, *table, *when;
  };
  using orvelt::AnswerCancel;
  using orvelt::AnswerOk;
  const Case cases[] = {
      {"cancel QBM001", {AnswerCancel}, 1, nullptr, nullptr, nullptr},
      {"cancel WBM001", {AnswerOk, AnswerCancel}, 2, nullptr, nullptr, nullptr},
      {"cancel the delete", {AnswerOk, AnswerOk, AnswerCancel}, 3, nullptr, nullptr, nullptr},
      {"uniting fails", {AnswerOk, AnswerOk, AnswerOk}, 4, "UPDATE", "indi_acct", ""},
      {"the delete fails", {AnswerOk, AnswerOk, AnswerOk}, 4, "DELETE", "marc_idx", ""},
      {"the delete's log fails",
       {AnswerOk, AnswerOk, AnswerOk},
       4,
       "INSERT",
       "log_detl",
       "NEW.log_type = '20017'"},
      {"the merge's log fails",
       {AnswerOk, AnswerOk, AnswerOk},
       4,
       "INSERT",
       "log_detl",
       "NEW.log_type = '20014'"},
  };
  openBoth();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList before = snapshot();
    if (c.event) fault(QLatin1String(c.event), QLatin1String(c.table), QLatin1String(c.when));
    answer(c.answers);
    dragAndDrop(a, b);
    clearFault();
    EXPECT_EQ(snapshot(), before);
    const QStringList texts = asked();
    ASSERT_EQ(texts.size(), c.questions) << texts.join(u'/').toStdString();
    if (c.event) {
      EXPECT_EQ(ScriptedPrompter::instance().asked.last().request.type, u'E');
    }
    EXPECT_FALSE(a->m_arrMarcDeleted[0]);
    EXPECT_FALSE(a->spdMarcLine->cellBackColor(1, 1).isValid());
  }
}

TEST_P(RecordMerge, TheDropsChecksRefuseInTheirOrder) {
  struct Case {
    const char *name;
    QString sourceHead, targetHead;  // assignments for UPDATE marc
    std::initializer_list<const char *> rights;
    // The question mark stands for QBM001, meaning that every check was passed.
    QString message;  // the one box shown; "" none; "?" the first question
    // Whether the dragged record's number is still held after the drop: the type, document type
    // and audit refusals clear it, the others and a cancel do not.
    bool keepsNumber;
  };
  // The audit and level checks work one way only. Level 3 onto level 2 is refused, but level 1
  // onto level 2 reaches the question.
  const Case cases[] = {
      {"no right", "", "", {"2002"}, strGetMsgText("ECM5042010"), true},
      {"types", "", "marc_type = 'U'", {"2010", "2002"}, msg("EBM009"), false},
      {"document types", "", "doc_type_code = '02'", {"2010", "2002"}, msg("EBM010"), false},
      {"audited into saved",
       "marc_use_flag = '3'",
       "marc_use_flag = '1'",
       {"2010", "2002"},
       msg("EBM012"),
       false},
      {"saved into audited",
       "marc_use_flag = '1'",
       "marc_use_flag = '3'",
       {"2010", "2002"},
       "?",
       true},
      {"higher level",
       "catalog_level = '3'",
       "catalog_level = '2'",
       {"2010", "2002"},
       u8("源记录的编目级别高于目标记录"),
       true},
      {"lower level", "catalog_level = '1'", "catalog_level = '2'", {"2010", "2002"}, "?", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Heads changed by the previous case are still in the database, so both are set back to
    // matching values before this case's single difference is applied.
    setHead(source,
            "marc_type = 'C', doc_type_code = '01', marc_use_flag = '3', "
            "catalog_level = '2'");
    setHead(target,
            "marc_type = 'C', doc_type_code = '01', marc_use_flag = '3', "
            "catalog_level = '2'");
    if (!c.sourceHead.isEmpty()) setHead(source, c.sourceHead);
    if (!c.targetHead.isEmpty()) setHead(target, c.targetHead);
    // Opened after the heads are set, so that the hit list is loaded with this case's values.
    openBoth();
    // This replaces the rights given in SetUp; the first case depends on 2010 being gone.
    grant(c.rights);
    const QStringList before = snapshot();
    // Stops a case that passes the checks at its first question, so no case writes anything.
    answer({orvelt::AnswerCancel});
    dragAndDrop(a, b);
    EXPECT_EQ(snapshot(), before);
    const QStringList texts = asked();
    ASSERT_EQ(texts.size(), 1) << texts.join(u'/').toStdString();
    EXPECT_EQ(texts[0], c.message == "?" ? strGetMsgText("QBM001" + source) : c.message);
    EXPECT_EQ(g_typDragMarc.strMarcNo.isEmpty(), !c.keepsNumber);
    delete a->parentWidget();
    delete b->parentWidget();
  }
}

TEST_P(RecordMerge, OneRecordInTheWorkersLocationsIsEnough) {
  sql("UPDATE sys_comm_para SET sys_para_value = '1' WHERE sys_para_code = '47'");
  // The parameters are kept in memory, so the changed row takes effect only when they are loaded
  // again.
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  // The worker's locations have the form of a query result, here one row with one column: 01001 is
  // the only location allowed.
  typSelectResult mine;
  mine.intFieldCount = 1;
  mine.lngRecordCount = 1;
  mine.arrCell = {{QStringLiteral("location"), DbTypeText, QStringLiteral("01001")}};
  g_arrUserLocation = mine;
  struct Case {
    const char *sourceLocation, *targetLocation;  // null: no copies
    bool refused;
  };
  // Refused only when both records have copies and neither has one in 01001. A record without
  // copies lets the merge through, whatever the other's location.
  const Case cases[] = {
      {"02001", "03001", true},  {"01001", "03001", false}, {"02001", "01001", false},
      {"02001", nullptr, false}, {nullptr, "03001", false},
  };
  openBoth();
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.sourceLocation ? c.sourceLocation : "-") << " "
                                    << (c.targetLocation ? c.targetLocation : "-"));
    // The windows stay open from case to case, so the copies' locations have to be read at the
    // drop and not when a window opens.
    sql("DELETE FROM item");
    sql("DELETE FROM indi_acct");
    if (c.sourceLocation) copy(source, QStringLiteral("S%1").arg(++n), "41", c.sourceLocation);
    if (c.targetLocation) copy(target, QStringLiteral("T%1").arg(++n), "41", c.targetLocation);
    answer({orvelt::AnswerCancel});
    dragAndDrop(a, b);
    EXPECT_EQ(asked(), QStringList{c.refused ? u8("没有馆藏地的操作权限")
                                             : strGetMsgText("QBM001" + source)});
  }
}

TEST_P(RecordMerge, OnlyARightDragOfACatalogueRecordOntoAnotherWindowMerges) {
  openBoth();
  const QStringList before = snapshot();
  // With consent already queued, a drag wrongly taken for a merge would go ahead and show in the
  // boxes and the snapshot.
  answer({orvelt::AnswerOk, orvelt::AnswerOk, orvelt::AnswerOk});
  // The left button drags nothing.
  dragAndDrop(a, b, Qt::LeftButton);
  EXPECT_EQ(drags, 0);
  // A record dropped on its own window: nothing, not a word.
  dragAndDrop(a, a);
  // The drag itself does start; it is the drop that is ignored.
  EXPECT_EQ(drags, 1);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'/').toStdString();
  // A copy from a holdings panel, or a record naming another window than
  // the one the drag began in, is no merge.
  g_frmDragSource = a;
  // No mouse begins this drag, so the globals are set by hand to name the first window as the
  // source, while the payload's key names the second.
  g_typDragMarc = a->m_arrMarc[0];
  for (const QByteArray &type :
       {QByteArray("application/x-orvelt-copy"), QByteArray(rw::kRecordDragMimeType)}) {
    QMimeData copy;
    copy.setData(QString::fromLatin1(type), rw::recordDragSourceKey(b));
    ScriptedPrompter::instance().clear();
    drop(b, &copy);
    EXPECT_TRUE(asked().isEmpty()) << type.toStdString();
  }
  EXPECT_EQ(snapshot(), before);
  // A window of the pool drags nothing; one of authority records takes no drop.
  a->m_iMarcLibType = MarcKindAcqPool;
  // The kind is checked at both ends: a pool window never starts the drag, so the count stays at
  // 1, whereas the authority window below lets it start and ignores the drop.
  dragAndDrop(a, b);
  EXPECT_EQ(drags, 1);
  a->m_iMarcLibType = MarcKindBiblio;
  b->m_iMarcLibType = MarcKindAuthority;
  dragAndDrop(a, b);
  EXPECT_EQ(drags, 2);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'/').toStdString();
  EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordMerge,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
