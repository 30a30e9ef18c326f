// The book search against a catalogue on SQLite and PostgreSQL: the hits of
// each kind of condition, the value list, the refusals and mended faults,
// and the indexes that serve prefix conditions.

#include "search/core/bookseek.h"

#include "searchfixture.h"

#include "common/errorreport.h"
#include "marc/hitlist.h"
#include "marc/marckeys.h"
#include "platform/gbk.h"
#include "suitedb/creation.h"
#include "suitedb/session.h"
#include "support/testenv.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace orvelt::search;
using namespace searchtest;

namespace {

// The values go into SeekIndexRow in this order, so the four must keep pace with its members. In
// the cases below oper 0 asks for a prefix, 1 for the text anywhere, 2 for an exact match and 4
// for at most.
SeekIndexRow row(const QString &code, int oper, const QString &text,
                 const QString &typeValue = QString()) {
  return {code, oper, text, typeValue};
}

// The int of each pair is the slot in c.rows, not a running number, so a case can leave gaps:
// slots 0 and 3 filled leave 1 and 2 at their defaults. It must be a valid index, since nothing
// here checks it.
BookSeekConditions byRows(int kind, std::initializer_list<std::pair<int, SeekIndexRow>> rows) {
  BookSeekConditions c;
  c.kind = kind;
  for (const auto &[n, r] : rows) c.rows[size_t(n)] = r;
  return c;
}

// tab = 1 makes the search read the batch range; byRows leaves tab at its default, and this leaves
// the rows and kind at theirs.
BookSeekConditions byBatch(const SeekBatchRange &b) {
  BookSeekConditions c;
  c.tab = 1;
  c.batch = b;
  return c;
}

// The dialog's search: a value file lives in the transaction around it.
short seek(const BookSeekConditions &c) {
  // The name is trimmed first, so one of blanks alone counts as no file and opens no transaction.
  // The results of begin and commit are not looked at: a begin that fails has to show through
  // intBookSeek, whose result is what the caller gets, and after its rollback the commit still
  // follows.
  const bool file = !c.batch.file.trimmed().isEmpty();
  if (file) LIB_DB_BeginTrans();
  const short r = intBookSeek(c);
  if (file) LIB_DB_CommitTrans();
  return r;
}

// One string per message asked since the last clear(), as type, colon, text, for example
// "E:请输入检索条件！". Comparing the whole list checks the number of messages along with their wording.
QStringList messages() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked)
    out << QString(a.request.type) + u':' + a.request.text;
  return out;
}

// Every test runs against a database, catalogue and temporary directory of its own, but the
// prompter and the result list are global and would carry over, so SetUp resets both.
class BookSeek : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d.ready());
    cat.fill(d);
    // A fatal gtest assertion leaves only the function it stands in, so a failure while the
    // catalogue is filled would not stop SetUp by itself.
    ASSERT_FALSE(HasFailure());
    ScriptedPrompter::instance().clear();
    g_varResultList = typSelectResult();
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }

  // Writes the bytes as given, so encoding and line ends are the test's choice. The QFile closes
  // when the function returns, before a search opens the path.
  QString file(const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Ends each line with CR LF, the last one too: {"A001"} becomes "A001" and one line end, with no
  // empty line after it.
  QString gbkFile(const QString &name, const QStringList &lines) {
    return file(name, gbk::encode(lines.join("\r\n")) + "\r\n");
  }
  // Counts what is left in cont_tmp, the table the value list is filled into; once a file search's
  // transaction has ended it must be 0.
  qint64 valueListRows() { return d.count("SELECT count(*) FROM cont_tmp"); }

  // gtest sets the parameter before it constructs the fixture, so GetParam() may already be used
  // in a member initializer.
  SearchDatabase d{GetParam()};
  Catalogue cat;
  QTemporaryDir dir;
};

TEST_P(BookSeek, EachKindOfConditionFindsItsRecords) {
  SeekBatchRange batchInLocation;
  batchInLocation.batch = "B1";
  batchInLocation.location = LocationChoice::One;
  batchInLocation.locationCode = "01002";
  SeekBatchRange workspace;
  workspace.batch = u8("我的工作区");
  workspace.batchKind = 1;
  SeekBatchRange locations;
  locations.location = LocationChoice::Several;
  locations.locationCodes = {"01001", "01003"};
  // This local hides searchtest::numbers, which is why the expected sets below name the namespace
  // in full.
  SeekBatchRange numbers;
  // Typed without leading zeros, while the stored numbers have ten digits, such as 0000000123. The
  // range must still take in 123 and 124 and leave out 500.
  numbers.begin = "123";
  numbers.end = "456";
  SeekBatchRange accessions;
  accessions.rangeKind = 1;
  // The lower-case bound is deliberate: a001 must work as A001, or the range would miss the
  // upper-case accession numbers.
  accessions.begin = "a001";
  accessions.end = "A099";
  SeekBatchRange barcodes;
  barcodes.rangeKind = 2;
  // Equal bounds must still find the one barcode, so both ends of a range are inclusive.
  barcodes.begin = "B0099";
  barcodes.end = "B0099";

  struct Case {
    const char *name;
    BookSeekConditions c;
    QSet<QString> want;
  };
  const QSet<QString> none;
  // Each set is the exact result, so a record too many fails as well as one too few. The ISBN rows
  // go together: 7101000010 as a prefix reaches record 124 through its 13-digit form, but as an
  // exact value it finds nothing. "A\\B" is A, one backslash, B; it must match literally, while _
  // and % in a typed text keep their LIKE meaning.
  const Case cases[] = {
      {"title prefix", byRows(0, {{0, row("02", 0, u8("中国"))}}),
       searchtest::numbers({123, 124, 501})},
      {"title plus author anywhere",
       byRows(0, {{0, row("02", 0, u8("中国"))}, {1, row("03", 1, u8("张"))}}),
       searchtest::numbers({123})},
      {"rows 0 and 3 only", byRows(0, {{0, row("02", 0, u8("中国"))}, {3, row("03", 0, u8("李"))}}),
       searchtest::numbers({124})},
      {"call number alone", byRows(0, {{0, row("91", 0, "i247")}}),
       searchtest::numbers({123, 124})},
      {"call number and accession number",
       byRows(0, {{0, row("91", 0, "I247")}, {1, row("92", 0, "A05")}}),
       searchtest::numbers({124})},
      {"barcode at most", byRows(0, {{2, row("93", 4, "B050")}}),
       searchtest::numbers({123, 124, 500})},
      {"ISBN-10 prefix finds its ISBN-13 record", byRows(0, {{0, row("05", 0, "7101000010")}}),
       searchtest::numbers({124})},
      {"ISBN-10 exact does not", byRows(0, {{0, row("05", 2, "7101000010")}}), none},
      {"ISBN-10 exact finds itself", byRows(0, {{0, row("05", 2, cat.isbn10)}}),
       searchtest::numbers({123})},
      {"publisher with an apostrophe", byRows(0, {{0, row("08", 0, "o'b")}}),
       searchtest::numbers({124})},
      {"a backslash matches a backslash", byRows(0, {{0, row("08", 0, "A\\B")}}),
       searchtest::numbers({500})},
      {"an underscore stays a wildcard", byRows(0, {{0, row("08", 0, "A_C")}}),
       searchtest::numbers({502, 503})},
      {"a percent sign stays a wildcard", byRows(0, {{0, row("08", 0, "A%D")}}),
       searchtest::numbers({502})},
      {"batch in one location", byBatch(batchInLocation), searchtest::numbers({124})},
      {"work space", byBatch(workspace), searchtest::numbers({500, 501})},
      {"several locations", byBatch(locations), searchtest::numbers({123, 501})},
      {"record numbers 123 to 456", byBatch(numbers), searchtest::numbers({123, 124})},
      {"accession numbers A001 to A099 of four characters", byBatch(accessions),
       searchtest::numbers({123, 124})},
      {"a barcode range of one", byBatch(barcodes), searchtest::numbers({500})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The hits are those of the last search, so after a failed one the comparison below would say
    // nothing; the statement is printed to show what ran.
    ASSERT_EQ(seek(c.c), 0) << g_strSQL.toStdString();
    EXPECT_EQ(hits(), c.want) << g_strSQL.toStdString();
    // A search that succeeds asks nothing. The list is not cleared between cases, so one stray
    // message fails the later cases too; look at the first that fails.
    EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  }
  // A call-number search needs no index table at all.
  ASSERT_EQ(seek(byRows(0, {{0, row("91", 0, "I247")}})), 0);
  // g_strSQL holds the statement of the search just run, so this must directly follow that search.
  EXPECT_FALSE(g_strSQL.contains("marc_idx"));
  // The catalogue's summary rows come with the hits.
  ASSERT_EQ(seek(byRows(0, {{0, row("02", 0, u8("中国文"))}})), 0);
  const int r = intFindInHitList("0000000123");
  // r is used as an index into g_arrHitList next, so the not-found value has to stop the test
  // here.
  ASSERT_NE(r, HitListNotFound);
  EXPECT_TRUE(g_arrHitList[r].strTitle.startsWith(u8("中国文学史")));
}

// Kind 1 searches the store records and kind 2 the authority records. 张老 finds the authority
// record under code 0203 but not under 02, where 张三 finds the same record, so the two codes must
// read different keys.
TEST_P(BookSeek, StoreAndAuthorityRecords) {
  ASSERT_EQ(seek(byRows(1, {{0, row("91", 0, u8("中华"))}})), 0);
  EXPECT_EQ(hits(), QSet<QString>{cat.store});
  ASSERT_EQ(seek(byRows(1, {{1, row("02", 1, u8("通史"))}})), 0);
  EXPECT_EQ(hits(), QSet<QString>{cat.store});
  ASSERT_EQ(seek(byRows(2, {{0, row("0203", 0, u8("张老"))}})), 0);
  EXPECT_EQ(hits(), QSet<QString>{cat.authority});
  ASSERT_EQ(seek(byRows(2, {{0, row("02", 0, u8("张老"))}})), 0);
  EXPECT_TRUE(hits().isEmpty());
  ASSERT_EQ(seek(byRows(2, {{0, row("02", 2, u8("张三"))}})), 0);
  EXPECT_EQ(hits(), QSet<QString>{cat.authority});
}

// Each case searches three times: the base alone, the addition set with the panel hidden, and the
// same with it shown. The first two must agree and the third must give the narrower set.
TEST_P(BookSeek, AdditionalConditionsNarrowOnlyWhileShown) {
  const BookSeekConditions title = byRows(0, {{0, row("02", 0, u8("中国"))}});
  const BookSeekConditions publisher = byRows(0, {{0, row("08", 0, "A")}});
  struct Case {
    const char *name;
    BookSeekConditions base;
    std::function<void(SeekAdditions &)> set;
    QSet<QString> want;
  };
  // The title base finds 123, 124 and 501, as in the test above, so every set wanted for it is a
  // true part of that. Year 2011 to 2011 must still find 502 and 503: both ends count.
  const Case cases[] = {
      {"record status", title,
       [](SeekAdditions &m) {
         m.useFlagCond = 1;
         m.useFlag = 2;
       },
       searchtest::numbers({124})},
      {"cataloguer", title, [](SeekAdditions &m) { m.worker = "0008"; },
       searchtest::numbers({124})},
      {"hand-over batch", title, [](SeekAdditions &m) { m.moveBatch = "B1"; },
       searchtest::numbers({123, 124})},
      {"accession date", title,
       [](SeekAdditions &m) {
         m.inDate = true;
         m.inFrom = QDate(2024, 1, 1);
         m.inTo = QDate(2024, 12, 31);
       },
       searchtest::numbers({123})},
      {"cataloguing date", title,
       [](SeekAdditions &m) {
         m.cataDate = true;
         m.cataFrom = QDate(2020, 1, 1);
         m.cataTo = QDate(2020, 12, 31);
       },
       searchtest::numbers({124})},
      {"MARC type", publisher, [](SeekAdditions &m) { m.marcType = 2; },
       searchtest::numbers({502})},
      {"document type", publisher, [](SeekAdditions &m) { m.docType = "02"; },
       searchtest::numbers({500})},
      {"language", publisher, [](SeekAdditions &m) { m.langCode = "eng"; },
       searchtest::numbers({500, 502})},
      {"classification scheme", title, [](SeekAdditions &m) { m.clsId = "2"; },
       searchtest::numbers({124})},
      {"publication years", publisher,
       [](SeekAdditions &m) {
         m.yearFrom = "2011";
         m.yearTo = "2011";
       },
       searchtest::numbers({502, 503})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the case table is const and the addition is written into the conditions.
    BookSeekConditions bc = c.base;
    ASSERT_EQ(seek(bc), 0);
    const QSet<QString> all = hits();
    c.set(bc.more);
    ASSERT_EQ(seek(bc), 0);
    EXPECT_EQ(hits(), all) << "ignored while the panel is hidden";
    // Only this flag changes between the second search and the third, so any difference in the
    // hits comes from it.
    bc.more.shown = true;
    ASSERT_EQ(seek(bc), 0) << g_strSQL.toStdString();
    EXPECT_EQ(hits(), c.want) << g_strSQL.toStdString();
  }
}

TEST_P(BookSeek, ValueFilesOfEachKind) {
  struct Case {
    const char *name;
    int kind;
    QByteArray bytes;
    QSet<QString> want;
  };
  // Record numbers in a file are not padded: 0000000123 is found and 500 is not, unlike the typed
  // range 123 to 456. The accession case mixes blanks, lower case, bare LF, an empty line and a
  // last line without an end, and must yield just A050 and A100.
  const Case cases[] = {
      {"record numbers as written", 0, "0000000123\r\n500\r\n", searchtest::numbers({123})},
      {"accession numbers, trimmed and upper-cased", 1, " a050 \n\nA100",
       searchtest::numbers({124, 501})},
      {"barcodes", 2, "B0099\r\n", searchtest::numbers({500})},
      {"a 10-digit ISBN finds the 13-digit record", 3, "7101000010\r\n",
       searchtest::numbers({124})},
      {"call numbers", 4, "K928/3\r\nI247.5/2", searchtest::numbers({124, 500})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SeekBatchRange b;
    // The blanks around the path must be trimmed before the file is opened.
    b.file = " " + file(QString::number(c.kind) + ".txt", c.bytes) + " ";
    b.fileKind = c.kind;
    ASSERT_EQ(seek(byBatch(b)), 0) << g_strSQL.toStdString();
    EXPECT_EQ(hits(), c.want);
    // seek() has committed by now, and the commit is what empties the list.
    EXPECT_EQ(valueListRows(), 0);
  }
}

// Had the row A001 outlived the first search, the second would find 123 as well as 124.
TEST_P(BookSeek, AValueFileSearchNeverFindsThePreviousFilesValues) {
  SeekBatchRange b;
  b.fileKind = 1;
  b.file = gbkFile("first.txt", {"A001"});
  ASSERT_EQ(seek(byBatch(b)), 0);
  EXPECT_EQ(hits(), searchtest::numbers({123}));
  b.file = gbkFile("second.txt", {"A050"});
  ASSERT_EQ(seek(byBatch(b)), 0);
  EXPECT_EQ(hits(), searchtest::numbers({124}));
}

TEST_P(BookSeek, TheValueListBelongsToTheTransactionAndTheConnection) {
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  ASSERT_EQ(intFillValueList({"A", "B", "C"}), 0);
  // Read on the filling connection inside the transaction, this shows the rows exist, so the zero
  // seen by the other connection below means something.
  EXPECT_EQ(valueListRows(), 3);
  // Another workstation's connection sees none of them.
  orvelt::db::Error e;
  auto other = orvelt::db::Connection::open(d.db.dsn(), {}, {}, &e);
  ASSERT_TRUE(other) << e.text.toStdString();
  ASSERT_TRUE(orvelt::suitedb::prepareSession(*other));
  orvelt::db::Rows rows;
  ASSERT_TRUE(other->query("SELECT count(*) FROM cont_tmp", rows));
  EXPECT_EQ(rows.rows[0][0].toInt(), 0);
  ASSERT_EQ(LIB_DB_CommitTrans(), 0);
  EXPECT_EQ(valueListRows(), 0) << "gone at commit";

  // The same again with a rollback, since a failed search ends its transaction that way.
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  ASSERT_EQ(intFillValueList({"A"}), 0);
  ASSERT_EQ(LIB_DB_Rollback(), 0);
  EXPECT_EQ(valueListRows(), 0) << "gone at rollback";

  // 600 values go in chunks; all of them arrive.
  QStringList many;
  for (int i = 0; i < 600; ++i) many << QString::number(i);
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  ASSERT_EQ(intFillValueList(many), 0);
  // DISTINCT matters: a chunk sent twice in place of another would still give 600 rows, but not
  // 600 different values.
  EXPECT_EQ(d.count("SELECT count(DISTINCT text) FROM cont_tmp"), 600);
  ASSERT_EQ(LIB_DB_CommitTrans(), 0);
}

// While another workstation holds the write lock the list cannot have its
// transaction: the search says so and leaves no rows for the next one.
TEST_P(BookSeek, AValueFileSearchThatCannotBeginIsReportedAndLeavesNoRows) {
  if (GetParam() != Backend::SQLite) GTEST_SKIP() << "the write lock is SQLite's";
  orvelt::db::Error e;
  auto other = orvelt::db::Connection::open(d.db.dsn(), {}, {}, &e);
  ASSERT_TRUE(other) << e.text.toStdString();
  // Shortens the wait for the lock to 100 ms, so that the search gives up soon while the other
  // connection keeps it.
  ASSERT_EQ(LIB_DB_Execute("PRAGMA busy_timeout=100"), 0);
  ASSERT_TRUE(other->begin());
  SeekBatchRange b;
  b.fileKind = 1;
  b.file = gbkFile("first.txt", {"A001"});
  // Begin fails inside seek() and its result is dropped there, so intBookSeek itself has to notice
  // that it has no transaction and return -1.
  EXPECT_EQ(seek(byBatch(b)), -1);
  EXPECT_TRUE(noResult());
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1) << messages().join("\n").toStdString();
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.icon, orvelt::PromptIcon::Error);
  EXPECT_EQ(valueListRows(), 0);
  // Frees the write lock so that the next search can begin. That one must find 124 alone; a
  // leftover A001 would bring 123 with it.
  ASSERT_TRUE(other->rollback());
  ScriptedPrompter::instance().clear();
  b.file = gbkFile("second.txt", {"A050"});
  ASSERT_EQ(seek(byBatch(b)), 0);
  EXPECT_EQ(hits(), searchtest::numbers({124}));
}

TEST_P(BookSeek, AFailedValueListIsReportedRolledBackAndNothingRuns) {
  // The fault fires for the value BAD alone, so other inserts into cont_tmp go through. PostgreSQL
  // needs the function first, because the trigger names it.
  if (GetParam() == Backend::SQLite) {
    d.exec(
        "CREATE TEMP TRIGGER fault BEFORE INSERT ON cont_tmp WHEN NEW.text = 'BAD' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  } else {
    d.exec(
        "CREATE FUNCTION fault_fn() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION 'injected'; END$$");
    d.exec(
        "CREATE TRIGGER fault BEFORE INSERT ON cont_tmp FOR EACH ROW WHEN (NEW.text = 'BAD') "
        "EXECUTE FUNCTION fault_fn()");
  }
  // A good search first: without earlier hits, the later check that there are none would prove
  // nothing.
  ASSERT_EQ(seek(byRows(0, {{0, row("02", 0, u8("中国"))}})), 0);
  ASSERT_FALSE(noResult());
  // The first chunk goes in before the bad line fails the second.
  QStringList lines;
  for (int i = 0; i < 300; ++i) lines << "A001";
  lines << "BAD";
  SeekBatchRange b;
  b.fileKind = 1;
  b.file = gbkFile("bad.txt", lines);
  // Begun by hand instead of through seek(), so that the state can be looked at between the search
  // and the commit. intBookSeek must have rolled back by itself; the commit afterwards is the
  // caller's usual one and must bring no rows back.
  LIB_DB_BeginTrans();
  EXPECT_EQ(intBookSeek(byBatch(b)), -1);
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  LIB_DB_CommitTrans();
  EXPECT_TRUE(noResult());
  EXPECT_EQ(valueListRows(), 0);
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1) << messages().join("\n").toStdString();
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.icon, orvelt::PromptIcon::Error);
}

TEST_P(BookSeek, RefusalsShowTheirMessageAndRunNothing) {
  // The list of location codes stays empty, which is the refusal under test.
  SeekBatchRange several;
  several.location = LocationChoice::Several;
  SeekBatchRange nulRange;
  // The NUL is added as a QChar because one inside a plain literal would end the string there.
  nulRange.begin = QString("1") + QChar(0);
  nulRange.end = "9";
  struct Case {
    const char *name;
    BookSeekConditions c;
    const char *message;
  };
  // Several cases hold text yet come down to no condition: "the of" loses both words as stop
  // words, the store search takes nothing from accession and barcode rows, and the authority
  // search nothing from a barcode row. All of these must give the same message as blank rows.
  const Case cases[] = {
      {"all rows blank", byRows(0, {{0, row("02", 0, "  ")}, {1, row("03", 1, "")}}),
       "E:请输入检索条件！"},
      {"a title of stop words only", byRows(0, {{0, row("02", 0, "the of")}}),
       "E:请输入检索条件！"},
      {"store with accession and barcode rows only",
       byRows(1, {{0, row("92", 0, "A001")}, {1, row("93", 0, "B001")}}), "E:请输入检索条件！"},
      {"authority with a barcode row only", byRows(2, {{0, row("93", 0, "B001")}}),
       "E:请输入检索条件！"},
      {"several locations without a list", byBatch(several), "I:请选择馆藏地"},
      {"a NUL in a value", byRows(0, {{0, row("02", 0, QString("ab") + QChar(0) + "x")}}),
       "E:检索内容含有空字符（NUL），不能检索。"},
      {"a NUL in a range", byBatch(nulRange), "E:检索内容含有空字符（NUL），不能检索。"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    // The order counts: this search leaves hits for the refusal to clear, and the statement is
    // emptied only after it, so any text found there later comes from the refused search.
    ASSERT_EQ(seek(byRows(0, {{0, row("02", 0, u8("中国"))}})), 0);
    g_strSQL.clear();
    EXPECT_EQ(seek(c.c), -1);
    EXPECT_TRUE(noResult()) << "the earlier hits are gone";
    EXPECT_TRUE(g_strSQL.isEmpty()) << "nothing ran";
    EXPECT_EQ(messages(), QStringList{u8(c.message)});
  }
}

TEST_P(BookSeek, AnUnreadableValueFileIsNamedAndLeavesNoHits) {
  ASSERT_EQ(seek(byRows(0, {{0, row("02", 0, u8("中国"))}})), 0);
  ASSERT_FALSE(hits().isEmpty());
  SeekBatchRange b;
  b.fileKind = 1;
  // Two ways to fail: a path that does not exist, and a directory, which exists but cannot be read
  // as a file.
  for (const QString &path : {dir.filePath("missing.txt"), dir.path()}) {
    ScriptedPrompter::instance().clear();
    b.file = path;
    EXPECT_EQ(seek(byBatch(b)), -1);
    EXPECT_TRUE(noResult());
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.icon, orvelt::PromptIcon::Error);
    EXPECT_TRUE(ScriptedPrompter::instance().asked[0].request.text.contains(path));
  }
}

// SQLite without statistics reads the second alias's key range for every
// row of the first, and with figures of its own it may skip through the
// record-number index; the figures made with the database avoid both.
TEST(BookSeekPlan, TwoRowsJoinTheSecondByRecordNumberOnSqlite) {
  SearchDatabase d(Backend::SQLite);
  ASSERT_TRUE(d.ready());
  // Each kind has index tables of its own, so the plan is checked for all three.
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    const BookSeekConditions c =
        byRows(kind, {{0, row("02", 0, u8("中国"))}, {1, row("03", 0, u8("张"))}});
    const QString sql = buildBookSeekStatement(c, SqlLiteralStyle::current()).sql;
    orvelt::db::Rows rows;
    // No blank is needed after PLAN, because the built statement starts with one.
    ASSERT_TRUE(LIB_DB_Connection()->query("EXPLAIN QUERY PLAN" + sql, rows));
    QStringList plan;
    // SQLite puts the readable description of a step in the last column.
    for (const auto &r : rows.rows) plan << r.last().toString();
    const QString p = plan.join("\n");
    // Exactly one alias may be read by key range. A count of 2 would mean the second range is read
    // again for every row of the first.
    EXPECT_EQ(p.count("_cont_idx (marc_idx_grp=? AND marc_idx_cont>? AND marc_idx_cont<?)"), 1)
        << p.toStdString();
    // Either alias may be the inner one, and the name of the record-number column differs with the
    // kind, hence idx[01] and \w+rec_no.
    EXPECT_TRUE(
        p.contains(QRegularExpression("idx[01] USING COVERING INDEX sqlite_autoindex_\\w+_idx_1 "
                                      "\\(\\w+rec_no=\\? AND marc_idx_grp=\\?\\)")))
        << p.toStdString();
  }
  // A search anywhere in the keys reads the key index of its group alone.
  {
    // The pattern for oper 1 starts with %, which gives no lower or upper bound on the key, so the
    // group is all the index can narrow by.
    const BookSeekConditions any = byRows(0, {{0, row("03", 1, u8("张"))}});
    orvelt::db::Rows rows;
    ASSERT_TRUE(LIB_DB_Connection()->query(
        "EXPLAIN QUERY PLAN" + buildBookSeekStatement(any, SqlLiteralStyle::current()).sql, rows));
    QStringList plan;
    for (const auto &r : rows.rows) plan << r.last().toString();
    EXPECT_TRUE(plan.join("\n").contains("COVERING INDEX marc_idx_cont_idx (marc_idx_grp=?)"))
        << plan.join("\n").toStdString();
  }
  // The pseudo tables too: a call-number row joined to a title row reads
  // one of them by its range and the other by record number.
  const BookSeekConditions c = byRows(0, {{0, row("02", 0, u8("中国"))}, {1, row("91", 0, "I")}});
  orvelt::db::Rows rows;
  ASSERT_TRUE(LIB_DB_Connection()->query(
      "EXPLAIN QUERY PLAN" + buildBookSeekStatement(c, SqlLiteralStyle::current()).sql, rows));
  QStringList plan;
  for (const auto &r : rows.rows) plan << r.last().toString();
  const QString p = plan.join("\n");
  // A range shows in the plan as ">? AND ... <?", so one match means one table is read by range;
  // the next check has the other reached by record number.
  EXPECT_EQ(p.count(">? AND"), 1) << p.toStdString();
  EXPECT_TRUE(p.contains("(marc_rec_no=?)") || p.contains("(marc_rec_no=? AND")) << p.toStdString();
}

TEST_P(BookSeek, TheKeyIndexServesPrefixConditions) {
  const BookSeekConditions title = byRows(0, {{0, row("02", 0, u8("中国"))}});
  const QString sql = buildBookSeekStatement(title, SqlLiteralStyle::current()).sql;
  orvelt::db::Rows rows;
  QStringList plan;
  if (GetParam() == Backend::SQLite) {
    ASSERT_TRUE(LIB_DB_Connection()->query("EXPLAIN QUERY PLAN" + sql, rows));
    for (const auto &r : rows.rows) plan << r.last().toString();
    EXPECT_TRUE(plan.join("\n").contains(
        "marc_idx_cont_idx (marc_idx_grp=? AND marc_idx_cont>? AND marc_idx_cont<?)"))
        << plan.join("\n").toStdString();
  } else {
    // On a small table the planner prefers a sequential scan whatever indexes exist. Switched off,
    // the plan shows whether an index can serve the condition at all.
    d.exec("SET enable_seqscan = off");
    ASSERT_TRUE(LIB_DB_Connection()->query("EXPLAIN" + sql, rows));
    for (const auto &r : rows.rows) plan << r[0].toString();
    d.exec("RESET enable_seqscan");
    const QString p = plan.join("\n");
    // The lower bound may appear as >= or as ~>=~, depending on whether an ordinary or a pattern
    // index is used; both are accepted here.
    EXPECT_TRUE(p.contains(QRegularExpression(
        R"(Index Cond: .*marc_idx_grp.* AND \(+marc_idx_cont\)?(::text)? (>=|~>=~))")))
        << p.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, BookSeek, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// The Part's worked examples, on a database that stores GBK.
class BookSeekGbk : public testing::TestWithParam<Backend> {
 protected:
  // The false makes the database a non-Unicode one, which the test confirms through g_blnUnicodeDb
  // before it compares any text.
  SearchDatabase d{GetParam(), false};
};

TEST_P(BookSeekGbk, WorkedExamplesRenderExactly) {
  ASSERT_TRUE(d.ready());
  ASSERT_FALSE(g_blnUnicodeDb);
  const SqlLiteralStyle style = SqlLiteralStyle::current();
  BookSeekConditions one = byRows(0, {{0, row("02", 0, u8("中国"))}});
  BookSeekConditions two = one;
  two.rows[1] = row("03", 1, u8("张"));
  SeekBatchRange b;
  b.batch = "B1";
  b.location = LocationChoice::One;
  b.locationCode = "L";
  const BookSeekConditions three = byBatch(b);
  // The texts are compared character by character, doubled and outer blanks included. With two
  // rows the last alias, idx1, is selected and the join comes at the end; batch and location each
  // get an alias of indi_acct, joined by record number.
  const std::pair<const BookSeekConditions *, const char *> cases[] = {
      {&one,
       " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '02' "
       "AND  idx0.marc_idx_cont Like '中国%') "},
      {&two,
       " SELECT DISTINCT idx1.marc_rec_no FROM  marc_idx idx0, marc_idx idx1 WHERE "
       "(idx0.marc_idx_grp = '02' AND  idx0.marc_idx_cont Like '中国%') AND (idx1.marc_idx_grp = "
       "'03' AND  idx1.marc_idx_cont Like '%张%') AND idx0.marc_rec_no = idx1.marc_rec_no "},
      {&three,
       " SELECT DISTINCT idx0.marc_rec_no FROM indi_acct idx0,indi_acct idx1 WHERE  "
       "idx0.move_batch='B1' AND  idx1.dis_location='L' AND  idx0.marc_rec_no=idx1.marc_rec_no "},
  };
  for (const auto &[c, sql] : cases) {
    EXPECT_EQ(buildBookSeekStatement(*c, style).sql, u8(sql));
    // No catalogue is filled here, so 0 means that the statement ran, not that it found something.
    EXPECT_EQ(intBookSeek(*c), 0);
    EXPECT_EQ(g_strSQL, u8(sql));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, BookSeekGbk,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// Keys are prepared as the stored keys were.
TEST(BookSeekKey, PreparedInOrder) {
  SearchDatabase d(Backend::SQLite);
  ASSERT_TRUE(d.ready());
  const QString zhong = u8("中");
  struct Case {
    const char *name;
    QString text, code, key;
  };
  // Lengths count GBK bytes, two for 中: 31 of them make 62 and are cut to 30, which is 60. 59
  // letters and one 中 make 61; a cut at 60 would split the character, so it goes entirely and 59
  // letters remain. Code 02 drops stop words, and code 91 keeps the blanks that 08 removes.
  const Case cases[] = {
      {"upper-cased and trimmed", "  abc d ", "08", "ABC D"},
      {"stop words of a normalised group", " the history of china ", "02", "HISTORY CHINA"},
      {"nothing but stop words", "The", "02", ""},
      {"blanks next to double-byte characters dropped", u8("中 国 abc"), "08", u8("中国ABC")},
      {"but not for the 9x paths", u8("中 国 abc"), "91", u8("中 国 ABC")},
      {"cut to 60 bytes", zhong.repeated(31), "08", zhong.repeated(30)},
      {"never through a double-byte character", QString(59, u'a') + zhong, "08", QString(59, u'A')},
      {"blanks only", "   ", "02", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(strBookSeekKey(c.text, c.code), c.key) << c.name;
}

TEST(ValueFile, ByteOrderMarkMeansUtf8AndIsbnsGetTheirOtherForm) {
  QTemporaryDir dir;
  // f closes as the lambda returns, so the bytes are on disk before readValueFile opens the path.
  auto write = [&](const char *name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return dir.filePath(name);
  };
  // Reused for every file: each read must replace the contents, or the second comparison would see
  // two values.
  QStringList values;
  ASSERT_TRUE(readValueFile(write("u.txt", "\xEF\xBB\xBF" + u8("中a1\r\n").toUtf8()), 1, &values));
  EXPECT_EQ(values, QStringList{u8("中A1")});
  ASSERT_TRUE(readValueFile(write("g.txt", gbk::encode(u8("中a1\r\n"))), 1, &values));
  EXPECT_EQ(values, QStringList{u8("中A1")});
  // Each ISBN is followed by its other form, so two lines give four values: 7101000010 and its
  // 13-digit form, then 9787101000012 and the 10-digit one, made of 710100001 and its check digit.
  // The empty line gives none.
  ASSERT_TRUE(readValueFile(write("i.txt", "7101000010\n9787101000012\n\n"), kFileIsbn, &values));
  EXPECT_EQ(values, (QStringList{"7101000010", isbn13Of("7101000010"), "9787101000012",
                                 "710100001" + strIsbnCheckDigit("710100001")}));
  EXPECT_FALSE(readValueFile(dir.filePath("none.txt"), 1, &values));
}

// A PostgreSQL database made under another collation than C still serves
// prefix conditions from an index.
TEST(BookSeekCollation, PatternIndexesServePrefixConditions) {
  orvelt::db::Error e;
  auto admin = orvelt::db::Connection::open(orvelt::test::postgresConnInfo(), {}, {}, &e);
  ASSERT_TRUE(admin) << e.text.toStdString();
  // The process id keeps runs at the same time on one server apart; the DROP below removes what an
  // earlier process with that id may have left.
  const QString name =
      QStringLiteral("orvelt_collation_%1").arg(QCoreApplication::applicationPid());
  admin->execute("DROP DATABASE IF EXISTS " + name);
  // PostgreSQL accepts a locale other than the template's only when copying from template0.
  ASSERT_TRUE(admin->execute("CREATE DATABASE " + name +
                             " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.utf8' LC_CTYPE "
                             "'C.utf8'"))
      << admin->lastError().text.toStdString();
  {
    // This connection lives in a block of its own, because PostgreSQL refuses to drop a database
    // while a session is still connected to it.
    auto c = orvelt::db::Connection::open(orvelt::test::postgresConnInfo() + " dbname=" + name, {},
                                          {}, &e);
    ASSERT_TRUE(c) << e.text.toStdString();
    ASSERT_TRUE(orvelt::suitedb::createDatabase(*c, true, &e)) << e.text.toStdString();
    // Enough keys of one group that reading the whole group costs more.
    for (const char *sql :
         {"INSERT INTO marc(marc_rec_no) SELECT lpad(g::text,10,'0') FROM "
          "generate_series(1,2000) g",
          "INSERT INTO asord_marc(asord_marc_rec_no) SELECT lpad(g::text,10,'0') FROM "
          "generate_series(1,2000) g",
          "INSERT INTO au_marc(au_marc_rec_no) SELECT lpad(g::text,10,'0') FROM "
          "generate_series(1,2000) g",
          "INSERT INTO marc_idx SELECT lpad(g::text,10,'0'),'02','200a','K'||g FROM "
          "generate_series(1,2000) g",
          "INSERT INTO asord_marc_idx SELECT lpad(g::text,10,'0'),'02','200a','K'||g FROM "
          "generate_series(1,2000) g",
          "INSERT INTO au_marc_idx SELECT lpad(g::text,10,'0'),'02','200a','K'||g FROM "
          "generate_series(1,2000) g",
          "INSERT INTO indi_acct(marc_rec_no,prop_no,bar_code) SELECT lpad(g::text,10,'0'),"
          "'P'||g,'B'||g FROM generate_series(1,2000) g",
          "INSERT INTO call_no_lst(call_no,marc_rec_no) SELECT 'I'||g,lpad(g::text,10,'0') "
          "FROM generate_series(1,2000) g",
          "ANALYZE", "SET enable_seqscan = off"})
      ASSERT_TRUE(c->execute(sql)) << sql << c->lastError().text.toStdString();
    // Each pattern picks a small part of its table: K19% fits K19, K190 to K199 and K1900 to
    // K1999, 111 keys of 2000.
    const QString prefix[] = {
        "SELECT marc_rec_no FROM marc_idx WHERE marc_idx_grp = '02' AND marc_idx_cont LIKE "
        "'K19%'",
        "SELECT asord_marc_rec_no FROM asord_marc_idx WHERE marc_idx_grp = '02' AND "
        "marc_idx_cont LIKE 'K19%'",
        "SELECT au_marc_rec_no FROM au_marc_idx WHERE marc_idx_grp = '02' AND marc_idx_cont "
        "LIKE 'K19%'",
        "SELECT marc_rec_no FROM indi_acct WHERE prop_no LIKE 'P19%'",
        "SELECT marc_rec_no FROM indi_acct WHERE bar_code LIKE 'B19%'",
        "SELECT marc_rec_no FROM call_no_lst WHERE call_no LIKE 'I19%'",
    };
    for (const QString &sql : prefix) {
      orvelt::db::Rows rows;
      ASSERT_TRUE(c->query("EXPLAIN " + sql, rows)) << c->lastError().text.toStdString();
      QStringList plan;
      for (const auto &r : rows.rows) plan << r[0].toString();
      // ~>=~ compares byte by byte and belongs to the pattern operator classes. Under a collation
      // other than C an ordinary text index cannot serve a LIKE prefix, so this operator in the
      // plan shows that the pattern index was used.
      EXPECT_TRUE(plan.join("\n").contains("~>=~")) << sql.toStdString() << "\n"
                                                    << plan.join("\n").toStdString();
    }
  }
  EXPECT_TRUE(admin->execute("DROP DATABASE " + name)) << admin->lastError().text.toStdString();
}

}  // namespace
