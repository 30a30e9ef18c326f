// The exports of catalogue records on both backends and both storage kinds:
// the search's MARC file (GBK, UTF-16, with 906 fields), the export list's
// GBK append, the subfield list and the list workbook, each read back, and
// each failure leaving the file as it was.

#include <QFileInfo>
#include <QRegularExpression>

#include "common/dbtransaction.h"
#include "exchange/core/recordexport.h"
#include "exchange/core/xlsxtable.h"
#include "exportfixture.h"
#include "marc/holdings906.h"
#include "marc/marcsave.h"
#include "marc/marctextfile.h"
#include "platform/dbconnection.h"
#include "support/readonlypath.h"

using namespace exporttest;
namespace ex = orvelt::exchange;

namespace {

// The order matters, since tests address records by position: index 4 is 0000000502, which has no
// copies and is the one expected to end its leader in "4500".
const QStringList kAll = {"0000000123", "0000000124", "0000000500",
                          "0000000501", "0000000502", "0000000503"};

// The stored record with the 906 fields its copies give.
FieldList expected(const QString &no, int fileKind = 0, const QString &locations = {}) {
  // The expected 906 fields are computed, not spelled out. Where a test is about which copies are
  // chosen, it also lists the 906$a values by hand.
  typMarcRecord r = GetMarcFromDB(no);
  int kind = fileKind;
  QString loc = locations;
  subAddHoldingFields(r, kind, loc);
  return fieldsOf(r);
}

// Each test gets its own database and its own temporary folder, which is deleted with the fixture.
// The text writer, the workbook row fault and the prompter live outside the fixture, so SetUp and
// TearDown have to reset them.
class RecordExport : public testing::TestWithParam<Storage> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ready());
    orvelt::test::ScriptedPrompter::instance().clear();
  }
  // Runs even when an assertion ends the test early. The writer installed by a test captures that
  // test's local variables, so it must not outlive the test.
  void TearDown() override {
    orvelt::marc::setMarcTextWriter({});
    ex::setXlsxRowFault({});
  }
  QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

  ExportDatabase db{GetParam()};
  QTemporaryDir dir;
};

TEST_P(RecordExport, SearchRecordsReadBackFieldByFieldInBothEncodings) {
  for (const bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "UTF-16" : "GBK");
    const QString file = path(unicode ? "u.txt" : "g.txt");
    ex::HoldingChoice h;
    h.add906 = true;
    QVector<qint64> told;
    const ex::RecordExportResult r = ex::exportSearchRecords(
        kAll, file, unicode, h, [&](qint64 n, qint64 count) { told << n << count; });
    ASSERT_EQ(r.outcome, ex::ExportOutcome::Done) << r.error.toStdString();
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.written, kAll.size());
    // The callback stores its two numbers one after the other, so the first two entries are its
    // first call: 0 done of 6. Later calls are left unchecked.
    EXPECT_EQ(told.mid(0, 2), (QVector<qint64>{0, 6}));
    const QByteArray bytes = readAll(file);
    EXPECT_EQ(bytes.startsWith("\xFF\xFE"), unicode);
    // The length 6 is given because the literal holds zero bytes; without it the array would end
    // after the first byte.
    EXPECT_TRUE(bytes.endsWith(unicode ? QByteArray("\x1D\0\r\0\n\0", 6) : QByteArray("\x1D\r\n")));
    std::vector<typMarcRecord> read;
    ASSERT_TRUE(readStream(file, unicode, &read));
    // Fatal, because the loop indexes the read records by the position of their number in kAll.
    ASSERT_EQ(read.size(), size_t(kAll.size()));
    for (int i = 0; i < kAll.size(); ++i) {
      SCOPED_TRACE(kAll[i].toStdString());
      EXPECT_EQ(fieldsOf(read[size_t(i)]), expected(kAll[i]));
      EXPECT_TRUE(marctest::consistent(read[size_t(i)]));
      // UTF-16 lines take leader 21-24 by the record's type.
      if (unicode) {
        // Positions 20 to 23 counted from zero are the last four characters of the 24-character
        // leader.
        EXPECT_EQ(read[size_t(i)].strLeader.mid(20), i == 4 ? "4500" : "450 ");
      }
    }
  }
  // Records with copies got their 906 fields, in accession-number order.
  std::vector<typMarcRecord> read;
  ASSERT_TRUE(readStream(path("g.txt"), false, &read));
  // The cursor is shared by the field readers and moves on with each call, so it must be reset
  // before reading another record. Between $a and $d it is left alone, so that both come from the
  // same 906 field.
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(read[0], "906a"), "A001");
  EXPECT_EQ(strGetNextSubField(read[0], "906d"), "B001");
  subResetFieldCursor();
  EXPECT_EQ(strGetNextField(read[4], "906"), "");
}

TEST_P(RecordExport, GbkFilesReadInYazAndACharacterOutsideGbkIsOneQuestionMark) {
  // A Korean syllable has no GBK code: it is one "?", counted as one byte.
  const QString no = db.d.save(0, {{"200", u8("1 $a한국어 题名$f作者")}, {"010", "  $a7-5000-1234-5$dCNY20.00"}}, "C");
  // The new record goes last, which is why read.back() below is the Korean one.
  QStringList nos = kAll;
  nos << no;
  const QString file = path("gbk.txt");
  ex::HoldingChoice none;
  const ex::RecordExportResult r = ex::exportSearchRecords(nos, file, false, none);
  ASSERT_TRUE(r.complete()) << r.error.toStdString();
  const QByteArray bytes = readAll(file);
  // The literal is split after \x1f because "a" is a hex digit and would otherwise become part of
  // the escape.
  EXPECT_TRUE(bytes.contains(gbk::encode(u8("1 \x1f" "a???")) ) ||
              bytes.contains(QByteArray("\x1f" "a??? ")) );
  // Each line's bytes agree with its own leader.
  for (const QByteArray &line : bytes.split('\n')) {
    // The file ends in a line feed, so the last piece of the split is empty.
    if (line.isEmpty()) continue;
    // Splitting at the line feed leaves the carriage return, which the record length does not
    // count. The 0x1D terminator stays and is counted.
    const QByteArray rec = line.endsWith('\r') ? line.chopped(1) : line;
    // The first five digits of the leader are the record's length in bytes. If the three syllables
    // were counted as two bytes each, the leader would say 3 more than the line holds.
    EXPECT_EQ(rec.size(), rec.left(5).toInt()) << rec.left(30).toStdString();
  }
  std::vector<typMarcRecord> read;
  ASSERT_TRUE(readStream(file, false, &read));
  ASSERT_EQ(read.size(), size_t(nos.size()));
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(read.back(), "200a"), u8("??? 题名"));

  // yaz-marcdump reads the same records and fields, and complains of none.
  // yaz reads ISO 2709 records end to end: the line ends go.
  QByteArray stream = bytes;
  stream.replace("\x1d\r\n", "\x1d");
  const QString iso = path("gbk.iso");
  writeFile(iso, stream);
  QByteArray out, err;
  ASSERT_TRUE(runTool("yaz-marcdump", {"-f", "GBK", "-t", "UTF-8", iso}, &out, &err));
  EXPECT_TRUE(err.isEmpty()) << err.toStdString();
  // yaz-marcdump puts a blank line between records, so each block is one record.
  const QStringList blocks =
      QString::fromUtf8(out).split(QRegularExpression("\n\\s*\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(blocks.size(), nos.size()) << out.toStdString();
  for (int i = 0; i < nos.size(); ++i) {
    const QStringList lines = blocks[i].split(u'\n', Qt::SkipEmptyParts);
    // The first line of a block is the leader, which is not a field.
    EXPECT_EQ(lines.size() - 1, read[size_t(i)].intFieldCount) << blocks[i].toStdString();
    // yaz-marcdump writes its remarks on a malformed record into the output between these marks,
    // so an empty error stream alone would not show them.
    for (const QString &l : lines) EXPECT_FALSE(l.contains("<!--")) << l.toStdString();
  }
  EXPECT_TRUE(QString::fromUtf8(out).contains(u8("??? 题名")));
}

// A record converted from a UTF-8 file keeps leader/09 "a"; written as GBK
// bytes it says blank, so that MARC 21 readers do not take the bytes for
// UTF-8. A record whose characters GBK lacks is named.
TEST_P(RecordExport, GbkLinesSayTheyAreNoUnicodeAndRecordsWithoutGbkCodesAreNamed) {
  typMarcRecord u = marctest::record({{"100", "1 $aLi"}, {"245", u8("10$a中文题名$bCafé")}}, 0, "U");
  // Set by hand and saved through intSaveMarc. The check after the save makes sure that the stored
  // leader still says "a"; without it a blank in the file would prove nothing.
  u.strLeader[9] = u'a';
  u.intKind = 0;
  u.strDocType = QStringLiteral("01");
  u.strUseFlag = QStringLiteral("1");
  ASSERT_EQ(intSaveMarc(u, 0), 0) << g_strErrText.toStdString();
  ASSERT_EQ(GetMarcFromDB(u.strMarcNo).strLeader.at(9), u'a');
  const QString korean = db.d.save(0, {{"200", u8("1 $a한국어 题名")}}, "C");
  const QStringList nos{u.strMarcNo, korean, "0000000123"};
  const QString file = path("leader.txt");
  ex::HoldingChoice none;
  const ex::RecordExportResult r = ex::exportSearchRecords(nos, file, false, none);
  ASSERT_TRUE(r.complete()) << r.error.toStdString();
  // Of the three records only the Korean one is named: the Chinese title and the "é" of "Café"
  // both have GBK codes. A replaced character does not make the export incomplete.
  EXPECT_EQ(r.replaced, QStringList{korean});
  EXPECT_EQ(ex::strReplacedNote(r.replaced.size()), u8("1条记录含有GBK之外的字符，已写为“?”，记录号见日志"));
  QByteArray stream = readAll(file);
  for (const QByteArray &line : stream.split('\n')) {
    if (!line.isEmpty()) {
      EXPECT_EQ(line.at(9), ' ') << line.left(24).toStdString();
    }
  }
  stream.replace("\x1d\r\n", "\x1d");
  const QString iso = path("leader.iso");
  writeFile(iso, stream);
  // yaz reads each leader as written.
  QByteArray out;
  ASSERT_TRUE(runTool("yaz-marcdump", {"-o", "line", iso}, &out));
  // In this output a leader line begins with the five digits of the length, while a field line
  // begins with a three-digit tag and a blank, so the pattern keeps the leaders only.
  const QStringList leaders = QString::fromLatin1(out).split(u'\n').filter(QRegularExpression("^\\d{5}"));
  ASSERT_EQ(leaders.size(), nos.size()) << out.toStdString();
  for (const QString &l : leaders) EXPECT_EQ(l.at(9), u' ') << l.toStdString();
  // MARC::Batch reads every record (it dies on a record that says UTF-8
  // and holds GBK bytes).
  ASSERT_TRUE(runTool("perl",
                      {"-MMARC::Batch", "-e",
                       "my $b = MARC::Batch->new('USMARC', $ARGV[0]); my $n = 0; "
                       "while (my $r = $b->next) { $n++ } print \"$n\\n\";",
                       iso},
                      &out))
      << "perl with MARC::Batch (libmarc-record-perl) is needed";
  // The script prints its count after the loop, so a record that made it die would leave no number
  // here.
  EXPECT_EQ(out.trimmed(), QByteArray::number(nos.size()));
}

TEST_P(RecordExport, HoldingsByFileKindAndLocation) {
  db.d.copy("0000000123", "A002", "B002", "01002", "B1", "2024-01-11");
  db.d.copy("0000000123", "A003", "B003", "01001", "B1", "2024-01-12");
  // The value list lives in the opener's transaction.
  DbTransaction tx;
  ASSERT_TRUE(tx.begun());
  db.d.exec("INSERT INTO cont_tmp(text) VALUES ('A003'),('B002')");
  struct Case {
    int kind;
    QString locations;
    QStringList props;
  };
  // The two listed values each match one copy in a different way: A003 by its 906$a value, B002 by
  // the other number of copy A002. So kind 2 keeps A003 and kind 3 keeps A002, while kinds 0 and 1
  // keep all three. Locations narrow the choice further: A003 is at 01001, so kind 2 with '01002'
  // leaves nothing.
  const Case cases[] = {
      {0, "", {"A001", "A002", "A003"}},
      {2, "", {"A003"}},
      {3, "", {"A002"}},
      {0, "'01001'", {"A001", "A003"}},
      {2, "'01002'", {}},
      {1, "", {"A001", "A002", "A003"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    SCOPED_TRACE(c.locations.toStdString());
    ex::HoldingChoice h{true, c.kind, c.locations};
    // All cases write to the same file. The count of two records below holds only if each export
    // replaces what the case before it wrote.
    const QString file = path("h.txt");
    ASSERT_TRUE(ex::exportSearchRecords({"0000000123", "0000000502"}, file, false, h).complete());
    std::vector<typMarcRecord> read;
    ASSERT_TRUE(readStream(file, false, &read));
    ASSERT_EQ(read.size(), 2u);
    QStringList props;
    subResetFieldCursor();
    // Ends at the first empty value, which the reader gives when no further 906$a follows.
    for (QString v; !(v = strGetNextSubField(read[0], "906a")).isEmpty();) props << v;
    EXPECT_EQ(props, c.props);
    EXPECT_EQ(fieldsOf(read[0]), expected("0000000123", c.kind, c.locations));
    // A record without copies gets none.
    EXPECT_EQ(fieldsOf(read[1]), fieldsOf(GetMarcFromDB("0000000502")));
  }
}

TEST_P(RecordExport, SubFieldSpecsAndTheirList) {
  struct Spec {
    QString text;
    QStringList specs;
  };
  // A specification is four characters and one separator, counted by position. In "200a, 701a"
  // characters 0-3 give "200a", the comma is passed over, and 5-8 give " 701" with the blank in
  // front. A rest of two characters is kept as it is, a single one is dropped.
  const Spec specs[] = {
      {u8("200a，701a"), {"200a", "701a"}},
      {"200a, 701a", {"200a", " 701"}},
      {"001a", {"001a"}},
      {"20", {"20"}},
      {"2", {}},
      {"", {}},
  };
  for (const Spec &s : specs) EXPECT_EQ(ex::subFieldSpecs(s.text), s.specs) << s.text.toStdString();
  EXPECT_EQ(ex::strNormalizeSubFieldSpecs(u8("200a，701a")), "200a,701a");
  EXPECT_EQ(ex::strSubFieldHeader({"200a", "701a"}), u8("MARC记录号|MARC200A|MARC701A"));

  const QString no = db.d.save(
      0, {{"200", u8("1 $a第一$a第二$fA|B")}, {"701", " 0$a张三"}, {"701", " 0$a李四"}}, "C");
  const QString file = path("sub.txt");
  // The fields repeat on purpose: only the first 200$a and the first 701$a are to appear. 001a
  // gives the record number, and " 701" matches no field, so its column stays empty.
  const ex::RecordExportResult r = ex::exportSubFieldList(
      {no, "0000000502"}, {"200a", "701a", "001a", "200f", " 701"}, file);
  ASSERT_TRUE(r.complete()) << r.error.toStdString();
  const QByteArray bytes = readAll(file);
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  // Skips the two bytes of the mark and counts in UTF-16 units, two bytes each.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                          (bytes.size() - 2) / 2);
  // Values are written without escaping, so the "|" inside "A|B" looks like one more column.
  // Record 0000000502 has none of the asked subfields except its number, and its empty columns
  // keep their separators.
  EXPECT_EQ(text, u8("MARC记录号|MARC200A|MARC701A|MARC001A|MARC200F|MARC 701\r\n") + no +
                      u8("|第一|张三|") + no + u8("|A|B|\r\n") +
                      "0000000502|||0000000502||\r\n");
}

TEST_P(RecordExport, TheListIsAppendedInOrderAndWhatIsGoneIsNamed) {
  const QString file = path("list.txt");
  // An empty list makes the file and writes no line.
  ex::RecordExportResult r = ex::appendListRecords({}, file);
  ASSERT_TRUE(r.complete()) << r.error.toStdString();
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(readAll(file), QByteArray());
  // A number listed twice is written twice, without any merging.
  ASSERT_TRUE(ex::appendListRecords({"0000000123", "0000000123"}, file).complete());
  // The record is removed from both tables, so the list still names a number for which nothing is
  // stored.
  db.d.exec("DELETE FROM marc_data WHERE marc_rec_no='0000000124'");
  db.d.exec("DELETE FROM indi_acct WHERE marc_rec_no='0000000124'");
  r = ex::appendListRecords({"0000000502", "0000000124", "0000000500"}, file);
  // A missing record does not fail the export: the other two are written, and the missing number
  // is returned in skipped.
  EXPECT_EQ(r.outcome, ex::ExportOutcome::Done);
  EXPECT_EQ(r.written, 2);
  EXPECT_EQ(r.skipped, QStringList{"0000000124"});
  std::vector<typMarcRecord> read;
  ASSERT_TRUE(readStream(file, false, &read));
  QStringList order;
  for (const auto &rec : read) order << rec.strMarcNo;
  // Four records: the two from the earlier call stay in front, followed by the two still stored,
  // in the order of the list and not of their numbers.
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(fieldsOf(read[0]), fieldsOf(GetMarcFromDB("0000000123")));
  EXPECT_EQ(fieldsOf(read[1]), fieldsOf(GetMarcFromDB("0000000123")));
  EXPECT_EQ(fieldsOf(read[2]), fieldsOf(GetMarcFromDB("0000000502")));
  EXPECT_EQ(fieldsOf(read[3]), fieldsOf(GetMarcFromDB("0000000500")));

  // A UTF-16 file is refused by name and keeps its bytes.
  const QString utf16 = path("unicode.txt");
  // The size is given because of the zero byte, and the literal is split so that "a" is not read
  // as part of the \xFE escape.
  writeFile(utf16, QByteArray("\xFF\xFE" "a\0", 4));
  r = ex::appendListRecords({"0000000123"}, utf16);
  EXPECT_EQ(r.outcome, ex::ExportOutcome::Failed);
  EXPECT_TRUE(r.error.contains(utf16)) << r.error.toStdString();
  EXPECT_EQ(readAll(utf16), QByteArray("\xFF\xFE" "a\0", 4));
}

TEST_P(RecordExport, WriteFailuresNameTheFileAndLeaveItAsItWas) {
  const QString file = path("kept.txt");
  ASSERT_TRUE(ex::appendListRecords({"0000000123"}, file).complete());
  // The file already holds a record, so the comparison below covers both an append that must be
  // cut back and a replacement that must leave the old file in place.
  const QByteArray before = readAll(file);
  // Halfway: a write puts half its bytes down and fails, as a full disk does.
  int writes = 0;
  // The first half really reaches the file before the failure is reported, so there are bytes to
  // take back.
  orvelt::marc::setMarcTextWriter([&](QFileDevice &f, const char *data, qint64 size) -> qint64 {
    ++writes;
    f.write(data, size / 2);
    return -1;
  });
  const QStringList many = QStringList(kAll) + kAll + kAll + kAll + kAll + kAll + kAll + kAll +
                           kAll + kAll + kAll + kAll + kAll + kAll + kAll + kAll + kAll + kAll +
                           kAll + kAll + kAll + kAll + kAll + kAll + kAll + kAll + kAll + kAll +
                           kAll + kAll + kAll + kAll + kAll + kAll + kAll + kAll + kAll + kAll;
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    // Counted afresh for each export. Without a write the failure would have come from somewhere
    // else, and the unchanged file would say nothing about undoing a partial write.
    writes = 0;
    ex::HoldingChoice none;
    const ex::RecordExportResult r =
        way == 0   ? ex::appendListRecords(many, file)
        : way == 1 ? ex::exportSearchRecords(many, file, way == 2, none)
                   : ex::exportSubFieldList(many, {"200a"}, file);
    EXPECT_EQ(r.outcome, ex::ExportOutcome::Failed);
    EXPECT_TRUE(r.error.contains(file)) << r.error.toStdString();
    EXPECT_EQ(readAll(file), before);
    EXPECT_GT(writes, 0);
  }
  orvelt::marc::setMarcTextWriter({});

  // A folder that takes no files.
  createSummaryList(db.d);
  QDir(dir.path()).mkdir("ro");
  const QString inRo = path("ro/out.txt");
  {
    // The summary list was created beforehand because the workbook export without it ends in
    // DbFailed and would not get as far as the folder. The block ends the read-only guard's life
    // before the folder is listed.
    orvelt::test::ReadOnlyPath ro(path("ro"));
    ex::HoldingChoice none;
    // The braces run all four exports before the loop looks at the first result.
    for (const ex::RecordExportResult &r :
         {ex::appendListRecords({"0000000123"}, inRo),
          ex::exportSearchRecords({"0000000123"}, inRo, true, none),
          ex::exportSubFieldList({"0000000123"}, {"200a"}, inRo),
          ex::exportListWorkbook("SELECT '0000000123' FROM dual", path("ro/l.xlsx"), "S")}) {
      EXPECT_EQ(r.outcome, ex::ExportOutcome::Failed);
      EXPECT_TRUE(r.error.contains(path("ro/"))) << r.error.toStdString();
    }
  }
  // Hidden entries are listed too, so a temporary file left under a dotted name would also be
  // found.
  EXPECT_TRUE(QDir(path("ro")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_P(RecordExport, TheListWorkbookHoldsTheSearchsRowsInNumberOrder) {
  createSummaryList(db.d);
  // The ISBN begins with zeros, which a cell stored as a number would lose; it must come back as
  // the same ten characters.
  db.d.exec("UPDATE marc SET m_isbn='0071234567', m_call_no='I247.5/1' WHERE marc_rec_no='0000000123'");
  // A record whose summary columns are empty.
  db.d.exec("UPDATE marc SET m_title=NULL, m_author='', m_publisher=NULL WHERE marc_rec_no='0000000503'");
  DbTransaction tx;
  ASSERT_TRUE(tx.begun());
  const QString file = dir.filePath(ex::strListFileName(QDate(2024, 5, 1)));
  EXPECT_TRUE(file.endsWith(u8("20240501列表数据.xlsx")));
  QVector<int> steps;
  // The numbers are given out of order, since the workbook must sort them itself.
  const ex::RecordExportResult r = ex::exportListWorkbook(
      "SELECT marc_rec_no FROM marc WHERE marc_rec_no IN ('0000000503','0000000123','0000000502')",
      file, ex::strListSheetName(QDate(2024, 5, 1)), [&](int s) { steps << s; });
  ASSERT_EQ(r.outcome, ex::ExportOutcome::Done) << r.error.toStdString();
  EXPECT_EQ(r.written, 3);
  EXPECT_EQ(steps, (QVector<int>{0, 1}));
  // Undone before the workbook is read, so the rows checked below come from the file alone and not
  // from the list table.
  tx.rollback();
  std::vector<QStringList> rows;
  QString sheet;
  ASSERT_TRUE(readWorkbook(file, &rows, &sheet));
  EXPECT_EQ(sheet, u8("列表数据20240501"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], ex::listWorkbookTitles());
  EXPECT_EQ(rows[0][0], u8("MARC号"));
  typSelectResult stored;
  // The columns are selected in the order of the workbook's titles, because the two rows are
  // compared position by position.
  ASSERT_EQ(LIB_DB_Select("SELECT marc_rec_no,m_title,m_author,m_publisher,m_pub_year,m_isbn,"
                          "m_call_no FROM marc WHERE marc_rec_no='0000000123'",
                          stored),
            0);
  QStringList first;
  for (int c = 0; c < 7; ++c) first << stored.text(c, 0);
  EXPECT_TRUE(first[1].startsWith(u8("中国文学史")));
  EXPECT_EQ(first[5], "0071234567");
  EXPECT_EQ(rows[1], first);
  EXPECT_EQ(rows[2][0], "0000000502");
  EXPECT_EQ(rows[3][0], "0000000503");
  // A NULL column and an empty one look the same in the workbook: an empty cell.
  EXPECT_EQ(rows[3][1], "");
  EXPECT_EQ(rows[3][2], "");
  EXPECT_EQ(rows[3][3], "");
}

TEST_P(RecordExport, AFailedListInsertIsTheDatabasesAndMakesNoFile) {
  // No summary list on this connection.
  LIB_DB_Execute("DROP TABLE tmp_marc_list");
  // Clears whatever the DROP left behind, for instance when there was no table to drop. The error
  // checked after the export is then the export's own.
  LIB_DB_ClearError();
  const QString file = path("none.xlsx");
  const ex::RecordExportResult r = ex::exportListWorkbook("SELECT marc_rec_no FROM marc", file, "S");
  // DbFailed, unlike the Failed of a file that can't be written, sends the caller to the database
  // error, which is still set at this point.
  EXPECT_EQ(r.outcome, ex::ExportOutcome::DbFailed);
  EXPECT_NE(g_intErrKind, ErrNone);
  LIB_DB_ClearError();
  EXPECT_FALSE(QFileInfo::exists(file));
}

// Two workstations at once, each on its own connection: each workbook holds
// exactly its own list's rows.
TEST_P(RecordExport, TwoWorkstationsKeepTheirListsApart) {
  orvelt::db::Error e;
  // Opened on the same data source, so both connections see the same records, while a temporary
  // table belongs to the connection that made it.
  auto second = orvelt::db::Connection::open(db.d.db.dsn(), {}, {}, &e);
  ASSERT_TRUE(second) << e.text.toStdString();
  // The condition 1=2 is never true, so the table takes the columns and no rows.
  const QString create =
      u8("CREATE TEMP TABLE tmp_marc_list AS SELECT marc_rec_no MARC号,m_title 题名,m_author "
         "责任者,m_publisher 出版社,m_pub_year 出版年,m_isbn ISBN,m_call_no 索书号 FROM marc  "
         "WHERE 1=2");
  // This row is put into the list by hand and not by an export. It must turn up in b.xlsx beside
  // the row which that export adds itself.
  const QString insert =
      u8("insert into tmp_marc_list(MARC号,题名,责任者,出版社,出版年,ISBN,索书号) select "
         "marc_rec_no,m_title,m_author,m_publisher,m_pub_year,m_isbn,m_call_no FROM marc "
         "WHERE marc_rec_no in ('0000000500')");
  // The second workstation is half-way through its export.
  ASSERT_TRUE(second->execute(create)) << second->lastError().text.toStdString();
  ASSERT_TRUE(second->execute("BEGIN"));
  ASSERT_TRUE(second->execute(insert)) << second->lastError().text.toStdString();
  createSummaryList(db.d);
  {
    DbTransaction tx;
    ASSERT_TRUE(tx.begun());
    const ex::RecordExportResult r = ex::exportListWorkbook(
        "SELECT marc_rec_no FROM marc WHERE marc_rec_no IN ('0000000123','0000000124')",
        path("a.xlsx"), "A");
    ASSERT_EQ(r.outcome, ex::ExportOutcome::Done) << r.error.toStdString();
    ASSERT_EQ(tx.commit(), 0);
  }
  // Then the second ends its export while the first's list is still there.
  auto mine = LIB_DB_ExchangeConnection(std::move(second));
  const ex::RecordExportResult r = ex::exportListWorkbook(
      "SELECT marc_rec_no FROM marc WHERE marc_rec_no IN ('0000000501')", path("b.xlsx"), "B");
  // The first connection is put back before the result is asserted, so that a fatal failure can't
  // leave the library working on the second one.
  second = LIB_DB_ExchangeConnection(std::move(mine));
  ASSERT_EQ(r.outcome, ex::ExportOutcome::Done) << r.error.toStdString();
  EXPECT_TRUE(second->execute("COMMIT"));
  for (const auto &[file, nos] :
       {std::pair{"a.xlsx", QStringList{"0000000123", "0000000124"}},
        std::pair{"b.xlsx", QStringList{"0000000500", "0000000501"}}}) {
    std::vector<QStringList> rows;
    ASSERT_TRUE(readWorkbook(path(file), &rows));
    QStringList got;
    // Starts at 1 to pass over the title row.
    for (size_t i = 1; i < rows.size(); ++i) got << rows[i][0];
    EXPECT_EQ(got, nos) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Storages, RecordExport, allStorages(), storageName);

}  // namespace
