// The acquisition-pool import without windows: a vendor's file read into
// the set (records per line, bad records, the repairs, the limit) and
// stored as one batch, on SQLite and PostgreSQL.

#include "importfixture.h"

#include <QXmlStreamWriter>

#include "common/environment.h"
#include "common/session.h"
#include "exchange/core/importstore.h"
#include "marc/iso2709.h"
#include "marc/iso2709reader.h"
#include "marc/marccodec.h"
#include "marc/marcidxparam.h"
#include "marc/marcload.h"
#include "support/faultvfs.h"
#include "support/pgproxy.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"
#include "support/testdb.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

#include <memory>
#include <optional>

using namespace importtest;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
namespace ex = orvelt::exchange;

namespace {

// What one reading leaves: the records, the outcome, and the text of every bad record that was
// asked about, in order.
struct Read {
  ex::ImportSet set;
  ex::ImportReadResult result;
  QStringList badTexts;
};

// Reads with the bad-record question answered from answers (true OK), then OK.
std::unique_ptr<Read> readFile(const QString &path, bool unicode, int pyMode = 0,
                               QList<bool> answers = {}) {
  auto r = std::make_unique<Read>();
  ex::ImportReadCallbacks cb;
  // The lambda refers to this function's locals. That holds because the reading is finished before
  // readFile returns.
  cb.badRecord = [&](const QString &text, const QString &) {
    r->badTexts << text;
    // Once the given answers are used up, each further bad record is answered OK, so the reading
    // goes on.
    return answers.isEmpty() ? true : answers.takeFirst();
  };
  r->result = ex::readImportFile(path, unicode, pyMode, r->set, cb);
  return r;
}

QVector<orvelt::marc::MarcRow> rowsOf(const typMarcRecord &r) {
  return orvelt::marc::marcRowsFromRecord(r);
}

QString fieldText(const typMarcRecord &r, const QString &tag, int nth = 0) {
  // nth counts down on matching tags only, as the tag is compared first. With nth 1 the first
  // match makes 1 into 0 and is passed over, and the second is returned.
  for (const auto &row : rowsOf(r))
    if (row.strTag == tag && nth-- == 0) return row.strInd + row.strData;
  // A text no field holds, so a missing field is told apart from an empty one.
  return QStringLiteral("<none>");
}

// ---------------------------------------------------------------------------
// The reading alone.

class ImportRead : public testing::Test {
 protected:
  QTemporaryDir dir;
};

TEST_F(ImportRead, RecordsEndAtTerminatorsAndWhatFollowsOnTheLineIsDropped) {
  // The first line carries three records and the second one more with a tail. The third line has
  // no terminator and so gives none: four in all.
  const QByteArray bytes = gbkRecord(cnFields(1)) + gbkRecord(cnFields(2)) +
                           gbkRecord(cnFields(3)) + "\r\n" + gbkRecord(cnFields(4)) + " tail\r\n" +
                           "no terminator at all\r\n";
  auto r = readFile(writeFile(dir, bytes), false);
  // Text without a terminator is not an error, so the outcome is Done and no bad record is
  // reported.
  EXPECT_EQ(r->result.outcome, ex::ImportReadResult::Outcome::Done);
  ASSERT_EQ(r->set.count(), 4);
  for (int i = 0; i < 4; ++i) {
    const typMarcRecord rec = r->set.record(i);
    EXPECT_EQ(fieldText(rec, "001"), QStringLiteral("F%1").arg(i + 1));
    EXPECT_EQ(rec.intKind, MarcKindAcqPool);
    EXPECT_EQ(rec.strMarcType, "C");
    // The record has no number yet; the pool gives it one when it is stored.
    EXPECT_TRUE(rec.strMarcNo.isEmpty());
  }
  EXPECT_TRUE(r->badTexts.isEmpty());

  auto none = readFile(writeFile(dir, "no record here\r\nnor here", "none.iso"), false);
  EXPECT_EQ(none->result.outcome, ex::ImportReadResult::Outcome::Done);
  EXPECT_EQ(none->set.count(), 0);
}

TEST_F(ImportRead, AFileThatCannotBeOpenedSaysWhich) {
  auto r = readFile(dir.filePath("missing.iso"), false);
  EXPECT_EQ(r->result.outcome, ex::ImportReadResult::Outcome::Failed);
  EXPECT_TRUE(r->result.error.contains("missing.iso")) << r->result.error.toStdString();
}

TEST_F(ImportRead, ABrokenLeaderIsAskedAboutOkReadsOnCancelKeepsWhatWasRead) {
  QByteArray broken = gbkRecord(cnFields(2));
  // Five characters replace five, so the record's length stays right and only the base address is
  // unreadable.
  broken.replace(12, 5, "ab#de");  // the base address no number
  const QByteArray bytes = gbkRecord(cnFields(1)) + "\r\n" + broken + "\r\n" +
                           gbkRecord(cnFields(3)) + "\r\n";
  const QString path = writeFile(dir, bytes);
  // OK drops the broken record and reads on, leaving F1 and F3. Cancel, tried below, stops there
  // and keeps F1.
  auto ok = readFile(path, false, 0, {true});
  ASSERT_EQ(ok->set.count(), 2);
  EXPECT_EQ(fieldText(ok->set.record(1), "001"), "F3");
  ASSERT_EQ(ok->badTexts.size(), 1);
  EXPECT_TRUE(ok->badTexts[0].contains("ab#de"));

  auto cancel = readFile(path, false, 0, {false});
  EXPECT_EQ(cancel->result.outcome, ex::ImportReadResult::Outcome::Stopped);
  ASSERT_EQ(cancel->set.count(), 1);
  EXPECT_EQ(fieldText(cancel->set.record(0), "001"), "F1");
}

TEST_F(ImportRead, PinyinSubfieldsBecomeAWithPyModeZeroOnlyInCnmarc) {
  // The USMARC record has a $9 of its own, which must stay $9 in both modes because the pinyin
  // change applies to CNMARC only.
  const Fields us = {{"001", "U1"}, {"008", k008}, {"245", "10$aTitle$9keep"}};
  const QByteArray bytes =
      gbkRecord(cnFields(1)) + "\r\n" + gbkRecord(us, kUsLeader) + "\r\n";
  const QString path = writeFile(dir, bytes);
  const QString d = QString(QChar(MarcSubfieldDelim));
  // Mode 0 turns the $9 with the pinyin into $A and mode 1 leaves it, so exactly one of the two
  // checks finds its text each time.
  for (int mode : {0, 1}) {
    auto r = readFile(path, false, mode);
    ASSERT_EQ(r->set.count(), 2);
    const QString cn = fieldText(r->set.record(0), "200");
    EXPECT_EQ(cn.contains(d + "A" + "cai fang"), mode == 0) << mode;
    EXPECT_EQ(cn.contains(d + "9" + "cai fang"), mode == 1) << mode;
    EXPECT_EQ(r->set.record(1).strMarcType, "U");
    EXPECT_TRUE(fieldText(r->set.record(1), "245").contains(d + "9keep"));
  }
}

TEST_F(ImportRead, UsmarcQuestionMarksIn010And020AreRepairedInTheField) {
  // All the cases share one leader, so a filled 008 is what makes a record USMARC here. In 010 the
  // first ? becomes +0, so ?123 gives +0123; in 020 it becomes two blanks, so 7?5 gives 7, two
  // blanks and 5. Later question marks, other fields and CNMARC records stay as they are.
  struct Case {
    const char *name;
    Fields fields;
    QStringList expected;  // tag=text after the repair
  } cases[] = {
      {"010", {{"008", k008}, {"010", "  $a?123"}, {"245", "10$aA?"}}, {"010=  $a+0123", "245=10$aA?"}},
      {"020", {{"008", k008}, {"020", "  $a7?5"}}, {"020=  $a7  5"}},
      {"both", {{"008", k008}, {"010", "  $a?1"}, {"020", "  $a?2"}}, {"010=  $a+01", "020=  $a  2"}},
      {"second kept", {{"008", k008}, {"010", "  $a?1?2"}}, {"010=  $a+01?2"}},
      {"two 010", {{"008", k008}, {"010", "  $a?1"}, {"010", "  $a?2"}}, {"010=  $a+01", "010#1=  $a+02"}},
      {"008 kept", {{"008", "2401?1s2024"}, {"010", "  $a1"}}, {"008=2401?1s2024", "010=  $a1"}},
      {"CNMARC untouched", {{"010", "  $a?1"}}, {"010=  $a?1"}},
      {"empty 008 is CNMARC", {{"008", ""}, {"010", "  $a?1"}}, {"010=  $a?1"}},
  };
  for (const Case &c : cases) {
    auto r = readFile(writeFile(dir, gbkRecord(c.fields, kUsLeader) + "\r\n"), false, 1);
    ASSERT_EQ(r->set.count(), 1) << c.name;
    const typMarcRecord rec = r->set.record(0);
    // The repair puts two characters for one, so the record's lengths must have been adjusted
    // along with the text.
    EXPECT_TRUE(marctest::consistent(rec)) << c.name;
    for (QString e : c.expected) {
      e.replace(u'$', QChar(MarcSubfieldDelim));
      QString tag = e.left(3);
      int nth = 0;
      // The form 010#1=text means the second 010 field, counted from 0; without the # the first is
      // meant.
      if (e.mid(3, 1) == "#") nth = e.mid(4, 1).toInt();
      const QString text = e.mid(e.indexOf(u'=') + 1);
      EXPECT_EQ(fieldText(rec, tag, nth), text) << c.name << " " << tag.toStdString();
    }
  }
}

TEST_F(ImportRead, AQuestionMarkForATwoByteCharacterIsRepairedSoTheRecordParses) {
  // The exporter counted the character's two bytes and wrote one "?".
  QByteArray bytes = gbkRecord({{"008", k008}, {"010", u8("  $a中123")}, {"245", "10$aT"}}, kUsLeader);
  const QByteArray two = gbk::encode(u8("中"));
  // The record is now one byte shorter than its directory says. The repair of ?123 to +0123 brings
  // the field back to the five bytes that 中123 took, and the counts fit again.
  bytes.replace(bytes.indexOf(two), 2, "?");
  typMarcRecord probe;
  // Shows first that the record does not parse as it stands, so the reading below succeeds through
  // the repair alone. The final terminator is left off for the parser.
  ASSERT_NE(intParseIso2709(gbk::decode(bytes.left(bytes.size() - 1)), probe), 0);
  auto r = readFile(writeFile(dir, bytes + "\r\n"), false);
  ASSERT_EQ(r->set.count(), 1);
  EXPECT_TRUE(r->badTexts.isEmpty());
  EXPECT_EQ(fieldText(r->set.record(0), "010"), marctest::sf("  $a+0123"));
  EXPECT_TRUE(marctest::consistent(r->set.record(0)));
}

TEST_F(ImportRead, GbkBytesThatMakeNoCharacterGiveABadRecord) {
  // A lead byte without its trail byte keeps the count, so the record parses.
  QByteArray bytes = gbkRecord({{"001", "X"}, {"200", "1 $aABCD"}});
  bytes.replace(bytes.indexOf("D"), 1, "\x81");
  // The decoder also writes ? for a broken byte, so the decoded text alone cannot show the damage.
  // The reader has to tell this ? from one that stood in the file.
  ASSERT_EQ(gbk::decode(QByteArray("\x81", 1)), "?");
  auto r = readFile(writeFile(dir, bytes + "\r\n" + gbkRecord(cnFields(2)) + "\r\n"), false);
  // One question, answered OK by default: the damaged record is left out and the next is read.
  EXPECT_EQ(r->badTexts.size(), 1);
  ASSERT_EQ(r->set.count(), 1);
  EXPECT_EQ(fieldText(r->set.record(0), "001"), "F2");
  // A "?" of the file itself is no fault.
  auto plain = readFile(writeFile(dir, gbkRecord({{"001", "Q?"}, {"200", "1 $aA?"}}) + "\r\n",
                                  "plain.iso"),
                        false);
  EXPECT_EQ(plain->set.count(), 1);
}

TEST_F(ImportRead, TheReadingStopsOneRecordPastTheLimit) {
  const QByteArray one = gbkRecord({{"001", "1"}}) + "\r\n";
  QByteArray bytes;
  bytes.reserve(one.size() * 20002);
  for (int i = 0; i < 20002; ++i) bytes += one;
  auto r = readFile(writeFile(dir, bytes), false);
  EXPECT_EQ(r->result.outcome, ex::ImportReadResult::Outcome::TooMany);
  // One record too many is enough to know that the file is over the limit; the store refuses a set
  // of that size.
  EXPECT_EQ(r->set.count(), ex::kImportRecordLimit + 1);
}

// ---------------------------------------------------------------------------
// Reading and storing.

class ImportStore : public testing::TestWithParam<Backend> {
 protected:
  // Every test gets a fresh database of its backend. The connection, the worker number and the
  // prompter are globals, so tests here must not run at the same time within one process.
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = "0007";
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }

  ex::ImportStoreResult store(const ex::ImportSet &set, const QString &batch,
                              ex::ImportChoices choices = {},
                              ex::ImportStoreCallbacks cb = {}) {
    // A test that gives no document type gets the usual choices; one that gives its own keeps all
    // of them.
    if (choices.docType.isEmpty()) {
      choices.docType = "01";
      choices.langCode = "chi";
      choices.countryCode = "CN";
    }
    // The remark has a quote in it on purpose: it must reach the database as text and not end the
    // SQL string.
    return ex::storeImport(set, {batch, u8("书商"), "2024-05-06", "0007", u8("说明'引号")},
                           choices, cb);
  }
  QStringList batchRecords(const QString &batch) {
    // Sorted by number, the list follows the order of storing, so nos[1] is the second record
    // stored and not necessarily the second of the file.
    return column("SELECT asord_marc_rec_no FROM asord_marc WHERE input_batch = '" + batch +
                  "' AND input_flag = '0' ORDER BY asord_marc_rec_no");
  }
  QStringList logRows() {
    return column("SELECT log_type, data2, data3 FROM log_detl WHERE log_type = '20012'");
  }

  orvelt::test::TestDatabase db{GetParam()};
  QTemporaryDir dir;
};

// MARCXML of n records with Chinese titles, authors and a long note.
QByteArray vendorXml(int n) {
  QByteArray xml;
  QXmlStreamWriter x(&xml);
  x.writeStartDocument();
  x.writeStartElement("collection");
  x.writeDefaultNamespace("http://www.loc.gov/MARC21/slim");
  for (int r = 0; r < n; ++r) {
    x.writeStartElement("record");
    x.writeTextElement("leader", "00000nam0 2200000   450 ");
    x.writeStartElement("controlfield");
    x.writeAttribute("tag", "001");
    x.writeCharacters(QStringLiteral("V%1").arg(r));
    x.writeEndElement();
    // ind holds both indicators in one string, each possibly a blank, and they are written as two
    // attributes.
    auto data = [&](const char *tag, const char *ind, QList<QPair<QString, QString>> subs) {
      x.writeStartElement("datafield");
      x.writeAttribute("tag", tag);
      x.writeAttribute("ind1", QString(QChar(ind[0])));
      x.writeAttribute("ind2", QString(QChar(ind[1])));
      for (const auto &[code, text] : subs) {
        x.writeStartElement("subfield");
        x.writeAttribute("code", code);
        x.writeCharacters(text);
        x.writeEndElement();
      }
      x.writeEndElement();
    };
    data("010", "  ", {{"a", "978-7-5013-000" + QString::number(r)}, {"d", "CNY20.00"}});
    data("101", "0 ", {{"a", "chi"}});
    data("200", "1 ", {{"a", u8("图书馆藏书史第") + QString::number(r) + u8("卷")}, {"f", u8("张明著")}});
    data("210", "  ", {{"a", u8("北京")}, {"c", u8("国家图书馆出版社")}, {"d", "2024"}});
    // Ten characters twenty times make 200, or 400 bytes in GBK, so a long field goes through the
    // store and back.
    data("330", "  ", {{"a", u8("本书论述古代藏书楼。").repeated(20)}});
    data("701", " 0", {{"a", u8("张明")}, {"4", u8("著")}});
    x.writeEndElement();
  }
  x.writeEndElement();
  x.writeEndDocument();
  return xml;
}

TEST_P(ImportStore, AVendorFileIsStoredAsOneBatchAndLoadsBackFieldByField) {
  const QString xml = writeFile(dir, vendorXml(4), "vendor.xml");
  // The vendor's file is made by an outside tool, so the reader is tested against records that
  // this program did not build itself.
  QByteArray iso;
  ASSERT_TRUE(yaz({"-i", "marcxml", "-o", "marc", "-f", "UTF-8", "-t", "GBK", xml}, &iso));
  // Three records on one line, the fourth on the next with a blank after it.
  QList<QByteArray> recs = iso.split('\x1d');
  // The split takes the terminators away, which is why each is put back below. It also leaves what
  // follows the last one, hence at least four pieces.
  ASSERT_GE(recs.size(), 4);
  const QByteArray file = recs[0] + '\x1d' + recs[1] + '\x1d' + recs[2] + '\x1d' + "\r\n" +
                          recs[3] + '\x1d' + " \r\n";
  auto r = readFile(writeFile(dir, file), false);
  ASSERT_EQ(r->set.count(), 4);

  const auto res = store(r->set, "B-01");
  EXPECT_EQ(res.outcome, ex::ImportStoreResult::Outcome::Done);
  EXPECT_EQ(res.stored, 4);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_EQ(column("SELECT input_batch, data_source, input_date, resp_wkr, remark FROM input_batch"),
            QStringList{u8("B-01|书商|2024-05-06|0007|说明'引号")});
  const QStringList nos = batchRecords("B-01");
  ASSERT_EQ(nos.size(), 4);
  // The untouched tool output is read a second time record by record, to compare what the pool
  // holds with what the file said.
  QBuffer parsed(&iso);
  parsed.open(QIODevice::ReadOnly);
  Iso2709Reader yazRecords(&parsed, Iso2709Reader::Encoding::Gbk);
  QByteArray rebuilt;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(nos[i].size(), 10);
    typMarcRecord fromFile;
    Iso2709Reader::Piece piece;
    ASSERT_TRUE(yazRecords.next(fromFile, piece));
    // Starts at -1, so the 0 checked below must have been set by the loading.
    int loaded = -1;
    const typMarcRecord back = GetAsordMarcFromDB(nos[i], &loaded);
    ASSERT_EQ(loaded, 0);
    EXPECT_EQ(back.strMarcType, "C");
    EXPECT_EQ(back.strDocType, "01");
    const auto a = rowsOf(back), b = rowsOf(fromFile);
    // The sizes are compared before the loop, since it walks both lists with one index.
    ASSERT_EQ(a.size(), b.size()) << i;
    for (int k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k].strTag, b[k].strTag);
      EXPECT_EQ(a[k].strInd + a[k].strData, b[k].strInd + b[k].strData) << i << " " << k;
    }
    // A record is spread over a head, data rows and index rows; all three must be there.
    EXPECT_GT(count("SELECT count(*) FROM asord_marc_data WHERE asord_marc_rec_no = '" + nos[i] + "'"), 0);
    EXPECT_GT(count("SELECT count(*) FROM asord_marc_idx WHERE asord_marc_rec_no = '" + nos[i] + "'"), 0);
    rebuilt += gbk::encode(strBuildIso2709(back));
  }
  // The pool search reads its numbers from the key index alone.
  EXPECT_EQ(count("SELECT count(DISTINCT asord_marc_rec_no) FROM asord_marc_idx WHERE "
                  "marc_idx_cont LIKE '" + u8("图书馆藏书史") + "%'"),
            4);
  QByteArray text, complaints;
  // The records rebuilt from the pool go back to the outside tool, which must read them without
  // any complaint and find all four 001 fields.
  ASSERT_TRUE(yaz({"-f", "GBK", "-t", "UTF-8", writeFile(dir, rebuilt, "rebuilt.iso")}, &text,
                  &complaints));
  EXPECT_TRUE(complaints.isEmpty()) << complaints.toStdString();
  EXPECT_EQ(text.count("\n001 V"), 4) << text.toStdString();
  // The log row names the batch and the number stored, and the workload table counts the same
  // four.
  EXPECT_EQ(logRows(), QStringList{"20012|B-01|4"});
  EXPECT_EQ(count("SELECT sum(volume) FROM wkr_job_qty WHERE job_type = '212'"), 4);
}

TEST_P(ImportStore, AFileWithoutTerminatorsStoresTheBatchRowOnly) {
  auto r = readFile(writeFile(dir, "nothing\r\nto read"), false);
  ASSERT_EQ(r->set.count(), 0);
  // An empty set is no error: the batch is entered and logged with 0, though no record belongs to
  // it.
  EXPECT_EQ(store(r->set, "EMPTY").outcome, ex::ImportStoreResult::Outcome::Done);
  EXPECT_EQ(count("SELECT count(*) FROM input_batch"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 0);
  EXPECT_EQ(logRows(), QStringList{"20012|EMPTY|0"});
}

TEST_P(ImportStore, TheChosenTypeAndTheRecordsOwnCodesGoIntoTheHead) {
  // The first record has no language or country field. The second brings its own in 101 and 102.
  const QByteArray bytes =
      gbkRecord({{"001", "A"}, {"008", k008}, {"245", "10$aNo codes"}}, kUsLeader) + "\r\n" +
      gbkRecord({{"001", "B"}, {"008", k008}, {"101", "0 $afre"}, {"102", "  $aFR"}}, kUsLeader) +
      "\r\n";
  auto r = readFile(writeFile(dir, bytes), false);
  ASSERT_EQ(r->set.count(), 2);
  // The leader and 008 make both records USMARC, so the C in the result can only come from this
  // choice.
  ex::ImportChoices c{"C", "02", "eng", "US"};
  ASSERT_EQ(store(r->set, "TYPE", c).outcome, ex::ImportStoreResult::Outcome::Done);
  // Letter case is evened out in the query, so the comparison rests on the codes alone.
  QStringList heads = column("SELECT marc_type, doc_type_code, lower(lang_code), "
                             "upper(country_code) FROM asord_marc ORDER BY asord_marc_rec_no");
  // The chosen type and document type go into both heads. The language and country do not follow
  // the chosen eng and US: the record without codes gets chi and CN, and the other keeps fre and
  // FR.
  EXPECT_EQ(heads, (QStringList{"C|02|chi|CN", "C|02|fre|FR"}));
}

TEST_P(ImportStore, AUtf16RecordIsStoredInGbkCountsWithItsLeaderByType) {
  const Fields f = {{"001", "W1"}, {"008", k008}, {"245", u8("10$a中文题名$c作者")}};
  // FF FE is the little-endian byte order mark of a UTF-16 file.
  const QByteArray bytes = QByteArray("\xFF\xFE", 2) +
                           utf16Bytes(marctest::isoText(f, true, kUsLeader) + "\r\n");
  auto r = readFile(writeFile(dir, bytes), true);
  ASSERT_EQ(r->set.count(), 1);
  // -1 marks a record counted in UTF-16 units; the copy loaded from the pool below has 0, for GBK
  // bytes.
  EXPECT_EQ(r->set.record(0).intUnicode, -1);
  ex::ImportChoices c{"U", "02", "eng", "US"};
  ASSERT_EQ(store(r->set, "WIDE", c).outcome, ex::ImportStoreResult::Outcome::Done);
  const QStringList nos = batchRecords("WIDE");
  ASSERT_EQ(nos.size(), 1);
  const typMarcRecord back = GetAsordMarcFromDB(nos[0]);
  EXPECT_EQ(back.intUnicode, 0);
  EXPECT_TRUE(marctest::consistent(back));
  EXPECT_EQ(back.strLeader.mid(20, 4), "4500");
  // In GBK each of the six Chinese characters counts two where UTF-16 counted one, so the leader's
  // length has to be worked out again when the record is stored.
  EXPECT_EQ(marctest::leaderNum(back, 0),
            gbk::width(marctest::isoText(f, false, kUsLeader)));
  EXPECT_EQ(fieldText(back, "245"), marctest::sf(u8("10$a中文题名$c作者")));
}

TEST_P(ImportStore, CancelAfterAHundredLeavesTheBatchWithAHundred) {
  QByteArray bytes;
  for (int i = 0; i < 300; ++i) bytes += gbkRecord(cnFields(i)) + "\r\n";
  auto r = readFile(writeFile(dir, bytes), false);
  ASSERT_EQ(r->set.count(), 300);
  int asked = 0;
  ex::ImportStoreCallbacks cb;
  // The store asks once before each record. Calls 1 to 100 return false and let a hundred records
  // through; call 101 returns true and stops it.
  cb.cancelled = [&] { return ++asked > 100; };
  const auto res = store(r->set, "HALF", {}, cb);
  EXPECT_EQ(res.outcome, ex::ImportStoreResult::Outcome::Cancelled);
  EXPECT_EQ(res.stored, 100);
  // Cancelling does not undo: the records stored so far stay in the batch.
  EXPECT_EQ(batchRecords("HALF").size(), 100);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 100);
  // A second try is refused by the batch key and writes nothing.
  const auto again = store(r->set, "HALF");
  EXPECT_EQ(again.outcome, ex::ImportStoreResult::Outcome::BatchRefused);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 100);
  ASSERT_FALSE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_EQ(ScriptedPrompter::instance().asked.last().request.text, u8("批次号重复!"));
}

TEST_P(ImportStore, ARecordTheSaveRefusesIsListedAndTheNextIsStored) {
  // A NUL character passes the reading but cannot be saved, so the refusal comes from the store
  // and not from the reader.
  QString nul = u8("1 $a含") + QChar(0) + "NUL";
  const QByteArray bytes = gbkRecord(cnFields(1)) + "\r\n" +
                           gbkRecord({{"001", "BAD"}, {"200", nul}}) + "\r\n" +
                           gbkRecord(cnFields(3)) + "\r\n";
  auto r = readFile(writeFile(dir, bytes), false);
  ASSERT_EQ(r->set.count(), 3);
  const auto res = store(r->set, "NUL");
  EXPECT_EQ(res.outcome, ex::ImportStoreResult::Outcome::Done);
  EXPECT_EQ(res.stored, 2);
  ASSERT_EQ(res.skipped.size(), 1);
  // Places count from 1, so this is the second record of the set.
  EXPECT_EQ(res.skipped[0].place, 2);
  EXPECT_TRUE(res.skipped[0].reason.contains("200")) << res.skipped[0].reason.toStdString();
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  const QStringList nos = batchRecords("NUL");
  ASSERT_EQ(nos.size(), 2);
  // The third record of the file follows the first directly in the batch, as the refused one took
  // no place in it.
  EXPECT_EQ(fieldText(GetAsordMarcFromDB(nos[1]), "001"), "F3");
  // The log gives the number stored, not the number read.
  EXPECT_EQ(logRows(), QStringList{"20012|NUL|2"});
}

TEST_P(ImportStore, DeletingABatchLeavesNoneOfItsRows) {
  QByteArray bytes;
  for (int i = 0; i < 30; ++i) bytes += gbkRecord(cnFields(i)) + "\r\n";
  auto r = readFile(writeFile(dir, bytes), false);
  ASSERT_EQ(store(r->set, "GONE").stored, 30);
  // The same records again, as the cataloguer asks.
  ex::ImportStoreCallbacks again;
  // Records already in the pool are otherwise passed over. Returning false stores them again, so
  // both batches hold the same thirty.
  again.skipStored = [](int) { return false; };
  ASSERT_EQ(store(r->set, "KEPT", {}, again).stored, 30);
  // Two procedures are needed: the first removes the batch's own row, the second its records with
  // their data and index rows.
  ASSERT_EQ(LIB_DB_CallProc("delete01_input_batch 'GONE'"), 0);
  ASSERT_EQ(LIB_DB_CallProc("delete01_asord_marc 'GONE','0'"), 0);
  EXPECT_EQ(column("SELECT input_batch FROM input_batch"), QStringList{"KEPT"});
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 30);
  // A data or index row outside this list would be a leftover of the deleted batch.
  const QString kept = "(SELECT asord_marc_rec_no FROM asord_marc WHERE input_batch = 'KEPT')";
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc_data WHERE asord_marc_rec_no NOT IN " + kept), 0);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc_idx WHERE asord_marc_rec_no NOT IN " + kept), 0);
  // The check above would also pass on an empty table, so this makes sure that the kept batch
  // still has its index.
  EXPECT_GT(count("SELECT count(*) FROM asord_marc_idx"), 0);
}

TEST_P(ImportStore, ExactlyTheLimitIsStoredAndOneMoreIsRefused) {
  QByteArray bytes;
  for (int i = 0; i < ex::kImportRecordLimit + 1; ++i)
    bytes += gbkRecord({{"001", QString::number(i)}}) + "\r\n";
  const QString all = writeFile(dir, bytes, "over.iso");
  auto over = readFile(all, false);
  ASSERT_EQ(over->set.count(), ex::kImportRecordLimit + 1);
  EXPECT_EQ(store(over->set, "OVER").outcome, ex::ImportStoreResult::Outcome::TooMany);
  // The size is checked before anything is written, so not even the batch row exists.
  EXPECT_EQ(count("SELECT count(*) FROM input_batch"), 0);

  // This takes off the average record length, which is no more than the last record's, since the
  // numbers grow longer. Whatever is left of that record has no terminator and is not read, so
  // exactly the limit remains.
  bytes.chop(bytes.size() / (ex::kImportRecordLimit + 1));
  auto limit = readFile(writeFile(dir, bytes, "limit.iso"), false);
  ASSERT_EQ(limit->result.outcome, ex::ImportReadResult::Outcome::Done);
  ASSERT_EQ(limit->set.count(), ex::kImportRecordLimit);
  const auto res = store(limit->set, "LIMIT");
  EXPECT_EQ(res.outcome, ex::ImportStoreResult::Outcome::Done);
  EXPECT_EQ(res.stored, ex::kImportRecordLimit);
  // As many different numbers as records: no pool number was given out twice in a batch of full
  // size.
  EXPECT_EQ(count("SELECT count(DISTINCT asord_marc_rec_no) FROM asord_marc WHERE input_batch = "
                  "'LIMIT' AND input_flag = '0'"),
            ex::kImportRecordLimit);
  // Deleting it leaves none of its rows.
  ASSERT_EQ(LIB_DB_CallProc("delete01_asord_marc 'LIMIT','0'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc_data"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc_idx"), 0);
}

TEST_P(ImportStore, ADatabaseFailureMidImportStopsAndKeepsWhatWasCommitted) {
  QByteArray bytes;
  for (int i = 0; i < 30; ++i) bytes += gbkRecord(cnFields(i)) + "\r\n";
  auto r = readFile(writeFile(dir, bytes), false);
  ASSERT_EQ(r->set.count(), 30);
  std::optional<orvelt::test::FaultVfs> faults;
  std::optional<orvelt::test::PgProxy> proxy;
  // The connection is closed and opened again so that it runs through the fault layer, which must
  // be in place first.
  LIB_DB_Disconnect();
  if (GetParam() == Backend::SQLite) {
    faults.emplace();  // before the connection: it goes through it
  } else {
    proxy.emplace(orvelt::test::postgresConnInfo());
    ASSERT_TRUE(proxy->ok());
    // For PostgreSQL the database name leads through the proxy, which can then drop the connection
    // at a chosen moment.
    g_strDbName = proxy->connInfo(db.dsn());
  }
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  int asked = 0;
  ex::ImportStoreCallbacks cb;
  // From the eleventh record on the disk refuses every write, or the
  // connection drops at its first statement.
  cb.cancelled = [&] {
    // The cancel question serves as a hook between records. The eleventh call comes when ten
    // records are committed, and it answers false, so the import goes on into the fault.
    if (++asked == 11) {
      if (faults) faults->arm(orvelt::test::IoKind::Write, 1, true);
      if (proxy) proxy->cutAt(1);
    }
    return false;
  };
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);  // no reconnecting
  const auto res = store(r->set, "CUT", {}, cb);
  EXPECT_EQ(res.outcome, ex::ImportStoreResult::Outcome::Failed);
  EXPECT_EQ(res.stored, 10);
  EXPECT_FALSE(ScriptedPrompter::instance().asked.isEmpty()) << "the failure was not reported";
  // The order matters: the faults are lifted and the connection closed before the layer beneath it
  // is removed. The checks then run on a direct connection.
  if (faults) faults->disarm();
  LIB_DB_Disconnect();
  faults.reset();
  g_strDbName = db.dsn();
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  EXPECT_EQ(batchRecords("CUT").size(), 10);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 10);
  EXPECT_EQ(count("SELECT count(*) FROM input_batch"), 1);
  // No data or index row may lack its head, which shows that the eleventh record left no part of
  // itself behind.
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc_idx WHERE asord_marc_rec_no NOT IN (SELECT "
                  "asord_marc_rec_no FROM asord_marc)"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc_data WHERE asord_marc_rec_no NOT IN (SELECT "
                  "asord_marc_rec_no FROM asord_marc)"),
            0);
}

// The connection is cut at the eleventh record's commit, once the server
// has committed or before, or the disk is full at its save: the import
// stops, and counts (and its workload and log say) exactly what the pool
// holds of it; the same set stored again stores the rest only.
TEST_P(ImportStore, AStopAtACommitCountsWhatStoodAndTheSameFileAgainStoresTheRest) {
  enum Fault { AfterCommit, BeforeCommit, DiskFull };
  const bool pg = GetParam() == Backend::PostgreSQL;
  auto exec = [](const QString &sql) {
    EXPECT_TRUE(LIB_DB_Connection()->execute(sql)) << sql.toStdString();
  };
  // A full disk can be played on both backends. The two cuts at the commit need the proxy and so
  // run on PostgreSQL only.
  QList<QPair<const char *, Fault>> cases{{"the disk full at the save", DiskFull}};
  if (pg) cases << qMakePair("answer lost after the commit", AfterCommit)
                << qMakePair("cut before the commit", BeforeCommit);
  // The round number goes into the 001 fields and the batch names, so a later round's records are
  // not taken for those an earlier one left in the pool.
  int round = 0;
  for (const auto &[name, fault] : cases) {
    SCOPED_TRACE(name);
    ++round;
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
      bytes += gbkRecord({{"001", QStringLiteral("S%1-%2").arg(round).arg(i)}, {"200", "1 $aT"}}) +
               "\r\n";
    auto r = readFile(writeFile(dir, bytes, "cut.iso"), false);
    ASSERT_EQ(r->set.count(), 20);
    std::optional<orvelt::test::PgProxy> proxy;
    if (fault != DiskFull) {
      LIB_DB_Disconnect();
      proxy.emplace(orvelt::test::postgresConnInfo());
      ASSERT_TRUE(proxy->ok());
      g_strDbName = proxy->connInfo(db.dsn());
      ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    }
    // Gives the SQL statement that raises each backend's lack-of-space error; a trigger runs it at
    // the next insert.
    const QString full = orvelt::test::strLackOfSpaceStatement(
        GetParam(), QStringLiteral("ORA-01653: unable to extend table LIB.ASORD_MARC_DATA"));
    int asked = 0;
    ex::ImportStoreCallbacks cb;
    cb.cancelled = [&] {
      // The fault is set up once, before the eleventh record, and the answer is false either way.
      if (++asked != 11) return false;
      if (proxy) proxy->cutAtCommit(fault == AfterCommit);
      if (fault == DiskFull) {
        if (!pg) {
          // The trigger sits on the data table, so the eleventh save fails partway and has to be
          // taken back whole.
          exec("CREATE TRIGGER import_full BEFORE INSERT ON asord_marc_data BEGIN " + full + " END");
        } else {
          // PostgreSQL triggers call a function, so the same statement is wrapped in one first.
          exec("CREATE OR REPLACE FUNCTION import_full() RETURNS trigger AS $$ BEGIN " + full +
               " RETURN NEW; END $$ LANGUAGE plpgsql");
          exec("CREATE TRIGGER import_full BEFORE INSERT ON asord_marc_data FOR EACH ROW EXECUTE "
               "FUNCTION import_full()");
        }
      }
      return false;
    };
    ScriptedPrompter::instance().clear();  // every question its default: connect again
    const QString batch = QStringLiteral("CUT%1").arg(round);
    const auto res = store(r->set, batch, {}, cb);
    if (proxy) {
      EXPECT_TRUE(proxy->cut());
      // The checks and the second store need a direct connection, so the cut one is closed and the
      // proxy removed.
      LIB_DB_Disconnect();
      proxy.reset();
      g_strDbName = db.dsn();
      ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    }
    if (fault == DiskFull)
      exec(QStringLiteral("DROP TRIGGER import_full") + (pg ? " ON asord_marc_data" : ""));
    EXPECT_EQ(res.outcome, ex::ImportStoreResult::Outcome::Failed);
    // If the answer was lost after the commit, the eleventh record stands in the pool although the
    // import never heard of it; otherwise ten stand.
    const int stood = fault == AfterCommit ? 11 : 10;
    EXPECT_EQ(res.stored, stood);
    EXPECT_EQ(batchRecords(batch).size(), stood);
    EXPECT_TRUE(logRows().contains("20012|" + batch + "|" + QString::number(stood)))
        << logRows().join(u' ').toStdString();
    // The same set again, as another batch: the rest only.
    const auto again = store(r->set, batch + "B");
    EXPECT_EQ(again.outcome, ex::ImportStoreResult::Outcome::Done);
    // The second store finds those records in the pool and passes them over, adding 9 after a lost
    // answer and 10 in the other cases.
    EXPECT_EQ(again.inPool, stood);
    EXPECT_EQ(again.stored, 20 - stood);
    EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE input_batch IN ('" + batch + "', '" +
                    batch + "B')"),
              20);
  }
}

// The second workstation: this binary again, as a process of its own with
// its own connection, importing the file into the batch its environment
// names. It is a test only in that process.
class ImportChild : public testing::Test {
 public:
  void TestBody() override {
    // The variable holds the database, the batch and the file, parted by bars, so none of the
    // three may contain one.
    const QStringList job = qEnvironmentVariable("ORVELT_IMPORT_CHILD").split(u'|');
    ASSERT_EQ(job.size(), 3);
    g_strDbName = job[0];
    g_strDbUser.clear();
    g_strDbPassword.clear();
    g_strWorkerNo = "0008";
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    ScriptedPrompter::instance().clear();
    auto r = readFile(job[2], false);
    const auto res = ex::storeImport(r->set, {job[1], "", "2024-05-06", "0008", ""},
                                     {"C", "01", "chi", "CN"}, {});
    // The starting process reads this line from the output, so its wording is matched there and
    // the two have to change together.
    std::printf("outcome=%d stored=%d\n", int(res.outcome), res.stored);
    for (const auto &a : ScriptedPrompter::instance().asked)
      std::printf("box=%s\n", a.request.text.toUtf8().constData());
    LIB_DB_Disconnect();
  }
};

// Runs while the program's globals are set up, before the tests are listed. Without the variable
// nothing is registered, so an ordinary run does not show the test at all.
const bool kImportChildRegistered = [] {
  if (qEnvironmentVariableIsEmpty("ORVELT_IMPORT_CHILD")) return false;
  testing::RegisterTest("ImportSecondWorkstation", "ImportsWhenAsked", nullptr, nullptr, __FILE__,
                        __LINE__, []() -> testing::Test * { return new ImportChild; });
  return true;
}();

// Takes the database and helpers of ImportStore. Its db is what both processes share, the second
// reaching it through db.dsn().
class TwoWorkstations : public ImportStore {
 protected:
  // Starts the second workstation on the file and batch.
  void start(QProcess &p, const QString &file, const QString &batch) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVELT_IMPORT_CHILD", db.dsn() + u'|' + batch + u'|' + file);
    p.setProcessEnvironment(env);
    // The filter keeps the second process to its single test; otherwise it would run the whole
    // suite again.
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_filter=ImportSecondWorkstation.ImportsWhenAsked"});
    ASSERT_TRUE(p.waitForStarted());
  }
  QByteArray finish(QProcess &p) {
    // Waits up to two minutes, as the two imports may hold each other up on the database.
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
  }
  QString file(const char *prefix, int n) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
      bytes += gbkRecord({{"001", QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i)},
                          {"200", "1 $aT"}}) +
               "\r\n";
    // The prefix is also the file name, so the two workstations' files lie side by side in one
    // folder.
    return writeFile(dir, bytes, prefix);
  }
};

TEST_P(TwoWorkstations, TwoBatchesAtOnceShareNoPoolNumber) {
  const QString mine = file("P", 150), theirs = file("K", 150);
  QProcess other;
  // The other process starts first and this one goes on without waiting, so that the two imports
  // can overlap.
  start(other, theirs, "THEIRS");
  auto r = readFile(mine, false);
  EXPECT_EQ(store(r->set, "MINE").stored, 150);
  // Outcome 0 is the number of Done as the second process prints it.
  EXPECT_TRUE(finish(other).contains("outcome=0 stored=150"));
  EXPECT_EQ(count("SELECT count(DISTINCT asord_marc_rec_no) FROM asord_marc"), 300);
  for (const char *b : {"MINE", "THEIRS"}) {
    const QStringList nos = batchRecords(b);
    ASSERT_EQ(nos.size(), 150) << b;
    for (const QString &no : nos)
      EXPECT_EQ(fieldText(GetAsordMarcFromDB(no), "001").left(1), b[0] == 'M' ? "P" : "K");
  }
}

TEST_P(TwoWorkstations, TheSameBatchNumberAtOnceIsStoredOnce) {
  const QString mine = file("P", 100), theirs = file("K", 100);
  QProcess other;
  start(other, theirs, "SAME");
  auto r = readFile(mine, false);
  const auto res = store(r->set, "SAME");
  const QByteArray out = finish(other);
  const bool otherStored = out.contains("outcome=0 stored=100");
  const bool iStored = res.outcome == ex::ImportStoreResult::Outcome::Done;
  // Which one wins depends on timing, so the test asks only that exactly one did and then looks
  // for the refusal on the other side.
  EXPECT_NE(otherStored, iStored) << out.toStdString();
  if (iStored)
    EXPECT_TRUE(out.contains(u8("box=批次号重复!").toUtf8())) << out.toStdString();
  else
    EXPECT_EQ(ScriptedPrompter::instance().asked.value(0).request.text, u8("批次号重复!"));
  EXPECT_EQ(count("SELECT count(*) FROM input_batch"), 1);
  // The refused import left none of its hundred records behind.
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 100);
}

// A derived fixture is a suite of its own for the test framework and needs its own list of
// backends. The tests of ImportStore are not repeated under it.
INSTANTIATE_TEST_SUITE_P(Backends, TwoWorkstations,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

INSTANTIATE_TEST_SUITE_P(Backends, ImportStore,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
