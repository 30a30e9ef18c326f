// User templates: the text file's layout and escapes, the three files saved
// whole or not at all, and read back only when all three are sound.

#include "reports/core/reporttemplate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/u8.h"
#include "platform/gbk.h"
#include "support/readonlypath.h"

using namespace orvelt::reports;

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file, so callers that
// compare contents depend on the files being there.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A void function because ASSERT_TRUE returns from it. A failed open ends only this helper and
// marks the test failed, while the caller runs on. A file removed earlier is created again.
void writeAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A template of k report columns with its text-box column.
ReportTemplate sample(int k) {
  ReportTemplate t;
  for (int i = 1; i <= k; ++i) {
    SetupRow r;
    r.content = QStringLiteral("T%1").arg(i);
    r.name = u8("列%1").arg(i);
    r.inputCol = i;
    // Each row gets its own width, so a row read back into the wrong place shows: the eighth row
    // of sample(8) has 1008.
    r.width = 1000 + i;
    t.setup.rows.push_back(r);
  }
  std::vector<SetupBox> boxes(7);
  for (int i = 0; i < 7; ++i) boxes[size_t(i)].text = QStringLiteral("box%1").arg(i);
  boxes[0].font = ReportFont{u8("黑体"), 14.25, true};
  boxes[3].fore = QColor(0x12, 0x34, 0x56);
  // Puts the seven boxes and the sequence flag 1 into the set-up; the load test below expects both
  // back.
  subSaveTxtStyle(t.setup, boxes, 1);
  // The last two values differ, so swapping them in the page string "9;1;680;680;1440;1200" would
  // be noticed.
  PageSetupValues page{9, 1, 680, 680, 1440, 1200};
  t.setup.pageSetup = strPageSetup(page);
  t.format.lineStyle = 4;
  t.format.back = QColor(0xFF, 0xFF, 0xE0);
  ReportGridFormat::Column c;
  c.content = "T1";
  c.merge = true;
  c.header.back = QColor(0xE0, 0xE0, 0xE0);
  // A default column goes first, so the merged column with the grey header must come back at index
  // 1.
  t.format.columns = {ReportGridFormat::Column(), c};
  return t;
}

TEST(TemplateText, EscapesGiveEveryTextBack) {
  const QString texts[] = {"plain",
                           "a|b",
                           "back\\slash",
                           u8("两行\r\n标题"),
                           "\\|\\n",
                           QString::fromUcs4(U"\U0001F600 emoji"),
                           u8("€ and ✓ and 書"),
                           QString(QChar(0x1F)) + "unit",
                           ""};
  for (const QString &t : texts) {
    const QString written = strEscapeCell(t);
    // A bar passes only if the written text also holds a backslash-bar, because a bare bar would
    // end the cell.
    EXPECT_FALSE(written.contains(u'|') && !written.contains(QStringLiteral("\\|")));
    // A raw line feed would split the row, since the file has one table row to a line.
    EXPECT_FALSE(written.contains(u'\n'));
    // What is written goes into GBK without a "?".
    EXPECT_EQ(gbk::decode(gbk::encode(written)), written) << t.toStdString();
    QString back;
    ASSERT_TRUE(blnUnescapeCell(written, &back)) << written.toStdString();
    EXPECT_EQ(back, t);
  }
  QString out;
  for (const char *bad : {"a\\", "\\x", "\\u12", "\\u12G4"})
    EXPECT_FALSE(blnUnescapeCell(QString::fromLatin1(bad), &out)) << bad;
}

TEST(TemplateText, TheLayoutOfTheTextFile) {
  // The heading line and the k rows share their lines with the seven boxes, so the longer of the
  // two sets the count: 3 and 6 columns both give 7 lines, 9 columns give 10.
  for (int k : {3, 6, 9}) {
    ReportTemplate t = sample(k);
    t.setup.rows[0].output = false;
    t.setup.rows[1].name = u8("题名|副题名");
    const QByteArray bytes = bytGridText(t.setup);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size() - 1, std::max(k + 1, 7)) << k;  // the last line ends too
    for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(lines[i].endsWith("|\r")) << i;
    EXPECT_EQ(gbk::decode(lines[0]), u8("列内容|列名|是否输出|是否排序|对齐方式|box0|\r"));
    // The row's output was turned off above and is written as 0; the next row kept its default and
    // is written as -1.
    EXPECT_EQ(gbk::decode(lines[1]), u8("T1|列1|0|0|0|box1|\r"));
    EXPECT_EQ(gbk::decode(lines[2]), u8("T2|题名\\|副题名|-1|0|0|box2|\r"));
    // A padding row holding a box, and a row past the boxes.
    if (k == 3) {
      EXPECT_EQ(gbk::decode(lines[6]), u8("|||||box6|\r"));
    }
    if (k == 9) {
      EXPECT_EQ(gbk::decode(lines[9]), u8("T9|列9|-1|0|0||\r"));
    }
    // Read back over the same table it gives the same table.
    SetupTable back = t.setup;
    // With the names emptied, the ones compared below can only have come from the bytes.
    for (auto &r : back.rows) r.name.clear();
    QString why;
    ASSERT_TRUE(blnLoadGridText(bytes, back, &why)) << why.toStdString();
    for (size_t i = 0; i < t.setup.rows.size(); ++i) {
      EXPECT_EQ(back.rows[i].name, t.setup.rows[i].name);
      EXPECT_EQ(back.rows[i].output, t.setup.rows[i].output);
    }
  }
}

TEST(TemplateText, AHiddenBoxIsWrittenAsSuchAndKeepsItsText) {
  ReportTemplate t = sample(2);
  t.setup.boxes[0].hidden = true;
  const QByteArray bytes = bytGridText(t.setup);
  EXPECT_TRUE(gbk::decode(bytes).startsWith(u8("列内容|列名|是否输出|是否排序|对齐方式|隐藏|")));
  SetupTable back = t.setup;
  QString why;
  // The file holds only the hidden mark in place of "box0", so the text expected below is the one
  // the table already had before loading.
  ASSERT_TRUE(blnLoadGridText(bytes, back, &why));
  EXPECT_TRUE(back.boxes[0].hidden);
  EXPECT_EQ(back.boxes[0].text, "box0");
  // A box whose text the file changes takes the file's text.
  QByteArray edited = bytes;
  edited.replace("box2|", "new2|");
  ASSERT_TRUE(blnLoadGridText(edited, back, &why));
  EXPECT_EQ(back.boxes[2].text, "new2");
}

// The fixture has the same name as orvelt::reports::TemplateFiles. Inside a test body the plain
// name means the fixture, so the struct of paths has to be written with its namespace.
class TemplateFiles : public testing::Test {
 protected:
  QTemporaryDir dir;
  QString cfg() const { return dir.path() + "/CFG/"; }
  void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkdir("CFG")); }
};

TEST_F(TemplateFiles, TheFirstSaveMakesTheFoldersAndASecondReplacesAllThree) {
  const QString name = u8("MARC列表");
  QString why;
  ASSERT_EQ(intSaveTemplate(cfg(), name, sample(3), &why), 0) << why.toStdString();
  const orvelt::reports::TemplateFiles f = templateFiles(cfg(), name);
  for (const QString &p : {f.format, f.setup, f.text}) EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
  const QByteArray first[] = {readAll(f.format), readAll(f.setup), readAll(f.text)};
  ASSERT_EQ(intSaveTemplate(cfg(), name, sample(8), &why), 0);
  const QByteArray second[] = {readAll(f.format), readAll(f.setup), readAll(f.text)};
  // sample() builds the same format part for 3 and for 8 columns, so the format file can differ
  // only by something the save itself adds to it.
  for (int i = 0; i < 3; ++i) EXPECT_NE(first[i], second[i]) << i;
  // Nothing of the saves is left beside them.
  EXPECT_EQ(QDir(f.folder2).entryList(QDir::Files).size(), 2);
  EXPECT_EQ(QDir(f.folder1).entryList(QDir::Files).size(), 1);

  ReportTemplate back;
  ASSERT_EQ(intLoadTemplate(cfg(), name, &back, &why), 0) << why.toStdString();
  const ReportTemplate want = sample(8);
  ASSERT_EQ(back.setup.rows.size(), want.setup.rows.size());
  EXPECT_EQ(back.setup.rows[7].name, want.setup.rows[7].name);
  EXPECT_EQ(back.setup.rows[7].width, 1008);
  EXPECT_EQ(back.setup.pageSetup, "9;1;680;680;1440;1200");
  EXPECT_EQ(back.setup.sequenceFlag, 1);
  EXPECT_EQ(back.setup.boxes[0].font, want.setup.boxes[0].font);
  EXPECT_EQ(back.setup.boxes[3].fore, QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(back.format.lineStyle, 4);
  EXPECT_EQ(back.format.back, QColor(0xFF, 0xFF, 0xE0));
  ASSERT_EQ(back.format.columns.size(), 2u);
  EXPECT_TRUE(back.format.columns[1].merge);
  EXPECT_EQ(back.format.columns[1].header.back, QColor(0xE0, 0xE0, 0xE0));
}

TEST_F(TemplateFiles, AMissingOrBrokenFileIsRefusedWhole) {
  const QString name = "R";
  const orvelt::reports::TemplateFiles f = templateFiles(cfg(), name);
  QString why;
  ReportTemplate back;
  EXPECT_EQ(intLoadTemplate(cfg(), name, &back, &why), -1);  // never saved
  ASSERT_EQ(intSaveTemplate(cfg(), name, sample(3), &why), 0);
  const QByteArray format = readAll(f.format), setup = readAll(f.setup), text = readAll(f.text);
  // Each case spoils one file of a sound set. For the text a line short, the search starts three
  // bytes from the end to pass over the final line end; it finds the one before and keeps it, so
  // the remaining text still ends in a whole line.
  struct Case {
    const char *what;
    std::function<void()> spoil;
  } cases[] = {
      {"format missing", [&] { QFile::remove(f.format); }},
      {"set-up missing", [&] { QFile::remove(f.setup); }},
      {"text missing", [&] { QFile::remove(f.text); }},
      {"set-up JSON cut", [&] { writeAll(f.setup, setup.left(setup.size() / 2)); }},
      {"format JSON cut", [&] { writeAll(f.format, format.left(40)); }},
      {"text cut inside a line", [&] { writeAll(f.text, text.left(text.size() - 5)); }},
      {"text a line short", [&] { writeAll(f.text, text.left(text.lastIndexOf("\r\n", text.size() - 3) + 2)); }},
      {"a row without its marks", [&] { writeAll(f.setup, QByteArray(setup).replace("\"inputCol\"", "\"x\"")); }},
      {"the format of another save", [&] {
         // The other template has the same contents, so its format file is sound by itself and is
         // refused only because it belongs to a different save.
         ASSERT_EQ(intSaveTemplate(cfg(), "other", sample(3), &why), 0);
         writeAll(f.format, readAll(templateFiles(cfg(), "other").format));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    // Emptied first, so that the check for no rows shows a refused load leaves nothing in the
    // result.
    back = ReportTemplate();
    why.clear();
    EXPECT_EQ(intLoadTemplate(cfg(), name, &back, &why), -1);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(back.setup.rows.empty());
    writeAll(f.format, format);
    writeAll(f.setup, setup);
    writeAll(f.text, text);
    // Loading again after the restore shows that the spoiling alone caused the refusal, and that
    // the next case starts from a sound set.
    ASSERT_EQ(intLoadTemplate(cfg(), name, &back, &why), 0) << why.toStdString();
  }
}

TEST_F(TemplateFiles, NamesThatLeaveTheFolderAndFoldersThatRefuseWrites) {
  QString why;
  for (const QString &bad : {QString("."), QString(".."), QString("../x"), QString("a/b"),
                             QString("a") + QChar(0) + "b", QString()}) {
    EXPECT_EQ(intSaveTemplate(cfg(), bad, sample(2), &why), -1) << bad.toStdString();
    EXPECT_FALSE(why.isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x"));
  // A refused name must not even leave the template folders behind.
  EXPECT_TRUE(QDir(cfg()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

  // A CFG folder that cannot hold the template folders.
  {
    // The block limits how long the folder refuses writes; the save after it needs the folder
    // writable again.
    orvelt::test::ReadOnlyPath ro(cfg());
    EXPECT_EQ(intSaveTemplate(cfg(), "R", sample(2), &why), -1);
    EXPECT_TRUE(why.contains(u8("打印配置1"))) << why.toStdString();
  }
  // The second folder refuses: the first folder's file stays the old one.
  ASSERT_EQ(intSaveTemplate(cfg(), "R", sample(2), &why), 0);
  const orvelt::reports::TemplateFiles f = templateFiles(cfg(), "R");
  const QByteArray before[] = {readAll(f.format), readAll(f.setup), readAll(f.text)};
  {
    // Five columns against the saved two change the set-up and the text, so a file replaced in
    // spite of the failure would differ from the bytes kept above.
    orvelt::test::ReadOnlyPath ro(f.folder2);
    EXPECT_EQ(intSaveTemplate(cfg(), "R", sample(5), &why), -1);
    EXPECT_TRUE(why.contains("R")) << why.toStdString();
  }
  EXPECT_EQ(readAll(f.format), before[0]);
  EXPECT_EQ(readAll(f.setup), before[1]);
  EXPECT_EQ(readAll(f.text), before[2]);
  // The failed save must also clear away whatever it had put in the first folder.
  EXPECT_EQ(QDir(f.folder1).entryList(QDir::Files).size(), 1);
  ReportTemplate back;
  // The three old files must still belong together, not just exist.
  EXPECT_EQ(intLoadTemplate(cfg(), "R", &back, &why), 0);
}

TEST(TemplatePageSetup, SixWholeNumbers) {
  PageSetupValues v;
  EXPECT_TRUE(blnParsePageSetup("9;1;680;680;1440;1440", &v));
  EXPECT_EQ(v.orientation, 1);
  EXPECT_EQ(v.bottom, 1440);
  // No text, five numbers, a letter among the numbers, and seven numbers.
  for (const char *bad : {"", "9;1;680;680;1440", "9;1;a;680;1440;1440", "9;1;680;680;1440;1440;7"})
    EXPECT_FALSE(blnParsePageSetup(QString::fromLatin1(bad), &v)) << bad;
}

}  // namespace
