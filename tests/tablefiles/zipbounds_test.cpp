// Workbooks made to fill the memory are refused with their reason: entries
// whose data overlap, entries that say they unpack to more than the bound
// together, too many entries, and a part that unpacks past the size its
// header declares. The packages are written byte by byte and stay small.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/u8.h"
#include "support/handzip.h"
#include "support/tablefixtures.h"
#include "tablefiles/xlsxfile.h"
#include "tablefiles/zipread.h"

using namespace orvelt::tablefiles;
using namespace orvelt::test;

namespace {

// The parts of a one-sheet workbook as honest entries, the sheet last.
QList<HandEntry> workbookEntries() {
  QList<HandEntry> out;
  for (const auto &[name, bytes] :
       workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>题名</t></is></c></row>"
                     "<row r=\"2\"><c r=\"A2\"><v>7</v></c></row>"))
    out << deflatedEntry(name.toUtf8(), bytes);
  return out;
}

}  // namespace

TEST(ZipBounds, HostileWorkbooksAreRefusedWithTheirReason) {
  QList<HandEntry> lying = workbookEntries();
  {
    // The sheet says 40 bytes and unpacks to its whole text.
    HandEntry &sheet = lying.last();
    ASSERT_EQ(sheet.name, "xl/worksheets/sheet1.xml");
    ASSERT_GT(sheet.size, 40u);
    sheet.size = 40;
  }
  QList<HandEntry> overlapping = workbookEntries();
  // Twenty more entries on the sheet's body, the last of the parts.
  const int sheet = int(overlapping.size()) - 1;
  for (int i = 0; i < 20; ++i)
    overlapping << HandEntry{"xl/media/copy" + QByteArray::number(i), {}, 0, 0, 0, sheet};
  QList<HandEntry> declared = workbookEntries();
  for (int i = 0; i < 3; ++i)
    declared << lyingEntry("xl/media/big" + QByteArray::number(i), "x", quint64(900) << 20);
  struct Case {
    const char *what;
    QByteArray package;
    QString reason;  // a part of why
  };
  const QList<Case> cases = {
      {"lying sheet", handZip(lying), u8("xl/worksheets/sheet1.xml：解压后超过声明的40字节")},
      {"overlapping entries", handZip(overlapping), u8("的数据重叠")},
      {"declared total", handZip(declared), u8("解压后共")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QString why;
    // A sheet is read when it is asked for.
    if (std::unique_ptr<TableFile> wb = openXlsxBytes(c.package, &why)) {
      EXPECT_FALSE(wb->readTable("Sheet1", &why));
    }
    EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("w.xlsx"), c.package));
    why.clear();
    EXPECT_FALSE(readXlsxWorkbook(dir.filePath("w.xlsx"), &why));
    EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
  }
  // The same parts told truthfully open.
  QString why;
  std::unique_ptr<TableFile> wb = openXlsxBytes(handZip(workbookEntries()), &why);
  ASSERT_TRUE(wb) << why.toStdString();
  std::optional<Table> t = wb->readTable("Sheet1", &why);
  ASSERT_TRUE(t) << why.toStdString();
  EXPECT_EQ(t->columns(), QStringList{u8("题名")});
}

// The bounds are the reader's own: lowered, they refuse a package early and
// hold every read of it together.
TEST(ZipBounds, TheReadersBoundsCountEveryEntryTogether) {
  QList<HandEntry> entries;
  for (int i = 0; i < 4; ++i)
    entries << deflatedEntry("part" + QByteArray::number(i), QByteArray(1000, char('a' + i)));
  const QByteArray package = handZip(entries);
  struct Case {
    const char *what;
    ZipBounds bounds;
    bool opens;
    int readable;  // parts read whole, in order, before one is refused
    QString reason;
  };
  const QList<Case> cases = {
      {"defaults", {}, true, 8, {}},
      {"total while reading", {qint64(1) << 30, 4000, 100}, true, 4,
       u8("part0：包解压后超过上限4000字节")},
      {"entries", {qint64(1) << 30, qint64(1) << 30, 3}, false, 0, u8("包含4个文件，超过上限3个")},
      {"declared total", {qint64(1) << 30, 3999, 100}, false, 0, u8("解压后共4000字节，超过上限3999字节")},
      {"one entry", {999, qint64(1) << 30, 100}, true, 0, u8("part0：解压后1000字节，超过上限999字节")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZipReader z;
    z.setBounds(c.bounds);
    QString why;
    ASSERT_EQ(z.openBytes(package, &why), c.opens) << why.toStdString();
    if (!c.opens) {
      EXPECT_EQ(why, c.reason);
      continue;
    }
    EXPECT_EQ(z.declaredTotal(), 4000);
    // Every part twice: the second reading counts as much as the first.
    int read = 0;
    for (int i = 0; i < 8; ++i) {
      const auto bytes = z.read("part" + QString::number(i % 4), qint64(1) << 20, &why);
      if (!bytes) break;
      EXPECT_EQ(*bytes, QByteArray(1000, char('a' + i % 4)));
      ++read;
    }
    EXPECT_EQ(read, c.readable);
    if (read < 8) {
      EXPECT_EQ(why, c.reason);
    }
  }
}
