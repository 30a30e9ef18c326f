/*
 * Exercises the record window's grid as a cataloguer uses it: a record is shown, rows are typed or
 * changed, and the grid is rebuilt into GBK or UTF-16. show replaces the shared record, points the
 * host at it and refills the grid, so it comes before the changes a test makes to either. Flag 0
 * is a save, which also stamps number, time and, in GBK, origin; flag 1 builds only. A rebuild
 * that cannot be done returns -1, puts up one error box and leaves record and grid as they were.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "editorfixture.h"
#include "marc/iso2709.h"
#include "support/scriptedprompter.h"

using namespace editortest;
using namespace orvelt::editor;
using marctest::sf;
using orvelt::test::ScriptedPrompter;

namespace {

const QString kNow = "2024-03-0509:07:33";

StampSource fixedClock(const QString &now = kNow) {
  StampSource s;
  s.serverDateTime = [now] { return now; };
  s.workerNo = [] { return QStringLiteral("12"); };
  s.institutionCode = [] { return QStringLiteral("123456"); };
  return s;
}

// A record window's grid over a record made of the given fields.
struct Rebuild : ::testing::Test {
  // Declared ahead of g, which is constructed from it and sees the caption and record that tests
  // set here later.
  EditorValues host;
  EditorGrid g{host};
  typMarcRecord rec;

  void SetUp() override {
    g.setStampSource(fixedClock());
    // The prompter is one shared instance; questions left from an earlier test would be counted by
    // errorBoxes.
    ScriptedPrompter::instance().clear();
  }
  void show(const marctest::Fields &fields, const QString &type = "C", int unicode = 0) {
    rec = marctest::record(fields, unicode, type);
    host.record = &rec;
    g.subRecordToGrid(rec);
  }
  // The record's fields as tag + data with "$" and without terminators.
  QStringList fieldsOf(const typMarcRecord &r) {
    QStringList out;
    for (int i = 0; i < r.intFieldCount; ++i) {
      qsizetype s = 0, len = 0;
      EXPECT_TRUE(blnMarcFieldSpan(r, i, &s, &len)) << i;
      QString d = r.arrDir[i].strTag + "=" + r.strData.mid(s, len - 1);
      d.replace(QChar(MarcSubfieldDelim), u'$');
      out << d;
    }
    return out;
  }
  int errorBoxes() {
    int n = 0;
    for (const auto &a : ScriptedPrompter::instance().asked)
      if (a.request.icon == orvelt::PromptIcon::Error) ++n;
    return n;
  }
};

}  // namespace

// What the rebuild makes of rows the cataloguer typed.
TEST_F(Rebuild, RowsTypedIntoTheGrid) {
  struct Case {
    const char *what;
    const char *tag, *ind, *data;  // the row as typed; "$" is 0x1F
    const char *field;             // the field built
    // Bytes with indicators and terminator: two blanks, $a, 书 and the terminator are 2 + 2 + 2 + 1
    // = 7 in GBK, and 6 units or 12 bytes in UTF-16. The empty row has just its terminator, as a
    // blank tag gets no indicators.
    int gbkLength, utf16Length;
  };
  const Case cases[] = {
      {"009 is a data field", "009", "ab", "123", "009=ab123", 6, 12},
      {"control-field indicators dropped", "005", "12", "20240101", "005=20240101", 9, 18},
      {"one indicator padded", "200", "1", "$aX", "200=1 $aX", 6, 12},
      {"no indicator padded", "200", "", "$aX", "200=  $aX", 6, 12},
      {"long indicators cut", "200", "123", "$aX", "200=12$aX", 6, 12},
      {"empty row", "", "", "", "   =", 1, 2},
      {"a tag of two characters", "20", "", "$a书", "20 =  $a书", 7, 12},
      {"terminators in the text", "300", "  ",
       "$aA\x1e"
       "B\x1d"
       "C",
       "300=  $aABC", 8, 16},
      {"line breaks removed", "300", "  ", "$aA\r\nB", "300=  $aAB", 7, 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (bool utf16 : {false, true}) {
      show({{"001", "0000000001"}});
      int after = g.rows() - 1;
      const int row = g.intInsertGridField({c.tag, c.ind, sf(c.data)}, after);
      typMarcRecord r = rec;
      ASSERT_EQ(utf16 ? g.intGridToRecordUnicode(r, 1) : g.intGridToRecord(r, 1), 0);
      EXPECT_EQ(fieldsOf(r).value(1), c.field);
      // Field i of the record is grid row FirstFieldRow + i as long as nothing is stamped; the
      // typed row comes after the 001, so this is entry 1.
      EXPECT_EQ(r.arrDir[row - FirstFieldRow].lngLength, utf16 ? c.utf16Length : c.gbkLength);
      EXPECT_TRUE(marctest::consistent(r));
      EXPECT_FALSE(strBuildIso2709(r).isEmpty());
    }
  }
}

TEST_F(Rebuild, FillingSplitsIndicatorsFromDataBelow009) {
  show({{"001", "0000000001"}, {"008", "240101s2024"}, {"009", "ab123"}, {"200", "1 $aT"}});
  EXPECT_EQ(allRows(g),
            QStringList({"001||0000000001", "008||240101s2024", "009|ab|123", "200|1 |$aT"}));
  typMarcRecord r = rec;
  ASSERT_EQ(g.intGridToRecord(r, 1), 0);
  marctest::expectSameFields(r, rec);
}

TEST_F(Rebuild, ATypedDisplayDelimiterBecomesASubfieldMark) {
  // Set before the record is shown, since the fill already turns each mark into the display
  // delimiter.
  DelimiterScope delim(short('|'));
  show({{"200", "1 $aA$bB"}});
  EXPECT_EQ(g.strGetGridData(FirstFieldRow), "|aA|bB");
  g.subSetGridData(FirstFieldRow, "|aA|bB|cC");
  typMarcRecord r = rec;
  ASSERT_EQ(g.intGridToRecord(r, 1), 0);
  EXPECT_EQ(fieldsOf(r), QStringList({"200=1 $aA$bB$cC"}));
}

TEST_F(Rebuild, DelimiterThirtyOneChangesNothing) {
  show({{"200", "1 $aA|B"}});
  EXPECT_EQ(g.strGetGridData(FirstFieldRow), sf("$aA|B"));
  typMarcRecord r = rec;
  ASSERT_EQ(g.intGridToRecord(r, 1), 0);
  marctest::expectSameFields(r, rec);
}

// The stamps of a save (flag 0) by caption, paste, number and type.
TEST_F(Rebuild, StampsForNewAndStoredRecords) {
  const QString d100 = "  $a20010101d2001    em y0chiy50      ea";
  struct Case {
    const char *what;
    const char *type;
    const char *caption;
    bool pasted;
    const char *number;
    // Null means the date in 100 or 008 stays as the record brought it.
    const char *want100or008;  // "" when the record has neither
  };
  // The date is stamped only for an unnumbered, unpasted record of type C or U in a new-record
  // window that is not a duplicate. The eight digits after $a of the 100 change from 20010101 to
  // 20240305; the 008 has six, from 010101 to 240305.
  const Case cases[] = {
      {"template", "C", "【MARC】新编记录-图书", false, "",
       "  $a20240305d2001    em y0chiy50      ea"},
      {"duplicated as new", "C", "【MARC】新编记录-复制新编", false, "", nullptr},
      {"pasted", "C", "【MARC】新编记录-图书", true, "", nullptr},
      {"numbered", "C", "【MARC】新编记录-图书", false, "0000000042", nullptr},
      {"not a new-record window", "C", "【MARC】书目数据", false, "", nullptr},
      {"USMARC template", "U", "【MARC】新编记录-US", false, "", "240305s2001    nyu"},
      {"authority template", "c", "【MARC】新编记录-规范", false, "", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString own = QString(c.type) == "U" ? "010101s2001    nyu" : d100;
    const QString tag = QString(c.type) == "U" ? "008" : "100";
    show({{tag, own}, {"200", "1 $aT"}}, c.type);
    rec.strMarcNo = c.number;
    host.strCaption = c.caption;
    host.bMarcPasted = c.pasted;
    ASSERT_EQ(g.intGridToRecord(rec, 0), 0);
    const QStringList f = fieldsOf(rec);
    EXPECT_EQ(f.value(0), "001=" + QString(*c.number ? c.number : "0000000000"));
    // The seconds are written as 00: 09:07:33 gives 090700.0.
    EXPECT_EQ(f.value(1), "005=20240305090700.0");
    EXPECT_EQ(f.value(2), tag + "=" + (c.want100or008 ? QString(c.want100or008) : own));
    // Only type C gets an 801, with the institution code and the date; it is the fifth field,
    // after 001, 005, 100 and 200.
    if (QString(c.type) == "C")
      EXPECT_EQ(f.value(4), "801= 0$aCN$b123456$c20240305");
    else
      EXPECT_EQ(f.size(), 4);
    EXPECT_EQ(rec.strCataDate, "2024-03-05");
    EXPECT_EQ(rec.strCataOper, "12  ");
    EXPECT_TRUE(marctest::consistent(rec));
    // The stamped rows show in the grid.
    EXPECT_EQ(g.varGetGridTag(FirstFieldRow), "001");
  }
}

TEST_F(Rebuild, StampsKeepExistingRowsAndAnExisting801) {
  show({{"001", "old"}, {"005", "19990101000000.0"}, {"200", "1 $aT"}, {"801", " 0$aCN$bXX"}});
  g.subSetGridInd(FirstFieldRow, "99");
  rec.strMarcNo = "0000000007";
  ASSERT_EQ(g.intGridToRecord(rec, 0), 0);
  // The stored 001 and 005 are overwritten in place, not added again, and an 801 with another code
  // is neither changed nor doubled.
  EXPECT_EQ(fieldsOf(rec),
            QStringList({"001=0000000007", "005=20240305090700.0", "200=1 $aT", "801= 0$aCN$bXX"}));
  EXPECT_EQ(g.varGetGridInd(FirstFieldRow), "");
}

TEST_F(Rebuild, UnicodeStampsLeaveOut801AndBuildOnlyStampsNothing) {
  show({{"200", "1 $aT"}});
  host.strCaption = "【MARC】新编记录-图书";
  typMarcRecord r = rec;
  ASSERT_EQ(g.intGridToRecordUnicode(r, 0), 0);
  EXPECT_EQ(fieldsOf(r), QStringList({"001=0000000000", "005=20240305090700.0", "200=1 $aT"}));
  EXPECT_EQ(r.intUnicode, -1);

  // Shown afresh because the save above put its 001 and 005 into the grid.
  show({{"200", "1 $aT"}});
  typMarcRecord b = rec;
  ASSERT_EQ(g.intGridToRecord(b, 1), 0);
  EXPECT_EQ(fieldsOf(b), QStringList({"200=1 $aT"}));
  EXPECT_EQ(b.strCataDate, rec.strCataDate);
}

TEST_F(Rebuild, NoServerDateStampsNothing) {
  // Nothing at all, a date without the time, and a year that is not a number: each counts as no
  // server date.
  for (const QString &now : {QString(), QString("2024-03-05"), QString("xxxx-03-0509:07:33")}) {
    SCOPED_TRACE(now.toStdString());
    ScriptedPrompter::instance().clear();
    g.setStampSource(fixedClock(now));
    show({{"100", "  $a20010101d2001"}, {"200", "1 $aT"}});
    // With this caption the 100 would be due for a new date too, so unchanged rows show that no
    // stamp is written, not even in part.
    host.strCaption = "【MARC】新编记录-图书";
    const typMarcRecord before = rec;
    const QStringList rowsBefore = allRows(g);
    EXPECT_EQ(g.intGridToRecord(rec, 0), -1);
    EXPECT_EQ(errorBoxes(), 1);
    marctest::expectSameFields(rec, before);
    EXPECT_EQ(rec.strCataDate, before.strCataDate);
    EXPECT_EQ(allRows(g), rowsBefore);
  }
}

TEST_F(Rebuild, WhatDoesNotFitIso2709IsRefused) {
  struct Case {
    const char *what;
    int fields, fieldChars;
    bool utf16;
  };
  // A directory entry has four digits for the length and the leader five for the record. 9997 + 3
  // is 10000 bytes, and so is 2 * (4997 + 3). In the record cases each field fits, at 9103 or 9206
  // bytes, but eleven of them come to more than 99999.
  const Case cases[] = {
      {"a field of 10000 units", 1, 9997, false},  // + 2 indicators + terminator
      {"a UTF-16 field of 10000 units", 1, 4997, true},
      {"a record of 100000 units", 11, 9100, false},
      {"a UTF-16 record of 100000 units", 11, 4600, true},
  };
  // The refusal is the cataloguer's: Chinese, without the log's English.
  const QString fieldRefusal = QString::fromUtf8(
      "记录过长，无法生成：字段300长10000字节，超过了9999字节的上限。记录未改变。");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (int flag : {1, 0}) {
      ScriptedPrompter::instance().clear();
      show({{"200", "1 $aT"}});
      for (int i = 0; i < c.fields; ++i) {
        int after = g.rows() - 1;
        g.intInsertGridField({"300", "  ", QString(c.fieldChars, u'x')}, after);
      }
      const typMarcRecord before = rec;
      const int rows = g.rows();
      EXPECT_EQ(c.utf16 ? g.intGridToRecordUnicode(rec, flag) : g.intGridToRecord(rec, flag), -1);
      EXPECT_EQ(errorBoxes(), 1);
      ASSERT_FALSE(ScriptedPrompter::instance().asked.isEmpty());
      const QString said = ScriptedPrompter::instance().asked.last().request.text;
      if (c.fields == 1) {
        EXPECT_EQ(said, fieldRefusal);
      }
      EXPECT_FALSE(said.contains(QRegularExpression("[A-Za-z]{3,}"))) << said.toStdString();
      marctest::expectSameFields(rec, before);
      EXPECT_EQ(rec.intUnicode, before.intUnicode);
      EXPECT_EQ(g.rows(), rows);  // nothing stamped either
    }
  }
  // One unit less fits.
  show({{"200", "1 $aT"}});
  int after = g.rows() - 1;
  g.intInsertGridField({"300", "  ", QString(9996, u'x')}, after);
  typMarcRecord r = rec;
  EXPECT_EQ(g.intGridToRecord(r, 1), 0);
  // 9996 characters, two indicators and the terminator, the most that four digits can hold.
  EXPECT_EQ(r.arrDir[1].lngLength, 9999);
  EXPECT_FALSE(strBuildIso2709(r).isEmpty());
}

TEST_F(Rebuild, HeaderLanguageAndCountry) {
  struct Case {
    const char *type;
    marctest::Fields fields;
    const char *lang, *country;
  };
  // Type U reads the 008, counted from 0: the language at 35-37 and the country at 15-17, where a
  // third letter u, c, k or a decides it, as nyu gives US and onc CA; otherwise the first two
  // letters are put in capitals. Type C takes the first $a of 101 and of 102, falling back to chi
  // and CN when it is missing or blank. Types c and u get chi and CN, eng and US.
  const Case cases[] = {
      {"U", {{"008", "240101s2024    nyu           000 0 eng d"}}, "eng", "US"},
      {"U", {{"008", "240101s2024    onc           000 0 fre d"}}, "fre", "CA"},
      {"U", {{"008", "240101s2024    enk           000 0 eng d"}}, "eng", "UK"},
      {"U", {{"008", "240101s2024    ..a           000 0 eng d"}}, "eng", "AU"},
      {"U", {{"008", "240101s2024    fr            000 0 fre d"}}, "fre", "FR"},
      {"U", {{"008", "240101s2024    gw            000 0 ger d"}}, "ger", "GW"},
      {"U", {{"008", "240101s2024    cc"}}, "   ", "CC"},  // short 008: no language
      {"C", {{"200", "1 $aT"}}, "chi", "CN"},
      {"C", {{"101", "0 $aeng$afre"}, {"102", "  $aUS$bNY"}}, "eng", "US"},
      {"C", {{"101", "0 $a  "}, {"102", "  $a "}}, "chi", "CN"},
      {"c", {{"200", " 0$aX"}}, "chi", "CN"},
      {"u", {{"100", "1 $aX"}}, "eng", "US"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.fields[0].second.toStdString());
    show(c.fields, c.type);
    rec.strLangCode = "zzz";
    rec.strCountryCode = "ZZ";
    ASSERT_EQ(g.intGridToRecord(rec, 1), 0);
    EXPECT_EQ(rec.strLangCode, c.lang);
    EXPECT_EQ(rec.strCountryCode, c.country);
  }
  // Another type letter keeps them.
  show({{"200", "1 $aT"}}, "X");
  rec.strLangCode = "zzz";
  ASSERT_EQ(g.intGridToRecord(rec, 1), 0);
  EXPECT_EQ(rec.strLangCode, "zzz");
}

TEST_F(Rebuild, LeaderKeepsItsOwnPositions) {
  show({{"001", "1"}}, "U");
  g.subSetGridData(LeaderRow, "99999cam a2299999 a 4444\r\n");
  ASSERT_EQ(g.intGridToRecord(rec, 1), 0);
  // The numbers typed are ignored. The base address is 24 + 12 + 1 = 37, and two bytes of field
  // and the record terminator make 40; type U gets 4500 at the end, and the line break is dropped.
  EXPECT_EQ(rec.strLeader, "00040cam a2200037 a 4500");
  EXPECT_EQ(g.model()->text(LeaderRow, ColData), rec.strLeader);
  // A short leader cell is blank-padded; authority records keep 21-24.
  show({{"001", "1"}}, "c");
  g.subSetGridData(LeaderRow, "00000nz");
  ASSERT_EQ(g.intGridToRecord(rec, 1), 0);
  EXPECT_EQ(rec.strLeader, "00040nz     00037       ");
}
