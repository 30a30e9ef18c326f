// Summary columns, index rows, the hit list, 906 fields and records built
// from field lists, on SQLite and PostgreSQL in both storage modes.

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/u8.h"
#include "marc/cataparam.h"
#include "marc/hitlist.h"
#include "marc/hitlistnumbers.h"
#include "marc/holdings906.h"
#include "marc/marcfromfields.h"
#include "marc/marcidxparam.h"
#include "marc/marcindex.h"
#include "marc/marcsummary.h"
#include "marcfixture.h"
#include "support/testdb.h"

#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <tuple>

using namespace orvelt::test;
using marctest::record;

namespace {

// Each test runs against its own database, built from the backend and a flag that is true for
// Unicode storage. The code under test reads its configuration from globals, so the fixture writes
// those globals anew before each test.
class MarcStore : public testing::TestWithParam<std::tuple<Backend, bool>> {
 protected:
  // Globals outlive a test, so whatever a test relies on is assigned here rather than left over
  // from the one before.
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    g_arrTitleFieldCN = {"200a", "200e", ""};
    g_arrTitleFieldUS = {"245a", ""};
    // The entries go in pairs, a text and what replaces it: THE and the full stop both become
    // nothing, which is how "The ÉTUDE." is indexed as ÉTUDE.
    g_strStopWord = {"THE", "", ".", ""};
    g_strAbbrevPattern = {"2A11", "2A11"};
    g_strAbbrevGroups = {"03", ""};
    g_arrFoldChar = {};
    // Folds É to E. IndexRowsInOrder expects the extra row ETUDE from this in Unicode storage
    // only.
    g_arrFoldChar[1] = {"E", u8("É")};
    // The position in the list decides the summary column: 2 fills m_author, 4 m_isbn and 10 the
    // publication year. Items left blank have no source field.
    for (auto &f : g_arrDisplayItem) f = QVector<typIdxGroup>(11);
    g_arrDisplayItem[0][2].strFields = "701a";
    g_arrDisplayItem[0][4].strFields = "010a";
    g_arrDisplayItem[0][10].strFields = "210d";
    // Entry 0 serves records of type C and entry 1 those of type U. Each list ends in a blank
    // group, and the order of the groups is the order of the index rows.
    g_arrIdxGroup[0] = {{"02", "200a", "", 1}, {"03", "701a", "", 0}, {"05", "010a", "", 0}, {}};
    g_arrIdxGroup[1] = {{"02", "245a", "", 1}, {"06", "050a,260c", "", 0}, {}};
    // Counts the filled groups of the longer list, without the blank one that ends it.
    g_intIdxGroupMax = 3;
    // No field rules: every field gets blank indicators.
    g_arrFieldInfo = {};
    g_intFieldInfoCount = {};
  }
  // A failed ASSERT leaves only this helper, not the test that called it: the failure is recorded
  // and the test runs on.
  void exec(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString() << sql.toStdString();
  }
  // The summary is written with an UPDATE, so the marc row has to exist before a test saves one.
  void head(const QString &no) {
    exec("INSERT INTO marc(marc_rec_no,marc_type) VALUES('" + no + "','C')");
  }
  // Index rows in the order they were written.
  QStringList idxRows(const QString &no) {
    // Neither table column tells the order of writing, so the physical row position is used: rowid
    // on SQLite, ctid on PostgreSQL. That equals insertion order as long as the test only inserts
    // into marc_idx.
    const QString order = std::get<0>(GetParam()) == Backend::SQLite ? "rowid" : "ctid";
    typSelectResult r;
    EXPECT_GE(LIB_DB_Select("SELECT marc_idx_grp,marc_data_code,marc_idx_cont FROM marc_idx WHERE "
                            "marc_rec_no='" +
                                no + "' ORDER BY " + order,
                            r),
              0);
    QStringList out;
    for (int i = 0; i < r.lngRecordCount; ++i)
      out << r.text(0, i) + u' ' + r.text(1, i) + u' ' + r.text(2, i);
    return out;
  }
  // Built with the fixture object, before SetUp runs, so SetUp can already check that it opened.
  TestDatabase db{std::get<0>(GetParam()), std::get<1>(GetParam())};
};

}  // namespace

TEST_P(MarcStore, SummaryColumnsCutTitlesAt100Bytes) {
  struct Case {
    QString title;
    QString stored;
  };
  // A Chinese character counts two bytes here: 49 of them and "ab" make 98 + 2 = 100, which just
  // fits. One more letter makes 101, and the title is cut to 48 characters and three dots, 96 + 3
  // = 99 bytes; a 49th character would give 101 again.
  const QString t100 = QString(49, QChar(0x4E2D)) + "ab";
  for (const Case &c : {Case{t100, t100}, Case{t100 + "c", QString(48, QChar(0x4E2D)) + "..."}}) {
    head("0000000001");
    typMarcRecord r = record({{"010", "  $a7532712346"},
                              {"200", "1 $a" + c.title},
                              {"210", "  $d[1998]"},
                              {"701", " 0$aAuthor"}});
    r.strMarcNo = "0000000001";
    ASSERT_EQ(intUpdateMarcSummary(r, 0, ""), 0) << g_strErrText.toStdString();
    // Unicode storage writes text as unistr escapes, where \0037 and \0035 are the digits 7 and 5.
    // Both forms therefore check the start of the same ISBN.
    const QString quoted = std::get<1>(GetParam()) ? "unistr('\\0037\\0035" : "'75";
    EXPECT_TRUE(g_strSQL.startsWith("UPDATE marc set m_call_no=")) << g_strSQL.toStdString();
    EXPECT_TRUE(g_strSQL.contains(",m_isbn=" + quoted)) << g_strSQL.toStdString();
    // The brackets of "[1998]" are gone in pub_year, and this column is the last one set before
    // the WHERE clause.
    EXPECT_TRUE(g_strSQL.endsWith(",pub_year='1998' WHERE marc_rec_no='0000000001'"));
    typSelectResult s;
    ASSERT_GE(LIB_DB_Select("SELECT m_title,m_author,m_pub_year,pub_year FROM marc", s), 0);
    EXPECT_EQ(s.text(0, 0), c.stored);
    EXPECT_EQ(s.text(1, 0), "Author");
    EXPECT_EQ(s.text(3, 0), "1998");
    // The next round inserts the same record number, and the SELECT above has no WHERE clause, so
    // the table must be empty again.
    exec("DELETE FROM marc");
  }
  // A year the cataloguer marked unknown writes no pub_year.
  head("0000000002");
  typMarcRecord r = record({{"210", u8("  $d出版年不详")}});
  r.strMarcNo = "0000000002";
  ASSERT_EQ(intUpdateMarcSummary(r, 0, ""), 0);
  EXPECT_FALSE(g_strSQL.contains(",pub_year=")) << g_strSQL.toStdString();
}

TEST_P(MarcStore, IndexRowsInOrder) {
  const bool unicode = std::get<1>(GetParam());
  head("0000000001");
  // 60 bytes: 29 double-byte characters and "AB"; a 30th would straddle.
  const QString longTitle = "AB" + QString(30, QChar(0x4E2D));
  // Field 010 stands first in the record but its row comes last, because rows follow the groups
  // and not the fields. The blank title leaves no row, and neither does "Never" after it, while
  // the later groups are still written.
  typMarcRecord r = record({{"010", "  $a7532712346"},
                            {"200", u8("1 $aThe ÉTUDE.")},
                            {"200", "1 $a" + longTitle},
                            {"200", "1 $a  "},
                            {"200", "1 $aNever"},
                            {"701", " 0$aWang Li"},
                            {"701", " 0$aWang Li"}});  // a duplicate row is skipped
  r.strMarcNo = "0000000001";
  ASSERT_EQ(intSaveMarcIdx(r), 0);
  // The title is put in upper case and loses its stop word and full stop.
  QStringList want{u8("02 200a ÉTUDE")};
  if (unicode) want << "02 200a ETUDE";
  // The author key drops the blank between the words, and group 03 adds a short key, WA from WANG
  // and LI. The repeated 701 adds neither row a second time.
  want << "02 200a AB" + QString(29, QChar(0x4E2D)) << "03 701a WANGLI"
       << "03 701a WALI"
       << "05 010a 7532712346";
  EXPECT_EQ(idxRows("0000000001"), want);
}

TEST_P(MarcStore, UsmarcClassAndYear) {
  exec("INSERT INTO marc(marc_rec_no,marc_type) VALUES('0000000001','U')");
  typMarcRecord r = record(
      {{"050", "00$aQA76.73.C15"}, {"245", "10$aThe C book"}, {"260", "  $cc1998."}}, 0, "U");
  // Type U selects the second group list, where group 06 reads 050a and then 260c. The year loses
  // its leading c and its full stop, "c1998." giving 1998.
  r.strMarcNo = "0000000001";
  ASSERT_EQ(intSaveMarcIdx(r), 0);
  // THCB takes TH from THE, C, and B from BOOK, so THE still counts here although it is missing
  // from the full key C BOOK.
  EXPECT_EQ(idxRows("0000000001"),  // The abbreviated key is taken before the stop words go.
            QStringList({"02 245a C BOOK", "02 245a THCB", "06 050a QA76.73.C15", "06 260c 1998"}));
  typSelectResult s;
  // Saving the index also files the class number: QA76.73.C15 is split into the letters QA and the
  // number 76.73, which is compared as a number.
  ASSERT_GE(LIB_DB_Select("SELECT lc,cls,value FROM lc_class", s), 0);
  ASSERT_EQ(s.lngRecordCount, 1);
  EXPECT_EQ(s.text(1, 0), "QA");
  EXPECT_DOUBLE_EQ(s.value(2, 0).toDouble(), 76.73);
}

TEST_P(MarcStore, LackOfSpaceStopsTheIndexRows) {
  const Backend b = std::get<0>(GetParam());
  const QString full = orvelt::test::strLackOfSpaceStatement(
      b, "ORA-01653: unable to extend table LIB.MARC_IDX in tablespace USERS");
  // The trigger fails for one value only, so the rows before it go in normally. It compares with
  // FULL in capitals because the title "Full" is indexed in upper case.
  if (b == Backend::SQLite) {
    exec("CREATE TRIGGER full_idx BEFORE INSERT ON marc_idx WHEN NEW.marc_idx_cont='FULL' BEGIN " +
         full + " END");
  } else {
    // PostgreSQL needs a function behind the trigger, and RETURN NEW lets the other rows through.
    exec("CREATE FUNCTION full_idx() RETURNS trigger AS $$ BEGIN IF NEW.marc_idx_cont='FULL' THEN " +
         full + " END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
    exec(
        "CREATE TRIGGER full_idx BEFORE INSERT ON marc_idx FOR EACH ROW EXECUTE FUNCTION "
        "full_idx()");
  }
  head("0000000001");
  typMarcRecord r = record({{"200", "1 $aFirst"}, {"200", "1 $aFull"}, {"010", "  $a123"}});
  r.strMarcNo = "0000000001";
  // The failure at the second title ends the whole save: FIRST, already written, stays, and the
  // 010 row of the later group is never tried.
  EXPECT_EQ(intSaveMarcIdx(r), -1);
  EXPECT_EQ(idxRows("0000000001"), QStringList({"02 200a FIRST"}));
}

TEST_P(MarcStore, HitListFindsEveryRowAndMissesMissingOnes) {
  for (const char *no : {"0000000001", "0000000002"}) head(no);
  exec("UPDATE marc SET m_title='T1', marc_use_flag='1' WHERE marc_rec_no='0000000001'");
  subLoadHitList("'0000000001','0000000002'", 0);
  // Two records and one blank spare row, which the loaded list has at its end.
  ASSERT_EQ(g_arrHitList.size(), 3);
  // The row is looked up by number, so the test does not depend on the order in which the database
  // returns the records.
  const int first = intFindInHitList("0000000001");
  ASSERT_NE(first, HitListNotFound);
  EXPECT_EQ(g_arrHitList[first].strTitle, "T1");
  EXPECT_EQ(g_arrHitList[first].strUseFlag, "1");
  EXPECT_NE(intFindInHitList("0000000002"), HitListNotFound);
  EXPECT_EQ(intFindInHitList("0000000009"), HitListNotFound);
  // Kind 1 reads asord_marc instead of marc. Nothing matches there, so only the spare row is left
  // and the earlier list can no longer be found in.
  subLoadHitList("'0000000009'", 1);
  EXPECT_EQ(g_arrHitList.size(), 1);
  EXPECT_EQ(intFindInHitList("0000000001"), HitListNotFound);
}

// The numbers go to the server as one bound value: a number holding a
// letter that value's form escapes is still found as itself.
TEST_P(MarcStore, HitListOfNumbersWithEscapedLettersFindsEachAsItIs) {
  // The numbers hold a double quote, a backslash, a tab, and a single quote with a comma, which
  // would also end an item in a quoted list.
  const QStringList nos = {"0000000001", "00\"0002", "00\\0003", QStringLiteral("00\t0004"),
                           "00',0005"};
  for (const QString &no : nos)
    exec("INSERT INTO marc(marc_rec_no,marc_type) VALUES(" + strSqlQuote(no) + ",'C')");
  subLoadHitListOf(nos, 0);
  ASSERT_EQ(g_arrHitList.size(), nos.size() + 1);
  for (const QString &no : nos)
    EXPECT_NE(intFindInHitList(no), HitListNotFound) << no.toStdString();
}

// Each summary column lands in its own field, for both kinds of list; the
// pool has no use flag.
TEST_P(MarcStore, HitListRowsHoldEachColumnInItsField) {
  // The values differ from column to column, and the second record has them in capitals, so a
  // swapped column or a mixed-up row shows in the comparison.
  exec(
      "INSERT INTO marc(marc_rec_no,doc_type_code,marc_type,lang_code,country_code,m_call_no,"
      "m_title,m_author,m_publisher,m_pub_year,m_isbn,marc_use_flag) VALUES ('0000000001','d',"
      "'m','l','c','n','t','a','p','y','i','u'),('0000000002','D','M','L','C','N','T','A','P','Y',"
      "'I','U')");
  exec(
      "INSERT INTO asord_marc(asord_marc_rec_no,doc_type_code,marc_type,lang_code,country_code,"
      "m_call_no,m_title,m_author,m_publisher,m_pub_year,m_isbn) VALUES ('0000000003','d3','m3',"
      "'l3','c3','n3','t3','a3','p3','y3','i3')");
  // Flattens a row in a fixed order that the expected lists below repeat. The title is at index 7,
  // which the check on blanks relies on.
  const auto fields = [](const typMarcListRow &r) {
    return QStringList{r.strMarcNo,   r.strDocType,     r.strUseFlag, r.strMarcType,
                       r.strLangCode, r.strCountryCode, r.strCallNo,  r.strTitle,
                       r.strAuthor,   r.strPublisher,   r.strPubYear, r.strIsbn};
  };
  // The list as a statement's text, and as the numbers a search read.
  const std::function<void(const QStringList &, int)> loaders[] = {
      [](const QStringList &nos, int kind) {
        QStringList quoted;
        for (const QString &no : nos) quoted << strSqlQuote(no);
        subLoadHitList(quoted.join(','), kind);
      },
      &subLoadHitListOf};
  for (const auto &load : loaders) {
    // The numbers are asked for in reverse, and the rows are then found by number, so either order
    // of loading passes.
    load({"0000000002", "0000000001"}, 0);
    ASSERT_EQ(g_arrHitList.size(), 3);
    const int first = intFindInHitList("0000000001"), second = intFindInHitList("0000000002");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(fields(g_arrHitList[first]),
              QStringList({"0000000001", "d", "u", "m", "l", "c", "n", "t", "a", "p", "y", "i"}));
    EXPECT_EQ(fields(g_arrHitList[second]),
              QStringList({"0000000002", "D", "U", "M", "L", "C", "N", "T", "A", "P", "Y", "I"}));
    EXPECT_EQ(fields(g_arrHitList[2]), QStringList(12));  // the spare row
    // Kind 1 reads the pool table, which gives no use flag, so that field has to come out empty
    // and not hold a neighbouring column.
    load({"0000000003"}, 1);
    ASSERT_EQ(g_arrHitList.size(), 2);
    EXPECT_EQ(fields(g_arrHitList[0]), QStringList({"0000000003", "d3", "", "m3", "l3", "c3", "n3",
                                                    "t3", "a3", "p3", "y3", "i3"}));
    EXPECT_TRUE(g_arrHitList[0].strUseFlag.isEmpty());
  }

  // Blanks are kept or dropped alike either way: in Unicode storage the
  // summary columns keep theirs.
  exec("UPDATE marc SET m_title = '  t  ', doc_type_code = 'd  ' WHERE marc_rec_no = '0000000001'");
  QStringList read[2];
  for (int i = 0; i < 2; ++i) {
    loaders[i]({"0000000001"}, 0);
    ASSERT_EQ(g_arrHitList.size(), 2);
    read[i] = fields(g_arrHitList[0]);
  }
  EXPECT_EQ(read[1], read[0]);
  // Without Unicode storage the test only demands that both loaders agree; the exact blanks are
  // checked in Unicode storage alone.
  if (std::get<1>(GetParam())) {
    EXPECT_EQ(read[1].value(7), "  t  ");
  }
}

// The index follows the list it is asked about: a list put in place of the
// loaded one is found in, never the rows of the one before.
TEST_P(MarcStore, HitListIsFoundInAsItIsNow) {
  for (const char *no : {"0000000001", "0000000002"}) head(no);
  subLoadHitList("'0000000001','0000000002'", 0);
  ASSERT_NE(intFindInHitList("0000000002"), HitListNotFound);
  auto row = [](const char *no) {
    typMarcListRow r;
    r.strMarcNo = no;
    return r;
  };
  // The last row counts as the spare one whatever it holds: in A, B, A, C the number C is not
  // found, and a list of one blank row does not match the empty number.
  const struct {
    QVector<typMarcListRow> list;
    const char *no;
    int row;
  } cases[] = {
      {{row("A"), row("B"), row("A"), row("C")}, "A", 0},  // the first of a repeated number
      {{row("A"), row("B"), row("A"), row("C")}, "B", 1},
      {{row("A"), row("B"), row("A"), row("C")}, "C", HitListNotFound},  // the spare row
      {{row("A"), row("B"), row("A"), row("C")}, "0000000002", HitListNotFound},
      {{}, "0000000001", HitListNotFound},
      {{row("")}, "", HitListNotFound},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.no);
    // Assigned directly, without a loader, so the lookup itself has to notice that the list has
    // changed.
    g_arrHitList = c.list;
    EXPECT_EQ(intFindInHitList(c.no), c.row);
  }
  // Many numbers, each found at its row.
  QVector<typMarcListRow> many;
  // Multiples of 7919 are distinct, so number i * 7919 can only be at row i. The blank row added
  // afterwards takes the place of the spare one, which keeps the last number findable.
  for (int i = 0; i < 5000; ++i) many << row(qPrintable(QString::number(i * 7919)));
  many << typMarcListRow();
  g_arrHitList = many;
  for (int i = 0; i < 5000; i += 37) EXPECT_EQ(intFindInHitList(QString::number(i * 7919)), i);
  EXPECT_EQ(intFindInHitList("1"), HitListNotFound);
  // "0" was at row 0 until now, so finding it after the clear would mean the old index was still
  // in use.
  g_arrHitList.clear();
  EXPECT_EQ(intFindInHitList("0"), HitListNotFound);
}

// A replaced list is freed later, but only the new one is ever reachable.
TEST_P(MarcStore, HitListReplacedIsNeverSeenAgain) {
  for (const char *no : {"0000000001", "0000000002", "0000000003"}) head(no);
  QEventLoop idle;
  // The zero timer ends the loop once it gets its turn, which gives work put off to the event loop
  // a chance to run.
  const auto runUntilIdle = [&] {
    QTimer::singleShot(0, &idle, &QEventLoop::quit);
    idle.exec();
  };
  // Clears away work left pending by earlier loads, so that the checks below see only the lists of
  // this test.
  runUntilIdle();
  subLoadHitList("'0000000001'", 0);
  ASSERT_EQ(g_arrHitList.size(), 2);
  // QString copies share their text, so this copy shows whether the first list still exists:
  // isDetached turns true only when no other string holds the same text.
  const QString first = g_arrHitList[0].strMarcNo;  // shares the first list's text
  ASSERT_EQ(intFindInHitList("0000000001"), 0);
  subLoadHitList("'0000000002','0000000003'", 0);
  ASSERT_EQ(g_arrHitList.size(), 3);
  EXPECT_EQ(g_arrHitList[0].strMarcNo + g_arrHitList[1].strMarcNo, "00000000020000000003");
  EXPECT_EQ(intFindInHitList("0000000001"), HitListNotFound);
  EXPECT_EQ(intFindInHitList("0000000003"), 1);
  EXPECT_FALSE(first.isDetached());  // the first list waits to be freed
  runUntilIdle();
  // The loop has run and the copy is now the sole holder of its text, so the old list is gone.
  EXPECT_TRUE(first.isDetached());
  EXPECT_EQ(intFindInHitList("0000000003"), 1);

  // A list a window shares stays whole for the window.
  const QVector<typMarcListRow> window = g_arrHitList;
  subLoadHitList("'0000000001'", 0);
  runUntilIdle();
  ASSERT_EQ(window.size(), 3);
  EXPECT_EQ(window[1].strMarcNo, "0000000003");
  EXPECT_EQ(intFindInHitList("0000000001"), 0);
  EXPECT_EQ(intFindInHitList("0000000003"), HitListNotFound);
}

TEST_P(MarcStore, HoldingsFields) {
  head("0000000001");
  // A2 is inserted before A1, yet field 906 for A1 is expected first. The NULL columns of A1 give
  // no subfields.
  exec(
      "INSERT INTO indi_acct(marc_rec_no,prop_no,location,bar_code,dis_location) VALUES "
      "('0000000001','A2','L1','B2','D1'),('0000000001','A1',NULL,NULL,NULL)");
  typMarcRecord r = record({{"200", "1 $aT"}});
  r.strMarcNo = "0000000001";
  int all = 0;
  QString none;
  subAddHoldingFields(r, all, none);
  // strGetNextField goes on from a shared cursor: after this reset, the first call gives the first
  // 906 and the second call the next.
  subResetFieldCursor();
  // The price is a number column: a copy without one reads 0, as every
  // number column of a select does.
  EXPECT_EQ(strGetNextField(r, "906"), marctest::sf("  $aA1$g0"));
  EXPECT_EQ(strGetNextField(r, "906"), marctest::sf("  $aA2$bL1$dB2$g0$nD1"));
  int byBarcode = 3;
  QString d1 = "'D1'";
  // The barcode list holds only B9, which no copy has. Nothing is added, though copy A2 is at D1,
  // and the record keeps its single field 200.
  exec("INSERT INTO cont_tmp(text) VALUES('B9')");
  typMarcRecord r2 = record({{"200", "1 $aT"}});
  r2.strMarcNo = "0000000001";
  subAddHoldingFields(r2, byBarcode, d1);
  EXPECT_EQ(r2.intFieldCount, 1);
  EXPECT_TRUE(bHasOpacFlagColumn());
  // The answer has to follow the table as it is now, so a result remembered from the call above
  // would fail here.
  exec("ALTER TABLE indi_acct DROP COLUMN indi_opac_flag");
  EXPECT_FALSE(bHasOpacFlagColumn());
}

TEST_P(MarcStore, CallNumberSplit) {
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);  // the seeded separator of parameter 20 is "/"
  struct Case {
    const char *in, *cls;
    double serial;
  };
  // The class keeps the separator and any letters before the number, and the serial is the first
  // run of digits: "K12a" gives "I247.5/K" and 12, "12-3" gives 12. With nothing after the
  // separator, the separator is dropped and the serial is 0.
  for (const Case &c : {Case{"I247.5/12", "I247.5/", 12}, Case{"I247.5/K12a", "I247.5/K", 12},
                        Case{"I247.5/12-3", "I247.5/", 12}, Case{"I247.5", "I247.5", 0},
                        Case{"I247.5/", "I247.5", 0}, Case{"I247.5/3, v.2", "I247.5/", 3}}) {
    subSplitCallNo(c.in);
    EXPECT_EQ(g_strCallNoClass, c.cls) << c.in;
    EXPECT_EQ(g_dblCallNoSerial, c.serial) << c.in;
  }
}

TEST_P(MarcStore, RecordFromFieldList) {
  // Today's date without its hyphens, eight digits, because the built records carry the date of
  // their making.
  const QString d = varGetSysValue(1).toString().remove(u'-');
  ASSERT_EQ(d.size(), 8);
  // The list ends in a blank entry. 701a comes first on purpose, since the record must still be
  // built in tag order.
  QVector<typSubFieldValue> list{{"701a", "Wang"}, {"200a", u8("书名")}, {"200f", "Li"}, {}};
  typMarcRecord r;
  r.strMarcType = "C";
  r.strDocType = "01";
  ASSERT_EQ(intBuildMarcFromFields(list, r), 0) << strMarcLastError().toStdString();
  subResetFieldCursor();
  // Field 100 is made by the builder, not taken from the list. Its 36 characters, two indicators,
  // the two characters of $a and the field end make the 41 counted below.
  EXPECT_EQ(strGetNextField(r, "100"),
            marctest::sf("  $a") + d + "d" + d.left(4) + "    ekmy0chiy50      ea");
  EXPECT_EQ(strGetNextField(r, "200"), marctest::sf(u8("  $a书名$fLi")));
  // Entry 0 is the generated 100, so 200 at entry 1 proves the sorting. 200a and 200f have become
  // one field.
  EXPECT_EQ(r.arrDir[1].strTag, "200");
  // 3 fields: base 61; data 41 + 13 + 9 + the record end (书名 counts 4 bytes).
  EXPECT_EQ(r.strLeader, "00125nam  2200061   450 ");
  EXPECT_TRUE(blnMarcDirMatchesData(r));

  QVector<typSubFieldValue> us{{"245a", "T"}, {}};
  typMarcRecord u;
  u.strMarcType = "U";
  u.strDocType = "01";
  ASSERT_EQ(intBuildMarcFromFields(us, u), 0);
  subResetFieldCursor();
  // The generated 008 starts with the date in six digits, then s and the year.
  EXPECT_EQ(strGetNextField(u, "008"),
            d.mid(2) + "s" + d.left(4) + "    xxu" + QString(17, u' ') + "eng d");
  // The total length is skipped and the base address checked: a leader of 24, two directory
  // entries of 12 for 008 and 245, and the end mark make 49.
  EXPECT_EQ(u.strLeader.mid(5), "cam a2200049   4500");

  // A value is shortened; a field that joins two long values is refused.
  QVector<typSubFieldValue> big{{"300a", QString(10000, u'x')}, {"300b", QString(9000, u'y')}, {}};
  typMarcRecord b;
  b.strMarcType = "C";
  EXPECT_EQ(intBuildMarcFromFields(big, b), -1);
  // The shortening is made in the caller's list and remains there even though the build fails,
  // while the record gets no fields.
  EXPECT_EQ(big[0].strValue, QString(9950, u'x') + "...");
  EXPECT_EQ(b.intFieldCount, 0);
}

// The document types as the code table holds them: books have the
// property 1, serials 2; a code the table lacks is a book.
TEST_P(MarcStore, TheCodeTablesDocumentTypeMakesABookOrASerial) {
  // The builder looks up the document type in this global, so the table has to be loaded before
  // the first record is built.
  ASSERT_GE(LIB_DB_Select("SELECT doc_type_code, doc_type_name, doc_type_prop FROM doc_type_code "
                          "WHERE code_use_flag = '1' ORDER BY doc_type_sort",
                          g_arrDocType),
            0);
  // "kind" is the leader from position 5 to 11, and "coded" is what follows the date and year in
  // field 100. A serial has 9999 where a book has four blanks. Type U records have no field 100 to
  // check, hence the null.
  const struct {
    const char *type, *docType, *kind, *coded;
  } cases[] = {
      {"C", "11", "nam  22", "    ekmy0chiy50      ea"},  // 中文图书
      {"C", "21", "nas  22", "9999ekmy0chiy0121    eb"},  // 中文期刊
      {"U", "12", "cam a22", nullptr},                    // 外文图书
      {"U", "22", "cas a22", nullptr},                    // 外文期刊
      {"C", "99", "nam  22", "    ekmy0chiy50      ea"},
  };
  const QString d = varGetSysValue(1).toString().remove(u'-');
  for (const auto &c : cases) {
    SCOPED_TRACE(c.docType);
    QVector<typSubFieldValue> list{{c.type == QLatin1String("C") ? "200a" : "245a", "T"}, {}};
    typMarcRecord r;
    r.strMarcType = c.type;
    r.strDocType = c.docType;
    ASSERT_EQ(intBuildMarcFromFields(list, r), 0) << strMarcLastError().toStdString();
    EXPECT_EQ(r.strLeader.mid(5, 7), c.kind);
    if (!c.coded) continue;
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(r, "100"), marctest::sf("  $a") + d + "d" + d.left(4) + c.coded);
  }
  // SetUp does not reset this table, so it is emptied here for the tests that follow.
  g_arrDocType = typSelectResult();
}

// Two backends and two storage modes make four runs of each test.
INSTANTIATE_TEST_SUITE_P(Backends, MarcStore,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Bool()));
