// The print queues: the spine-label entries a holdings grid gives, what an
// addition marks and enables, the call numbers looked up for labels that
// have none, queue files, deleting and sorting, and the fill dialog's
// statement, on SQLite and PostgreSQL.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "common/db.h"
#include "common/environment.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "platform/gbk.h"
#include "printing/core/printqueue.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

using namespace orvelt::test;
using orvelt::printing::arrHoldingsQueueEntries;
using orvelt::printing::printQueues;
using orvelt::printing::typQueueEntry;
namespace pr = orvelt::printing;

namespace {

// Each entry becomes number, bar, call number, so "A2|" means an entry with no call number. The
// index goes straight into lvPrintQueue and must be 0 (labels) or 1 (cards).
QStringList texts(int queue) {
  QStringList out;
  for (const typQueueEntry &e : printQueues().lvPrintQueue[size_t(queue)])
    out << e.strText + "|" + e.strCallNo;
  return out;
}

// The queues and their dirty flags are shared by the whole process. Without this reset a test
// would start with the entries and flags of the one before it.
struct Queues : testing::Test {
  void TearDown() override {
    printQueues().clear();
    g_blnQueueDirty = {false, false};
  }
};

}  // namespace

TEST_F(Queues, TheRowsAHoldingsGridGives) {
  // A grid of a header and three copies: column 1 call number, 2 number.
  auto cell = [](int r, int c) { return QStringLiteral("r%1c%2").arg(r).arg(c); };
  // The row count includes the header, so 4 rows hold copies in rows 1 to 3. Row 0 is the header
  // and row 4 lies past the end, hence both give nothing when only the current row is wanted. With
  // every set, the current row plays no part.
  const struct {
    int rows, current;
    bool every;
    QStringList want;
  } cases[] = {
      {4, 2, true, {"r1c2|r1c1", "r2c2|r2c1", "r3c2|r3c1"}},
      {4, 2, false, {"r2c2|r2c1"}},
      {4, 0, false, {}},
      {4, 4, false, {}},
      {1, 0, true, {}},
  };
  for (const auto &c : cases) {
    // Packs both numbers into the trace: 4 rows with row 2 current shows as 42. The first two
    // cases share that value and differ only in every.
    SCOPED_TRACE(c.rows * 10 + c.current);
    QStringList got;
    for (const typQueueEntry &e : arrHoldingsQueueEntries(c.rows, c.current, c.every, cell))
      got << e.strText + "|" + e.strCallNo;
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(Queues, AnAdditionMarksItsQueueAndEnablesItsButtons) {
  // The spy is attached before the first addition so that it also catches the signal of the empty
  // one.
  QSignalSpy buttons(&printQueues(), &orvelt::printing::PrintQueues::buttonsChanged);
  // Nothing to add still marks the labels unsaved.
  orvelt::printing::subQueueSpineLabels({});
  EXPECT_TRUE(g_blnQueueDirty[0]);
  EXPECT_FALSE(g_blnQueueDirty[1]);
  EXPECT_FALSE(printQueues().buttonsEnabled(0));
  orvelt::printing::subQueueSpineLabels({{"A1", "TP312/1"}, {"A1", "TP312/1"}});
  EXPECT_EQ(texts(0), (QStringList{"A1|TP312/1", "A1|TP312/1"}));
  EXPECT_TRUE(printQueues().buttonsEnabled(0));
  EXPECT_FALSE(printQueues().buttonsEnabled(1));
  // One signal comes per addition, not per label: the empty call and the call with two labels make
  // two. The arguments are the queue index and the new enabled state.
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(buttons.at(1), (QVariantList{0, true}));
  // Index other than 0 and 1 is no queue.
  printQueues().append(2, {"X", ""});
  // Still the two labels from before, so the entry for index 2 landed in neither list.
  EXPECT_EQ(texts(0).size() + texts(1).size(), 2);
}

TEST_F(Queues, DeleteSortAndCloseKeepTheirFlagsAndLists) {
  for (const char *n : {"B2", "A1", "C3", "A1"}) printQueues().append(0, {n, QString(n) + "/x"});
  // Reset after the appends, so that the flag checks below see the effect of the deletion alone.
  g_blnQueueDirty = {false, false};
  // Nothing selected: nothing removed, the flag as it was.
  EXPECT_EQ(printQueues().intDeleteRows(0, {}), 0);
  EXPECT_FALSE(g_blnQueueDirty[0]);
  // Two rows side by side both go.
  EXPECT_EQ(printQueues().intDeleteRows(0, {2, 1}), 2);
  // Rows 2 and 1 were C3 and the first A1; the A1 that stays is the one from row 3. Row numbers
  // refer to the list as it was before the call, so removing one row must not shift the other.
  EXPECT_EQ(texts(0), (QStringList{"B2|B2/x", "A1|A1/x"}));
  EXPECT_TRUE(g_blnQueueDirty[0]);
  printQueues().append(0, {"C3", ""});
  // One direction for the list: the second click turns it, whatever column.
  EXPECT_EQ(printQueues().intSortLabels(0), 0);
  EXPECT_EQ(texts(0), (QStringList{"A1|A1/x", "B2|B2/x", "C3|"}));
  // The argument is the column and the result the direction used, 0 for ascending and 1 for
  // descending. Column 1 is sorted for the first time here, yet runs descending because the
  // previous call was ascending. The empty call number of C3 counts as the smallest and so comes
  // last.
  EXPECT_EQ(printQueues().intSortLabels(1), 1);
  EXPECT_EQ(texts(0), (QStringList{"B2|B2/x", "A1|A1/x", "C3|"}));
  EXPECT_EQ(printQueues().intSortLabels(0), 0);
  EXPECT_EQ(texts(0), (QStringList{"A1|A1/x", "B2|B2/x", "C3|"}));

  printQueues().append(1, {"0000000001", ""});
  printQueues().lstItem << "P1";
  printQueues().lstMarc << "0000000001";
  g_blnQueueDirty = {true, true};
  printQueues().closeQueues();
  EXPECT_TRUE(texts(0).isEmpty());
  EXPECT_TRUE(texts(1).isEmpty());
  // Closing empties the two print queues and their flags only; lstItem and lstMarc outlive it.
  EXPECT_EQ(printQueues().lstItem, QStringList{"P1"});
  EXPECT_EQ(printQueues().lstMarc, QStringList{"0000000001"});
  EXPECT_FALSE(g_blnQueueDirty[0] || g_blnQueueDirty[1]);
}

TEST_F(Queues, AnAdditionOpensTheWindow) {
  int opened = 0;
  pr::setPrintQueueOpener([&opened] { ++opened; });
  pr::subQueueSpineLabels({{"A1", "X"}});
  pr::subQueueCard("0000000001");
  // The opener holds a reference to the local counter, so it has to be taken out before the test
  // returns. Otherwise an addition in a later test would write to a variable that is gone.
  pr::setPrintQueueOpener({});
  EXPECT_EQ(opened, 2);
}

// Each test gets a fresh database on the backend named by the parameter. SetUp reads the
// environment before it opens the database, and TearDown empties the shared queues and the
// prompter before the database goes.
class QueueDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    printQueues().clear();
    g_blnQueueDirty = {false, false};
    ScriptedPrompter::instance().clear();
    db.reset();
  }
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  void exec(const QString &sql) { ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString(); }
  void record(const QString &no) {
    exec(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code, marc_type) VALUES "
                        "('%1', '11', 'C')")
             .arg(no));
  }
  // A copy: accession number, record, call number, barcode, accession
  // date, cataloguer.
  void copy(const QString &prop, const QString &marc, const QString &call, const QString &bar = {},
            const QString &inDate = {}, const QString &worker = {}) {
    // An empty text is stored as NULL, so the default arguments give a copy without barcode, date
    // or cataloguer.
    auto v = [](const QString &t) { return t.isEmpty() ? QStringLiteral("NULL") : "'" + t + "'"; };
    exec(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, call_no, bar_code, "
                        "in_date, resp_wkr) VALUES ('%1', '%2', %3, %4, %5, %6)")
             .arg(prop, marc, v(call), v(bar), v(inDate), v(worker)));
  }
  // Lists every message since the prompter was last cleared, which is why the tests clear it just
  // before the step whose messages they count.
  QStringList shown() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  // Opened without the Text flag, so that CR LF reaches the comparison unchanged.
  QByteArray fileBytes(const QString &name) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  void writeFile(const QString &name, const QByteArray &bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  TempHome home;
  QTemporaryDir dir;
  std::unique_ptr<TestDatabase> db;
};

TEST_P(QueueDb, ACardLooksUpTheLabelsCallNumbers) {
  ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code, "
                                          "marc_type) VALUES ('0000000001', '11', 'C')")),
            0);
  ASSERT_EQ(LIB_DB_Execute(QStringLiteral(
                "INSERT INTO indi_acct (prop_no, marc_rec_no, call_no) VALUES ('A1', "
                "'0000000001', 'TP312/1'), ('A2', '0000000001', NULL)")),
            0);
  orvelt::printing::subQueueSpineLabels({{"A1", ""}, {"A2", ""}, {"A9", ""}, {"A1", "KEPT"}});
  orvelt::printing::subQueueCard(QStringLiteral("0000000001"));
  // Queueing the card started the look-up for the label queue. Only entries with an empty call
  // number are filled: KEPT stays although the table has TP312/1 for A1. A2 has a NULL call number
  // and A9 no row at all, and both stay empty.
  EXPECT_EQ(texts(0), (QStringList{"A1|TP312/1", "A2|", "A9|", "A1|KEPT"}));
  EXPECT_EQ(texts(1), QStringList{"0000000001|"});
  EXPECT_TRUE(g_blnQueueDirty[1]);
  EXPECT_TRUE(printQueues().buttonsEnabled(1));
}

TEST_P(QueueDb, CallNumbersAreReadInBatchesAndAFailedBatchEndsThePass) {
  record("0000000001");
  for (int i = 1; i <= 7; ++i)
    copy(QStringLiteral("A%1").arg(i), "0000000001", i == 4 ? "" : QStringLiteral("C%1").arg(i));
  QVector<typQueueEntry> q;
  // A8 has no copy and A4 a NULL call number. The second A1, appended last, checks that a number
  // queued twice is filled in both places.
  for (int i = 1; i <= 8; ++i) q.append(typQueueEntry{QStringLiteral("A%1").arg(i), ""});
  q.append(typQueueEntry{"A1", ""});
  // Sizes 1 and 3 need several look-ups for the nine entries, while 200 takes them all at once;
  // the result must not depend on the size.
  for (int batch : {1, 3, 200}) {
    SCOPED_TRACE(batch);
    // The look-up fills the entries in place and passes over those that have a call number, so
    // each round needs the unfilled list again.
    printQueues().lvPrintQueue[0] = q;
    EXPECT_EQ(printQueues().GetCallNo(batch), 0);
    EXPECT_EQ(texts(0), (QStringList{"A1|C1", "A2|C2", "A3|C3", "A4|", "A5|C5", "A6|C6", "A7|C7",
                                     "A8|", "A1|C1"}));
  }
  exec("DROP TABLE indi_acct");
  printQueues().lvPrintQueue[0] = q;
  EXPECT_EQ(printQueues().GetCallNo(3), -1);
  // Nine entries in batches of 3 would need more than one look-up, and each would fail without the
  // table. A single message shows that the pass stopped at the first failure.
  EXPECT_EQ(shown().size(), 1);
  EXPECT_EQ(texts(0).first(), "A1|");
}

TEST_P(QueueDb, QueueFiles) {
  record("0000000001");
  copy("P001", "0000000001", "I247/1", "B001");
  copy("P002", "0000000001", "I247/2", "B002");
  copy("A001", "0000000001", "I247/3", "B003");
  const QString f = dir.filePath("q.txt");
  auto labels = [] { return texts(0); };

  // "Prop" round trip into an empty queue: same numbers in order, call
  // numbers read again, the flag as it was.
  printQueues().lvPrintQueue[0] = {{"P002", "I247/2"}, {"P001", "I247/1"}, {"P002", ""}};
  g_blnQueueDirty[0] = true;
  ASSERT_EQ(pr::intSaveQueueFile(0, f, 0, false), 0);
  // The first line tells the reader what the rest holds. View 0 writes accession numbers under
  // "Prop", view 1 call numbers under "Call".
  EXPECT_EQ(fileBytes(f), "Prop\r\nP002\r\nP001\r\nP002\r\n");
  EXPECT_FALSE(g_blnQueueDirty[0]);  // a save clears the flag
  printQueues().lvPrintQueue[0].clear();
  g_blnQueueDirty[0] = true;
  ASSERT_EQ(pr::intReadQueueFile(0, f, false), 0);
  // The last P002 was saved without a call number and comes back with one: the file carries only
  // the numbers, and the rest is read from the database.
  EXPECT_EQ(labels(), (QStringList{"P002|I247/2", "P001|I247/1", "P002|I247/2"}));
  EXPECT_TRUE(g_blnQueueDirty[0]);  // a read leaves it

  // "Call" written with the call-number view, read back as barcodes.
  ASSERT_EQ(pr::intSaveQueueFile(0, f, 1, false), 0);
  EXPECT_EQ(fileBytes(f), "Call\r\nI247/2\r\nI247/1\r\nI247/2\r\n");
  ScriptedPrompter::instance().clear();
  ASSERT_EQ(pr::intReadQueueFile(0, f, true), 0);
  // "Call" is not a heading the reader knows, so it takes all four lines, the heading included, as
  // barcodes. None matches, each gives a message, and the replaced queue ends up empty.
  EXPECT_TRUE(labels().isEmpty());
  EXPECT_EQ(shown(), (QStringList{QString::fromUtf8("条码号 Call 未找到记录"),
                                  QString::fromUtf8("条码号 I247/2 未找到记录"),
                                  QString::fromUtf8("条码号 I247/1 未找到记录"),
                                  QString::fromUtf8("条码号 I247/2 未找到记录")}));

  // The cases run in order on the same label queue: the appending case counts on the two labels
  // left by the case before it. A line end at the close of a file adds no empty line, so "prop"
  // gives one message for its heading and none for the end. Under "Prop" a number without a copy,
  // such as 中1, is queued without a message; in a barcode list it would be dropped with one.
  struct Case {
    const char *name;
    QByteArray bytes;
    bool replace;
    QStringList want;
    int messages;
  } cases[] = {
      {"prop in small letters: a barcode list", "prop\r\nb001\r\n", true, {"P001|I247/1"}, 1},
      {"trimmed and upper-cased",
       "Prop\r\n a001 \r\n\r\np002\r\n",
       true,
       {"A001|I247/3", "P002|I247/2"},
       0},
      {"an empty line in a barcode list is looked up",
       "B001\r\n\r\nB002",
       true,
       {"P001|I247/1", "P002|I247/2"},
       1},
      {"No appends, duplicates included",
       "Prop\r\nP001\r\n",
       false,
       {"P001|I247/1", "P002|I247/2", "P001|I247/1"},
       0},
      {"GBK and LF alone",
       "Prop\n" + gbk::encode(QString::fromUtf8("中1")) + "\n",
       true,
       {QString::fromUtf8("中1|")},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    writeFile(f, c.bytes);
    ASSERT_EQ(pr::intReadQueueFile(0, f, c.replace), 0);
    EXPECT_EQ(labels(), c.want);
    EXPECT_EQ(shown().size(), c.messages) << shown().join("|").toStdString();
  }

  // The card queue: "Marc" round trip with empty lines skipped; anything
  // else refused with the queue kept, also when it was to be replaced.
  printQueues().lvPrintQueue[1] = {{"0000000001", ""}, {"0000000009", ""}};
  ASSERT_EQ(pr::intSaveQueueFile(1, f, 0, false), 0);
  EXPECT_EQ(fileBytes(f), "Marc\r\n0000000001\r\n0000000009\r\n");
  writeFile(f, "Marc\r\n\r\n0000000003 \r\n");
  ASSERT_EQ(pr::intReadQueueFile(1, f, false), 0);
  // Record numbers are trimmed and queued without a look-up; neither 0000000009 nor 0000000003 is
  // in the marc table.
  EXPECT_EQ(texts(1), (QStringList{"0000000001|", "0000000009|", "0000000003|"}));
  ScriptedPrompter::instance().clear();
  writeFile(f, "Prop\r\n0000000001\r\n");
  // The result is 1 for a file whose format is refused and -1 for one that cannot be opened. The
  // heading has to be checked before the queue is emptied, or replacing would lose the three
  // entries.
  EXPECT_EQ(pr::intReadQueueFile(1, f, true), 1);
  EXPECT_EQ(shown(), QStringList{QString::fromUtf8("不支持的文件格式！")});
  EXPECT_EQ(texts(1).size(), 3);

  // A file that cannot be read or written: a message naming it, the
  // queue and its flag kept.
  ScriptedPrompter::instance().clear();
  g_blnQueueDirty[1] = true;
  // The folder "none" does not exist, so the read and the write both fail on opening.
  const QString missing = dir.filePath("none/q.txt");
  EXPECT_EQ(pr::intReadQueueFile(1, missing, true), -1);
  EXPECT_EQ(pr::intSaveQueueFile(1, missing, 0, false), -1);
  ASSERT_EQ(shown().size(), 2);
  EXPECT_TRUE(shown()[0].contains(missing) && shown()[1].contains(missing))
      << shown().join("|").toStdString();
  EXPECT_EQ(texts(1).size(), 3);
  EXPECT_TRUE(g_blnQueueDirty[1]);
  // An empty queue writes nothing.
  printQueues().lvPrintQueue[0].clear();
  EXPECT_EQ(pr::intSaveQueueFile(0, dir.filePath("empty.txt"), 0, false), -1);
  EXPECT_FALSE(QFile::exists(dir.filePath("empty.txt")));
}

TEST_P(QueueDb, TheCardQueuesGbkMarcFileLeavesOutWhatItCannotReadAndIsRefusedBack) {
  ASSERT_EQ(intInitMarcIdxParam(), 0);
  typMarcRecord r;
  r.strMarcType = "C";
  r.strDocType = "01";
  r.strUseFlag = "3";
  typMarcFieldEntry e;
  e.strTag = "200";
  e.strInd = "1 ";
  // A subfield is the delimiter, its one-letter code and the text: here code a with the title 书名.
  e.strData = QChar(MarcSubfieldDelim) + QString::fromUtf8("a书名");
  intAppendField(r, e);
  ASSERT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
  // The record number was given by intSaveMarc, which fills it in on the record passed to it. The
  // same record stands on both sides of one that does not exist, so the file must hold it twice
  // and the pass must go on after the gap.
  printQueues().lvPrintQueue[1] = {{r.strMarcNo, ""}, {"0000000099", ""}, {r.strMarcNo, ""}};
  g_blnQueueDirty[1] = true;
  const QString f = dir.filePath("m.txt");
  QStringList leftOut;
  // Leaving a record out is no failure: the result is 0, the number goes into the list and the
  // dirty flag is cleared.
  ASSERT_EQ(pr::intSaveQueueFile(1, f, 0, true, &leftOut), 0);
  EXPECT_EQ(leftOut, QStringList{"0000000099"});
  EXPECT_FALSE(g_blnQueueDirty[1]);
  const QList<QByteArray> lines = fileBytes(f).split('\n');
  ASSERT_EQ(lines.size(), 3);  // two records, and nothing after the last CR LF
  // Splitting at LF leaves the CR on the line, after the 0x1D byte that ends a MARC record.
  EXPECT_TRUE(lines[0].endsWith("\x1d\r"));
  EXPECT_TRUE(lines[0].contains(gbk::encode(QString::fromUtf8("书名"))));
  // The first five digits give the record's length. 书名 takes four bytes in GBK but is two
  // characters, so a length counted in characters would come out 2 short.
  EXPECT_EQ(lines[0].left(5).toInt(), lines[0].size() - 1);  // GBK bytes, CR not counted
  EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_TRUE(ScriptedPrompter::instance().asked[0].request.text.contains("0000000099"));
  ScriptedPrompter::instance().clear();
  // The file starts with the digits of a record length instead of the line "Marc", so it is
  // refused like any other unknown format and the queue stays.
  EXPECT_EQ(pr::intReadQueueFile(1, f, true), 1);
  EXPECT_EQ(texts(1).size(), 3);
}

TEST_P(QueueDb, FillingByRanges) {
  for (const char *m : {"0000000001", "0000000002", "0000000020", "0000000021"}) record(m);
  copy("AB001", "0000000001", "I2/1", "X001", "2024-05-06", "0007");
  copy("AB002", "0000000002", "I1/1", "X002", "2024-05-06 17:30:00", "0008");
  copy("AB003", "0000000020", "I1/1", "X003", "2024-05-07", "0007");
  // Compared as text, AB0021 lies between AB002 and AB003, and X0021 likewise among the barcodes.
  // Only the rule that a number must be as long as the limits keeps this copy out of the ranges
  // below.
  copy("AB0021", "0000000021", "I0/1", "X0021", "2024-05-05", "0007");
  copy("AB004", "0000000001", "I1/1", "X004", "2024-05-06", "0007");
  using R = pr::QueueFillRequest;
  // Label requests get accession-number order unless they name another; the card request is built
  // without this helper and has no order.
  auto labels = [](R r) {
    r.strOrder = r.strOrder.isEmpty() ? QString::fromUtf8("财产号") : r.strOrder;
    return r;
  };
  R lower = labels({});
  lower.strFrom = " ab001";
  lower.strTo = "ab003 ";
  R lone = labels({});
  lone.strFrom = "ab002";
  R bar = labels({});
  bar.blnBarcode = true;
  bar.strFrom = "X001";
  bar.strTo = "X004";
  bar.strOrder = QString::fromUtf8("条码号");
  R byCall = lower;
  byCall.strTo = "AB004";
  byCall.strOrder = QString::fromUtf8("索书号");
  R worker = byCall;
  worker.strWorker = "0007";
  // As limits, 1 and 20 only work once padded to the ten digits of a record number. Record
  // 0000000021 lies just outside.
  R cards;
  cards.intIndex = 1;
  cards.strFrom = "1";
  cards.strTo = "20";
  R day = labels({});
  day.blnDates = true;
  // AB002 was entered at 17:30 on this day. An upper limit of plain "2024-05-06" would lose it,
  // since the stored text with a time sorts after it.
  day.datFrom = day.datTo = QDate(2024, 5, 6);
  // Record 0000000001 has two copies from that day, AB001 and AB004, but may give only one card.
  R cardDay = day;
  cardDay.intIndex = 1;
  const struct {
    const char *name;
    R request;
    QStringList want;
  } cases[] = {
      {"lower case, equal lengths only", lower, {"AB001|I2/1", "AB002|I1/1", "AB003|I1/1"}},
      {"a lone start", lone, {"AB002|I1/1"}},
      {"barcodes", bar, {"AB001|I2/1", "AB002|I1/1", "AB003|I1/1", "AB004|I1/1"}},
      {"call-number order, ties by accession number",
       byCall,
       {"AB002|I1/1", "AB003|I1/1", "AB004|I1/1", "AB001|I2/1"}},
      {"one cataloguer", worker, {"AB003|I1/1", "AB004|I1/1", "AB001|I2/1"}},
      {"record numbers padded", cards, {"0000000001|", "0000000002|", "0000000020|"}},
      {"one day, a time of day included", day, {"AB001|I2/1", "AB002|I1/1", "AB004|I1/1"}},
      {"one day, each record once", cardDay, {"0000000001|", "0000000002|"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The range is normalised in place, so each case works on a copy. This step comes before the
    // query, which expects limits already trimmed, upper-cased or padded.
    R r = c.request;
    pr::subNormaliseFillRange(r);
    QVector<typQueueEntry> got;
    ASSERT_EQ(pr::intQueueFillEntries(r, &got), 0) << g_strErrText.toStdString();
    QStringList out;
    for (const typQueueEntry &e : got) out << e.strText + "|" + e.strCallNo;
    EXPECT_EQ(out, c.want);
  }
  R padded = cards;
  pr::subNormaliseFillRange(padded);
  EXPECT_EQ(padded.strFrom + "-" + padded.strTo, "0000000001-0000000020");
  R unequal = lower;
  unequal.strTo = "AB0021";
  pr::subNormaliseFillRange(unequal);
  DbStatement st;
  // AB001 has five characters and AB0021 six. Building the statement only reports this; the
  // message comes from intQueueFillEntries, which returns 1. The single text below also shows that
  // no earlier case raised a message.
  EXPECT_EQ(pr::queueFillStatement(unequal, &st), pr::QueueFillCheck::UnequalLength);
  QVector<typQueueEntry> none;
  EXPECT_EQ(pr::intQueueFillEntries(unequal, &none), 1);
  EXPECT_EQ(shown(), QStringList{QString::fromUtf8("财产条码号长度不一致")});
}

// Runs every QueueDb test once per backend, so the expected order and matching must hold on both.
INSTANTIATE_TEST_SUITE_P(Backends, QueueDb, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);
