// The workload statistics and the operation-log search and count windows on
// SQLite and PostgreSQL: seeded log rows over several days, three workers,
// channel codes, copies, records and a reader with several certificates;
// the windows driven by their keys and the mouse, their reports caught at
// the grid report's opener.

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/ui/gridreport.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowrules.h"
#include "statistics/frmlogsearch.h"
#include "statistics/frmlogstat.h"
#include "statistics/frmstatjob.h"
#include "statistics/logquery.h"
#include "statistics/open.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using namespace orvelt::statistics;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using orvelt::ui::OGrid;

namespace {

// Returns the row texts in list order, so one comparison checks a combo box's content, order and
// length together.
QStringList items(const QComboBox *c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Starts at row 1 because row 0 holds the titles. A grid with titles only gives an empty list, and
// a failed comparison then shows the missing rows.
QStringList column(const OGrid *g, int col) {
  QStringList out;
  for (int r = 1; r < g->rows(); ++r) out << g->textMatrix(r, col);
  return out;
}

// The texts of the prompts recorded since the last clear(), oldest first. The tests use its size
// as the number of messages shown so far, so it keeps growing within a test.
QStringList asked() {
  QStringList texts;
  for (const auto &a : ScriptedPrompter::instance().asked) texts << a.request.text;
  return texts;
}

// Saves a picture only when ORVELT_SCREENSHOTS names a directory. The file is named after the
// window's object name, so a later shot of the same window, also from the other backend's run,
// replaces the earlier one.
void screenshot(QWidget *w) {
  if (const char *dir = getenv("ORVELT_SCREENSHOTS"))
    w->grab().save(QString::fromLocal8Bit(dir) + u'/' + w->objectName() + ".png");
}

// The window lies inside its screen (the offscreen screen is 800x600).
void fitsSmallScreen(const QWidget *w) {
  // availableGeometry leaves out panels and docks, and frameGeometry includes the title bar and
  // borders, so the window has to fit with its frame.
  const QRect area = w->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(w->frameGeometry()))
      << w->objectName().toStdString() << " " << w->frameGeometry().width() << "x"
      << w->frameGeometry().height() << " in " << area.width() << "x" << area.height();
}

// Acts as a user's choice. Qt emits activated only for user interaction, so setCurrentIndex alone
// would not reach handlers connected to it. The index is set first so that such a handler already
// reads the new row.
void choose(QComboBox *c, int row) {
  c->setCurrentIndex(row);
  emit c->activated(row);
}

// Chooses the first row with this prefix, so a code such as "20001" is enough without its name. If
// none matches, the failure is recorded but the test goes on with the old choice.
void chooseText(QComboBox *c, const QString &startsWith) {
  for (int i = 0; i < c->count(); ++i)
    if (c->itemText(i).startsWith(startsWith)) return choose(c, i);
  ADD_FAILURE() << "no row " << startsWith.toStdString();
}

// ---------------------------------------------------------------------------
// The tables and statements, without a database.

TEST(LogQuery, BusinessesChannelsAndWorkerRows) {
  EXPECT_EQ(businessNames().size(), 8);
  // Both "[不限]" and "其他" give "0", so the digit alone cannot tell these two apart.
  const std::pair<const char *, const char *> codes[] = {
      {"采访", "1"}, {"编目", "2"},   {"期刊", "5"}, {"统计", "7"},
      {"系统", "6"}, {"[不限]", "0"}, {"其他", "0"}};
  for (const auto &[name, digit] : codes) EXPECT_EQ(strBusinessCode(u8(name)), digit) << name;
  // The business is read from the type's first digit: "10004" gives 1 and so 采访. A leading 9, a
  // "0" and an empty type have no business and give an empty name, not an error.
  const std::pair<const char *, const char *> names[] = {
      {"10004", "采访"}, {"60042", "系统"}, {"70001", "统计"}, {"90001", ""}, {"0", ""}, {"", ""}};
  for (const auto &[type, name] : names) EXPECT_EQ(strBusinessName(type), u8(name)) << type;
  // Rows do not follow the digits all the way: 6 stands in row 7 and 7 in row 6. Only the first
  // character counts ("6x" is read as 6), and a head without a business falls back to row 0, the
  // unrestricted one.
  const std::pair<const char *, int> heads[] = {{"", 0},  {"  ", 0}, {"1", 1}, {"6x", 7},
                                                {"7", 6}, {"8", 0},  {"x", 0}};
  for (const auto &[head, row] : heads) EXPECT_EQ(intBusinessRowOfHead(head), row) << head;
  // Number and name lose their outer blanks by default. With false as the last argument the name "
  // A " keeps both of its blanks.
  EXPECT_EQ(strWorkerRow(" 7 ", u8(" 张三 ")), u8("7       张三"));
  EXPECT_EQ(strWorkerRow("00012", "A "), "00012    A");
  EXPECT_EQ(strWorkerRow("01", " A ", false), "01       A ");
  const QStringList ch = channelRows();
  ASSERT_EQ(ch.size(), 11);
  EXPECT_EQ(ch.first(), u8("ACS     自助借还接口"));
  EXPECT_EQ(ch[4], u8("MAPP    移动APP"));
  EXPECT_EQ(ch.last(), u8("SMS     短信服务"));
  // The code is what stands before the first blank, so it is found in the padded channel rows as
  // well as in type rows with a single blank.
  EXPECT_EQ(strRowCode(u8("MAPP    移动APP")), "MAPP");
  EXPECT_EQ(strRowCode(u8("20001 书目审校")), "20001");
}

// Builds on a statement with the two dates alone. literalText() shows the values written into the
// SQL with quotes doubled, while values() gives the list that is bound.
TEST(LogQuery, TheSearchTakesEachFilterAsTyped) {
  LogChoice c;
  c.fromDate = "2024-05-01";
  c.toDate = "2024-05-31";
  const QString base = stLogSearch(c).literalText();
  EXPECT_TRUE(base.contains("WHERE a.LOG_DATE >= '2024-05-01'  AND   a.LOG_DATE <= '2024-05-31'"));
  EXPECT_FALSE(base.contains("MARC_REC_NO ="));
  // Only a record number of exactly 10 characters, trimmed, is a condition.
  for (const char *marc : {"000000001", "00000000011"}) {
    // An ignored record number has to leave the statement equal to the base one, which also rules
    // out an empty or half-written condition.
    c.marcNo = marc;
    EXPECT_EQ(stLogSearch(c).literalText(), base) << marc;
  }
  c.marcNo = "  0000000001 ";
  EXPECT_TRUE(stLogSearch(c).literalText().contains("AND a.MARC_REC_NO = '0000000001' ORDER"));
  c.marcNo.clear();
  // The accession number is trimmed before use, so " A'01 " is searched as A'01; the doubled quote
  // in the literal text belongs to the SQL notation, not to the value.
  c.propNo = " A'01 ";
  c.data[1] = "x' OR '1'='1";
  // Four values are bound here: the two dates, the accession number and the second data text. The
  // record number was cleared before and so adds none. Index 1 of data is the column DATA2.
  const DbStatement st = stLogSearch(c);
  EXPECT_TRUE(st.literalText().contains("a.PROP_NO = 'A''01'"));
  EXPECT_TRUE(st.literalText().contains("a.DATA2 = 'x'' OR ''1''=''1'"));
  // Values are bound, never part of the text sent.
  EXPECT_EQ(st.values().size(), 4);
  // A chosen type replaces the business in the count, not in the search.
  c = {};
  // The reset also dropped the dates and texts set above, so only the business and type conditions
  // matter from here on. Type 20001 already begins with the digit of business 2.
  c.businessRow = 2;
  c.businessName = u8("编目");
  c.typeRow = 1;
  c.typeText = u8("20001 书目审校");
  EXPECT_TRUE(stLogSearch(c).literalText().contains("SUBSTR(a.LOG_TYPE,1,1) = '2'"));
  EXPECT_TRUE(stLogSearch(c).literalText().contains("b.LOG_TYPE = '20001'"));
  EXPECT_FALSE(stLogCount(c).literalText().contains("SUBSTR"));
  EXPECT_TRUE(stLogCount(c).literalText().contains("b.LOG_TYPE = '20001'"));
}

// A data box is open only if the type names it. An empty name closes the box and leaves the
// default caption, so the second box here still reads 事务内容二. A null list closes all three, while
// no chosen type opens all three.
TEST(LogQuery, DataBoxesAndDetails) {
  const DataBoxes all = dataBoxesForAll();
  EXPECT_EQ(all.captions, defaultDataCaptions());
  EXPECT_EQ(all.open, (std::array<bool, 3>{true, true, true}));
  const QStringList names{u8("索书号"), "", u8("份数")};
  const DataBoxes some = dataBoxesFor(&names);
  EXPECT_EQ(some.captions[0], u8("索书号"));
  EXPECT_EQ(some.captions[1], u8("事务内容二"));
  EXPECT_EQ(some.open, (std::array<bool, 3>{true, false, true}));
  EXPECT_EQ(dataBoxesFor(nullptr).open, (std::array<bool, 3>{false, false, false}));
  // An accession number takes precedence over the record number, so its copy is shown even though
  // a record is given too. The certificate number plays no part in this choice and is carried
  // along, even when the kind is None.
  EXPECT_EQ(rowDetails("0000000001", "A001", "").kind, RowDetails::Copy);
  EXPECT_EQ(rowDetails("0000000001", "", "R1").kind, RowDetails::Record);
  EXPECT_EQ(rowDetails("", "", "R1").kind, RowDetails::None);
  EXPECT_EQ(rowDetails("", "", "R1").certId, "R1");
  // For a month the date is cut to "2024-05" and matched with LIKE, so the day 17 is of no
  // account. The worker number's apostrophe is doubled in the literal text.
  EXPECT_TRUE(stWorkload("0'7", JobPeriod::Month, "2024-05-17", {}, {})
                  .literalText()
                  .contains("wkr_no_f='0''7' AND oper_date LIKE '2024-05%'"));
}

// ---------------------------------------------------------------------------
// The windows on a database.

class StatisticsDb : public testing::TestWithParam<Backend> {
 protected:
  // Runs once per suite, before the first window is opened.
  static void SetUpTestSuite() { orvelt::ui::installWindowRules(); }
  // Each test gets its own database. The environment is read before the database is opened, and
  // messages and codes are loaded from it before any window needs them. A failed ASSERT here skips
  // the test body, but TearDown still runs and must cope with members not yet set.
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    // The signed-in worker. Windows opened with a head such as "1" are limited to this worker's
    // rows, and the workload is counted for this number.
    g_strWorkerNo = QStringLiteral("0007");
    ScriptedPrompter::instance().clear();
    seed();
    owner = std::make_unique<QWidget>();
    owner->setObjectName("frmMain");
    owner->resize(780, 560);
    owner->show();
    // Replaces the report window: the request and the global grid input are kept for the test to
    // read. The lambda holds this, so TearDown has to remove it before the fixture goes away.
    orvelt::ui::setGridReportOpener([this](const orvelt::ui::GridReportRequest &r) {
      reports.push_back(r);
      input = g_varGridRpt;
      inputRows = g_lngGridRptRows;
      inputCols = g_lngGridRptCols;
    });
  }
  // The three window pointers are read before the first delete, and deleting a null one does
  // nothing. The windows go before their owner, and the database goes last, after everything that
  // could still query it.
  void TearDown() override {
    for (QWidget *w :
         {static_cast<QWidget *>(logSearchWindow()), static_cast<QWidget *>(logStatWindow()),
          static_cast<QWidget *>(statJobWindow())})
      delete w;
    owner.reset();
    orvelt::ui::setGridReportOpener(nullptr);
    ScriptedPrompter::instance().clear();
    db.reset();
  }
  // ASSERT leaves only this function, so a failed statement marks the test as failed but the
  // caller continues.
  static void run(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString() << " " << sql.toStdString();
  }
  // The expected numbers in the tests below are counted from these rows, so a row added or changed
  // here changes them too.
  void seed() {
    // The first name ends in a blank on purpose: the worker list is expected to show it trimmed.
    run(
        u8("INSERT INTO lib_worker (wkr_no, wkr_name) VALUES ('0007', '张三 '), "
           "('0008', '李四'), ('0009', '王五')"));
    run("INSERT INTO loca_comp_lst (comp_name, location) VALUES ('PC-1', '01'), ('PC-2', '01')");
    run(
        u8("INSERT INTO log_type (log_type, log_name) VALUES ('40001', '借书'), "
           "('70001', '统计查询'), ('90001', '其他')"));
    // Names only the first data field of 70001, so choosing that type gives the first data column
    // the title 对象.
    run(u8("UPDATE log_type SET data_name1 = '对象' WHERE log_type = '70001'"));
    run(
        u8("INSERT INTO marc (marc_rec_no, doc_type_code, m_call_no, m_title, m_author, "
           "m_publisher, m_pub_year, m_isbn) VALUES "
           "('0000000001', '11', 'I242/1', '红楼梦', '曹雪芹', '人民文学出版社', '1982', '7-02'), "
           "('0000000002', '11', 'I242/2', '水浒传', '施耐庵', '人民文学出版社', '1975', '7-03')"));
    // The copy's call number I242/1-2 differs from its record's I242/1, so the detail pane shows
    // which of the two was read.
    run("INSERT INTO indi_acct (prop_no, marc_rec_no, call_no) VALUES "
        "('A001', '0000000001', 'I242/1-2')");
    run(
        u8("INSERT INTO reader (cert_id, name, redr_type_code, dept, code01, r_dep_id) VALUES "
           "('R001', '王小明', '01', '计算机学院', '2023', '02')"));
    // B-LOST comes first by number and has the latest date, but its flag is 1. The tests expect
    // B-NEW, the first of the two with flag 0, so a query that ignores the flag is noticed.
    run("INSERT INTO reader_cert (cert_id, redr_cert_id, cert_flag, oper_date) VALUES "
        "('R001', 'B-OLD', '0', '2020-01-01'), ('R001', 'B-NEW', '0', '2024-01-01'), "
        "('R001', 'B-LOST', '1', '2025-01-01')");
    // Eleven rows in order of date and time, which is also the order of the search grid: the fifth
    // entry, OPAC, is grid row 5. Worker 0007 has four of them, 0008 four, 0009 two and the
    // channel OPAC one. NOPE is an accession number without a copy.
    const char *rows[] = {
        "'10004','2024-05-15','09:00:00','0007','PC-1','','','','','','',''",
        "'20001','2024-05-15','10:00:00','0007','PC-1','','0000000001','','','','',''",
        "'20006','2024-05-16','11:00:00','0007','PC-2','','0000000001','A001','','','',''",
        "'20007','2024-05-16','12:00:00','0008','PC-1','','0000000001','NOPE','','','',''",
        "'40001','2024-05-17','08:00:00','OPAC','PC-1','','','','R001','','',''",
        "'60042','2024-05-17','08:30:00','0009','PC-2','','','','','编目','',''",
        "'60043','2024-05-17','17:00:00','0009','PC-2','','','','','编目','',''",
        "'70001','2024-05-18','09:00:00','0008','PC-2','','','','','O''Brien','',''",
        "'90001','2024-05-18','10:00:00','0008','PC-1','','','','','','',''",
        "'10004','2024-05-18','11:00:00','0008','PC-2','','','A''01','','','',''",
        "'20001','2024-05-18','12:00:00','0007','PC-2','','0000000002','','','','',''",
    };
    for (const char *r : rows)
      run(u8("INSERT INTO log_detl (log_type, log_date, log_time, wkr_no, computer, "
             "location_name, marc_rec_no, prop_no, cert_id, data1, data2, data3) VALUES (") +
          u8(r) + ")");
  }
  // Sets both dates as given, even when the first is after the second; some tests use this to get
  // an empty period.
  static void period(LogWindow *w, const char *from, const char *to) {
    w->DTPicker1[0]->setDate(QDate::fromString(from, "yyyy-MM-dd"));
    w->DTPicker1[1]->setDate(QDate::fromString(to, "yyyy-MM-dd"));
  }
  // Opens the window for a business head, an empty head meaning no restriction, and waits until it
  // is on screen, since sizes and mouse positions are of no use before that.
  frmLogSearch *search(const QString &head) {
    openLogSearch(owner.get(), head);
    frmLogSearch *w = logSearchWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    return w;
  }
  frmLogStat *stat(const QString &head) {
    openLogStat(owner.get(), head);
    frmLogStat *w = logStatWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    return w;
  }
  // A key as typed into the window, which is made the active one first.
  static void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::AltModifier) {
    // The Alt modifier is the default because the buttons are worked by their mnemonics: S
    // searches or counts, P prints. Key events need an active window, and a test may have two
    // windows open.
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, k, m);
    // A button's mnemonic clicks it a moment later, as the button is seen pressed.
    if (qobject_cast<QDialog *>(w)) QTest::qWait(150);
    QApplication::processEvents();
  }

  std::unique_ptr<orvelt::test::TestDatabase> db;
  std::unique_ptr<QWidget> owner;
  // One entry for each report opened, so an empty vector proves that printing did nothing.
  std::vector<orvelt::ui::GridReportRequest> reports;
  // The report's grid as it was when the report opened: row 0 holds the titles and column 0 is
  // blank, so indexes match those of the grid on screen.
  std::vector<QStringList> input;
  // The row count leaves out the title row and the column count leaves out column 0. The value -1
  // means that no report was opened.
  long inputRows = -1, inputCols = -1;
};

TEST_P(StatisticsDb, TheMenuSearchShowsTheWorkersOwnRowsOnly) {
  frmLogSearch *w = search("1");
  fitsSmallScreen(w);
  EXPECT_EQ(w->windowTitle(), u8("日志查询"));
  EXPECT_EQ(w->cboType->currentText(), u8("采访"));
  EXPECT_EQ(items(w->cboTypeDetail), (QStringList{u8("[不限]"), u8("10004 订购验收"),
                                                  u8("10010 验收转编目"), u8("10012 交接清单")}));
  // Only the signed-in worker is offered, between the unrestricted row and the channels. His row
  // is preselected and the box is locked.
  QStringList workers{u8("[不限]"), u8("0007    张三")};
  workers += channelRows();
  EXPECT_EQ(items(w->cboWkr), workers);
  EXPECT_EQ(w->cboWkr->currentIndex(), 1);
  EXPECT_FALSE(w->cboWkr->isEnabled());
  period(w, "2024-05-01", "2024-05-31");
  key(w, Qt::Key_S);
  // Worker 0008 also has a 10004 row in this period, on 2024-05-18. It must not appear here.
  EXPECT_EQ(column(w->spdLog, 1), QStringList{"2024-05-15 09:00:00"});
  EXPECT_EQ(column(w->spdLog, 3), QStringList{u8("采访")});
  // Every business: still only his rows.
  choose(w->cboType, 0);
  key(w, Qt::Key_S);
  EXPECT_EQ(column(w->spdLog, 4), QStringList(4, "0007"));
  screenshot(w);
  // The menu again brings the same window forward with its rows.
  openLogSearch(owner.get(), "1");
  // The same pointer shows that no second window was made, and five rows, the titles and four
  // hits, show that the earlier result was not cleared.
  EXPECT_EQ(logSearchWindow(), w);
  EXPECT_EQ(w->spdLog->rows(), 5);
  EXPECT_TRUE(asked().isEmpty()) << asked().join("/").toStdString();
}

TEST_P(StatisticsDb, AnEmptyHeadSearchesEveryWorkerAndBusiness) {
  frmLogSearch *w = search("");
  EXPECT_EQ(w->cboType->currentIndex(), 0);
  // One unrestricted row, 27 types the database already had and the three added by seed().
  EXPECT_EQ(w->cboTypeDetail->count(), 1 + 27 + 3);  // the work spaces' two types among them
  EXPECT_TRUE(w->cboWkr->isEnabled());
  EXPECT_EQ(w->cboWkr->currentIndex(), 0);
  // One unrestricted row, the three seeded workers and the eleven channels.
  EXPECT_EQ(w->cboWkr->count(), 1 + 3 + 11);
  period(w, "2024-05-15", "2024-05-18");
  key(w, Qt::Key_S);
  ASSERT_EQ(w->spdLog->rows(), 12);
  EXPECT_EQ(w->spdLog->textMatrix(5, 4), "OPAC");
  EXPECT_EQ(w->spdLog->textMatrix(9, 2), u8("其他"));
  EXPECT_EQ(w->spdLog->textMatrix(9, 3), "");  // first digit 9
  // "统计" is digit 7, "系统" digit 6.
  chooseText(w->cboType, u8("统计"));
  key(w, Qt::Key_S);
  EXPECT_EQ(column(w->spdLog, 2), QStringList{u8("统计查询")});
  chooseText(w->cboType, u8("系统"));
  key(w, Qt::Key_S);
  EXPECT_EQ(column(w->spdLog, 2), (QStringList{u8("登录"), u8("退出")}));
  // A worker chosen, and a channel.
  choose(w->cboType, 0);
  // A channel code is stored in the log's worker column, so choosing it filters like a worker
  // number.
  chooseText(w->cboWkr, "OPAC");
  key(w, Qt::Key_S);
  EXPECT_EQ(column(w->spdLog, 9), QStringList{"R001"});
  // From after to: nothing, and the pane stays empty.
  choose(w->cboWkr, 0);
  period(w, "2024-05-18", "2024-05-15");
  key(w, Qt::Key_S);
  EXPECT_EQ(w->spdLog->rows(), 1);
  EXPECT_EQ(w->spdInfo->textMatrix(1, 2), "");
  // With no rows found the print key opens no report.
  key(w, Qt::Key_P);
  EXPECT_TRUE(reports.empty());
}

TEST_P(StatisticsDb, DataBoxesFollowTheTypeAndValuesMatchAsTyped) {
  frmLogSearch *w = search("");
  period(w, "2024-05-15", "2024-05-18");
  // 20007 names no data fields, so the three boxes are locked and grey.
  chooseText(w->cboTypeDetail, "20007");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(w->txtData[i]->isReadOnly()) << i;
    EXPECT_EQ(w->txtData[i]->palette().color(QPalette::Base), QColor(192, 192, 192));
  }
  // 20018 names two fields, so the third box stays locked while the first two carry the type's own
  // captions.
  chooseText(w->cboTypeDetail, "20018");
  EXPECT_EQ(w->lblData[0]->text(), u8("索书号"));
  EXPECT_EQ(w->lblData[1]->text(), u8("原索书号"));
  EXPECT_TRUE(w->txtData[2]->isReadOnly());
  choose(w->cboTypeDetail, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(w->txtData[i]->isReadOnly());
    EXPECT_EQ(w->lblData[i]->text(), defaultDataCaptions()[i]);
  }
  // Apostrophes typed are matched as typed.
  QTest::keyClicks(w->txtPropNo, "A'01");
  key(w, Qt::Key_S);
  EXPECT_EQ(column(w->spdLog, 8), QStringList{"A'01"});
  // Emptied before the next search, because the conditions are joined by AND and the O'Brien row
  // has no accession number.
  w->txtPropNo->clear();
  QTest::keyClicks(w->txtData[0], "O'Brien");
  key(w, Qt::Key_S);
  EXPECT_EQ(column(w->spdLog, 10), QStringList{"O'Brien"});
  // The data columns are titled by the captions at search time.
  w->txtData[0]->clear();
  chooseText(w->cboTypeDetail, "70001");
  key(w, Qt::Key_S);
  // The title row is row 0; column 10 is the first data column.
  EXPECT_EQ(w->spdLog->textMatrix(0, 10), u8("对象"));
  EXPECT_EQ(column(w->spdLog, 1), QStringList{"2024-05-18 09:00:00"});
  // Record numbers of 9 and 11 characters add nothing; 10 in blanks do.
  choose(w->cboTypeDetail, 0);
  for (const char *marc : {"000000000", "00000000011"}) {
    w->txtMarc->setText(marc);
    key(w, Qt::Key_S);
    EXPECT_EQ(w->spdLog->rows(), 12) << marc;
  }
  w->txtMarc->setText(" 0000000002  ");
  key(w, Qt::Key_S);
  EXPECT_EQ(column(w->spdLog, 7), QStringList{"0000000002"});
}

TEST_P(StatisticsDb, TheDetailPaneShowsCopyRecordAndReader) {
  frmLogSearch *w = search("");
  period(w, "2024-05-15", "2024-05-18");
  key(w, Qt::Key_S);
  ASSERT_EQ(w->spdLog->rows(), 12);
  // Row 1 is shown after a search: no copy, record or reader.
  EXPECT_EQ(column(w->spdInfo, 2), QStringList(7, ""));
  // The title row is not part of the model, so grid row 3 is model row 2. The click goes to the
  // viewport, whose coordinates visualRect uses.
  auto click = [&](int row) {
    const QRect cell = w->spdLog->visualRect(w->spdLog->model()->index(row - 1, 1));
    QTest::mouseClick(w->spdLog->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
  };
  click(3);  // a copy with its record: the copy's call number
  EXPECT_EQ(column(w->spdInfo, 2), (QStringList{"I242/1-2", u8("红楼梦"), u8("曹雪芹"), "7-02",
                                                u8("人民文学出版社"), "1982", u8("中文图书")}));
  click(2);  // the record alone
  EXPECT_EQ(w->spdInfo->textMatrix(1, 2), "I242/1");
  click(4);  // an accession number that no copy has
  EXPECT_EQ(column(w->spdInfo, 2), QStringList(7, ""));
  click(5);  // the reader from the certificate that sorts first
  EXPECT_EQ(column(w->spdInfo, 4), (QStringList{u8("王小明"), "R001", "B-NEW", u8("教师"),
                                                u8("计算机学院"), "2023", u8("流通部")}));
  screenshot(w);
  // Called directly because click() cannot reach the title row, which has no model index. It has
  // to empty the pane, not keep the reader of row 5.
  w->spdLog_Click(0);  // the title row
  EXPECT_EQ(column(w->spdInfo, 4), QStringList(7, ""));
  // The report: 12 columns and the titles, the seven texts, every cell centred.
  key(w, Qt::Key_P);
  ASSERT_EQ(reports.size(), 1u);
  // Eleven log rows; the titles in row 0 are passed on but not counted.
  EXPECT_EQ(inputRows, 11);
  EXPECT_EQ(inputCols, 12);
  EXPECT_EQ(input[0][1], u8("操作日期"));
  EXPECT_EQ(input[0][12], u8("事务内容三"));
  EXPECT_EQ(input[5][4], "OPAC");
  EXPECT_EQ(input[1][0], "");
  const auto &r = reports[0];
  EXPECT_EQ(r.m_iSimplePrint, 1);
  EXPECT_EQ(r.m_strApp, "");
  EXPECT_TRUE(r.modal);
  EXPECT_EQ(r.lblInfo[0], u8("日志查询"));
  EXPECT_EQ(r.lblInfo[1], u8("统计时期: 2024-05-15到2024-05-18"));
  EXPECT_EQ(r.lblInfo[2], u8("工作人员：[不限]"));
  EXPECT_EQ(r.lblInfo[3], u8("业务类型：[不限]"));
  EXPECT_EQ(r.lblInfo[4], u8("操作类型：[不限]"));
  EXPECT_EQ(r.lblInfo[5], u8("制表人：0007"));
  EXPECT_TRUE(r.lblInfo[6].startsWith(u8("制表日期：20")));
  // A separate grid of the report's size, 12 columns and 11 rows plus column 0 and the titles, on
  // which the request's adjust callback is run. The four corner cells stand for the rest.
  OGrid grdOrder;
  grdOrder.setCols(13);
  grdOrder.setRows(12);
  grdOrder.setFixedRows(1);
  r.adjust(grdOrder);
  for (int row : {0, 11})
    for (int col : {0, 12})
      EXPECT_EQ(grdOrder.gridModel()->cellStyle(row, col).alignment, int(Qt::AlignCenter));
}

TEST_P(StatisticsDb, TheSplitterStopsAtItsLimitsAndAResizeResetsIt) {
  frmLogSearch *w = search("");
  w->resize(780, 540);
  QApplication::processEvents();
  // Taken after the resize and its events, so it is the position the window's own layout gives;
  // the last check expects it back.
  const int standard = w->splitPosition();
  QWidget *bar = w->picSplit;
  // toY is measured in the coordinates of the bar's parent, while mouse events use the bar's own,
  // hence the subtraction: with the bar at 300 a drag to 200 is sent as -100. The move event is
  // built by hand so that it carries the held left button.
  auto drag = [&](int toY) {
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, toY - bar->y()),
                     bar->mapToGlobal(QPointF(10, toY - bar->y())), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, toY - bar->y()));
    QApplication::processEvents();
  };
  // Aims above the upper limit, so the bar has to stop at 1200 twips and not at 10 pixels.
  drag(10);
  EXPECT_EQ(w->splitPosition(), orvelt::ui::twipsToPixels(1200));
  EXPECT_EQ(bar->y(), w->spdLog->geometry().bottom() + 1);
  // The layout's height: the window's, at least the designed one the screen allows.
  const int h = std::max(w->height(), std::min(orvelt::ui::twipsToPixels(8670),
                                               w->screen()->availableGeometry().height()));
  // Aims at the bottom edge, so the bar has to stop 800 twips above it.
  drag(h);
  EXPECT_EQ(w->splitPosition(), h - orvelt::ui::twipsToPixels(800));
  // Between the limits the bar stays exactly where it was dropped, and the guide line is hidden
  // again after the release.
  drag(200);
  EXPECT_EQ(w->splitPosition(), 200);
  EXPECT_FALSE(w->lblSplit->isVisible());
  // One pixel more in width is enough: a resize puts the bar back to its standard place even when
  // the height stays the same.
  w->resize(781, 540);
  QApplication::processEvents();
  EXPECT_EQ(w->splitPosition(), standard);
}

TEST_P(StatisticsDb, TheCountClosesWithItsTotal) {
  frmLogStat *w = stat("");
  fitsSmallScreen(w);
  EXPECT_EQ(w->lblNote->text(), u8("指定按操作日期，按操作类型分组列出各类型日志的操作次数。"));
  // Before the first count "print" does nothing.
  key(w, Qt::Key_P);
  EXPECT_TRUE(reports.empty());
  period(w, "2024-05-15", "2024-05-18");
  key(w, Qt::Key_S);
  QStringList lines;
  for (int r = 1; r < w->spdShow->rows(); ++r)
    lines << QStringList{w->spdShow->textMatrix(r, 1), w->spdShow->textMatrix(r, 2),
                         w->spdShow->textMatrix(r, 3), w->spdShow->textMatrix(r, 4)}
                 .join('|');
  // One row per type and worker, whatever computer; ordered by type.
  EXPECT_TRUE(lines.contains(u8("编目|书目审校|0007|2"))) << lines.join("\n").toStdString();
  // Eleven log rows make ten groups, as the two 20001 rows of worker 0007 on different computers
  // fall together. With the total that is eleven lines.
  EXPECT_EQ(lines.size(), 11);
  EXPECT_EQ(lines.last(), u8("合计|||11"));
  qint64 sum = 0;
  // Leaves out the last row, which is the total, so the groups' own counts have to add up to it.
  for (int r = 1; r < w->spdShow->rows() - 1; ++r) sum += w->spdShow->textMatrix(r, 4).toLongLong();
  EXPECT_EQ(sum, 11);
  EXPECT_TRUE(lines.contains(u8("|其他|0008|1")));
  // A chosen type replaces the business.
  chooseText(w->cboType, u8("采访"));
  key(w, Qt::Key_S);
  EXPECT_EQ(w->spdShow->rows(), 4);  // 10004 for 0007 and 0008, the total
  chooseText(w->cboType, u8("编目"));
  chooseText(w->cboTypeDetail, "20001");
  // Leaves one of the two 20001 rows, the one on PC-2, which shows that the computer filters
  // although it does not split the groups.
  chooseText(w->cboCpt, "PC-2");
  key(w, Qt::Key_S);
  EXPECT_EQ(w->spdShow->textMatrix(1, 4), "1");
  EXPECT_EQ(w->spdShow->textMatrix(2, 1), u8("合计"));
  screenshot(w);
  key(w, Qt::Key_P);
  ASSERT_EQ(reports.size(), 1u);
  // Unlike the search report, this one counts a closing total as a row: one group and 合计.
  EXPECT_EQ(inputRows, 2);
  EXPECT_EQ(inputCols, 4);
  EXPECT_EQ(input[2][1], u8("合计"));
  EXPECT_EQ(input[2][4], "1");
  EXPECT_EQ(reports[0].lblInfo[0], u8("日志统计"));
  EXPECT_EQ(reports[0].lblInfo[4], u8("操作类型：20001 书目审校"));
  // An empty period: the total alone.
  period(w, "2024-05-18", "2024-05-15");
  key(w, Qt::Key_S);
  EXPECT_EQ(w->spdShow->rows(), 2);
  EXPECT_EQ(w->spdShow->textMatrix(1, 1) + w->spdShow->textMatrix(1, 4), u8("合计0"));
}

TEST_P(StatisticsDb, TheMenuCountIsTheWorkersOwn) {
  frmLogStat *w = stat("1");
  EXPECT_FALSE(w->cboWkr->isEnabled());
  EXPECT_EQ(w->cboWkr->currentText(), u8("0007    张三"));
  period(w, "2024-05-15", "2024-05-18");
  choose(w->cboType, 0);
  key(w, Qt::Key_S);
  // The four rows of 0007 form three groups, because 20001 occurs twice. The total row has no
  // worker.
  EXPECT_EQ(column(w->spdShow, 3), (QStringList{"0007", "0007", "0007", ""}));
  EXPECT_EQ(w->spdShow->textMatrix(4, 4), "4");
}

TEST_P(StatisticsDb, AFailedQueryIsReportedAndTheRowsStay) {
  // The count is run while the table still exists, so there are rows that a failed second count
  // could lose.
  frmLogStat *st = stat("");
  period(st, "2024-05-15", "2024-05-18");
  key(st, Qt::Key_S);
  const int rows = st->spdShow->rows();
  frmLogSearch *w = search("");
  period(w, "2024-05-15", "2024-05-18");
  run("DROP TABLE log_detl");
  // Messages are counted from zero from here on; each failed query below has to add exactly one.
  ScriptedPrompter::instance().clear();
  key(w, Qt::Key_S);
  // This window had not searched before, so it has only its title row.
  EXPECT_EQ(w->spdLog->rows(), 1);
  ASSERT_EQ(asked().size(), 1);
  st->activateWindow();
  key(st, Qt::Key_S);
  EXPECT_EQ(st->spdShow->rows(), rows);
  EXPECT_EQ(asked().size(), 2);
  // A failed reader query too; the window stays usable.
  run("DROP TABLE reader_cert");
  // Called directly, since the failed search left no row to click.
  w->subShowReaderInfo("R001");
  EXPECT_EQ(asked().size(), 3);
  EXPECT_TRUE(w->isVisible());
}

// ---------------------------------------------------------------------------
// The workload.

class WorkloadDb : public StatisticsDb {
 protected:
  // The head "2%" is a pattern for the job types, so only those starting with 2 are listed. The
  // fixed day makes the day, month and year totals independent of today's date.
  frmStatJob *open() {
    openStatJob(owner.get(), "2%");
    frmStatJob *w = statJobWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    w->calJob->setSelectedDate(QDate(2024, 5, 17));
    return w;
  }
  // Joins the name and the three figures of each row with bars. An empty figure stays visible as
  // nothing between two bars, distinct from a 0.
  QStringList totals(frmStatJob *w, std::initializer_list<int> rows) {
    QStringList out;
    for (int r : rows)
      out << w->spdJob->textMatrix(r, 0) + "|" + w->spdJob->textMatrix(r, 1) + "|" +
                 w->spdJob->textMatrix(r, 2) + "|" + w->spdJob->textMatrix(r, 3);
    return out;
  }
  // The grid row of a job type.
  static int row(frmStatJob *w, const QString &job) {
    // Job records count from 0 and grid rows from 1 below the titles, hence i + 1. A job not
    // listed gives -1.
    for (int i = 0; i < w->jobTypes().lngRecordCount; ++i)
      if (w->jobTypes().text(0, i) == job) return i + 1;
    return -1;
  }
};

// The calendar speaks the interface's language on a system of another.
TEST_P(WorkloadDb, TheCalendarNamesMonthsAndDaysInChinese) {
  // A default-constructed QLocale is the current default, kept so that it can be put back below.
  const QLocale system;
  // A system whose weeks start on another day than China's.
  const QLocale german(QLocale::German, QLocale::Germany);
  const Qt::DayOfWeek chinese = QLocale(QLocale::Chinese, QLocale::China).firstDayOfWeek();
  // Guards the test itself: if both locales began the week on the same day, the later check would
  // pass whatever the calendar does.
  ASSERT_NE(german.firstDayOfWeek(), chinese);
  QLocale::setDefault(german);
  frmStatJob *w = open();
  // Put back right after the window is open, before any check that could leave the test early, so
  // that later tests do not run with the German default.
  QLocale::setDefault(system);
  EXPECT_EQ(w->calJob->locale().language(), QLocale::Chinese);
  EXPECT_EQ(w->calJob->firstDayOfWeek(), chinese);
  // This is the object name that Qt itself gives the month button inside QCalendarWidget.
  auto *month = w->calJob->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
  ASSERT_TRUE(month);
  EXPECT_EQ(month->text(), u8("五月"));
}

TEST_P(WorkloadDb, TotalsByYearMonthDayAndPeriod) {
  // Each row tests one limit: another day of the month, another month, another year, a job outside
  // 2xx and another worker. Only the first three can enter the totals for 2024.
  run("INSERT INTO wkr_job_qty (job_type, wkr_no_f, oper_date, kind, volume, amount) VALUES "
      "('201','0007','2024-05-17',1,2,10.5), ('201','0007','2024-05-02',2,0,0), "
      "('209','0007','2024-03-01',1,0,0), ('201','0007','2023-05-17',5,0,0), "
      "('104','0007','2024-05-17',7,7,7), ('201','0008','2024-05-17',9,9,9)");
  frmStatJob *w = open();
  fitsSmallScreen(w);
  EXPECT_EQ(w->lblTitle->text(), u8("工号:0007"));
  EXPECT_EQ(w->spdJob->rows(), 20);  // the 19 jobs of 2xx
  EXPECT_EQ(row(w, "104"), -1);
  const int r201 = row(w, "201"), r209 = row(w, "209");
  EXPECT_TRUE(w->optStatType[2]->isChecked());
  EXPECT_FALSE(w->txtBgnDay->isEnabled());
  key(w, Qt::Key_S);  // 日
  // A job without counters in the period has empty cells, not zeros.
  EXPECT_EQ(totals(w, {r201, r209}), (QStringList{u8("书目审校|1|2|10.5"), u8("卡片打印|||")}));
  QTest::mouseClick(w->optStatType[1], Qt::LeftButton);
  key(w, Qt::Key_S);  // 月
  // 1 from 17 May and 2 from 2 May.
  EXPECT_EQ(w->spdJob->textMatrix(r201, 1), "3");
  QTest::mouseClick(w->optStatType[0], Qt::LeftButton);
  key(w, Qt::Key_S);  // 年
  // The 5 from 2023 stays out. Job 209 now has a counter in the year, so its zero volume and
  // amount show as 0 and not as empty cells.
  EXPECT_EQ(totals(w, {r201, r209}), (QStringList{u8("书目审校|3|2|10.5"), u8("卡片打印|1|0|0")}));
  screenshot(w);
  // 区间: the boxes' texts before either was clicked; the calendar fills neither.
  QTest::mouseClick(w->optStatType[3], Qt::LeftButton);
  EXPECT_TRUE(w->txtBgnDay->isEnabled());
  const QString before = w->txtBgnDay->text();
  w->calJob_Click(QDate(2024, 5, 1));
  EXPECT_EQ(w->txtBgnDay->text(), before);
  EXPECT_EQ(w->txtEndDay->text(), before);
  QTest::keyClicks(w->txtBgnDay, "2024");
  EXPECT_EQ(w->txtBgnDay->text(), before);  // no typing
  // Clicking a box makes it the target of the next day chosen in the calendar. Without such a
  // click the calendar changes neither box, as checked above.
  QTest::mouseClick(w->txtBgnDay, Qt::LeftButton);
  w->calJob_Click(QDate(2024, 5, 1));
  QTest::mouseClick(w->txtEndDay, Qt::LeftButton);
  w->calJob_Click(QDate(2024, 5, 17));
  EXPECT_EQ(w->txtBgnDay->text() + " " + w->txtEndDay->text(), "2024-05-01 2024-05-17");
  key(w, Qt::Key_S);
  // Both May rows lie within the period, giving 3 again; the March counter of 209 does not, so its
  // cell is empty.
  EXPECT_EQ(w->spdJob->textMatrix(r201, 1), "3");
  EXPECT_EQ(w->spdJob->textMatrix(r209, 1), "");
  // The first day after the last: every cell empty.
  QTest::mouseClick(w->txtBgnDay, Qt::LeftButton);
  w->calJob_Click(QDate(2024, 5, 18));
  key(w, Qt::Key_S);
  EXPECT_EQ(column(w->spdJob, 1), QStringList(19, ""));
  EXPECT_TRUE(asked().isEmpty());
}

// A year of days of 0.10 each: the sum is 30, as a decimal sum gives it,
// on both backends (summed as binary fractions it showed 30.0000000000002).
TEST_P(WorkloadDb, AmountsSumExactly) {
  QStringList values;
  // The 300 days from 1 January 2024 end on 26 October, so they all lie within the year being
  // counted.
  for (int d = 0; d < 300; ++d)
    values << QStringLiteral("('201','0007','%1',1,1,0.1)")
                  .arg(QDate(2024, 1, 1).addDays(d).toString("yyyy-MM-dd"));
  // 45.00 and 0.2 have to show as 45.2, without trailing zeros.
  values << "('209','0007','2024-02-01',1,1,45.00)"
         << "('209','0007','2024-02-02',1,1,0.2)";
  run("INSERT INTO wkr_job_qty (job_type, wkr_no_f, oper_date, kind, volume, amount) VALUES " +
      values.join(','));
  frmStatJob *w = open();
  QTest::mouseClick(w->optStatType[0], Qt::LeftButton);
  key(w, Qt::Key_S);  // 年
  EXPECT_EQ(totals(w, {row(w, "201"), row(w, "209")}),
            (QStringList{u8("书目审校|300|300|30"), u8("卡片打印|2|2|45.2")}));
}

TEST_P(WorkloadDb, TheProgramsCountersShowUnderTheirJobs) {
  // Written as the record save and the card print write them.
  ASSERT_EQ(intAddWorkerJobQty("201", 1, 0, 0), 0);
  // The second call for 201 has to add to the first, while this one for 209 must leave 201 alone.
  ASSERT_EQ(intAddWorkerJobQty("209", 1, 0, 0), 0);
  ASSERT_EQ(intAddWorkerJobQty("201", 1, 0, 0), 0);
  frmStatJob *w = open();
  // The counters are written under the current date, so the calendar has to leave the fixed day
  // that open() chose.
  w->calJob->setSelectedDate(QDate::fromString(varGetSysValue(1).toString(), "yyyy-MM-dd"));
  key(w, Qt::Key_S);
  EXPECT_EQ(w->spdJob->textMatrix(row(w, "201"), 1), "2");
  EXPECT_EQ(w->spdJob->textMatrix(row(w, "209"), 1), "1");
  // Another worker without counters: the names and empty cells.
  w->close();
  // Carries out the window's deferred deletion at once. Otherwise the next open() could find the
  // old window, still made for worker 0007.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(statJobWindow(), nullptr);
  g_strWorkerNo = "0009";
  w = open();
  key(w, Qt::Key_S);
  EXPECT_EQ(w->spdJob->textMatrix(row(w, "201"), 0), u8("书目审校"));
  EXPECT_EQ(column(w->spdJob, 1), QStringList(19, ""));
  // A failed query is reported and leaves the grid empty.
  run("DROP TABLE wkr_job_qty");
  // The message and the empty cells are both expected: a failed count must not leave figures that
  // look like a result.
  key(w, Qt::Key_S);
  EXPECT_EQ(asked().size(), 1);
  EXPECT_EQ(column(w->spdJob, 2), QStringList(19, ""));
}

// Each test runs once on each backend, and backendName puts the backend into the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, StatisticsDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
// A derived fixture is a suite of its own and needs its own instantiation; the tests of
// StatisticsDb are not repeated under it.
INSTANTIATE_TEST_SUITE_P(Backends, WorkloadDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
