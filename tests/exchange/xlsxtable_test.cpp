// The workbook writer: text cells read back by xlsx2csv, the sheet-name
// rules, and a target that holds what it held before whenever a run does
// not finish.

#include <sys/stat.h>

#include "exchange/core/xlsxtable.h"
#include "exportfixture.h"
#include "support/readonlypath.h"

using namespace exporttest;
namespace ex = orvelt::exchange;

namespace {

QStringList leftovers(const QTemporaryDir &dir) {
  return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

TEST(XlsxTable, EveryCellIsTextUnderItsTitle) {
  QTemporaryDir dir;
  const QString file = dir.filePath("t.xlsx");
  ex::XlsxTable t(file, u8("列表数据20240501"));
  ASSERT_TRUE(t.open({u8("MARC号"), u8("题名"), "ISBN", u8("册数")})) << t.errorString().toStdString();
  ASSERT_TRUE(t.addRow({"0000000123", u8("中国文学史"), "0071234567", "001"}));
  ASSERT_TRUE(t.addRow({"0000000124", "", "", "2"}));
  // Text that looks like a formula or a number stays as typed.
  ASSERT_TRUE(t.addRow({"=1+1", "1e5", "  blanks  ", "A\tB"}));
  ASSERT_TRUE(t.close()) << t.errorString().toStdString();
  EXPECT_EQ(t.rowsWritten(), 3);
  std::vector<QStringList> rows;
  QString sheet;
  ASSERT_TRUE(readWorkbook(file, &rows, &sheet));
  EXPECT_EQ(sheet, u8("列表数据20240501"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (QStringList{u8("MARC号"), u8("题名"), "ISBN", u8("册数")}));
  EXPECT_EQ(rows[1], (QStringList{"0000000123", u8("中国文学史"), "0071234567", "001"}));
  EXPECT_EQ(rows[2], (QStringList{"0000000124", "", "", "2"}));
  EXPECT_EQ(rows[3][0], "=1+1");
  EXPECT_EQ(rows[3][1], "1e5");
  EXPECT_EQ(rows[3][2], "  blanks  ");
  EXPECT_EQ(leftovers(dir), QStringList{"t.xlsx"});
}

// A workbook is readable by the others a PDF is readable by: the umask
// decides, not the temporary name it was written under.
TEST(XlsxTable, AWorkbookHasThePermissionsOfAPlainFile) {
  QTemporaryDir dir;
  for (const mode_t mask : {mode_t(022), mode_t(077)}) {
    SCOPED_TRACE(mask);
    const mode_t before = ::umask(mask);
    const QString file = dir.filePath(QStringLiteral("p%1.xlsx").arg(mask));
    const QString plain = dir.filePath(QStringLiteral("p%1.pdf").arg(mask));
    QFile pdf(plain);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    ex::XlsxTable t(file, "S");
    ASSERT_TRUE(t.open({"A"}));
    ASSERT_TRUE(t.addRow({"1"}));
    ASSERT_TRUE(t.close()) << t.errorString().toStdString();
    ::umask(before);
    struct stat book {
    }, other{};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &book), 0);
    ASSERT_EQ(::stat(QFile::encodeName(plain).constData(), &other), 0);
    EXPECT_EQ(book.st_mode & 0777, other.st_mode & 0777);
    EXPECT_EQ(book.st_mode & 0777, 0666 & ~mask);
  }
}

TEST(XlsxTable, SheetNamesAreChecked) {
  struct Case {
    QString name;
    bool ok;
  };
  const Case cases[] = {{u8("列表数据20240501"), true}, {QString(31, u'B'), true},
                        {QString(32, u'B'), false},      {"", false},
                        {"A:B", false},                  {"A\\B", false},
                        {"A/B", false},                  {"A?B", false},
                        {"A*B", false},                  {"A[B", false},
                        {"A]B", false}};
  QTemporaryDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(ex::strSheetNameFault(c.name).isEmpty(), c.ok);
    ex::XlsxTable t(dir.filePath("s.xlsx"), c.name);
    EXPECT_EQ(t.open({"A"}), c.ok) << t.errorString().toStdString();
    if (c.ok) {
      EXPECT_TRUE(t.close());
    }
  }
}

TEST(XlsxTable, AnUnfinishedRunLeavesTheOldFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath("old.xlsx");
  writeFile(file, "old bytes");
  // A write that fails halfway.
  ex::setXlsxRowFault([](qint64 row) { return row == 500; });
  {
    ex::XlsxTable t(file, "S");
    ASSERT_TRUE(t.open({"A", "B"}));
    bool ok = true;
    for (int r = 0; ok && r < 1000; ++r) ok = t.addRow({QString::number(r), "x"});
    EXPECT_FALSE(ok);
    EXPECT_TRUE(t.errorString().contains(file)) << t.errorString().toStdString();
    EXPECT_FALSE(t.close());
  }
  ex::setXlsxRowFault({});
  EXPECT_EQ(readAll(file), "old bytes");
  // Discarded, or dropped without closing.
  {
    ex::XlsxTable t(file, "S");
    ASSERT_TRUE(t.open({"A"}));
    ASSERT_TRUE(t.addRow({"1"}));
    t.discard();
  }
  {
    ex::XlsxTable t(file, "S");
    ASSERT_TRUE(t.open({"A"}));
  }
  EXPECT_EQ(readAll(file), "old bytes");
  // A cell longer than a cell holds is refused, not cut.
  {
    ex::XlsxTable t(file, "S");
    ASSERT_TRUE(t.open({"A"}));
    EXPECT_FALSE(t.addRow({QString(ex::kXlsxCellMaxChars + 1, u'x')}));
  }
  EXPECT_EQ(readAll(file), "old bytes");
  EXPECT_EQ(leftovers(dir), QStringList{"old.xlsx"});
  // A folder that takes no files: refused at once, by the file's name.
  {
    orvelt::test::ReadOnlyPath ro(dir.path());
    ex::XlsxTable t(dir.filePath("new.xlsx"), "S");
    EXPECT_FALSE(t.open({"A"}));
    EXPECT_TRUE(t.errorString().contains(dir.filePath("new.xlsx"))) << t.errorString().toStdString();
  }
  EXPECT_EQ(leftovers(dir), QStringList{"old.xlsx"});
}

}  // namespace
