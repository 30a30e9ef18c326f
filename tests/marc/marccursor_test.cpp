// Field cursors of their own for each reader, the span cache that follows
// the record's revision, and the one ISO 2709 rule of the builder, the save
// and the edits.

#include <gtest/gtest.h>

#include "marc/cataparam.h"
#include "marc/displayitem.h"
#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "marc/marcrecord.h"
#include "marcfixture.h"

using namespace marctest;

namespace {

const Fields kFields = {{"001", "0000000001"}, {"200", "1 $aTitle$fAuthor"},
                        {"606", "  $aOne$xA"}, {"701", " 0$aFirst"},
                        {"606", "  $aTwo$xB"}, {"606", "  $aThree$xC"},
                        {"701", " 0$aSecond"}};

// One reader as an editor window has it: its own cursor, lent to the
// readers while it reads.
struct Reader {
  typMarcCursor cursor;
  QString next(const typMarcRecord &r, const char *tag) {
    const MarcCursorScope scope(cursor);
    return strFieldPlainText(strGetNextField(r, QString::fromLatin1(tag)));
  }
  QString nextSub(const typMarcRecord &r, const char *spec) {
    const MarcCursorScope scope(cursor);
    return strGetNextSubField(r, QString::fromLatin1(spec));
  }
};

}  // namespace

TEST(ReaderCursors, TwoReadersInterleavedEachSeeTheirOwnCursor) {
  const typMarcRecord r = record(kFields);
  g_intFieldCursor = 5;
  g_intSubFieldPos = 7;
  Reader a, b;
  const std::vector<std::pair<Reader *, QString>> steps = {
      {&a, "One A"}, {&b, "One A"}, {&a, "Two B"},   {&a, "Three C"},
      {&b, "Two B"}, {&a, ""},      {&b, "Three C"}, {&b, ""},
  };
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(steps[i].first->next(r, "606"), steps[i].second) << "step " << i;

  // Subfield scans keep their positions inside a field as well.
  Reader c, d;
  EXPECT_EQ(c.nextSub(r, "606a"), "One");
  EXPECT_EQ(d.nextSub(r, "606x"), "A");
  EXPECT_EQ(d.nextSub(r, "606x"), "B");
  EXPECT_EQ(c.nextSub(r, "606a"), "Two");
  EXPECT_EQ(c.nextSub(r, "606a"), "Three");
  EXPECT_EQ(d.nextSub(r, "606x"), "C");

  // The process-wide cursor was never moved.
  EXPECT_EQ(g_intFieldCursor, 5);
  EXPECT_EQ(g_intSubFieldPos, 7);
  subResetFieldCursor();
}

TEST(ReaderCursors, WholeRecordReadsInsideAScanLeaveItWhereItWas) {
  const typMarcRecord r = record(kFields);
  typMarcRecord shown = r;
  for (const bool lent : {false, true}) {
    SCOPED_TRACE(lent ? "a reader's cursor" : "the process-wide cursor");
    Reader reader;
    std::optional<MarcCursorScope> scope;
    if (lent) scope.emplace(reader.cursor);
    subResetFieldCursor();
    QStringList seen;
    for (QString v = strGetNextSubField(r, "606a"); !v.isEmpty();
         v = strGetNextSubField(r, "606a")) {
      seen << v;
      // Reads that scan the whole record on their own.
      EXPECT_EQ(strGetFirstValue(r, "701a"), "First");
      EXPECT_EQ(strGetAllValues(r, "606x"), "A, B, C");
      strGetDisplayItem(shown, 1);
    }
    EXPECT_EQ(seen, (QStringList{"One", "Two", "Three"}));
  }
}

TEST(ReaderCursors, ScopesNestAndGiveTheOuterCursorBack) {
  const typMarcRecord r = record(kFields);
  typMarcCursor outer, inner;
  const MarcCursorScope o(outer);
  EXPECT_EQ(&activeMarcCursor(), &outer);
  EXPECT_EQ(strGetNextSubField(r, "701a"), "First");
  {
    const MarcCursorScope i(inner);
    EXPECT_EQ(&activeMarcCursor(), &inner);
    EXPECT_EQ(strGetNextSubField(r, "701a"), "First");
  }
  EXPECT_EQ(&activeMarcCursor(), &outer);
  EXPECT_EQ(strGetNextSubField(r, "701a"), "Second");
}

TEST(SpanCache, FollowsTheRevisionOfEveryEdit) {
  for (int unicode : {0, -1}) {
    SCOPED_TRACE(unicode ? "UTF-16 units" : "GBK units");
    // Two fields of equal units whose characters differ in width.
    typMarcRecord r = record({{"500", QString::fromUtf8("  中")}, {"501", "  ab"}}, unicode);
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(r, "501"), "  ab");  // the cache is made
    if (unicode == 0) {
      // Written in place, keeping the data's size and every directory entry:
      // only the revision tells the cache that the text moved.
      QString swapped = r.strData;
      swapped.replace(QString::fromUtf8("  中"), "  ab");
      swapped.replace(swapped.lastIndexOf("  ab"), 4, QString::fromUtf8("  中"));
      ASSERT_EQ(swapped.size(), r.strData.size());
      QChar *d = r.strData.data();
      for (qsizetype k = 0; k < swapped.size(); ++k) d[k] = swapped[k];
      subMarcRecordEdited(r);
      subResetFieldCursor();
      EXPECT_EQ(strGetNextField(r, "500"), "  ab");
      EXPECT_EQ(strGetNextField(r, "501"), QString::fromUtf8("  中"));
    }
    // Edits through the editors read back at once, field by field.
    ASSERT_EQ(intReplaceField(r, 0, NewFieldEntry("500", "  ", QString::fromUtf8("长的一个字段"))),
              0);
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(r, "500"), QString::fromUtf8("  长的一个字段"));
    EXPECT_TRUE(strGetNextField(r, "501").startsWith("  "));
    const quint64 before = r.m_revision;
    ASSERT_EQ(intDeleteField(r, "500"), 0);
    EXPECT_GT(r.m_revision, before);
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(r, "500"), "");
    subResetFieldCursor();
    EXPECT_FALSE(strGetNextField(r, "501").isEmpty());
  }
}

TEST(DirectorySize, EveryEditKeepsTheCountedFieldsAndOneSpare) {
  typMarcRecord r = record(kFields);
  EXPECT_EQ(r.arrDir.size(), r.intFieldCount + 1);
  const std::pair<const char *, std::function<int(typMarcRecord &)>> edits[] = {
      {"delete 606", [](auto &x) { return intDeleteField(x, "606"); }},
      {"append", [](auto &x) { return intAppendField(x, NewFieldEntry("900", "  ", "x")); }},
      {"sort", [](auto &x) { return intSortFields(x); }},
      {"delete 701", [](auto &x) { return intDeleteField(x, "701"); }},
      {"set subfield", [](auto &x) { return intSetSubField(x, "200e", "Other"); }},
      {"delete subfield", [](auto &x) { return intDeleteSubField(x, "200f"); }},
      {"delete everything",
       [](auto &x) {
         for (const char *t : {"001", "200", "900"}) intDeleteField(x, t);
         return 0;
       }},
      {"append to an empty record",
       [](auto &x) { return intAppendField(x, NewFieldEntry("001", "", "2")); }},
  };
  for (const auto &[name, edit] : edits) {
    SCOPED_TRACE(name);
    ASSERT_EQ(edit(r), 0);
    EXPECT_EQ(r.arrDir.size(), r.intFieldCount + 1);
    EXPECT_TRUE(consistent(r));
    typMarcRecord back;
    ASSERT_EQ(intParseIso2709(strBuildIso2709(r), back), 0);
    EXPECT_EQ(back.intFieldCount, r.intFieldCount);
  }
}

// A record of exactly `units` units made of 900 fields, each at most
// `fieldUnits` long.
typMarcRecord recordOf(qint64 units, int fieldUnits, int unicode) {
  const int per = unicode == -1 ? 2 : 1;
  typMarcRecord r = record({}, unicode);
  for (;;) {
    const qint64 room = units - lngIso2709Length(r) - 12 * per;
    if (room <= 0) break;
    const qint64 w = std::min<qint64>(room, fieldUnits);
    EXPECT_EQ(w % per, 0);
    EXPECT_EQ(intAppendField(r, NewFieldEntry("900", "", QString(int(w / per) - 1, u'x'))), 0);
  }
  EXPECT_EQ(lngIso2709Length(r), units);
  return r;
}

TEST(Iso2709Fit, OneRuleForTheBuilderAndTheEdits) {
  for (int unicode : {0, -1}) {
    SCOPED_TRACE(unicode ? "UTF-16 units" : "GBK units");
    const int per = unicode == -1 ? 2 : 1;
    struct Case {
      const char *name;
      typMarcRecord r;
      bool fits;
      int field;
    } cases[] = {
        {"a field of 9998", record({{"330", QString(9997 / per, u'a')}}, unicode), true, -1},
        {"a field of 10000", record({{"001", "1"}, {"330", QString(9999 / per, u'a')}}, unicode),
         false, 1},
        {"a record of 99998", recordOf(99998, 9000, unicode), true, -1},
        {"a record of 100000", {}, false, -1},
    };
    // Over the record limit only by hand: two units more than 99998.
    typMarcRecord &over = cases[3].r;
    over = recordOf(99998, 9000, unicode);
    over.strData.insert(over.strData.size() - 2, QString(2 / per, u'y'));
    over.arrDir[over.intFieldCount - 1].lngLength += 2;
    subMarcRecordEdited(over);
    ASSERT_EQ(lngIso2709Length(over), 100000);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(blnMarcDirMatchesData(c.r));
      typIso2709Fit fit;
      EXPECT_EQ(blnFitsIso2709(c.r, &fit), c.fits);
      EXPECT_EQ(fit.intField, c.field);
      EXPECT_EQ(fit.lngLength, lngIso2709Length(c.r));
      EXPECT_EQ(strBuildIso2709(c.r).isEmpty(), !c.fits);
    }
  }
}

TEST(Iso2709Fit, AnEditGoesByTheRecordNotByAStaleLeader) {
  typMarcRecord r = recordOf(99990, 9000, 0);
  r.strLeader.replace(0, 5, "00500");  // what a leader read from elsewhere may say
  EXPECT_EQ(intAppendField(r, NewFieldEntry("999", "  ", "a")), -1);
  EXPECT_EQ(lngIso2709Length(r), 99990);
  // Field 1 grows by ten units.
  ASSERT_EQ(r.arrDir[1].lngLength, 9000);
  EXPECT_EQ(intReplaceField(r, 1, NewFieldEntry("900", "", QString(9009, u'x'))), -1);
  EXPECT_TRUE(blnFitsIso2709(r));
  EXPECT_EQ(r.strLeader.left(5), "00500");
}
