// The information line's text, the link list's rules and the heading of an
// authority record, without a database.

#include <gtest/gtest.h>

#include "common/u8.h"
#include "marc/marcfixture.h"
#include "marc/marcidxparam.h"
#include "recordwindow/editor/authlinks.h"

using namespace orvelt::editor;

namespace {

// A catalogue record's head as the loaders fill it.
typMarcRecord head() {
  // The cases below change one or two of these values. The OPAC flag is "0" because the line names
  // the OPAC for hidden records and leaves it out for "1" or a blank.
  typMarcRecord r;
  r.intKind = MarcKindBiblio;
  r.strMarcNo = "0000000001";
  r.strMarcType = "C";
  r.strDocType = "01";
  r.strUseFlag = "3";
  r.strCataDate = "2024-03-05";
  r.strCataOper = "0007";
  r.strCreateOper = "0001";
  r.strCreateDate = "2020-01-02";
  r.strCatalogLevel = "2";
  r.strOpacFlag = "0";
  return r;
}

TEST(RecordInfoLine, ExactTexts) {
  struct Case {
    const char *name;
    std::function<void(typMarcRecord &)> change;
    LinkItem link;
    QString want;
  };
  // The first eight items. The OPAC and authority items are added by the cases that expect them,
  // and the authority case swaps the first item by cutting the text at the second.
  const QString items =
      u8("[ MARC 类型:CN ] [ 文献类型:01 ] [ 状态:已编 ] [ 版本:2024-03-05 ] [ 工号:0007 ] "
         "[ 源编日期:2020-01-02 ] [ 源编:0001 ] [ 编目级别:2 ]");
  const Case cases[] = {
      {"all ten items", [](typMarcRecord &) {}, LinkItem::Linked,
       items + u8(" [ opac:不可见 ] [ 规范: Y ]")},
      {"an authority record without links", [](typMarcRecord &r) { r.strMarcType = "c"; },
       LinkItem::NotLinked,
       u8("[ MARC 类型:CN规范 ]") + items.mid(items.indexOf(u8(" [ 文献"))) +
           u8(" [ opac:不可见 ] [ 规范: N ]")},
      {"visible in the OPAC", [](typMarcRecord &r) { r.strOpacFlag = "1"; }, LinkItem::None, items},
      {"a blank OPAC flag", [](typMarcRecord &r) { r.strOpacFlag = " "; }, LinkItem::None, items},
      {"no first cataloguer, though a first date",
       [](typMarcRecord &r) { r.strCreateOper = "    "; }, LinkItem::None,
       u8("[ MARC 类型:CN ] [ 文献类型:01 ] [ 状态:已编 ] [ 版本:2024-03-05 ] [ 工号:0007 ] "
          "[ 编目级别:2 ] [ opac:不可见 ]")},
      {"a worker number of three characters keeps its blank",
       [](typMarcRecord &r) {
         // The number is padded to four characters, so "007" is followed by two blanks: its own
         // and the one before the bracket.
         r.strCataOper = "007";
         // Without a first cataloguer both the source date and the source item go, though the date
         // is still set.
         r.strCreateOper = "";
       },
       LinkItem::None,
       u8("[ MARC 类型:CN ] [ 文献类型:01 ] [ 状态:已编 ] [ 版本:2024-03-05 ] [ 工号:007  ] "
          "[ 编目级别:2 ] [ opac:不可见 ]")},
      {"a pool record with a blank document type",
       [](typMarcRecord &r) {
         // A pool record shows its type and document type and nothing more. With the latter blank
         // a single item is left.
         r.intKind = MarcKindAcqPool;
         r.strDocType = "  ";
       },
       LinkItem::None, u8("[ MARC 类型:CN ]")},
      {"a pool record with its document type",
       [](typMarcRecord &r) { r.intKind = MarcKindAcqPool; }, LinkItem::Linked,
       u8("[ MARC 类型:CN ] [ 文献类型:01 ]")},
      {"an authority-store record",
       [](typMarcRecord &r) {
         // The small letter of the type gives the suffix 规范, here behind US.
         r.intKind = MarcKindAuthority;
         r.strMarcType = "u";
       },
       LinkItem::None, u8("[ MARC 类型:US规范 ] [ 文献类型:01 ]")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, so no change carries over to the next.
    typMarcRecord r = head();
    c.change(r);
    EXPECT_EQ(strRecordInfoLine(r, c.link), c.want);
  }
}

TEST(AuthLinks, AnAuthorityIsLinkedOnceWithItsFirstField) {
  // A list ends with one blank spare, so an empty list has size 1. Adding fills the spare and
  // appends another: two links make size 3 and count 2.
  QVector<typAuLink> links(1);
  EXPECT_TRUE(blnAddAuthLink(links, "A1", "701", u8("张三")));
  // The same authority under a second field is refused, and the field of the first link stays.
  EXPECT_FALSE(blnAddAuthLink(links, "A1", "702", u8("张三")));
  EXPECT_TRUE(blnAddAuthLink(links, "a1", "606", u8("算法")));  // numbers compare exactly
  ASSERT_EQ(intAuthLinkCount(links), 2);
  ASSERT_EQ(links.size(), 3);  // the spare stays last
  EXPECT_EQ(links[0].strField, "701");
  EXPECT_EQ(links[0].strHeading, u8("张三"));
  EXPECT_TRUE(links[2].strLinkNo.isEmpty());
  EXPECT_EQ(authLinkNumbers(links), (QStringList{"A1", "a1"}));
  // The lines carry the text of the heading passed in, without indicators and subfield code, and
  // not the one stored with the link: a1 was added with 算法 and is listed with 张三.
  EXPECT_EQ(headingChangeLines(links, marctest::sf(u8(" 0$a张三"))),
            (QStringList{u8("A1  701  张三"), u8("a1  606  张三")}));
}

// Puts known index groups into slot 2, the number the tests pass on, and restores the slot
// afterwards.
class AuthorityHeading : public testing::Test {
 protected:
  void SetUp() override {
    saved = g_arrIdxGroup[2];
    typIdxGroup control, heading;
    control.strFields = "001";
    // The heading fields are the second group, behind the one for the control number. Their order
    // here is the order in which the tags are tried.
    heading.strFields = "200a,210a,215a";
    g_arrIdxGroup[2] = {control, heading, typIdxGroup()};
  }
  void TearDown() override { g_arrIdxGroup[2] = saved; }
  QVector<typIdxGroup> saved;
};

// The order of the group decides and not that of the record: in the first case 210 stands before
// 200, yet 200 is taken. 250 is not in the group, so a record with nothing else has an empty
// heading.
TEST_F(AuthorityHeading, TheFirstFieldOfTheGroupThatIsNotBlank) {
  const struct {
    const char *name;
    marctest::Fields fields;
    QString want;
  } cases[] = {
      {"the first tag",
       {{"001", "A1"}, {"210", "02$a某某大学"}, {"200", " 0$a张三"}},
       marctest::sf(u8(" 0$a张三"))},
      {"a tag the record lacks: the next one",
       {{"001", "A1"}, {"215", "  $a北京"}},
       marctest::sf(u8("  $a北京"))},
      {"a blank field is passed over",
       {{"200", "   "}, {"210", "02$a学会"}},
       marctest::sf(u8("02$a学会"))},
      {"none of them", {{"001", "A1"}, {"250", "  $a化学"}}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strAuthorityHeading(marctest::record(c.fields, 0, "c"), 2), c.want);
  }
  // The reader's cursor of the caller stays where it was.
  const typMarcRecord r = marctest::record({{"200", " 0$aA"}, {"200", " 0$aB"}}, 0, "c");
  // The cursor of strGetNextField is shared between callers. It is reset so that the first read
  // surely gives the first 200.
  subResetFieldCursor();
  ASSERT_FALSE(strGetNextField(r, "200").isEmpty());
  // The result is not needed, just the effect on the cursor. Had the call reset it, the next read
  // would give the first 200 again; had it moved on, the second would be missed.
  strAuthorityHeading(r, 2);
  EXPECT_EQ(strGetNextField(r, "200"), marctest::sf(" 0$aB"));
}

}  // namespace
