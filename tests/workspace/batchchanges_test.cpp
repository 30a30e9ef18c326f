// The batch changes of a work space's records on SQLite and PostgreSQL,
// checked against the rows: the head columns in one statement, the field
// and subfield deletions and the replacement record by record (Cancel, a
// record gone, a save refused), the withdrawal's set-based statements, and
// the location check of the work space's copies.

#include "workspacetest.h"

#include "common/environment.h"
#include "common/locations.h"
#include "marc/marcedit.h"
#include "marc/marcload.h"
#include "marc/withdrawal.h"
#include "platform/gbk.h"

#include <QDate>
#include <QFile>
#include "workspace/core/batchchanges.h"
#include "workspace/core/batchjob.h"

using namespace wstest;
namespace ws = orvelt::workspace;

namespace {

// The runner's host without windows: Cancel pressed after `cancelAfter`
// records, and what the runner told it.
class TestHost final : public ws::BatchHost {
 public:
  // A negative value never cancels, because cancelled() tests the sign before it compares.
  int cancelAfter = -1;
  // begun starts at -1 so a test can tell a job that never opened from one opened with a total of
  // 0. ended and pauses count calls, while lastDone and lastSaved keep what the latest progress()
  // call reported.
  int begun = -1, ended = 0, pauses = 0, lastDone = 0, lastSaved = 0;
  std::function<void(int)> beforeRecord;  // record index, from 0
  void begin(int total) override { begun = total; }
  // The hook gets the count before it goes up, so the first record is 0 and a test can act on
  // record i before the runner loads it. cancelled() then already counts that record: with
  // cancelAfter 5 it turns true from the fifth pause on.
  void events() override {
    if (beforeRecord) beforeRecord(pauses);
    ++pauses;
  }
  bool cancelled() override { return cancelAfter >= 0 && pauses >= cancelAfter; }
  void progress(int done, int, int saved) override {
    lastDone = done;
    lastSaved = saved;
  }
  void end() override { ++ended; }
};

// Fixture with two work spaces. Tests fill 批量 and act on it, and put records in 别的 to show that a
// change stays within its own work space.
class Batch : public WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the flag has to be looked
    // at here before the database is used.
    if (HasFatalFailure()) return;
    workSpace(u8("批量"), kA, 1, "1");
    workSpace(u8("别的"), kA, 1, "1");
  }
  void TearDown() override {
    // The injected fault goes first so that it can't refuse anything the base class does. The
    // location list is a global and would otherwise carry a restriction into the next test.
    clearFault();
    g_arrUserLocation = {};
    WorkSpaceTest::TearDown();
  }
  // A record of the fields, stored and made a member of 批量.
  QString member(const marctest::Fields &fields, const QString &cataNo = u8("批量")) {
    // The type C, document type 01 and use flag 3 set here are also the values the head column
    // test puts back before each of its cases.
    typMarcRecord r = marctest::record(fields, 0, "C");
    r.strDocType = QStringLiteral("01");
    r.strUseFlag = QStringLiteral("3");
    // Not an ASSERT, since a fatal assertion can't be used in a function that returns a value. A
    // refused save shows up as a failure here and the test goes on.
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
    sql(QStringLiteral("INSERT INTO workspace_detl (cata_no, marc_rec_no) VALUES (%1, %2)")
            .arg(strSqlQuote(cataNo), strSqlQuote(r.strMarcNo)));
    return r.strMarcNo;
  }
  // Ten members, each with a title of its own.
  QStringList tenMembers() {
    // Each record has exactly one 856, so deleting 856 changes all ten and the number of 856
    // fields left tells whether a given record was saved.
    QStringList nos;
    for (int i = 1; i <= 10; ++i)
      nos << member({{"200", "1 $at" + QString::number(i) + "$eone$etwo"}, {"856", "  $ax"}});
    return nos;
  }
  // The fields of the tag as stored: indicators and data, "$" the delimiter.
  static QStringList stored(const QString &no, const QString &tag) {
    // Starts at -1 so that a load that sets nothing fails the check below.
    int loaded = -1;
    const typMarcRecord r = GetMarcFromDB(no, &loaded);
    EXPECT_EQ(loaded, 0) << no.toStdString();
    QStringList out;
    for (int i = 0; i < r.intFieldCount; ++i) {
      // A repeated tag gives one entry per occurrence in directory order, and a missing tag gives
      // an empty list. That is why tests can use size() as the number of fields stored.
      if (r.arrDir[i].strTag != tag) continue;
      qsizetype start = 0, length = 0;
      EXPECT_TRUE(blnMarcFieldSpan(r, i, &start, &length));
      QString t = r.strData.mid(start, length);
      // Delimiters become "$" and the field end is dropped, so expected values can be written as
      // plain text such as "1 $aT$etwo".
      t.replace(QChar(MarcSubfieldDelim), u'$');
      t.remove(QChar(MarcFieldEnd));
      out << t;
    }
    return out;
  }
  static QString cataOper(const QString &no) {
    return cells("SELECT cata_oper FROM marc WHERE marc_rec_no = '" + no + "'").value(0);
  }
  // Runs a job with no name. With saveUnchanged false, a record is saved only if the change
  // returns true; with true, every record is saved whatever the change returns.
  static ws::BatchResult run(const QStringList &nos, std::function<bool(typMarcRecord &)> change,
                             bool saveUnchanged, TestHost &host) {
    ws::BatchJob job;
    job.title = QStringLiteral("job");
    job.change = std::move(change);
    job.saveUnchanged = saveUnchanged;
    return ws::runBatchJob(nos, job, host);
  }
  // Turns location rights on and leaves the worker one location, 01001. The parameters are loaded
  // again because changing the row in the table doesn't change the values already read into
  // memory.
  void restrictLocations() {
    sql("UPDATE sys_comm_para SET sys_para_value = '1' WHERE sys_para_code = '47'");
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    // A select result built by hand: one field and one row, so the counts must agree with the
    // single cell put in arrCell.
    typSelectResult mine;
    mine.intFieldCount = 1;
    mine.lngRecordCount = 1;
    mine.arrCell = {{QStringLiteral("location"), DbTypeText, QStringLiteral("01001")}};
    g_arrUserLocation = mine;
  }
};

TEST_P(Batch, TheMarcInformationChangesTheMembersOnlyAndIsLoggedOnce) {
  const QString a = member({{"200", "1 $aA"}});
  const QString b = member({{"200", "1 $aB"}});
  const QString other = member({{"200", "1 $aC"}}, u8("别的"));
  sql("UPDATE marc SET opac_flag = '1'");
  auto heads = [] {
    return cells("SELECT marc_rec_no, marc_type, doc_type_code, marc_use_flag, opac_flag FROM "
                 "marc ORDER BY marc_rec_no");
  };
  const QStringList before = heads();
  // The text is read by position: character 1 is the type, 2 and 3 the document type, 4 the use
  // flag, 5 the OPAC flag. Blanks keep the column, so " 02 0" changes the document type to 02 and
  // the OPAC flag to 0.
  struct Case {
    const char *text;
    const char *type, *doc, *use, *opac;  // null: kept
    int result;
  };
  // A text of five blanks and an empty text both come back as 1, meaning there was nothing to
  // change, and neither adds a log row.
  const Case cases[] = {
      {"     ", nullptr, nullptr, nullptr, nullptr, 1},
      {"", nullptr, nullptr, nullptr, nullptr, 1},
      {"   4 ", nullptr, nullptr, "4", nullptr, 0},
      {"c    ", "c", nullptr, nullptr, nullptr, 0},
      {" 02 0", nullptr, "02", nullptr, "0", 0},
  };
  int logs = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Every case starts from the same head, so a column the case keeps must read C, 01, 3 or 1
    // whatever the case before it wrote.
    sql("UPDATE marc SET marc_type = 'C', doc_type_code = '01', marc_use_flag = '3', opac_flag "
        "= '1'");
    EXPECT_EQ(ws::intChangeWorkSpaceMarcInfo(u8("批量"), ws::marcInfoChangeOf(QString::fromLatin1(c.text))),
              c.result);
    if (c.result == 0) ++logs;
    for (const QString &no : {a, b}) {
      EXPECT_EQ(cells("SELECT marc_type, doc_type_code, marc_use_flag, opac_flag FROM marc "
                      "WHERE marc_rec_no = '" + no + "'"),
                QStringList{QStringLiteral("%1|%2|%3|%4")
                                .arg(c.type ? c.type : "C", c.doc ? c.doc : "01",
                                     c.use ? c.use : "3", c.opac ? c.opac : "1")});
    }
    EXPECT_EQ(cells("SELECT marc_type, marc_use_flag FROM marc WHERE marc_rec_no = '" + other + "'"),
              QStringList{"C|3"});
    // Two members change in each successful case, yet the log grows by one row: the change is
    // logged per run, not per record.
    EXPECT_EQ(logRows("20020").size(), logs);
  }
  EXPECT_EQ(cells("SELECT data1, data2 FROM log_detl WHERE log_type = '20020'").value(0),
            u8("工作区|批量"));
  // A failing statement changes nothing and logs nothing.
  sql("UPDATE marc SET marc_use_flag = '3'");
  // The use flag was just put back to 3, so a row reading 4 after the refused update could only
  // come from a change that was half kept.
  fault("UPDATE", "marc");
  EXPECT_EQ(ws::intChangeWorkSpaceMarcInfo(u8("批量"), ws::marcInfoChangeOf("   4 ")), -1);
  LIB_DB_ClearError();
  clearFault();
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_use_flag = '4'"), 0);
  EXPECT_EQ(logRows("20020").size(), logs);
  // Guards against a test that compares nothing: the last case left the members with document type
  // 02 and OPAC flag 0, so the heads must differ from those at the start.
  EXPECT_NE(heads(), before);
}

// Checks both directions: an empty change becomes five blanks, u1130 splits into u, 11, 3 and 0,
// and a text cut short at three characters is taken as no change instead of being read in part.
TEST_P(Batch, TheChangeTextIsFiveCharacters) {
  ws::MarcInfoChange c;
  EXPECT_EQ(ws::strMarcInfoChangeText(c), "     ");
  c.useFlag = "4";
  EXPECT_EQ(ws::strMarcInfoChangeText(c), "   4 ");
  c = {"u", "11", "3", "0"};
  EXPECT_EQ(ws::strMarcInfoChangeText(c), "u1130");
  const ws::MarcInfoChange back = ws::marcInfoChangeOf("u1130");
  EXPECT_EQ(back.marcType + back.docType + back.useFlag + back.opacFlag, "u1130");
  EXPECT_TRUE(ws::marcInfoChangeOf("u11").isEmpty());
}

// The deletions as the window runs them: only a record the change touches
// is saved and stamped; "200" is subfield 0 of field 200; one or two
// characters match nothing.
TEST_P(Batch, FieldAndSubfieldDeletionSaveOnlyTheRecordsTheyChange) {
  // Holds two $e and a $0 in one 200, and 856 three times, so the cases can tell the first match
  // from every match.
  const QString three = member({{"200", "1 $aT$eone$etwo$0z"},
                                {"856", "  $a1"},
                                {"856", "  $a2"},
                                {"856", "  $a3"}});
  const QString none = member({{"200", "1 $aU"}});
  struct Case {
    const char *what;
    std::function<bool(typMarcRecord &)> change;
    int saved;
    const char *three200;
    int three856;
  };
  // The cases build on one another because the record is not restored between them. After the
  // first $e goes, the 200 reads $aT$etwo$0z; "200" then takes off $0z and leaves $aT$etwo for the
  // rest. The first case already removed every 856, so the count stays 0.
  const Case cases[] = {
      {"every 856", [](typMarcRecord &m) { return ws::blnDeleteFieldsOf(m, "856"); }, 1,
       "1 $aT$eone$etwo$0z", 0},
      {"the first 200e", [](typMarcRecord &m) { return ws::blnDeleteSubFieldsOf(m, "200e"); }, 1,
       "1 $aT$etwo$0z", 0},
      {"200 is 200$0", [](typMarcRecord &m) { return ws::blnDeleteSubFieldsOf(m, "200"); }, 1,
       "1 $aT$etwo", 0},
      {"two characters match nothing",
       [](typMarcRecord &m) { return ws::blnDeleteSubFieldsOf(m, "20"); }, 0, "1 $aT$etwo", 0},
      {"one character matches nothing",
       [](typMarcRecord &m) { return ws::blnDeleteSubFieldsOf(m, "2"); }, 0, "1 $aT$etwo", 0},
      {"a control field holds no subfields",
       [](typMarcRecord &m) { return ws::blnDeleteSubFieldsOf(m, "001a"); }, 0, "1 $aT$etwo", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // X marks the records before the run. A save stamps the worker's number over it, so a record
    // that still reads X was not saved.
    sql("UPDATE marc SET cata_oper = 'X'");
    // Taken after the X is written, so the comparison below covers the whole rows of both tables,
    // stamp included.
    const QStringList noneBefore =
        cells("SELECT * FROM marc_data WHERE marc_rec_no = '" + none + "'") +
        cells("SELECT * FROM marc WHERE marc_rec_no = '" + none + "'");
    TestHost host;
    const ws::BatchResult r = run({three, none}, c.change, false, host);
    EXPECT_EQ(r.saved, c.saved);
    EXPECT_EQ(r.unchanged, 2 - c.saved);
    EXPECT_EQ(host.begun, 2);
    EXPECT_EQ(host.ended, 1);
    // Both records count as done even when neither was saved.
    EXPECT_EQ(host.lastDone, 2);
    EXPECT_EQ(stored(three, "200"), QStringList{c.three200});
    EXPECT_EQ(stored(three, "856").size(), c.three856);
    EXPECT_EQ(cataOper(three), c.saved ? kA : QStringLiteral("X"));
    // The record without the tag is neither saved nor stamped.
    EXPECT_EQ(cells("SELECT * FROM marc_data WHERE marc_rec_no = '" + none + "'") +
                  cells("SELECT * FROM marc WHERE marc_rec_no = '" + none + "'"),
              noneBefore);
  }
  // The runner that saves every record (the bench's) still stamps each one.
  sql("UPDATE marc SET cata_oper = 'X'");
  TestHost host;
  // No 856 is left in either record by now, so the change returns false for both and the two saves
  // come from saveUnchanged alone.
  const ws::BatchResult r =
      run({three, none}, [](typMarcRecord &m) { return ws::blnDeleteFieldsOf(m, "856"); }, true,
          host);
  EXPECT_EQ(r.saved, 2);
  EXPECT_EQ(cataOper(none), kA);
}

// Every job closes with one message of how far it got: changed, left alone
// and refused, finished or stopped, and the same line in the daily log.
TEST_P(Batch, EveryJobClosesWithWhatItChangedLeftAloneAndRefused) {
  const QString logPath = varGetSysValue(15).toString() +
                          QDate::currentDate().toString("yyyy-MM-dd") + "_Log.log";
  // The log is decoded from GBK before it is searched. A file that can't be opened gives an empty
  // text, which fails the contains() check.
  auto logText = [&] {
    QFile f(logPath);
    return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
  };
  struct Case {
    const char *what;
    int cancelAfter;
    int failAt;  // record whose save fails, -1 none
    const char *icon;
    const char *text;
  };
  // Two of the ten records lack the 856. Finished: 8 changed, 2 not. Stopped after five: records 0
  // to 4 include both of those, so 3 are changed, and the 7 unchanged are those 2 plus the 5 never
  // reached. Refused: record 6 has the field, so 7 are changed, 2 not and 1 failed.
  const Case cases[] = {
      {"finished", -1, -1, "I",
       "MARC字段删除已完成，共 10 条记录：已修改 8 条，未改动 2 条，未能修改 0 条。"},
      {"stopped after the fifth", 5, -1, "W",
       "MARC字段删除已停止，共 10 条记录，处理了 5 条：已修改 3 条，未改动 7 条（其中 5 条因停止未处理），"
       "未能修改 0 条。"},
      {"a save refused", -1, 6, "E",
       "MARC字段删除已完成，共 10 条记录：已修改 7 条，未改动 2 条，未能修改 1 条。"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Ten records of their own, two of them without the field the job deletes.
    const QStringList nos = tenMembers();
    // The field is taken out and saved before the job, so the job itself finds nothing to delete
    // in these two. Both lie before the fifth record, which the stopped case counts on.
    for (const QString &no : {nos[1], nos[2]}) {
      int loaded = -1;
      typMarcRecord m = GetMarcFromDB(no, &loaded);
      ASSERT_EQ(loaded, 0);
      ASSERT_TRUE(ws::blnDeleteFieldsOf(m, "856"));
      ASSERT_EQ(intSaveMarc(m, 0), 0);
    }
    // Messages pile up in the prompter over the cases, so it is emptied to let the size check
    // below count this job's message only.
    ScriptedPrompter::instance().asked.clear();
    if (c.failAt >= 0) fault("INSERT", "marc_data", "NEW.marc_rec_no = '" + nos[c.failAt] + "'");
    TestHost host;
    host.cancelAfter = c.cancelAfter;
    // Built here and not through run(), which sets no name: the name opens the closing message.
    // saveUnchanged stays unset, as the two records counted as unchanged need it to be off.
    ws::BatchJob job;
    job.title = QStringLiteral("job");
    job.name = u8("MARC字段删除");
    job.change = [](typMarcRecord &m) { return ws::blnDeleteFieldsOf(m, "856"); };
    ws::runBatchJob(nos, job, host);
    clearFault();
    const auto &asked = ScriptedPrompter::instance().asked;
    ASSERT_EQ(asked.size(), 1) << shownTexts().join('|').toStdString();
    EXPECT_EQ(QString(asked[0].request.type), QString::fromLatin1(c.icon));
    // Only the start is compared, because after a refused save the message goes on to name the
    // record.
    EXPECT_TRUE(asked[0].request.text.startsWith(u8(c.text))) << asked[0].request.text.toStdString();
    if (c.failAt >= 0) {
      EXPECT_TRUE(asked[0].request.text.contains(nos[c.failAt]));
    }
    EXPECT_TRUE(logText().contains(u8(c.text))) << logText().right(400).toStdString();
  }
}

TEST_P(Batch, CancelDuringTheFifthRecordKeepsFiveAndLeavesTheRest) {
  const QStringList nos = tenMembers();
  // Reads both tables in a fixed order, so two snapshots differ only if a row does.
  auto rowsOf = [](const QStringList &some) {
    return cells("SELECT * FROM marc_data WHERE marc_rec_no IN ('" + some.join("','") +
                 "') ORDER BY marc_rec_no, data_serial") +
           cells("SELECT * FROM marc WHERE marc_rec_no IN ('" + some.join("','") +
                 "') ORDER BY marc_rec_no");
  };
  const QStringList untouched = rowsOf(nos.mid(5));
  TestHost host;
  // The fifth pause makes cancelled() true while the fifth record is being handled. That record is
  // still finished, so records 0 to 4 lose their 856 and 5 to 9 keep it.
  host.cancelAfter = 5;
  const ws::BatchResult r =
      run(nos, [](typMarcRecord &m) { return ws::blnDeleteFieldsOf(m, "856"); }, true, host);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.saved, 5);
  EXPECT_EQ(host.ended, 1);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(stored(nos[i], "856").size(), i < 5 ? 0 : 1) << i;
  // The untouched records' rows are as they were.
  EXPECT_EQ(untouched, rowsOf(nos.mid(5)));
}

TEST_P(Batch, ARecordGoneMeanwhileIsSkippedAndAFailedSaveIsNamedOnce) {
  const QStringList nos = tenMembers();
  const qint64 records = count("SELECT count(*) FROM marc");
  TestHost host;
  // The fourth record is deleted after the list was taken.
  host.beforeRecord = [&](int i) {
    // Runs in the pause before the fourth record is loaded, so the load finds no record and it
    // ends up in skipped, not in failed.
    if (i == 3) {
      DbStatement st = DbStatement::call(QStringLiteral("BM_DeleteWholeMarc"));
      st.text(nos[3]);
      ASSERT_EQ(LIB_DB_Run(st), 0);
    }
  };
  // The seventh record's save fails.
  fault("INSERT", "marc_data", "NEW.marc_rec_no = '" + nos[6] + "'");
  // Ten records less one skipped and one failed gives the 8 saves expected below, from the result
  // and from the last progress call alike.
  const ws::BatchResult r =
      run(nos, [](typMarcRecord &m) { return ws::blnDeleteFieldsOf(m, "856"); }, true, host);
  clearFault();
  EXPECT_EQ(r.skipped, QStringList{nos[3]});
  EXPECT_EQ(r.failed, QStringList{nos[6]});
  EXPECT_EQ(r.saved, 8);
  EXPECT_EQ(host.lastSaved, 8);
  EXPECT_EQ(count("SELECT count(*) FROM marc"), records - 1);
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = '" + nos[3] + "'"), 0);
  // The failed one is whole as it was, the others changed.
  EXPECT_EQ(stored(nos[6], "856").size(), 1);
  // The record right after the failed one is changed, which shows that a failed save doesn't stop
  // the run.
  EXPECT_EQ(stored(nos[7], "856").size(), 0);
  // One box at the end names both.
  const QStringList shown = shownTexts();
  ASSERT_EQ(shown.size(), 1) << shown.join(u'/').toStdString();
  EXPECT_TRUE(shown[0].contains(nos[6])) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains(nos[3])) << shown[0].toStdString();
}

// A record gone between its load and its save (here by the change itself,
// inside the record's transaction) fails its save whole: the rows that
// waited with it (PostgreSQL) are run again to meet the missing head, the
// failure is named once, and the record's transaction is undone.
TEST_P(Batch, ARecordGoneBeforeItsSaveFailsWholeAndIsNamed) {
  const QStringList nos = tenMembers().mid(0, 3);
  TestHost host;
  const ws::BatchResult r = run(nos, [&](typMarcRecord &m) {
    // The deletion comes after the load, so the copy in memory still has its 856 and the change
    // returns true. The save is therefore tried against a head row that is gone.
    if (m.strMarcNo == nos[1]) {
      DbStatement st = DbStatement::call(QStringLiteral("BM_DeleteWholeMarc"));
      st.text(nos[1]);
      EXPECT_EQ(LIB_DB_Run(st), 0);
    }
    return ws::blnDeleteFieldsOf(m, "856");
  }, true, host);
  EXPECT_EQ(r.failed, QStringList{nos[1]});
  EXPECT_EQ(r.saved, 2);
  EXPECT_EQ(stored(nos[0], "856").size(), 0);
  // The record is back with its field: undoing the transaction takes back the deletion made inside
  // it as well.
  EXPECT_EQ(stored(nos[1], "856").size(), 1);
  EXPECT_EQ(stored(nos[2], "856").size(), 0);
  const QStringList shown = shownTexts();
  ASSERT_EQ(shown.size(), 1) << shown.join(u'/').toStdString();
  EXPECT_TRUE(shown[0].contains(nos[1])) << shown[0].toStdString();
}

// The change returns true and saveUnchanged is on, so any record handled would be saved. begun
// stays -1 because begin() is never called for an empty list.
TEST_P(Batch, AnEmptyListOpensNothing) {
  TestHost host;
  const ws::BatchResult r = run({}, [](typMarcRecord &) { return true; }, true, host);
  EXPECT_EQ(host.begun, -1);
  EXPECT_EQ(host.ended, 0);
  EXPECT_EQ(r.saved, 0);
}

TEST_P(Batch, TheReplacementChangesEachOccurrenceAndSavesOnlyChangedRecords) {
  struct Case {
    const char *field;
    const char *spec, *source, *target;
    bool whole;
    const char *expected;
  };
  // With whole set, each $a takes the new text up to the first empty one: in $aone$a$atwo only
  // "one" becomes Z, and the empty $a and "two" stay. An empty target leaves the subfield in place
  // without data. Without whole, parts are matched by case and from the left without overlap, so
  // AAA with AA to B gives BA.
  const Case cases[] = {
      {"1 $aone$bkeep$atwo", "200a", "", "Z", true, "1 $aZ$bkeep$aZ"},
      {"1 $aABCyABC", "200a", "ABC", "X", false, "1 $aXyX"},
      {"1 $aabc", "200a", "ABC", "X", false, "1 $aabc"},
      {"1 $aABC1$aABC2", "200a", "ABC", "D", false, "1 $aD1$aD2"},
      {"1 $aone$a$atwo", "200a", "", "Z", true, "1 $aZ$a$atwo"},
      {"1 $aone$btwo", "200a", "", "", true, "1 $a$btwo"},
      {"1 $bnone", "200a", "", "Z", true, "1 $bnone"},
      {"1 $aAAA", "200a", "AA", "B", false, "1 $aBA"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    const QString no = member({{"200", QString::fromLatin1(c.field)}});
    sql("UPDATE marc SET cata_oper = 'X' WHERE marc_rec_no = '" + no + "'");
    const ws::SubFieldReplacement in{c.spec, c.source, c.target, c.whole};
    TestHost host;
    // The function returns how many replacements it made; more than 0 is what tells the runner to
    // save.
    const ws::BatchResult r = run({no}, [&](typMarcRecord &m) {
      return ws::intReplaceSubFieldIn(m, in) > 0;
    }, false, host);
    EXPECT_EQ(stored(no, "200"), QStringList{QString::fromLatin1(c.expected)});
    // Wrapped in QByteArray so that the texts are compared and not the addresses of the two
    // literals.
    const bool changed = QByteArray(c.field) != QByteArray(c.expected);
    EXPECT_EQ(r.saved, changed ? 1 : 0);
    EXPECT_EQ(cataOper(no), changed ? kA : QStringLiteral("X"));
  }
  // A refused save is not counted.
  const QString refused = member({{"200", "1 $aABC"}});
  // Without a condition the fault refuses every insert into marc_data, so it is set only after
  // member() has stored the record.
  fault("INSERT", "marc_data");
  TestHost host;
  const ws::SubFieldReplacement in{"200a", "ABC", "X", false};
  const ws::BatchResult r = run({refused}, [&](typMarcRecord &m) {
    return ws::intReplaceSubFieldIn(m, in) > 0;
  }, false, host);
  clearFault();
  EXPECT_EQ(r.saved, 0);
  EXPECT_EQ(host.lastSaved, 0);
  EXPECT_EQ(stored(refused, "200"), QStringList{"1 $aABC"});
}

TEST_P(Batch, TheReplacementInputsAreCheckedInOrder) {
  struct Case {
    const char *spec, *source;
    bool whole;
    const char *problem;
  };
  // An empty specification or source is reported before the form of the specification is looked
  // at. An empty source passes only with whole set, as there is then no text to search for. An
  // empty problem means the input is accepted.
  const Case cases[] = {
      {"", "x", false, "子字段，原内容不能为空。"},
      {"", "", true, "子字段，原内容不能为空。"},
      {"200a", "", false, "子字段，原内容不能为空。"},
      {"20a", "x", false, "子字段内容不正确。"},
      {"200a", "", true, ""},
      {"200a", "x", false, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ws::strReplacementProblem({c.spec, c.source, "", c.whole}), u8(c.problem))
        << c.spec;
}

TEST_P(Batch, TheMembersComeInRecordNumberOrder) {
  const QString a = member({{"200", "1 $aA"}});
  const QString b = member({{"200", "1 $aB"}});
  member({{"200", "1 $aC"}}, u8("别的"));
  QStringList nos;
  ASSERT_EQ(ws::intWorkSpaceMemberNos(u8("批量"), nos), 0);
  EXPECT_EQ(nos, (QStringList{a, b}));
}

// The texts sit around the 255 byte limit, where a Chinese character takes two bytes. 127 of them
// and an x make exactly 255, so the last one is dropped; after 254 letters the character would end
// at byte 256 and is dropped whole, leaving 254.
TEST_P(Batch, GbkCutOnTheServerIsTheClientsCut) {
  const QString han = u8("汉");
  const QString texts[] = {QString(),
                           QStringLiteral("short"),
                           QString(300, u'a'),
                           QString(127, han.at(0)) + u'x' + han,
                           QString(254, u'b') + han,
                           QString(200, u'c') + QString::fromUcs4(U"\U0001F600") + QString(60, u'd'),
                           QString(253, u'e') + u8("é汉")};
  for (const QString &t : texts) {
    orvelt::db::Rows rows;
    DbStatement st = DbStatement::sql(u"SELECT gbk_cut(");
    st.text(t).append(u", 255) FROM dual");
    typSelectResult r;
    ASSERT_EQ(LIB_DB_Select(st, r), 0) << g_strErrText.toStdString();
    EXPECT_EQ(r.text(0, 0), strCutGbkBytes(t, 255).trimmed()) << t.size();
  }
}

TEST_P(Batch, TheWithdrawalRunsOverTheMembersInOneTransaction) {
  const QString a = member({{"010", "  $a7-111-1"}, {"200", "1 $aA"}});
  const QString b = member({{"200", "1 $aB"}});
  const QString other = member({{"200", "1 $aC"}}, u8("别的"));
  // b's record has a second data row.
  sql("INSERT INTO marc_data (marc_rec_no, data_serial, marc01) VALUES ('" + b + "', 1, 'x')");
  const QString long254 = QString(127, u8("汉").at(0));  // 254 GBK bytes
  // The statuses are chosen to part the two outcomes: 38 and 11 are kept by the withdrawal, while
  // 3C, 41 and 17 become 42. The location changes for all five members' copies.
  copy(a, "P1", "38");
  copy(a, "P2", "11");
  copy(a, "P3", "3C");
  copy(a, "P4", "41", "01001", long254);
  copy(b, "P5", "17", "01001", "old");
  copy(other, "P6", "41");
  sql("UPDATE marc SET m_isbn = '7-111-1' WHERE marc_rec_no = '" + a + "'");
  sql("UPDATE marc SET m_isbn = NULL WHERE marc_rec_no = '" + b + "'");
  WithdrawSettings set;
  set.location = "99001";
  set.status = "42";
  set.isbn = true;
  set.blank = true;

  // A failing statement in the middle changes nothing.
  const QStringList before = snapshot();
  // The fault strikes the index deletion, one statement among several, so the equal snapshot shows
  // that the others were undone with it.
  fault("DELETE", "marc_idx");
  QString actions;
  EXPECT_EQ(ws::intWithdrawWorkSpace(u8("批量"), set, "2026-01-02", "03:04:05", &actions), -1);
  LIB_DB_ClearError();
  clearFault();
  EXPECT_EQ(snapshot(), before);

  ASSERT_EQ(ws::intWithdrawWorkSpace(u8("批量"), set, "2026-01-02", "03:04:05", &actions), 0);
  EXPECT_EQ(actions, u8("修改馆藏地,修改复本状态,保留ISBN号到复本说明字段,替换为空MARC"));
  // P5 keeps its plain remark because its record has no ISBN, and P6 belongs to the other work
  // space and stays as it was. P4's remark already fills 254 bytes, so the expected text comes
  // from strWithdrawRemark, which must keep within 255.
  EXPECT_EQ(cells("SELECT prop_no, dis_location, book_stat_code, remark FROM indi_acct ORDER BY "
                  "prop_no"),
            (QStringList{"P1|99001|38|7-111-1", "P2|99001|11|7-111-1", "P3|99001|42|7-111-1",
                         "P4|99001|42|" + strWithdrawRemark(long254, "7-111-1"),
                         "P5|99001|42|old", "P6|01001|41|~"}));
  EXPECT_LE(gbk::width(strWithdrawRemark(long254, "7-111-1")), 255);
  EXPECT_EQ(cells("SELECT prop_no, location, book_stat_code FROM item ORDER BY prop_no"),
            (QStringList{"P1|99001|38", "P2|99001|11", "P3|99001|42", "P4|99001|42",
                         "P5|99001|42", "P6|01001|41"}));
  // One row with serial 0 is left per record. The second data row given to b has to go, or its old
  // data would follow the empty record.
  EXPECT_EQ(cells("SELECT marc_rec_no, data_serial, marc01, marc02, marc03 FROM marc_data WHERE "
                  "marc_rec_no IN ('" + a + "', '" + b + "') ORDER BY marc_rec_no, data_serial"),
            (QStringList{a + "|0|" + strEmptyMarcIso2709() + "|~|~",
                         b + "|0|" + strEmptyMarcIso2709() + "|~|~"}));
  EXPECT_EQ(count("SELECT count(*) FROM marc_idx WHERE marc_rec_no IN ('" + a + "', '" + b + "')"),
            0);
  EXPECT_GT(count("SELECT count(*) FROM marc_idx WHERE marc_rec_no = '" + other + "'"), 0);
  // Putting in the empty record also clears the title and ISBN in the head, though the ISBN has
  // been copied to the remarks by then.
  EXPECT_EQ(cells("SELECT marc_rec_no, opac_flag, cata_oper, cata_date, m_title, m_isbn FROM marc "
                  "WHERE marc_rec_no IN ('" + a + "', '" + b + "') ORDER BY marc_rec_no"),
            (QStringList{a + "|0|" + kA + "|2026-01-02|~|~", b + "|0|" + kA + "|2026-01-02|~|~"}));
  EXPECT_EQ(logRows("20005"),
            (QStringList{a + u8("|下架|") + actions, b + u8("|下架|") + actions}));
  // DISTINCT folds the two log rows into one only if both carry the same work space, date, time
  // and worker.
  EXPECT_EQ(cells("SELECT DISTINCT data2, log_date, log_time, wkr_no FROM log_detl WHERE "
                  "log_type = '20005'"),
            QStringList{u8("工作区批量|2026-01-02|03:04:05|") + kA});
}

// With location rights, copies in a location that is not the worker's keep
// their location, status and remark and are listed by copy number; the
// records are withdrawn all the same, and the worker's own copies change.
TEST_P(Batch, AWithdrawalLeavesCopiesOutsideTheWorkersLocationsAsTheyAre) {
  const QString a = member({{"010", "  $a7-111-1"}, {"200", "1 $aA"}});
  const QString b = member({{"200", "1 $aB"}});
  copy(a, "P1", "41", "01001", "r1");
  copy(a, "P2", "41", "02001", "r2");
  copy(b, "P3", "3C", "02001");
  // A copy only in item, in the other location.
  sql("INSERT INTO item (prop_no, marc_rec_no, book_stat_code, location) VALUES ('P4', '" + b +
      "', '41', '02001')");
  sql("UPDATE marc SET m_isbn = '7-111-1' WHERE marc_rec_no = '" + a + "'");
  WithdrawSettings set;
  set.location = "99001";
  set.status = "42";
  set.isbn = true;
  set.blank = true;
  // From here only copies in 01001 are the worker's: P1 qualifies, while P2, P3 and P4 are in
  // 02001.
  restrictLocations();
  const QString others = "('P2', 'P3', 'P4')";
  const QStringList othersBefore =
      cells("SELECT * FROM indi_acct WHERE prop_no IN " + others + " ORDER BY prop_no") +
      cells("SELECT * FROM item WHERE prop_no IN " + others + " ORDER BY prop_no");
  QString actions;
  QList<ws::WithdrawnCopyLeft> left;
  ASSERT_EQ(ws::intWithdrawWorkSpace(u8("批量"), set, "2026-01-02", "03:04:05", &actions, &left),
            0)
      << g_strErrText.toStdString();
  // P4 is listed although it has a row in item only, so the list draws on both tables.
  EXPECT_EQ(left, (QList<ws::WithdrawnCopyLeft>{
                      {"P2", "02001"}, {"P3", "02001"}, {"P4", "02001"}}));
  EXPECT_EQ(cells("SELECT * FROM indi_acct WHERE prop_no IN " + others + " ORDER BY prop_no") +
                cells("SELECT * FROM item WHERE prop_no IN " + others + " ORDER BY prop_no"),
            othersBefore);
  EXPECT_EQ(cells("SELECT prop_no, dis_location, book_stat_code, remark FROM indi_acct WHERE "
                  "prop_no = 'P1'"),
            QStringList{"P1|99001|42|r1 7-111-1"});
  EXPECT_EQ(cells("SELECT prop_no, location, book_stat_code FROM item WHERE prop_no = 'P1'"),
            QStringList{"P1|99001|42"});
  // Record b is hidden even though none of its copies belongs to the worker: the rights limit the
  // copies, not the records.
  EXPECT_EQ(cells("SELECT opac_flag FROM marc WHERE marc_rec_no IN ('" + a + "', '" + b + "')"),
            (QStringList{"0", "0"}));
  EXPECT_EQ(logRows("20005").size(), 2);

  // A worker with no location at all changes no copy.
  sql("UPDATE indi_acct SET book_stat_code = '3C', dis_location = location");
  sql("UPDATE item SET book_stat_code = '3C'");
  // No rows while parameter 47 is still on means no location is allowed, which is not the same as
  // having no restriction.
  g_arrUserLocation.lngRecordCount = 0;
  g_arrUserLocation.arrCell = {{QStringLiteral("location"), DbTypeText}};
  const QStringList allBefore = cells("SELECT * FROM indi_acct ORDER BY prop_no") +
                                cells("SELECT * FROM item ORDER BY prop_no");
  ASSERT_EQ(ws::intWithdrawWorkSpace(u8("批量"), set, "2026-01-03", "03:04:05", &actions, &left),
            0);
  // All four copies, and not seven: the three listed by the call before don't remain in the list.
  EXPECT_EQ(left.size(), 4);
  EXPECT_EQ(cells("SELECT * FROM indi_acct ORDER BY prop_no") +
                cells("SELECT * FROM item ORDER BY prop_no"),
            allBefore);

  // Without location rights every copy changes and none is listed.
  sql("UPDATE sys_comm_para SET sys_para_value = '0' WHERE sys_para_code = '47'");
  // The worker's location list is still empty here, so it is the parameter alone that decides
  // whether the list is applied.
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  ASSERT_EQ(ws::intWithdrawWorkSpace(u8("批量"), set, "2026-01-04", "03:04:05", &actions, &left),
            0);
  EXPECT_TRUE(left.isEmpty());
  EXPECT_EQ(cells("SELECT DISTINCT book_stat_code FROM item"), QStringList{"42"});
}

TEST_P(Batch, AWithdrawalWithNothingSetHidesAndLogsOnly) {
  const QString a = member({{"200", "1 $aA"}});
  copy(a, "P1", "41");
  const QStringList copies = cells("SELECT * FROM indi_acct") + cells("SELECT * FROM item");
  // A value the call has to overwrite, so the empty text below shows that it was set.
  QString actions = "?";
  ASSERT_EQ(ws::intWithdrawWorkSpace(u8("批量"), WithdrawSettings{}, "2026-01-02", "03:04:05",
                                     &actions),
            0);
  EXPECT_EQ(actions, "");
  EXPECT_EQ(cells("SELECT * FROM indi_acct") + cells("SELECT * FROM item"), copies);
  EXPECT_EQ(cells("SELECT opac_flag FROM marc WHERE marc_rec_no = '" + a + "'"), QStringList{"0"});
  const QStringList logs = logRows("20005");
  ASSERT_EQ(logs.size(), 1);
  // An empty action text may be read back as empty or as ~, so both forms are accepted.
  EXPECT_TRUE(logs[0] == a + u8("|下架|") || logs[0] == a + u8("|下架|~")) << logs[0].toStdString();
}

TEST_P(Batch, TheLocationCheckLooksAtEveryCopyOfTheWorkSpace) {
  const QString a = member({{"200", "1 $aA"}});
  copy(a, "P1", "41", "01001");
  // Without parameter 47 nothing is asked.
  EXPECT_EQ(blnFitUserLocation_Workspace(u8("批量")), 1);
  restrictLocations();
  EXPECT_EQ(blnFitUserLocation_Workspace(u8("批量")), 1);
  // One copy outside the worker's locations is enough to refuse the work space, though P1 still
  // fits.
  copy(a, "P2", "41", "02001");
  EXPECT_EQ(blnFitUserLocation_Workspace(u8("批量")), 0);
  EXPECT_EQ(shownTexts(), QStringList{u8("没有相关馆藏地的操作权限")});
  ScriptedPrompter::instance().asked.clear();
  // Another work space's copies are not its business.
  EXPECT_EQ(blnFitUserLocation_Workspace(u8("别的")), 1);
  // A failing query refuses, whatever an earlier one found.
  sql("ALTER TABLE indi_acct RENAME TO indi_acct_away");
  // Scripts the reply to the error box that the failing query opens. The same work space passed a
  // moment ago, so the refusal comes from the query alone.
  answer({orvelt::AnswerOk});
  EXPECT_EQ(blnFitUserLocation_Workspace(u8("别的")), 0);
  sql("ALTER TABLE indi_acct_away RENAME TO indi_acct");
  EXPECT_EQ(shownTexts().size(), 1);
  // The one message shown is about the failed query and not about missing rights, so the two
  // refusals can be told apart.
  EXPECT_NE(shownTexts().value(0), u8("没有相关馆藏地的操作权限"));
}

INSTANTIATE_TEST_SUITE_P(Backends, Batch, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
