// The accession report's queries on SQLite and PostgreSQL over a small
// register of copies: groups whose numbers run and do not, an empty call
// number, batch numbers set, empty and NULL, three locations, two
// handlers, hand-over batches; and its ranges, sums and grouping without a
// database.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/frmmultiselectloca.h"
#include "common/ui/gridreport.h"
#include "common/ui/recordwindowrequest.h"
#include "common/windowglobals.h"
#include "platform/ui/ogrid.h"
#include "reports/frmexport.h"
#include "statistics/accessionquery.h"
#include "statistics/frmmarcindate.h"
#include "statistics/frmprtindate.h"
#include "statistics/open.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/whenmodal.h"
#include "tablefiles/xlsxfile.h"

using namespace orvelt::statistics;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

// ---------------------------------------------------------------------------
// Without a database.

TEST(AccessionRanges, RunsOfNumbers) {
  // Neighbours join when their trailing digits go up by one: 0001 to 0003 run and 0005 stands
  // apart. The letters before the digits are not compared, so X001 and Y002 join, and A999 to B000
  // joins as a wrap. AB and AC have no digits and stay single.
  const struct {
    QStringList values;
    const char *ranges;
  } cases[] = {
      {{"0001", "0002", "0003", "0005"}, "0001 - 0003,0005"},
      {{"A0999", "A1000"}, "A0999 - A1000"},
      {{"X001", "Y002"}, "X001 - Y002"},
      {{"A998", "A999", "B000"}, "A998 - B000"},
      {{"0001", "0777", "1003"}, "0001,0777,1003"},
      {{"P7"}, "P7"},
      {{"AB", "AC"}, "AB,AC"},
      {{}, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(strNumberRanges(c.values), c.ranges) << c.ranges;
}

// Judged from the lowest number, the highest and the count alone: P0001 to P0003 with 3 copies has
// no gap, with 2 copies one is missing. A doubtful case has to answer false, since a wrong true
// would print a range that holds numbers not in the list.
TEST(AccessionRanges, ContiguityTakenOnlyWhereItCannotMislead) {
  const struct {
    const char *low, *high;
    int n;
    bool contiguous;
  } cases[] = {
      {"P0001", "P0003", 3, true}, {"P0001", "P0003", 2, false},
      {"0001", "1003", 3, false},  // 0001, 0777, 1003: the last three agree by chance
      {"A998", "B000", 3, false},  // wraps: the sub-query gives the run
      {"A01", "A0001", 1, false},  {"P7", "P7", 1, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(blnContiguous(c.low, c.high, c.n), c.contiguous) << c.low << " " << c.high;
}

TEST(AccessionRanges, ShortestDecimalAndTotalsLine) {
  const std::pair<double, const char *> sums[] = {
      {30.5, "30.5"}, {0.1 + 0.2, "0.3"},          {12.0, "12"}, {0.05, "0.05"},
      {-1.5, "-1.5"}, {1234567.891, "1234567.89"}, {0, "0"}};
  // Amounts pass through whole cents, which removes binary rounding: 0.1 + 0.2 becomes 30 cents
  // and prints as 0.3, and 1234567.891 becomes 123456789 cents and prints as 1234567.89.
  for (const auto &[v, text] : sums) EXPECT_EQ(strShortDecimal(lngCents(v)), text) << v;
  EXPECT_EQ(strTotalsLine({2, 3, 3050}), u8("合计： 2 种， 3 册， 总价 30.5元"));
}

TEST(AccessionRanges, CallNumberConditionText) {
  // The upper end is compared on as many characters as were typed, four for TP39, so TP39.2 still
  // falls inside the range. The blanks around the input are dropped.
  EXPECT_EQ(strCallNoRangeCond("indi_acct", " TP3~TP39 "),
            " (  indi_acct.call_no  >= 'TP3' AND substr(indi_acct.call_no ,1,4)<= 'TP39') ");
  // A single item becomes a prefix search, a pair with "~" a range, and the quote in O'K is
  // doubled for the SQL text.
  EXPECT_EQ(strCallNoRangeCond("t", "A,B~C,O'K"),
            " (   t.call_no  like 'A%' OR (t.call_no  >= 'B' AND substr(t.call_no ,1,1)<= 'C') "
            " OR t.call_no  like 'O''K%') ");
  // Every value is bound.
  DbStatement st = DbStatement::sql();
  appendPieces(st, callNoRangeCond("t", "A,B~C,O'K"));
  // The four values are A%, B, C and O'K%; the length given to substr is not among them.
  EXPECT_EQ(st.values().size(), 4);
  EXPECT_EQ(strCallNoBoxText("  a~c "), "A~C");
}

TEST(AccessionGroups, SortedRunsCloseWithSubtotals) {
  // Date, count: equal dates apart in the list form one group.
  const QVector<QStringList> rows{
      {"2024-05-02", "2"}, {"2024-05-01", "1"}, {"2024-05-02", "3"}, {"2024-05-01", "4"}};
  // Grouped on column 0 and summed on column 1. Rows of one date keep their order in the list, so
  // 2 comes before 3 on the second day, and the subtotals are 1 + 4 and 2 + 3.
  const QVector<GroupedRow> g = groupRows(rows, 0, 1);
  QStringList shown;
  for (const GroupedRow &r : g) shown << (r.subtotal ? "*" : "") + r.cells.join(u'/');
  EXPECT_EQ(shown, QStringList({"2024-05-01/1", "2024-05-01/4", u8("*册数/5"), "2024-05-02/2",
                                "2024-05-02/3", u8("*册数/5")}));
  // A group column of -1 means no grouping: the four rows come back without subtotals.
  EXPECT_EQ(groupRows(rows, -1, 1).size(), 4);
  EXPECT_TRUE(groupRows({}, 0, 1).isEmpty());
  // Numbers sort as numbers.
  const QVector<GroupedRow> n = groupRows({{"10", "1"}, {"9", "1"}}, 0, 1);
  // As text "10" would come before "9"; compared as numbers, 9 is first.
  EXPECT_EQ(n[0].cells[0], "9");
}

// ---------------------------------------------------------------------------
// On a database.

class AccessionDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // The order matters: the environment comes before the database, and the messages, parameters
    // and base codes are loaded from the database before the copies are added. The location names
    // in the lists come from those codes.
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    seed();
  }
  void TearDown() override { db.reset(); }

  static void run(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString() << " " << sql.toStdString();
  }
  // Of the 18 copies, 16 fall in the period the tests use. G0001 lies one day after it and G0002
  // one day before, both priced 100, so a slip at either end would show in the counts and in the
  // sum of 49.8.
  static void seed() {
    run(u8(
        "INSERT INTO marc (marc_rec_no, doc_type_code, m_title, m_author) VALUES "
        "('0000000001', '11', '红楼梦', '曹雪芹'), ('0000000002', '12', 'Hamlet', 'Shakespeare'), "
        "('0000000003', '11', '水浒传', '施耐庵')"));
    // prop, record, call number, price, location, handler, date, batch no, move batch, barcode
    const char *copies[] = {
        "'P0001','0000000001','TP3',10,'01001','0007','2024-05-01','CB1','M1','B0001'",
        "'P0002','0000000001','TP3',20.5,'01001','0007','2024-05-01','CB1','M1','B0002'",
        "'P0003','0000000001','TP3',0.1,'01001','0007','2024-05-01','CB1','M3','B0003'",
        "'0001','0000000002','TP39.2',0.2,'01002','0008','2024-05-02','','M3','B1001'",
        "'0777','0000000002','TP39.2',1,'01002','0008','2024-05-02','','M2','B1002'",
        "'1003','0000000002','TP39.2',1,'01002','0008','2024-05-02','','M2','B1003'",
        "'Q0001','0000000002','TP31',2,'01002','0008','2024-05-02',NULL,'','B2001'",
        "'C0005','0000000003','TP4',3,'01003','0007','2024-05-03',NULL,NULL,'C0005'",
        "'D0001','0000000003','TP2',5,'01001','0008','2024-05-03','CB2','M2','D0001'",
        "'E0001','0000000001','',1,'01003','0007','2024-05-02',NULL,NULL,'E0001'",
        "'E0005','0000000001','',1,'01003','0007','2024-05-02',NULL,NULL,'E0005'",
        "'F0001','0000000003','O''K1',1,'01001','0007','2024-05-02','CB1',NULL,'F0001'",
        "'H0001','0000000003','A1',1,'01001','0007','2024-05-02','CB1',NULL,'H0001'",
        "'H0002','0000000003','B2',1,'01001','0007','2024-05-02','CB1',NULL,'H0002'",
        "'H0003','0000000003','C9.9',1,'01001','0007','2024-05-02','CB1',NULL,'H0003'",
        "'H0004','0000000003','D1',1,'01001','0007','2024-05-02','CB1',NULL,'H0004'",
        "'G0001','0000000001','TP3',100,'01001','0007','2024-05-04','CB1','M1','G0001'",
        "'G0002','0000000001','TP3',100,'01001','0007','2024-04-30','CB1','M1','G0002'",
    };
    // The entries are pieces of SQL with their quotes already in place, so they are pasted in as
    // they stand; this is also how NULL and the empty string stay distinct.
    for (const char *c : copies)
      run(u8("INSERT INTO indi_acct (prop_no, marc_rec_no, call_no, price, dis_location, "
             "resp_wkr, in_date, chk_batch_no, move_batch, bar_code) VALUES (") +
          u8(c) + ")");
  }
  // Three days with both ends included; the other fields keep their defaults, so a test narrows
  // the list by setting just the field it is about.
  static AccessionChoice period() {
    AccessionChoice c;
    c.start = "2024-05-01";
    c.end = "2024-05-03";
    return c;
  }
  // The accession numbers the list by copy gives.
  static QSet<QString> copies(const AccessionChoice &c) {
    AccessionList list;
    EXPECT_EQ(intListByCopy(accessionCond(c, false), list), 0) << g_strErrText.toStdString();
    QSet<QString> out;
    // Column 8 of the list by copy is the accession number. As a set the result does not depend on
    // the order of the rows.
    for (const QStringList &r : list.rows) out << r[8];
    // Checked on each use of this helper, so the total is compared with the rows for the choices
    // of several tests at once.
    EXPECT_EQ(list.totals.copies, list.rows.size());
    return out;
  }
  static QSet<QString> set(std::initializer_list<const char *> l) {
    QSet<QString> out;
    for (const char *s : l) out << s;
    return out;
  }
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

TEST_P(AccessionDb, CallNumbersNarrowTheCopies) {
  // These are 14 of the 16 copies in the period; E0001 and E0005 are left out because their call
  // number is empty.
  const QSet<QString> withCallNo =
      set({"P0001", "P0002", "P0003", "0001", "0777", "1003", "Q0001", "C0005", "D0001", "F0001",
           "H0001", "H0002", "H0003", "H0004"});
  // "A," leaves an empty second item, which matches any copy that has a call number. "a~c" is
  // raised to capitals and takes in C9.9, because only its first character is compared with C.
  // "TP%9" finds TP39.2 but not TP31.
  const struct {
    const char *typed;
    QSet<QString> expected;
  } cases[] = {
      {"TP3~TP39", set({"P0001", "P0002", "P0003", "0001", "0777", "1003", "Q0001"})},
      {"A,", withCallNo},
      {"a~c", set({"H0001", "H0002", "H0003"})},
      {"TP%9", set({"0001", "0777", "1003"})},
      {"O'K", set({"F0001"})},
      {"TP4, TP2", set({"C0005"})},  // a blank after "," stays part of the item
      {"TP2,A", set({"D0001", "H0001"})},
  };
  for (const auto &c : cases) {
    AccessionChoice ch = period();
    ch.callNo = c.typed;
    EXPECT_EQ(copies(ch), c.expected) << c.typed;
  }
}

// A backslash typed in the call-number box is itself on both backends; "%"
// stays a wildcard and "%2" is searched for as typed.
TEST_P(AccessionDb, TypedCallNumbersMatchAsTyped) {
  // In C++ source each backslash is doubled, so S0001 is AB with one backslash and S0004 is AB
  // with two. S0006 holds 30001, the row limit passed further down: it would turn up if a typed
  // "%2" were ever filled in with that limit.
  const char *extra[][2] = {{"S0001", "AB\\"}, {"S0002", "AB\\1"}, {"S0003", "AB1"},
                            {"S0004", "AB\\\\"}, {"S0005", "AB%2X"}, {"S0006", "AB30001X"}};
  // The statement is joined with + and not filled with arg, because one of the call numbers itself
  // contains "%2".
  for (const auto &e : extra)
    run("INSERT INTO indi_acct (prop_no, marc_rec_no, call_no, price, dis_location, resp_wkr, "
        "in_date, bar_code) VALUES (" +
        strSqlQuote(e[0]) + ", '0000000003', " + strSqlQuote(e[1]) +
        ", 1, '01001', '0007', '2024-05-02', " + strSqlQuote(e[0]) + ")");
  const struct {
    const char *typed;
    QSet<QString> expected;
  } cases[] = {
      {"AB\\", set({"S0001", "S0002", "S0004"})},
      {"AB\\1", set({"S0002"})},
      {"AB\\\\", set({"S0004"})},
      {"AB%2", set({"S0005"})},
      {"AB%1", set({"S0002", "S0003", "S0006"})},
  };
  for (const auto &c : cases) {
    AccessionChoice ch = period();
    ch.callNo = c.typed;
    EXPECT_EQ(copies(ch), c.expected) << c.typed;
    // The window's own statement text finds the same.
    typSelectResult r;
    // The list above binds its values, while this text carries them quoted inside the SQL. Both
    // forms have to find the same copies.
    ASSERT_EQ(LIB_DB_SelectAtMost("SELECT prop_no FROM indi_acct WHERE " +
                                      strPiecesText(callNoRangeCond("indi_acct", c.typed)),
                                  r, 30001),
              0)
        << g_strErrText.toStdString();
    QSet<QString> got;
    // The column comes first and the row second in text.
    for (int i = 0; i < r.lngRecordCount; ++i) got << r.text(0, i);
    EXPECT_EQ(got, c.expected) << c.typed;
  }
}

TEST_P(AccessionDb, ChoicesNarrowTheCopies) {
  const struct {
    const char *what;
    // Each case changes the same three-day choice in one respect, so a wrong set points at the one
    // condition named in what. The first two split the period: 9 copies have a batch number, and 7
    // have an empty one or NULL.
    std::function<void(AccessionChoice &)> choose;
    QSet<QString> expected;
  } cases[] = {
      {"new cataloguing", [](AccessionChoice &c) { c.bmMode = 1; },
       set({"P0001", "P0002", "P0003", "D0001", "F0001", "H0001", "H0002", "H0003", "H0004"})},
      {"retrospective", [](AccessionChoice &c) { c.bmMode = 2; },
       set({"0001", "0777", "1003", "Q0001", "C0005", "E0001", "E0005"})},
      {"end day included", [](AccessionChoice &c) { c.start = c.end; }, set({"C0005", "D0001"})},
      {"one location",
       [](AccessionChoice &c) {
         c.locations = AccessionChoice::Locations::One;
         c.locationCode = "01003";
       },
       set({"C0005", "E0001", "E0005"})},
      {"several locations",
       [](AccessionChoice &c) {
         c.locations = AccessionChoice::Locations::Several;
         // The third code contains quotes and would match every copy if it were pasted into the
         // SQL unquoted. As a plain value it matches no location, so the other two decide the
         // result.
         c.locationCodes = QStringList{"01002", "01003", "x') OR ('1'='1"};
       },
       set({"0001", "0777", "1003", "Q0001", "C0005", "E0001", "E0005"})},
      {"handler", [](AccessionChoice &c) { c.worker = "0008"; },
       set({"0001", "0777", "1003", "Q0001", "D0001"})},
      {"batches",
       [](AccessionChoice &c) {
         // G0001 and G0002 also carry M1, but their dates keep them out.
         c.batches = QStringList{"M1", "M3"};
       },
       set({"P0001", "P0002", "P0003", "0001"})},
      {"document type", [](AccessionChoice &c) { c.docTypeCode = "12"; },
       set({"0001", "0777", "1003", "Q0001"})},
  };
  for (const auto &c : cases) {
    AccessionChoice ch = period();
    c.choose(ch);
    EXPECT_EQ(copies(ch), c.expected) << c.what;
  }
}

TEST_P(AccessionDb, ListByRecordRangesAndTotalsAgreeWithTheRows) {
  AccessionList list;
  ASSERT_EQ(intListByRecord(accessionCond(period(), true), list), 0) << g_strErrText.toStdString();
  ASSERT_EQ(list.titles.size(), 14);
  QHash<QString, QStringList> byProp;  // first accession number of a group -> row
  qint64 count = 0, cents = 0;
  for (const QStringList &r : list.rows) {
    ASSERT_EQ(r.size(), 14);
    // The first number is cut at the first comma and then at the first blank, so both "P0001 -
    // P0003" and "0001,0777,1003" give a usable key.
    byProp.insert(r[12].section(u',', 0, 0).section(u' ', 0, 0), r);
    count += r[9].toLongLong();
    // Summed in whole cents, so the comparison with the total below is exact.
    cents += lngCents(r[8].toDouble());
  }
  EXPECT_EQ(list.totals.records, 3);
  EXPECT_EQ(list.totals.copies, 16);
  EXPECT_EQ(count, list.totals.copies);
  EXPECT_EQ(cents, list.totals.priceCents);
  const struct {
    const char *first, *props, *bars, *count, *price;
  } groups[] = {
      {"P0001", "P0001 - P0003", "B0001 - B0003", "3", "30.60"},
      {"0001", "0001,0777,1003", "B1001 - B1003", "3", "2.20"},
      {"E0001", "E0001,E0005", "E0001,E0005", "2", "2.00"},  // empty call number
      {"C0005", "C0005", "C0005", "1", "3.00"},
  };
  // The price is the group's sum: 10 + 20.5 + 0.1 gives 30.60. The numbers 0001, 0777 and 1003 do
  // not run while their barcodes do, so one row can show a list in one column and a range in the
  // other.
  for (const auto &g : groups) {
    ASSERT_TRUE(byProp.contains(g.first)) << g.first;
    const QStringList &r = byProp[g.first];
    EXPECT_EQ(r[12], g.props);
    EXPECT_EQ(r[13], g.bars);
    EXPECT_EQ(r[9], g.count);
    EXPECT_EQ(r[8], g.price);
  }
  EXPECT_EQ(byProp["P0001"][3], u8("红楼梦"));
  EXPECT_EQ(byProp["P0001"][2], u8("中文图书借阅室"));
  // Column 11 holds the record number, which the report and the cataloguing button need.
  EXPECT_EQ(byProp["0001"][11], "0000000002");
  // Only numbers that do not run are asked for: the accession numbers of
  // two groups, the barcodes of one.
  EXPECT_EQ(list.subQueries, 3);
}

TEST_P(AccessionDb, TotalsLineAndAnEmptyPeriod) {
  AccessionChoice c = period();
  AccessionList list;
  c.batches = QStringList{"M1"};
  ASSERT_EQ(intListByRecord(accessionCond(c, true), list), 0);
  // M1 in the period is P0001 and P0002, two copies of one record: 10 + 20.5.
  EXPECT_EQ(strTotalsLine(list.totals), u8("合计： 1 种， 2 册， 总价 30.5元"));
  c.batches = QStringList{"M3"};
  ASSERT_EQ(intListByCopy(accessionCond(c, false), list), 0);
  // M3 is P0003 at 0.1 and 0001 at 0.2, from two records; the sum prints as 0.3 without a rounding
  // tail.
  EXPECT_EQ(strTotalsLine(list.totals), u8("合计： 2 种， 2 册， 总价 0.3元"));
  // A row shows its price with two decimals, whereas the totals line uses the shortest form.
  EXPECT_EQ(list.rows[0][6], "0.10");
  c = period();
  c.start = c.end = "2025-01-01";
  ASSERT_EQ(intListByRecord(accessionCond(c, true), list), 0);
  // The same list object still held the M3 result, so this also shows that a new query replaces
  // the old totals and rows. An empty period is a success, not an error.
  EXPECT_EQ(list.totals.records, 0);
  EXPECT_TRUE(list.rows.isEmpty());
}

TEST_P(AccessionDb, BatchListAndRecordsToOpen) {
  AccessionChoice c = period();
  typSelectTexts r;
  ASSERT_EQ(LIB_DB_SelectTexts(stMoveBatches(c), r), 0) << g_strErrText.toStdString();
  EXPECT_EQ(r.arrText[0], QVector<QString>({"M1", "M2", "M3"}));  // the empty batch is none
  c.bmMode = 2;
  ASSERT_EQ(LIB_DB_SelectTexts(stMoveBatches(c), r), 0);
  // The retrospective copies that have a hand-over batch are 0001 in M3 and 0777 and 1003 in M2,
  // which leaves M1 out.
  EXPECT_EQ(r.arrText[0], QVector<QString>({"M2", "M3"}));
  c = period();
  c.worker = "0008";
  ASSERT_EQ(LIB_DB_SelectTexts(stCondRecords(accessionCond(c, true), true), r), 0)
      << g_strErrText.toStdString();
  // Handler 0008 has four copies of record 2 and one of record 3; each record comes back once, in
  // order.
  EXPECT_EQ(r.arrText[0], QVector<QString>({"0000000002", "0000000003"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, AccessionDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

void screenshot(QWidget *w, const QString &name) {
  // Pictures are taken when the variable names a folder; otherwise the call does nothing, so a
  // normal run writes no files.
  if (const char *dir = getenv("ORVELT_SCREENSHOTS"))
    w->grab().save(QString::fromLocal8Bit(dir) + u'/' + name + ".png");
}

// ---------------------------------------------------------------------------
// The window, offscreen, its boxes answered by the scripted prompter.

class AccessionWindow : public AccessionDb {
 protected:
  void SetUp() override {
    // The database fixture comes first because the statements below need its tables, and the
    // handlers are added before the window is opened so that it can offer them.
    AccessionDb::SetUp();
    run(u8("INSERT INTO lib_worker (wkr_no, wkr_name) VALUES ('0007', '张三'), ('0008', '李四')"));
    ScriptedPrompter::instance().clear();
    orvelt::ui::setGridReportOpener([this](const orvelt::ui::GridReportRequest &r) {
      reports.push_back(r);
      // The report's rows travel in a global beside the request, so they are copied at the moment
      // of the call, before a later print can replace them.
      input = g_varGridRpt;
    });
    accessionHooks().openRecords = [this](const orvelt::ui::RecordWindowRequest &r) {
      opened.push_back(r);
    };
    w = openMarcInDate();
    ASSERT_TRUE(w);
    // The same three days as period(), so the results can be compared with those of the tests
    // without a window.
    w->DTPicker1[0]->setDate(QDate(2024, 5, 1));
    w->DTPicker1[1]->setDate(QDate(2024, 5, 3));
  }
  void TearDown() override {
    // The window goes first, while the handlers it may call are still in place. The handlers hold
    // this and are removed next, and the database is closed last.
    delete marcInDateWindow();
    orvelt::ui::setGridReportOpener(nullptr);
    orvelt::ui::setFileDialogRunner({});
    accessionHooks() = {};
    ScriptedPrompter::instance().clear();
    AccessionDb::TearDown();
  }
  static void choose(QComboBox *c, int row) {
    c->setCurrentIndex(row);
    // setCurrentIndex does not send activated, which Qt keeps for a user's choice, so the signal
    // is sent by hand to run the window's handler.
    emit c->activated(row);
  }
  static QStringList asked() {
    QStringList texts;
    for (const auto &a : ScriptedPrompter::instance().asked) texts << a.request.text;
    return texts;
  }
  // The grid's rows, subtotal rows starred.
  QStringList shown(int col) const {
    QStringList out;
    // Row 0 holds the titles and is skipped.
    for (int r = 1; r < w->vsfDetail->rows(); ++r)
      out << (w->blnSubtotalRow(r) ? "*" : "") + w->vsfDetail->textMatrix(r, col);
    return out;
  }
  // Set by openMarcInDate and not deleted through this pointer: TearDown asks marcInDateWindow()
  // for the window instead.
  frmMarcInDate *w = nullptr;
  std::vector<orvelt::ui::GridReportRequest> reports;
  std::vector<QStringList> input;
  std::vector<orvelt::ui::RecordWindowRequest> opened;
};

TEST_P(AccessionWindow, ListsGroupsAndPrintsTheReport) {
  const QRect area = w->screen()->availableGeometry();
  EXPECT_LE(w->window()->frameGeometry().width(), area.width());
  EXPECT_LE(w->window()->frameGeometry().height(), area.height());
  // Row 1 lists by record with 14 columns; row 0, chosen at the end of this test, lists by copy
  // with 18.
  choose(w->cboType, 1);
  w->cmdStat->click();
  EXPECT_EQ(w->lblSum->text(), u8("合计： 3 种， 16 册， 总价 49.8元"));
  EXPECT_EQ(w->vsfDetail->cols(), 14);
  EXPECT_TRUE(w->cmdCata->isEnabled());
  EXPECT_FALSE(w->vsfDetail->isColHidden(10));
  // By date: each day one group, its subtotal bold, "册数" in the group
  // column, the day's copies in the count column.
  w->optTotal[1]->click();
  screenshot(w->window(), "frmMarcInDate-by-date");
  QStringList days = shown(0);
  // The copies fall on three days, so there are three subtotals, the last of them closing the
  // list.
  EXPECT_EQ(days.count(u8("*册数")), 3);
  EXPECT_EQ(days.last(), u8("*册数"));
  int subtotal = 0;
  qint64 sum = 0, counted = 0;
  // Subtotals and plain rows are added up apart. Both have to give 16: a copy counted twice, or
  // left out of its group, would set them apart.
  for (int r = 1; r < w->vsfDetail->rows(); ++r) {
    if (w->blnSubtotalRow(r)) {
      sum += w->vsfDetail->textMatrix(r, 9).toLongLong();
      ++subtotal;
      if (subtotal == 1) {
        EXPECT_EQ(w->vsfDetail->textMatrix(r, 9), "3");  // 2024-05-01
      }
    } else {
      counted += w->vsfDetail->textMatrix(r, 9).toLongLong();
    }
  }
  EXPECT_EQ(sum, 16);
  EXPECT_EQ(counted, 16);
  // 仅作合计 takes the subtotal rows away.
  w->optTotal[0]->click();
  EXPECT_EQ(shown(0).count(u8("*册数")), 0);
  // The 16 copies make 11 rows by record: three groups of 3, 3 and 2 copies, and eight rows of one
  // copy.
  EXPECT_EQ(w->vsfDetail->rows() - 1, 11);
  // The report: seven texts, the record number in column 0.
  w->optTotal[2]->click();
  const int rows = w->vsfDetail->rows() - 1;
  w->cmdPrint->click();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(asked().isEmpty());
  const auto &info = reports[0].lblInfo;
  EXPECT_EQ(info[0], u8("文献资源入藏明细 "));
  EXPECT_EQ(info[1], u8("起始日期： 2024-05-01"));
  EXPECT_EQ(info[2], u8("截至日期： 2024-05-03"));
  EXPECT_EQ(info[3], u8("文献类型:  [全部]"));
  EXPECT_EQ(info[4], u8("馆藏地：所有馆藏地"));
  EXPECT_EQ(info[5], w->lblSum->text());
  EXPECT_EQ(info[6], "");
  ASSERT_EQ(int(input.size()), rows + 1);
  EXPECT_EQ(input[0][1], u8("入藏日期"));
  // The record number is put in front, so grid column 2 is found in input column 3. The titles in
  // row 0 shift the same way, and the rows are compared in the order shown, subtotal rows
  // included.
  for (int r = 1; r <= rows; ++r) {
    EXPECT_EQ(input[size_t(r)][0], w->vsfDetail->textMatrix(r, 11)) << r;
    EXPECT_EQ(input[size_t(r)][3], w->vsfDetail->textMatrix(r, 2)) << r;
  }
  // A switch of the type empties the grid; 编目 then does nothing.
  choose(w->cboType, 0);
  EXPECT_EQ(w->vsfDetail->rows(), 1);
  EXPECT_EQ(w->vsfDetail->cols(), 18);
  w->cmdCata->click();
  w->cmdPrint->click();
  // With the grid emptied neither button has anything to work on: no record window is opened, and
  // the count of reports stays at one.
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(reports.size(), 1u);
}

// 编目(&C) is enabled exactly while it opens something: after a list with
// rows, and not while the batch panel is up.
TEST_P(AccessionWindow, CatalogueButtonOnlyWhenAListIsThere) {
  screenshot(w->window(), "frmMarcInDate-load");
  EXPECT_FALSE(w->cmdCata->isEnabled());
  const struct {
    const char *what;
    std::function<void()> change;
  } changes[] = {
      {"start date", [this] { w->DTPicker1[0]->setDate(QDate(2024, 4, 30)); }},
      {"mode", [this] { w->optBmMode[2]->click(); }},
      {"worker", [this] { choose(w->cboWorker, 1); }},
      {"location", [this] { choose(w->cboLocation, 0); }},
      {"batches ticked and cancelled",
       [this] {
         w->chkBatch->click();
         w->cmdCancel->click();
       }},
  };
  // No list has been drawn up yet, so none of these changes may enable the button by itself, not
  // even closing the batch panel.
  for (const auto &c : changes) {
    c.change();
    EXPECT_FALSE(w->cmdCata->isEnabled()) << c.what;
  }
  // Batches chosen and confirmed before any list: still nothing to open.
  w->chkBatch->click();
  w->lstBatch->selectAll();
  w->cmdOk->click();
  EXPECT_FALSE(w->cmdCata->isEnabled());
  w->chkBatch->click();
  // The worker, location and mode changed above are put back so that the list has rows. The start
  // date stays at 30 April.
  choose(w->cboWorker, 0);
  choose(w->cboLocation, 0);
  w->optBmMode[0]->click();
  w->cmdStat->click();
  ASSERT_GT(w->vsfDetail->rows(), 1);
  EXPECT_TRUE(w->cmdCata->isEnabled());
  // A changed condition keeps the list it would open; the panel holds it off.
  w->optBmMode[1]->click();
  EXPECT_TRUE(w->cmdCata->isEnabled());
  // Ticking opens the panel, which holds the button off while the list is still there; cancelling
  // gives it back without a new query.
  w->chkBatch->click();
  EXPECT_FALSE(w->cmdCata->isEnabled());
  w->cmdCancel->click();
  EXPECT_TRUE(w->cmdCata->isEnabled());
  // Switching the type empties the grid, so the button goes off with it.
  choose(w->cboType, 1);
  EXPECT_FALSE(w->cmdCata->isEnabled());
  // A period without copies lists nothing to open.
  w->DTPicker1[0]->setDate(QDate(2030, 1, 1));
  w->DTPicker1[1]->setDate(QDate(2030, 1, 1));
  // The query runs and finds nothing; a list with no rows must leave the button off.
  w->cmdStat->click();
  EXPECT_FALSE(w->cmdCata->isEnabled());
}

TEST_P(AccessionWindow, GroupedPrintTakesTheListInItsOrder) {
  // The grouping is chosen before the list is made, so the grid is already grouped when the print
  // takes it over.
  w->optTotal[2]->click();  // by location
  w->cmdStat->click();
  frmPrtInDate preview;
  w->subPrintGrouped(preview, false);
  const auto &rows = preview.table().grid.rows;
  // One title row and 16 copies: the subtotal rows of the grid are not handed over, because the
  // preview does its own grouping by the column numbers set below.
  ASSERT_EQ(rows.size(), 17u);  // the title row and the copies, no subtotal
  // In the list by copy, column 14 is the location, and the sums are taken over columns 10 and 6,
  // the latter being the price.
  EXPECT_EQ(preview.m_iGroupOn, 14);
  EXPECT_EQ(preview.m_iCountOn1, 10);
  EXPECT_EQ(preview.m_iCountOn2, 6);
  EXPECT_EQ(preview.lblHeader, u8("起始日期： 2024-05-01  截至日期： 2024-05-03"));
  EXPECT_EQ(preview.m_strTotal, w->lblSum->text());
  const QStringList texts = preview.pages()->texts(0);
  EXPECT_TRUE(texts.contains(u8("馆藏地： 中文图书借阅室")));
  EXPECT_TRUE(texts.contains(u8("本批统计 合计： 3 种， 16 册， 总价 49.8元")));
  // The window's grid is grouped again by that column.
  EXPECT_EQ(shown(14).count(u8("*册数")), 3);
}

TEST_P(AccessionWindow, AWorkerChosenLeavesTheShownGroupsUntilTheNextList) {
  w->optTotal[3]->click();
  w->cmdStat->click();
  EXPECT_TRUE(shown(15).contains(u8("*册数")));
  choose(w->cboWorker, 2);  // 0008
  // With one handler chosen, grouping by handler has nothing to tell apart, so that choice is
  // switched off and no grouping stays marked. The grid keeps what it shows until the next query.
  EXPECT_FALSE(w->optTotal[3]->isEnabled());
  for (QRadioButton *o : w->optTotal) EXPECT_FALSE(o->isChecked());
  EXPECT_TRUE(shown(15).contains(u8("*册数")));
  w->cmdStat->click();
  // Handler 0008 has five copies in the period, and without a grouping no subtotal row comes
  // between them.
  EXPECT_EQ(shown(15), QStringList({"0008", "0008", "0008", "0008", "0008"}));
  // By copy the handler stays shown; by record it is hidden.
  EXPECT_FALSE(w->vsfDetail->isColHidden(15));
  choose(w->cboType, 1);
  w->cmdStat->click();
  // By record the handler sits in column 10, which was visible in the first window test, where no
  // handler was chosen.
  EXPECT_TRUE(w->vsfDetail->isColHidden(10));
  choose(w->cboWorker, 0);
  EXPECT_TRUE(w->optTotal[3]->isEnabled());
}

TEST_P(AccessionWindow, PaperQuestionFromFiveHundredRows) {
  std::vector<orvelt::ui::FileDialogRequest> boxes;
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &r) {
    boxes.push_back(r);
    // An answer built from defaults stands for a save box that was cancelled.
    return orvelt::ui::FileDialogAnswer{};
  });
  // 499 rows print without a question and 500 are the first to bring it up, so the limit is
  // checked from both sides.
  for (const int rows : {499, 500}) {
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    // Rows are set straight on the grid with no query behind them, as the question depends on
    // their number. The one added is the title row.
    w->vsfDetail->setRows(rows + 1);
    w->cmdPrint->click();
    if (rows == 499) {
      EXPECT_TRUE(asked().isEmpty());
      EXPECT_EQ(reports.size(), 1u);
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_EQ(asked(), QStringList(u8("打印500条记录会消耗大量纸张,是否直接输出到文件?"
                                        "（点击取消按钮继续打印）")));
      // The workbook's save box, cancelled: nothing more, no report.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].title, u8("保存到工作簿"));
      EXPECT_TRUE(boxes[0].save);
      // Still the one report of the round with 499 rows: after a cancelled save box nothing is
      // printed instead.
      EXPECT_EQ(reports.size(), 1u);
    }
  }
}

// 600 copies sent to a file: the workbook's table holds every row and every
// column, 入藏日期 first, the prices and counts as numbers.
TEST_P(AccessionWindow, LongListGoesWholeToAWorkbook) {
  const bool pg = GetParam() == Backend::PostgreSQL;
  // PostgreSQL has generate_series, while SQLite gets a recursive query that counts up to 600.
  // Both give a table n with a column i, so the inserts below are written once.
  const QString numbers = pg ? "generate_series(1, 600) AS n(i)"
                             : "(WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                               "WHERE i < 600) SELECT i FROM s) AS n";
  // An 8 followed by nine digits: i = 1 gives 8000000001. The leading 8 keeps these numbers apart
  // from the seeded ones.
  const QString no = pg ? "'8' || lpad(i::text, 9, '0')" : "printf('8%09d', i)";
  run("INSERT INTO marc (marc_rec_no, doc_type_code, m_title) SELECT " + no + ", '11', 'T' || " +
      (pg ? "i::text" : "i") + " FROM " + numbers);
  const QString copies =
      "INSERT INTO indi_acct (prop_no, marc_rec_no, in_date, dis_location, resp_wkr, price) ";
  // The prices run from 0.1 to 60, and the date lies outside the seeded copies, so the list holds
  // these 600 and nothing else.
  run(copies + "SELECT " + no + ", " + no + ", '2025-02-01', '01001', '0007', i * 0.1 FROM " +
      numbers);
  w->DTPicker1[0]->setDate(QDate(2025, 2, 1));
  w->DTPicker1[1]->setDate(QDate(2025, 2, 1));
  w->cmdStat->click();
  ASSERT_EQ(w->vsfDetail->rows(), 601);
  QTemporaryDir dir;
  const QString file = dir.filePath(u8("入藏.xlsx"));
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &) {
    return orvelt::ui::FileDialogAnswer{file, 1};
  });
  bool tableDialog = false;
  // Arranged before the print button is clicked, because that click does not return until the
  // modal dialog has been closed.
  orvelt::test::whenModalShown<QDialog>([&](QDialog *d) {
    auto *t = qobject_cast<orvelt::reports::frmExp2Table *>(d);
    if (!t) {
      ADD_FAILURE() << "not the table dialog: " << d->objectName().toStdString();
      // An unexpected dialog is closed as well; left open, it would block the test.
      d->reject();
      return;
    }
    tableDialog = true;
    EXPECT_TRUE(t->optTable[0]->isChecked());
    t->txtTable->setText(u8("入藏明细"));
    t->cmdOK->click();
  });
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->cmdPrint->click();
  // Shows that the dialog really came up, since the checks inside the handler would be passed over
  // silently if it had not.
  EXPECT_TRUE(tableDialog);
  EXPECT_EQ(asked(), QStringList({u8("打印600条记录会消耗大量纸张,是否直接输出到文件?"
                                     "（点击取消按钮继续打印）"),
                                  u8("数据导出完毕!")}));
  EXPECT_TRUE(reports.empty());

  // The project's reader: the grid's titles, every row, the cells as shown.
  QString why;
  const auto book = orvelt::tablefiles::readXlsxWorkbook(file, &why);
  ASSERT_TRUE(book) << why.toStdString();
  ASSERT_EQ(book->sheets.size(), 1u);
  const orvelt::tablefiles::Table &t = book->sheets[0].table;
  EXPECT_EQ(t.name(), u8("入藏明细"));
  QStringList titles;
  for (int c = 0; c < w->vsfDetail->cols(); ++c) titles << w->vsfDetail->textMatrix(0, c);
  ASSERT_EQ(t.columns(), titles);
  EXPECT_EQ(t.columns()[0], u8("入藏日期"));
  ASSERT_EQ(t.rowCount(), 600);
  // The columns are looked up by title, so the checks below do not depend on where price and count
  // stand.
  const int price = int(titles.indexOf(u8("价格"))), count = int(titles.indexOf(u8("册数")));
  using orvelt::tablefiles::XlsxKind;
  const auto &kinds = book->sheets[0].kinds;
  for (int r = 0; r < 600; ++r) {
    EXPECT_EQ(t.cell(r, 0), "2025-02-01") << r;
    EXPECT_EQ(t.cell(r, 17), w->vsfDetail->textMatrix(r + 1, 17)) << r;
    EXPECT_EQ(t.cell(r, price).toDouble(), w->vsfDetail->textMatrix(r + 1, price).toDouble()) << r;
    // The kinds lie in one flat array of 18 per row with the titles as row 0, so data row r starts
    // at (r + 1) * 18: the price in the first data row is at 18 + price.
    EXPECT_EQ(kinds[size_t(r + 1) * 18 + size_t(price)], XlsxKind::Number) << r;
    EXPECT_EQ(kinds[size_t(r + 1) * 18 + size_t(count)], XlsxKind::Number) << r;
    EXPECT_EQ(kinds[size_t(r + 1) * 18 + 17], XlsxKind::Text) << r;  // the record number
  }
  // xlsx2csv: the same 601 lines, the price with its two decimals.
  QProcess p;
  // The outside program xlsx2csv has to be installed: if it cannot be started, waitForFinished
  // answers false and the test fails on the next line.
  p.start("xlsx2csv", {"-d", "tab", file});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QStringList lines =
      QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 601);
  EXPECT_EQ(lines[0].split(u'\t'), titles);
  for (int r = 1; r <= 600; ++r) {
    // Empty cells are kept in this split, unlike the split into lines, so the 18 columns stay in
    // their places.
    const QStringList cells = lines[r].split(u'\t');
    ASSERT_EQ(cells.size(), 18) << r;
    EXPECT_EQ(cells[0], "2025-02-01");
    // Compared as text here, where the reader's cells were compared as numbers, so the two
    // decimals are checked too.
    EXPECT_EQ(cells[price], w->vsfDetail->textMatrix(r, price)) << r;
    EXPECT_EQ(cells[count], "1");
    EXPECT_EQ(cells[17], w->vsfDetail->textMatrix(r, 17)) << r;
  }
}

TEST_P(AccessionWindow, BatchPanel) {
  w->chkBatch->click();
  EXPECT_TRUE(w->picBatch->isVisible());
  screenshot(w->window(), "frmMarcInDate-batches");
  // While the panel is up no list can be drawn up.
  EXPECT_FALSE(w->cmdStat->isEnabled());
  ASSERT_EQ(w->lstBatch->count(), 3);
  // Confirming with nothing selected brings a message and leaves the panel open for another try.
  w->cmdOk->click();
  EXPECT_EQ(asked(), QStringList(u8("尚未选择批次!")));
  EXPECT_TRUE(w->picBatch->isVisible());
  w->lstBatch->item(0)->setSelected(true);  // M1
  w->cmdOk->click();
  EXPECT_FALSE(w->picBatch->isVisible());
  EXPECT_TRUE(w->chkBatch->isChecked());
  w->cmdStat->click();
  // M1 selects P0001 and P0002 in the period, priced 10 and 20.5.
  EXPECT_EQ(w->lblSum->text(), u8("合计： 1 种， 2 册， 总价 30.5元"));
  // A changed condition drops the list: the next tick reads it again.
  w->optBmMode[2]->click();
  EXPECT_FALSE(w->chkBatch->isChecked());
  // The batches on offer depend on the other conditions, so a list read under the old ones may not
  // be used again.
  EXPECT_FALSE(w->blnBatchLoaded());
  // Select-all below 999 batches only.
  for (const int n : {998, 999}) {
    ScriptedPrompter::instance().clear();
    w->lstBatch->clear();
    // The entries are written straight into the list box, since what counts here is their number:
    // 998 are all selected, while 999 bring the message and select none.
    for (int i = 0; i < n; ++i) w->lstBatch->addItem(QString::number(i));
    w->cmdAll->click();
    EXPECT_EQ(w->lstBatch->selectedItems().size(), n == 998 ? 998 : 0);
    EXPECT_EQ(asked(), n == 998 ? QStringList() : QStringList(u8("超过最大选择!")));
  }
  w->chkBatch->click();
  w->chkBatch->click();
  w->cmdCancel->click();
  EXPECT_FALSE(w->chkBatch->isChecked());
  EXPECT_TRUE(w->cmdStat->isEnabled());
}

TEST_P(AccessionWindow, SeveralLocationsChosenAndCancelled) {
  // The entry for several locations is the last one in the box.
  const int several = w->cboLocation->count() - 1;
  w->cmdStat->click();
  // None chosen yet: the list asks for one and runs nothing.
  w->cboLocation->setCurrentIndex(several);
  const QString before = w->lblSum->text();
  w->cmdStat->click();
  EXPECT_EQ(asked(), QStringList(u8("请选择馆藏地")));
  EXPECT_EQ(w->lblSum->text(), before);
  EXPECT_FALSE(w->strCond().contains("dis_location"));
  orvelt::test::whenModalShown<QDialog>([](QDialog *d) {
    // Stands in for the user's choice: the dialog hands its result back through these globals,
    // with the codes already in SQL quotes, and g_blnDlgOK tells the window to take it over.
    g_strSelLoca = "'01003'";
    g_strSelLocaName = u8("外文图书阅览室");
    g_blnDlgOK = true;
    d->accept();
  });
  choose(w->cboLocation, several);
  EXPECT_EQ(w->strLocaList(), "'01003'");
  orvelt::test::whenModalShown<QDialog>(
      [](QDialog *d) { dynamic_cast<frmMultiSelectLoca *>(d)->cmdCancel->click(); });
  choose(w->cboLocation, several);
  EXPECT_EQ(w->strLocaList(), "'01003'");
  EXPECT_EQ(w->strLocaListName(), u8("外文图书阅览室"));
  w->cmdStat->click();
  // Location 01003 holds C0005 at 3 and E0001 and E0005 at 1 apiece: three copies of two records,
  // 5 in total.
  EXPECT_EQ(w->lblSum->text(), u8("合计： 2 种， 3 册， 总价 5元"));
  w->cmdPrint->click();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].lblInfo[4], u8("馆藏地：外文图书阅览室"));
}

TEST_P(AccessionWindow, RecordsOpenUpToThirtyThousand) {
  const bool pg = GetParam() == Backend::PostgreSQL;
  // As in the workbook test, each backend counts in its own way, and the shared inserts read the
  // column i.
  const QString numbers = pg ? "generate_series(1, 30000) AS n(i)"
                             : "(WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                               "WHERE i < 30000) SELECT i FROM s) AS n";
  const QString no = pg ? "'9' || lpad(i::text, 9, '0')" : "printf('9%09d', i)";
  run("INSERT INTO marc (marc_rec_no, doc_type_code) SELECT " + no + ", '11' FROM " + numbers);
  run("INSERT INTO indi_acct (prop_no, marc_rec_no, in_date, dis_location, resp_wkr) SELECT " + no +
      ", " + no + ", '2025-01-01', '01001', '0007' FROM " + numbers);
  // The day lies outside the seeded copies, so the count is exactly 30000.
  w->DTPicker1[0]->setDate(QDate(2025, 1, 1));
  w->DTPicker1[1]->setDate(QDate(2025, 1, 1));
  choose(w->cboType, 1);
  w->cmdStat->click();
  // The copies were added without a price, and the sum of none is shown as 0.
  EXPECT_EQ(w->lblSum->text(), u8("合计： 30000 种， 30000 册， 总价 0元"));
  w->cmdCata->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].title, u8("【MARC】书目数据"));
  EXPECT_EQ(opened[0].loadMode, 0);
  // 30000 records are the most that still open, and they are handed over whole.
  EXPECT_EQ(opened[0].resultList.lngRecordCount, 30000);
  EXPECT_EQ(opened[0].resultList.text(0, 0), "9000000001");
  // One more record on the same day makes 30001.
  run("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('9100000000', '11')");
  run("INSERT INTO indi_acct (prop_no, marc_rec_no, in_date) VALUES ('X1', '9100000000', "
      "'2025-01-01')");
  // The list is not drawn up again before this click, yet the new record counts: the button
  // queries the database afresh and does not go by the rows in the grid.
  w->cmdCata->click();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(asked(), QStringList(u8("结果集数目过多")));
}

INSTANTIATE_TEST_SUITE_P(Backends, AccessionWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
