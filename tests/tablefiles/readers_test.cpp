// The order-file readers, one table of cases per kind, every fixture
// written by the test: text through its description (and the Schema.ini
// it writes), dBase, .xlsx (libxlsxwriter and parts written by hand), .xls
// (python3-xlwt), and damaged files of each kind.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include <malloc.h>
#include <xlsxwriter.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator does not answer mallinfo2.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "common/u8.h"
#include "platform/gbk.h"
#include "support/tablefixtures.h"
#include "tablefiles/dbffile.h"
#include "tablefiles/mdbfile.h"
#include "tablefiles/textfile.h"
#include "tablefiles/xlsxfile.h"
#include "tablefiles/zipread.h"

using namespace orvelt::tablefiles;
using orvelt::test::DbfField;
using orvelt::test::writeFile;

namespace {

// Source literals are UTF-8, and this gives the GBK bytes an order file would hold. The text ends
// at the first zero byte.
QByteArray g(const char *s) {
  return gbk::encode(QString::fromUtf8(s));
}

// Every row as its cells joined by "|", Null as "~", a bad cell with "!".
QStringList rowsOf(const Table &t) {
  // Null and empty text come out differently, and a bad Null cell reads "~!". A "|" inside a cell
  // is not escaped: "x|y|z" can be two cells, so the first test checks the column count as well.
  QStringList out;
  for (int r = 0; r < t.rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < t.columnCount(); ++c) {
      QString s = t.cell(r, c).isNull() ? QStringLiteral("~") : t.cell(r, c);
      if (t.isBad(r, c)) s += u'!';
      cells << s;
    }
    out << cells.join(u'|');
  }
  return out;
}

TextFormat format(int kind, const char *delimiter, std::initializer_list<std::pair<const char *, int>> cols) {
  TextFormat f;
  f.kind = kind;
  f.delimiterCode = QString::fromUtf8(delimiter);
  for (const auto &[name, width] : cols)
    f.columns << TextColumn{u8(name), QString::number(width), width};
  return f;
}

TEST(TextFiles, FieldsComeFromTheirOwnColumns) {
  struct Case {
    const char *what;
    TextFormat format;
    QByteArray bytes;
    QStringList rows;
  };
  const TextFormat fixed = format(0, nullptr, {{"ISBN", 4}, {"题名", 6}, {"作者", 4}});
  const TextFormat csv = format(1, ",", {{"a", 0}, {"b", 0}, {"c", 0}});
  // In "711计算机张三" the first field ends at byte 4, halfway through 计. A character goes whole to the
  // field where it begins, so the fields read 711计, 算机张 and 三, and all three are marked because
  // each holds or lacks part of a split character. Bytes of no character become one "?" each. In
  // the case of 0x81 and 0x7C the second byte is half of a character, so a bar there must not
  // split the line. In the UTF-8 case the euro sign counts as one byte, so it and the a fill the
  // width of 2.
  const Case cases[] = {
      {"fixed width counts GBK bytes, Chinese in two fields", fixed,
       g("7111计算机张三\r\n12  网络  李四"), {u8("7111|计算机|张三"), u8("12|网络|李四")}},
      {"a short line gives Null for what it lacks", fixed, g("7111计算"), {u8("7111|计算|~")}},
      {"a double-byte character across a boundary marks both fields", fixed, g("711计算机张三"),
       {u8("711计!|算机张!|三!")}},
      {"bytes that make no character mark their field", fixed, QByteArray("7111\xFF\xFF  ab"),
       {u8("7111|??  ab!|~")}},
      {"CSV quotes with doubled quotes, blanks trimmed", csv,
       QByteArray("\"a,\"\"b\"\"\", x ,\r\n"), {u8("a,\"b\"|x|~")}},
      {"an empty line is no row, extra fields are ignored", csv, QByteArray("1,2,3,4\n\n5"),
       {u8("1|2|3"), u8("5|~|~")}},
      {"tab", format(1, "^", {{"a", 0}, {"b", 0}}), g("甲\t乙\r\n"), {u8("甲|乙")}},
      {"Delimited(|) with a trail byte of 0x7C inside a character",
       format(1, "|", {{"a", 0}, {"b", 0}}), QByteArray("\x81|") + "|b" + "\n",
       {gbk::decode(QByteArray("\x81|")) + u8("|b")}},
      {"a quoted field in a delimited kind", format(1, "|", {{"a", 0}, {"b", 0}}),
       QByteArray("\"x|y\"|z"), {u8("x|y|z")}},
      {"a three-row format with a row not converted still has three columns",
       format(1, ",", {{"Default1", 0}, {"skip", 0}, {"Default3", 0}}), QByteArray("1,2,3"),
       {u8("1|2|3")}},
      {"UTF-8 with its mark, widths in GBK bytes", format(0, nullptr, {{"a", 4}, {"b", 2}}),
       QByteArray("\xEF\xBB\xBF") + u8("计算€a").toUtf8(), {u8("计算|€a")}},
      // Quotes hold line breaks as spreadsheet programs write them.
      {"a quoted line break stays in its field", csv, g("9787111,\"上册\r\n下册\",25\r\n7,b,c\r\n"),
       {u8("9787111|上册\r\n下册|25"), u8("7|b|c")}},
      {"a quoted LF and a quoted delimiter, UTF-8", csv,
       QByteArray("\xEF\xBB\xBF") + u8("\"甲\n乙\",\"x,\ny\",z\n2").toUtf8(),
       {u8("甲\n乙|x,\ny|z"), u8("2|~|~")}},
      {"a quoted line break in a field past the description", format(1, ",", {{"a", 0}}),
       QByteArray("1,\"x\r\ny\"\r\n2"), {u8("1"), u8("2")}},
      {"a quote left open runs to the end of the file, marked", csv,
       QByteArray("1,2,3\n4,\"open\n5,6,7\n"), {u8("1|2|3"), u8("4|open\n5,6,7\n!|~")}},
      {"a CR alone is text, a CR before the end of the file is not", csv,
       QByteArray("a\rb,c\r"), {u8("a\rb|c|~")}},
      {"a quote inside an unquoted field is text", csv, QByteArray("12\"3,4\n5"),
       {u8("12\"3|4|~"), u8("5|~|~")}},
      {"a GBK lead byte alone before a line break ends its own row", csv,
       QByteArray("1,\xB0\r\n2,3\n"), {u8("1|?!|~"), u8("2|3|~")}},
  };
  for (const Case &c : cases) {
    QString why;
    const std::optional<Table> t = readTextBytes(c.bytes, QStringLiteral("x.txt"), c.format, &why);
    ASSERT_TRUE(t) << c.what << ": " << why.toStdString();
    EXPECT_EQ(rowsOf(*t), c.rows) << c.what;
    EXPECT_EQ(t->columnCount(), c.format.columns.size()) << c.what;
  }
  QString why;
  // The length of 6 is given because the bytes hold zeros, at which a plain literal would end.
  // They start with the little-endian UTF-16 mark, and the reason must name that encoding.
  EXPECT_FALSE(readTextBytes(QByteArray("\xFF\xFE" "a\0,\0", 6), "x.txt", csv, &why));
  EXPECT_TRUE(why.contains(QLatin1String("UTF-16"))) << why.toStdString();
}

TEST(TextFiles, ALongLineAndOddBytesEndWithoutAHang) {
  const TextFormat f = format(1, ",", {{"a", 0}, {"b", 0}});
  QByteArray line(10 * 1024 * 1024, 'x');
  // A comma at index 5 leaves five x before it and 10 * 1024 * 1024 - 6 after it, which are the
  // two sizes checked below.
  line[5] = ',';
  line += "\n\"unclosed,quote\n\x81";
  QString why;
  const std::optional<Table> t = readTextBytes(line, "x.txt", f, &why);
  ASSERT_TRUE(t);
  // The open quote takes the rest of the file into one field, marked bad.
  ASSERT_EQ(t->rowCount(), 2);
  EXPECT_EQ(t->cell(0, 0), QStringLiteral("xxxxx"));
  EXPECT_EQ(t->cell(0, 1).size(), 10 * 1024 * 1024 - 6);
  // The comma and the line break behind the open quote belong to the field, so column b gets
  // nothing. What the last odd byte turns into is not checked.
  EXPECT_TRUE(t->cell(1, 0).startsWith(QStringLiteral("unclosed,quote\n")));
  EXPECT_TRUE(t->isBad(1, 0));
  EXPECT_TRUE(t->cell(1, 1).isNull());
}

TEST(TextFiles, AFirstLineOfNamesIsNoRowWhenTheFormatSaysSo) {
  struct Case {
    const char *what;
    TextFormat format;
    QByteArray bytes;
    QStringList rows;
  };
  TextFormat csv = format(1, ",", {{"征订号", 0}, {"定价", 0}});
  csv.colNameHeader = true;
  TextFormat fixed = format(0, nullptr, {{"a", 4}, {"b", 4}});
  fixed.colNameHeader = true;
  // The names are one record and not one line: in the first case an empty line is passed over, and
  // the quoted name runs over a line break before the header ends. A file of names alone is read
  // as a table of no rows, not as a failure.
  const Case cases[] = {
      {"CSV, the names quoted over two lines", csv,
       g("\r\n\"征订\r\n号\",定价\r\nB1,25.00\r\nB2,30\r\n"), {u8("B1|25.00"), u8("B2|30")}},
      {"fixed width", fixed, QByteArray("NO  PRIC\n1   2.50\n"), {u8("1|2.50")}},
      {"names only", csv, g("征订号,定价\n"), {}},
  };
  for (const Case &c : cases) {
    QString why;
    const std::optional<Table> t = readTextBytes(c.bytes, QStringLiteral("x.txt"), c.format, &why);
    ASSERT_TRUE(t) << c.what << ": " << why.toStdString();
    EXPECT_EQ(rowsOf(*t), c.rows) << c.what;
  }
  EXPECT_TRUE(schemaIniBytes(csv, "x.txt").contains("\r\nColNameHeader = True\r\n"));
  EXPECT_TRUE(schemaIniBytes(format(1, ",", {{"a", 0}}), "x.txt")
                  .contains("\r\nColNameHeader = False\r\n"));
}

TEST(TextFiles, AFileLargerThanTheBoundIsRefusedUnread) {
  QTemporaryDir dir;
  const QString path = dir.filePath("big.txt");
  {
    // Sparse: the bound is passed without writing it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the bound is refused, with the bound named in the reason. Cutting that byte
    // off below makes the file acceptable, so the bound itself is allowed.
    ASSERT_TRUE(file.resize(kMaxTextFileBytes + 1));
  }
  QString why;
  EXPECT_FALSE(readTextTable(path, "big.txt", format(1, ",", {{"a", 0}}), &why));
  EXPECT_TRUE(why.contains(QString::number(kMaxTextFileBytes))) << why.toStdString();
  ASSERT_TRUE(QFile::resize(path, kMaxTextFileBytes));
  EXPECT_TRUE(readTextTable(path, "big.txt", format(0, nullptr, {{"a", 4}}), &why))
      << why.toStdString();
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SchemaIni, EqualsTheGoldenFilesAndReplacesAnOlderOne) {
  QTemporaryDir dir;
  const TextFormat three = format(1, ",", {{"ISBN", 13}, {"题名", 40}, {"Default3", 8}});
  struct Case {
    const char *golden;
    int kind;
    const char *delimiter;
  };
  for (const Case &c : {Case{"schema_fixed.ini", 0, nullptr}, Case{"schema_csv.ini", 1, ","},
                        Case{"schema_tab.ini", 1, "^"}, Case{"schema_bar.ini", 1, "|"}}) {
    TextFormat f = three;
    f.kind = c.kind;
    f.delimiterCode = QString::fromUtf8(c.delimiter);
    // An older Schema.ini with a section for another file is put there before each write, and the
    // whole file is compared with the golden one, so what becomes of that section is checked as
    // well.
    ASSERT_TRUE(writeFile(dir.filePath("Schema.ini"), "[other.txt]\r\nFormat=CSVDelimited\r\n"));
    QString why;
    ASSERT_TRUE(writeSchemaIni(dir.path(), u8("征订.txt"), f, &why)) << why.toStdString();
    EXPECT_EQ(readAll(dir.filePath("Schema.ini")),
              readAll(QStringLiteral(ORVELT_FIXTURES "/tablefiles/") + QLatin1String(c.golden)))
        << c.golden;
  }
  // The root already ends in a slash, so joining must not add a second one, while "/data" needs
  // one.
  EXPECT_EQ(fullSchemaName("/"), QStringLiteral("/Schema.ini"));
  EXPECT_EQ(fullSchemaName("/data"), QStringLiteral("/data/Schema.ini"));
  // A folder that cannot be written is named in the failure.
  QString why;
  EXPECT_FALSE(writeSchemaIni(dir.filePath("missing/deeper"), "x.txt", three, &why));
  EXPECT_TRUE(why.contains(QLatin1String("missing/deeper/Schema.ini"))) << why.toStdString();
}

TEST(DbfFiles, RowsFieldKindsAndCodePages) {
  const std::vector<DbfField> fields = {
      {"TITLE", 'C', 12}, {"PRICE", 'N', 15, 2}, {"PUBDATE", 'D', 8}, {"ONSALE", 'L', 1},
      {"NOTE", 'M', 10}};
  struct Case {
    const char *what;
    unsigned char language;
    QByteArray title;
    const char *expected;
  };
  // The language byte selects how titles are decoded: the byte E9 gives é under 0x57. An unknown
  // value such as 0x99 falls back to GBK, and the note is filled for that case alone.
  for (const Case &c : {Case{"GBK by 0x7A", 0x7A, g("计算机网络"), "计算机网络"},
                        Case{"Windows-1252 by 0x57", 0x57, QByteArray("Caf\xE9"), "Café"},
                        Case{"GBK when unknown", 0x99, g("数据"), "数据"}}) {
    // Four records go in and three come out, as the one flagged "*" is deleted. The nearly blank
    // record shows that empty fields give Null, and so does "?" in the logical field.
    const QByteArray bytes = orvelt::test::dbfBytes(
        fields,
        {{' ', {c.title, "25.80", "20240502", "T", "0000000001"}},
         {'*', {"deleted", "1", "20240101", "F", ""}},
         {' ', {"", "", "", "?", ""}},
         {' ', {"x", "9787111213826", "", "n", ""}}},
        c.language);
    QString why, note;
    const std::optional<Table> t = readDbfBytes(bytes, "books", &why, &note);
    ASSERT_TRUE(t) << c.what << why.toStdString();
    EXPECT_EQ(t->name(), QStringLiteral("books"));
    EXPECT_EQ(t->columns(), (QStringList{"TITLE", "PRICE", "PUBDATE", "ONSALE", "NOTE"}));
    // 25.80 loses its last zero and the date gets hyphens. The memo field holds 0000000001, a
    // block number in the memo file and not a text, so it reads as Null. The 13 digits of the last
    // price stay whole, with no exponent.
    EXPECT_EQ(rowsOf(*t), (QStringList{u8(c.expected) + u8("|25.8|2024-05-02|True|~"),
                                       u8("~|~|~|~|~"), u8("x|9787111213826|~|False|~")}))
        << c.what;
    EXPECT_EQ(note.isEmpty(), c.language != 0x99) << c.what;
  }
}

TEST(DbfFiles, DamagedFilesAreRefusedWithTheirReason) {
  const std::vector<DbfField> fields = {{"A", 'C', 4}};
  const QByteArray good = orvelt::test::dbfBytes(fields, {{' ', {"abcd"}}, {' ', {"efgh"}}}, 0);
  QByteArray countPastEnd = good;
  // Byte 4 is the low byte of the record count, so the header claims 200 records where the file
  // holds two.
  countPastEnd[4] = char(200);
  QByteArray badHeader = good;
  // Bytes 8 and 9 give the header's length, low byte first. A header takes at least 32 bytes, so 5
  // cannot be right.
  badHeader[8] = 5;
  badHeader[9] = 0;
  QByteArray fieldsTooLong = good;
  fieldsTooLong[10] = 2;  // record length 2 for a 4-byte field
  struct Case {
    const char *what;
    QByteArray bytes;
  };
  // Six bytes are cut because a record takes 5, the deletion flag and the four bytes of A: the cut
  // reaches into the records even if an end mark follows them. Twenty bytes do not fill the 32
  // that open a header.
  for (const Case &c : {Case{"truncated", good.left(good.size() - 6)},
                        Case{"counts past the end", countPastEnd}, Case{"bad header", badHeader},
                        Case{"fields past the record", fieldsTooLong}, Case{"empty", QByteArray()},
                        Case{"header only", good.left(20)}}) {
    QString why;
    EXPECT_FALSE(readDbfBytes(c.bytes, "t", &why)) << c.what;
    EXPECT_FALSE(why.isEmpty()) << c.what;
  }
  QString why;
  // The undamaged bytes must be read, or the refusals above could come from the fixture and not
  // from the damage.
  ASSERT_TRUE(readDbfBytes(good, "t", &why));
}

// The order workbook through libxlsxwriter: shared strings, a rich string,
// a date, an ISBN typed as a number, a boolean, a gap row, a blank title,
// a hidden sheet and a second visible one.
QString writeOrderWorkbook(const QString &path) {
  lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
  lxw_worksheet *ws = workbook_add_worksheet(wb, "订单");
  lxw_worksheet *hidden = workbook_add_worksheet(wb, "隐藏");
  lxw_worksheet *second = workbook_add_worksheet(wb, "第二页");
  worksheet_hide(hidden);
  lxw_format *date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_format *bold = workbook_add_format(wb);
  format_set_bold(bold);
  const char *titles[] = {"ISBN", "题名", "价格", "出版日期", "备注", nullptr, "在售"};
  // The sixth title is nullptr, so F1 stays without a cell and the reader has to make a name for a
  // column that holds data in row 2.
  for (int c = 0; c < 7; ++c)
    if (titles[c]) worksheet_write_string(ws, 0, lxw_col_t(c), titles[c], nullptr);
  // A double holds whole numbers exactly up to 2 to the 53rd, about 9.0e15, so the 13 digits
  // survive being stored as a number.
  worksheet_write_number(ws, 1, 0, 9787111213826.0, nullptr);
  worksheet_write_string(ws, 1, 1, "计算机网络", nullptr);
  worksheet_write_number(ws, 1, 2, 25.8, nullptr);
  lxw_datetime when = {2024, 5, 2, 0, 0, 0};
  worksheet_write_datetime(ws, 1, 3, &when, date);
  lxw_rich_string_tuple red = {bold, const_cast<char *>("红色")};
  lxw_rich_string_tuple blue = {nullptr, const_cast<char *>("和蓝色")};
  lxw_rich_string_tuple *rich[] = {&red, &blue, nullptr};
  worksheet_write_rich_string(ws, 1, 4, rich, nullptr);
  worksheet_write_string(ws, 1, 5, "F列", nullptr);
  worksheet_write_boolean(ws, 1, 6, 1, nullptr);
  // Rows count from 0 here. Index 2 is skipped, which leaves sheet row 3 without cells, and the
  // reader must give it as a row of Null.
  worksheet_write_number(ws, 3, 0, 7111, nullptr);
  worksheet_write_string(ws, 3, 1, "数据库", nullptr);
  worksheet_write_number(ws, 3, 2, 30, nullptr);
  worksheet_write_string(hidden, 0, 0, "secret", nullptr);
  worksheet_write_string(second, 0, 0, "A", nullptr);
  worksheet_write_string(second, 1, 0, "x", nullptr);
  // The file is put on disk by workbook_close, so the path is returned when that call succeeds and
  // an empty string otherwise.
  return workbook_close(wb) == LXW_NO_ERROR ? path : QString();
}

const QStringList kOrderRows = {
    u8("9787111213826|计算机网络|25.8|2024-05-02|红色和蓝色|F列|True"),
    u8("~|~|~|~|~|~|~"),
    u8("7111|数据库|30|~|~|~|~"),
};

TEST(Workbooks, XlsxSheetsValuesAndHiddenSheets) {
  QTemporaryDir dir;
  const QString path = writeOrderWorkbook(dir.filePath("order.xlsx"));
  ASSERT_FALSE(path.isEmpty());
  QString why;
  std::unique_ptr<TableFile> wb = openXlsx(path, &why);
  ASSERT_TRUE(wb) << why.toStdString();
  // The hidden sheet is missing from the names, and the last check of this test asks for it by
  // name and must fail as well.
  EXPECT_EQ(wb->tableNames(), (QStringList{u8("订单"), u8("第二页")}));
  const std::optional<Table> t = wb->readTable(u8("订单"), &why);
  ASSERT_TRUE(t) << why.toStdString();
  // F6 stands for the column with no title: the letter F and its place counted from 1.
  EXPECT_EQ(t->columns(), (QStringList{"ISBN", u8("题名"), u8("价格"), u8("出版日期"), u8("备注"),
                                       "F6", u8("在售")}));
  EXPECT_EQ(rowsOf(*t), kOrderRows);
  EXPECT_FALSE(wb->readTable(u8("隐藏"), &why));
}

TEST(Workbooks, XlsxInlineStringsSparseCellsAndDamage) {
  // Nothing stands in column A, so the table starts at B. The two runs join to 价格 without the
  // phonetic text jia, blanks around 网络 are trimmed despite the preserve attribute, and 1.5E+1
  // reads as 15. Row 4 is absent and becomes a row of Null, C5 has a style but no value and is
  // Null, and the text of B5 joins a named entity, a character number and a CDATA section.
  const QByteArray inlineSheet =
      "<row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>题名</t></is></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><r><t>价</t></r><r><t>格</t></r><rPh><t>jia</t></rPh></is></c></row>"
      "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> 网络 </t></is></c>"
      "<c r=\"C2\"><v>1.5E+1</v></c></row>"
      "<row r=\"3\"><c r=\"C3\" t=\"str\"><f>1+1</f><v>2</v></c></row>"
      "<row r=\"5\"><c r=\"B5\" t=\"inlineStr\"><is><t>A&amp;B&#x4E2D;<![CDATA[<x>]]></t></is></c>"
      "<c r=\"C5\" s=\"0\"/></row>";
  QTemporaryDir dir;
  ASSERT_TRUE(orvelt::test::writeZip(dir.filePath("a.xlsx"), orvelt::test::workbookParts(inlineSheet)));
  QString why;
  std::unique_ptr<TableFile> wb = openXlsx(dir.filePath("a.xlsx"), &why);
  ASSERT_TRUE(wb) << why.toStdString();
  std::optional<Table> t = wb->readTable("Sheet1", &why);
  ASSERT_TRUE(t) << why.toStdString();
  EXPECT_EQ(t->columns(), (QStringList{u8("题名"), u8("价格")}));
  EXPECT_EQ(rowsOf(*t), (QStringList{u8("网络|15"), u8("~|2"), u8("~|~"), u8("A&B中<x>|~")}));

  struct Case {
    const char *what;
    QVector<std::pair<QString, QByteArray>> parts;
    bool opens;  // the damage shows when the sheet is read
  };
  auto without = [](const char *part) {
    auto p = orvelt::test::workbookParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    p.erase(std::remove_if(p.begin(), p.end(), [&](const auto &x) { return x.first == part; }),
            p.end());
    return p;
  };
  auto replaced = [](const char *part, const QByteArray &bytes) {
    auto p = orvelt::test::workbookParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    for (auto &x : p)
      if (x.first == part) x.second = bytes;
    return p;
  };
  // The first two cases damage the workbook part, which is needed on opening; the rest damage what
  // readTable needs, so the file still opens. XFD is the last column of a sheet and 1048576 its
  // last row, so XFE1 and row 1048577 are each one step too far.
  const Case cases[] = {
      {"no workbook part", without("xl/workbook.xml"), false},
      {"workbook not XML", replaced("xl/workbook.xml", "<workbook><sheets"), false},
      {"sheet part missing", without("xl/worksheets/sheet1.xml"), true},
      {"sheet not XML", replaced("xl/worksheets/sheet1.xml", "\x00\x01garbage"), true},
      {"a reference past XFD",
       orvelt::test::workbookParts("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), true},
      {"a row past the sheet",
       orvelt::test::workbookParts("<row r=\"1048577\"><c><v>1</v></c></row>"), true},
      {"a document type", replaced("xl/worksheets/sheet1.xml",
                                   "<!DOCTYPE w [<!ENTITY a 'b'>]><worksheet/>"),
       true},
      {"tags that do not nest",
       replaced("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row></sheetData></worksheet>"),
       true},
      {"an entity that is not XML's",
       orvelt::test::workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&a;</t></is></c></row>"),
       true},
      {"a shared string that is not there",
       orvelt::test::workbookParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"), true},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(orvelt::test::writeZip(dir.filePath("d.xlsx"), c.parts)) << c.what;
    QString why;
    std::unique_ptr<TableFile> d = openXlsx(dir.filePath("d.xlsx"), &why);
    if (!c.opens) {
      EXPECT_FALSE(d) << c.what;
      EXPECT_FALSE(why.isEmpty()) << c.what;
      continue;
    }
    ASSERT_TRUE(d) << c.what << why.toStdString();
    EXPECT_FALSE(d->readTable("Sheet1", &why)) << c.what;
    EXPECT_FALSE(why.isEmpty()) << c.what;
  }
  // A truncated package and one that is no zip at all.
  const QByteArray whole = readAll(dir.filePath("a.xlsx"));
  // A zip is found by the directory at its end, which the first half of the package has lost. The
  // four bytes are the mark of an entry with nothing after it.
  for (const QByteArray &bytes : {whole.left(whole.size() / 2), QByteArray("PK\x03\x04"), QByteArray()}) {
    QString why;
    EXPECT_FALSE(openXlsxBytes(bytes, &why));
    EXPECT_FALSE(why.isEmpty());
  }
}

// The bytes the heap holds now, as the allocator in use counts them.
qint64 heapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return qint64(__sanitizer_get_current_allocated_bytes());
#else
  // glibc counts blocks mapped on their own in hblkhd and not in uordblks. Large allocations are
  // made that way, so a table stored in one big block would be missed without the second number.
  const struct mallinfo2 m = mallinfo2();
  return qint64(m.uordblks + m.hblkhd);
#endif
}

TEST(Workbooks, TwoCellsFarApartMakeASmallTable) {
  QTemporaryDir dir;
  ASSERT_TRUE(orvelt::test::writeZip(
      dir.filePath("far.xlsx"),
      orvelt::test::workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ISBN</t></is></c>"
                                  "</row><row r=\"1000000\"><c r=\"AN1000000\"><v>2</v></c></row>")));
  QString why;
  // Taken before the file is opened, so the workbook object and the table both count. A full grid
  // would be 999999 rows by 40 columns, about 40 million cells, and 8 MiB leaves about a fifth of
  // a byte for each.
  const qint64 before = heapBytes();
  std::unique_ptr<TableFile> wb = openXlsx(dir.filePath("far.xlsx"), &why);
  ASSERT_TRUE(wb) << why.toStdString();
  const std::optional<Table> t = wb->readTable("Sheet1", &why);
  ASSERT_TRUE(t) << why.toStdString();
  // A few hundred bytes of file: the rows between the two cells hold nothing.
  EXPECT_LT(heapBytes() - before, 8 << 20);
  // Row 1 gives the titles, so sheet row 1000000 is table row 999998. AN is column 26 + 14 = 40.
  EXPECT_EQ(t->rowCount(), 999999);
  ASSERT_EQ(t->columnCount(), 40);
  EXPECT_EQ(t->columns().first(), QStringLiteral("ISBN"));
  EXPECT_EQ(t->columns().last(), QStringLiteral("F40"));
  EXPECT_EQ(t->cell(999998, 39), QStringLiteral("2"));
  EXPECT_TRUE(t->cell(999998, 0).isNull());
  EXPECT_TRUE(t->cell(500000, 39).isNull());
  Recordset rs(*t);
  rs.MoveLast();
  EXPECT_EQ(rs.value(u"F40").toString(), QStringLiteral("2"));
  rs.Move(-1);
  EXPECT_TRUE(rs.value(u"F40").isNull());
}

TEST(Workbooks, CharacterDataIsTextAndAFormulaWithoutItsValueIsMarked) {
  // A formula cell is read by its cached value. B3 has an empty v element, so it is Null without a
  // mark, while A3 has no v at all and is marked, as is B4, whose shared formula has no text
  // either. In the CDATA section & and < are plain text and are not decoded.
  const QByteArray sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>B</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t><![CDATA[R&D <x>]]></t></is></c>"
      "<c r=\"B2\" t=\"str\"><f>A2</f><v>R&amp;D</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><f>1+1</f></c><c r=\"B3\" t=\"str\"><f>\"\"</f><v></v></c></row>"
      "<row r=\"4\"><c r=\"B4\"><f t=\"shared\" si=\"0\"/></c></row>";
  QTemporaryDir dir;
  ASSERT_TRUE(orvelt::test::writeZip(dir.filePath("f.xlsx"), orvelt::test::workbookParts(sheet)));
  QString why;
  std::unique_ptr<TableFile> wb = openXlsx(dir.filePath("f.xlsx"), &why);
  ASSERT_TRUE(wb) << why.toStdString();
  const std::optional<Table> t = wb->readTable("Sheet1", &why);
  ASSERT_TRUE(t) << why.toStdString();
  // An empty cached result is a value; no cached result is not.
  EXPECT_EQ(rowsOf(*t), (QStringList{u8("R&D <x>|R&D"), u8("~!|~"), u8("~|~!")}));
  // The table's rows count from 0 and leave out the title row, so row 1 is sheet row 3, and the
  // reason names the cell as the sheet does.
  EXPECT_TRUE(t->badReason(1, 0).contains(QLatin1String("A3"))) << t->badReason(1, 0).toStdString();
  EXPECT_TRUE(t->badReason(2, 1).contains(QLatin1String("B4"))) << t->badReason(2, 1).toStdString();
  Recordset rs(*t);
  // badColumn answers for the current row, so the recordset first goes from row 0 to row 1, where
  // A is the marked cell.
  rs.Move(1);
  EXPECT_EQ(rs.badColumn(), QStringLiteral("A"));
}

TEST(Workbooks, AnEntryIsReadOnlyUnderItsBound) {
  QTemporaryDir dir;
  ASSERT_TRUE(orvelt::test::writeZip(dir.filePath("z.zip"), {{"big", QByteArray(1 << 20, '\0')},
                                                             {"small", "abc"}}));
  ZipReader z;
  QString why;
  ASSERT_TRUE(z.open(dir.filePath("z.zip"), &why)) << why.toStdString();
  EXPECT_FALSE(z.read("big", 1000, &why));
  EXPECT_TRUE(why.contains(QLatin1String("1000"))) << why.toStdString();
  // The entry is stored as "small", so names are matched without regard to case. A failed read
  // would turn into an empty array and differ from "abc".
  EXPECT_EQ(z.read("SMALL", 1000, &why).value_or(QByteArray()), QByteArray("abc"));
  EXPECT_FALSE(z.read("none", 1000, &why));
}

TEST(Workbooks, XlsHoldsTheSameCells) {
  QTemporaryDir dir;
  const QString path = dir.filePath("order.xls");
  QProcess py;
  // Debian's interpreter, which python3-xlwt installs into.
  py.start(QStringLiteral("/usr/bin/python3"),
           {QStringLiteral(ORVELT_FIXTURES "/tablefiles/make_xls.py"), path});
  // False covers an interpreter that did not start as well as one that runs over a minute; a
  // script that fails shows in the exit code below.
  ASSERT_TRUE(py.waitForFinished(60000)) << "python3 with xlwt (python3-xlwt) is needed";
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  QString why;
  std::unique_ptr<TableFile> wb = openXls(path, &why);
  ASSERT_TRUE(wb) << why.toStdString();
  EXPECT_EQ(wb->tableNames(), (QStringList{u8("订单"), u8("第二页")}));
  const std::optional<Table> t = wb->readTable(u8("订单"), &why);
  ASSERT_TRUE(t) << why.toStdString();
  EXPECT_EQ(t->columns(),
            (QStringList{"ISBN", u8("题名"), u8("价格"), u8("出版日期"), u8("备注"), "F6"}));
  QStringList expected;
  // Fields 0 to 5 of a row are kept, so the first one ends at F列 and loses True: this workbook has
  // no seventh column.
  for (const QString &row : kOrderRows) expected << row.section(u'|', 0, 5);
  EXPECT_EQ(rowsOf(*t), expected);
  // Not a workbook: a text file named .xls.
  ASSERT_TRUE(writeFile(dir.filePath("text.xls"), "ISBN,题名\n"));
  EXPECT_FALSE(openXls(dir.filePath("text.xls"), &why));
}

// mdbtools gives a value through a buffer it fills up to its size and
// cuts silently; a value that reaches it is not taken as whole.
TEST(AccessFiles, AValueThatFillsTheBufferMayBeCut) {
  EXPECT_GE(kMdbValueBytes, 64 * 1024);
  EXPECT_FALSE(blnMdbValueMayBeCut(255 * 3));  // a text column at its widest
  // The line is drawn four bytes under the buffer's size: with 65536 bytes, 65531 would pass as
  // whole and 65532 would count as perhaps cut.
  EXPECT_FALSE(blnMdbValueMayBeCut(kMdbValueBytes - 5));
  for (int len : {kMdbValueBytes - 4, kMdbValueBytes - 1, kMdbValueBytes})
    EXPECT_TRUE(blnMdbValueMayBeCut(len)) << len;
}

TEST(Recordsets, MoveThroughRowsAndReadByNameWithoutCase) {
  Table t("t", {"ISBN", u8("题名")});
  for (int r = 0; r < 3; ++r) {
    t.appendRow();
    t.setCell(r, 0, QString::number(r));
  }
  Recordset rs(std::move(t));
  EXPECT_EQ(rs.RecordCount(), 3);
  EXPECT_FALSE(rs.isBOF());
  EXPECT_EQ(rs.value(u"isbn").toString(), QStringLiteral("0"));
  bool ok = true;
  // ok is what tells a Null cell from a name that is no column: true here, where the cell was not
  // set, and false for "nothing".
  EXPECT_TRUE(rs.value(u8("题名"), &ok).isNull());
  EXPECT_TRUE(ok);
  rs.value(u"nothing", &ok);
  EXPECT_FALSE(ok);
  rs.MoveLast();
  EXPECT_EQ(rs.value(u"ISBN").toString(), QStringLiteral("2"));
  // From the last row, index 2, this goes to 3, the place after the rows, where there is no
  // current row and a read reports ok as false. Move(-2) counts from that place and lands on row
  // 1.
  rs.MoveNext();
  EXPECT_TRUE(rs.isEOF());
  rs.value(u"ISBN", &ok);
  EXPECT_FALSE(ok);
  rs.Move(-2);
  EXPECT_EQ(rs.value(u"ISBN").toString(), QStringLiteral("1"));
  // Row 1 less 5 would be -4, but the position stops just before the first row, so one MoveNext is
  // enough to reach row 0.
  rs.Move(-5);
  EXPECT_TRUE(rs.isBOF());
  rs.MoveNext();
  EXPECT_EQ(rs.value(u"ISBN").toString(), QStringLiteral("0"));
  rs.MovePrevious();
  EXPECT_TRUE(rs.isBOF());
  EXPECT_EQ(rs.fieldCount(), 2);
  EXPECT_EQ(rs.fieldName(1), u8("题名"));

  // With no rows, the recordset is before the first and after the last at once.
  Recordset empty(Table("e", {"A"}));
  EXPECT_TRUE(empty.isBOF());
  EXPECT_TRUE(empty.isEOF());
}

}  // namespace
