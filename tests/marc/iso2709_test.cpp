/*
 * Checks the ISO 2709 parser and builder against each other, against texts laid out by hand and
 * against yaz-marcdump. Field lists become texts through isoText or isoTextListed; intParseIso2709
 * turns a text into a typMarcRecord and strBuildIso2709 turns that back. Lengths and offsets are
 * counted in GBK bytes or, when the text given to the parser begins with "U", in UTF-16 bytes.
 * Refusals are checked by the result, the message of strMarcLastError and, in most such tests, a
 * target record that keeps its old fields. The error text and the field cursor are shared state,
 * reset where a test depends on them.
 */
#include "marc/iso2709.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "marcfixture.h"
#include "support/testenv.h"

using namespace marctest;

namespace {

// Adds the counting to the field comparison, since equal fields may be held in GBK or in UTF-16
// units.
void expectSameRecord(const typMarcRecord &a, const typMarcRecord &b) {
  EXPECT_EQ(a.intUnicode, b.intUnicode);
  expectSameFields(a, b);
}

// A field of exactly `units` units (0x1E included) in the given counting.
QString fieldOfUnits(int units, bool utf16) {
  // Each character and the end mark take two bytes, so `units` has to be even here: 9998 gives
  // 4998 characters and the mark.
  if (utf16) return QString(units / 2 - 1, u'字');
  QString s = "  $a";
  // Four units go to the indicators and the subfield mark, one to 0x1E. For 10000 the rest is
  // 9995: 4997 Chinese characters of two units and one "x" for the odd unit.
  const int rest = units - 1 - 4;
  s += QString(rest / 2, u'汉') + QString(rest % 2, u'x');
  return s;
}

// The name is more than a label for failures: sized() picks the two samples it has to fill by it.
// Renamed in one place only, such a sample would still pass, but with its short fields.
struct Sample {
  const char *name;
  Fields fields;
};

// The two size samples are left empty here because their content depends on the counting; sized()
// completes them.
std::vector<Sample> samples() {
  std::vector<Sample> s = {
      {"Chinese",
       {{"001", "0000000123"}, {"200", "1 $a中文题名$f张三著"}, {"606", "0 $a汉语$x研究"}}},
      {"embedded 4xx",
       {{"001", "x"}, {"461", " 0$12001 $a丛书$v3$1010  $a7-5000"}, {"200", "1 $aT"}}},
      {"empty fields", {{"001", ""}, {"200", "1 "}, {"300", "  $a"}}},
      {"no fields", {}},
      {"field of 9999", {{"001", "1"}, {"330", ""}}},
      {"record of 99999", {}},
      {"outside GBK", {{"200", "1 $aé€😀ё"}}},
  };
  return s;
}

Fields sized(const char *name, Fields f, bool utf16) {
  // The longest length four digits can hold. UTF-16 lengths are even, so 9998 is the nearest one
  // there.
  if (std::string(name) == "field of 9999")
    f[1].second = fieldOfUnits(9999 - (utf16 ? 1 : 0), utf16);
  if (std::string(name) == "record of 99999") {
    // Eleven fields: base 157 (314 in UTF-16 bytes) and the 0x1D.
    const int per = utf16 ? 2 : 1;
    // Takes off leader, directory, its end mark and the record end. In GBK 99999 - 157 - 1 leaves
    // 99841 units: ten fields of 9000 and a last one of 9841, still below the field limit of 9999.
    // In UTF-16 99999 - 314 - 2 - 1 leaves 99682, so the last has 9682 and the whole record 99998.
    int left = 99999 - per * (25 + 12 * 11) - per;
    if (utf16) left -= 1;  // UTF-16 records have even lengths
    for (int i = 0; i < 11; ++i) {
      const int w = i < 10 ? std::min(left, 9000) : left;
      f.push_back({QStringLiteral("9%1").arg(i, 2, 10, QChar(u'0')), fieldOfUnits(w, utf16)});
      left -= w;
    }
  }
  return f;
}

}  // namespace

// Goes round in both directions: a text parsed and built again must be the same text, and a record
// made by the fixture, built and parsed, must be the same record. The "U" is a mark for the parser
// and not part of what the builder returns, so it is put in front again before parsing.
TEST(Iso2709, ParseThenBuildAndBuildThenParseInEachCounting) {
  for (const Sample &s : samples()) {
    for (bool utf16 : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (utf16 ? " (U)" : ""));
      const Fields f = sized(s.name, s.fields, utf16);
      const QString text = isoText(f, utf16);
      typMarcRecord r;
      ASSERT_EQ(intParseIso2709(utf16 ? "U" + text : text, r), 0)
          << strMarcLastError().toStdString();
      EXPECT_EQ(r.intUnicode, utf16 ? -1 : 0);
      EXPECT_TRUE(consistent(r));
      EXPECT_EQ(strBuildIso2709(r), text);

      const typMarcRecord built = record(f, utf16 ? -1 : 0);
      EXPECT_TRUE(consistent(built));
      typMarcRecord back;
      ASSERT_EQ(intParseIso2709((utf16 ? "U" : "") + strBuildIso2709(built), back), 0)
          << strMarcLastError().toStdString();
      expectSameRecord(back, built);
    }
  }
}

TEST(Iso2709, GbkBytesComeBackByteForByte) {
  // A GBK storage record or file line: the units are the bytes themselves.
  const QString text =
      isoText({{"001", "1"}, {"200", "1 $a书名$e副题"}, {"701", " 0$a作者"}}, false);
  const QByteArray bytes = gbk::encode(text);
  // The first five digits of the leader are the record length, which in this counting is the
  // number of bytes.
  EXPECT_EQ(bytes.mid(0, 5).toInt(), bytes.size());
  typMarcRecord r;
  ASSERT_EQ(intParseIso2709(gbk::decode(bytes), r), 0);
  EXPECT_EQ(gbk::encode(strBuildIso2709(r)), bytes);
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(r, "701a"), "作者");
}

TEST(Iso2709, ParserDetails) {
  const QString text = isoText({{"001", "1"}, {"200", "1 $aT"}}, false);
  typMarcRecord r;
  // Kind and number are not part of the ISO 2709 text, so a successful parse has to leave them as
  // the caller set them.
  r.intKind = 2;
  r.strMarcNo = "0000000009";
  ASSERT_EQ(intParseIso2709(text.chopped(1), r), 0);  // the 0x1D is added
  EXPECT_EQ(strBuildIso2709(r), text);
  EXPECT_EQ(r.intKind, 2);
  EXPECT_EQ(r.strMarcNo, "0000000009");
  // The directory array keeps at least one entry beyond the fields in use.
  EXPECT_GE(r.arrDir.size(), r.intFieldCount + 1);

  // The same record is used again, so the fields of the parse before must be gone.
  ASSERT_EQ(intParseIso2709(isoText({}, false), r), 0);
  EXPECT_EQ(r.intFieldCount, 0);
  const QString u = isoText({{"001", "1"}, {"200", "  $a字"}, {"300", "  "}}, true);
  // The base address counts bytes: 50 for leader and end mark plus 24 for each of three entries,
  // 122 in all. The data therefore begins at character 61, which is the 25 + 12 * 3 used below.
  EXPECT_EQ(u.mid(12, 5).toInt(), 2 * 25 + 24 * 3);
  ASSERT_EQ(intParseIso2709("U" + u, r), 0);
  EXPECT_EQ(r.intFieldCount, 3);
  EXPECT_EQ(r.strData, u.mid(25 + 12 * 3));
}

TEST(Iso2709, RefusesRecordsThatDoNotHoldTogether) {
  const QString good = isoText({{"001", "12"}, {"200", "1 $a中文"}}, false);
  // Directory: 001 0003 00000, 200 0009 00003 (the two Chinese characters
  // count 4).
  auto withDir = [&](int entry, const QString &twelve) {
    // The leader has 24 characters and an entry 12, so entry 1 begins at 36. The replacement is
    // just as long and moves nothing behind it.
    QString t = good;
    t.replace(24 + 12 * entry, 12, twelve);
    return t;
  };
  // The true base address is 49: 25 and two entries of 12. 37 would fit a directory of one entry,
  // but the character before it is then the start of the second entry and not 0x1E.
  auto withBase = [&](const QString &five) {
    QString t = good;
    t.replace(12, 5, five);
    return t;
  };
  const struct Case {
    const char *name;
    QString text;
  } cases[] = {
      {"base address 18", withBase("00018")},
      {"base address above 32767", withBase("40000")},
      {"base not on a directory boundary", withBase("00050")},
      {"base beyond the text", withBase("09997")},
      {"directory not ended by 0x1E", withBase("00037")},
      {"letters in a length", withDir(1, "2000x0900003")},
      {"field past the data", withDir(1, "200009900003")},
      {"field splitting a character", withDir(1, "200000700003")},
      {"overlapping fields", withDir(1, "200000900002")},
      {"gap between fields", withDir(1, "200000900004")},
      {"field not ended by 0x1E", withDir(0, "001000200000")},
      {"zero length", withDir(0, "001000000000")},
      {"data after the last field", good.chopped(1) + "xyz" + QChar(MarcRecordEnd)},
      {"odd base in a U text", "U" + withBase("00037")},
      {"text in GBK units read as U", "U" + good},
      {"empty", ""},
      {"leader only", good.left(24)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The target starts with a field of its own, so a parser that wrote into it before finding the
    // fault would be noticed.
    typMarcRecord r = record({{"999", "  $akept"}});
    const typMarcRecord before = r;
    EXPECT_EQ(intParseIso2709(c.text, r), -1);
    EXPECT_FALSE(strMarcLastError().isEmpty());
    expectSameRecord(r, before);
  }
}

TEST(Iso2709, BuilderRefusesWhatWouldNotParseBack) {
  for (bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "U" : "GBK");
    // One unit over the four-digit field length.
    typMarcRecord big =
        record({{"330", fieldOfUnits(utf16 ? 10000 : 10000, utf16)}}, utf16 ? -1 : 0);
    // Directory and data agree in this record, so the refusal below comes from the length of 10000
    // alone.
    ASSERT_TRUE(consistent(big));
    EXPECT_EQ(strBuildIso2709(big), "");
    EXPECT_TRUE(strMarcLastError().contains("9999"));

    typMarcRecord stale = record({{"001", "1"}}, utf16 ? -1 : 0);
    // One field needs a base address of 37, or 74 in UTF-16 bytes. 25 and 50 belong to an empty
    // directory, so leader and directory contradict each other.
    stale.strLeader.replace(12, 5, "00025");
    if (utf16) stale.strLeader.replace(12, 5, "00050");
    EXPECT_EQ(strBuildIso2709(stale), "");

    typMarcRecord broken = record({{"001", "1"}, {"200", "  $aT"}}, utf16 ? -1 : 0);
    // Two units are one character in UTF-16 bytes, so the length stays even there and is wrong
    // only against the data.
    broken.arrDir[1].lngLength += 2;
    EXPECT_EQ(strBuildIso2709(broken), "");
  }
  // A record one unit over 99999 (reachable by edits, refused by the append
  // limit, so built by hand here).
  typMarcRecord r = record({});
  QString data;
  for (int i = 0; i < 11; ++i) {
    typMarcDirEntry e;
    e.strTag = "900";
    // The ten fields before the last are 9000 units each, so the starts follow without a gap.
    e.lngStart = i * 9000;
    e.lngLength = i < 10 ? 9000 : 99999 - 157 - 90000;  // makes 100000 with the 0x1D
    data += QString(e.lngLength - 1, u'x') + QChar(MarcFieldEnd);
    r.arrDir.resize(i + 1);
    r.arrDir[i] = e;
  }
  r.intFieldCount = 11;
  r.strData = data + QChar(MarcRecordEnd);
  // 25 and eleven entries of 12. With the base address right, the total is what is left to refuse:
  // 157 + 90000 + 9842 + 1 = 100000.
  r.strLeader.replace(12, 5, "00157");
  EXPECT_EQ(strBuildIso2709(r), "");
  EXPECT_TRUE(strMarcLastError().contains("99999"));
}

TEST(StripControlChars, Cases) {
  const std::pair<QString, QString> cases[] = {
      {"A123\r\n", "A123"},           {"A\t12", "A12"}, {"  B 1  ", "B 1"},       {"", ""},
      {QString(QChar(0)) + "x", "x"}, {"\x1f\x1e", ""}, {"中文\x1f a", "中文 a"},
  };
  // Control characters go wherever they stand, a tab in the middle included. Blanks go at the two
  // ends but stay between characters.
  for (const auto &[in, out] : cases) EXPECT_EQ(strStripControlChars(in), out) << in.toStdString();
}

namespace {

// ISO 2709 text whose directory lists the fields in the given order while
// the data holds them in their own order, as many systems write it. Units:
// GBK widths, UTF-16 bytes or UTF-8 bytes (a record of another system).
enum class Units { Gbk, Utf16, Utf8 };

// `listed` holds indexes into `fields`, one for each directory entry. The starts are worked out
// first, in data order, and then looked up by index, so an entry keeps the true place of its field
// wherever it is listed.
QString isoTextListed(const Fields &fields, const std::vector<int> &listed, Units u) {
  auto units = [&](const QString &s) -> qint64 {
    if (u == Units::Utf16) return 2 * s.size();
    if (u == Units::Utf8) return s.toUtf8().size();
    return gbk::width(s);
  };
  std::vector<qint64> start(fields.size());
  QString data;
  qint64 at = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const QString f = sf(fields[i].second) + QChar(MarcFieldEnd);
    start[i] = at;
    at += units(f);
    data += f;
  }
  QString dir;
  for (int i : listed) {
    const qint64 len = units(sf(fields[i].second) + QChar(MarcFieldEnd));
    dir += fields[i].first +
           QStringLiteral("%1%2").arg(len, 4, 10, QChar(u'0')).arg(start[i], 5, 10, QChar(u'0'));
  }
  const int per = u == Units::Utf16 ? 2 : 1;
  const qint64 base = per * (25 + 12 * qint64(listed.size()));
  // The record length takes in the 0x1D, which has two bytes in UTF-16. Positions 5 to 11 and from
  // 17 on come from the usual leader; the two numbers are set around them.
  const qint64 total = base + at + per;
  return QStringLiteral("%1").arg(total, 5, 10, QChar(u'0')) + kLeader.mid(5, 7) +
         QStringLiteral("%1").arg(base, 5, 10, QChar(u'0')) + kLeader.mid(17) + dir +
         QChar(MarcFieldEnd) + data + QChar(MarcRecordEnd);
}

// The refusal cases below use offsets counted by hand from these fields, so a changed character
// here means new numbers there.
const Fields kBook = {{"001", "0100000017"},
                      {"010", "  $a978-7-02-000220-7$dCNY25.00"},
                      {"200", "1 $a红楼梦$f曹雪芹著"},
                      {"606", "0 $a章回小说$x中国"},
                      {"801", " 0$aCN$b123456"}};

}  // namespace

TEST(Iso2709, AcceptsTheDirectoryInAnyOrderOfTheData) {
  // Listed order of the directory; the data always holds kBook in its order.
  const struct Case {
    const char *name;
    std::vector<int> listed;
  } cases[] = {
      {"reverse data order", {4, 3, 2, 1, 0}},
      {"control field written last", {1, 2, 3, 4, 0}},  // 001 added at the end of the data
      {"shuffled", {2, 0, 4, 1, 3}},
      {"in data order", {0, 1, 2, 3, 4}},
  };
  for (bool utf16 : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (utf16 ? " (U)" : ""));
      Fields expected;
      for (int i : c.listed) expected.push_back(kBook[i]);
      const QString text = isoTextListed(kBook, c.listed, utf16 ? Units::Utf16 : Units::Gbk);
      typMarcRecord r;
      ASSERT_EQ(intParseIso2709(utf16 ? "U" + text : text, r), 0)
          << strMarcLastError().toStdString();
      // The fields come in directory order, so the record is in the usual
      // form: its text is the one written in order, of the same length.
      EXPECT_TRUE(consistent(r));
      // Parsing puts the data into directory order. Building then gives the text isoText makes of
      // the fields in that order, not the text that was read.
      EXPECT_EQ(strBuildIso2709(r), isoText(expected, utf16));
      EXPECT_EQ(r.strLeader.left(5), text.left(5));
      subResetFieldCursor();
      for (const auto &[tag, data] : expected) EXPECT_EQ(strGetNextField(r, tag), sf(data));
    }
  }
}

TEST(Iso2709, RefusesEntriesThatShareUnitsOrLeaveTheData) {
  // Reverse order, then one entry changed: start and length of the twelve.
  const QString good = isoTextListed(kBook, {4, 3, 2, 1, 0}, Units::Gbk);
  // Skips the three characters of the tag and replaces the four of the length and the five of the
  // start. Entry 2 is field 200 in this reversed directory too, as it stands in the middle of
  // five.
  auto withEntry = [&](int entry, const QString &lengthAndStart) {
    QString t = good;
    t.replace(24 + 12 * entry + 3, 9, lengthAndStart);
    return t;
  };
  // The data: 001 at 0 (11 units), 010 at 11 (32), 200 at 43 (21), 606 at
  // 64 (19), 801 at 83 (15).
  ASSERT_EQ(good.mid(24 + 12 * 2, 12).toStdString(), "200002100043");
  const struct Case {
    const char *name;
    QString text;
    const char *reason;
  } cases[] = {
      {"two entries pointing into one field", withEntry(2, "002100013"),
       "field 3 (010) and field 2 (200) overlap"},
      {"two entries for the same field", withEntry(2, "003200011"), "overlap"},
      {"an entry beyond the data", withEntry(0, "001500200"), "field 0 (801) runs past the data"},
      {"an entry running out of the data", withEntry(0, "009000083"), "runs past the data"},
      {"an entry not ending at 0x1E", withEntry(2, "002000043"),
       "field 2 (200) does not end with 0x1E"},
      {"an entry leaving a gap", withEntry(2, "002000044"), "units 43 to 43 of the data"},
  };
  // The data has 98 units. An entry of 21 at 13 lies inside field 010, which covers 11 to 42; one
  // of 90 at 83 would end at 173. One of 20 at 44 does end at the 0x1E in unit 63, but no entry
  // covers unit 43.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    typMarcRecord r = record({{"999", "  $akept"}});
    const typMarcRecord before = r;
    EXPECT_EQ(intParseIso2709(c.text, r), -1);
    EXPECT_TRUE(strMarcLastError().contains(c.reason)) << strMarcLastError().toStdString();
    expectSameFields(r, before);
  }
}

TEST(Iso2709, ReasonsNameTheCause) {
  const QString good = isoText({{"001", "12"}, {"200", "1 $a中文"}}, false);
  auto withBase = [&](const QString &five) {
    QString t = good;
    t.replace(12, 5, five);
    return t;
  };
  // A record of a UTF-8 system: its directory counts three bytes for each
  // Chinese character.
  const QString utf8 = isoTextListed(kBook, {0, 1, 2, 3, 4}, Units::Utf8);
  const struct Case {
    const char *name;
    QString text;
    const char *reason;
  } cases[] = {
      {"letters as base address", withBase(" abc "), "\" abc \" is not a number"},
      {"a negative base address", withBase("-0001"), "\"-0001\" is not a number"},
      {"no base address", withBase("     "), "is not a number"},
      {"UTF-8 counts in GBK units", utf8, "looks like UTF-8"},
      {"UTF-8 counts in UTF-16 units", "U" + utf8, "looks like UTF-8"},
      {"GBK counts in UTF-16 units", "U" + good, "GBK"},
  };
  // The reason is searched for as a part of the message, so the wording around it may change.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    typMarcRecord r;
    EXPECT_EQ(intParseIso2709(c.text, r), -1);
    EXPECT_TRUE(strMarcLastError().contains(QString::fromUtf8(c.reason)))
        << strMarcLastError().toStdString();
  }
  // The UTF-8 reason names the conversion to use.
  typMarcRecord r;
  intParseIso2709(utf8, r);
  EXPECT_TRUE(strMarcLastError().contains("UTF8编码MARC文件转换为UTF16编码"));
  // Blanks around the digits are still read as the number.
  EXPECT_EQ(intParseIso2709(withBase(" 0049"), r), 0) << strMarcLastError().toStdString();
  // The number may have blanks before or after it. The base address stays 49 in both texts, so the
  // rest of the record still fits.
  EXPECT_EQ(intParseIso2709(withBase("49   "), r), 0) << strMarcLastError().toStdString();
}

TEST(Iso2709, ARecordBuiltBackReadsTheSameInAnotherToolkit) {
  // yaz-marcdump reads the fixture written in reverse data order and the
  // record built back from it (in the usual order) as the same fields.
  const QString yaz = QStandardPaths::findExecutable("yaz-marcdump");
  ASSERT_FALSE(yaz.isEmpty()) << "yaz-marcdump (package yaz) is needed";
  QFile f(orvelt::test::fixture("marc/reverse-directory.mrc"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray original = f.readAll();
  typMarcRecord r;
  // The last byte is taken off, and the parser supplies the record end itself.
  ASSERT_EQ(intParseIso2709(gbk::decode(original.chopped(1)), r), 0)
      << strMarcLastError().toStdString();
  const QByteArray rebuilt = gbk::encode(strBuildIso2709(r));
  // Makes sure that two different layouts are compared. The length stays the same because only the
  // order of the fields changes.
  EXPECT_NE(rebuilt, original);
  EXPECT_EQ(rebuilt.size(), original.size());
  auto dump = [&](const QByteArray &bytes) {
    QTemporaryDir dir;
    QFile out(dir.filePath("r.mrc"));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // Closed before the other program starts, so that no bytes are still waiting in the buffer
    // when it reads the file.
    out.close();
    QProcess p;
    p.start(yaz, {"-o", "line", out.fileName()});
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.readAllStandardOutput();
  };
  const QByteArray a = dump(original), b = dump(rebuilt);
  EXPECT_EQ(a, b);
  // Two empty outputs would also be equal; a known field shows that the records were really read.
  EXPECT_TRUE(a.contains("801  0 $a CN $b 123456")) << a.toStdString();
}

// The GBK readers parse bytes without making a text first; whatever the
// bytes, that must come to what parsing their text comes to.
TEST(Iso2709, GbkBytesParseAsTheirTextDoes) {
  std::vector<QByteArray> inputs;
  for (const Sample &s : samples())
    inputs.push_back(gbk::encode(isoText(sized(s.name, s.fields, false), false)));
  inputs.push_back(gbk::encode(isoTextListed(kBook, {4, 3, 2, 1, 0}, Units::Gbk)));
  inputs.push_back(gbk::encode(isoTextListed(kBook, {1, 2, 3, 4, 0}, Units::Gbk)));
  inputs.push_back(gbk::encode(isoTextListed(kBook, {0, 1, 2, 3, 4}, Units::Utf8)));
  const QByteArray good = inputs.back();
  inputs.push_back(good.chopped(1));         // without its 0x1D
  inputs.push_back("\xB0\xA1" + good);       // a double-byte character before the leader
  inputs.push_back(QByteArray("U") + good);  // a marker the bytes cannot carry
  inputs.push_back(good.left(24));
  inputs.push_back({});
  // Every byte of two records changed in turn to a few telling values.
  const QByteArray small = gbk::encode(isoText({{"001", "1"}, {"200", "1 $a中文$bx"}}, false));
  const QByteArray other = gbk::encode(isoTextListed(kBook, {2, 0, 4, 1, 3}, Units::Gbk));
  for (const QByteArray &base : {small, other}) {
    for (qsizetype i = 0; i < base.size(); ++i) {
      // Digits and blanks disturb the numbers, 0x1E and 0x1D put end marks in wrong places, and
      // the high bytes upset the pairing of double-byte characters. With 64 and 184 bytes in the
      // two records this makes 1984 inputs.
      for (char c : {'0', '9', ' ', char(0x1E), char(0x1D), char(0x80), char(0xB0), char(0xA1)}) {
        QByteArray m = base;
        m[i] = c;
        inputs.push_back(m);
      }
    }
  }
  for (const QByteArray &in : inputs) {
    typMarcRecord a = record({{"999", "  $akept"}}), b = a;
    const int ra = intParseIso2709Gbk(in.constData(), in.size(), a);
    // Copied now because the second parse uses the same error text. Clearing it afterwards keeps a
    // message of the first parse from passing as one of the second.
    const QString ea = strMarcLastError();
    subMarcSetError("", "");
    const int rb = intParseIso2709(gbk::decode(in), b);
    ASSERT_EQ(ra, rb) << in.toHex().toStdString();
    if (ra == 0) {
      expectSameRecord(a, b);
    } else {
      // On refusal the two ways must also give the same reason, not merely the same result.
      EXPECT_EQ(ea, strMarcLastError());
    }
  }
}
