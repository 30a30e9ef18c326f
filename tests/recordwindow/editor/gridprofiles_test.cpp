// The conversion of the windows that only re-encode records.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "editorfixture.h"
#include "marc/iso2709.h"
#include "marc/recordbuffer.h"
#include "recordwindow/editor/marcunicode.h"

using namespace editortest;
using namespace orvelt::editor;
using marctest::sf;

namespace {

struct Window {
  GridWindow window;
  const char *name;
  bool utf16;  // the direction the window converts in
};

// The record window is not in the list because it also stamps and turns a display delimiter in the
// text into a mark; the tests that compare with it name it themselves.
const Window kWindows[] = {
    {GridWindow::WorkSpace, "WorkSpace", true},
    {GridWindow::WorkSpaceCreate, "WorkSpaceCreate", false},
    {GridWindow::NetSearch, "NetSearch", true},
    {GridWindow::CheckAuto, "CheckAuto", false},
    {GridWindow::MarcUnicode, "MarcUnicode", true},
    {GridWindow::ExtMarcTrans, "ExtMarcTrans", false},
    {GridWindow::Utf8MarcTrans, "Utf8MarcTrans", true},
};

int convert(GridConversion &c, typMarcRecord &r, bool utf16, int flag) {
  return utf16 ? c.intGridToRecordUnicode(r, flag) : c.intGridToRecord(r, flag);
}

// A complete clock, worker and institution, so that a window that did try to stamp would succeed
// and be noticed. Date and time are joined without a space, the shape the stamps read.
StampSource fixedClock() {
  StampSource s;
  s.serverDateTime = [] { return QStringLiteral("2024-03-0509:07:33"); };
  s.workerNo = [] { return QStringLiteral("12"); };
  s.institutionCode = [] { return QStringLiteral("123456"); };
  return s;
}

QString fieldData(const typMarcRecord &r, int i) {
  qsizetype s = 0, len = 0;
  EXPECT_TRUE(blnMarcFieldSpan(r, i, &s, &len));
  // The span counts the terminator, so one unit less is taken: for 1 $aT the span is 6 and 5 units
  // are returned.
  return r.strData.mid(s, len - 1);
}

}  // namespace

// A new record from a template window passes through every window with no
// stamp and its header as it was; only the UTF-8 conversion derives the
// language and country.
TEST(GridProfiles, NoStampsAndHeaderKeptButByTheUtf8Conversion) {
  for (const Window &w : kWindows) {
    SCOPED_TRACE(w.name);
    const bool own = w.window == GridWindow::Utf8MarcTrans;
    // Its callers always build only; the others ignore the flag.
    for (int flag : own ? std::vector<int>{1} : std::vector<int>{0, 1}) {
      GridConversion c(w.window);
      c.grid().setStampSource(fixedClock());
      // In the record window this caption, with no record number yet, makes a save put the clock's
      // date into field 100.
      c.values().strCaption = "【MARC】新编记录-图书";
      typMarcRecord r = marctest::record(
          {{"100", "  $a20010101d2001"}, {"101", "0 $aeng"}, {"102", "  $aUS"}, {"200", "1 $aT"}});
      // Values the fields cannot yield: 101 says eng and 102 says US, so a header still reading
      // zzz and ZZ was left alone.
      r.strLangCode = "zzz";
      r.strCountryCode = "ZZ";
      const typMarcRecord before = r;
      c.subRecordToGrid(r);
      ASSERT_EQ(convert(c, r, w.utf16, flag), 0);
      EXPECT_EQ(marctest::tags(r), marctest::tags(before));
      EXPECT_EQ(fieldData(r, 0), fieldData(before, 0));
      EXPECT_EQ(r.strCataDate, before.strCataDate);
      EXPECT_EQ(r.strCataOper, before.strCataOper);
      EXPECT_EQ(r.strMarcNo, "");
      EXPECT_EQ(r.strLangCode, own ? "eng" : "zzz");
      EXPECT_EQ(r.strCountryCode, own ? "US" : "ZZ");
      EXPECT_EQ(r.intUnicode, w.utf16 ? -1 : 0);
      EXPECT_TRUE(marctest::consistent(r));
    }
  }
}

// Which line breaks of a data cell reach the record, by window and EditMode.
TEST(GridProfiles, LineBreakRules) {
  const QString cell = sf("$aA\r\nB\rC\nD");
  // The cell has one CR LF, one lone CR and one lone LF. The first form loses all three, the
  // second only the pair.
  const QString all = sf("$aABCD"), pairs = sf("$aAB\rC\nD");
  struct Case {
    GridWindow window;
    const char *name;
    QString mode0, mode1;
  };
  const Case cases[] = {
      {GridWindow::RecordWindow, "RecordWindow", all, all},
      {GridWindow::Utf8MarcTrans, "Utf8MarcTrans", all, all},
      {GridWindow::WorkSpace, "WorkSpace", cell, pairs},
      {GridWindow::WorkSpaceCreate, "WorkSpaceCreate", cell, pairs},
      {GridWindow::NetSearch, "NetSearch", cell, pairs},
      {GridWindow::ExtMarcTrans, "ExtMarcTrans", cell, pairs},
      {GridWindow::CheckAuto, "CheckAuto", pairs, pairs},
      {GridWindow::MarcUnicode, "MarcUnicode", pairs, pairs},
  };
  for (const Case &c : cases) {
    for (int editMode : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " EditMode " + std::to_string(editMode));
      const QString want = editMode ? c.mode1 : c.mode0;
      // Both directions are tried for each window, including the one it does not use itself, since
      // the expected text does not depend on the unit.
      for (bool utf16 : {false, true}) {
        GridConversion conv(c.window, editMode);
        typMarcRecord r = marctest::record({{"300", "  $ax"}});
        conv.subRecordToGrid(r);
        // Written after the fill, which would otherwise replace it; r is then rebuilt from the
        // cell.
        conv.grid().subSetGridData(FirstFieldRow, cell);
        ASSERT_EQ(convert(conv, r, utf16, 1), 0);
        EXPECT_EQ(fieldData(r, 0), "  " + want);
        // The length counts what stayed: a kept CR LF pair is 2 or 4 units.
        const int units = int(want.size()) + 3;
        // The 3 is two indicators and the terminator. The six characters of $aABCD make 9 bytes in
        // GBK and 18 in UTF-16; the untouched cell of ten makes 13 and 26.
        EXPECT_EQ(r.arrDir[0].lngLength, utf16 ? 2 * units : units);
        EXPECT_TRUE(marctest::consistent(r));
      }
    }
  }
}

TEST(GridProfiles, RecordWithoutFields) {
  for (const Window &w : kWindows) {
    SCOPED_TRACE(w.name);
    for (int from : {0, -1}) {
      GridConversion c(w.window);
      typMarcRecord r = marctest::record({}, from);
      r.strLeader.replace(5, 7, "nam0 22");
      const typMarcRecord before = r;
      c.subRecordToGrid(r);
      ASSERT_EQ(convert(c, r, w.utf16, 1), 0);
      EXPECT_EQ(r.intFieldCount, 0);
      EXPECT_EQ(r.strData, QString(QChar(MarcRecordEnd)));
      EXPECT_EQ(r.intUnicode, w.utf16 ? -1 : 0);
      if (!w.utf16 && from == 0) {
        EXPECT_EQ(r.strLeader, before.strLeader);
      }
      // Without fields the base address is the leader's 24 bytes and the directory's terminator,
      // 25; the record terminator makes 26. In UTF-16 each is doubled.
      EXPECT_EQ(r.strLeader.left(5), w.utf16 ? "00052" : "00026");
      EXPECT_EQ(r.strLeader.mid(12, 5), w.utf16 ? "00050" : "00025");
      EXPECT_EQ(r.strLeader.mid(5, 7), "nam0 22");
      EXPECT_TRUE(marctest::consistent(r));
      EXPECT_FALSE(strBuildIso2709(r).isEmpty());
    }
  }
}

// With a display delimiter other than 31, the re-encoding windows keep a
// record's own "|" as text; the record window's grid makes it a mark.
TEST(GridProfiles, ADisplayDelimiterInTheTextSurvivesReEncoding) {
  DelimiterScope delim(short('|'));
  const typMarcRecord source = marctest::record({{"200", "1 $aA|B$cC"}});
  for (const Window &w : kWindows) {
    SCOPED_TRACE(w.name);
    GridConversion c(w.window);
    typMarcRecord r = source;
    c.subRecordToGrid(r);
    ASSERT_EQ(convert(c, r, w.utf16, 1), 0);
    EXPECT_EQ(fieldData(r, 0), sf("1 $aA|B$cC"));
  }
  // This grid shows the mark as "|", giving "|aA|B|cC", and on the way back cannot tell the text's
  // own "|" from a mark, so each becomes one.
  GridConversion recordWindow(GridWindow::RecordWindow);
  typMarcRecord r = source;
  recordWindow.subRecordToGrid(r);
  ASSERT_EQ(recordWindow.intGridToRecord(r, 1), 0);
  EXPECT_EQ(fieldData(r, 0), sf("1 $aA$B$cC"));
}

// Only the network search writes back an open cell editor first.
TEST(GridProfiles, OnlyTheNetworkSearchCommits) {
  // The record window writes the open editor back as well; the workspace shows the other case,
  // where the rebuild sees only what the cell already holds.
  for (auto [window, commits] : {std::pair{GridWindow::NetSearch, true},
                                 {GridWindow::WorkSpace, false},
                                 {GridWindow::RecordWindow, true}}) {
    SCOPED_TRACE(int(window));
    orvelt::ui::OGrid view;
    view.resize(600, 300);
    EditorValues host;
    EditorGrid g(host, &view, nullptr, GridProfile::forWindow(window));
    typMarcRecord r = marctest::record({{"200", "1 $aOld"}});
    g.subRecordToGrid(r);
    view.setEditable(true);
    ASSERT_TRUE(view.startEdit(FirstFieldRow, ColData));
    // The new text is only in the editor so far; the cell keeps $aOld until something commits it.
    view.cellEditor()->setText(sf("$aNew"));
    ASSERT_EQ(g.intGridToRecordUnicode(r, 1), 0);
    EXPECT_EQ(fieldData(r, 0), commits ? sf("1 $aNew") : sf("1 $aOld"));
  }
}

TEST(GridProfiles, FillingLeavesColoursAndHeightsAlone) {
  orvelt::ui::OGrid view;
  EditorValues host;
  host.iEditMode = 1;
  EditorGrid g(host, &view, nullptr, GridProfile::forWindow(GridWindow::WorkSpace));
  g.subRecordToGrid(marctest::record({{"200", "1 $aT"}}));
  // An invalid colour means the cell has no background of its own, so the fill painted nothing.
  EXPECT_FALSE(view.cellBackColor(FirstFieldRow, ColData).isValid());
  EXPECT_EQ(view.row(), -1);  // the selection went to row 1, column 0
}

TEST(MarcUnicode, FillLeavesTheBufferAndRefreshRebuildsItInUtf16) {
  g_typMarcBuf = fixtureRecord("cnmarc-book.xml", 0);
  g_typMarcBuf.strMarcNo = "0000012345";
  g_typMarcBuf.strDocType = "01";
  // Unlike in the record window, the header must come through as set here; zzz would show up any
  // derivation from the data.
  g_typMarcBuf.strLangCode = "zzz";
  g_typMarcBuf.strCataDate = "2020-01-01";
  g_typMarcBuf.strUseFlag = "3";
  const typMarcRecord before = g_typMarcBuf;
  MARC_BROWSE_FillMarc();
  marctest::expectSameFields(g_typMarcBuf, before);
  EXPECT_EQ(g_typMarcBuf.intUnicode, 0);

  ASSERT_EQ(MARC_EDIT_iRefreshUnicodeUpMarc(), 0);
  const typMarcRecord &buffer = g_typMarcBuf;
  EXPECT_EQ(buffer.intUnicode, -1);
  marctest::expectSameFields(buffer, fixtureRecord("cnmarc-book.xml", -1));
  for (auto [got, want] : {std::pair{buffer.strMarcNo, before.strMarcNo},
                           {buffer.strDocType, before.strDocType},
                           {buffer.strLangCode, before.strLangCode},
                           {buffer.strCataDate, before.strCataDate},
                           {buffer.strUseFlag, before.strUseFlag}})
    EXPECT_EQ(got, want);
  // The export writes it as one line that parses back.
  const QString iso = strBuildIso2709(buffer);
  typMarcRecord back;
  ASSERT_EQ(intParseIso2709("U" + iso, back), 0) << strMarcLastError().toStdString();
  marctest::expectSameFields(back, buffer);

  // The grid is kept between calls and holds only the last record.
  g_typMarcBuf = marctest::record({{"200", "1 $aOther"}});
  MARC_BROWSE_FillMarc();
  // The top row, the leader and one field; rows of the book record left behind would make more.
  EXPECT_EQ(marcUnicodeGrid().rows(), 3);
  // The buffer is global, so it is emptied for the tests that run after this one.
  g_typMarcBuf = typMarcRecord();
}
