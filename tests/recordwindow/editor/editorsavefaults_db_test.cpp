// The save when something goes wrong, on SQLite and on PostgreSQL: a
// failure in each step before the store stores nothing and a retry is a
// first save again; a record that could not be read is never saved; saves
// that would overlap are refused; audit-all over a window; the hand-back to
// the window that opened the editor; the chooser of the pinyin readings;
// and the edit mark that every change of the grid sets.

#include "savefixture.h"

#include "marc/marcload.h"
#include "recordwindow/browserules.h"

using namespace savetest;

namespace {

// Each case opens a record window on records put in the database by store(), makes one step of the
// save go wrong or calls it again from inside, and then compares the return code with what is in
// the tables, the logs, the jobs and the window's own record. A refused or failed save returns -1
// and a stored one 0. The cases share global state such as the rights, the catalogue level, the
// scripted answers and the year answer, so a case that changes these has to put them back. Prompts
// are cleared just before the action, so that asked() holds only what that action showed.
class SaveFaults : public SaveDb {
 protected:
  // Renames a table for the scope, so that statements on it fail.
  class Gone {
   public:
    // Renaming keeps the rows, so the table comes back with its contents when the object goes. The
    // table must exist under its plain name at this point.
    Gone(const char *table) : m_table(QString::fromLatin1(table)) {
      run("ALTER TABLE " + m_table + " RENAME TO " + m_table + "_gone");
    }
    // Runs at the end of the scope, also when an ASSERT leaves the test early, so later cases find
    // the table again.
    ~Gone() { run("ALTER TABLE " + m_table + "_gone RENAME TO " + m_table); }

   private:
    QString m_table;
  };
  // Counts the whole table, so a stray row under any number shows up, not just one under the
  // number at hand.
  int catalogueCount() { return count("SELECT count(*) FROM marc"); }
};

// Every row of the table gets its own record and window. The save must return -1 and leave the
// row, the data, the logs, the jobs and the window's record as they were.
TEST_P(SaveFaults, AFailureBeforeTheStoreStoresNothing) {
  struct Case {
    const char *name;
    const char *status;
    const char *gone;  // a table the statements of the step miss
    bool onlyOwnLocations;
    // The value m_bModified must have after the failed save. It is true even for cases that inject
    // nothing, where the save's own pinyin is the change.
    bool marked;  // the grid changed before the failure
    // Runs once the window is in the editor and the parameters are reloaded, but before the table
    // is renamed, so it can still use the database.
    std::function<void(frmMarcBrowse *)> inject;
  };
  auto none = [](frmMarcBrowse *) {};
  const Case cases[] = {
      {"the right", "3", nullptr, false, false, [](frmMarcBrowse *) { g_arrRights = {}; }},
      {"the level", "3", nullptr, false, false, [](frmMarcBrowse *) { g_strCatalogLevel.clear(); }},
      {"the locations cannot be read", "3", "indi_acct", true, false, none},
      {"the copies cannot be counted", "1", "indi_acct", false, true, none},
      {"no server date for the stamps", "3", nullptr, false, true,
       [](frmMarcBrowse *w) { setClock(w, QString()); }},
      {"a field too long for ISO 2709", "3", nullptr, false, true,
       [](frmMarcBrowse *w) {
         // The ISO 2709 directory gives a field's length in four digits, at most 9999, so 10000
         // more characters can't fit whatever the field held before.
         auto &g = w->editGrid();
         const int row = g.intFindGridRow("200");
         g.subSetGridData(row, g.strGetGridData(row) + QString(10000, u'x'));
       }},
      {"the check", "3", nullptr, false, true,
       [](frmMarcBrowse *w) {
         w->editGrid().subDeleteGridRow(w->editGrid().intFindGridRow("200"));
       }},
      {"the year question", "3", nullptr, false, true,
       [](frmMarcBrowse *w) {
         auto &g = w->editGrid();
         const int row = g.intFindGridRow("210");
         // QString(...) makes a copy because replace() works in place. With 2001 gone from field
         // 210 the save has to ask for the year, and the Edit answer set below makes it give up.
         g.subSetGridData(row, QString(g.strGetGridData(row)).replace("2001", u8("民国")));
       }},
      {"the store", "3", "marc_data", false, true, none},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clearWork();
    const QString no = store(0, c.status);
    frmMarcBrowse *w = editing({catalogueEntry(no), catalogueEntry(no)});
    ASSERT_TRUE(w);
    // Taken after store(), so the case's own record is counted and any difference later comes from
    // the save.
    const int before = catalogueCount();
    // Read now because marc_data may be renamed during the save; it is compared once the table is
    // back.
    const QString data = value("SELECT marc01 FROM marc_data WHERE marc_rec_no = '" + no + "'");
    // The update changes only the table; the reload that follows brings the value into the running
    // program. The same pair of steps sets it back to 0 after the save.
    run(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '47'")
            .arg(c.onlyOwnLocations ? "1" : "0"));
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    c.inject(w);
    yearAnswer = YearAnswer::Edit;
    {
      // Stays empty for cases that name no table. The closing brace restores the table before the
      // checks below, which read marc_data themselves.
      std::unique_ptr<Gone> gone;
      if (c.gone) gone = std::make_unique<Gone>(c.gone);
      EXPECT_EQ(w->MARC_EDIT_iSave(0), -1);
    }
    yearAnswer = YearAnswer::Ignore;
    run("UPDATE sys_comm_para SET sys_para_value = '0' WHERE sys_para_code = '47'");
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    // The first two cases empty these globals. They are set again after every case, so the next
    // one fails only for its own reason.
    g_arrRights = checktest::codeTable({"2001", "2003", "2004", "2006"});
    g_strCatalogLevel = "2";

    EXPECT_EQ(catalogueCount(), before);
    EXPECT_EQ(head(no, "marc_use_flag"), c.status);
    // The old date shows that no stamp reached the row; the same check on m_typCurMarc below shows
    // that none was left in the window either.
    EXPECT_EQ(head(no, "cata_date"), "2020-01-01");
    EXPECT_EQ(value("SELECT marc01 FROM marc_data WHERE marc_rec_no = '" + no + "'"), data);
    EXPECT_TRUE(logs().isEmpty());
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_EQ(w->m_typCurMarc.strUseFlag, c.status);
    EXPECT_EQ(w->m_typCurMarc.strMarcNo, no);
    EXPECT_EQ(w->m_typCurMarc.strCataDate, "2020-01-01");
    // A grid the save changed (pinyin) keeps the edit mark.
    EXPECT_EQ(w->m_bModified, c.marked);
    // A set mark would make CloseWindow ask about unsaved edits. Sending the deferred deletes then
    // destroys the window now, before the next case clears the tables.
    w->m_bModified = false;
    w->CloseWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Two rounds: in the first marc_data is missing and the year is a plain 2001, in the second the
// tables are whole and the year 民国 raises the question, which is answered with Edit. Either way
// the second try must create the catalogue record as if the first had never run.
TEST_P(SaveFaults, ARetryAfterAFailedSaveOfATakenOverRecordIsAFirstSave) {
  for (const bool storeFails : {true, false}) {
    SCOPED_TRACE(storeFails ? "the store failed" : "编辑MARC at the year question");
    clearWork();
    const QString pool = store(1, " ", fields(storeFails ? "2001" : u8("民国")));
    frmMarcBrowse *w =
        editing({numberOnly(MarcKindAcqPool, pool), numberOnly(MarcKindAcqPool, pool)});
    ASSERT_TRUE(w);
    const int before = catalogueCount();
    {
      std::unique_ptr<Gone> gone;
      if (storeFails) gone = std::make_unique<Gone>("marc_data");
      yearAnswer = YearAnswer::Edit;
      EXPECT_EQ(w->MARC_EDIT_iSave(0), -1);
    }
    // Kind and number must still be the pool's. Had the failed save switched them to the
    // catalogue's, the retry would go the way of an update for a record that was never stored.
    EXPECT_EQ(w->m_typCurMarc.intKind, MarcKindAcqPool);
    EXPECT_EQ(w->m_typCurMarc.strMarcNo, pool);
    EXPECT_EQ(catalogueCount(), before);

    // The record of the second round still holds 民国, so the retry gets past the year question only
    // with Ignore.
    yearAnswer = YearAnswer::Ignore;
    ScriptedPrompter::instance().clear();
    ASSERT_EQ(w->MARC_EDIT_iSave(0), 0) << asked().join(" | ").toStdString();
    const QString no = w->m_typCurMarc.strMarcNo;
    EXPECT_EQ(w->m_typCurMarc.intKind, MarcKindBiblio);
    EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = '" + no + "'"), 1);
    // Exactly one more row over both tries, so the failed one left nothing behind.
    EXPECT_EQ(catalogueCount(), before + 1);
    // A first save logs 20003; the repeat below must log 20005, which tells the two paths apart.
    EXPECT_EQ(logs(), QStringList{"20003"});
    EXPECT_EQ(jobs(), QStringList{"203:0007:1"});
    EXPECT_EQ(head(no, "create_date"), kToday);
    EXPECT_EQ(head(no, "marc_use_flag"), "3");
    // Saved again, the record is the catalogue's: an update, no new number.
    clearWork();
    ASSERT_EQ(w->MARC_EDIT_iSave(0), 0);
    EXPECT_EQ(w->m_typCurMarc.strMarcNo, no);
    EXPECT_EQ(catalogueCount(), before + 1);
    EXPECT_EQ(logs(), QStringList{"20005"});
    w->m_bModified = false;
    w->CloseWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_P(SaveFaults, ARecordThatCouldNotBeReadIsNeverSaved) {
  const QString no = store(0, "3");
  // Nothing is stored under 0000099999, so reading the second entry fails.
  frmMarcBrowse *w = open({catalogueEntry(no), catalogueEntry("0000099999")});
  ASSERT_TRUE(w);
  w->txtPointer->setText("2");
  w->subShowRecordAt(2);
  // Without this the test might be refusing nothing more than an ordinary record.
  ASSERT_TRUE(w->m_bCurUnread);
  w->MARC_BROWSE_Edit();
  // open() leaves the window browsing, so the editor and the clock are set up here. An empty
  // server date makes a save fail by itself and would hide the refusal being tested.
  setClock(w, QString::fromLatin1(kToday) + "12:00:00");
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(w->MARC_EDIT_iSave(0), -1);
  EXPECT_EQ(asked(), QStringList{u8("该记录未能读取，不能保存！")});
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = '0000099999'"), 0);
  // The toolbar's save and the main window's one come the same way.
  ScriptedPrompter::instance().clear();
  w->subSave();
  // subSave returns nothing, so the single prompt is the sign that it was refused.
  EXPECT_EQ(asked().size(), 1);
  EXPECT_TRUE(logs().isEmpty());
}

// The callback runs while the outer save waits in the year dialog and tries all three ways to
// save. They must be turned away while the outer save finishes normally.
TEST_P(SaveFaults, ASecondSaveWhileOneWaitsInItsDialogIsRefused) {
  const QString no = store(0, "3", fields(u8("民国")));
  frmMarcBrowse *w = editing({catalogueEntry(no), catalogueEntry(no)});
  ASSERT_TRUE(w);
  // 1 is neither success nor refusal, so the checks also fail if the callback never ran.
  int inner = 1;
  int innerAudit = 1;
  whilePubYearShown = [&] {
    inner = w->MARC_EDIT_iSave(0);
    innerAudit = w->iSaveAudit();
    // It returns no code; a record stored by it would show as an extra log entry below.
    w->mnuAuditAll_Click();
  };
  EXPECT_EQ(w->MARC_EDIT_iSave(0), 0);
  // The callback holds references to local variables, and the second save below meets the same 民国
  // again, so it has to be dropped first.
  whilePubYearShown = nullptr;
  EXPECT_EQ(inner, -1);
  EXPECT_EQ(innerAudit, -1);
  EXPECT_EQ(pubYearShown, 1);
  EXPECT_EQ(logs(), QStringList{"20005"});
  // Once it is over the window saves again.
  clearWork();
  EXPECT_EQ(w->MARC_EDIT_iSave(0), 0);
  EXPECT_EQ(logs(), QStringList{"20005"});
}

// With the statuses 3, 3, 1, 3, 3 the first two become 4, the third is not stored and ends the
// run, and the last two stay at 3.
TEST_P(SaveFaults, AuditAllStopsAtTheFirstRecordNotStored) {
  QVector<typMarcRecord> entries;
  QStringList numbers;
  for (const char *status : {"3", "3", "1", "3", "3"}) {
    const QString no = store(0, QString::fromLatin1(status));
    // The call number takes the last four digits of the record's own number: 0000000012 gives
    // I247/0012.
    addCallNo(no, "I247/" + no.right(4));
    numbers << no;
    entries << catalogueEntry(no);
  }
  loadHitList(numbers);
  frmMarcBrowse *w = editing(entries);
  ASSERT_TRUE(w);
  w->mnuAuditAll_Click();
  EXPECT_EQ(asked(), QStringList{msg("EBM014")});
  // The pointer counts from 1 and stays on the record that was not stored, so the user sees which
  // one stopped the run.
  EXPECT_EQ(w->txtPointerEdit->text(), "3");
  QStringList statuses;
  for (const QString &n : numbers) statuses << head(n, "marc_use_flag");
  EXPECT_EQ(statuses, (QStringList{"4", "4", "1", "3", "3"}));
  EXPECT_EQ(logs(), (QStringList{"20001", "20001"}));
  // The list rows say so.
  EXPECT_EQ(w->spdMarcLine->textMatrix(1, 2), strMarcStatusName("4"));
  EXPECT_EQ(w->spdMarcLine->textMatrix(2, 2), strMarcStatusName("4"));

  // From the fourth it runs to the end.
  clearWork();
  ScriptedPrompter::instance().clear();
  // The third record was changed by the save (its pinyin): leave it.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->GoNextEdit();
  // Drops the question about leaving the third record, so that asked() is empty below only if the
  // second run itself showed nothing.
  ScriptedPrompter::instance().clear();
  w->mnuAuditAll_Click();
  EXPECT_TRUE(asked().isEmpty());
  EXPECT_EQ(w->txtPointerEdit->text(), "5");
  EXPECT_EQ(logs(), (QStringList{"20001", "20001"}));
  EXPECT_EQ(head(numbers[4], "marc_use_flag"), "4");
}

TEST_P(SaveFaults, AuditAllStopsWhenTheMoveToTheNextRecordDoesNotHappen) {
  QVector<typMarcRecord> entries;
  QStringList numbers;
  for (int i = 0; i < 3; ++i) {
    const QString no = store(0, "3");
    addCallNo(no, "I247/" + no.right(4));
    numbers << no;
    entries << catalogueEntry(no);
  }
  frmMarcBrowse *w = editing(entries);
  ASSERT_TRUE(w);
  // Turns null when the window is deleted, so the watchdog and the final check can tell without
  // touching a dead object.
  QPointer<frmMarcBrowse> alive(w);
  // While the window is busy a move does nothing; a loop that did not see
  // it would audit the same record again and again. The watchdog closes
  // the window of such a loop so that the test ends.
  int ticks = 0;
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    // A timer of 0 fires on each pass through the event loop, so 200 ticks leave a run that stops
    // properly ample room before the window is closed.
    if (++ticks < 200 || !alive || alive->blnClosing()) return;
    alive->m_bModified = false;
    alive->CloseWindow();
  });
  watchdog.start(0);
  // The wait cursor is what makes the window count as busy here; it must be restored before the
  // test goes on, as it holds for the whole application.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  w->mnuAuditAll_Click();
  QApplication::restoreOverrideCursor();
  watchdog.stop();
  ASSERT_TRUE(alive && !alive->blnClosing()) << "audit-all ran on over the same record";
  EXPECT_EQ(w->txtPointerEdit->text(), "1");
  // One entry only: the first record was audited once, the move failed and the run ended there.
  EXPECT_EQ(logs(), QStringList{"20001"});
  EXPECT_EQ(head(numbers[1], "marc_use_flag"), "3");
}

TEST_P(SaveFaults, NoSaveOutsideTheEditor) {
  const QString no = store(0, "3");
  frmMarcBrowse *w = open({catalogueEntry(no), catalogueEntry(no)});
  ASSERT_TRUE(w);
  // Mode 0 is browsing. The clock is set all the same, so that a missing date can't be the reason
  // for the refusals.
  ASSERT_EQ(w->m_iEditMode, 0);
  setClock(w, QString::fromLatin1(kToday) + "12:00:00");
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(w->MARC_EDIT_iSave(0), -1);
  EXPECT_EQ(w->iSaveAudit(), -1);
  w->subSave();
  w->mnuAuditAll_Click();
  // Outside the editor the refusal is silent, unlike that of an unread record, which shows a
  // message.
  EXPECT_TRUE(asked().isEmpty());
  EXPECT_TRUE(logs().isEmpty());
  EXPECT_EQ(head(no, "cata_date"), "2020-01-01");
}

TEST_P(SaveFaults, AuditAllRefusesOtherSavesAndStopsWhenItsWindowCloses) {
  QVector<typMarcRecord> entries;
  for (int i = 0; i < 4; ++i) {
    const QString no = store(0, "3");
    addCallNo(no, "I247/" + no.right(4));
    entries << catalogueEntry(no);
  }
  frmMarcBrowse *w = editing(entries);
  ASSERT_TRUE(w);
  QPointer<frmMarcBrowse> alive(w);
  int refused = 0;
  // Clicks that come while audit-all lets events run: a save, then the
  // window's close after the second record.
  QTimer clicks;
  QObject::connect(&clicks, &QTimer::timeout, [&] {
    // After CloseWindow the object can live on until its deferred delete, so a null check alone is
    // not enough.
    if (!alive || alive->blnClosing()) return;
    if (alive->MARC_EDIT_iSave(0) == -1) ++refused;
    // Two log entries mean two of the four records are stored. Closing here must keep the run from
    // reaching the third.
    if (logs().size() >= 2) {
      alive->m_bModified = false;
      alive->CloseWindow();
    }
  });
  clicks.start(0);
  w->mnuAuditAll_Click();
  clicks.stop();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Shows that the timer did fire during the run; otherwise the refusals would never have been
  // tried.
  EXPECT_GT(refused, 0);
  EXPECT_EQ(logs(), (QStringList{"20001", "20001"}));
}

// The child's save must reach the parent in three places: its record array, its list row and the
// grid it is showing.
TEST_P(SaveFaults, AChildsSaveGoesBackToItsParent) {
  const QString a = store(0, "3", fields("2001", u8("题名")));
  const QString b = store(0, "3");
  loadHitList({a, b});
  frmMarcBrowse *parent = open({catalogueEntry(a), catalogueEntry(b)});
  ASSERT_TRUE(parent);
  ASSERT_EQ(parent->m_iCurMarc, 0);
  // Positions count from 1 here, so 1 is the parent's m_arrMarc[0], the record it is showing.
  parent->subOpenRecordInNewWindow(1);
  // subWindowList() gives the windows in order of creation by default, so the last is the one just
  // opened.
  auto *child = qobject_cast<frmMarcBrowse *>(main->area->subWindowList().last()->widget());
  ASSERT_TRUE(child);
  ASSERT_NE(child, parent);
  ASSERT_EQ(child->m_iEditMode, 1);
  setClock(child, QString::fromLatin1(kToday) + "12:00:00");
  auto &g = child->editGrid();
  const int row = g.intFindGridRow("200");
  g.subSetGridData(row, QString(g.strGetGridData(row)).replace(u8("题名"), u8("新书名")));
  ASSERT_TRUE(child->m_bModified);
  ScriptedPrompter::instance().clear();
  child->subSave();
  EXPECT_FALSE(child->m_bModified);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(" | ").toStdString();

  EXPECT_NE(parent->m_arrMarc[0].strData.indexOf(u8("新书名")), -1);
  EXPECT_TRUE(parent->spdMarcLine->textMatrix(1, 5).contains(u8("新书名")));
  EXPECT_NE(parent->editGrid()
                .strGetGridData(parent->editGrid().intFindGridRow("200"))
                .indexOf(u8("新书名")),
            -1);

  // A parent closed meanwhile is let be.
  parent->CloseWindow();
  // Deletes the parent for good, so the child's next save really meets a parent that no longer
  // exists.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const int row2 = g.intFindGridRow("200");
  g.subSetGridData(row2, QString(g.strGetGridData(row2)).replace(u8("新书名"), u8("改书名")));
  ASSERT_TRUE(child->m_bModified);
  child->subSave();
  EXPECT_FALSE(child->m_bModified);
  EXPECT_NE(GetMarcFromDB(a).strData.indexOf(u8("改书名")), -1);
}

// 行 has two readings in pytable and 书 needs no choice, so the hook gets one offer for the sentence
// 行书. Choosing hang writes Hang Shu into $A and raises its count from 3 to 4.
TEST_P(SaveFaults, TheReadingChooserOfTheWindowAndItsCounts) {
  run("INSERT INTO pytable (hz, py, counts) VALUES ('行', 'xing', 5)");
  run("INSERT INTO pytable (hz, py, counts) VALUES ('行', 'hang', 3)");
  const QString no = store(0, "3", fields("2001", u8("行书")));
  frmMarcBrowse *w = editing({catalogueEntry(no), catalogueEntry(no)});
  ASSERT_TRUE(w);
  QStringList sentences;
  orvelt::recordwindow::recordWindowHooks().choosePinyin =
      [&](frmMarcBrowse &, const QString &sentence, const QVector<orvelt::editor::PinyinOffer> &o) {
        sentences << sentence;
        EXPECT_EQ(o.size(), 1);
        return QStringList{"hang"};
      };
  ASSERT_EQ(w->MARC_EDIT_iSave(0), 0);
  EXPECT_EQ(sentences, QStringList{u8("行书")});
  auto &g = w->editGrid();
  EXPECT_EQ(QString(g.strGetGridData(g.intFindGridRow("200"))).replace(QChar(31), u'$'),
            u8("$a行书$AHang Shu$f责任者"));
  EXPECT_EQ(value("SELECT counts FROM pytable WHERE hz = '行' AND py = 'hang'"), "4");
  // The second save finds the pinyin there and asks nothing.
  const int queries = orvelt::editor::intPinyinQueryCount();
  ASSERT_EQ(w->MARC_EDIT_iSave(0), 0);
  EXPECT_EQ(sentences.size(), 1);
  EXPECT_EQ(orvelt::editor::intPinyinQueryCount(), queries);
}

TEST_P(SaveFaults, EveryChangeOfTheGridMarksTheRecord) {
  for (const char *status : {"3", "4"}) {
    SCOPED_TRACE(status);
    const QString no = store(0, QString::fromLatin1(status));
    frmMarcBrowse *w = editing({catalogueEntry(no), catalogueEntry(no)});
    ASSERT_TRUE(w);
    auto &g = w->editGrid();
    // The button a change enables depends on the stored status: Audit for 4, Save for 3.
    const char *key = QLatin1String(status) == "4" ? "Audit" : "Save";
    struct Change {
      const char *name;
      std::function<void()> change;
    };
    const Change changes[] = {
        {"a cell written", [&] { g.subSetGridData(g.intFindGridRow("210"), "  $aX"); }},
        {"a field inserted",
         [&] {
           int after = 0;
           g.intInsertGridField({"300", "  ", QString(QChar(31)) + "aNote"}, after);
         }},
        {"a row deleted", [&] { g.subDeleteGridRow(g.intFindGridRow("101")); }},
        {"marked rows deleted",
         [&] {
           g.subMarkGridRow(g.intFindGridRow("101"));
           g.MARC_EDIT_DeleteFields();
         }},
        {"undone",
         [&] {
           g.subMarkGridRow(g.intFindGridRow("101"));
           g.MARC_EDIT_DeleteFields();
           // The deletion has already set the mark and enabled the button. Both are reset so that
           // the checks below see what Undo does by itself.
           w->m_bModified = false;
           w->subSetEditToolState(key, false);
           w->Undo();
         }},
    };
    for (const Change &c : changes) {
      SCOPED_TRACE(c.name);
      // Going back to browsing and in again gives each change an unmarked record. The OK queued at
      // the end of the previous round answers the question about dropping its edits.
      w->MARC_EDIT_ReturnBrowse();
      w->MARC_BROWSE_Edit();
      ASSERT_FALSE(w->m_bModified);
      // Writing what a cell already holds is no change.
      g.subSetGridData(LeaderRow, g.strGetGridData(LeaderRow));
      ASSERT_FALSE(w->m_bModified);
      c.change();
      EXPECT_TRUE(w->m_bModified);
      EXPECT_TRUE(w->tbEditWindow->button(key)->isEnabled());
      // Leaving now asks first.
      ScriptedPrompter::instance().clear();
      ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
      w->MARC_EDIT_ReturnBrowse();
      EXPECT_EQ(asked(), QStringList{msg("WCM000")});
      EXPECT_EQ(w->m_iEditMode, 1);
      ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    }
    // Closing asks too; Cancel keeps the window and its edits.
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
    QPointer<frmMarcBrowse> alive(w);
    w->CloseWindow();
    // Had the close gone through, this would delete the window and alive would be null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive);
    EXPECT_EQ(asked(), QStringList{msg("WCM000")});
    EXPECT_FALSE(w->blnClosing());
    EXPECT_TRUE(w->m_bModified);
    // Browsing, the grid is no record being edited.
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w->MARC_EDIT_ReturnBrowse();
    g.subSetGridData(g.intFindGridRow("210"), "  $aY");
    EXPECT_FALSE(w->m_bModified);
    w->CloseWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A record from a file has no holdings until its first save gives it a catalogue number; that save
// enables both Project buttons, presses the editor's and shows the panel for the new number.
TEST_P(SaveFaults, TheFirstSaveOfARecordNewToTheCatalogueOpensItsHoldingsPanel) {
  typMarcRecord file = wholeRecord(MarcKindFile, fields());
  frmMarcBrowse *w = editing({file, file});
  ASSERT_TRUE(w);
  auto *browseProject = w->tbBrowseWindow->button("Project");
  auto *editProject = w->tbEditWindow->button("Project");
  ASSERT_FALSE(browseProject->isEnabled());
  QStringList shownFor;
  orvelt::recordwindow::recordWindowHooks().showItemInfo = [&](frmMarcBrowse &, const QString &no) {
    shownFor << no;
  };
  w->subSave();
  ASSERT_EQ(w->m_typCurMarc.intKind, MarcKindBiblio);
  const QString no = w->m_typCurMarc.strMarcNo;
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = '" + no + "'"), 1);
  EXPECT_FALSE(w->m_bModified);
  EXPECT_FALSE(w->tbEditWindow->button("Save")->isEnabled());
  EXPECT_TRUE(w->tbEditWindow->button("Upload")->isEnabled());
  EXPECT_TRUE(browseProject->isEnabled());
  EXPECT_TRUE(editProject->isEnabled());
  EXPECT_EQ(editProject->value(), 1);
  EXPECT_TRUE(w->m_bMARC_BROWSE_ShowProject);
  EXPECT_TRUE(shownFor.contains(no));
  // The list entry must carry the new number too, not just the current record, or the two would
  // disagree about which record this is.
  EXPECT_EQ(w->m_arrMarc[w->m_iCurMarc].strMarcNo, no);
  // The second save is the stored record's: the panel is left as it is.
  editProject->setValue(0);
  shownFor.clear();
  w->editGrid().subSetGridData(w->editGrid().intFindGridRow("210"),
                               QString(QChar(31)) + u8("a上海"));
  w->subSave();
  EXPECT_EQ(editProject->value(), 0);
  EXPECT_TRUE(shownFor.isEmpty());
}

// Runs every case above once on each backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, SaveFaults,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
