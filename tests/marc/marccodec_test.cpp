// The record codec: rows of tag, indicators and data into a record counted in
// GBK widths or UTF-16 bytes, and a record back into rows.

#include <gtest/gtest.h>

#include "common/u8.h"
#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "marcfixture.h"

namespace mc = orvelt::marc;
using marctest::sf;

namespace {

mc::MarcCodecOptions units(bool utf16, const QString &type = QString()) {
  mc::MarcCodecOptions o;
  o.units = utf16 ? mc::MarcUnits::Utf16 : mc::MarcUnits::Gbk;
  o.marcType = type;
  return o;
}

const QString kLeader = QStringLiteral("01234nam0 2201234   abcd");

// The record parses back from its ISO 2709 text with the same fields.
::testing::AssertionResult reparses(const typMarcRecord &r) {
  const QString iso = strBuildIso2709(r);
  if (iso.isEmpty()) return ::testing::AssertionFailure() << strMarcLastError().toStdString();
  typMarcRecord back;
  if (intParseIso2709(r.intUnicode == -1 ? "U" + iso : iso, back) != 0)
    return ::testing::AssertionFailure() << strMarcLastError().toStdString();
  if (back.strData != r.strData || back.strLeader != r.strLeader)
    return ::testing::AssertionFailure() << "parsed back differently";
  return ::testing::AssertionSuccess();
}

}  // namespace

// Rows into a record, one table: the numbers in both units, the field text
// each row gives, the split back.
TEST(MarcCodec, RowsIntoRecords) {
  struct Case {
    const char *what;
    QVector<mc::MarcRow> rows;
    QStringList fields;  // each field's text, "$" the delimiter
    int gbkBase, gbkLength, utf16Base, utf16Length;
  };
  const QVector<mc::MarcRow> many = [] {
    QVector<mc::MarcRow> r;
    for (int i = 0; i < 200; ++i) r.append({"300", "  ", sf("$a") + QString::number(i)});
    return r;
  }();
  QStringList manyFields;
  for (int i = 0; i < 200; ++i) manyFields << sf("  $a") + QString::number(i);
  const Case cases[] = {
      // The worked example: one 001 of ten characters, entry 001 0022 00000.
      {"one 001", {{"001", "", "0123456789"}}, {"0123456789"}, 37, 49, 74, 98},
      {"009 splits like a data field", {{"009", "ab", "123"}}, {"ab123"}, 37, 44, 74, 88},
      {"a control field drops its indicators", {{"005", "12", "2024"}}, {"2024"}, 37, 43, 74, 86},
      {"a one-character data field", {{"200", "5", ""}}, {"5 "}, 37, 41, 74, 82},
      {"an empty data field", {{"300", "", ""}}, {"  "}, 37, 41, 74, 82},
      {"indicators cut to two", {{"200", "123", sf("$aX")}}, {sf("12$aX")}, 37, 44, 74, 88},
      {"terminators dropped",
       {{"300", " \x1e", sf("$aA\x1e"
                            "B\x1d")}},
       {sf("  $aAB")},
       37,
       45,
       74,
       90},
      {"line breaks dropped", {{"300", "  ", sf("$aA\r\nB\rC")}}, {sf("  $aABC")}, 37, 46, 74, 92},
      {"double-byte text", {{"200", "1 ", sf("$a中文")}}, {sf("1 $a中文")}, 37, 47, 74, 90},
      {"no rows", {}, {}, 25, 26, 50, 52},
      {"200 fields", many, manyFields, 2425, 0, 4850, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (bool utf16 : {false, true}) {
      SCOPED_TRACE(utf16 ? "UTF-16" : "GBK");
      typMarcRecord r;
      ASSERT_EQ(mc::intMarcRowsToRecord(kLeader, c.rows, units(utf16), r), 0);
      EXPECT_EQ(r.intUnicode, utf16 ? -1 : 0);
      ASSERT_EQ(r.intFieldCount, c.rows.size());
      EXPECT_TRUE(marctest::consistent(r));
      EXPECT_TRUE(reparses(r));
      EXPECT_EQ(marctest::leaderNum(r, 12), utf16 ? c.utf16Base : c.gbkBase);
      if (c.gbkLength) {
        EXPECT_EQ(marctest::leaderNum(r, 0), utf16 ? c.utf16Length : c.gbkLength);
      }
      EXPECT_EQ(r.strLeader.mid(5, 7), kLeader.mid(5, 7));
      EXPECT_EQ(r.strLeader.mid(17), kLeader.mid(17));
      const QVector<mc::MarcRow> back = mc::marcRowsFromRecord(r);
      ASSERT_EQ(back.size(), c.rows.size());
      for (int i = 0; i < r.intFieldCount; ++i) {
        qsizetype s = 0, len = 0;
        ASSERT_TRUE(blnMarcFieldSpan(r, i, &s, &len));
        EXPECT_EQ(r.strData.mid(s, len - 1), c.fields[i]) << i;
        EXPECT_EQ(back[i].strTag, c.rows[i].strTag);
        EXPECT_EQ(back[i].strInd + back[i].strData, c.fields[i]);
      }
    }
  }
  // The worked example's directory, as the file carries it.
  mc::MarcBuilt b;
  ASSERT_TRUE(mc::blnBuildMarcRows(kLeader, {{"001", "", "0123456789"}}, units(true), b));
  EXPECT_EQ(b.directory, "001002200000" + QString(QChar(MarcFieldEnd)));
  EXPECT_EQ(b.isoText().left(5), "00098");
  EXPECT_EQ(b.isoText().mid(12, 5), "00074");
  EXPECT_EQ(2 * b.isoText().size(), 98);
}

// Splitting a field's text: below "009" whole, anything else two indicators
// and the rest.
TEST(MarcCodec, SplittingFields) {
  struct Case {
    const char *tag, *text, *ind, *data;
  };
  const Case cases[] = {
      {"001", "0123", "", "0123"}, {"008", "240101s", "", "240101s"}, {"009", "ab123", "ab", "123"},
      {"200", "1 \x1f" "aT", "1 ", "\x1f" "aT"}, {"200", "5", "5", ""}, {"300", "", "", ""},
      {"00", "xy", "", "xy"},       {"", "xy", "", "xy"},              {"A00", "12x", "12", "x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tag);
    const mc::MarcRow r = mc::marcRowFromField(c.tag, c.text);
    EXPECT_EQ(r.strTag, c.tag);
    EXPECT_EQ(r.strInd, c.ind);
    EXPECT_EQ(r.strData, c.data);
  }
  // The display delimiter both ways; off (0x1F), a "|" of the text stays text.
  const typMarcRecord rec = marctest::record({{"200", "1 $aA|B$cC"}});
  EXPECT_EQ(mc::marcRowsFromRecord(rec, u'|')[0].strData, "|aA|B|cC");
  EXPECT_EQ(mc::marcRowsFromRecord(rec)[0].strData, sf("$aA|B$cC"));
  mc::MarcCodecOptions o;
  o.displayDelimiter = u'|';
  typMarcRecord r;
  ASSERT_EQ(mc::intMarcRowsToRecord(kLeader, {{"200", "1 ", "|aA|cC"}}, o, r), 0);
  EXPECT_EQ(mc::marcRowsFromRecord(r)[0].strData, sf("$aA$cC"));
}

// A field may take 9999 units and the record 99999; one more is refused
// with its reason and the record left as it was.
TEST(MarcCodec, ISO2709NumbersAreTheLimit) {
  struct Case {
    const char *what;
    bool utf16;
    int dataChars;  // one 300 field with two indicators, "$a" and this many letters
    int fields;     // copies of that field
    bool fits;
    int tooLongRow;
  };
  // GBK: 2 + 2 + n + 1 units a field; UTF-16 twice that.
  const Case cases[] = {
      {"GBK field of 9999", false, 9994, 1, true, -1},
      {"GBK field of 10000", false, 9995, 1, false, 0},
      {"UTF-16 field of 9998", true, 4994, 1, true, -1},
      {"UTF-16 field of 10000", true, 4995, 1, false, 0},
      // Ten GBK fields of 9999 and their directory: 100,136 > 99,999.
      {"GBK record past 99999", false, 9994, 10, false, -1},
      // 9 fields: 24 + 108 + 1 + 89991 + 1 = 90125.
      {"GBK record under 99999", false, 9994, 9, true, -1},
      {"UTF-16 record past 99999", true, 4994, 11, false, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QVector<mc::MarcRow> rows;
    for (int i = 0; i < c.fields; ++i)
      rows.append({"300", "  ", sf("$a") + QString(c.dataChars, u'x')});
    typMarcRecord r = marctest::record({{"001", "untouched"}});
    const typMarcRecord before = r;
    const int rc = mc::intMarcRowsToRecord(kLeader, rows, units(c.utf16), r);
    mc::MarcBuilt b;
    EXPECT_EQ(mc::blnBuildMarcRows(kLeader, rows, units(c.utf16), b), c.fits);
    if (c.fits) {
      EXPECT_EQ(rc, 0);
      EXPECT_TRUE(marctest::consistent(r));
      EXPECT_TRUE(reparses(r));
      continue;
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(b.tooLongRow, c.tooLongRow);
    EXPECT_GT(b.tooLongUnits, c.tooLongRow >= 0 ? 9999 : 99999);
    EXPECT_TRUE(strMarcLastError().contains(c.tooLongRow >= 0 ? "9999" : "99999"))
        << strMarcLastError().toStdString();
    EXPECT_EQ(r.strData, before.strData);
    EXPECT_EQ(r.strLeader, before.strLeader);
    EXPECT_EQ(r.intFieldCount, before.intFieldCount);
    EXPECT_EQ(r.intUnicode, before.intUnicode);
  }
}

// Leader 21-24 by MARC type: forced only for "C" and "U".
TEST(MarcCodec, LeaderByType) {
  struct Case {
    const char *type, *tail;
  };
  for (const Case &c : {Case{"C", "450 "}, Case{"U", "4500"}, Case{"c", "abcd"}, Case{"", "abcd"},
                        Case{"u", "abcd"}}) {
    SCOPED_TRACE(c.type);
    for (bool utf16 : {false, true}) {
      typMarcRecord r;
      ASSERT_EQ(mc::intMarcRowsToRecord(kLeader, {{"001", "", "1"}}, units(utf16, c.type), r), 0);
      EXPECT_EQ(r.strLeader.mid(20), c.tail);
    }
  }
  // A short leader is padded, a long one cut.
  typMarcRecord r;
  ASSERT_EQ(mc::intMarcRowsToRecord("12345nam", {}, units(false), r), 0);
  EXPECT_EQ(r.strLeader, "00026nam    00025       ");
  ASSERT_EQ(mc::intMarcRowsToRecord(kLeader + "more", {}, units(false), r), 0);
  EXPECT_EQ(r.strLeader.mid(17), kLeader.mid(17));
}

// Which line breaks go, by rule and EditMode.
TEST(MarcCodec, LineBreakRules) {
  const QString d = "A\r\nB\rC\nD";
  struct Case {
    mc::LineBreakRule rule;
    int editMode;
    const char *want;
  };
  for (const Case &c : {Case{mc::LineBreakRule::AllBreaks, 0, "ABCD"},
                        Case{mc::LineBreakRule::PairsBySetting, 0, "A\r\nB\rC\nD"},
                        Case{mc::LineBreakRule::PairsBySetting, 1, "AB\rC\nD"},
                        Case{mc::LineBreakRule::PairsAlways, 0, "AB\rC\nD"}})
    EXPECT_EQ(mc::strApplyLineBreakRule(d, c.rule, c.editMode), c.want);
  (void)u8;
}
