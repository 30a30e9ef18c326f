// What the whole-record commands decide without a window or a database:
// procedures and rights by kind, list rows that name a record, the GBK cut
// of a withdrawn copy's remark, the empty record, and the merge's checks.

#include <gtest/gtest.h>

#include "common/u8.h"
#include "marc/iso2709.h"
#include "platform/gbk.h"
#include "recordwindow/recordcommands.h"

namespace rw = orvelt::recordwindow;

namespace {

// Sets only the type letter and the kind and leaves the other fields at their defaults, so a test
// using it depends on nothing else in the record.
typMarcRecord head(const char *type, int kind = MarcKindBiblio) {
  typMarcRecord r;
  r.strMarcType = QString::fromLatin1(type);
  r.intKind = kind;
  return r;
}

TEST(RecordCommands, ProceduresAndRightsFollowTheKindAndTypeLetter) {
  EXPECT_EQ(rw::strDeleteProcedure(MarcKindBiblio), "BM_DeleteWholeMarc");
  EXPECT_EQ(rw::strDeleteProcedure(MarcKindAcqPool), "BM_DeleteWholeAsordMarc");
  EXPECT_EQ(rw::strDeleteProcedure(MarcKindAuthority), "BM_DeleteWholeAUMarc");
  // Kinds without a delete procedure get an empty name, and so does a number three above
  // MarcKindZ3950. The int casts give the braced list one element type, which the loop needs.
  for (int kind : {int(MarcKindFile), int(MarcKindZ3950), MarcKindZ3950 + 3})
    EXPECT_EQ(rw::strDeleteProcedure(kind), "") << kind;
  struct Case {
    const char *type;
    int kind;
    const char *right;
  };
  // The right follows the kind and not the letter: a blank type still gives 2002 or 2005. The
  // acquisition pool shares 2002 with the catalogue although its delete procedure is its own.
  const Case cases[] = {
      {"C", MarcKindBiblio, "2002"},    {"U", MarcKindBiblio, "2002"},
      {"C", MarcKindAcqPool, "2002"},   {"c", MarcKindAuthority, "2005"},
      {"u", MarcKindAuthority, "2005"}, {" ", MarcKindAuthority, "2005"},
      {" ", MarcKindBiblio, "2002"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(rw::strDeleteRight(head(c.type, c.kind)), c.right) << c.type << c.kind;
}

TEST(RecordCommands, OnlyTextsBetweenTheTenDigitBoundsNameARecord) {
  struct Case {
    const char *text;
    bool named;
  };
  // The bounds work as a comparison of texts, not as a check of length: "12345" sorts between ten
  // zeros and ten nines and passes, while "99999999990" sorts after ten nines because it only adds
  // a character to them.
  const Case cases[] = {
      {"0000000000", true}, {"0000012345", true},  {"9999999999", true},
      {"12345", true},      {"套录", false},       {"文件", false},
      {"", false},          {"A000000001", false}, {"99999999990", false},
  };
  for (const Case &c : cases) EXPECT_EQ(rw::blnIsListRecordNo(u8(c.text)), c.named) << c.text;
}

TEST(RecordCommands, TheRemarkIsTrimmedAndCutWithoutSplittingACharacter) {
  const QString x254(254, u'x');
  const QString han127 = QString(127, QChar(0x6C49));     // 254 bytes
  const QString pair = QString::fromUcs4(U"\U00020000");  // one "?" byte in GBK
  struct Case {
    QString remark, isbn, expected;
  };
  // The limit is 255 GBK bytes for remark, one blank and ISBN together. Only leading blanks of the
  // remark go: two trailing ones plus the separator make the three before 7-5013. An empty side
  // brings no separator. With 253 bytes and the blank, one byte is left: too little for a two-byte
  // character, which is dropped whole, but enough for the pair's single "?".
  const Case cases[] = {
      {"", "7-5013", "7-5013"},
      {"  ", "7-5013", "7-5013"},
      {u8("说明"), "", u8("说明")},
      {u8(" 说明  "), "7-5013", u8("说明   7-5013")},
      {x254, "7-5013", x254 + u' '},
      {"x" + han127, "7", "x" + han127},  // 255 bytes: the blank goes
      {han127, u8("汉"), han127 + u' '},  // the next character needs two
      {QString(253, u'x'), u8("汉"), QString(253, u'x') + u' '},
      {QString(253, u'x'), pair, QString(253, u'x') + u' ' + pair},
  };
  for (const Case &c : cases) {
    const QString got = rw::strWithdrawRemark(c.remark, c.isbn);
    EXPECT_EQ(got, c.expected) << c.remark.size() << " " << c.isbn.toStdString();
    EXPECT_LE(gbk::width(got), 255);
  }
  // Three bytes hold one two-byte character and the odd byte stays unused; one byte holds none. In
  // the last case x and the pair take one byte each, so both halves of the pair stay and y goes.
  EXPECT_EQ(rw::strCutGbkBytes(u8("汉字"), 3), u8("汉"));
  EXPECT_EQ(rw::strCutGbkBytes(u8("汉字"), 1), "");
  EXPECT_EQ(rw::strCutGbkBytes("x" + pair + "y", 2), "x" + pair);
}

TEST(RecordCommands, TheEmptyRecordIsFiftyFiveBytesWithOneField005) {
  const QString text = rw::strEmptyMarcIso2709();
  // The size adds up as leader 24, one directory entry 12, its terminator 1, field 17 and record
  // terminator 1. An equal GBK width means that no character takes two bytes.
  EXPECT_EQ(text.size(), 55);
  EXPECT_EQ(gbk::width(text), 55);
  typMarcRecord r;
  ASSERT_EQ(intParseIso2709(text, r), 0);
  EXPECT_EQ(strBuildIso2709(r), text);

  // Number and document type are set beforehand to show that emptying a record keeps its identity
  // and replaces only leader and fields.
  typMarcRecord e = head("C");
  e.strMarcNo = "0000000001";
  e.strDocType = "01";
  rw::subMakeEmptyRecord(e);
  EXPECT_EQ(e.strMarcNo, "0000000001");
  EXPECT_EQ(e.strDocType, "01");
  EXPECT_EQ(e.strLeader, rw::kEmptyMarcLeader);
  // Stops the test here on a wrong count, since the lines below read the first directory entry.
  ASSERT_EQ(e.intFieldCount, 1);
  EXPECT_EQ(e.arrDir[0].strTag, "005");
  EXPECT_EQ(e.arrDir[0].lngStart, 0);
  EXPECT_EQ(e.arrDir[0].lngLength, 17);
  EXPECT_EQ(strBuildIso2709(e), text);
}

TEST(RecordCommands, TheMergeChecksComeInTheirOrder) {
  auto rec = [](const char *no, const char *type, const char *doc, const char *use,
                const char *level) {
    typMarcRecord r;
    r.strMarcNo = QString::fromLatin1(no);
    r.strMarcType = QString::fromLatin1(type);
    r.strDocType = QString::fromLatin1(doc);
    r.strUseFlag = QString::fromLatin1(use);
    r.strCatalogLevel = QString::fromLatin1(level);
    return r;
  };
  using R = rw::MergeRefusal;
  struct Case {
    typMarcRecord source, target;
    R refusal;
  };
  // Each refused row up to the status one also fails later checks, so it passes only if the
  // earliest failure is reported. Status counts in one direction: source 3 onto target 1 is
  // refused, 1 onto 3 is not.
  const Case cases[] = {
      {rec("1", "C", "01", "3", "2"), rec("2", "C", "01", "3", "2"), R::None},
      {rec("1", "C", "01", "3", "2"), rec("1", "U", "02", "1", "1"), R::SameRecord},
      {rec("1", "C", "02", "4", "3"), rec("2", "U", "01", "1", "1"), R::MarcType},
      {rec("1", "C", "02", "4", "3"), rec("2", "C", "01", "1", "1"), R::DocType},
      {rec("1", "C", "01", "3", "3"), rec("2", "C", "01", "1", "1"), R::Status},
      {rec("1", "C", "01", "1", "2"), rec("2", "C", "01", "3", "2"), R::None},
      {rec("1", "C", "01", "3", "3"), rec("2", "C", "01", "3", "2"), R::CatalogLevel},
      // Levels are characters: "10" is below "2".
      {rec("1", "C", "01", "3", "2"), rec("2", "C", "01", "3", "10"), R::CatalogLevel},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source.strMarcNo.toStdString() + c.target.strMarcType.toStdString());
    EXPECT_EQ(rw::mergeRefusal(c.source, c.target, c.target), c.refusal);
  }
  // The target's level is read from the record as shown.
  EXPECT_EQ(rw::mergeRefusal(rec("1", "C", "01", "3", "3"), rec("2", "C", "01", "3", "1"),
                             rec("2", "C", "01", "3", "3")),
            R::None);
  EXPECT_EQ(rw::strMergeRefusalMessage(R::MarcType), "EBM009");
  EXPECT_EQ(rw::strMergeRefusalMessage(R::DocType), "EBM010");
  EXPECT_EQ(rw::strMergeRefusalMessage(R::Status), "EBM012");
  // This refusal yields the message text itself, where the three above yield message codes.
  EXPECT_EQ(rw::strMergeRefusalMessage(R::CatalogLevel), u8("E源记录的编目级别高于目标记录"));
  EXPECT_EQ(rw::strMergeRefusalMessage(R::SameRecord), "");
  for (R r : {R::MarcType, R::DocType, R::Status}) EXPECT_TRUE(rw::blnMergeRefusalDropsRecord(r));
  for (R r : {R::SameRecord, R::CatalogLevel}) EXPECT_FALSE(rw::blnMergeRefusalDropsRecord(r));
}

}  // namespace
