// Hand-over documents, retrospective batches, the hand-over archive and the
// missing accession numbers without widgets, over seeded rows on SQLite and
// PostgreSQL.
#include "batches/core/copybatches.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include "batchestest.h"
#include "platform/gbk.h"

using namespace batchestest;
using namespace orvelt::batches;

namespace {

// Counts back from the program's own date, so the distances hold whatever day the tests run.
QString daysAgo(int days) {
  return QDate::fromString(varGetSysValue(1).toString(), QStringLiteral("yyyy-MM-dd"))
      .addDays(-days)
      .toString(QStringLiteral("yyyy-MM-dd"));
}

// Starts with no documents or copies; each test builds what it needs through the helpers. Dates
// and flags the test does not care about get defaults there.
class CopyBatches : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = QStringLiteral("W1");
    grantRights({QStringLiteral("2018")});
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }

  // Use flag "4" counts as audited in these tests and "2" does not; the worker appears in the
  // cataloguer text.
  void record(const QString &no, const char *useFlag, const char *worker = "A") {
    run(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_use_flag, cata_oper, marc_type, "
                       "doc_type_code) VALUES ('%1', '%2', '%3', 'C', '11')")
            .arg(no, QLatin1String(useFlag), QLatin1String(worker)));
  }
  // chk "NULL" for none.
  void copy(const QString &prop, const QString &marc, const QString &batch, const QString &chk,
            const char *location = "L1", const char *price = "NULL") {
    // The acceptance batch and the price go in without quotes so that NULL can be passed. A caller
    // with a real batch brings the quotes along, as in "'C1'".
    run(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, move_batch, chk_batch_no, "
                       "location, price, check_time, in_date) VALUES ('%1', '%2', '%3', %4, '%5', "
                       "%6, '%1', '%1')")
            .arg(prop, marc, batch, chk, QLatin1String(location), QLatin1String(price)));
  }
  void docRow(const QString &doc, const QString &marc, const QString &chk,
              const QString &sent = QString(), int copys = 1, const char *table = "transfer_doc") {
    // Rows are marked as stored and sent yesterday unless told otherwise. Each later arg() fills
    // the lowest number left, so copys takes %5 and the table name %6.
    run(QStringLiteral("INSERT INTO %6 (move_batch, marc_rec_no, chk_batch_no, send_cata_date, "
                       "copys, store_flag, remark) VALUES ('%1', '%2', '%3', '%4', %5, '1', 'r')")
            .arg(doc, marc, chk, sent.isEmpty() ? daysAgo(1) : sent)
            .arg(copys)
            .arg(QLatin1String(table)));
  }
  void setParameter(int no, const char *value) {
    run(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '%2'")
            .arg(QLatin1String(value))
            .arg(no));
    // The parameters are held in memory, so the changed row has no effect until it is loaded
    // again.
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  }
  // Gives "name|date1|date2". A hand-over document fills the first date and a retrospective batch
  // the second, so a mixed-up kind shows at once.
  QStringList names(BatchKind kind, const BatchListOptions &o) {
    QVector<BatchRow> rows;
    EXPECT_EQ(intListBatches(kind, o, rows), 0) << g_strErrText.toStdString();
    QStringList out;
    for (const BatchRow &r : rows) out << r.name + u'|' + r.date1 + u'|' + r.date2;
    return out;
  }
  // A failure is recorded and the statistics are returned anyway, so the checks after it may fail
  // as well.
  BatchStats stats(BatchKind kind, const QString &name) {
    BatchStats s;
    EXPECT_EQ(intBatchStats(kind, name, s), 0) << g_strErrText.toStdString();
    return s;
  }

  orvelt::test::TestDatabase db{GetParam()};
};

TEST_P(CopyBatches, ListingByPrefixDateAndOrder) {
  docRow("AB1", "M1", "C1", daysAgo(5));
  // A second, much older row of AB1. Without a date limit the list must show the later date, and
  // with the limit this row must not count.
  docRow("AB1", "M2", "C1", daysAgo(200));
  docRow("XAB", "M1", "C1", daysAgo(3));
  docRow("ab2", "M1", "C1", daysAgo(3));
  docRow("OLD", "M1", "C1", daysAgo(91));
  run("INSERT INTO move_batch_lst VALUES ('AB1R', '" + daysAgo(2) + "')");
  run("INSERT INTO move_batch_lst VALUES ('R9', '" + daysAgo(91) + "')");
  const QString d5 = daysAgo(5), d200 = daysAgo(200), d3 = daysAgo(3), d91 = daysAgo(91);
  // The prefix is trimmed, tells capitals from small letters and takes SQL wildcards: " AB " finds
  // AB1 but not ab2, "A_1" finds AB1, and "%B" finds AB1 and XAB. By date the newest comes first
  // and equal dates go by name, so XAB stands before ab2.
  const struct {
    BatchKind kind;
    const char *prefix;
    bool recent, byDate;
    QStringList expected;
  } cases[] = {
      {BatchKind::HandOver, "", false, false,
       {"AB1|" + d5 + "|", "OLD|" + d91 + "|", "XAB|" + d3 + "|", "ab2|" + d3 + "|"}},
      {BatchKind::HandOver, " AB ", false, false, {"AB1|" + d5 + "|"}},
      {BatchKind::HandOver, "A_1", false, false, {"AB1|" + d5 + "|"}},
      {BatchKind::HandOver, "%B", false, false, {"AB1|" + d5 + "|", "XAB|" + d3 + "|"}},
      // The 200-day row of AB1 is left out before grouping; OLD is gone.
      {BatchKind::HandOver, "", true, true,
       {"XAB|" + d3 + "|", "ab2|" + d3 + "|", "AB1|" + d5 + "|"}},
      {BatchKind::Retrospective, "", false, true, {"AB1R||" + daysAgo(2), "R9||" + d91}},
      {BatchKind::Retrospective, "", true, false, {"AB1R||" + daysAgo(2)}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.prefix);
    // The limit is 90 days, and the rows dated 91 days ago lie just outside it.
    EXPECT_EQ(names(c.kind, {QString::fromUtf8(c.prefix), c.recent, c.byDate, 90}), c.expected);
  }
  (void)d200;
}

TEST_P(CopyBatches, HandOverStatisticsCountRecordsOnceAndTheirCopies) {
  // M1 in two acceptance batches, audited; M2 audited; M3 not; M4 without copies.
  record("M1", "4", "A");
  record("M2", "4", "A");
  record("M3", "2", "B");
  record("M4", "4", "B");
  docRow("D1", "M1", "C1");
  docRow("D1", "M1", "C2");
  docRow("D1", "M2", "C1");
  docRow("D1", "M3", "C2");
  docRow("D1", "M4", "C2", QString(), 0);
  copy("P1", "M1", "D1", "'C1'");
  copy("P2", "M1", "D1", "'C2'");
  copy("P3", "M2", "D1", "'C1'");
  copy("P4", "M3", "D1", "'C2'");
  copy("P5", "M3", "OTHER", "'C2'");  // another document's copy
  // M1 has two document rows and two copies but is one record, so M1, M2 and M3 make 3. P1 to P4
  // make 4 copies; P5 belongs to another document, and M4 has none.
  BatchStats s = stats(BatchKind::HandOver, "D1");
  EXPECT_EQ(s.records, 3);
  EXPECT_EQ(s.audited, 2);
  EXPECT_EQ(s.copies, 4);
  EXPECT_EQ(s.chkBatches, "C1,C2");
  EXPECT_EQ(s.cataloguers, "A(2),B(1)");  // M4's row has no copies

  QStringList list;
  // Each record once, and M4 is left out for want of a copy.
  ASSERT_EQ(intCataRecords(BatchKind::HandOver, "D1", false, list), 0);
  EXPECT_EQ(list, (QStringList{"M1", "M2", "M3"}));
  ASSERT_EQ(intCardRecords(BatchKind::HandOver, "D1", list), 0);
  // Cards follow the document rows instead: M1 twice, M2, M3 and also M4, which makes 5.
  EXPECT_EQ(list.count("M1"), 2);
  EXPECT_EQ(list.size(), 5);

  // No copies: zeros.
  docRow("EMPTY", "M4", "C9");
  s = stats(BatchKind::HandOver, "EMPTY");
  EXPECT_EQ(s.records + s.audited + s.copies, 0);
}

TEST_P(CopyBatches, CataloguerTextAndRetrospectiveCountsLeaveOutAcceptedCopies) {
  // Five audited records at 25 each, 125 together.
  for (int i = 0; i < 5; ++i) {
    record(QStringLiteral("A%1").arg(i), "4", "A");
    copy(QStringLiteral("PA%1").arg(i), QStringLiteral("A%1").arg(i), "R1", "NULL", "L1", "25");
  }
  record("B0", "2", "B");
  record("B1", "2", "B");
  // An empty acceptance batch counts as none, just like NULL, so this copy stays in.
  copy("PB0", "B0", "R1", "''", "L1", "30.5");
  copy("PB1", "B1", "R1", "NULL");
  copy("PB2", "B1", "R1", "'CHK'", "L1", "99");  // carries an acceptance batch
  const BatchStats s = stats(BatchKind::Retrospective, "R1");
  EXPECT_EQ(s.records, 7);
  EXPECT_EQ(s.audited, 5);
  EXPECT_EQ(s.copies, 7);
  // 125 for the A records and 30.5 for PB0. PB1 has no price and adds nothing, and the 99 of PB2
  // is left out with its copy.
  EXPECT_EQ(s.price, "155.5");
  EXPECT_EQ(s.cataloguers, "A(5),B(2)");
  const BatchStats none = stats(BatchKind::Retrospective, "NONE");
  // The sum over no rows is shown as 0, not as empty text.
  EXPECT_EQ(none.price, "0");
  EXPECT_EQ(none.records + none.copies + none.audited, 0);

  QStringList list;
  ASSERT_EQ(intCardRecords(BatchKind::Retrospective, "R1", list), 0);
  EXPECT_EQ(list, (QStringList{"A0", "A1", "A2", "A3", "A4", "B0", "B1"}));
  // No padding zeros after the last digit, and at most two places in these cases. 0.125 is exact
  // in binary, so it is a true tie and shows that halves are rounded up.
  EXPECT_EQ(strPriceText(25 + 30.5), "55.5");
  EXPECT_EQ(strPriceText(0.125), "0.13");
}

TEST_P(CopyBatches, LocationCheckOnlyWithParameter47) {
  record("M1", "4");
  copy("P1", "M1", "D1", "'C1'", "L1");
  copy("P2", "M1", "D2", "'C1'", "L2");
  copy("P3", "M1", "R2", "'C1'", "L2");  // accepted: not a copy of batch R2
  // Built by hand in the layout the program uses, name and type before the values: the worker may
  // work in L1 alone.
  typSelectResult mine;
  mine.intFieldCount = 1;
  mine.lngRecordCount = 1;
  mine.arrCell = {{QStringLiteral("location"), DbTypeText, QStringLiteral("L1")}};
  g_arrUserLocation = mine;
  setParameter(47, "0");
  // With the table away a query would fail, so the true answer shows that parameter 47 is looked
  // at first.
  run("ALTER TABLE indi_acct RENAME TO indi_acct_away");  // no query may run
  EXPECT_TRUE(blnFitUserLocation_MoveBatch(BatchKind::HandOver, "D2"));
  run("ALTER TABLE indi_acct_away RENAME TO indi_acct");
  setParameter(47, "1");
  EXPECT_TRUE(blnFitUserLocation_MoveBatch(BatchKind::HandOver, "D1"));
  // The single copy of R2 is accepted and so does not belong to the batch. With no copy to judge,
  // the check passes although L2 is not the worker's.
  EXPECT_TRUE(blnFitUserLocation_MoveBatch(BatchKind::Retrospective, "R2"));
  EXPECT_TRUE(shown().isEmpty());
  // D2's copy lies in L2, so the answer is false and the user is told why.
  EXPECT_FALSE(blnFitUserLocation_MoveBatch(BatchKind::HandOver, "D2"));
  EXPECT_EQ(shown(), QStringList{u8("没有相关馆藏地的操作权限")});
}

TEST_P(CopyBatches, PassToHoldingsAsksRefusesAndRollsBack) {
  docRow("D1", "M1", "C1");
  // Both columns the step changes. "0|" means not passed and no date.
  auto flags = [] { return rows("SELECT store_flag, send_store_date FROM transfer_doc"); };
  // docRow marks its rows as stored, so the flag is reset to give the step something to do.
  run("UPDATE transfer_doc SET store_flag = '0'");
  // Right refused.
  grantRights({});
  QString date;
  // The 3 and 2 are the record and audited counts handed in by the caller. They decide which
  // question is asked; the table itself holds one row.
  EXPECT_EQ(intPassToHoldings("D1", 3, 2, &date), 1);
  ASSERT_EQ(shown().size(), 1);
  EXPECT_TRUE(shown().at(0).contains("2018"));
  grantRights({QStringLiteral("2018")});
  // Not every record audited: WBM002, cancelled.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  // Returns 1 when the right is missing or the user cancels, against -1 for an error further down.
  EXPECT_EQ(intPassToHoldings("D1", 3, 2, &date), 1);
  EXPECT_EQ(shown(), QStringList{u8("选定的记录中有未审核的记录，是否继续？")});
  EXPECT_EQ(flags(), QStringList{"0|"});
  // All audited: QBM004, passed.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  EXPECT_EQ(intPassToHoldings("D1", 3, 3, &date), 0) << g_strErrText.toStdString();
  EXPECT_EQ(shown(), QStringList{u8("确实要处理选定的记录吗？")});
  // The date handed back is the one stored, so a window can show it without reading the row again.
  EXPECT_EQ(date, varGetSysValue(1).toString());
  EXPECT_EQ(flags(), QStringList{"1|" + date});
  // A failing procedure leaves nothing changed.
  run("UPDATE transfer_doc SET store_flag = '0', send_store_date = NULL");
  run("ALTER TABLE transfer_doc RENAME TO transfer_doc_gone");
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  EXPECT_EQ(intPassToHoldings("D1", 3, 3, &date), -1);
  // The table gets its name back before flags() reads it.
  run("ALTER TABLE transfer_doc_gone RENAME TO transfer_doc");
  EXPECT_EQ(flags(), QStringList{"0|"});
}

TEST_P(CopyBatches, RetrospectiveBatchesCreatedAndDeleted) {
  record("M1", "4");
  docRow("DOC", "M1", "C1");
  QString stored;
  EXPECT_EQ(intCreateRetroBatch(" R1 ", &stored), 0) << g_strErrText.toStdString();
  // The trimmed name is handed back, which is the one a list has to look for.
  EXPECT_EQ(stored, "R1");
  EXPECT_EQ(rows("SELECT move_batch, create_date FROM move_batch_lst"),
            QStringList{"R1|" + varGetSysValue(1).toString()});
  // A blank name is turned down without a message: the single message found below belongs to DOC.
  EXPECT_EQ(intCreateRetroBatch("   ", &stored), 1);
  // A hand-over document already bears this name, and the two kinds may not share one.
  EXPECT_EQ(intCreateRetroBatch("DOC", &stored), 1);
  EXPECT_EQ(shown(), QStringList{u8("存在与此回溯批次相同的交接批次，请修改回溯批次号")});
  // A name already in the list gives -1, the code for an error, and not the 1 of a refusal. The
  // count below shows that no second row was added.
  EXPECT_EQ(intCreateRetroBatch("R1", &stored), -1);
  EXPECT_EQ(rows("SELECT count(*) FROM move_batch_lst"), QStringList{"1"});

  // One copy without acceptance batch holds the batch; accepted copies do not.
  copy("P1", "M1", "R1", "'C1'");
  copy("P2", "M1", "R1", "NULL");
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(intDeleteRetroBatch("R1"), 1);
  EXPECT_EQ(shown(), QStringList{u8("该批次下仍有复本，不能删除，请查实")});
  // Once P2 carries an acceptance batch, R1 has no copies of its own left and can be deleted.
  run("UPDATE indi_acct SET chk_batch_no = 'C2' WHERE prop_no = 'P2'");
  EXPECT_EQ(intDeleteRetroBatch("R1"), 0);
  EXPECT_TRUE(rows("SELECT move_batch FROM move_batch_lst").isEmpty());
}

TEST_P(CopyBatches, ArchiveMovesWholeDocumentsAndStopsAtTheFirstFailure) {
  record("M1", "4");
  record("M2", "2");
  docRow("D1", "M1", "C1");
  docRow("D1", "M2", "C1");
  docRow("D1", "M9", "C1");  // no marc row: drops out
  docRow("D2", "M1", "C1");
  docRow("D3", "M1", "C1");
  copy("P1", "M1", "D1", "'C1'");
  // Gives the columns values that mostly differ from each other, so a column lost or swapped on
  // the way to the archive and back would show in the final comparison.
  run("UPDATE transfer_doc SET cata_flag='1', cata_wkr='cw', store_wkr='sw', "
      "send_store_date='2026-01-02', send_cata_wkr='scw', send_store_wkr='ssw', "
      "print_card_flag='1', print_card_wkr='pw', copys=7, remark='note'");
  const QString all = transferDocColumns().join(u',');
  // The whole table before the move, in a fixed order, to be compared after the way back.
  const QStringList before = rows("SELECT " + all + " FROM transfer_doc ORDER BY move_batch, "
                                  "marc_rec_no");

  QStringList names;
  ASSERT_EQ(intListArchive(ArchiveDirection::Archive, "D", names), 0);
  EXPECT_EQ(names, (QStringList{"D1", "D2", "D3"}));
  ArchiveStats a;
  ASSERT_EQ(intArchiveStats(ArchiveDirection::Archive, "D1", a), 0);
  // Of D1's three rows, only M1 has both a marc row and a copy.
  EXPECT_EQ(a.titles, 1);
  EXPECT_EQ(a.catalogued, 1);
  EXPECT_EQ(a.stored, 1);
  EXPECT_EQ(a.remark, "note");
  // Movable when the stored titles match the titles, 1 and 1 here. In differ it is 1 of 2, and
  // that one entry holds back the list.
  EXPECT_TRUE(blnArchiveMovable({a, ArchiveStats{}}));
  ArchiveStats differ;
  differ.titles = 2;
  differ.stored = 1;
  EXPECT_FALSE(blnArchiveMovable({a, differ}));
  // An empty selection is not movable either.
  EXPECT_FALSE(blnArchiveMovable({}));

  bool failed = false;
  // Returns how many documents were moved. A failure is reported through the flag, since the count
  // alone does not tell why it is short.
  EXPECT_EQ(intMoveDocuments(ArchiveDirection::Archive, {"D1", "D2", "D3"}, &failed), 3);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(rows("SELECT * FROM transfer_doc").isEmpty());
  // D2 is current again while archived too: restoring it is refused by the key.
  docRow("D2", "M1", "C1");
  // D1 is restored, D2 fails and D3 is not tried, hence 1. What was moved before the failure stays
  // moved.
  EXPECT_EQ(intMoveDocuments(ArchiveDirection::Restore, {"D1", "D2", "D3"}, &failed), 1);
  EXPECT_TRUE(failed);
  EXPECT_EQ(rows("SELECT DISTINCT move_batch FROM transfer_doc_bak ORDER BY move_batch"),
            (QStringList{"D2", "D3"}));
  // Removes the row in the way, after which the remaining two can be restored.
  run("DELETE FROM transfer_doc WHERE move_batch = 'D2'");
  EXPECT_EQ(intMoveDocuments(ArchiveDirection::Restore, {"D2", "D3"}, &failed), 2);
  // Equal to the start in every column, including the M9 row: the move takes all rows of a
  // document, counted in its statistics or not.
  EXPECT_EQ(rows("SELECT " + all + " FROM transfer_doc ORDER BY move_batch, marc_rec_no"), before);
}

TEST_P(CopyBatches, MissingNumbersOfARange) {
  record("M", "4");
  for (int i = 1; i <= 10; ++i)
    if (i != 4 && i != 7) copy(QStringLiteral("PA%1").arg(i, 4, 10, QLatin1Char('0')), "M", "B", "NULL");
  // Neither of these may disturb the PA range: one has a letter after its digits, the other has no
  // prefix.
  copy("PA0005X", "M", "B", "NULL");
  copy("0002", "M", "B", "NULL");
  // The last case has no prefix, so 0002 is the one number present and PA0001 and PA0003 do not
  // fill the gaps beside it.
  const struct {
    const char *pre, *begin, *end;
    QStringList missing;
  } cases[] = {
      {"pa", "0001", "0010", {"PA0004", "PA0007"}},
      {"PA", "0005", "0006", {}},
      {"", "0001", "0003", {"0001", "0003"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.begin);
    MissingRange r{QString::fromUtf8(c.pre), QString::fromUtf8(c.begin), QString::fromUtf8(c.end)};
    // The check also tidies the range in place, turning "pa" into "PA", and therefore has to run
    // before the search.
    ASSERT_EQ(strCheckMissingRange(r), "");
    QVector<MissingNumber> found;
    ASSERT_EQ(intFindMissingNumbers(r, found), 0) << g_strErrText.toStdString();
    QStringList got;
    for (const auto &m : found) {
      got << m.number;
      // The serial keeps its leading zeros, so prefix and serial together give the full number.
      EXPECT_EQ(r.prefix + m.serial, m.number);
    }
    EXPECT_EQ(got, c.missing);
  }
}

// The missing numbers come from the gaps between the stored ones: a range
// of millions is answered at once, refused when it lacks more than can be
// listed, and the walk can be stopped.
TEST_P(CopyBatches, AWideRangeIsRefusedByItsCountAndTheWalkCanBeStopped) {
  record("M", "4");
  copy("00000002", "M", "B", "NULL");
  copy("0000000A", "M", "B", "NULL");  // no serial: plays no part
  copy("00100002", "M", "B", "NULL");
  // Two stored numbers count, 00000002 and 00100002. Up to 00100002 there are 100002 numbers less
  // 2, exactly the 100000 that may be listed; one number further gives 100001 and is refused.
  // Numbers of 8 digits play no part in the 18-digit range.
  const struct {
    const char *begin, *end;
    MissingSearch outcome;
    qint64 count;
  } cases[] = {
      {"00000001", "99999999", MissingSearch::TooMany, 99999999 - 2},
      {"000000000000000001", "999999999999999999", MissingSearch::TooMany, 999999999999999999},
      {"00000001", "00100002", MissingSearch::Listed, kMaxMissingNumbers},
      {"00000001", "00100003", MissingSearch::TooMany, kMaxMissingNumbers + 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.end);
    MissingRange r{"", QString::fromLatin1(c.begin), QString::fromLatin1(c.end)};
    ASSERT_EQ(strCheckMissingRange(r), "");
    QVector<MissingNumber> found;
    qint64 count = -1;
    // The count is given even when the range is refused, so that the user can be told how much is
    // missing.
    EXPECT_EQ(findMissingNumbers(r, found, {}, &count), c.outcome);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(found.size(), c.outcome == MissingSearch::Listed ? c.count : 0);
    if (c.outcome == MissingSearch::Listed) {
      EXPECT_EQ(found.first().number, "00000001");
      EXPECT_EQ(found[1].number, "00000003");
      // 00100002 is stored, so the last gap ends one before it.
      EXPECT_EQ(found.last().number, "00100001");
    }
  }
  MissingRange r{"", "00000001", "00100002"};
  ASSERT_EQ(strCheckMissingRange(r), "");
  QVector<MissingNumber> found;
  qint64 steps = 0, last = 0, total = 0;
  MissingSearchCallbacks cb;
  // Called as the walk proceeds, with a position that has to grow each time. Returning false stops
  // it, here at the third call.
  cb.step = [&](qint64 done, qint64 all) {
    EXPECT_GT(done, last);
    last = done;
    total = all;
    return ++steps < 3;
  };
  EXPECT_EQ(findMissingNumbers(r, found, cb), MissingSearch::Cancelled);
  EXPECT_EQ(steps, 3);
  // The total is the size of the range, not the number of gaps: 1 to 100002.
  EXPECT_EQ(total, 100002);
  // A cancelled walk hands over nothing, not the part found so far.
  EXPECT_TRUE(found.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, CopyBatches,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

TEST(MissingNumbers, RangeChecks) {
  // Each row gives the first complaint expected, with an empty message for a good range. Numbers
  // are compared as text of equal length, so "01" and "12" pass while "1" and "12" do not. The
  // full-width zero is not accepted as a digit. Eighteen digits fit a 64-bit integer, whereas
  // nineteen may not.
  const struct {
    const char *pre, *begin, *end, *message;
  } cases[] = {
      {" pa ", "0001", "0010", ""},
      {"", "", "1", "请输入财产号!"},
      {"", "1", "12", "起止的财产号不等长!"},
      {"", "01", "12", ""},
      {"", "0A01", "0101", "财产号中含有非数字字符!"},
      {"", "0101", "01０1", "财产号中含有非数字字符!"},
      {"", "0100", "0099", "起始财产号大于截至财产号!"},
      {"", "0000000000000000001", "0000000000000000002", "财产流水号不能超过18位!"},
      {"", "000000000000000001", "999999999999999999", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.begin);
    MissingRange r{QString::fromUtf8(c.pre), QString::fromUtf8(c.begin), QString::fromUtf8(c.end)};
    EXPECT_EQ(strCheckMissingRange(r), QString::fromUtf8(c.message));
  }
  MissingRange r{" pa ", " 0001", "0002 "};
  // Called for what it does to the range: blanks go from all three parts and the prefix becomes
  // capitals.
  strCheckMissingRange(r);
  EXPECT_EQ(r.prefix + r.begin + r.end, "PA00010002");
}

TEST(MissingNumbers, TheWalkMatchesASetDifference) {
  QStringList existing;
  QStringList expected;
  // Multiples of 3 or 7 are left out, which gives single gaps as well as neighbours such as 6 and
  // 7 or 27 and 28.
  for (int n = 5; n <= 60; ++n) {
    const QString no = QStringLiteral("X%1").arg(n, 3, 10, QLatin1Char('0'));
    if (n % 3 == 0 || n % 7 == 0)
      expected << no;
    else
      existing << no;
  }
  existing << "X061";  // past the end
  QStringList got;
  // The 3 is the width of the serial, needed to write 5 as "005".
  for (const auto &m : missingNumbers("X", 3, 5, 60, existing)) got << m.number;
  EXPECT_EQ(got, expected);
  // With nothing stored the whole range is missing, both ends included: 00 to 99 is 100 numbers.
  EXPECT_EQ(missingNumbers("", 2, 0, 99, {}).size(), 100);
  // A range of one number that is present has no gap.
  EXPECT_TRUE(missingNumbers("", 1, 3, 3, {"3"}).isEmpty());
}

TEST(MissingNumbers, ListFileAppendsInGbk) {
  QTemporaryDir dir;
  const QString path = dir.filePath("gaps.txt");
  QString why;
  // An empty list still creates the file, with nothing in it.
  ASSERT_EQ(intAppendNumberList(path, {}, &why), 0);
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(QFile(path).size(), 0);
  const QStringList list{"PA0004", u8("甲0007")};
  ASSERT_EQ(intAppendNumberList(path, list, &why), 0);
  ASSERT_EQ(intAppendNumberList(path, list, &why), 0);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The expected bytes are built with the encoder itself, and each number ends in CR LF, the last
  // one too.
  const QByteArray once = "PA0004\r\n" + gbk::encode(u8("甲0007")) + "\r\n";
  EXPECT_EQ(f.readAll(), once + once);
  f.close();
  // Outside GBK: named, nothing added.
  EXPECT_EQ(intAppendNumberList(path, {"PA0001", u8("PA\U0001F600")}, &why), -1);
  EXPECT_TRUE(why.contains(u8("PA\U0001F600")));
  EXPECT_EQ(QFile(path).size(), 2 * once.size());
  // A folder cannot be written: the message names it.
  EXPECT_EQ(intAppendNumberList(dir.path(), list, &why), -1);
  EXPECT_TRUE(why.contains(dir.path()));
}

}  // namespace
