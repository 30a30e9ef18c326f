/*
 * Converts grids to MARC records in GBK and in UTF-16 and checks the lengths, starts and leader
 * numbers that come out. A small hand-made grid gives figures that can be counted by hand; the
 * fixture records then go to the grid and back between the units and must equal the record made
 * directly in the target unit. The last test runs the same rows through the codec without a grid
 * and compares the ISO 2709 text. The conversions use flag 1, which builds without stamping, so no
 * clock is set.
 */
#include <gtest/gtest.h>

#include "editorfixture.h"
#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "recordwindow/editor/marcunicode.h"

using namespace editortest;
using namespace orvelt::editor;
using marctest::sf;

namespace {

// The grid of the worked example: 001, 200 and 801 under a CNMARC leader.
void fillWorkedExample(EditorGrid &g) {
  g.model()->setRows(2);
  g.subSetGridData(LeaderRow, "     nam0 22        450 ");
  int row = 0;
  g.intInsertGridField({"001", "", "0000000123"}, row);
  // An insert with row 0 places the field by tag order and sets row to the row it followed, here
  // 1. Reused as it is, that value would put the 200 straight after the leader, ahead of the 001.
  row = 0;
  g.intInsertGridField({"200", "1 ", sf("$a书名$f作者")}, row);
  row = 0;
  g.intInsertGridField({"801", " 0", sf("$aCN$b123456$c20240101")}, row);
}

struct DirEntry {
  const char *tag;
  int length, start;
};

void expectDirectory(const typMarcRecord &r, std::initializer_list<DirEntry> want) {
  ASSERT_EQ(r.intFieldCount, int(want.size()));
  int i = 0;
  for (const DirEntry &e : want) {
    EXPECT_EQ(r.arrDir[i].strTag, e.tag) << i;
    EXPECT_EQ(r.arrDir[i].lngLength, e.length) << e.tag;
    EXPECT_EQ(r.arrDir[i].lngStart, e.start) << e.tag;
    ++i;
  }
}

// The record comes back from its ISO 2709 text unchanged.
void expectReparses(const typMarcRecord &r) {
  const QString iso = strBuildIso2709(r);
  ASSERT_FALSE(iso.isEmpty()) << strMarcLastError().toStdString();
  typMarcRecord back;
  // A UTF-16 text needs the leading U to be read in that unit; strBuildIso2709 does not write it.
  ASSERT_EQ(intParseIso2709(r.intUnicode == -1 ? "U" + iso : iso, back), 0)
      << strMarcLastError().toStdString();
  marctest::expectSameFields(back, r);
}

}  // namespace

TEST(GridConversion, WorkedExampleInBothUnits) {
  EditorValues host;
  EditorGrid g(host);
  fillWorkedExample(g);

  typMarcRecord gbkRec;
  gbkRec.strMarcType = "C";
  ASSERT_EQ(g.intGridToRecord(gbkRec, 1), 0);
  EXPECT_EQ(gbkRec.intUnicode, 0);
  // The 200 is 2 indicators, two subfields of 2 + 4 bytes and a terminator, 15 in all, since a
  // Chinese character takes 2 bytes in GBK. It starts at 11, after the ten digits and terminator
  // of the 001.
  expectDirectory(gbkRec, {{"001", 11, 0}, {"200", 15, 11}, {"801", 25, 26}});
  // The base address is 24 + 3 * 12 + 1 = 61 and the data 11 + 15 + 25 + 1 = 52, so the record
  // length is 113.
  EXPECT_EQ(gbkRec.strLeader, "00113nam0 2200061   450 ");
  EXPECT_EQ(gbk::width(gbkRec.strData), 52);
  EXPECT_EQ(g.strGetGridData(LeaderRow), gbkRec.strLeader);
  EXPECT_TRUE(marctest::consistent(gbkRec));
  expectReparses(gbkRec);

  typMarcRecord uniRec;
  uniRec.strMarcType = "C";
  ASSERT_EQ(g.intGridToRecordUnicode(uniRec, 1), 0);
  EXPECT_EQ(uniRec.intUnicode, -1);
  // Lengths and starts count bytes, two to a unit: the 200 has 11 units here, so 22 bytes.
  expectDirectory(uniRec, {{"001", 22, 0}, {"200", 22, 22}, {"801", 50, 44}});
  // Leader and directory double too: 2 * 61 = 122, plus 96 bytes of data, gives 218.
  EXPECT_EQ(uniRec.strLeader, "00218nam0 2200122   450 ");
  EXPECT_EQ(2 * uniRec.strData.size(), 96);
  EXPECT_TRUE(marctest::consistent(uniRec));
  expectReparses(uniRec);
  // Both hold the same text.
  EXPECT_EQ(uniRec.strData, gbkRec.strData);
}

// Record to grid and back, building only, for the fixture records in each
// unit towards each unit: the same data and directory as the record made
// directly in the target unit; of the leader only the numbers and 21-24.
TEST(GridConversion, RoundTripsKeepDataAndDirectory) {
  for (const char *file : {"cnmarc-book.xml", "usmarc-book.xml", "cnmarc-book-local.xml"}) {
    for (int from : {0, -1}) {
      for (int to : {0, -1}) {
        SCOPED_TRACE(std::string(file) + " " + std::to_string(from) + " -> " + std::to_string(to));
        const typMarcRecord source = fixtureRecord(file, from);
        typMarcRecord want = fixtureRecord(file, to);
        ASSERT_TRUE(marctest::consistent(source));
        ASSERT_GE(source.intFieldCount, 2);
        // The conversion sets leader positions 21-24 itself by record type, so the expected record
        // gets the same text.
        want.strLeader.replace(20, 4, source.strMarcType == "U" ? "4500" : "450 ");

        EditorValues host;
        EditorGrid g(host);
        g.subRecordToGrid(source);
        typMarcRecord got = source;
        ASSERT_EQ(to == -1 ? g.intGridToRecordUnicode(got, 1) : g.intGridToRecord(got, 1), 0);
        EXPECT_EQ(got.intUnicode, to);
        marctest::expectSameFields(got, want);
        EXPECT_TRUE(marctest::consistent(got));
        expectReparses(got);
        // Nothing but the record's data and numbers changed.
        EXPECT_EQ(got.strMarcNo, source.strMarcNo);
        EXPECT_EQ(got.strCataDate, source.strCataDate);
      }
    }
  }
}

// The grid and the codec it hands its rows to give the same bytes for the
// fixture records, whatever the units and the display delimiter; so does
// the hidden grid of the MARC export.
TEST(GridConversion, TheGridAndTheCodecGiveTheSameBytes) {
  namespace mc = orvelt::marc;
  for (const char *file : {"cnmarc-book.xml", "usmarc-book.xml", "cnmarc-book-local.xml"}) {
    for (short delim : {short(31), short('|')}) {
      DelimiterScope scope(delim);
      for (int from : {0, -1}) {
        for (int to : {0, -1}) {
          SCOPED_TRACE(std::string(file) + " " + std::to_string(delim) + " " +
                       std::to_string(from) + " -> " + std::to_string(to));
          const typMarcRecord source = fixtureRecord(file, from);
          EditorValues host;
          EditorGrid g(host);
          g.subRecordToGrid(source);
          typMarcRecord viaGrid = source;
          ASSERT_EQ(to == -1 ? g.intGridToRecordUnicode(viaGrid, 1) : g.intGridToRecord(viaGrid, 1),
                    0);
          mc::MarcCodecOptions o;
          o.units = to == -1 ? mc::MarcUnits::Utf16 : mc::MarcUnits::Gbk;
          o.displayDelimiter = QChar(char16_t(delim));
          o.marcType = source.strMarcType;
          typMarcRecord viaCodec = source;
          ASSERT_EQ(mc::intMarcRowsToRecord(source.strLeader,
                                            mc::marcRowsFromRecord(source, o.displayDelimiter), o,
                                            viaCodec),
                    0);
          const QString iso = strBuildIso2709(viaGrid);
          ASSERT_FALSE(iso.isEmpty()) << strMarcLastError().toStdString();
          EXPECT_EQ(iso, strBuildIso2709(viaCodec));
          if (to == -1) {
            // The hidden grid converts only to UTF-16 and works on the buffer in place: filling
            // must come first, as the refresh rebuilds the record from that grid.
            typMarcRecord buffer = source;
            MARC_BROWSE_FillMarc(buffer);
            ASSERT_EQ(MARC_EDIT_iRefreshUnicodeUpMarc(buffer), 0);
            mc::MarcCodecOptions raw = o;
            // That grid keeps the real subfield mark whatever the display delimiter is, so the
            // codec run it is compared with must use the mark as well.
            raw.displayDelimiter = QChar(MarcSubfieldDelim);
            typMarcRecord plain = source;
            ASSERT_EQ(mc::intMarcRowsToRecord(source.strLeader, mc::marcRowsFromRecord(source),
                                              raw, plain),
                      0);
            EXPECT_EQ(strBuildIso2709(buffer), strBuildIso2709(plain));
          }
        }
      }
    }
  }
}
