// Theme descriptions and the theme collection: the folder rule per module,
// the header (pictures inside the theme's folder, ids without case), and the
// body read into form entries.

#include <gtest/gtest.h>

#include <QImage>

#include "addinfixtures.h"
#include "extensions/core/theme.h"
#include "extensionstest.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

// Each test writes theme folders into a temporary home and reads them back through a
// cThemesCollection or a lone cTheme. The static helpers flatten what was read into strings, so
// one comparison covers order, kind and values together.
class Themes : public testing::Test {
 protected:
  QString themes() const { return m_home.file("themes"); }
  // Writes the description as theme.xml, the same name the tests set as ConfigFile; with another
  // name the collection would not find it.
  void theme(const QString &folder, const QString &xml) {
    writeDescription(themes() + "/" + folder, xml, "theme.xml");
  }
  // Keeps the order of NewEnum, so comparing the result checks the order of loading as well as the
  // ids.
  static QStringList ids(const cThemesCollection &c) {
    QStringList out;
    for (const auto &e : c.NewEnum()) out << e.theme->ID;
    return out;
  }
  // Gives kind:name:type:values per parameter, such as "P:BackColor:7:255,0,0". Values are joined
  // by a comma, so one value "1,2" and two values "1" and "2" look alike here.
  static QString list(const QList<cThemeParam> &params) {
    QStringList out;
    for (const cThemeParam &p : params)
      out << QString(p.kind == cThemeParam::Method ? "M" : "P") + ":" + p.name + ":" +
                 QString::number(p.type) + ":" + p.values.join(",");
    return out.join(" ");
  }
  // Writes formId/controlId/index and then the before, apply and after lists in brackets. An empty
  // control id stands for the form itself, and -1 for an entry without an index attribute.
  static QStringList entries(const cTheme &t) {
    QStringList out;
    for (const cThemeFormEntry &e : t.entries())
      out << e.formId + "/" + e.controlId + "/" + QString::number(e.index) + " [" +
                 list(e.before) + "] [" + list(e.apply) + "] [" + list(e.after) + "]";
    return out;
  }

  TempHome m_home{false};
};

}  // namespace

TEST_F(Themes, FoldersQualifyByPrefixProductAndModuleCode) {
  // The first name has a single part after the module code and is not found for module 1, while
  // two parts (spring.1) or three (a.b.c) are. Another product, or a prefix that merely ends in
  // the right letters, does not qualify either.
  const QStringList folders = {"qzui.orvelt.bm.spring",   "qzui.orvelt.bm.spring.1",
                               "QZUI.Orvelt.BM.x.y",      "qzui.orvelt.cf.x.y",
                               "qzui.orvelt.bm.a.b.c",    "qzui.orvelt..x.y",
                               "qzui.other.bm.x.y",       "xqzui.orvelt.bm.x.y"};
  // The folder name serves as the id, so the ids found tell which folders were accepted.
  for (const QString &f : folders) theme(f, "<theme id='" + f + "'/>");
  struct Case {
    qint32 module;
    QStringList found;
  };
  // Module 1 looks for bm and 0 for cf. 12 and -1 have no code, so they match the folder whose
  // module part is empty. QZUI.Orvelt.BM.x.y qualifies without regard to case but sorts first,
  // because the order does respect case.
  const QList<Case> cases = {
      {1, {"QZUI.Orvelt.BM.x.y", "qzui.orvelt.bm.a.b.c", "qzui.orvelt.bm.spring.1"}},
      {0, {"qzui.orvelt.cf.x.y"}},
      {12, {"qzui.orvelt..x.y"}},
      {-1, {"qzui.orvelt..x.y"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.module);
    cThemesCollection col;
    col.Module = c.module;
    col.ConfigFile = "theme.xml";
    ASSERT_TRUE(col.LoadThemes(themes() + "/"));
    // The path was passed with a slash at its end and is kept without it.
    EXPECT_EQ(col.Path, themes());
    EXPECT_EQ(ids(col), c.found);
  }
  // 9 is the last number with a code; from 10 on the code is empty.
  EXPECT_EQ(cThemesCollection::strModuleCode(9), "sys");
  EXPECT_EQ(cThemesCollection::strModuleCode(10), "");
}

TEST_F(Themes, HeadersLeaveOutUnusableThemesAndKeepTheFirstOfAnId) {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::red);
  const QString p = "qzui.orvelt.bm.";
  QDir().mkpath(themes() + "/" + p + "a.good/pics");
  ASSERT_TRUE(img.save(themes() + "/" + p + "a.good/pics/icon.png"));
  ASSERT_TRUE(img.save(themes() + "/" + p + "a.good/pic.png"));
  // The root's name does not matter, and the attributes are found despite the x: prefix on ID and
  // the mixed letter case.
  theme(p + "a.good", u8("<x:Root xmlns:x='urn:t' x:ID='Spring' NAME='春天' Description='绿' "
                         "version='1.0' Icon='pics/icon.png' pic='pic.png' URL='http://u/'/>"));
  // Equal to Spring when case is ignored. Folder b comes after folder a, so this theme is the one
  // left out.
  theme(p + "b.same", "<theme id='SPRING' name='second'/>");
  theme(p + "c.emptyid", "<theme id='' name='x'/>");
  theme(p + "d.noid", "<theme name='x'/>");
  theme(p + "e.noicon", "<theme id='e' icon='missing.png'/>");
  // The file exists but holds no picture, which leaves the theme out just as a missing file does.
  writeFile(themes() + "/" + p + "f.texticon/icon.png", "not a picture");
  theme(p + "f.texticon", "<theme id='f' icon='icon.png'/>");
  // The picture is there and readable, so theme g can only be refused because the path leaves its
  // own folder.
  ASSERT_TRUE(img.save(themes() + "/pic.png"));
  theme(p + "g.outside", "<theme id='g' pic='../pic.png'/>");
  theme(p + "h.broken", "<theme id='h'>");
  // Naming no picture at all is allowed: the theme is kept and its DemoIcon stays null.
  theme(p + "i.plain", "<theme id='plain'/>");
  cThemesCollection col;
  col.Module = 1;
  col.ConfigFile = "theme.xml";
  ASSERT_TRUE(col.LoadThemes(themes()));
  EXPECT_EQ(ids(col), (QStringList{"Spring", "plain"}));
  const auto t = col.Item("spring");
  ASSERT_TRUE(t);
  // Numbers count from 1. With two themes held, Item(3) is past the end and gives null.
  EXPECT_EQ(col.Item(1), t);
  EXPECT_FALSE(col.Item(3));
  EXPECT_EQ(t->Name, u8("春天"));
  EXPECT_EQ(t->Description, u8("绿"));
  EXPECT_EQ(t->Version, "1.0");
  EXPECT_EQ(t->UpgradeURL, "http://u/");
  EXPECT_EQ(t->DemoIcon.size(), QSize(8, 8));
  EXPECT_FALSE(t->DemoPic.isNull());
  EXPECT_EQ(t->ThemePath, themes() + "/" + p + "a.good/");
  EXPECT_EQ(t->ConfigFile, themes() + "/" + p + "a.good/theme.xml");
  EXPECT_TRUE(col.Item("plain")->DemoIcon.isNull());
  // Loading selects no theme by itself.
  EXPECT_FALSE(col.SelectedItem());
  // The Add the manager uses refuses an id held in other letter case.
  EXPECT_FALSE(col.Themes().Add(std::make_shared<cTheme>(), "PLAIN"));

  // An empty argument scans the last folder again; a missing one is false.
  theme(p + "j.late", "<theme id='late'/>");
  ASSERT_TRUE(col.LoadThemes(""));
  EXPECT_EQ(ids(col), (QStringList{"Spring", "plain", "late"}));
  // A failed load also drops the themes held before, as the count below shows.
  EXPECT_FALSE(col.LoadThemes(m_home.file("nothing")));
  EXPECT_EQ(col.Themes().Count(), 0);
  // A theme held elsewhere outlives the collection's refill.
  EXPECT_EQ(t->ID, "Spring");
}

TEST_F(Themes, TheBodyBecomesFormEntriesUntilAnIndexIsNoNumber) {
  // Holds one example per reading rule. A Form or Control without an id gives no entry, a second
  // BeforeParam is ignored, and elements other than Property and Method are skipped. A Property
  // without a name is kept with an empty one. Of the three FormTheme elements without parameters,
  // one gives an entry.
  const QString body = R"(<theme id='t'>
  <Form><FormTheme><ApplyParam><Property><Name>x</Name></Property></ApplyParam></FormTheme></Form>
  <FORM ID='frmA'>
    <FormTheme>
      <BeforeParam><Method><Name>first</Name></Method></BeforeParam>
      <BeforeParam><Method><Name>second</Name></Method></BeforeParam>
      <ApplyParam>
        <Property><Name>BackColor</Name><Type>rgbcolor</Type><Value>255,0,0</Value></Property>
        <Other><Name>skipped</Name></Other>
        <Method><Name>m</Name><Type>Colour</Type><Value>a</Value><Value> b </Value></Method>
        <Property><Value>1</Value></Property>
      </ApplyParam>
    </FormTheme>
    <FormTheme/>
    <FormTheme>  </FormTheme>
    <FormTheme>text only</FormTheme>
    <Controls>
      <Control id='lbl' index='2'><AfterParam><Property><Name>Caption</Name><Type>String</Type><Value>c</Value></Property></AfterParam></Control>
      <Control index='1'><ApplyParam><Property><Name>x</Name></Property></ApplyParam></Control>
      <Control id='plain'><ApplyParam><Method><Name>raise</Name></Method></ApplyParam></Control>
      <control id='far' index='-32768'><!-- --></control>
    </Controls>
  </FORM>
  <Form id='frmB'><Controls>
    <Control id='ok'><ApplyParam><Property><Name>Enabled</Name><Type>CBool</Type><Value>False</Value></Property>
      <Property><Name>Caption</Name><Type>String</Type><Value> </Value></Property></ApplyParam></Control>
    <Control id='bad' index='x'><ApplyParam><Property><Name>x</Name></Property></ApplyParam></Control>
    <Control id='after'><ApplyParam><Property><Name>y</Name></Property></ApplyParam></Control>
  </Controls></Form>
  <Form id='frmC'><FormTheme><ApplyParam/></FormTheme></Form>
</theme>)";
  theme("qzui.orvelt.bm.t.1", body);
  cTheme t;
  // Initialize takes in the header; the form entries come from LoadTheme.
  ASSERT_TRUE(t.Initialize(themes() + "/qzui.orvelt.bm.t.1/theme.xml"));
  // The index 'x' of control bad ends the reading with false. The entries before it stay, while
  // control after and frmC are not reached.
  EXPECT_FALSE(t.LoadTheme());
  const QStringList expected = {
      // Names and values as they stand, blanks included.
      "frmA//-1 [M:first:0:] [P:BackColor:7:255,0,0 M:m:0:a, b  P::0:1] []",
      "frmA//-1 [] [] []",
      "frmA/lbl/2 [] [] [P:Caption:4:c]",
      "frmA/plain/-1 [] [M:raise:0:] []",
      "frmA/far/-32768 [] [] []",
      "frmB/ok/-1 [] [P:Enabled:1:False P:Caption:4: ] []",
  };
  EXPECT_EQ(entries(t), expected);
  // Every call appends; an index out of the 16-bit range also stops it.
  t.LoadTheme();
  // The second reading stops at the same place and adds the same six entries, which makes twelve.
  EXPECT_EQ(t.entries().size(), 2 * expected.size());
  // 32768 is one past the largest signed 16-bit number, whereas -32768 was accepted above. The bad
  // index is on the first control, so no entry results.
  theme("qzui.orvelt.bm.t.2", "<t id='t2'><Form id='f'><Controls><Control id='c' index='32768'>"
                              "<ApplyParam/></Control></Controls></Form></t>");
  cTheme big;
  ASSERT_TRUE(big.Initialize(themes() + "/qzui.orvelt.bm.t.2/theme.xml"));
  EXPECT_FALSE(big.LoadTheme());
  EXPECT_TRUE(big.entries().isEmpty());
  // A description gone since Initialize appends nothing and is no failure.
  QFile::remove(big.ConfigFile);
  EXPECT_TRUE(big.LoadTheme());

  struct TypeCase {
    const char *name;
    int code;
  };
  // The names match in any letter case. An unknown name such as Colour, or an empty one, gives 0
  // instead of an error.
  for (const TypeCase &c : {TypeCase{"CBool", 1}, {"integer", 2}, {"LONG", 3}, {"String", 4},
                            {"Double", 5}, {"Picture", 6}, {"RGBColor", 7}, {"strcolor", 8},
                            {"LongColor", 9}, {"Colour", 0}, {"", 0}})
    EXPECT_EQ(cTheme::intTypeCode(c.name), c.code) << c.name;
}
