// The spine-label layout over the database, on SQLite and on PostgreSQL:
// the label queue (one copy row read per entry by its accession number),
// copy rows of a selection, the records' texts read once per record, the
// site variants, accompanying material, class breaks in queue order, the
// booking of a completed layout, and layouts stopped by a missing copy or
// a failed query, which book nothing.

#include <gtest/gtest.h>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "marc/cataparam.h"
#include "marc/marcfixture.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "platform/settings.h"
#include "printing/core/labelselection.h"
#include "printing/core/spinelabellayout.h"
#include "printing/spinelabelstock.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

using namespace orvelt::test;
using namespace orvelt::printing;

namespace {

// Each test starts on a database of its own, built in SetUp for the backend given as the test
// parameter. A test stores records, adds copies to them with copy(), builds a request for one of
// the modes and runs it through layOut(); texts(), booked() and shown() then turn pages, booking
// rows and prompts into strings that compare in one step.
class SpineLabelDb : public testing::TestWithParam<Backend> {
 protected:
  // The user settings are emptied before the environment is read, so a value set by an earlier
  // test does not carry over. A failed ASSERT here ends the set-up, and the test body does not
  // run.
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    ASSERT_EQ(intInitCataParam(0), 0);
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    // booked() selects the job rows of worker 0012, and PC-1 is the computer its log rows show.
    // Changing either value here means changing the expected strings of the tests as well.
    g_strWorkerNo = QStringLiteral("0012");
    g_strWorkstation = QStringLiteral("PC-1");
    ScriptedPrompter::instance().clear();
  }
  // The worker, workstation, message and parameter variables are globals that outlive the fixture,
  // so they are emptied by hand for the next test.
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    db.reset();
    g_strWorkerNo.clear();
    g_strWorkstation.clear();
    g_arrMsg = {};
    g_arrSysPara = {};
    g_arrPath.clear();
  }

  // Returns the record number found in r after the save, which copy() then needs as marcNo. The
  // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  QString storeRecord(const marctest::Fields &fields, const QString &type) {
    typMarcRecord r = marctest::record(fields, 0, type);
    r.strDocType = QStringLiteral("01");
    r.strUseFlag = QStringLiteral("3");
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
    return r.strMarcNo;
  }
  // Three records: CNMARC with accompanying material, CNMARC without,
  // USMARC with.
  void storeRecords() {
    // Each field feeds one expectation: 200$b is the document mark, 210$d the period 2001, 215$e
    // the accompanying material and 907$h the mark of variant 1. The two dates in 960 differ on
    // purpose: with the accession date variant, queue labels show $g and copy labels show $d.
    cn = storeRecord({{"200", u8("1 $a甲书$b图书")},
                      {"210", u8("  $a北京$c某社$d2001")},
                      {"215", u8("  $a100页$e光盘1张")},
                      {"907", u8("  $h专著")},
                      {"960", "  $d2024-01-02$g2024-03-04"}},
                     "C");
    cnBare = storeRecord({{"200", u8("1 $a乙书$b期刊")}, {"210", "  $d2002"}}, "C");
    // With no 907 and no 960 here, variant 1 gives this record an empty document mark, and the
    // accession date variant gives it the prefix without a date.
    us = storeRecord({{"245", "10$aTitle$h[videorecording]"},
                      {"260", "  $aNew York :$bPub,$c2003."},
                      {"300", "  $a1 v. ;$e1 DVD"}},
                     "U");
  }
  // Barcode and shelf number are derived from the accession number, so P1 has BP1 and S-P1. Year
  // 2020 and volume 5 are the same for each copy and print as 2020-5.
  void copy(const QString &marcNo, const QString &prop, const QString &callNo,
            const QString &checkTime = {}) {
    // Values go through strSqlQuote, which lets a test store an accession number with an
    // apostrophe such as P'2. The ASSERT leaves only this helper; the calling test goes on after a
    // failed insert.
    ASSERT_EQ(
        LIB_DB_Execute(
            QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, bar_code, call_no, year, "
                           "vol_peri, dis_location, shelf_no, check_time) VALUES (%1, %2, %3, "
                           "%4, '2020', '5', '01001', %5, %6)")
                .arg(strSqlQuote(marcNo), strSqlQuote(prop), strSqlQuote("B" + prop),
                     strSqlQuote(callNo), strSqlQuote("S-" + prop), strSqlQuote(checkTime))),
        0)
        << g_strErrText.toStdString();
  }
  int count(const QString &sql) {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(sql, r), 0) << g_strErrText.toStdString();
    return r.value(0, 0).toInt();
  }
  // Job rows come first, then log rows, joined by "|"; nothing booked gives an empty string. In
  // "job 10 20 0|log 10 PC-1" the 10 is the number of entries and the 20 is entries times labels
  // per copy.
  QString booked() {
    typSelectResult job, log;
    EXPECT_EQ(LIB_DB_Select("SELECT kind, volume, amount FROM wkr_job_qty WHERE job_type = '210' "
                            "AND wkr_no_f = '0012'",
                            job),
              0);
    EXPECT_EQ(LIB_DB_Select("SELECT data3, computer FROM log_detl WHERE log_type = '20010'", log),
              0);
    QStringList out;
    for (int r = 0; r < job.lngRecordCount; ++r)
      out << "job " + job.text(0, r) + " " + job.text(1, r) + " " + job.text(2, r);
    for (int r = 0; r < log.lngRecordCount; ++r)
      out << "log " + log.text(0, r) + " " + log.text(1, r);
    return out.join(u'|');
  }

  // Every item printed; one label per copy.
  static typBookMarkParam everyItem() {
    typBookMarkParam t = a4LabelStock();
    for (typBookMarkPrintItem &i : t.arrPrintItem) i.intPrint = 1;
    t.strCustomText = u8("中心馆");
    return t;
  }
  SpineLabelRequest queueRequest(const QStringList &props, const QStringList &callNos = {}) {
    SpineLabelRequest r = spineLabelRequest(SpineLabelQueue);
    // value(i) gives an empty string past the end of the list, so callNos may be left out or be
    // shorter than props.
    for (qsizetype i = 0; i < props.size(); ++i) r.arrQueue.push_back({props[i], callNos.value(i)});
    r.param = everyItem();
    r.sizPaperTwips = kA4Twips;
    return r;
  }
  SpineLabelRequest copiesRequest() {
    SpineLabelRequest r = spineLabelRequest(SpineLabelCopies);
    // The order by accession number gives P1, P2, P3, the same order as the queue, so one expected
    // list serves both modes.
    EXPECT_EQ(LIB_DB_Select("SELECT call_no, year, vol_peri, dis_location, prop_no, bar_code, "
                            "marc_rec_no, shelf_no FROM indi_acct ORDER BY prop_no",
                            r.varLabelCopies),
              0)
        << g_strErrText.toStdString();
    r.param = everyItem();
    r.sizPaperTwips = kA4Twips;
    return r;
  }
  // Every copy handed over in batch "H" under acceptance batch "C1", its
  // rows read as the label print selection reads them for the order.
  SpineLabelRequest handedOverRequest(int order) {
    // No WHERE clause: every copy joins the batch. A test calls this several times on one
    // database, so transfer_doc is emptied before it is filled again.
    EXPECT_EQ(LIB_DB_Execute("UPDATE indi_acct SET move_batch = 'H', chk_batch_no = 'C1'"), 0)
        << g_strErrText.toStdString();
    EXPECT_EQ(LIB_DB_Execute("DELETE FROM transfer_doc"), 0) << g_strErrText.toStdString();
    // DISTINCT gives one transfer row for each record, however many copies of it there are.
    EXPECT_EQ(LIB_DB_Execute("INSERT INTO transfer_doc (chk_batch_no, marc_rec_no, move_batch) "
                             "SELECT DISTINCT 'C1', marc_rec_no, 'H' FROM indi_acct"),
              0)
        << g_strErrText.toStdString();
    BatchCopySets sets;
    EXPECT_EQ(intReadBatchCopies("H", 0, &sets), 0) << g_strErrText.toStdString();
    SpineLabelRequest r = spineLabelRequest(SpineLabelCopies);
    r.varLabelCopies = subApplyLabelFilter(sets, order, QString());
    // Type 0 marks accession number order and 1 the other orders. Type 1 alone breaks no page; the
    // template must also have intCallNoStop at 1.
    r.m_iType = order == OrderPropNo ? 0 : 1;
    r.param = everyItem();
    r.sizPaperTwips = kA4Twips;
    return r;
  }
  static SpineLabelLayout layOut(const SpineLabelRequest &r) {
    static const FixedWidthMeasurer m;
    return layOutSpineLabels(r, m);
  }
  // The labels' texts, items by " ", labels in order.
  static QStringList texts(const SpineLabelLayout &l) {
    // The list runs over all pages, so page limits are not visible in it. Lines within an item are
    // joined by "|": a call number broken in two reads "I247.5|123".
    QStringList out;
    for (const SpineLabelPage &p : l.arrPages)
      for (const SpineLabel &label : p.arrLabels) {
        QStringList items;
        for (const SpineLabelText &x : label.arrTexts) items << x.arrLines.join(u'|');
        out << items.join(u' ');
      }
    return out;
  }
  // The type character goes in front of the text because a layout's strMessage begins with it too,
  // as in "E...", and the two can then be compared directly.
  QStringList shown() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked)
      out << QString(a.request.type) + a.request.text;
    return out;
  }

  // Declared before db, so it is constructed first and destroyed last.
  TempHome home;
  std::unique_ptr<TestDatabase> db;
  QString cn, cnBare, us;
};

// The queue's start counts from 1: start 5 begins with P05 and leaves six entries, which at two
// labels each make 12. Rows of the copies mode count from 0 instead. Booking ignores the start and
// takes the whole queue, 10 entries and 10 * 2 = 20 labels.
TEST_P(SpineLabelDb, QueueFromItemFiveOfTenBooksAllTenOnce) {
  storeRecords();
  QStringList props;
  for (int i = 1; i <= 10; ++i) {
    props << QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'));
    copy(cn, props.last(), QStringLiteral("I247/%1").arg(i));
  }
  SpineLabelRequest r = queueRequest(props);
  r.m_iPrintStart = 5;
  r.param.intNumPerItem = 2;
  const SpineLabelLayout l = layOut(r);
  ASSERT_TRUE(l.blnDone()) << l.strMessage.toStdString() << g_strErrText.toStdString();
  EXPECT_EQ(l.intLabels, 12);
  EXPECT_EQ(l.intEntries, 10);
  EXPECT_TRUE(l.blnBooked);
  EXPECT_EQ(booked(), "job 10 20 0|log 10 PC-1");
  // One copy statement for the six entries laid out, one record load for
  // the one record.
  EXPECT_EQ(l.intCopyReads, 1);
  EXPECT_EQ(l.intRecordLoads, 1);
  // Items in order: document mark, call number, year and volume, location, accession number,
  // barcode, period and the custom text.
  EXPECT_EQ(texts(l).first(),
            u8("图书 I247/5 2020-5 ") + strLocationName("01001") + u8(" P05 BP05 2001 中心馆"));
  // The hand-off text has one group ending in ";" for each label, not for each copy, so the two
  // labels of P05 give the same group twice.
  EXPECT_EQ(l.m_MetaBookMark.count(u';'), 12);
  EXPECT_TRUE(l.m_MetaBookMark.startsWith(u8("图书,2001,I247/5,BP05;图书,2001,I247/5,BP05;")));

  // Each completed layout books once more; one that books nothing adds none.
  layOut(r);
  // The job row is added up in place, 10 + 10 and 20 + 20, while the log gets a new row for each
  // layout.
  EXPECT_EQ(booked(), "job 20 40 0|log 10 PC-1|log 10 PC-1");
  r.blnBook = false;
  layOut(r);
  EXPECT_EQ(count("SELECT COUNT(*) FROM log_detl WHERE log_type = '20010'"), 2);
}

TEST_P(SpineLabelDb, TheLabelTableBooksItsLabelsAndATableOfNoneBooksNothing) {
  SpineLabelRequest r = spineLabelRequest(SpineLabelTable);
  r.param = everyItem();
  r.sizPaperTwips = kA4Twips;
  // The last row of a label table is a spare one and gives no label. A table of just that row is
  // laid out to its end, yet leaves neither a job row nor a log row.
  r.arrLabelText = {QStringList(9)};  // no label, only the spare row
  EXPECT_TRUE(layOut(r).blnDone());
  EXPECT_EQ(booked(), "");
  // Inserting at the front keeps the spare row last.
  for (int i = 0; i < 3; ++i)
    r.arrLabelText.insert(0, QStringList{u8("图书"), "I1/1", "", "", "P1", "B1", "2001", "", ""});
  r.param.intNumPerItem = 2;
  const SpineLabelLayout l = layOut(r);
  EXPECT_EQ(l.intLabels, 6);
  EXPECT_TRUE(l.blnBooked);
  EXPECT_EQ(booked(), "job 3 6 0|log 3 PC-1");
  // Neither count can be negative, so a sum of 0 shows that both are 0: the table's texts come
  // from the request itself.
  EXPECT_EQ(l.intCopyReads + l.intRecordLoads, 0);
}

TEST_P(SpineLabelDb, AMissingCopyStopsTheLayoutNamingItKeepsThePagesAndBooksNothing) {
  storeRecords();
  copy(cn, "P1", "I1/1");
  copy(cn, "P'2", "I1/2");
  // An accession number is a value: the apostrophe finds its copy, the
  // condition text finds none.
  const SpineLabelLayout l = layOut(queueRequest({"P1", "P'2", "x' OR '1'='1", "P1"}));
  // P1 and P'2 are laid out before the third entry stops the run, so the second P1 at the end of
  // the queue gets no label. The finished page is kept with its two labels, but no booking
  // follows.
  EXPECT_EQ(l.status, SpineLabelStatus::CopyMissing);
  EXPECT_EQ(l.strMessage, u8("E财产号x' OR '1'='1没有馆藏记录，书标排版已停止。"));
  EXPECT_EQ(l.intLabels, 2);
  ASSERT_EQ(l.arrPages.size(), 1);
  EXPECT_EQ(l.arrPages[0].arrLabels.size(), 2);
  // The batch, then the entry it did not find, read alone.
  EXPECT_EQ(l.intCopyReads, 2);
  EXPECT_FALSE(l.blnBooked);
  EXPECT_EQ(booked(), "");
  subReportSpineLabelLayout(l);
  EXPECT_EQ(shown(), QStringList{l.strMessage});
}

TEST_P(SpineLabelDb, AFailedQueryStopsTheLayoutIsReportedAndBooksNothing) {
  storeRecords();
  copy(cn, "P1", "I1/1");
  copy(cn, "P2", "I1/2");
  struct Case {
    const char *name;
    const char *drop;
    int labels;
  } cases[] = {{"the record's data", "DROP TABLE marc_data", 0},
               {"the copy register", "DROP TABLE indi_acct", 0}};
  // The drops add up, because both cases run on one database: in the second case marc_data is gone
  // as well. The order of the cases therefore matters, and the prompter is cleared each time so
  // that shown() counts only the current case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    ASSERT_EQ(LIB_DB_Execute(QString::fromLatin1(c.drop)), 0) << g_strErrText.toStdString();
    const SpineLabelLayout l = layOut(queueRequest({"P1", "P2"}));
    EXPECT_EQ(l.status, SpineLabelStatus::DatabaseFailed);
    // The layout has no text of its own for a failed query. The error stays in g_intErrKind, and
    // subReportSpineLabelLayout still shows exactly one message.
    EXPECT_EQ(l.strMessage, "");
    EXPECT_EQ(l.intLabels, c.labels);
    EXPECT_EQ(l.arrPages.size(), 1);  // the document begun stays, empty
    EXPECT_FALSE(l.blnBooked);
    EXPECT_NE(g_intErrKind, ErrNone);
    subReportSpineLabelLayout(l);
    EXPECT_EQ(shown().size(), 1) << shown().join(" | ").toStdString();
    EXPECT_EQ(booked(), "");
  }
}

TEST_P(SpineLabelDb, AccompanyingMaterialGivesOneMoreLabelInBothFormats) {
  storeRecords();
  copy(cn, "P1", "I1/1");
  copy(us, "P2", "PS1/1");
  copy(cnBare, "P3", "I1/2");
  for (const short mode : {SpineLabelQueue, SpineLabelCopies}) {
    SCOPED_TRACE(mode);
    SpineLabelRequest r =
        mode == SpineLabelQueue ? queueRequest({"P1", "P2", "P3"}) : copiesRequest();
    r.param.intNumPerItem = 2;
    r.param.intAttachment = 1;
    // All items are switched off and only index 4, the accession number, is switched on again, so
    // each label's text is just the number of its copy.
    r.param.arrPrintItem.fill(typBookMarkPrintItem{});
    r.param.arrPrintItem[4] = {1, 0, 0, 0, 0, u8("宋体"), 9};
    SpineLabelLayout l = layOut(r);
    ASSERT_TRUE(l.blnDone());
    // Two labels for each copy, and one more where the record has accompanying material: P1
    // through 215$e and P2 through 300$e get three, P3 gets two.
    EXPECT_EQ(texts(l), (QStringList{"P1", "P1", "P1", "P2", "P2", "P2", "P3", "P3"}));
    EXPECT_EQ(l.intRecordLoads, 1);  // the three records in one batch
    // Without the switch, NumPerItem labels each, and no record is read.
    r.param.intAttachment = 0;
    l = layOut(r);
    EXPECT_EQ(texts(l), (QStringList{"P1", "P1", "P2", "P2", "P3", "P3"}));
    EXPECT_EQ(l.intRecordLoads, 0);
  }
  // Booked by entries, attachment labels not counted.
  EXPECT_EQ(booked().section(u'|', 0, 0), "job 12 24 0");
}

TEST_P(SpineLabelDb, ItemTextsAndTheSiteVariantsInModesOneAndTwo) {
  storeRecords();
  // The check times are a day apart and put P1 before P2, the same order as the queue, so both
  // modes share one expected list.
  copy(cn, "P1", "I247.5/123-2", "2024-05-06 10:00:00");
  copy(us, "P2", "PS35*45-1", "2024-05-07 10:00:00");
  const QString loc = strLocationName("01001");
  // The variants are given in the order document mark, its text, call number cut, masked items,
  // period item. A "*" stands for a text that depends on the mode and is filled in by subst below.
  struct Case {
    const char *name;
    SpineLabelSiteVariants v;
    const char *cn1, *cn7, *us1, *us7;  // items 1 and 7 of each record
    const char *us2;                    // the USMARC copy's call number
  } cases[] = {
      {"defaults", {}, "图书", "2001", "[videorecording]", "2003.", "PS35*45-1"},
      {"907$h", {1, "", 0, 0, 0}, "专著", "2001", "", "2003.", "PS35*45-1"},
      {"the text", {2, u8("中文"), 0, 0, 0}, "中文", "2001", "中文", "2003.", "PS35*45-1"},
      {"the eighth column", {3, "", 0, 0, 0}, "*", "2001", "*", "2003.", "PS35*45-1"},
      {"accession date",
       {0, "", 0, 0, 1},
       "图书",
       "*",
       "[videorecording]",
       "入藏日期#",
       "PS35*45-1"},
      {"cut", {0, "", 1, 0, 0}, "图书", "2001", "[videorecording]", "2003.", "PS35"},
  };
  for (const short mode : {SpineLabelQueue, SpineLabelCopies}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mode == SpineLabelQueue ? " queue" : " copies"));
      // Copies in check-time order: the eighth item is the check time.
      SpineLabelRequest r = mode == SpineLabelQueue ? queueRequest({"P1", "P2"})
                                                    : handedOverRequest(OrderCheckTime);
      r.variants = c.v;
      r.separators = {"/", "-"};
      r.param.intCallNoReturn = 3;
      const SpineLabelLayout l = layOut(r);
      ASSERT_TRUE(l.blnDone());
      // The eighth column holds the shelf number in the queue mode and the check time for copies
      // ordered by it.
      const QString eighthCn = mode == SpineLabelQueue ? "S-P1" : "2024-05-06 10:00:00";
      const QString eighthUs = mode == SpineLabelQueue ? "S-P2" : "2024-05-07 10:00:00";
      const QString date = mode == SpineLabelQueue ? "2024-03-04" : "2024-01-02";
      auto subst = [](const char *text, const QString &star) {
        QString s = QString::fromUtf8(text);
        return s == "*" ? star : s;
      };
      QString cn7 = subst(c.cn7, u8("入藏日期#") + date);
      // Value 3 of intCallNoReturn breaks at both separators, so I247.5/123-2 takes three lines.
      // The cut drops "-2" first and leaves two. PS35*45-1 is cut at the "*" and becomes PS35.
      const QString cnCall = c.v.intCallNoCut == 1 ? "I247.5|123" : "I247.5|123|2";
      // Without the separator the call number keeps one line.
      const QString usCall = u8(c.us2);
      EXPECT_EQ(texts(l), (QStringList{subst(c.cn1, eighthCn) + " " + cnCall + " 2020-5 " + loc +
                                           " P1 BP1 " + cn7 + u8(" 中心馆"),
                                       subst(c.us1, eighthUs) + " " + usCall + " 2020-5 " + loc +
                                           " P2 BP2 " + u8(c.us7) + u8(" 中心馆")}));
      // The hand-off keeps the default document mark and period, and the
      // call number as the copy row holds it after the cut.
      EXPECT_EQ(l.m_MetaBookMark, u8("图书,2001,") +
                                      (c.v.intCallNoCut == 1 ? "I247.5/123" : "I247.5/123-2") +
                                      u8(",BP1;[videorecording],2003.,") + u8(c.us2) + ",BP2;");
    }
  }
  // The other orders give no check time: the eighth column is the shelf
  // number.
  for (const int order : {OrderPropNo, OrderCallNo}) {
    // I247.5 sorts before PS35, so accession number order and call number order both give P1
    // first, and the same checks hold for both.
    SCOPED_TRACE(order);
    SpineLabelRequest r = handedOverRequest(order);
    r.variants.intDocMark = 3;
    const SpineLabelLayout l = layOut(r);
    ASSERT_TRUE(l.blnDone());
    const QStringList t = texts(l);
    ASSERT_EQ(t.size(), 2);
    EXPECT_TRUE(t[0].startsWith("S-P1 ")) << t[0].toStdString();
    EXPECT_TRUE(t[1].startsWith("S-P2 ")) << t[1].toStdString();
  }
  // Masked items.
  SpineLabelRequest r = queueRequest({"P1"});
  r.variants.intMaskItems = 1;
  const QString mask = u8("■■■■■■■■■");
  // The mask replaces year with volume and the location; the accession number after them stays
  // readable.
  EXPECT_TRUE(texts(layOut(r)).first().contains(" " + mask + " " + mask + " P1 "));

  // The settings the program read at start-up.
  orvelt::settings().set("BookMarkDocMark", 2);
  orvelt::settings().set("BookMarkDocMarkText", u8("中文"));
  orvelt::settings().set("BookMarkCallNoCut", 1);
  orvelt::settings().set("BookMarkMaskItems", 1);
  orvelt::settings().set("BookMarkPeriodItem", 1);
  const SpineLabelSiteVariants v = spineLabelSiteVariants();
  EXPECT_EQ(v.intDocMark, 2);
  EXPECT_EQ(v.strDocMarkText, u8("中文"));
  EXPECT_EQ(v.intCallNoCut + v.intMaskItems + v.intPeriodItem, 3);
  // The defaults are written back through the registry, so the checks after the loop read default
  // values again. The ASSERT on the definition guards the dereference that follows it.
  for (const char *key : {"BookMarkDocMark", "BookMarkDocMarkText", "BookMarkCallNoCut",
                          "BookMarkMaskItems", "BookMarkPeriodItem"}) {
    const orvelt::SettingDef *d = orvelt::findSetting(QString::fromLatin1(key));
    ASSERT_TRUE(d) << key;
    orvelt::settings().set(QString::fromLatin1(key), orvelt::settingDefault(*d));
  }
  EXPECT_EQ(spineLabelSiteVariants().intDocMark, 0);
  EXPECT_EQ(spineLabelSiteVariants().strDocMarkText, "");
  // The call-number separator is system parameter 20.
  EXPECT_EQ(callNoSeparators().strCallNo, "/");
}

// A page break falls where the first character of the call number changes: I2/1 and I2/5 share
// page 1, and K8/3 opens page 2 at its first position.
TEST_P(SpineLabelDb, ClassBreaksFollowTheQueuesCallNumbers) {
  storeRecords();
  copy(cn, "P1", "I2/1");
  copy(cn, "P2", "I2/5");
  copy(cn, "P3", "K8/3");
  SpineLabelRequest r = queueRequest({"P1", "P2", "P3"}, {"I2/1", "I2/5", "K8/3"});
  r.param.intCallNoStop = 1;
  r.m_iType = 1;
  SpineLabelLayout l = layOut(r);
  ASSERT_TRUE(l.blnDone());
  ASSERT_EQ(l.arrPages.size(), 2);
  EXPECT_EQ(l.arrPages[1].arrLabels.size(), 1);
  EXPECT_EQ(l.arrPages[1].arrLabels[0].intRow, 0);
  EXPECT_EQ(l.arrPages[1].arrLabels[0].intCol, 0);
  // Entries of the queue are numbered from 1, so the third one is 3; rows and columns count from
  // 0.
  EXPECT_EQ(l.arrPages[1].arrLabels[0].intEntry, 3);
  EXPECT_EQ(l.m_arrGroupEnd, (QVector<int>{0, 1, 2}));
  // intCallNoStop is still 1, but without call number order there are no groups: all three labels
  // share one page and the list keeps only its leading 0.
  r.m_iType = 0;
  l = layOut(r);
  EXPECT_EQ(l.arrPages.size(), 1);
  EXPECT_EQ(l.m_arrGroupEnd, QVector<int>{0});
}

// Each TEST_P above runs once for each backend, so its expected strings and counts must hold on
// both.
INSTANTIATE_TEST_SUITE_P(Backends, SpineLabelDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
