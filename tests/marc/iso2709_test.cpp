#include "marc/iso2709.h"

#include <gtest/gtest.h>

#include "marcfixture.h"

using namespace marctest;

namespace {

void expectSameRecord(const typMarcRecord &a, const typMarcRecord &b) {
  EXPECT_EQ(a.intUnicode, b.intUnicode);
  expectSameFields(a, b);
}

// A field of exactly `units` units (0x1E included) in the given counting.
QString fieldOfUnits(int units, bool utf16) {
  if (utf16) return QString(units / 2 - 1, u'字');
  QString s = "  $a";
  const int rest = units - 1 - 4;
  s += QString(rest / 2, u'汉') + QString(rest % 2, u'x');
  return s;
}

struct Sample {
  const char *name;
  Fields fields;
};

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
  if (std::string(name) == "field of 9999")
    f[1].second = fieldOfUnits(9999 - (utf16 ? 1 : 0), utf16);
  if (std::string(name) == "record of 99999") {
    // Eleven fields: base 157 (314 in UTF-16 bytes) and the 0x1D.
    const int per = utf16 ? 2 : 1;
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
  r.intKind = 2;
  r.strMarcNo = "0000000009";
  ASSERT_EQ(intParseIso2709(text.chopped(1), r), 0);  // the 0x1D is added
  EXPECT_EQ(strBuildIso2709(r), text);
  EXPECT_EQ(r.intKind, 2);
  EXPECT_EQ(r.strMarcNo, "0000000009");
  EXPECT_GE(r.arrDir.size(), r.intFieldCount + 1);

  ASSERT_EQ(intParseIso2709(isoText({}, false), r), 0);
  EXPECT_EQ(r.intFieldCount, 0);
  const QString u = isoText({{"001", "1"}, {"200", "  $a字"}, {"300", "  "}}, true);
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
    QString t = good;
    t.replace(24 + 12 * entry, 12, twelve);
    return t;
  };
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
    ASSERT_TRUE(consistent(big));
    EXPECT_EQ(strBuildIso2709(big), "");
    EXPECT_TRUE(strMarcLastError().contains("9999"));

    typMarcRecord stale = record({{"001", "1"}}, utf16 ? -1 : 0);
    stale.strLeader.replace(12, 5, "00025");
    if (utf16) stale.strLeader.replace(12, 5, "00050");
    EXPECT_EQ(strBuildIso2709(stale), "");

    typMarcRecord broken = record({{"001", "1"}, {"200", "  $aT"}}, utf16 ? -1 : 0);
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
    e.lngStart = i * 9000;
    e.lngLength = i < 10 ? 9000 : 99999 - 157 - 90000;  // makes 100000 with the 0x1D
    data += QString(e.lngLength - 1, u'x') + QChar(MarcFieldEnd);
    r.arrDir.resize(i + 1);
    r.arrDir[i] = e;
  }
  r.intFieldCount = 11;
  r.strData = data + QChar(MarcRecordEnd);
  r.strLeader.replace(12, 5, "00157");
  EXPECT_EQ(strBuildIso2709(r), "");
  EXPECT_TRUE(strMarcLastError().contains("99999"));
}

TEST(StripControlChars, Cases) {
  const std::pair<QString, QString> cases[] = {
      {"A123\r\n", "A123"},           {"A\t12", "A12"}, {"  B 1  ", "B 1"},       {"", ""},
      {QString(QChar(0)) + "x", "x"}, {"\x1f\x1e", ""}, {"中文\x1f a", "中文 a"},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(strStripControlChars(in), out) << in.toStdString();
}
