// The order import without windows on both backends: rows to pool records
// with their catalogue ties and order rows, the order-row rules, failed
// rows with their log line and question, cancel and a lost connection.

#include "acqfixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include "acquisition/core/orderimport.h"
#include "common/textlog.h"
#include "marc/marccodec.h"
#include "marc/marcload.h"
#include "platform/gbk.h"
#include "support/faultvfs.h"
#include "support/pgproxy.h"

using namespace acqtest;

namespace {

QString fieldText(const typMarcRecord &r, const QString &tag) {
  for (const auto &row : orvelt::marc::marcRowsFromRecord(r))
    if (row.strTag == tag) return row.strInd + row.strData;
  return QStringLiteral("<none>");
}

// Builds the text a subfield has inside a field: the MARC delimiter 0x1F, the code, then the
// value. sub("a", "K2") is 0x1F followed by "aK2". Nothing closes the value, so a contains check
// also passes when the stored subfield goes on beyond it.
QString sub(const char *code, const QString &value) {
  return QString(QChar(0x1F)) + QLatin1String(code) + value;
}

// The catalogue's columns: ISBN, title, author, price, order number,
// publication year, class, currency.
const QList<FRow> kCnRows = {{"ISBN", "010a"}, {u8("题名"), "200a"},   {u8("作者"), "200f"},
                             {u8("价格"), "010d"}, {u8("订购号"), "092b"}, {u8("出版年"), "210d"},
                             {u8("分类号"), "690a"}, {u8("币种"), ""}};
// The cells of a source row follow this order, while the format finds its columns by these names,
// so a name changed here must change in kCnRows too. 币种 has no MARC target there, yet its cell is
// still expected as the order row's currency.
const QStringList kCnColumns = {"ISBN", u8("题名"), u8("作者"), u8("价格"),
                                u8("订购号"), u8("出版年"), u8("分类号"), u8("币种")};

// The fixture for the import run without windows, once per backend. Tests fill answers before
// calling run() and read questions afterwards; both live as long as one test, so several runs in
// one test add to the same list unless it is cleared.
class OrderImport : public AcqDb {
 protected:
  // Runs the import with fixed parameters that the tests can partly replace. The end date is no
  // calendar day and the remark holds an apostrophe: both must come back from asord_cata
  // unchanged, which shows that the date is carried as text and that the quote does not break the
  // SQL.
  acq::OrderImportResult run(const acq::ImportFormat &f, orvelt::tablefiles::Recordset &src,
                             const QString &cata = "AB24", bool unique = false,
                             acq::OrderImportCallbacks cb = {}) {
    acq::OrderImportParams p;
    p.publCode = "V1";
    p.asordCata = cata;
    p.endDate = "2024-02-31";
    p.remark = u8("春季'目录");
    p.docTypeCode = "01";
    p.uniqueAsordNo = unique;
    p.fileNameShown = "/tmp/order.xlsx";
    // A hook the caller set is kept. Otherwise the question is recorded and the next prepared
    // answer is taken; with no answer left the reply is true, so by default a run goes on past a
    // failed row.
    if (!cb.askContinue) cb.askContinue = [this](const QString &q) {
      questions << q;
      return answers.isEmpty() ? true : answers.takeFirst();
    };
    return acq::intTransMacrAndFixed(f, src, p, cb);
  }
  // Reads a catalogue's order rows as text, sorted by record number, which gives the order the
  // rows were imported in. The price is multiplied by 100 and cast so that both backends print it
  // alike: 25.80 reads 2580. Null reads "~". The name goes into the SQL as it stands, so it must
  // hold no quote and must be in its stored upper case.
  QStringList orderRows(const QString &cata = "AB24") {
    return column("SELECT asord_no, pub_date, CAST(price * 100 AS INTEGER), money_code, cls_no FROM asord_cata_detl "
                  "WHERE asord_cata_no = '" + cata + "' ORDER BY asord_marc_rec_no");
  }
  QStringList questions;
  QList<bool> answers;
};

// Follows a whole run from the rows to the catalogue header, the log entry, the workload, the pool
// records and their index. One row without values sits among them to show what an import makes of
// nothing.
TEST_P(OrderImport, AHundredAndFiftyRowsBecomeRecordsTiedToTheirCatalogue) {
  const acq::ImportFormat f = storeFormat("V1", "XL", kCnRows);
  QList<QStringList> rows;
  for (int i = 1; i <= 150; ++i)
    rows << QStringList{QStringLiteral("978-7-%1").arg(i), u8("藏书楼史第%1卷").arg(i),
                        u8("张明"), u8("人民币25.80元"), "~", "2024", "K2", "USD"};
  // Index 6 is the seventh row, the one numbered AB24-007 below. It still counts as imported: its
  // currency falls back to CNY and its record holds field 100 alone.
  rows[6] = QStringList{"~", "~", "~", "~", "~", "~", "~", "~"};  // all Null
  auto src = source(kCnColumns, rows);
  const auto res = run(f, src);
  EXPECT_EQ(res.outcome, acq::OrderImportResult::Outcome::Done);
  EXPECT_EQ(res.imported, 150);
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(askedTexts(), QStringList{u8("成功转入150条征订记录")});
  EXPECT_EQ(column("SELECT asord_cata_no, publ_code, end_date, remark, cata_flag, resp_wkr FROM "
                   "asord_cata"),
            QStringList{u8("AB24|V1|2024-02-31|春季'目录|0|0007")});
  EXPECT_EQ(column("SELECT data2 FROM log_detl WHERE log_type = '10004'"), QStringList{"AB24"});
  // The workload is one unit per imported row and is written for a run that finishes; a run
  // stopped by the user leaves none, as a later test checks.
  EXPECT_EQ(count("SELECT sum(kind) FROM wkr_job_qty WHERE job_type = '104'"), 150);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE asord_cata_no = 'AB24' AND input_flag "
                  "= '1'"),
            150);
  const QStringList detl = orderRows();
  ASSERT_EQ(detl.size(), 150);
  // The order number cell is Null, so the number is made from the catalogue and a serial. With 150
  // rows the serial has three digits: AB24-001. The price is picked out of 人民币25.80元, and the
  // currency comes from the USD cell, not from the words around the price.
  EXPECT_EQ(detl[0], "AB24-001|2024|2580|USD|K2");
  EXPECT_EQ(detl[6], "AB24-007|~|~|CNY|~");
  const QStringList nos = column("SELECT asord_marc_rec_no FROM asord_cata_detl ORDER BY "
                                 "asord_marc_rec_no");
  // The first row, the one without values and the last row stand for the rest.
  for (int i : {0, 6, 149}) {
    EXPECT_EQ(nos[i].size(), 10);
    // Starts at a value that is not success, so a load that does not set it cannot pass for 0.
    int loaded = -1;
    const typMarcRecord back = GetAsordMarcFromDB(nos[i], &loaded);
    ASSERT_EQ(loaded, 0) << i;
    EXPECT_EQ(back.strDocType, "01");
    if (i == 6) {
      const auto fields = orvelt::marc::marcRowsFromRecord(back);
      QStringList tags;
      for (const auto &r : fields) tags << r.strTag;
      EXPECT_EQ(tags, QStringList{"100"}) << tags.join(u',').toStdString();
      continue;
    }
    EXPECT_TRUE(fieldText(back, "200").contains(sub("a", u8("藏书楼史第%1卷").arg(i + 1))));
    EXPECT_TRUE(fieldText(back, "200").contains(sub("f", u8("张明"))));
    EXPECT_TRUE(fieldText(back, "010").contains(sub("d", u8("人民币25.80元"))));
    EXPECT_TRUE(fieldText(back, "690").contains(sub("a", "K2")));
  }
  // One less than the 150 rows, because the row without values has no title to index. DISTINCT
  // keeps a record with several matching index entries from being counted more than once.
  EXPECT_EQ(count("SELECT count(DISTINCT asord_marc_rec_no) FROM asord_marc_idx WHERE "
                  "marc_idx_cont LIKE '" + u8("藏书楼史") + "%'"),
            149);
}

// Covers two columns mapped to one subfield, a price inside words, the cut of a long class number,
// and a replacement.
TEST_P(OrderImport, OrderRowValuesFollowTheirRules) {
  // In GBK 分类 takes 4 bytes and the fifteen K take 15, so 号 would fill bytes 20 and 21. The cut at
  // 20 bytes drops the whole character rather than half of it, which leaves 2 + 15 = 17
  // characters, hence left(17) below.
  const QString big = u8("分类") + QString(15, u'K') + u8("号");  // byte 20 falls in 号
  const acq::ImportFormat f = storeFormat(
      "V1", "R",
      {{"T1", "200a"}, {"T2", "200a"}, {"P", "010d"}, {"C", "690a"}, {"R", "200e", "abc", "X"}});
  auto src = source({"T1", "T2", "P", "C", "R"},
                    {{"one", "two", u8("约12元"), big, " abc "}, {"~", "t", "~", "~", "ABC"}});
  ASSERT_EQ(run(f, src, "X").imported, 2);
  EXPECT_EQ(orderRows("X"), (QStringList{"X-1|~|1200|CNY|" + big.left(17), "X-2|~|~|CNY|~"}));
  const QStringList nos = column("SELECT asord_marc_rec_no FROM asord_cata_detl ORDER BY 1");
  const typMarcRecord a = GetAsordMarcFromDB(nos[0]), b = GetAsordMarcFromDB(nos[1]);
  // T1 and T2 both go to 200a and come out as two subfields in column order. The cell " abc "
  // matches the replacement's "abc" despite its blanks and becomes X.
  EXPECT_TRUE(fieldText(a, "200").contains(sub("a", "one") + sub("a", "two") + sub("e", "X")))
      << fieldText(a, "200").toStdString();
  // The replacement heeds case: "ABC" does not match "abc" and is stored as it is.
  EXPECT_TRUE(fieldText(b, "200").contains(sub("e", "ABC")));
}

TEST_P(OrderImport, GeneratedNumbersHaveAsManyDigitsAsTheRowCount) {
  const acq::ImportFormat f = storeFormat("V1", "G", {{"T", "200a"}});
  // Nine and ten lie on either side of the step: nine rows number from -1 to -9, ten rows from -01
  // to -10. The two catalogues have different names because order numbers must not repeat across
  // catalogues.
  for (int n : {9, 10}) {
    QList<QStringList> rows;
    for (int i = 0; i < n; ++i) rows << QStringList{"t"};
    auto src = source({"T"}, rows);
    const QString cata = QStringLiteral("X%1").arg(n);
    // The name is passed in lower case and looked up in upper case, so this also requires the
    // import to store x9 as X9.
    ASSERT_EQ(run(f, src, cata.toLower()).imported, n);
    const QStringList got = orderRows(cata);
    EXPECT_EQ(got.first().section(u'|', 0, 0), cata + (n == 9 ? "-1" : "-01"));
    EXPECT_EQ(got.last().section(u'|', 0, 0), cata + (n == 9 ? "-9" : "-10"));
  }
}

TEST_P(OrderImport, UsmarcDatesComeFrom260cBefore264c) {
  const acq::ImportFormat both =
      storeFormat("V1", "U1", {{"A", "260c"}, {"B", "264c"}, {"P", "020c"}, {"K", "093a"}}, "U");
  const acq::ImportFormat only = storeFormat("V1", "U2", {{"B", "264c"}, {"T", "245a"}}, "U");
  // The format has a 260c column, so that column decides the date although its cell is Null: the
  // 2020 under 264c is not used in its place, and the date stays Null.
  auto s1 = source({"A", "B", "P", "K"}, {{"~", "2020", " $12.5 ", " cls  "}});
  ASSERT_EQ(run(both, s1, "U1").imported, 1);
  // The price is found in " $12.5 " and reads 1250, while the class number from 093a keeps its
  // blanks.
  EXPECT_EQ(orderRows("U1"), QStringList{"U1-1|~|1250|CNY| cls  "});
  auto s2 = source({"B", "T"}, {{"2020-05-06 x", "t"}});
  ASSERT_EQ(run(only, s2, "U2").imported, 1);
  // Without a 260c column the date is read from 264c. Of "2020-05-06 x" the ten characters of the
  // date remain.
  EXPECT_EQ(orderRows("U2"), QStringList{"U2-1|2020-05-06|~|CNY|~"});
}

TEST_P(OrderImport, CurrenciesMatchByCodeOrNameBetweenCommas) {
  struct Case {
    const char *text, *where, *code;
  } cases[] = {{"USD", "", "USD"},          {"日元,美元", "", "JPY"}, {"XYZ", "", "CNY"},
               {"", "", "CNY"},             {"USD", "WHERE 1 = 0", ""}};
  // The currency list is loaded again before each lookup because strCurrencyCode works on what is
  // loaded. An unknown or empty text gives CNY, but once WHERE 1 = 0 leaves the list without rows,
  // even USD gives an empty code, so CNY is not a constant fallback.
  for (const Case &c : cases) {
    loadMoney(QString::fromUtf8(c.where));
    EXPECT_EQ(acq::strCurrencyCode(QString::fromUtf8(c.text)), QString::fromUtf8(c.code)) << c.text;
  }
}

TEST_P(OrderImport, SourceNumbersAreMadeUniqueWithTheBoxAndFailAsDuplicatesWithout) {
  // These belong to another catalogue and still block a number. B1 and B1-1 take the first two
  // choices for a source number B1; B12 merely begins with the same characters and must not count
  // as one of its variants.
  exec("INSERT INTO asord_cata_detl (asord_no, asord_cata_no) VALUES ('B1', 'OLD'), ('B1-1', "
       "'OLD'), ('B12', 'OLD')");
  const acq::ImportFormat f = storeFormat("V1", "N", {{"NO", "092b"}, {"T", "200a"}});
  auto src = source({"NO", "T"}, {{" b1 ", "t"}, {"b1", "t"}, {"C%", "t"}});
  ASSERT_EQ(run(f, src, "NEW", true).imported, 3);
  // " b1 " is trimmed and raised to B1. B1 and B1-1 are taken, so it becomes B1-2, and the second
  // b1 becomes B1-3. C% is free and stays whole: the percent sign must not act as a wildcard in
  // the search for taken numbers.
  EXPECT_EQ(orderRows("NEW").join(u' '), "B1-2|~|~|CNY|~ B1-3|~|~|CNY|~ C%|~|~|CNY|~");

  auto again = source({"NO", "T"}, {{"b1", "t"}, {"FRESH", "t"}});
  answers = {true};
  const auto res = run(f, again, "NEW2", false);
  EXPECT_EQ(res.imported, 1);
  EXPECT_EQ(res.failed, 1);
  // The question names the number that is taken.
  EXPECT_EQ(questions, QStringList{u8("第1条记录转入失败!（征订号“B1”已经存在）是否继续转入?")});
  // The duplicate is told within the question, not in a message box of its own before it.
  EXPECT_FALSE(askedTexts().contains(u8("征订号重复!")));
  EXPECT_EQ(orderRows("NEW2"), QStringList{"FRESH|~|~|CNY|~"});
  // The failed row left no record behind it.
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE asord_cata_no = 'NEW2'"), 1);
  // Three records from the first run and one from the second. The seeded order rows came without
  // records.
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 4);
  EXPECT_EQ(askedTexts().last(), u8("成功转入1条征订记录，1条失败"));
  const QByteArray log = readAll(acq::strAutoInLogPath());
  // The log line has the file name and the row but not the reason, which is given in the question.
  // It is written in GBK with CRLF, and nothing else is in the log, so the successful first run
  // wrote none.
  EXPECT_EQ(log, gbk::encode(u8("/tmp/order.xlsx:第1条记录转入失败!")) + "\r\n");
}

// What the order row's columns cannot hold fails its row on either
// backend, naming the column, before a number is drawn: a vendor's header
// line read as a row among them.
TEST_P(OrderImport, OrderValuesTheirColumnsCannotHoldFailTheirRowNamingTheColumn) {
  const acq::ImportFormat cn = storeFormat(
      "V1", "CN", {{u8("征订号"), "092b"}, {u8("定价"), "010d"}, {u8("题名"), "200a"}});
  const acq::ImportFormat us =
      storeFormat("V1", "US", {{"NO", "092b"}, {"CLASS", "093a"}, {"TITLE", "245a"}}, "U");
  // Each case imports a row that must fail and then one that must pass close to the same limit, so
  // a check that is too strict shows as well as one that is too loose. The good order numbers
  // differ between cases because the database is kept through the loop.
  const struct {
    const char *what;
    const acq::ImportFormat &format;
    QStringList columns, bad;
    const char *said;
    QStringList good;
    const char *stored;
  } cases[] = {
      {"a header line", cn, {u8("征订号"), u8("定价"), u8("题名")},
       {u8("征订号"), u8("定价"), u8("题名")}, "（“定价”列的价格“定价”不是数字）",
       {"G1", "25", "good"}, "G1|~|2500|CNY|~"},
      {"a price beyond its column", cn, {u8("征订号"), u8("定价"), u8("题名")},
       {"B1", "12345678901.5", "t"}, "（“定价”列的价格“12345678901.5”超出范围）",
       {"G2", "12345678", "good"}, "G2|~|1234567800|CNY|~"},
      {"an order number beyond 60 bytes", cn, {u8("征订号"), u8("定价"), u8("题名")},
       {QString(29, u'A') + u8("征订号一二三四五六七八九十甲乙丙丁"), "1", "t"},
       "（“征订号”列的征订号超过60字节）", {QString(60, u'G'), "1", "good"},
       "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG|~|100|CNY|~"},
      {"a class number beyond 40 bytes", us, {"NO", "CLASS", "TITLE"},
       {"B2", QString(41, u'K'), "t"}, "（“CLASS”列的分类号超过40字节）",
       {"G4", QString(40, u'K'), "good"}, "G4|~|~|CNY|KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK"},
  };
  int n = 0;
  // Lengths are measured in bytes: 29 letters and 17 Chinese characters are just 46 characters but
  // 29 + 34 = 63 bytes in GBK, over the limit of 60. The largest good price times 100 is
  // 1234567800, which still fits the 32-bit INTEGER that orderRows casts to on PostgreSQL. A class
  // number from 093a fails beyond 40 bytes, where one from 690a is cut at 20.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    questions.clear();
    const QString cata = QStringLiteral("W%1").arg(++n);
    auto src = source(c.columns, {c.bad, c.good});
    const auto res = run(c.format, src, cata);
    EXPECT_EQ(res.outcome, acq::OrderImportResult::Outcome::Done);
    EXPECT_EQ(res.imported, 1);
    EXPECT_EQ(questions, QStringList{u8("第1条记录转入失败!") + u8(c.said) + u8("是否继续转入?")});
    EXPECT_EQ(orderRows(cata), QStringList{QString::fromUtf8(c.stored)});
    // The good row's record is the one counted; the failed row must leave none in its catalogue.
    EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE asord_cata_no = '" + cata + "'"), 1);
  }
}

// A cell the reader could not read (a formula without its value) fails
// the row with the reader's words, though it holds no text.
TEST_P(OrderImport, ACellMarkedBadWithoutTextFailsItsRowWithTheReadersWords) {
  const acq::ImportFormat f = storeFormat("V1", "F", {{"T", "200a"}, {"P", "010d"}});
  orvelt::tablefiles::Table t("S", {"T", "P"});
  t.setCell(t.appendRow(), 0, "one");
  // Row 0, column 1 is B2 on a sheet whose first line holds the titles. The cell has no text and
  // would otherwise read as Null, so the import has to look at the mark before it takes the cell
  // for empty.
  t.markBad(0, 1, u8("单元格B2的公式没有计算结果"));
  t.setCell(t.appendRow(), 0, "two");
  orvelt::tablefiles::Recordset src(std::move(t));
  EXPECT_EQ(run(f, src).imported, 1);
  EXPECT_EQ(questions,
            QStringList{u8("第1条记录转入失败!（“P”列：单元格B2的公式没有计算结果）是否继续转入?")});
}

TEST_P(OrderImport, NoAfterAFailedRowKeepsTheRowsBeforeAndWritesNoWorkload) {
  const acq::ImportFormat f = storeFormat("V1", "N", {{"NO", "092b"}});
  // The third row repeats the number of the first within the same run, so the check must see rows
  // that this run has already stored. C lies after the stop and must not arrive, which leaves A
  // and B.
  auto src = source({"NO"}, {{"A"}, {"B"}, {"A"}, {"C"}});
  answers = {false};
  const auto res = run(f, src);
  EXPECT_EQ(res.outcome, acq::OrderImportResult::Outcome::Stopped);
  EXPECT_EQ(orderRows().size(), 2);
  EXPECT_EQ(questions, QStringList{u8("第3条记录转入失败!（征订号“A”已经存在）是否继续转入?")});
  EXPECT_EQ(count("SELECT count(*) FROM wkr_job_qty WHERE job_type = '104'"), 0);
  EXPECT_TRUE(askedTexts().filter(u8("成功转入")).isEmpty());
}

TEST_P(OrderImport, BadValuesFailTheirRowAndLineBreaksBecomeBlanks) {
  const acq::ImportFormat f = storeFormat("V1", "B", {{"T", "200a"}});
  orvelt::tablefiles::Table t("S", {"T", "X"});
  // The CRLF in the second value must become one blank, not two. Row indexes count from 0, so the
  // mark on row 2 is reported as 第3条.
  for (const char *v : {"good", "two\r\nlines", "bad", "after"}) t.setCell(t.appendRow(), 0, v);
  t.markBad(2, 0);
  // A mark in column X must not fail the row, since the format does not name that column.
  t.setCell(1, 1, "x");
  t.markBad(1, 1);  // not read by the format
  orvelt::tablefiles::Recordset src(std::move(t));
  const auto res = run(f, src);
  EXPECT_EQ(res.imported, 3);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith(u8("第3条记录转入失败!"))) << questions[0].toStdString();
  EXPECT_TRUE(questions[0].contains(u8("“T”"))) << questions[0].toStdString();
  // The failed row has no record, so the pool holds "good", "two lines" and "after", and index 1
  // is the row with the line break.
  const QStringList nos = column("SELECT asord_marc_rec_no FROM asord_marc ORDER BY 1");
  EXPECT_TRUE(fieldText(GetAsordMarcFromDB(nos[1]), "200").contains(sub("a", "two lines")));
  EXPECT_EQ(gbk::decode(readAll(acq::strAutoInLogPath())),
            u8("/tmp/order.xlsx:第2条记录的换行符已换为空格\r\n/tmp/order.xlsx:第3条记录转入失败!\r\n"));
}

TEST_P(OrderImport, ASourceWithoutAFormatColumnWritesNothing) {
  const acq::ImportFormat f = storeFormat("V1", "M", {{"T", "200a"}, {u8("书号"), "010a"}});
  auto src = source({"T"}, {{"t"}});
  const auto res = run(f, src);
  EXPECT_EQ(res.outcome, acq::OrderImportResult::Outcome::MissingColumn);
  EXPECT_EQ(res.missingColumn, u8("书号"));
  // The columns are checked before the header is written; otherwise a run that cannot start would
  // leave an empty catalogue behind.
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata"), 0);
}

TEST_P(OrderImport, ARefusedHeaderWritesNothing) {
  exec("INSERT INTO asord_cata (asord_cata_no) VALUES ('AB24')");
  const acq::ImportFormat f = storeFormat("V1", "H", {{"T", "200a"}});
  auto src = source({"T"}, {{"t"}});
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  // " ab24 " is trimmed and raised to AB24, which exists already. The header is refused with one
  // message before any record is stored.
  EXPECT_EQ(run(f, src, " ab24 ").outcome, acq::OrderImportResult::Outcome::HeaderFailed);
  EXPECT_EQ(askedTexts().size(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 0);
}

TEST_P(OrderImport, CancelAfterAHundredLeavesExactlyAHundred) {
  const acq::ImportFormat f = storeFormat("V1", "C", {{"T", "200a"}});
  QList<QStringList> rows;
  for (int i = 0; i < 300; ++i) rows << QStringList{"t"};
  auto src = source({"T"}, rows);
  acq::OrderImportCallbacks cb;
  int asked = 0;
  // The hook is asked once before each row: calls 1 to 100 return false, call 101 returns true, so
  // exactly 100 rows are stored. A further call anywhere in the run would shift the count.
  cb.cancelled = [&] { return ++asked > 100; };
  const auto res = run(f, src, "AB24", false, cb);
  EXPECT_EQ(res.outcome, acq::OrderImportResult::Outcome::Cancelled);
  EXPECT_EQ(orderRows().size(), 100);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 100);
  EXPECT_EQ(askedTexts(), QStringList{u8(acq::kCancelledText)});
}

TEST_P(OrderImport, ALostConnectionKeepsTheCommittedRowsAndReports) {
  const acq::ImportFormat f = storeFormat("V1", "L", {{"T", "200a"}});
  QList<QStringList> rows;
  for (int i = 0; i < 30; ++i) rows << QStringList{"t"};
  auto src = source({"T"}, rows);
  std::optional<orvelt::test::FaultVfs> faults;
  std::optional<orvelt::test::PgProxy> proxy;
  // The fixture's connection is closed first, because the one to be broken has to be opened
  // through the fault layer or the proxy.
  LIB_DB_Disconnect();
  if (GetParam() == Backend::SQLite) {
    faults.emplace();
  } else {
    proxy.emplace(orvelt::test::postgresConnInfo());
    ASSERT_TRUE(proxy->ok());
    g_strDbName = proxy->connInfo(db.dsn());
  }
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  acq::OrderImportCallbacks cb;
  int asked = 0;
  cb.cancelled = [&] {
    // The cancel hook serves as a row counter here and does not cancel. At call 11 ten rows are
    // committed, and the connection is broken before the eleventh is written.
    if (++asked == 11) {
      if (faults) faults->arm(orvelt::test::IoKind::Write, 1, true);
      if (proxy) proxy->cutAt(1);
    }
    return false;
  };
  answers = {false};
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);  // no reconnecting
  const auto res = run(f, src, "CUT", false, cb);
  EXPECT_EQ(res.outcome, acq::OrderImportResult::Outcome::Stopped);
  EXPECT_EQ(res.imported, 10);
  EXPECT_FALSE(ScriptedPrompter::instance().asked.isEmpty()) << "the failure was not reported";
  EXPECT_EQ(questions.size(), 1);
  // The order matters: the faults are disarmed so that the disconnect can work, the fault layer
  // goes once the connection has closed, and the counts below are read over a fresh connection to
  // the real database.
  if (faults) faults->disarm();
  LIB_DB_Disconnect();
  faults.reset();
  g_strDbName = db.dsn();
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform"), 1);
  EXPECT_EQ(orderRows("CUT").size(), 10);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 10);
  // Equal to the count without the condition, so the broken row left neither an order row nor a
  // record outside the catalogue.
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE asord_cata_no = 'CUT'"), 10);
}

// The second workstation: this binary again with its own connection,
// importing into the catalogue its environment names. It is a test only
// in that process.
class OrderImportChild : public testing::Test {
 public:
  void TestBody() override {
    // The variable holds the database and the catalogue parted by "|", as the parent test joins
    // them. A database name with that sign in it would give more than two parts and end the child
    // at the check below.
    const QStringList job = qEnvironmentVariable("ORVELT_ORDER_CHILD").split(u'|');
    ASSERT_EQ(job.size(), 2);
    g_strDbName = job[0];
    g_strDbUser.clear();
    g_strDbPassword.clear();
    // A worker number other than the 0007 of the parent. This class does not derive from AcqDb, so
    // the connection, the worker and the index parameters are set up here by hand.
    g_strWorkerNo = "0008";
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    acq::ImportFormat f;
    ASSERT_EQ(acq::intLoadImportFormat("V1", "W", f), 0);
    QList<QStringList> rows;
    for (int i = 0; i < 150; ++i) rows << QStringList{"k"};
    auto src = source({"T"}, rows);
    acq::OrderImportParams p;
    p.publCode = "V1";
    p.asordCata = job[1];
    p.docTypeCode = "01";
    const auto res = acq::intTransMacrAndFixed(f, src, p, {});
    // The parent searches the child's standard output for this text, so both places must change
    // together.
    std::printf("imported=%d\n", res.imported);
    LIB_DB_Disconnect();
  }
};

// Runs while statics are initialised, as a test has to be registered before the test run starts.
// Without the variable nothing is registered and an ordinary run does not list the child test.
const bool kOrderChildRegistered = [] {
  if (qEnvironmentVariableIsEmpty("ORVELT_ORDER_CHILD")) return false;
  testing::RegisterTest("OrderImportSecondWorkstation", "ImportsWhenAsked", nullptr, nullptr,
                        __FILE__, __LINE__, []() -> testing::Test * { return new OrderImportChild; });
  return true;
}();

TEST_P(OrderImport, TwoWorkstationsAtOnceNeverDrawOnePoolNumberTwice) {
  // The format is stored before the child starts, since the child loads it by the name W from the
  // shared database.
  const acq::ImportFormat f = storeFormat("V1", "W", {{"T", "200a"}});
  QProcess other;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORVELT_ORDER_CHILD", db.dsn() + "|THEIRS");
  other.setProcessEnvironment(env);
  // The filter must spell the suite and test names given to RegisterTest, or the child would run
  // no import.
  other.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=OrderImportSecondWorkstation.ImportsWhenAsked"});
  ASSERT_TRUE(other.waitForStarted());
  QList<QStringList> rows;
  for (int i = 0; i < 150; ++i) rows << QStringList{"m"};
  auto src = source({"T"}, rows);
  EXPECT_EQ(run(f, src, "MINE").imported, 150);
  ASSERT_TRUE(other.waitForFinished(120000));
  EXPECT_TRUE(other.readAllStandardOutput().contains("imported=150"));
  // 150 from each process. A number drawn twice would make the distinct count smaller than 300.
  EXPECT_EQ(count("SELECT count(DISTINCT asord_marc_rec_no) FROM asord_marc"), 300);
  EXPECT_EQ(count("SELECT count(DISTINCT asord_marc_rec_no) FROM asord_cata_detl"), 300);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE asord_cata_no = 'THEIRS'"), 150);
}

TEST(OrderImportRules, TransIndexFindsTheFirstTrimmedMappingAndSerialsPad) {
  typSelectResult d;
  d.intFieldCount = acq::TransFieldCount;
  d.lngRecordCount = 3;
  d.arrCell.resize(acq::TransFieldCount);
  // Records 1 and 2 both read 092b once trimmed, and the lookup must return 1, the first of them.
  const QStringList segs = {"200", " 092", "092"}, subs = {"a", "b ", "b"};
  for (int f = 0; f < acq::TransFieldCount; ++f) {
    // A column in a select result starts with its name and its type; the records follow, so record
    // r stands at index r + 2.
    d.arrCell[f] << QString() << int(DbTypeText);
    for (int r = 0; r < 3; ++r)
      d.arrCell[f] << (f == acq::TfMarcSeg ? segs[r] : f == acq::TfMarcSub ? subs[r] : QString());
  }
  EXPECT_EQ(acq::intGetTransIndex(d, "092b"), 1);
  EXPECT_EQ(acq::intGetTransIndex(d, "200a"), 0);
  EXPECT_EQ(acq::intGetTransIndex(d, "210d"), -1);
  // The serial is padded to the digits of the total: 7 of 150 is 007, 7 of 7 stays 7.
  EXPECT_EQ(acq::strSerialOf(7, 150), "007");
  EXPECT_EQ(acq::strSerialOf(7, 7), "7");
  EXPECT_EQ(acq::strSerialOf(100, 100), "100");
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderImport,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace

namespace {

TEST(TextLog, LinesAreAppendedInPlaceInTheirEncoding) {
  QTemporaryDir dir;
  const QString gbkPath = dir.filePath("g.log"), utfPath = dir.filePath("u.log");
  ASSERT_EQ(intAppendTextLine(gbkPath, u8("第1条"), TextLogEncoding::Gbk), 0);
  ASSERT_EQ(intAppendTextLine(gbkPath, "b", TextLogEncoding::Gbk), 0);
  EXPECT_EQ(readAll(gbkPath), gbk::encode(u8("第1条")) + "\r\nb\r\n");
  ASSERT_EQ(intAppendTextLine(utfPath, u8("第"), TextLogEncoding::Utf16), 0);
  ASSERT_EQ(intAppendTextLine(utfPath, "a", TextLogEncoding::Utf16), 0);
  // The byte order mark stands once at the start and is not repeated by the second append. The
  // length 14 is given because the literal holds zero bytes: 2 for the mark, 2 for 第, 4 for the
  // line end, 2 for a and 4 for the second line end.
  EXPECT_EQ(readAll(utfPath), QByteArray("\xFF\xFE\x2C\x7B\r\0\n\0a\0\r\0\n\0", 14));
  // A write the device refuses is reported, not taken for done.
  QString why;
  // On Linux /dev/full opens normally and refuses the data, so this reaches the failure of the
  // write itself, not of the opening.
  EXPECT_EQ(intAppendTextLine("/dev/full", "x", TextLogEncoding::Gbk, &why), -1);
  EXPECT_FALSE(why.isEmpty());
  // A missing folder is an error; the log function does not create it.
  EXPECT_EQ(intAppendTextLine(dir.filePath("no/such/folder.log"), "x", TextLogEncoding::Gbk), -1);
}

}  // namespace
