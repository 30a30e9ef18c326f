// Deleting the record on show, on SQLite and on PostgreSQL: the right by
// the kind of record, the question, each kind's procedure with its workload
// and log rows in one transaction, the greyed row wherever a sort put it,
// and every refusal, Cancel and failure leaving the database as it was.

#include "recordcommandstest.h"

using namespace rwtest;

namespace {

using RecordDelete = RecordCommandsTest;

struct Store {
  int kind;
  const char *head, *key, *data, *idx;
};
const Store kStores[] = {
    {MarcKindBiblio, "marc", "marc_rec_no", "marc_data", "marc_idx"},
    {MarcKindAcqPool, "asord_marc", "asord_marc_rec_no", "asord_marc_data", "asord_marc_idx"},
    {MarcKindAuthority, "au_marc", "au_marc_rec_no", "au_marc_data", "au_marc_idx"},
};

// Rows the record has in its store: "head/data/index" counts.
QString storedRows(const Store &s, const QString &no) {
  QStringList n;
  for (const char *t : {s.head, s.data, s.idx})
    n << QString::number(
        RecordCommandsTest::count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '%3'")
                                      .arg(QLatin1String(t), QLatin1String(s.key), no)));
  return n.join(u'/');
}

TEST_P(RecordDelete, EachKindLosesItsWholeRecordWithOneJobAndOneLogRow) {
  for (const Store &s : kStores) {
    SCOPED_TRACE(s.head);
    const QString no = store(s.kind, u8("删除%1").arg(s.kind));
    const QString other = store(s.kind, u8("留下%1").arg(s.kind));
    ASSERT_NE(storedRows(s, no).left(2), "0/");
    if (s.kind == MarcKindBiblio) loadHitList({no, other});
    frmMarcBrowse *w = open({numberOnly(s.kind, no), numberOnly(s.kind, other)},
                            s.kind == MarcKindAuthority ? 1 : 0);
    ASSERT_TRUE(w);
    grant({s.kind == MarcKindAuthority ? "2005" : "2002"});
    ScriptedPrompter::instance().clear();
    answer({orvelt::AnswerOk});
    EXPECT_EQ(w->MARC_BROWSE_iDeleteMarc(), 0) << g_strErrText.toStdString();
    EXPECT_EQ(asked(), (QStringList{u8("是否删除MARC ") + no, msg("ICM003")}));
    EXPECT_EQ(storedRows(s, no), "0/0/0");
    EXPECT_NE(storedRows(s, other).left(2), "0/");
    EXPECT_EQ(logRows("20017"), QStringList{no + "|~|~"});
    EXPECT_EQ(jobTitles("217"), 1);
    // Kept in the window, marked and greyed; not deleted twice.
    EXPECT_TRUE(w->m_arrMarcDeleted[0]);
    EXPECT_EQ(w->m_typCurMarc.strMarcNo, no);
    EXPECT_EQ(w->spdMarcLine->cellBackColor(1, 1), QColor(192, 192, 192));
    EXPECT_EQ(w->spdMarcLine->cellBackColor(1, w->spdMarcLine->cols() - 1), QColor(192, 192, 192));
    EXPECT_FALSE(w->spdMarcLine->cellBackColor(2, 1).isValid());
    EXPECT_EQ(w->editGrid().stateColour(), orvelt::editor::kBrowseDeletedColour);
    EXPECT_FALSE(w->tbBrowseWindow->button("Delete")->isEnabled());
    delete w->parentWidget();
    sql("DELETE FROM log_detl");
    sql("DELETE FROM wkr_job_qty");
  }
}

TEST_P(RecordDelete, TheRightFollowsTheTypeLetter) {
  struct Case {
    int kind;
    std::initializer_list<const char *> rights;
    const char *refused;  // the right whose refusal is shown, or null
  };
  const Case cases[] = {
      {MarcKindBiblio, {"2005"}, "2002"},     {MarcKindBiblio, {"2002"}, nullptr},
      {MarcKindAcqPool, {"2005"}, "2002"},    {MarcKindAuthority, {"2002"}, "2005"},
      {MarcKindAuthority, {"2005"}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.refused ? c.refused : "-"));
    const QString no = store(c.kind, u8("权限"));
    if (c.kind == MarcKindBiblio) loadHitList({no});
    frmMarcBrowse *w = open({numberOnly(c.kind, no)}, c.kind == MarcKindAuthority ? 1 : 0);
    ASSERT_TRUE(w);
    grant(c.rights);
    ScriptedPrompter::instance().clear();
    answer({orvelt::AnswerOk});
    const QStringList before = snapshot();
    const int result = w->MARC_BROWSE_iDeleteMarc();
    if (c.refused) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(asked(), QStringList{strGetMsgText(QStringLiteral("ECM504") + c.refused)});
      EXPECT_EQ(snapshot(), before);
      EXPECT_FALSE(w->m_arrMarcDeleted[0]);
    } else {
      EXPECT_EQ(result, 0);
    }
    delete w->parentWidget();
  }
}

TEST_P(RecordDelete, CancelAndRecordsWithoutAStoreLeaveEverythingAsItWas) {
  const QString no = store(0, u8("取消"));
  loadHitList({no});
  frmMarcBrowse *w = open({numberOnly(0, no), wholeRecord(MarcKindFile, {{"200", "1 $aF"}}),
                           wholeRecord(MarcKindZ3950, {{"200", "1 $aZ"}})});
  ASSERT_TRUE(w);
  grant({"2002"});
  const QStringList before = snapshot();
  ScriptedPrompter::instance().clear();
  answer({orvelt::AnswerCancel});
  EXPECT_EQ(w->MARC_BROWSE_iDeleteMarc(), -1);
  EXPECT_EQ(asked(), QStringList{u8("是否删除MARC ") + no});
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(w->m_arrMarcDeleted[0]);
  EXPECT_FALSE(w->spdMarcLine->cellBackColor(1, 1).isValid());
  // A file or remote record is in no table: not even asked.
  for (int row : {2, 3}) {
    SCOPED_TRACE(row);
    w->subShowRecordAt(row);
    ScriptedPrompter::instance().clear();
    answer({orvelt::AnswerOk});
    EXPECT_EQ(w->MARC_BROWSE_iDeleteMarc(), -1);
    EXPECT_TRUE(asked().isEmpty()) << asked().join(u'/').toStdString();
    EXPECT_FALSE(w->m_arrMarcDeleted[size_t(row - 1)]);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_P(RecordDelete, AfterASortTheRowShowingTheRecordGreysAndDeleteStaysOff) {
  QStringList numbers;
  for (const char *title : {"丙", "甲", "乙"}) numbers << store(0, u8(title));
  frmMarcBrowse *w = openCatalogue(numbers);
  ASSERT_TRUE(w);
  grant({"2002"});
  // Sorted by title: 甲 乙 丙 by code point is 丙(4E19) 乙(4E59) 甲(7532).
  w->spdMarcLine_Click(5, 0);
  orvelt::ui::OGrid &g = *w->spdMarcLine;
  const int last = w->listIndexCol();
  QStringList order;
  for (int r = 1; r < g.rows(); ++r) order << g.textMatrix(r, last);
  ASSERT_NE(order, (QStringList{"1", "2", "3"})) << order.join(u',').toStdString();
  // The record of entry 2 (乙 or 甲), wherever it is now.
  const int row = w->intListRowOf(1);
  ASSERT_GT(row, 0);
  w->subShowRecordAt(row);
  ASSERT_EQ(w->m_typCurMarc.strMarcNo, numbers[1]);
  // The browse toolbar's button runs the delete.
  answer({orvelt::AnswerOk});
  w->tbBrowseWindow_ButtonClick("Delete");
  ASSERT_EQ(logRows("20017"), QStringList{numbers[1] + "|~|~"});
  for (int r = 1; r < g.rows(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(g.cellBackColor(r, 5).isValid(), r == row);
    EXPECT_EQ(g.textMatrix(r, 1) == numbers[1], r == row);
  }
  EXPECT_TRUE(w->m_arrMarcDeleted[1]);
  EXPECT_FALSE(w->m_arrMarcDeleted[0] || w->m_arrMarcDeleted[2]);
  // Away and back: Delete is off for it alone.
  const int otherRow = row == 1 ? 2 : 1;
  w->subShowRecordAt(otherRow);
  EXPECT_TRUE(w->tbBrowseWindow->button("Delete")->isEnabled());
  EXPECT_EQ(w->editGrid().stateColour(), orvelt::editor::kBrowseColour);
  w->subShowRecordAt(row);
  EXPECT_FALSE(w->tbBrowseWindow->button("Delete")->isEnabled());
  EXPECT_EQ(w->editGrid().stateColour(), orvelt::editor::kBrowseDeletedColour);
}

TEST_P(RecordDelete, AFailureOfAnyKindRollsBackReportsAndGreysNothing) {
  struct Case {
    int kind;
    const char *event;
    const char *table;
  };
  // The procedure, the workload row and the log row, for each kind: a
  // failure of the pool's or the authority file's procedure counts as one.
  const Case cases[] = {
      {MarcKindBiblio, "DELETE", "marc_idx"},        {MarcKindBiblio, "INSERT", "log_detl"},
      {MarcKindAcqPool, "DELETE", "asord_marc"},     {MarcKindAcqPool, "INSERT", "wkr_job_qty"},
      {MarcKindAuthority, "DELETE", "au_marc_data"}, {MarcKindAuthority, "INSERT", "log_detl"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.table);
    const QString no = store(c.kind, u8("失败"));
    if (c.kind == MarcKindBiblio) loadHitList({no});
    frmMarcBrowse *w = open({numberOnly(c.kind, no)}, c.kind == MarcKindAuthority ? 1 : 0);
    ASSERT_TRUE(w);
    grant({"2002", "2005"});
    const QStringList before = snapshot();
    fault(QString::fromLatin1(c.event), QString::fromLatin1(c.table));
    ScriptedPrompter::instance().clear();
    answer({orvelt::AnswerOk});
    EXPECT_EQ(w->MARC_BROWSE_iDeleteMarc(), -1);
    clearFault();
    // The question, then the database's failure; no success.
    const QStringList texts = asked();
    ASSERT_EQ(texts.size(), 2) << texts.join(u'/').toStdString();
    EXPECT_NE(texts[1], msg("ICM003"));
    EXPECT_EQ(ScriptedPrompter::instance().asked[1].request.type, u'E');
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(w->m_arrMarcDeleted[0]);
    EXPECT_FALSE(w->spdMarcLine->cellBackColor(1, 1).isValid());
    EXPECT_TRUE(w->tbBrowseWindow->button("Delete")->isEnabled());
    delete w->parentWidget();
  }
}

TEST_P(RecordDelete, ARecordWithCopiesIsRefusedAndKeepsThem) {
  const QString no = store(0, u8("有复本"));
  copy(no, "P0001");
  copy(no, "P0002");
  frmMarcBrowse *w = openCatalogue({no});
  ASSERT_TRUE(w);
  grant({"2002"});
  const QStringList before = snapshot();
  answer({orvelt::AnswerOk});
  EXPECT_EQ(w->MARC_BROWSE_iDeleteMarc(), -1);
  // The error reporter says why, by the copies' constraint.
  EXPECT_EQ(asked(), (QStringList{u8("是否删除MARC ") + no, u8("该MARC已经被相关记录引用!")}));
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE marc_rec_no = '" + no + "'"), 2);
  EXPECT_FALSE(w->m_arrMarcDeleted[0]);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordDelete,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
