// Tables in a workbook: the names a sheet and its fields may have, rows
// under their fields as a row statement puts them, a workbook added to
// (its other sheets kept, hidden ones hidden, rows below the old ones),
// and what a rewrite of values only would lose, asked about first.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "common/u8.h"
#include "exchange/core/xlsxtable.h"
#include "reports/core/tablebook.h"
#include "tablefiles/xlsxfile.h"

using namespace orvelt::reports;

namespace {

// Sheet n (from 1) of a workbook as xlsx2csv reads it, tab-separated.
std::vector<QStringList> sheetRows(const QString &file, int n) {
  QProcess p;
  p.start(QStringLiteral("xlsx2csv"), {QStringLiteral("-d"), QStringLiteral("tab"),
                                       QStringLiteral("-s"), QString::number(n), file});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "xlsx2csv failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  std::vector<QStringList> rows;
  QString text = QString::fromUtf8(p.readAllStandardOutput());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) rows.push_back(line.split(u'\t'));
  return rows;
}

TEST(TableBookNames, RefusedWithTheReason) {
  const QStringList existing = {u8("BOOKS"), u8("其他")};
  struct Case {
    QString name;
    bool refused;
  };
  const Case cases[] = {
      {u8("NEW"), false},          {u8("A:B"), true},           {QString(32, u'X'), true},
      {QString(31, u'X'), false},  {u8("'A"), true},            {u8("A'B"), false},
      {u8("HISTORY"), true},       {u8("books"), true},         {QString(), true},
      {u8("A[1]"), true},          {u8("价格表"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString why = strTableNameFault(c.name, existing);
    EXPECT_EQ(!why.isEmpty(), c.refused) << why.toStdString();
  }
  const QString twice = strFieldNamesFault({u8("题名"), u8("价格"), u8("价格")});
  EXPECT_TRUE(twice.contains(u8("价格")) && twice.contains(u8("3"))) << twice.toStdString();
  EXPECT_TRUE(strFieldNamesFault({u8("a"), u8("A")}).contains(u8("2")));
  EXPECT_FALSE(strFieldNamesFault({u8("A"), QString()}).isEmpty());
  EXPECT_TRUE(strFieldNamesFault({u8("A"), u8("B")}).isEmpty());
}

TEST(TableBookRows, UnderTheirFields) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.xlsx"));
  TableBook b;
  QString why;
  ASSERT_TRUE(b.addTable(u8("BOOKS"), {u8("A"), u8("B"), u8("C")}, &why)) << why.toStdString();
  // The fields in another order and case: values follow their names.
  ASSERT_TRUE(b.startRows(u8("books"), {u8("c"), u8("a"), u8("b")}, &why)) << why.toStdString();
  ASSERT_TRUE(b.addRow({u8("3"), u8("it's"), u8("2")}, &why));
  ASSERT_TRUE(b.addRow({u8("6"), u8("4"), QString()}, &why));
  ASSERT_TRUE(b.addRow({QString(), QString(), QString()}, &why));  // nothing written
  ASSERT_TRUE(b.addRow({u8("9"), u8("007"), u8("=1+1")}, &why));
  EXPECT_FALSE(b.addRow({QString(kTableCellMaxChars + 1, u'x'), u8("x"), u8("x")}, &why));
  // The fifth row given, the empty one counted: the grid's fifth row.
  EXPECT_TRUE(why.contains(u8("第5行")) && why.contains(u8("C"))) << why.toStdString();
  EXPECT_EQ(b.rowsAdded(), 3);
  ASSERT_TRUE(b.save(file, &why)) << why.toStdString();
  const std::vector<QStringList> rows = sheetRows(file, 1);
  const std::vector<QStringList> want = {{u8("A"), u8("B"), u8("C")},
                                         {u8("it's"), u8("2"), u8("3")},
                                         {u8("4"), QString(), u8("6")},
                                         {u8("007"), u8("=1+1"), u8("9")}};
  EXPECT_EQ(rows, want);
  // A field the sheet lacks fails as the engine does, naming it.
  EXPECT_FALSE(b.startRows(u8("BOOKS"), {u8("A"), u8("价格")}, &why));
  EXPECT_TRUE(why.startsWith(u8("导出错误")) && why.contains(u8("价格"))) << why.toStdString();
}

// A workbook of three sheets, the second hidden and the third with a
// formula and merged cells, written by the library directly.
void threeSheets(const QString &file) {
  lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
  lxw_worksheet *a = workbook_add_worksheet(wb, "OLD");
  worksheet_write_string(a, 0, 0, "ID", nullptr);
  worksheet_write_string(a, 0, 1, "NAME", nullptr);
  worksheet_write_string(a, 1, 0, "1", nullptr);
  worksheet_write_string(a, 1, 1, "first", nullptr);
  lxw_worksheet *h = workbook_add_worksheet(wb, "FLAGGED");
  worksheet_write_string(h, 0, 0, "X", nullptr);
  worksheet_write_string(h, 1, 0, "secret", nullptr);
  worksheet_hide(h);
  lxw_worksheet *f = workbook_add_worksheet(wb, "SUMS");
  worksheet_write_string(f, 0, 0, "N", nullptr);
  worksheet_write_formula_num(f, 1, 0, "=1+1", nullptr, 2);
  worksheet_merge_range(f, 3, 0, 3, 2, "merged", nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

TEST(TableBookAddTo, OtherSheetsKeptRowsBelow) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("three.xlsx"));
  threeSheets(file);
  TableBook b;
  QString why;
  ASSERT_TRUE(b.load(file, &why)) << why.toStdString();
  EXPECT_TRUE(b.loses());
  EXPECT_EQ(b.sheetNames(), (QStringList{u8("OLD"), u8("FLAGGED"), u8("SUMS")}));
  EXPECT_EQ(b.sheetNames(true), (QStringList{u8("OLD"), u8("SUMS")}));
  ASSERT_TRUE(b.startRows(u8("OLD"), {u8("NAME"), u8("ID")}, &why)) << why.toStdString();
  ASSERT_TRUE(b.addRow({u8("second"), u8("2")}, &why));
  EXPECT_FALSE(b.addTable(u8("sums"), {u8("A")}, &why));
  ASSERT_TRUE(b.save(file, &why)) << why.toStdString();

  EXPECT_EQ(sheetRows(file, 1), (std::vector<QStringList>{
                                    {u8("ID"), u8("NAME")}, {u8("1"), u8("first")}, {u8("2"), u8("second")}}));
  EXPECT_EQ(sheetRows(file, 2), (std::vector<QStringList>{{u8("X")}, {u8("secret")}}));
  // Only the values stay, and nothing else is lost.
  TableBook again;
  ASSERT_TRUE(again.load(file, &why)) << why.toStdString();
  EXPECT_FALSE(again.loses());
  EXPECT_EQ(again.sheetNames(true), (QStringList{u8("OLD"), u8("SUMS")}));
  const auto &sums = again.sheet(2).table;
  EXPECT_EQ(sums.cell(0, 0), u8("2"));
  EXPECT_EQ(sums.cell(2, 0), u8("merged"));
  // The formula's value stays a number, the texts texts, the row added
  // under a text field a text.
  using orvelt::tablefiles::XlsxKind;
  EXPECT_EQ(again.sheet(2).kind(0, 0), XlsxKind::Number);
  EXPECT_EQ(again.sheet(2).kind(2, 0), XlsxKind::Text);
  for (int r = 0; r < 2; ++r) EXPECT_EQ(again.sheet(0).kind(r, 0), XlsxKind::Text) << r;
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"three.xlsx"});
}

// A sheet of every kind of cell, written by the library directly: numbers
// (one with more digits than 15), booleans, dates of the 1900 count with
// and without a time, texts that look like numbers, an empty title.
void typedSheet(const QString &file) {
  lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
  lxw_worksheet *s = workbook_add_worksheet(wb, "TYPED");
  lxw_format *day = workbook_add_format(wb);
  format_set_num_format(day, "yyyy-mm-dd");
  lxw_format *time = workbook_add_format(wb);
  format_set_num_format(time, "yyyy-mm-dd hh:mm:ss");
  const char *titles[] = {"N", "B", "D", "T", nullptr, "S"};
  for (int c = 0; c < 6; ++c)
    if (titles[c]) worksheet_write_string(s, 0, lxw_col_t(c), titles[c], nullptr);
  worksheet_write_number(s, 1, 0, 45.5, nullptr);
  worksheet_write_boolean(s, 1, 1, 1, nullptr);
  worksheet_write_number(s, 1, 2, 45321, day);
  worksheet_write_string(s, 1, 3, "007", nullptr);
  worksheet_write_string(s, 1, 4, "x", nullptr);
  worksheet_write_number(s, 1, 5, 1.0 / 3, nullptr);
  worksheet_write_number(s, 2, 0, 12, nullptr);
  worksheet_write_boolean(s, 2, 1, 0, nullptr);
  worksheet_write_number(s, 2, 2, 45321.75, time);
  worksheet_write_string(s, 2, 3, "12", nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

TEST(TableBookAddTo, CellsKeepTheirKinds) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("typed.xlsx"));
  typedSheet(file);
  const std::vector<QStringList> before = sheetRows(file, 1);
  TableBook b;
  QString why;
  ASSERT_TRUE(b.load(file, &why)) << why.toStdString();
  ASSERT_TRUE(b.addTable(u8("ADDED"), {u8("A")}, &why)) << why.toStdString();
  ASSERT_TRUE(b.save(file, &why)) << why.toStdString();

  // xlsx2csv shows the sheet as before: booleans TRUE and FALSE, the dates
  // in its own date form, no title made up for the empty one.
  EXPECT_EQ(sheetRows(file, 1), before);
  EXPECT_EQ(before[1],
            (QStringList{"45.5", "TRUE", "2024-01-30", "007", "x", "0.3333333333333333"}));
  // Told to show dates its own way, it does so only for the cells that are
  // dates.
  QProcess p;
  p.start(QStringLiteral("xlsx2csv"), {"-d", "tab", "-f", "%d/%m/%Y", "-s", "1", file});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[1].split(u'\t'),
            (QStringList{"45.5", "TRUE", "30/01/2024", "007", "x", "0.3333333333333333"}));
  EXPECT_EQ(lines[2].split(u'\t').mid(0, 4), (QStringList{"12", "FALSE", "30/01/2024", "12"}));

  // The project's reader finds each cell's kind and its exact value.
  using orvelt::tablefiles::XlsxKind;
  const auto book = orvelt::tablefiles::readXlsxWorkbook(file, &why);
  ASSERT_TRUE(book) << why.toStdString();
  ASSERT_EQ(book->sheets.size(), 2u);
  const auto &typed = book->sheets[0];
  const auto kind = [&](int row, int col) {
    return typed.kinds.at(size_t(row + 1) * size_t(typed.table.columnCount()) + size_t(col));
  };
  const struct {
    int row, col;
    XlsxKind kind;
    const char *value;
  } cells[] = {
      {-1, 0, XlsxKind::Text, "N"},       {-1, 4, XlsxKind::BlankTitle, "F5"},
      {0, 0, XlsxKind::Number, "45.5"},   {0, 1, XlsxKind::Boolean, "1"},
      {0, 2, XlsxKind::Date, "45321"},    {0, 3, XlsxKind::Text, "007"},
      {1, 0, XlsxKind::Number, "12"},     {1, 1, XlsxKind::Boolean, "0"},
      {1, 2, XlsxKind::Date, "45321.75"}, {1, 3, XlsxKind::Text, "12"},
  };
  for (const auto &c : cells) {
    EXPECT_EQ(kind(c.row, c.col), c.kind) << c.row << "," << c.col;
    EXPECT_EQ(c.row < 0 ? typed.table.columns()[c.col] : typed.table.cell(c.row, c.col), c.value)
        << c.row << "," << c.col;
  }
  EXPECT_EQ(typed.table.cell(0, 5).toDouble(), 1.0 / 3);
}

TEST(TableBookRows, NumberFieldsTakeNumbers) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("n.xlsx"));
  TableBook b;
  QString why;
  ASSERT_TRUE(b.addTable(u8("LIST"), {u8("序号"), u8("价格"), u8("财产号")}, &why));
  ASSERT_TRUE(b.startRows(u8("LIST"), {u8("序号"), u8("价格"), u8("财产号")}, &why, {1, 1, 0}));
  ASSERT_TRUE(b.addRow({u8("1"), u8("30.60"), u8("0001")}, &why));
  ASSERT_TRUE(b.addRow({u8("2"), u8("约10元"), u8("0002")}, &why));
  ASSERT_TRUE(b.save(file, &why)) << why.toStdString();
  using orvelt::tablefiles::XlsxKind;
  const auto book = orvelt::tablefiles::readXlsxWorkbook(file, &why);
  ASSERT_TRUE(book) << why.toStdString();
  const std::vector<XlsxKind> want = {XlsxKind::Text,   XlsxKind::Text,   XlsxKind::Text,
                                      XlsxKind::Number, XlsxKind::Number, XlsxKind::Text,
                                      XlsxKind::Number, XlsxKind::Text,   XlsxKind::Text};
  EXPECT_EQ(book->sheets[0].kinds, want);
  // The price shows its two decimals.
  EXPECT_EQ(sheetRows(file, 1)[1], (QStringList{"1", "30.60", "0001"}));
  for (const char *t : {"0", "-12.5", "123456789012345"}) EXPECT_TRUE(blnPlainNumber(u8(t))) << t;
  for (const char *t : {"007", "1e5", "12.", ".5", " 1", "12元", "", "-", "1234567890123456"})
    EXPECT_FALSE(blnPlainNumber(u8(t))) << t;
}

TEST(TableBookAddTo, UnreadableFileNamed) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("not.xlsx"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a workbook");
  f.close();
  TableBook b;
  QString why;
  EXPECT_FALSE(b.load(file, &why));
  EXPECT_TRUE(why.contains(file)) << why.toStdString();
}

}  // namespace
