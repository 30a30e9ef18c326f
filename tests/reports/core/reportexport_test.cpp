// The report's text, HTML and XML files: the lines and pieces as the file
// formats fix them, GBK bytes against golden files, characters the code
// page or XML cannot hold, and failures that leave the old file in place.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "common/u8.h"
#include "platform/gbk.h"
#include "reports/core/reportexport.h"
#include "reports/core/reportpage.h"
#include "support/readonlypath.h"

using namespace orvelt::reports;

namespace {

// A file that cannot be opened reads as a marker text, so a comparison does not take it for an
// empty file.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString fixture(const char *name) {
  // ORVELT_FIXTURES has to expand to a string literal, because it is joined to the next one at
  // compile time.
  return QStringLiteral(ORVELT_FIXTURES "/reports/") + QLatin1String(name);
}

// The sheet as the report window takes it: two header rows (row 1 the
// titles the report opened with), the sequence column 0.
ReportSheet sheet(const QStringList &titles, const std::vector<QStringList> &data,
                  const std::vector<int> &hidden = {}) {
  ReportSheet s;
  // The texts cover a line break, markup characters and an empty box. The last one must not reach
  // the text file: the head expected there ends with box 5.
  const QStringList boxes = {u8("馆藏报表"), u8("第一行\n第二行"), u8("馆&<"), u8("三"),
                             QString(),    u8("五"),               u8("六不出")};
  for (const QString &b : boxes) {
    ReportBox box;
    box.text = b;
    s.boxes.push_back(box);
  }
  ReportGrid &g = s.grid;
  g.headerRows = 2;
  g.fixedCols = 1;
  // One column more than the titles, for the sequence numbers.
  g.cols.resize(size_t(titles.size() + 1));
  // Hidden indexes count grid columns, with the sequence column as 0, so {2} hides the second
  // title.
  for (int c : hidden) g.cols[size_t(c)].hidden = true;
  g.rows.push_back(QStringList{QString()} + titles);
  QStringList original{QString()};
  // Row 1 gets titles unlike those of row 0, so an export that took its titles from the wrong
  // header row would fail the comparisons.
  for (int i = 0; i < titles.size(); ++i) original << QStringLiteral("ORIG%1").arg(i);
  g.rows.push_back(original);
  int n = 0;
  for (const QStringList &row : data) g.rows.push_back(QStringList{QString::number(++n)} + row);
  return s;
}

// One character outside the BMP, held as two UTF-16 units. It shows whether replacement and
// counting go by character: it must give one "?" or one reference, not two.
const QString kEmoji = QString::fromUcs4(U"\U0001F600");

TEST(ReportExportText, LinesAsTheFileFixesThem) {
  QTemporaryDir dir;
  struct Case {
    const char *name;
    ReportSheet sheet;
    QByteArray tail;  // after the boxes' lines
    qint64 changed;
  };
  // A line break inside a box becomes CR LF, and the empty box 4 still takes a line of its own.
  const QByteArray head = gbk::encode(u8("馆藏报表\r\n")) + QByteArray(81, '=') + "\r\n" +
                          gbk::encode(u8("第一行\r\n第二行\r\n馆&<\r\n三\r\n\r\n五\r\n")) +
                          QByteArray(81, '=') + "\r\n";
  // A hidden column goes with its separator, while an empty cell keeps its own: "it's" followed by
  // an empty visible cell gives "it's|". With all columns hidden the title row and the two data
  // rows still end their lines, which makes three bare CR LF. In the last case two characters are
  // replaced and one "?" was typed, so three question marks go with a count of 2.
  const Case cases[] = {
      // Renamed titles go out, not row 1's; column 2 is hidden.
      {"renamed, hidden",
       sheet({u8("题名"), u8("隐藏"), u8("价格")}, {{u8("a<b&c"), u8("x"), u8("12")}, {u8("it's"), {}, {}}}, {2}),
       gbk::encode(u8("题名|价格\r\na<b&c|12\r\nit's|\r\n")), 0},
      {"every column hidden", sheet({u8("A"), u8("B")}, {{u8("1"), u8("2")}, {u8("3"), u8("4")}}, {1, 2}),
       "\r\n\r\n\r\n", 0},
      {"no data rows", sheet({u8("A"), u8("B")}, {}), "A|B\r\n", 0},
      // A character GBK lacks becomes "?" and is counted; a "?" typed is not.
      {"outside GBK", sheet({u8("A")}, {{u8("ก?") + kEmoji}}), "A\r\n???\r\n", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one file name, so from the second on the writer also has to replace an
    // existing file.
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    const ReportExportResult r = writeReportText(file, reportExportTable(c.sheet));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readAll(file), head + c.tail);
    EXPECT_EQ(r.changed, c.changed);
  }
  // Hidden files are listed too, so a temporary file left beside the result would be found.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
}

TEST(ReportExportHtml, GoldenPages) {
  QTemporaryDir dir;
  struct Case {
    const char *golden;
    ReportSheet sheet;
    qint64 changed;
  };
  // The count covers characters that GBK lacks even though HTML can carry them as references,
  // hence 2 for the first page.
  const Case cases[] = {
      {"renamed.html",
       sheet({u8("题名"), u8("隐藏"), u8("价格")}, {{u8("a<b&c"), u8("x"), u8("12")}, {u8("ก") + kEmoji, {}, {}}}, {2}),
       2},
      {"allhidden.html", sheet({u8("A"), u8("B")}, {{u8("1"), u8("2")}}, {1, 2}), 0},
      {"norows.html", sheet({u8("A"), u8("B")}, {}), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    const QString file = dir.filePath(QStringLiteral("out.html"));
    const ReportExportResult r = writeReportHtml(file, reportExportTable(c.sheet));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // With the variable set, a run stores its own output as the golden page. QFile::copy does not
    // overwrite, so the old page has to be deleted first.
    if (qEnvironmentVariableIsSet("ORVELT_WRITE_GOLDEN")) QFile::copy(file, fixture(c.golden));
    EXPECT_EQ(readAll(file), readAll(fixture(c.golden)));
    EXPECT_EQ(r.changed, c.changed);
  }
  // Every column hidden: the rows hold their markers only.
  EXPECT_TRUE(readAll(fixture("allhidden.html")).contains("<table width='100%' border='1' "
                                                          "cellpadding='0' cellspacing='2'> <tr> </tr> <tr> </tr></table>"));
  // The page is one line: a single CR LF, at its end.
  const QByteArray page = readAll(fixture("renamed.html"));
  EXPECT_EQ(page.count("\r\n"), 1);
  EXPECT_TRUE(page.endsWith("</body></html>\r\n"));
  EXPECT_TRUE(page.contains("a&lt;b&amp;c"));
  // The references give whole code points in decimal: U+0E01 is 3585 and U+1F600 is 128512, not
  // the two surrogate halves.
  EXPECT_TRUE(page.contains("&#3585;&#128512;"));
}

TEST(ReportExportXml, RowsKeepTheirCellsAndTitles) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.xml"));
  const ReportSheet s = sheet({u8("a/b c"), u8("隐"), u8("题\"名")},
                              {{u8("x<&>y"), u8("no"), u8("一\x1f二")}, {{}, {}, kEmoji}}, {2});
  const ReportExportResult r = writeReportXml(file, reportExportTable(s));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  // Only the control character U+001F counts: XML 1.0 does not allow it, so it becomes "?". The
  // emoji fits in UTF-8 and stays as it is.
  EXPECT_EQ(r.changed, 1);
  const QByteArray bytes = readAll(file);
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  QXmlStreamReader x(bytes);
  // Each bb element opens a row and each c adds a pair of title and text. The title travels in the
  // attribute t, so one with a slash, blank or quote needs no valid element name.
  std::vector<std::vector<std::pair<QString, QString>>> rows;
  QString root;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (root.isEmpty()) root = x.name().toString();
    if (x.name() == QLatin1String("bb")) rows.emplace_back();
    if (x.name() == QLatin1String("c")) {
      // The attribute is read first, because readElementText() moves the reader on to the end of
      // the element, where the attributes are gone.
      const QString t = x.attributes().value(QLatin1String("t")).toString();
      rows.back().emplace_back(t, x.readElementText());
    }
  }
  // atEnd() is also true after a parse error, so the loop's end alone does not show that the file
  // is well formed.
  ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
  EXPECT_EQ(root, QLatin1String("aa"));
  using Row = std::vector<std::pair<QString, QString>>;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Row{{u8("a/b c"), u8("x<&>y")}, {u8("题\"名"), u8("一?二")}}));
  // Empty cells are still written, so a row keeps one pair for every visible column.
  EXPECT_EQ(rows[1], (Row{{u8("a/b c"), QString()}, {u8("题\"名"), kEmoji}}));
}

// A folder that takes no files, and a write failing halfway: the message
// names the file and the old file stays as it was.
TEST(ReportExportFailure, OldFileStays) {
  QTemporaryDir dir;
  const ReportExportTable t =
      reportExportTable(sheet({u8("A")}, {{u8("1")}, {u8("2")}, {u8("3")}}));
  using Writer = ReportExportResult (*)(const QString &, const ReportExportTable &);
  // The three writers share one signature, so the same failures run against all of them.
  for (Writer w : {Writer(writeReportText), Writer(writeReportHtml), Writer(writeReportXml)}) {
    const QString file = dir.filePath(QStringLiteral("old.txt"));
    {
      // The inner block closes the file, so "old" is on disk before the writer starts.
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
    // Row 2 of 3 fails, after output has begun, so the old file survives only if the new content
    // is kept apart from it until the end.
    setReportWriteFault([](qint64 row) { return row == 2; });
    ReportExportResult r = w(file, t);
    // The fault is taken out before the second attempt, which must fail because of the folder and
    // nothing else.
    setReportWriteFault({});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(file)) << r.error.toStdString();
    EXPECT_EQ(readAll(file), "old");
    {
      // The block limits ro to this one call; the checks after it run when it is gone.
      orvelt::test::ReadOnlyPath ro(dir.path());
      r = w(file, t);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(file)) << r.error.toStdString();
    EXPECT_EQ(readAll(file), "old");
    // Neither failure may leave a partly written file, hidden or not, beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});
  }
}

TEST(ReportExportText, DoneMessageCountsChanges) {
  ReportExportResult r;
  // A fresh result counts no changes and gives the plain message; once characters were replaced,
  // the message names their number.
  EXPECT_EQ(reportExportDoneText(r, false), u8("文件导出完毕！"));
  r.changed = 3;
  EXPECT_TRUE(reportExportDoneText(r, false).contains(QLatin1String("3")));
}

}  // namespace
