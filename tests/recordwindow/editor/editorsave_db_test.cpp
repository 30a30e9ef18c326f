// Saving the edited record in the record window, on SQLite and on
// PostgreSQL: the rights, level, location and status rules, the work and
// log, the publication year, the leader and 100, the check's results, a
// failure before the store in each step, audit-all, and the hand-back to
// the window that opened the editor.

#include "savefixture.h"

#include "common/windowglobals.h"
#include "marc/marcload.h"

using namespace savetest;

namespace {

// How the record reaches the editor. Catalogue, Pool and Authority are stored first and opened
// from what was stored. New is handed over whole and has no number until the save gives it one.
enum class Entry { Catalogue, Pool, New, Authority };
// A defect that caseFields puts into the otherwise ordinary fields, so that the record check has
// one thing to find.
enum class Fault { None, NoTitle, BadIsbn, UnknownLanguage };

// One row of the table: the setup, then what the save must do. The defaults describe another
// worker's catalogued record saved by a worker with the needed rights and level, so a row names
// just what differs. Designated initializers must follow the order of declaration, so moving a
// member here means reordering the rows that use it.
struct Case {
  const char *name;
  // The record.
  Entry entry = Entry::Catalogue;
  const char *status = "3";
  // Passed to store for Catalogue entries alone, as are cataOper and cataDate; the other entries
  // ignore all three.
  const char *level = "1";
  const char *cataOper = "0001";
  const char *cataDate = "2020-01-01";
  const char *year = "2001";
  int copies = 0;
  const char *copyLocation = "A01";
  bool callNo = true;
  Fault fault = Fault::None;
  // The worker and the save.
  QStringList rights = {"2001", "2003", "2004", "2006"};
  // Levels are compared as text, not as numbers: "10" against a record of level "2" is refused,
  // because "1" sorts before "2".
  const char *workerLevel = "2";
  bool onlyOwnLocations = false;
  // The mode given to MARC_EDIT_iSave: 0 is the ordinary save, 1 the audit, which stores status
  // "4" when it succeeds.
  int mode = 0;
  QList<orvelt::PromptAnswer> answers = {};
  // Chooses the answer when the year cannot be read: false ignores it and the save goes on, true
  // goes back to editing and the save returns -1.
  bool editYear = false;
  // What it does.
  int result = 0;
  QStringList messages = {};  // texts asked, in order
  // A null here, or in pubYear, skips that comparison, as the authority rows do.
  const char *stored = "3";   // marc_use_flag afterwards
  QStringList logs = {};
  // A successful save by the worker who last catalogued the record on the same day expects a log
  // but no job. Another worker or another day expects both, for instance log 20005 with job
  // 205:0007:1.
  QStringList jobs = {};
  int yearAsked = 0;
  // "OLD" means the column was left alone. That holds for refused saves, but also for successful
  // ones whose year is "n.d.", 出版年不详 or an unreadable year that was ignored.
  const char *pubYear = "2001";  // pub_year afterwards
};

// Adds nothing to SaveDb; it gives these tests a suite name of their own, which
// INSTANTIATE_TEST_SUITE_P below needs.
class EditorSave : public SaveDb {};

// Builds the fields for a row and applies its fault by position, so it depends on the order
// SaveDb::fields returns: index 1 is the language field 101 and index 2 the title field 200. A
// field added before them there would make the faults hit the wrong field.
marctest::Fields caseFields(const Case &c) {
  marctest::Fields f = SaveDb::fields(QString::fromUtf8(c.year));
  switch (c.fault) {
    case Fault::NoTitle:
      f.erase(f.begin() + 2);
      break;
    case Fault::BadIsbn:
      // The check digit is wrong: 7, 5, 0, 1, 3, 0, 0, 0, 1 weighted 10 down to 2 add up to 142,
      // and 1 is needed to reach 143, a multiple of 11. The number ends in 2.
      f.insert(f.begin(), {"010", "  $a7-5013-0001-2"});
      break;
    case Fault::UnknownLanguage:
      f[1] = {"101", "0 $axyz"};
      break;
    case Fault::None:
      break;
  }
  return f;
}

// Runs the rows one after another on the same database. Each round resets the tables and globals
// it relies on, stores its record, opens a window on it, saves once and compares the outcome with
// the row.
TEST_P(EditorSave, TheRulesOfASave) {
  const QString level = u8("E您的编目级别为");
  // A refused row expects -1, no log and no job. Rows that end in 0 have to name their log, since
  // the default is an empty list.
  const Case cases[] = {
      // Rights by type and mode.
      {.name = "ordinary save without 2001",
       .rights = {"2003", "2004", "2006"},
       .result = -1,
       .messages = {msg("ECM5042001")},
       .stored = "3",
       .pubYear = "OLD"},
      {.name = "audit save without 2003",
       .rights = {"2001", "2004", "2006"},
       .mode = 1,
       .result = -1,
       .messages = {msg("ECM5042003")},
       .stored = "3",
       .pubYear = "OLD"},
      {.name = "authority save without 2004",
       .entry = Entry::Authority,
       .rights = {"2001", "2003", "2006"},
       .result = -1,
       .messages = {msg("ECM5042004")},
       .stored = nullptr,
       .pubYear = nullptr},
      {.name = "authority audit without 2006",
       .entry = Entry::Authority,
       .rights = {"2001", "2003", "2004"},
       .mode = 1,
       .result = -1,
       .messages = {msg("ECM5042006")},
       .stored = nullptr,
       .pubYear = nullptr},
      // Levels, as text.
      {.name = "no level",
       .workerLevel = "",
       .result = -1,
       .messages = {u8("您的编目级别为级，低于MARC的编目级别，不能修改该MARC")},
       .stored = "3",
       .pubYear = "OLD"},
      {.name = "2 against 3",
       .level = "3",
       .workerLevel = "2",
       .result = -1,
       .messages = {u8("您的编目级别为2级，低于MARC的编目级别，不能修改该MARC")},
       .stored = "3",
       .pubYear = "OLD"},
      {.name = "10 against 2",
       .level = "2",
       .workerLevel = "10",
       .result = -1,
       .messages = {u8("您的编目级别为10级，低于MARC的编目级别，不能修改该MARC")},
       .stored = "3",
       .pubYear = "OLD"},
      // Locations.
      {.name = "a copy outside the worker's locations",
       .copies = 1,
       .copyLocation = "B02",
       .onlyOwnLocations = true,
       .result = -1,
       .messages = {u8(kNoLocationRightText)},
       .stored = "3",
       .pubYear = "OLD"},
      {.name = "a copy in the worker's locations",
       .copies = 1,
       .onlyOwnLocations = true,
       .logs = {"20005"},
       .jobs = {"205:0007:1"}},
      // Status.
      {.name = "ordered with two copies",
       .status = "1",
       .copies = 2,
       .logs = {"20005"},
       .jobs = {"205:0007:1"}},
      {.name = "ordered without copies",
       .status = "1",
       .stored = "1",
       .logs = {"20005"},
       .jobs = {"205:0007:1"}},
      {.name = "a new record",
       .entry = Entry::New,
       .status = " ",
       .logs = {"20005"},
       .jobs = {"205:0007:1"}},
      {.name = "audited, ordinary save",
       .status = "4",
       .result = -1,
       .messages = {msg("EBM013")},
       .stored = "4",
       .pubYear = "OLD"},
      {.name = "audit of an ordered record",
       .status = "1",
       .mode = 1,
       .result = -1,
       .messages = {msg("EBM014")},
       .stored = "1",
       .pubYear = "OLD"},
      {.name = "audit with a call number",
       .mode = 1,
       .stored = "4",
       .logs = {"20001"},
       .jobs = {"201:0007:1"}},
      {.name = "audit without a call number, OK",
       .callNo = false,
       .mode = 1,
       .answers = {orvelt::AnswerOk},
       .messages = {msg("WBM003")},
       .stored = "4",
       .logs = {"20001"},
       .jobs = {"201:0007:1"}},
      {.name = "audit without a call number, Cancel",
       .callNo = false,
       .mode = 1,
       .answers = {orvelt::AnswerCancel},
       .result = -1,
       .messages = {msg("WBM003")},
       .stored = "3",
       .pubYear = "OLD"},
      // Work and log.
      {.name = "same worker, same day", .cataOper = "0007", .cataDate = kToday, .logs = {"20005"}},
      {.name = "same worker, another day",
       .cataOper = "0007",
       .logs = {"20005"},
       .jobs = {"205:0007:1"}},
      {.name = "audit by the same worker the same day",
       .status = "4",
       .cataOper = "0007",
       .cataDate = kToday,
       .mode = 1,
       .stored = "4",
       .logs = {"20001"}},
      {.name = "a pool record",
       .entry = Entry::Pool,
       .status = " ",
       .logs = {"20003"},
       .jobs = {"203:0007:1"}},
      // The publication year.
      {.name = "n.d.", .year = "n.d.", .logs = {"20005"}, .jobs = {"205:0007:1"}, .pubYear = "OLD"},
      {.name = "出版年不详",
       .year = "出版年不详",
       .logs = {"20005"},
       .jobs = {"205:0007:1"},
       .pubYear = "OLD"},
      {.name = "a readable year",
       .year = "清乾隆八年[1743]",
       .logs = {"20005"},
       .jobs = {"205:0007:1"},
       .pubYear = "1743"},
      {.name = "an unreadable year, 忽略",
       .year = "民国",
       .logs = {"20005"},
       .jobs = {"205:0007:1"},
       .yearAsked = 1,
       .pubYear = "OLD"},
      {.name = "an unreadable year, 编辑MARC",
       .year = "民国",
       .editYear = true,
       .result = -1,
       .yearAsked = 1,
       .pubYear = "OLD"},
      // The check: a save that fails it says the record is not saved.
      {.name = "check errors",
       .fault = Fault::NoTitle,
       .result = -1,
       .messages = {u8("记录检查未通过，不能保存！")},
       .pubYear = "OLD"},
      {.name = "ISBN errors only",
       .fault = Fault::BadIsbn,
       .messages = {msg("EBM008")},
       .logs = {"20005"},
       .jobs = {"205:0007:1"}},
      {.name = "an unknown language only",
       .fault = Fault::UnknownLanguage,
       .logs = {"20005"},
       .jobs = {"205:0007:1"}},
  };
  (void)level;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clearWork();
    // Call numbers from the round before would otherwise remain and could hide the question asked
    // when an audited record has none.
    run("DELETE FROM indi_acct");
    run("DELETE FROM call_no_lst");
    // Parameter 47 limits the worker to the locations in g_arrUserLocation. The update has to come
    // before the load below, which brings the table's value into the program.
    run(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '47'")
            .arg(c.onlyOwnLocations ? "1" : "0"));
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    g_arrUserLocation = checktest::codeTable({"A01"});

    // Stays empty for Entry::New, and the steps below test for that before they use it as a key.
    QString no;
    typMarcRecord entry;
    switch (c.entry) {
      case Entry::Catalogue:
        no = store(0, u8(c.status), caseFields(c), "C", c.cataOper, c.cataDate, c.level);
        entry = catalogueEntry(no);
        break;
      case Entry::Pool:
        no = store(1, u8(c.status), caseFields(c));
        entry = numberOnly(MarcKindAcqPool, no);
        break;
      case Entry::Authority:
        // The authority record has its own single field, so the year and fault of a row have no
        // effect on it.
        no = store(2, u8(c.status), {{"200", u8(" 0$a王五")}}, "c");
        entry = numberOnly(MarcKindAuthority, no);
        break;
      case Entry::New:
        entry = wholeRecord(MarcKindBiblio, caseFields(c));
        // Nothing is stored for a new record, so its status has to be set on the entry itself.
        entry.strUseFlag = u8(c.status);
        break;
    }
    for (int i = 0; i < c.copies; ++i)
      addCopy(no, QStringLiteral("P%1").arg(i), u8(c.copyLocation));
    // The last three digits keep call numbers of different records apart: 0000000012 would get
    // I247.5/012.
    if (c.callNo && !no.isEmpty()) addCallNo(no, "I247.5/" + no.right(3));
    // Counted after the setup has stored its record, so a difference later comes from the save
    // alone.
    const int catalogueBefore = count("SELECT count(*) FROM marc");

    g_arrRights = checktest::codeTable(c.rights);
    g_strCatalogLevel = u8(c.workerLevel);
    frmMarcBrowse *w = editing({entry, entry});
    ASSERT_TRUE(w);
    // A copy, not a reference: a refused save must leave the window's header equal to it.
    const typMarcRecord before = w->m_typCurMarc;
    // Questions come up while MARC_EDIT_iSave runs, so the answers have to be queued before the
    // call.
    for (orvelt::PromptAnswer a : c.answers) ScriptedPrompter::instance().answer(a);
    yearAnswer = c.editYear ? YearAnswer::Edit : YearAnswer::Ignore;
    pubYearShown = 0;

    EXPECT_EQ(w->MARC_EDIT_iSave(c.mode), c.result);
    EXPECT_EQ(asked(), c.messages);
    EXPECT_EQ(pubYearShown, c.yearAsked);
    EXPECT_EQ(logs(), c.logs);
    EXPECT_EQ(jobs(), c.jobs);

    // A pool record gets a new number in the catalogue, so the checks further down follow the
    // number the save left in the window. After a refusal they look at the original one.
    QString storedNo = no;
    if (c.result == 0) {
      storedNo = w->m_typCurMarc.strMarcNo;
      EXPECT_EQ(storedNo.size(), 10);
      // The new number has to arrive in three places: the window's current record, its entry in
      // the list, and the 001 row of the grid.
      EXPECT_EQ(w->m_arrMarc[w->m_iCurMarc].strMarcNo, storedNo);
      EXPECT_EQ(w->editGrid().strGetGridData(w->editGrid().intFindGridRow("001")), storedNo);
      // Saving a pool record copies it into the catalogue: marc gains a row, and the pool's own
      // row is still there afterwards.
      const bool newOne = c.entry == Entry::New || c.entry == Entry::Pool;
      EXPECT_EQ(count("SELECT count(*) FROM marc"), catalogueBefore + (newOne ? 1 : 0));
      if (newOne) {
        EXPECT_NE(storedNo, no);
        EXPECT_EQ(w->m_typCurMarc.intKind, MarcKindBiblio);
        EXPECT_EQ(head(storedNo, "create_oper"), "0007");
        EXPECT_EQ(head(storedNo, "create_date"), kToday);
      }
      if (c.entry == Entry::Pool) {
        EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE asord_marc_rec_no = '" + no + "'"),
                  1);
      }
    } else {
      // Nothing stored, the header as it was.
      EXPECT_EQ(count("SELECT count(*) FROM marc"), catalogueBefore);
      // The save may set these header values before a later step refuses it, so they must be back
      // at what they were.
      EXPECT_EQ(w->m_typCurMarc.strUseFlag, before.strUseFlag);
      EXPECT_EQ(w->m_typCurMarc.strMarcNo, before.strMarcNo);
      EXPECT_EQ(w->m_typCurMarc.intKind, before.intKind);
      EXPECT_EQ(w->m_typCurMarc.strCataDate, before.strCataDate);
      if (c.entry == Entry::Catalogue) {
        EXPECT_EQ(head(no, "cata_date"), u8(c.cataDate));
      }
    }
    if (c.stored && !storedNo.isEmpty()) {
      EXPECT_EQ(head(storedNo, "marc_use_flag"), c.stored);
    }
    if (c.pubYear && !storedNo.isEmpty()) {
      EXPECT_EQ(head(storedNo, "pub_year"), u8(c.pubYear));
    }
    // The creation stamp: a record new to the catalogue or not yet catalogued.
    if (c.entry == Entry::Catalogue) {
      // Status is compared as text, so "1" lies below "3" and a successful save stamps worker 0007
      // and today's date. With "3" or "4", or after a refusal, the stamp from the setup stays.
      const bool stamped = c.result == 0 && QString::fromUtf8(c.status).compare("3") < 0;
      EXPECT_EQ(head(no, "create_oper"), stamped ? "0007" : "0001");
      EXPECT_EQ(head(no, "create_date"), stamped ? kToday : "2019-01-01");
    }

    w->m_bModified = false;
    w->CloseWindow();
    // Deferred deletions wait for an event loop, and none runs between rounds. Sending them here
    // destroys the closed window before the next round opens its own.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Stores a record of each type with the same leader, saves it again through the window and reads
// it back from the database to see what the save made of the leader and field 100.
TEST_P(EditorSave, LeaderAnd100ByType) {
  struct Case {
    const char *name;
    const char *type;
    marctest::Fields fields;
    const char *leaderTail;  // position 9 and positions 20-23 of the stored leader
    const char *field100;    // as stored, "" when the record has none
  };
  const Case cases[] = {
      {"CNMARC", "C", SaveDb::fields(), " 450 ", "  $a20240101d2024    em y0chiy50      ea"},
      {"CNMARC, 100 of other data",
       "C",
       {{"100", "  $a20240101d2024"}, {"200", u8("1 $a题名")}, {"210", u8("  $a北京$d2001")}},
       " 450 ",
       "  $a20240101d2024"},
      {"USMARC",
       "U",
       {{"008", QString("240101s2001    nyu").leftJustified(35, u' ') + "eng d"},
        {"245", "10$aA title"}},
       "a4500",
       ""},
      {"authority", "c", {{"200", u8(" 0$a王五")}}, " 4500", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool authority = QLatin1String(c.type) == "c";
    typMarcRecord r = marctest::record(c.fields, 0, c.type);
    r.intKind = authority ? MarcKindAuthority : MarcKindBiblio;
    r.strDocType = authority ? "00" : "01";
    r.strUseFlag = "3";
    // Position 9 and positions 20-23 read " 4500" here. The save must turn that into " 450 " for
    // CNMARC and "a4500" for USMARC, and leave it as it is for an authority record.
    r.strLeader = "00000nam  2200000   4500";
    ASSERT_EQ(intSaveMarc(r, 0), 0);
    frmMarcBrowse *w =
        open({numberOnly(r.intKind, r.strMarcNo), numberOnly(r.intKind, r.strMarcNo)},
             authority ? 1 : 0);
    ASSERT_TRUE(w);
    w->MARC_BROWSE_Edit();
    // The time follows the date directly, with no space between them.
    setClock(w, QString::fromLatin1(kToday) + "12:00:00");
    // These records hold just a few fields, and the subject here is the leader and field 100, so
    // the record check is off during the save.
    orvelt::settings().set(QStringLiteral("MarcCheck"), 0);
    ASSERT_EQ(w->MARC_EDIT_iSave(0), 0) << asked().join(" | ").toStdString();
    orvelt::settings().set(QStringLiteral("MarcCheck"), 1);
    int result = -1;
    const typMarcRecord s =
        authority ? GetAuMarcFromDB(r.strMarcNo, &result) : GetMarcFromDB(r.strMarcNo, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(s.strLeader.mid(9, 1) + s.strLeader.mid(20, 4), c.leaderTail)
        << s.strLeader.toStdString();
    // strGetNextField searches on from a shared cursor. Without the reset it could start behind
    // field 100 and return nothing.
    subResetFieldCursor();
    EXPECT_EQ(QString(strGetNextField(const_cast<typMarcRecord &>(s), "100"))
                  .replace(QChar(MarcSubfieldDelim), u'$'),
              u8(c.field100));
    w->CloseWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A title changed in the editor is romanised anew when saved: its pinyin as
// read goes, the new text's comes; a pinyin the cataloguer changed too
// stays theirs, and an unchanged title keeps its pinyin whatever it reads.
TEST_P(EditorSave, AChangedTitleIsRomanisedAnewOnSave) {
  // Existing readings of the three characters are removed first, so the inserted ones alone decide
  // the pinyin.
  run(u8("DELETE FROM pytable WHERE hz IN ('旧','新','书')"));
  for (const char *r : {"旧:jiu", "新:xin", "书:shu"}) {
    const QStringList p = u8(r).split(u':');
    run("INSERT INTO pytable (hz, py, counts) VALUES (" + strSqlQuote(p[0]) + "," +
        strSqlQuote(p[1]) + ",1)");
  }
  struct Case {
    const char *name;
    // Data without indicators, as the grid's data column holds it; the stored text has "1 " in
    // front.
    const char *typed;   // 200's data as the cataloguer leaves it
    const char *stored;  // 200 as saved
  } cases[] = {
      {"title changed", "$a新书$AJiu Shu$f责任者", "1 $a新书$AXin Shu$f责任者"},
      {"title and pinyin changed", "$a新书$AXin Shu Ben$f责任者", "1 $a新书$AXin Shu Ben$f责任者"},
      {"title kept", "$a旧书$AJiu Shu Old$f责任者", "1 $a旧书$AJiu Shu Old$f责任者"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    marctest::Fields f = fields();
    f[2] = {"200", u8("1 $a旧书$AJiu Shu Old$f责任者")};
    // Two rows start from the plain reading "Jiu Shu". The row that keeps its title starts from
    // "Jiu Shu Old", which the table would not produce, so a needless new romanisation would show
    // up as a lost "Old".
    if (QLatin1String(c.name) != QLatin1String("title kept"))
      f[2] = {"200", u8("1 $a旧书$AJiu Shu$f责任者")};
    const QString no = store(0, "3", f);
    frmMarcBrowse *w = open({numberOnly(0, no), numberOnly(0, no)});
    ASSERT_TRUE(w);
    w->MARC_BROWSE_Edit();
    setClock(w, QString::fromLatin1(kToday) + "12:00:00");
    const int row = w->editGrid().intFindGridRow("200");
    QString typed = u8(c.typed);
    // The grid uses its own display delimiter, so "$" is exchanged for that and not for the
    // delimiter of the stored record.
    typed.replace(u'$', w->editGrid().displayDelimiter());
    w->editGrid().subSetGridData(row, typed);
    orvelt::settings().set(QStringLiteral("MarcCheck"), 0);
    ASSERT_EQ(w->MARC_EDIT_iSave(0), 0) << asked().join(" | ").toStdString();
    orvelt::settings().set(QStringLiteral("MarcCheck"), 1);
    int result = -1;
    // Read from the database and not from the window. For the first row, 新书 has the readings xin
    // and shu, so $A must have changed from "Jiu Shu" to "Xin Shu".
    typMarcRecord saved = GetMarcFromDB(no, &result);
    ASSERT_EQ(result, 0);
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(saved, "200").replace(QChar(MarcSubfieldDelim), u'$'), u8(c.stored));
    w->CloseWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Runs each test of the suite once per backend, with the backend's name as part of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, EditorSave,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
