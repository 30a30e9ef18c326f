// Withdrawing a catalogue record, on SQLite and on PostgreSQL: the rights
// the settings call for, the copies' locations, statuses and remarks, the
// empty record left in place of the data, the window showing what is left,
// and a failure at any statement changing nothing.

#include "recordcommandstest.h"

#include "common/environment.h"
#include "common/settingsregistry.h"
#include "marc/displayitem.h"
#include "marc/marcload.h"
#include "recordwindow/recordcommands.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

// Every test withdraws the single record that SetUp stores in no, then checks database and window
// against what they held before. The usual order is to add copies and data, open the window with
// openIt, grant rights, choose settings with setOff, queue an answer and run the withdrawal; the
// answer has to be waiting before the question comes. The helpers head, copies, grid and listRow
// flatten rows into string lists, so one expectation covers a whole state. Settings and
// g_blnMarcSummaryCols outlive a test, which is why TearDown puts them back.
class Withdraw : public RecordCommandsTest {
 protected:
  void SetUp() override {
    RecordCommandsTest::SetUp();
    // A test that never calls setOff itself relies on this:
    // WithEverySettingEmptyOnlyTheHeadsFlagAndStampsChange starts from these empty values.
    setOff("", "", 0, 0);
    no = store(0, u8("下架题名"));
    // Stamped otherwise, so that the withdrawal's stamps show.
    sql("UPDATE marc SET opac_flag = '1', cata_oper = 'X', cata_date = '2000-01-01' WHERE "
        "marc_rec_no = '" +
        no + "'");
  }
  void TearDown() override {
    setOff("", "", 0, 0);
    // One test sets this to false. Restoring it here, not at that test's end, also covers a failed
    // ASSERT, which returns early.
    g_blnMarcSummaryCols = true;
    RecordCommandsTest::TearDown();
  }
  // Writes all four settings on each call, so nothing stays on from the case before. An empty
  // string or 0 turns its part off: new location, new status, ISBN kept in the remark, data
  // replaced by the empty record.
  static void setOff(const char *location, const char *status, int isbn, int blank) {
    auto &s = orvelt::settings();
    s.set(QStringLiteral("BM_OffPropLoca"), QString::fromLatin1(location));
    s.set(QStringLiteral("BM_OffPropStat"), QString::fromLatin1(status));
    s.set(QStringLiteral("BM_intOffPropISBN"), isbn);
    s.set(QStringLiteral("BM_intOffMarcBlankMarc"), blank);
  }
  // The column order matters: the caller splits the row at the bars and replaces positions 0 to 2,
  // which are flag, operator and date. The other six columns must come back unchanged.
  QStringList head() const {
    return cells(
        "SELECT opac_flag, cata_oper, cata_date, marc_type, doc_type_code, marc_use_flag, "
        "create_oper, m_title, m_isbn FROM marc WHERE marc_rec_no = '" +
        no + "'");
  }
  // The copies: prop|dis_location|status|remark and prop|location|status.
  static QStringList copies() {
    // The item rows follow the indi_acct rows, so six copies give twelve strings. Sorting by
    // prop_no keeps the order the same on both databases.
    return cells(
               "SELECT prop_no, dis_location, book_stat_code, remark FROM indi_acct ORDER BY "
               "prop_no") +
           cells("SELECT prop_no, location, book_stat_code FROM item ORDER BY prop_no");
  }
  // The grid's rows as name|tag|ind|data.
  static QStringList grid(frmMarcBrowse *w) {
    QStringList out;
    auto &g = w->editGrid();
    // Entries start at row 1, so rows() is one more than the strings returned: a record of leader
    // and 005 gives two strings and a rows() of 3.
    for (int r = 1; r < g.rows(); ++r)
      out << w->vsfBM->textMatrix(r, 0) + u'|' + g.varGetGridTag(r) + u'|' + g.varGetGridInd(r) +
                 u'|' + g.strGetGridData(r);
    return out;
  }
  static QStringList listRow(frmMarcBrowse *w, int row) {
    QStringList out;
    // Column c lands at index c - 1, so the title in column 5 is index 4 in the tests.
    for (int c = 1; c <= 9; ++c) out << w->spdMarcLine->textMatrix(row, c);
    return out;
  }
  frmMarcBrowse *openIt() { return openCatalogue({no}); }

  QString no;
};

// Right 2003 is needed in any case; a location or the kept ISBN asks for 2008 as well. With "TS"
// and only 2003 granted, the refusal therefore names 2008. All cases share one window and one
// record, so the last case withdraws a record already withdrawn.
TEST_P(Withdraw, TheSettingsDecideTheRightsAsked) {
  struct Case {
    const char *location;
    int isbn;
    std::initializer_list<const char *> rights;
    const char *refused;  // null: withdrawn
  };
  const Case cases[] = {
      {"", 0, {}, "2003"},       {"", 0, {"2003"}, nullptr},           {"TS", 0, {"2003"}, "2008"},
      {"", 1, {"2003"}, "2008"}, {"TS", 0, {"2003", "2008"}, nullptr},
  };
  frmMarcBrowse *w = openIt();
  ASSERT_TRUE(w);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.location << c.isbn << (c.refused ? c.refused : "-"));
    setOff(c.location, "", c.isbn, 0);
    grant(c.rights);
    // Two of the cases succeed; without this the second would find two log rows where one is
    // expected.
    sql("DELETE FROM log_detl");
    ScriptedPrompter::instance().clear();
    answer({orvelt::AnswerOk});
    const QStringList before = snapshot();
    w->subWithdrawRecord();
    // The refusal message is the only prompt, which shows that rights are checked before the user
    // is asked to confirm.
    if (c.refused) {
      EXPECT_EQ(asked(), QStringList{strGetMsgText(QStringLiteral("ECM504") + c.refused)});
      EXPECT_EQ(snapshot(), before);
    } else {
      EXPECT_EQ(asked(), QStringList{u8("下架操作不可逆，是否进行下架操作？")});
      EXPECT_EQ(logRows("20005").size(), 1);
    }
  }
  // Cancel changes nothing.
  grant({"2003", "2008"});
  // The loop has already set the flag and stamps, so these alone would hardly show a withdrawal
  // run despite Cancel. With every setting on, it would also change the data and the grid.
  setOff("TS", "44", 1, 1);
  const QStringList before = snapshot();
  const QStringList shown = grid(w);
  ScriptedPrompter::instance().clear();
  answer({orvelt::AnswerCancel});
  w->subWithdrawRecord();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(grid(w), shown);
}

TEST_P(Withdraw, WithEverySettingEmptyOnlyTheHeadsFlagAndStampsChange) {
  copy(no, "P1", "41", "01001", u8("说明"));
  frmMarcBrowse *w = openIt();
  ASSERT_TRUE(w);
  grant({"2003"});
  QStringList before = snapshot();
  const QStringList headBefore = head();
  answer({orvelt::AnswerOk});
  w->subWithdrawRecord();
  const QString today = varGetSysValue(1).toString();
  // SetUp stamped the row with 'X' and 2000-01-01, so 0007 and today's date can only come from the
  // withdrawal.
  QStringList h = headBefore[0].split(u'|');
  h[0] = "0";
  h[1] = "0007";
  h[2] = today;
  EXPECT_EQ(head(), QStringList{h.join(u'|')});
  EXPECT_EQ(logRows("20005"), QStringList{no + u8("|下架|~")});
  // Nothing else: the record's data and index rows, the copies.
  QStringList after = snapshot();
  // Takes the expected changes out of both lists so that the rest can be compared whole. A
  // snapshot holds each query's text followed by its rows, hence at + 1 for the one marc row. The
  // text must match the snapshot's query exactly, or indexOf gives -1 and the wrong entry is
  // removed.
  for (QStringList *s : {&before, &after}) {
    const qsizetype at = s->indexOf("SELECT * FROM marc ORDER BY marc_rec_no");
    s->removeAt(at + 1);
    const qsizetype log = s->indexOf(
        "SELECT log_type, marc_rec_no, data1, data3 FROM log_detl ORDER BY log_type, marc_rec_no");
    while (log + 1 < s->size() && s->at(log + 1).startsWith("20005")) s->removeAt(log + 1);
  }
  EXPECT_EQ(after, before);
  // The window's record carries the stamps; its data is as it was.
  EXPECT_EQ(w->m_arrMarc[0].strOpacFlag, "0");
  EXPECT_EQ(w->m_arrMarc[0].strCataOper, "0007");
  EXPECT_EQ(w->m_arrMarc[0].strCataDate, today);
  EXPECT_EQ(w->m_typCurMarc.strCataDate, today);
  EXPECT_GT(w->editGrid().rows(), 4);
}

// Of the six statuses, 41, 3C, 17 and 46 become 44, while 15 and 3B stay. The location changes for
// all six.
TEST_P(Withdraw, CopiesTakeTheLocationAndOnlyLendableOrProcessedOnesTheStatus) {
  const char *statuses[] = {"41", "15", "3C", "17", "3B", "46"};
  int i = 0;
  for (const char *s : statuses) copy(no, QStringLiteral("P%1").arg(++i), QLatin1String(s));
  int panelShown = 0;
  orvelt::recordwindow::recordWindowHooks().showItemInfo = [&](frmMarcBrowse &, const QString &n) {
    EXPECT_EQ(n, no);
    ++panelShown;
  };
  frmMarcBrowse *w = openIt();
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ShowProject(true);
  // Opening the window and showing the panel may already have called the hook, so only the calls
  // after this point count: the withdrawal must add exactly one.
  const int shownBefore = panelShown;
  grant({"2003", "2008"});
  setOff("TS", "44", 0, 0);
  answer({orvelt::AnswerOk});
  // The browse toolbar's button runs the withdrawal.
  w->tbBrowseWindow_ButtonClick("Off");
  EXPECT_EQ(copies(), (QStringList{"P1|TS|44|~", "P2|TS|15|~", "P3|TS|44|~", "P4|TS|44|~",
                                   "P5|TS|3B|~", "P6|TS|44|~", "P1|TS|44", "P2|TS|15", "P3|TS|44",
                                   "P4|TS|44", "P5|TS|3B", "P6|TS|44"}));
  // The first location stays.
  EXPECT_EQ(cells("SELECT DISTINCT location FROM indi_acct"), QStringList{"01001"});
  EXPECT_EQ(logRows("20005"), QStringList{no + u8("|下架|修改馆藏地,修改复本状态")});
  EXPECT_EQ(panelShown, shownBefore + 1);
}

TEST_P(Withdraw, RemarksKeepTheIsbnCutAt255BytesOnACharacter) {
  const QString isbn = u8("7-5013-0001-1精装");
  // The column now differs from the 7-5013-0001-1 that the test without summary columns gets, so
  // the longer text in the remarks shows that the column is used.
  sql("UPDATE marc SET m_isbn = '" + isbn + "' WHERE marc_rec_no = '" + no + "'");
  const QString x240(240, u'x');
  struct Case {
    const char *prop;
    QString remark;  // null: NULL
    QString expected;
  };
  // A null, empty or all-blank remark is replaced by the ISBN alone; otherwise the ISBN follows
  // after one blank. Trailing blanks are kept, so P5 ends up with three. P6 reaches 254 bytes, and
  // another two-byte character would make 256, over the limit of 255.
  const Case cases[] = {
      {"P1", QString(), isbn},
      {"P2", QStringLiteral(""), isbn},
      {"P3", QStringLiteral("   "), isbn},
      {"P4", u8("旧说明"), u8("旧说明 ") + isbn},
      {"P5", u8("说明  "), u8("说明   ") + isbn},
      // 240 + 1 + 13 bytes: the next character would need two more.
      {"P6", x240, x240 + u8(" 7-5013-0001-1")},
  };
  for (const Case &c : cases)
    copy(no, QLatin1String(c.prop), "41", "01001", c.remark.isNull() ? QString() : c.remark);
  frmMarcBrowse *w = openIt();
  ASSERT_TRUE(w);
  grant({"2003", "2008"});
  setOff("", "", 1, 0);
  answer({orvelt::AnswerOk});
  w->subWithdrawRecord();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.prop);
    EXPECT_EQ(cells(QStringLiteral("SELECT remark FROM indi_acct WHERE prop_no = '%1'")
                        .arg(QLatin1String(c.prop))),
              QStringList{c.expected});
  }
  EXPECT_EQ(logRows("20005"), QStringList{no + u8("|下架|保留ISBN号到复本说明字段")});
}

TEST_P(Withdraw, BlankingLeavesTheEmptyRecordInTheDatabaseAndTheWindow) {
  // Gives the record a second data row, so that blanking has a continuation row to remove as well
  // as row 0 to rewrite.
  sql("INSERT INTO marc_data (marc_rec_no, data_serial, marc01) VALUES ('" + no + "', 1, 'x')");
  // Without index rows beforehand, the zero count after the withdrawal would prove nothing.
  ASSERT_GT(count("SELECT count(*) FROM marc_idx WHERE marc_rec_no = '" + no + "'"), 0);
  frmMarcBrowse *w = openIt();
  ASSERT_TRUE(w);
  const QStringList rowBefore = listRow(w, 1);
  ASSERT_FALSE(rowBefore[4].isEmpty());
  grant({"2003"});
  setOff("", "", 0, 1);
  answer({orvelt::AnswerOk});
  w->subWithdrawRecord();

  EXPECT_EQ(
      cells("SELECT data_serial, marc01, marc02, marc03 FROM marc_data WHERE marc_rec_no = '" + no +
            "'"),
      QStringList{"0|" + rw::strEmptyMarcIso2709() + "|~|~"});
  // 24 for the leader, 12 for the one directory entry, 1 ending the directory, 16 for the 005 data
  // and 2 closing the field and the record make 55.
  EXPECT_EQ(rw::strEmptyMarcIso2709().size(), 55);
  EXPECT_EQ(count("SELECT count(*) FROM marc_idx WHERE marc_rec_no = '" + no + "'"), 0);
  EXPECT_EQ(cells("SELECT m_title, m_author, m_publisher, m_pub_year, m_isbn, opac_flag FROM marc "
                  "WHERE marc_rec_no = '" +
                  no + "'"),
            QStringList{"~|~|~|~|~|0"});
  EXPECT_EQ(logRows("20005"), QStringList{no + u8("|下架|替换为空MARC")});
  // Read back, it is the empty record.
  int result = -1;
  typMarcRecord back = GetMarcFromDB(no, &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(back.strLeader, rw::kEmptyMarcLeader);
  ASSERT_EQ(back.intFieldCount, 1);
  EXPECT_EQ(back.arrDir[0].strTag, "005");
  EXPECT_EQ(back.strData, QString::fromLatin1(rw::kEmptyMarc005) + QChar(0x1E) + QChar(0x1D));

  // The window: the leader and 005 rows, the list row without title to year.
  const typMarcRecord &e = w->m_arrMarc[0];
  EXPECT_EQ(grid(w), (QStringList{strFieldName("hdr", e) + "||" + "|" + rw::kEmptyMarcLeader,
                                  strFieldName("005", e) + "|005||" + rw::kEmptyMarc005}));
  EXPECT_EQ(listRow(w, 1),
            (QStringList{no, rowBefore[1], rowBefore[2], rowBefore[3], "", "", "", "", ""}));
  EXPECT_EQ(e.strLeader, rw::kEmptyMarcLeader);
  EXPECT_EQ(e.intFieldCount, 1);
  EXPECT_EQ(e.strData, back.strData);
  EXPECT_EQ(e.strMarcNo, no);
  EXPECT_EQ(e.strOpacFlag, "0");
  EXPECT_EQ(w->m_typCurMarc.strData, back.strData);
  EXPECT_FALSE(w->txtMarcInfo->text().isEmpty());
  // Written again from the window's summary, the row stays empty.
  w->subRefreshListRow(1, 0);
  EXPECT_EQ(listRow(w, 1).mid(4), (QStringList{"", "", "", "", ""}));
}

TEST_P(Withdraw, ADatabaseWithoutSummaryColumnsWithdrawsWithTheRecordsIsbn) {
  for (const char *c : {"m_call_no", "m_title", "m_author", "m_publisher", "m_pub_year", "m_isbn"})
    sql(QStringLiteral("ALTER TABLE marc DROP COLUMN %1").arg(QLatin1String(c)));
  // Has to agree with the dropped columns before the window opens and reads the record.
  g_blnMarcSummaryCols = false;
  copy(no, "P1", "41", "01001", u8("说明"));
  frmMarcBrowse *w = openIt();
  ASSERT_TRUE(w);
  grant({"2003", "2008"});
  // Both parts are on because they depend on order: the ISBN must reach the remark although the
  // data holding it is replaced in the same run.
  setOff("", "", 1, 1);
  answer({orvelt::AnswerOk});
  w->subWithdrawRecord();
  EXPECT_EQ(cells("SELECT remark FROM indi_acct"), QStringList{u8("说明 7-5013-0001-1")});
  EXPECT_EQ(cells("SELECT opac_flag FROM marc WHERE marc_rec_no = '" + no + "'"), QStringList{"0"});
  EXPECT_EQ(logRows("20005").size(), 1);
  EXPECT_EQ(w->editGrid().rows(), 3);
}

TEST_P(Withdraw, AFailureAtAnyStatementChangesNothing) {
  // Row 0 is updated in place, so without this second row the DELETE on marc_data would have
  // nothing to fail on.
  sql("INSERT INTO marc_data (marc_rec_no, data_serial, marc01) VALUES ('" + no + "', 1, 'x')");
  copy(no, "P1", "41");
  copy(no, "P2", "15");
  struct Case {
    const char *event, *table, *when;
  };
  // In the order the withdrawal writes them.
  const Case cases[] = {
      {"UPDATE", "indi_acct", "NEW.dis_location = 'TS'"},
      {"UPDATE", "item", "NEW.location = 'TS'"},
      {"UPDATE", "indi_acct", "NEW.book_stat_code = '44'"},
      {"UPDATE", "item", "NEW.book_stat_code = '44'"},
      {"UPDATE", "indi_acct", "NEW.remark IS NOT NULL"},
      {"DELETE", "marc_idx", ""},
      {"DELETE", "marc_data", ""},
      {"UPDATE", "marc_data", ""},
      {"UPDATE", "marc", ""},
      {"INSERT", "log_detl", ""},
  };
  frmMarcBrowse *w = openIt();
  ASSERT_TRUE(w);
  grant({"2003", "2008"});
  setOff("TS", "44", 1, 1);
  const QStringList shown = grid(w);
  const QStringList row = listRow(w, 1);
  const QString data = w->m_arrMarc[0].strData;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.event << " " << c.table << " " << c.when);
    const QStringList before = snapshot();
    fault(QLatin1String(c.event), QLatin1String(c.table), QLatin1String(c.when));
    ScriptedPrompter::instance().clear();
    answer({orvelt::AnswerOk});
    w->subWithdrawRecord();
    // Lifted before the checks, since a failed ASSERT below leaves the test at once and would skip
    // it.
    clearFault();
    EXPECT_EQ(snapshot(), before);
    // The confirmation and then the error. This is an ASSERT because the next line reads the
    // second prompt.
    ASSERT_EQ(asked().size(), 2);
    EXPECT_EQ(ScriptedPrompter::instance().asked[1].request.type, u'E');
    EXPECT_EQ(grid(w), shown);
    EXPECT_EQ(listRow(w, 1), row);
    EXPECT_EQ(w->m_arrMarc[0].strData, data);
    // The window's record may take the new flag only once the database has accepted everything.
    EXPECT_NE(w->m_arrMarc[0].strOpacFlag, "0");
  }
}

TEST_P(Withdraw, ARecordNoLongerStoredIsNotWithdrawnNorLogged) {
  frmMarcBrowse *w = openIt();
  ASSERT_TRUE(w);
  // Deletes the record behind the open window, which still holds it in memory, so the withdrawal
  // finds no row to update.
  ASSERT_EQ(LIB_DB_CallProc("BM_DeleteWholeMarc " + strSqlQuote(no)), 0);
  grant({"2003"});
  const QStringList before = snapshot();
  ScriptedPrompter::instance().clear();
  answer({orvelt::AnswerOk});
  w->subWithdrawRecord();
  EXPECT_EQ(snapshot(), before);
  ASSERT_EQ(asked().size(), 2);
  EXPECT_TRUE(asked()[1].contains(no)) << asked()[1].toStdString();
  EXPECT_NE(w->m_arrMarc[0].strOpacFlag, "0");
}

// Runs each test above once per database, with the backend in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, Withdraw, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
