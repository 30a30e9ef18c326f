// The shown record taken whole for the main window's copy commands: into
// the record clipboard, and as ISO 2709 text in either counting, read from
// the grid as it stands, without a save's stamps; nothing changes when the
// record cannot be built. The related Z39.50 search goes to its hook.

#include "recordwindowtest.h"

#include "marc/iso2709.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

class RecordCopies : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    g_typMarcClipboard = typMarcRecord();
    g_strMarcIsoBuf.clear();
  }
  void TearDown() override {
    g_typMarcClipboard = typMarcRecord();
    g_strMarcIsoBuf.clear();
    WindowTest::TearDown();
  }
  // A new record without number or field 100, in a window titled as a new
  // record, whose title field the cataloguer has changed in the grid.
  frmMarcBrowse *editedNewRecord() {
    typMarcRecord r =
        wholeRecord(MarcKindFile, {{"010", "  $a7-5013-0001-1"}, {"200", u8("1 $a旧题名$f王五")}});
    r.strMarcNo.clear();
    frmMarcBrowse *w = open({r}, 0, u8("【MARC】新编记录-新书"), 0);
    if (!w) return nullptr;
    for (int row = 1; row < w->editGrid().rows(); ++row)
      if (w->varGetGridTag(row) == "200")
        w->subSetGridData(row, QString(QChar(MarcSubfieldDelim)) + u8("a新题名"));
    return w;
  }
  static QString field(const typMarcRecord &r, const char *tag) {
    subResetFieldCursor();
    return strGetNextField(r, QString::fromLatin1(tag));
  }
};

}  // namespace

TEST_F(RecordCopies, TheIsoTextAndTheClipboardHoldTheGridAsItStands) {
  for (bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "UTF-16 counting" : "GBK counting");
    g_strMarcIsoBuf.clear();
    frmMarcBrowse *w = editedNewRecord();
    ASSERT_TRUE(w);
    const typMarcRecord shown = w->m_typCurMarc;
    ASSERT_EQ(
        unicode ? w->MARC_BROWSE_CreateMarcStringUnicode() : w->MARC_BROWSE_CreateMarcString(), 0);
    typMarcRecord parsed;
    ASSERT_EQ(intParseIso2709((unicode ? "U" : "") + g_strMarcIsoBuf, parsed), 0)
        << strMarcLastError().toStdString();
    EXPECT_EQ(parsed.strData, g_typMarcClipboard.strData);
    EXPECT_TRUE(field(parsed, "200").contains(u8("新题名")));
    EXPECT_TRUE(field(parsed, "010").contains("7-5013-0001-1"));
    // A copy is stamped when it is saved, not when it is taken.
    EXPECT_TRUE(field(parsed, "100").isEmpty());
    EXPECT_EQ(g_typMarcClipboard.intUnicode != 0, unicode);
    EXPECT_EQ(g_typMarcClipboard.strMarcType, "C");
    EXPECT_EQ(g_typMarcClipboard.strDocType, "01");
    // The window's own record is left as it was.
    EXPECT_EQ(w->m_typCurMarc.strData, shown.strData);
    w->CloseWindow();
  }
}

TEST_F(RecordCopies, TheClipboardCopyTakesTheGridAndLeavesTheIsoText) {
  frmMarcBrowse *w = editedNewRecord();
  ASSERT_TRUE(w);
  g_strMarcIsoBuf = "kept";
  ASSERT_EQ(w->MARC_BROWSE_CopyMarcToClipboard(), 0);
  EXPECT_TRUE(field(g_typMarcClipboard, "200").contains(u8("新题名")));
  EXPECT_EQ(g_strMarcIsoBuf, "kept");
}

TEST_F(RecordCopies, ARecordThatCannotBeBuiltChangesNothing) {
  frmMarcBrowse *w = editedNewRecord();
  ASSERT_TRUE(w);
  g_typMarcClipboard.strMarcNo = "0000000009";
  g_strMarcIsoBuf = "kept";
  const auto unchanged = [&] {
    EXPECT_EQ(g_typMarcClipboard.strMarcNo, "0000000009");
    EXPECT_EQ(g_strMarcIsoBuf, "kept");
  };
  // A field longer than its four length digits can say.
  for (int row = 1; row < w->editGrid().rows(); ++row)
    if (w->varGetGridTag(row) == "200")
      w->subSetGridData(row, QString(QChar(MarcSubfieldDelim)) + "a" + QString(10000, u'x'));
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(w->MARC_BROWSE_CopyMarcToClipboard(), -1);
  EXPECT_EQ(w->MARC_BROWSE_CreateMarcString(), -1);
  EXPECT_EQ(w->MARC_BROWSE_CreateMarcStringUnicode(), -1);
  unchanged();
  // A grid emptied of its fields gives no record in UTF-16 counting.
  typMarcRecord leaderOnly;
  leaderOnly.strLeader = "00026nam0 2200025   450 ";
  w->subRecordToGrid(leaderOnly);
  EXPECT_EQ(w->MARC_BROWSE_CreateMarcStringUnicode(), -1);
  unchanged();
}

TEST_F(RecordCopies, TheRelatedSearchGoesToItsHook) {
  frmMarcBrowse *w = editedNewRecord();
  ASSERT_TRUE(w);
  QStringList calls;
  rw::recordWindowHooks().z39AutoSearch = [&](frmMarcBrowse &window) {
    calls << window.windowTitle();
  };
  QMetaObject::invokeMethod(w, "MARC_BROWSE_Z39AutoSearch", Qt::DirectConnection);
  EXPECT_EQ(calls, QStringList{w->windowTitle()});
}
