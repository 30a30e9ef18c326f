// The acceptance run over vendor files the tests write, with its write
// rules, on SQLite and PostgreSQL.

#include "accepttest.h"

#include "acquisition/core/acceptdelete.h"
#include "acquisition/core/acceptrules.h"
#include "marc/marcload.h"
#include "marc/marcrecord.h"
#include "common/dbstatement.h"

namespace accepttest {
namespace {

namespace acq = orvelt::acquisition;

// value() gives an empty string when there is no record, where an index would stop the program.
QString firstMarcNo() {
  const QStringList n = column("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no");
  return n.value(0);
}

// Returns the fields of one tag as stored, with the subfield mark 0x1F shown as "$" so that
// expectations can be typed. Indicators stay in front, as in "  $a000000$dI1".
QStringList fieldsOf(const QString &no, const QString &tag) {
  typMarcRecord r = GetMarcFromDB(no);
  QStringList out;
  // The field walk keeps its position outside the record, so it must be reset or the search could
  // start where an earlier one ended.
  subResetFieldCursor();
  for (QString f; !(f = strGetNextField(r, tag)).isEmpty();) out << f.replace(QChar(0x1F), u'$');
  return out;
}

class AcceptRun : public AcceptDb {};

TEST_P(AcceptRun, LinesGiveTheirRecordsUpToTheLastTerminator) {
  const QString a = iso("C", cn("A", {"$aP1$bB1$cI1"})), b = iso("C", cn("B", {"$aP2$bB2$cI2"})),
                c = iso("C", cn("C", {"$aP3$bB3$cI3"})), d = iso("C", cn("D", {"$aP4"}));
  // A line of three with a tail; a line without 0x1D; an empty record ends
  // its line.
  const auto res = runLines({a + b + c + "tail", d.chopped(1),
                             QString(QChar(0x1D)) + d});
  // Only A, B and C count. The text after the last terminator is dropped, the second line has no
  // terminator at all, and the third begins with an empty record, so D is not read in either.
  EXPECT_EQ(res.read, 3);
  EXPECT_EQ(res.kept, 3);
  EXPECT_EQ(res.copies, 3);
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 3);
  EXPECT_EQ(column("SELECT m_title FROM marc ORDER BY marc_rec_no").join(u','),
            u8("A.某人,B.某人,C.某人"));
  EXPECT_EQ(res.finalText, u8("导入3条MARC,3个财产。日志文件:") + QDir::toNativeSeparators(res.logPath));
  // The log's name joins the day's date and the batch, so a run that crosses midnight between
  // writing and this check would differ.
  EXPECT_TRUE(res.logPath.endsWith(QDate::currentDate().toString("yyyy-MM-dd") + "B0012.log"));
}

TEST_P(AcceptRun, RecordsWithoutCopiesAreRemovedUnlessKept) {
  // The removing round comes first: a record kept by the other round would still be there and
  // spoil its count of 0.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    exec("DELETE FROM log_detl");
    req.saveMarc = keep;
    const auto res = runLines({iso("C", cn(u8("无馆藏")))});
    EXPECT_EQ(res.read, 1);
    EXPECT_EQ(res.kept, keep ? 1 : 0);
    EXPECT_EQ(count("SELECT count(*) FROM marc"), keep ? 1 : 0);
    // The acceptance is logged with the figure 0 in both rounds, even when the record itself is
    // removed.
    EXPECT_EQ(column("SELECT data2, data3 FROM log_detl WHERE log_type = '10010'"),
              QStringList{"B0012|0"});
    // A removed record adds no work.
    EXPECT_EQ(column("SELECT volume, CAST(amount * 100 AS INTEGER) FROM wkr_job_qty WHERE job_type = "
                     "'110'")
                  .join(u','),
              keep ? "0|0" : "");
    if (keep) {
      // The flag is 2 for a kept record without copies; CallNumberAndUnionFields expects 3 for
      // records that received their call-number field.
      EXPECT_EQ(column("SELECT marc_use_flag FROM marc"), QStringList{"2"});
    }
  }
}

TEST_P(AcceptRun, VolumeAndPriceCountedOverCallNumbers) {
  struct Case {
    QStringList holdings;
    int volume;
    double amount;
  };
  // The volume is copies divided by call numbers: 3 over 1 and 6 over 2 both give 3. The amount is
  // not divided: 10 + 20 + 30 = 60, and 3 at 10 plus 3 at 20 = 90.
  const QList<Case> cases{
      {{"$aP1$cI1$e10", "$aP2$cI1$e20", "$aP3$cI1$e30"}, 3, 60},
      {{"$aQ1$cJ1$e10", "$aQ2$cJ1$e10", "$aQ3$cJ1$e10", "$aQ4$cJ2$e20", "$aQ5$cJ2$e20",
        "$aQ6$cJ2$e20"},
       3, 90},
  };
  for (const Case &c : cases) {
    // Both tables are emptied per case, because the workload of a second run would otherwise be
    // added to the first.
    exec("DELETE FROM log_detl");
    exec("DELETE FROM wkr_job_qty");
    runLines({iso("C", cn("V", c.holdings))});
    EXPECT_EQ(column("SELECT data3 FROM log_detl WHERE log_type = '10010'"),
              QStringList{QString::number(c.volume)});
    const QStringList job = column("SELECT volume, amount FROM wkr_job_qty WHERE job_type='110'");
    ASSERT_EQ(job.size(), 1);
    // column() joins a row's cells with "|", so section 0 is the volume and section 1 the amount.
    EXPECT_EQ(job[0].section(u'|', 0, 0).toInt(), c.volume);
    EXPECT_DOUBLE_EQ(job[0].section(u'|', 1, 1).toDouble(), c.amount);
    // The cataloguing workload counts every copy made, at its price.
    const QStringList copies =
        column("SELECT kind, volume, amount FROM wkr_job_qty WHERE job_type='207'");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].section(u'|', 0, 1), QStringLiteral("0|%1").arg(c.holdings.size()));
    EXPECT_DOUBLE_EQ(copies[0].section(u'|', 2, 2).toDouble(), c.amount);
  }
}

TEST_P(AcceptRun, RefusedCopiesAreLoggedAndTheOthersKept) {
  // The first run takes the bar codes bB1 and bB2 that two copies of the next batch will try to
  // use again.
  runLines({iso("C", cn("First", {"$aX1$bB1$cI1", "$aX2$bB2$cI1"}))});
  req.options.batch = "B2";
  const auto res =
      runLines({iso("C", cn("Second", {"$aY1$bB1$cK1", "$aY2$bB9$cK1", "$aY3$bB2$cK1",
                                       "$aY4$bB8$cK1", "$aY5$bB7$cK1"}))});
  // Y1 and Y3 clash with those bar codes, while Y2, Y4 and Y5 are stored. A refused copy does not
  // take the record or its other copies with it.
  EXPECT_EQ(res.kept, 1);
  EXPECT_EQ(res.copies, 3);
  EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE chk_batch_no = 'B2'"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM call_no_lst WHERE call_no = 'K1'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM log_detl WHERE log_type = '10010' AND data2 = 'B2'"), 1);
  // Both runs add to the same workload row: 2 copies on one call number give 2, 3 on one give 3,
  // together 5.
  EXPECT_EQ(count("SELECT volume FROM wkr_job_qty WHERE job_type = '110'"), 5);
  int refused = 0;
  // The prefix ends in Y, which keeps entries about other copies out of the count.
  for (const QString &l : logLines(res.logPath))
    if (l.startsWith(u8("财产错误|题名：Second.某人|责任者：某人|索书号：K1|财产号：Y"))) ++refused;
  EXPECT_EQ(refused, 2);
}

TEST_P(AcceptRun, CallNumbersGetFreeValuesAndNeverMerge) {
  // I247.5/125 begins with I247.5/12 but is none of its variants.
  exec("INSERT INTO call_no_lst (call_no) VALUES ('I247.5/12'), ('I247.5/12-1'), ('I247.5/125'), "
       "('Z9')");
  struct Case {
    QString split;
    QStringList holdings;
    QString finals;  // the copies' call numbers in prop order
    QStringList f905;
  };
  // In the first case -1 is taken, so both copies share -2 and one 905 field results. In the
  // second the split is empty, so the number is added directly: I247.5/12 becomes I247.5/121.
  const QList<Case> cases{
      {"-", {"$aA1$cI247.5/12", "$aA2$cI247.5/12"}, "I247.5/12-2,I247.5/12-2",
       {"  $a000000$dI247.5/12-2"}},
      {"", {"$aB1$cI247.5/12"}, "I247.5/121", {"  $a000000$dI247.5/121"}},
      // Z9 becomes Z9-1, which the next entry names itself: it goes on.
      {"-", {"$aC1$cZ9", "$aC2$cZ9-1"}, "Z9-1,Z9-1-1", {"  $a000000$dZ9-1", "  $a000000$dZ9-1-1"}},
  };
  int n = 0;
  for (const Case &c : cases) {
    req.options.callNoSplit = c.split;
    // A batch of its own for each case lets the queries below find that case's copies by batch,
    // while the call numbers of earlier cases stay taken.
    req.options.batch = QStringLiteral("C%1").arg(++n);
    const auto res = runLines({iso("C", cn("T", c.holdings))});
    const QString where = "chk_batch_no = '" + req.options.batch + "'";
    EXPECT_EQ(column("SELECT call_no FROM indi_acct WHERE " + where + " ORDER BY prop_no").join(u','),
              c.finals);
    const QString no = column("SELECT marc_rec_no FROM indi_acct WHERE " + where).value(0);
    EXPECT_EQ(fieldsOf(no, "905"), c.f905);
    // A call number has one row in call_no_lst and one 905 field however many copies share it, so
    // the two counts must agree.
    EXPECT_EQ(count("SELECT count(*) FROM call_no_lst WHERE marc_rec_no = '" + no + "'"),
              c.f905.size());
    if (n == 1) {
      EXPECT_TRUE(logLines(res.logPath)
                      .contains(u8("索书号重复|题名：T.某人|责任者：某人|原索书号：I247.5/12|新索书号："
                                   "I247.5/12-2")));
    }
  }
}

TEST_P(AcceptRun, CallNumberAndUnionFields) {
  struct Case {
    const char *para14;
    QStringList holdings;
    QStringList f905, f910, f920;
  };
  // The part of the parameter before the comma becomes $a of field 905. The part after it becomes
  // $a of field 910, with the call number, for ten zeros, and $a of field 920, without it, for
  // LIB01.
  const QList<Case> cases{
      {"000000,0000000000", {"$aA1$cI1"}, {"  $a000000$dI1"}, {"  $a0000000000$bI1$n$z2"}, {}},
      {"000000,LIB01", {"$aB1$cI2"}, {"  $a000000$dI2"}, {}, {"  $aLIB01$z2"}},
      // The first copy without a call number: no fields at all.
      {"000000,0000000000", {"$aC1", "$aC2$cI3"}, {}, {}, {}},
  };
  req.options.illMode = "2";
  int n = 0;
  for (const Case &c : cases) {
    exec(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '14'")
             .arg(QLatin1String(c.para14)));
    // The parameters are loaded again after the update, so that the run works with this case's
    // value.
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    req.options.batch = QStringLiteral("U%1").arg(++n);
    runLines({iso("C", cn("T", c.holdings))});
    const QString no =
        column("SELECT marc_rec_no FROM indi_acct WHERE chk_batch_no = '" + req.options.batch + "'")
            .value(0);
    EXPECT_EQ(fieldsOf(no, "905"), c.f905) << n;
    EXPECT_EQ(fieldsOf(no, "910"), c.f910) << n;
    EXPECT_EQ(fieldsOf(no, "920"), c.f920) << n;
    // The third record got none of the three fields and has flag 2; the other two have flag 3.
    EXPECT_EQ(column("SELECT marc_use_flag FROM marc WHERE marc_rec_no = '" + no + "'"),
              QStringList{n == 3 ? "2" : "3"});
  }
}

// Runs one copy per case and compares its whole row, so a change to one option that disturbs
// another column is noticed.
TEST_P(AcceptRun, CopyRowsByBoxesLocationsPricesAndStatus) {
  struct Case {
    const char *name;
    std::array<const char *, 3> boxes;  // barcode, location, price
    int status;
    QString holding;
    QString recordPrice;
    QString copy;  // prop|bar|call|location|dis_location|price|status
    qint64 items;
    bool locationLogged;
  };
  // An empty bar code is stored as "~". With status 0 it also turns 41 into 14 and leaves out the
  // item row, whereas status 4 gives 41 and an item without a bar code. An unknown location falls
  // back to 01001 and is logged. The price loses its currency, RMB25.00 becoming 25, and a copy
  // without one takes the record's 28.
  const QList<Case> cases{
      {"barcode is accession", {"a", "d", "e"}, 0, "$aA1$cI1$e5", "CNY28.00",
       "A1|A1|I1|01001|01001|5|41", 1, false},
      {"no barcode box", {"", "d", "e"}, 0, "$aA2$bB2$cI1$e5", "CNY28.00",
       "A2|~|I1|01001|01001|5|14", 0, false},
      {"location by name", {"b", "d", "e"}, 0, u8("$aA3$bB3$cI1$d基藏书库$e5"), "CNY28.00",
       "A3|B3|I1|01001|01005|5|41", 1, false},
      {"unknown code", {"b", "d", "e"}, 0, "$aA4$bB4$cI1$dNOPE$e5", "CNY28.00",
       "A4|B4|I1|01001|01001|5|41", 1, true},
      {"copy price with a currency", {"b", "d", "e"}, 1, "$aA5$bB5$cI1$eRMB25.00", "CNY28.00",
       "A5|B5|I1|01001|01001|25|11", 0, false},
      {"the record's price", {"b", "d", "e"}, 2, "$aA6$bB6$cI1", "CNY28.00",
       "A6|B6|I1|01001|01001|28|16", 0, false},
      {"可借", {"b", "d", "e"}, 4, "$aA7$cI1", "CNY28.00", "A7|~|I1|01001|01001|28|41", 1, false},
      {"阅览", {"b", "d", "e"}, 5, "$aA8$cI1$e3.5", "", "A8|~|I1|01001|01001|3.5|43", 1, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    req.options.subFields[acq::BoxBarCode] = u8(c.boxes[0]);
    req.options.subFields[acq::BoxLocation] = u8(c.boxes[1]);
    req.options.subFields[acq::BoxPrice] = u8(c.boxes[2]);
    req.options.status = c.status;
    req.options.batch = QStringLiteral("S%1").arg(++n);
    // Each case gets its own call number, I1 to I8, because a repeated one would be taken and come
    // back with a suffix.
    const QString callNo = QStringLiteral("I%1").arg(n);
    const auto res =
        runLines({iso("C", cn("T", {QString(c.holding).replace("$cI1", "$c" + callNo)},
                              c.recordPrice))});
    const QString where = "chk_batch_no = '" + req.options.batch + "'";
    QStringList row = column("SELECT prop_no, bar_code, call_no, location, dis_location, price, "
                             "book_stat_code FROM indi_acct WHERE " + where);
    ASSERT_EQ(row.size(), 1);
    QStringList cells = row[0].split(u'|');
    // The price goes through a number, so "5" and "5.00" compare equal whichever form the database
    // returns.
    cells[5] = QString::number(cells[5].toDouble());
    EXPECT_EQ(cells.join(u'|'), QString(c.copy).replace("|I1|", "|" + callNo + "|"));
    EXPECT_EQ(count("SELECT count(*) FROM item WHERE prop_no IN (SELECT prop_no FROM indi_acct "
                    "WHERE " + where + ")"),
              c.items);
    if (c.items) {
      // The item takes the copy's dis_location, the fifth cell, and not its location. The case
      // with a location name tells them apart: 01005 against 01001.
      EXPECT_EQ(column("SELECT location FROM item WHERE prop_no = '" + cells[0] + "'"),
                QStringList{cells[4]});
    }
    bool logged = false;
    for (const QString &l : logLines(res.logPath))
      logged |= l == u8("馆藏地代码 错误|题名：T.某人责任者|：某人|财产号：A4|条码号：B4|原馆藏代码：NOPE");
    EXPECT_EQ(logged, c.locationLogged);
  }
}

TEST_P(AcceptRun, UsmarcPricesPlacesAndQuestionMarks) {
  req.marcType = "U";
  // The place must be three characters long, which is why "cc" has a trailing blank: it stands in
  // a field read by position, and a shorter one would shift what follows.
  auto us = [](const QString &place, const QString &f020) {
    return iso("U", {{"008", "000000s2001    " + place + "                 eng d"},
                     {"010", "  $a?2001"},
                     {"020", "  " + f020},
                     {"245", "10$aUS title"},
                     {"906", "  $aU" + place.trimmed()}});
  };
  runLines({us("nyu", "$a0-11?$c$25.00"), us("enk", "$a0-22"), us("cc ", "$a0-33$c12.50")});
  // The place decides the country: nyu gives US, enk gives UK, and cc gives CC. The language comes
  // from the same 008 field.
  EXPECT_EQ(column("SELECT lang_code, country_code FROM marc ORDER BY marc_rec_no").join(u','),
            "ENG|US,ENG|UK,ENG|CC");
  // Records without a copy price take the record's price.
  EXPECT_EQ(column("SELECT CAST(price * 100 AS INTEGER) FROM indi_acct ORDER BY marc_rec_no")
                .join(u','),
            "0,0,1250");
  const QString no = firstMarcNo();
  // A question mark becomes two characters in both fields, but not the same ones: "+0" in 010, so
  // ?2001 reads +02001, and two blanks in 020.
  EXPECT_EQ(fieldsOf(no, "010"), QStringList{"  $a+02001"});
  EXPECT_EQ(fieldsOf(no, "020"), QStringList{"  $a0-11  $c$25.00"});
}

TEST(AcceptRules, FirstSubfieldAndLanguageCountry) {
  using Boxes = std::array<QString, acq::AcceptBoxCount>;
  struct Case {
    Boxes boxes;
    bool run;
    QString first;
  };
  // The lowest letter wins, so b and a give a, while unused boxes at the end do not count. An
  // empty first box gives an empty result, and a capital A does not displace b. The ninth box
  // decides when the flag is true and is ignored when it is false.
  const QList<Case> cases{
      {{"a", "b", "f"}, false, "a"},
      {{"b", "a"}, false, "a"},
      {{"", "a", "b"}, false, ""},
      {{"b", "A", "c"}, false, "b"},
      {{"b", "a", "", "", "", "", "", "", "x"}, true, "x"},
      {{"b", "a", "", "", "", "", "", "", "x"}, false, "a"},
  };
  for (const Case &c : cases) EXPECT_EQ(acq::strFirstSubField(c.boxes, c.run), c.first);

  struct Lc {
    QString type;
    QString lang, country;
  };
  for (const Lc &c : QList<Lc>{{"c", "chi", "CN"}, {"u", "eng", "US"}}) {
    typMarcRecord r;
    r.strMarcType = c.type;
    acq::subSetRecordLangCountry(r);
    // The two codes are compared joined, as "chiCN" or "engUS". The language is in small letters
    // here, although the stored rows checked above hold capitals.
    EXPECT_EQ(r.strLangCode + r.strCountryCode, c.lang + c.country);
  }
  // 6 copies over 2 call numbers give 3, and 5 over 2 round down to 2. Without call numbers the
  // copies are returned as they are, which avoids a division by zero.
  EXPECT_EQ(acq::intBatchCopyFigure(2, 6), 3);
  EXPECT_EQ(acq::intBatchCopyFigure(2, 5), 2);
  EXPECT_EQ(acq::intBatchCopyFigure(0, 4), 4);
}

TEST_P(AcceptRun, OrderMatchingHelpers) {
  exec("INSERT INTO marc (marc_rec_no) VALUES ('M1')");
  // O1-0001 and O1-0002 lie in two different batches, so the search for a free number has to look
  // beyond a single batch.
  exec("INSERT INTO order_check (chk_batch_no, asord_no, marc_rec_no) VALUES ('K1', 'O1-0001', "
       "'M1'), ('K2', 'O1-0002', 'M1')");
  acq::AcceptRecord rec;
  EXPECT_EQ(acq::strNewOrderCheckNo(rec, "O1"), "O1-0003");
  EXPECT_EQ(rec.orderSeq, 3);
  // The counter runs on over the run's order numbers.
  EXPECT_EQ(acq::strNewOrderCheckNo(rec, "O2"), "O2-0004");
  rec.orderSeq = 1;
  // Set back to 1, the counter would give 2 next, but O1-0002 is taken, so the result is O1-0003
  // again.
  EXPECT_EQ(acq::strNewOrderCheckNo(rec, "O1"), "O1-0003");
  rec.vendorCode = "V1";
  // The choice passed here stands for all order catalogues, so no condition on asord_cata_no may
  // appear. The same text is also left in g_strSQL.
  const QString s = acq::strOrderMarcSqlByIsbn(rec, "7111111111", u8("全部订购目录"));
  EXPECT_EQ(s, g_strSQL);
  EXPECT_TRUE(s.contains("publ_code='V1'"));
  EXPECT_FALSE(s.contains("asord_cata_no"));
  // The ten-digit number is searched in its 978 form: 978 plus its first nine digits. The check
  // digit differs between the two forms and is left to the wildcard.
  EXPECT_TRUE(s.contains("marc_idx_cont LIKE '978711111111%'"));
  typSelectResult r;
  // Running the statement shows that its syntax holds on both databases; the rows found do not
  // matter.
  EXPECT_EQ(LIB_DB_Select(s, r), 0);
}

TEST_P(AcceptRun, Utf16FileStoresWhatItsGbkTwinStores) {
  // Builds the same three records in two lines for either encoding, so that a difference in the
  // stored rows can come from the encoding alone.
  auto lines = [&](bool utf16) {
    return QStringList{iso("C", cn(u8("中文题名"), {u8("$aP1$bB1$cI1$d基藏书库$e12"), "$aP2$cI1"}), utf16) +
                           iso("C", cn(u8("第二"), {"$aP3$cK2"}), utf16),
                       iso("C", cn(u8("第三"), {"$aP4"}), utf16)};
  };
  // The rows are ordered by title, accession number or call number and not by record number,
  // because the second run gives out new numbers.
  auto snapshot = [] {
    return column("SELECT m_title, m_author, m_isbn, marc_use_flag, lang_code FROM marc ORDER BY "
                  "m_title") +
           column("SELECT call_no, prop_no, bar_code, dis_location, price, book_stat_code FROM "
                  "indi_acct ORDER BY prop_no") +
           column("SELECT call_no, cls_id, circ_type_code FROM call_no_lst ORDER BY call_no") +
           column("SELECT d.marc01 FROM marc_data d JOIN marc m ON m.marc_rec_no = d.marc_rec_no "
                  "ORDER BY m.m_title");
  };
  const auto gbkRun = runLines(lines(false));
  QStringList gbkRows = snapshot();
  const QString gbkNos = column("SELECT marc_rec_no FROM marc ORDER BY m_title").join(u',');
  // The first batch must be gone before the second run, or its accession numbers and bar codes
  // would be refused as duplicates.
  ASSERT_EQ(acq::intDeleteAcceptBatch("B0012", {}).outcome, acq::BatchDeleteResult::Outcome::Done);
  ASSERT_EQ(count("SELECT count(*) FROM marc"), 0);
  req.unicode = true;
  req.options.batch = "W1";
  const auto wideRun = runLines(lines(true));
  EXPECT_EQ(wideRun.read, 3);
  EXPECT_EQ(wideRun.copies, gbkRun.copies);
  QStringList wideRows = snapshot();
  // The records carry their own numbers in 001.
  const QStringList gNos = gbkNos.split(u','),
                    wNos = column("SELECT marc_rec_no FROM marc ORDER BY m_title");
  // Both number lists are ordered by title, so position i is the same record in each. The second
  // run's numbers are replaced by the first's inside the record text before comparing.
  for (int i = 0; i < gNos.size() && i < wNos.size(); ++i) wideRows.replaceInStrings(wNos[i], gNos[i]);
  EXPECT_EQ(wideRows, gbkRows);
  // The UTF-16 log starts with its byte-order mark once.
  EXPECT_TRUE(readAll(wideRun.logPath).startsWith("\xFF\xFE"));
  // A second run of the same batch appends to the existing log, which must not write the
  // byte-order mark again in the middle.
  runLines(lines(true).mid(1));
  EXPECT_EQ(readAll(wideRun.logPath).count("\xFF\xFE"), 1);
}

TEST_P(AcceptRun, LogHoldsEveryKindOfEntryAndAppendsABlockPerRun) {
  // I9 and the bar code BX are taken beforehand, so the first good record meets both a repeated
  // call number and a repeated bar code.
  exec("INSERT INTO call_no_lst (call_no) VALUES ('I9')");
  exec("INSERT INTO item (prop_no, bar_code) VALUES ('ELSE', 'BX')");
  const QString bad = QStringLiteral("00000nam  2200000   450 ") + QChar(0x1E) + "broken";
  QStringList lines{
      bad + QChar(0x1D) + iso("C", cn("L1", {"$aL1$bBX$cI9$dNOPE"})),
      iso("C", cn("L2", {"$aL1$bB2$cJ1"})),
  };
  // The broken record raises one question. The answer true lets the run go on with the rest of the
  // line, so the broken record and both good ones are counted as read.
  host.answers = {true};
  const auto res = runLines(lines);
  EXPECT_EQ(res.read, 3);
  EXPECT_EQ(host.asked, 1);
  const QStringList log = logLines(res.logPath);
  // The first 19 characters change from run to run, so they are taken from the entry itself and
  // the rest of it is compared.
  const QString when = log.value(0).left(19);
  EXPECT_EQ(log.value(0), when + u8(" 导入") + req.fileName + u8("文件"));
  QStringList got = log.mid(1);
  // Statements and errors differ by backend: the entries up to them.
  for (QString &l : got)
    if (l.startsWith(u8("财产错误")) || l.startsWith(u8("条码错误")))
      l = l.section(u'|', 0, 5);
  // The broken text is expected in two entries. L1 then has an unknown location, moves to I9-1 and
  // fails on its bar code, yet keeps its accession number, which is why L2 is refused for L1.
  const QStringList want{
      u8("MARC错误|") + bad,
      bad,
      u8("馆藏地代码 错误|题名：L1.某人责任者|：某人|财产号：L1|条码号：BX|原馆藏代码：NOPE"),
      u8("索书号重复|题名：L1.某人|责任者：某人|原索书号：I9|新索书号：I9-1"),
      u8("条码错误|题名：L1.某人|责任者：某人|索书号：I9-1|财产号：L1|条码号：BX"),
      u8("财产错误|题名：L2.某人|责任者：某人|索书号：J1|财产号：L1|条码号：B2"),
  };
  EXPECT_EQ(got, want);
  // The same batch again on the same day: a second block in the file.
  host.answers = {false};
  runLines({bad + QChar(0x1D) + iso("C", cn("L3"))});
  const QStringList again = logLines(res.logPath);
  // The three new lines are the heading of the second run and the two entries of the broken
  // record.
  EXPECT_EQ(again.size(), log.size() + 3);
  EXPECT_TRUE(again.value(log.size()).endsWith(u8(" 导入") + req.fileName + u8("文件")));
  // Cancel at SBM003 dropped the rest of the line.
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE m_title = 'L3'"), 0);
}

TEST_P(AcceptRun, ARecordTheDatabaseCannotHoldIsLoggedWithoutABox) {
  req.unicode = true;
  // Half of a surrogate pair is no valid character and cannot be encoded as UTF-8, but a UTF-16
  // file can carry it as far as the database.
  const QString lone = QString(QChar(0xD800));
  const auto res = runLines({iso("C", cn("Bad" + lone, {"$aH1"}), true) +
                             iso("C", cn("Good", {"$aH2"}), true)});
  EXPECT_EQ(res.read, 2);
  EXPECT_EQ(res.kept, 1);
  // No message box may appear for such a record, since the run is meant to go on unattended to the
  // next one.
  EXPECT_TRUE(askedTexts().isEmpty());
  const QStringList log = logLines(res.logPath);
  ASSERT_GE(log.size(), 3);
  // Entry 0 is the run's heading, so the refused record comes first after it. The entry that
  // follows must not be a second one about a MARC record.
  EXPECT_TRUE(log[1].startsWith(u8("MARC写入错误|题名:Bad"))) << log[1].toStdString();
  EXPECT_TRUE(log[1].endsWith(strUnstorableText(lone)));
  EXPECT_FALSE(log[2].startsWith(u8("MARC")));
}

// A record that the call-number field and the new number make too long
// for ISO 2709 is refused as the save refuses it, logged without a box
// before its transaction begins; the next record is stored.
TEST_P(AcceptRun, ARecordTooLongOnceNumberedIsLoggedWithoutABox) {
  // The length is spread over ten fields of 9000 characters because a directory entry has four
  // digits for a field's length. Field 330 takes up the remainder.
  auto longRecord = [](int filler) {
    QVector<F> f = cn("Long", {"$aL1$cI1"});
    for (int i = 0; i < 10; ++i) f << F{QStringLiteral("3%1").arg(10 + i), "  $a" + QString(9000, u'x')};
    f << F{"330", "  $a" + QString(filler, u'y')};
    return iso("C", f);
  };
  // The leader's length, in the file's bytes.
  const int built = longRecord(100).left(5).toInt();
  // One more filler character adds one byte, and the directory keeps its size, so the difference
  // gives the length exactly: if 100 characters build 91000 bytes, 100 + 8990 build 99990.
  const QString big = longRecord(100 + 99990 - built);
  // At 99990 bytes the record in the file still fits the five-digit length, but fewer than ten
  // bytes are left, so the added fields push it over 99999.
  ASSERT_EQ(big.left(5).toInt(), 99990);
  const auto res = runLines({big + iso("C", cn("Short", {"$aS1$cJ1"}))});
  EXPECT_EQ(res.read, 2);
  EXPECT_EQ(res.kept, 1);
  EXPECT_TRUE(askedTexts().isEmpty()) << askedTexts().join(u'\n').toStdString();
  EXPECT_EQ(column("SELECT m_title FROM marc"), QStringList{u8("Short.某人")});
  EXPECT_EQ(column("SELECT prop_no FROM indi_acct"), QStringList{"S1"});
  const QStringList log = logLines(res.logPath);
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[1].startsWith(u8("MARC写入错误|题名:Long.某人"))) << log[1].toStdString();
  EXPECT_TRUE(log[1].endsWith(u8("记录长度超过99999字节，不能保存！"))) << log[1].toStdString();
}

TEST_P(AcceptRun, StopFinishesTheLineInHand) {
  QString five;
  // Five records share the first line, so a stop acting between records would give a smaller count
  // than one acting between lines.
  for (int i = 1; i <= 5; ++i) five += iso("C", cn(QStringLiteral("S%1").arg(i), {QStringLiteral("$aS%1").arg(i)}));
  host.stopAfterLines = 1;
  const auto res = runLines({five, iso("C", cn("S6", {"$aS6"}))});
  // The stop is asked for after the first line: its five records are complete, and S6 on the
  // second line is not read.
  EXPECT_EQ(res.read, 5);
  EXPECT_EQ(res.kept, 5);
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 5);
}

// A record is stored whole or not at all: when its commit fails (a
// constraint checked only then), neither it nor its call numbers, copies,
// workload or log stay, and the run goes on with the next one.
TEST_P(AcceptRun, ARecordWhoseCommitFailsLeavesNothingOfItself) {
  exec("CREATE TABLE trap_target (id INTEGER PRIMARY KEY)");
  // trap_target stays empty, so a row in trap breaks its foreign key. Being deferred, the key is
  // checked at the commit, after the record's statements have succeeded.
  exec("CREATE TABLE trap (id INTEGER REFERENCES trap_target (id) DEFERRABLE INITIALLY DEFERRED)");
  // The trigger fires on T2, the second copy, so T1 has already been written by then and must
  // disappear too. PostgreSQL needs a function for the trigger, while SQLite takes the statement
  // in it.
  if (GetParam() == Backend::SQLite) {
    exec("CREATE TRIGGER trap_copy AFTER INSERT ON indi_acct WHEN NEW.prop_no = 'T2' BEGIN "
         "INSERT INTO trap VALUES (1); END");
  } else {
    exec("CREATE FUNCTION trap_copy() RETURNS trigger AS $$ BEGIN IF NEW.prop_no = 'T2' THEN "
         "INSERT INTO trap VALUES (1); END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
    exec("CREATE TRIGGER trap_copy AFTER INSERT ON indi_acct FOR EACH ROW EXECUTE FUNCTION "
         "trap_copy()");
  }
  const auto res = runLines({iso("C", cn("T", {"$aT1$bT1$cT9", "$aT2$bT2$cT9"})) +
                             iso("C", cn("U", {"$aU1$bU1$cU9"}))});
  EXPECT_EQ(res.read, 2);
  EXPECT_EQ(res.kept, 1);
  // The totals count what was committed: the two copies of the failed record are not in them, and
  // U1 is the one left.
  EXPECT_EQ(res.copies, 1);
  EXPECT_EQ(column("SELECT m_title FROM marc"), QStringList{u8("U.某人")});
  EXPECT_EQ(column("SELECT prop_no FROM indi_acct"), QStringList{"U1"});
  EXPECT_EQ(column("SELECT prop_no FROM item"), QStringList{"U1"});
  EXPECT_EQ(column("SELECT call_no FROM call_no_lst"), QStringList{"U9"});
  EXPECT_EQ(count("SELECT count(*) FROM log_detl WHERE log_type = '10010'"), 1);
  // The workload shows one record and one copy, so the failed record's share was rolled back
  // together with its rows.
  EXPECT_EQ(column("SELECT kind, volume FROM wkr_job_qty WHERE job_type = '110'"),
            QStringList{"1|1"});
  EXPECT_EQ(count("SELECT count(*) FROM trap"), 0);
  const QStringList log = logLines(res.logPath);
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[1].startsWith(u8("MARC写入错误|题名:T.某人"))) << log[1].toStdString();
}

TEST_P(AcceptRun, RefusalsBeforeTheRun) {
  struct Case {
    QString batch, file, prop;
    QString message;
  };
  // The file itself is good, so each case below differs from a valid request in one value and its
  // message can be tied to that value.
  const QString ok = home.file("vendor.mrc");
  writeFile(ok, {iso("C", cn("X", {"$aX1"}))}, false);
  const QList<Case> cases{
      {"", ok, "906", u8("E请输入验收批次")},
      {"B1", "  ", "906", u8("E请选择数据文件")},
      {"B1", ok, "90", u8("E馆藏字段必须为三个字符")},
      {"B/1", ok, "906", u8("E验收批次不能包含“/”、“\\”或控制字符")},
      {QString(41, u'B'), ok, "906", u8("E验收批次最多40个字符")},
      {"B1", home.file("missing.mrc"), "906", u8("E无法打开数据文件")},
  };
  for (const Case &c : cases) {
    req.options.batch = c.batch;
    req.fileName = c.file;
    req.options.propField = c.prop;
    const auto res = acq::intRunAcceptance(req, host);
    EXPECT_EQ(int(res.outcome), int(acq::AcceptRunResult::Outcome::Refused));
    // Only the beginning is compared, which leaves room for details after it.
    EXPECT_TRUE(res.message.startsWith(c.message)) << res.message.toStdString();
  }
  // A refusal comes before the first record is read, so the valid file named in most of the cases
  // has stored nothing.
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);
  // A log that cannot be written: the run does not start.
  req.options.batch = "B1";
  req.options.propField = "906";
  req.fileName = ok;
  // A directory is created under the very name of the log file, so opening the log for writing
  // fails although the batch, field and data file are valid.
  QDir().mkpath(acq::strAcceptLogPath(QDate::currentDate().toString("yyyy-MM-dd"), "B1"));
  const auto res = acq::intRunAcceptance(req, host);
  EXPECT_EQ(int(res.outcome), int(acq::AcceptRunResult::Outcome::Refused));
  EXPECT_TRUE(res.message.startsWith(u8("E无法写入日志文件")));
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, AcceptRun, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
}  // namespace accepttest
