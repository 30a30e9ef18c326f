// The rule list and the field hint. The rule list ticked by keys: its
// ticks kept per format across OK and Cancel and dropped for another
// format. The hint: its lines from a field-information row, a tag it has no
// row for, Help's address per format through a recording web opener, and a
// site not configured.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "aids/core/fieldhint.h"
#include "aids/frmautofield.h"
#include "aids/frmbmhint.h"
#include "common/environment.h"
#include "common/sitesettings.h"
#include "common/u8.h"
#include "common/ui/webopener.h"
#include "marc/cataparam.h"
#include "platform/ui/keyedbars.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using namespace orvelt::aids;
using orvelt::test::ScriptedPrompter;
using orvelt::test::whenModalShown;

namespace {

// Opens the list for the format and rules; the body drives it.
std::optional<QVector<bool>> openRules(int format, const QStringList &items,
                                       std::function<void(frmAutoField *)> body) {
  whenModalShown<frmAutoField>(std::move(body));
  return chooseAutoFields(nullptr, format, items);
}

QString ticks(const frmAutoField *d) {
  QString out;
  for (bool t : d->arrTicks()) out += t ? u'1' : u'0';
  return out;
}

TEST(AutoFieldList, TicksLastPerFormat) {
  const QStringList cn = {"010a + 7010a", "225a + 461a", "606a = 606a"};
  // Opened unticked; Space on the current item ticks it; OK answers.
  QString seen;
  auto answer = openRules(0, cn, [&](frmAutoField *d) {
    seen = d->windowTitle() + u'|' + ticks(d) + u'|' + d->lstAutoField->item(1)->text();
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    d->lstAutoField->setFocus();
    QTest::keyClick(d->lstAutoField, Qt::Key_Down);
    QTest::keyClick(d->lstAutoField, Qt::Key_Space);
    QTest::keyClick(d->cmdOK, Qt::Key_Return);
  });
  EXPECT_EQ(seen, u8("字段自动转换模板|000|225a + 461a"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (QVector<bool>{false, true, false}));
  frmAutoField *first = autoFieldWindow();
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->isVisible());
  // Cancel: the ticks shown and kept, nothing chosen.
  answer = openRules(0, cn, [&](frmAutoField *d) {
    seen = ticks(d);
    d->lstAutoField->item(2)->setCheckState(Qt::Checked);
    d->cmdCancel->click();
  });
  EXPECT_EQ(seen, "010");
  EXPECT_FALSE(answer);
  // OK again: the ticks as left, the same window.
  answer = openRules(0, cn, [&](frmAutoField *d) {
    seen = ticks(d);
    d->cmdOK->click();
  });
  EXPECT_EQ(seen, "011");
  EXPECT_EQ(*answer, (QVector<bool>{false, true, true}));
  EXPECT_EQ(autoFieldWindow(), first);
  // Another format: a new window, unticked; back to the first format, anew.
  for (int format : {1, 0}) {
    answer = openRules(format, format == 1 ? QStringList{"020a + 010a"} : cn, [&](frmAutoField *d) {
      seen = QString::number(d->iMarcType) + ticks(d);
      d->cmdOK->click();
    });
    EXPECT_EQ(seen, format == 1 ? "10" : "0000");
  }
  // A format without rules: an empty list; OK and Cancel choose nothing.
  answer = openRules(3, {}, [&](frmAutoField *d) {
    seen = QString::number(d->lstAutoField->count());
    d->cmdOK->click();
  });
  EXPECT_EQ(seen, "0");
  EXPECT_TRUE(answer && answer->isEmpty());
}

// ---------------------------------------------------------------------------
// The field hint

typFieldInfo row245() {
  typFieldInfo f;
  f.strTag = "245";
  f.strName = "Title Statement";
  f.strMandatory = "1";
  f.strRepeatable = "0";
  f.strInd1 = "0 no added entry";
  f.strInd2 = "0-9 nonfiling";
  f.arrSubField = {{"a", "1", "0", "Title"}, {"c", "0", "x", "Statement of responsibility"}};
  f.intSubFieldCount = 2;
  return f;
}

class FieldHint : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    saved = g_arrFieldInfo;
    savedCount = g_intFieldInfoCount;
    typFieldInfo bare;
    bare.strTag = "001";
    bare.strName = u8("记录标识号");
    bare.strMandatory = "0";
    bare.strRepeatable = "2";
    g_arrFieldInfo = {};
    g_arrFieldInfo[1] = {bare, row245()};
    g_intFieldInfoCount = {0, 2, 0, 0};
    ScriptedPrompter::instance().clear();
    orvelt::ui::setWebOpener([this](const QUrl &u) {
      opened << u.toString(QUrl::FullyEncoded);
      return true;
    });
  }
  void TearDown() override {
    orvelt::ui::setWebOpener(nullptr);
    subHideFieldHint();
    g_arrFieldInfo = saved;
    g_intFieldInfoCount = savedCount;
  }
  void writeSites(const QString &marc21, const QString &unionSite) {
    QFile f(strSiteIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[Site]\r\nMarc21DocSite=%1\r\nUnionDocSite=%2\r\n")
                .arg(marc21, unionSite)
                .toUtf8());
  }
  // A click on the hint's toolbar button of that key, where it is drawn.
  static void press(frmBMHint *h, const char *key) {
    QWidget *b = h->tbStandard->widgetForAction(h->tbStandard->button(key)->action());
    ASSERT_TRUE(b && b->isVisible()) << key;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  static QStringList lines(const frmBMHint *h) {
    QStringList out;
    for (int i = 0; i < h->lsvFieldInfo->topLevelItemCount(); ++i) {
      const QTreeWidgetItem *it = h->lsvFieldInfo->topLevelItem(i);
      out << QStringList{it->text(0), it->text(1), it->text(2), it->text(3)}.join(u'|');
    }
    return out;
  }
  orvelt::test::TempHome home;
  std::array<QVector<typFieldInfo>, 4> saved;
  std::array<short, 4> savedCount{};
  QStringList opened;
};

TEST_F(FieldHint, TheLinesOfARow) {
  subShowFieldHint(1, "245");
  frmBMHint *h = fieldHintWindow();
  ASSERT_TRUE(h);
  EXPECT_TRUE(blnFieldHintVisible());
  EXPECT_EQ(h->windowTitle(), u8("编目提示框"));
  EXPECT_TRUE(h->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(h->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(h->lsvFieldInfo->headerItem()->text(1), u8("字段名"));
  EXPECT_EQ(h->lsvFieldInfo->headerItem()->text(2), u8("必备"));
  EXPECT_EQ(h->lsvFieldInfo->headerItem()->text(3), u8("重复"));
  EXPECT_EQ(h->lblFieldName->text(), "Title Statement");
  // A subfield flag other than "1" is "N"; a field flag other than "0" "Y".
  EXPECT_EQ(lines(h), (QStringList{"245|Title Statement|Y|N", u8("指1|0 no added entry||"),
                                   u8("指2|0-9 nonfiling||"), "a|Title|Y|N",
                                   "c|Statement of responsibility|N|N"}));
  // No subfields: three lines.
  subShowFieldHint(1, "001");
  EXPECT_EQ(lines(h), (QStringList{u8("001|记录标识号|N|Y"), u8("指1|||"), u8("指2|||")}));
  // A tag the table lacks, or a format not loaded: the lines stay.
  subShowFieldHint(1, "999");
  subShowFieldHint(0, "245");
  EXPECT_EQ(lines(h).size(), 3);
  EXPECT_EQ(h->lblFieldName->text(), u8("记录标识号"));
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  // F1 in the hint hides it.
  QTest::keyClick(h->lsvFieldInfo, Qt::Key_F1);
  EXPECT_FALSE(blnFieldHintVisible());
  subShowFieldHint(1, "245");
  EXPECT_TRUE(blnFieldHintVisible());
  press(h, "Close");
  EXPECT_FALSE(blnFieldHintVisible());
}

TEST_F(FieldHint, HelpOpensTheFormatsPage) {
  writeSites("https://www.loc.gov/", "http://union.example.org");
  struct Case {
    int format;
    const char *tag, *address;
  };
  for (const Case &c : {
           Case{1, "245", "https://www.loc.gov/marc/bibliographic/bd245.html"},
           Case{0, "200", "http://union.example.org/CALIS/lhml/lhml.asp?fid=FA0307&class=2"},
           Case{2, "200", "http://union.example.org/CALIS/lhml/lhml.asp?fid=FA0310&class=2"},
           Case{3, "100", "http://union.example.org/CALIS/lhml/lhml.asp?fid=FA0321&class=2"},
           // A tag typed by the cataloguer stays one segment of the path.
           Case{1, "2/?", "https://www.loc.gov/marc/bibliographic/bd2%2F%3F.html"},
       }) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(strFieldDocAddress(c.format, c.tag), c.address);
  }
  // Help goes to the tag asked last, found or not, and hides the hint.
  subShowFieldHint(1, "245");
  frmBMHint *h = fieldHintWindow();
  press(h, "Help");
  EXPECT_EQ(opened, QStringList{"https://www.loc.gov/marc/bibliographic/bd245.html"});
  EXPECT_FALSE(blnFieldHintVisible());
  subShowFieldHint(1, "050");
  press(h, "Help");
  EXPECT_EQ(opened.last(), "https://www.loc.gov/marc/bibliographic/bd050.html");
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_F(FieldHint, NoSiteSetIsSaidAndOpensNothing) {
  writeSites("", "");
  EXPECT_EQ(strFieldDocAddress(1, "245"), "");
  subShowFieldHint(1, "245");
  press(fieldHintWindow(), "Help");
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_TRUE(ScriptedPrompter::instance().asked[0].request.text.contains("Marc21DocSite"));
  EXPECT_TRUE(blnFieldHintVisible());
  // A browser that cannot be started is said too.
  writeSites("https://www.loc.gov", "");
  orvelt::ui::setWebOpener([](const QUrl &) { return false; });
  ScriptedPrompter::instance().clear();
  press(fieldHintWindow(), "Help");
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_TRUE(ScriptedPrompter::instance().asked[0].request.text.contains("bd245.html"));
}

TEST_F(FieldHint, TheShippedSiteFileNamesTheMarc21Site) {
  // TempHome copies the shipped home: MARC 21's site is set, the union
  // catalogue's is left to the installation.
  EXPECT_EQ(strSiteSetting("Marc21DocSite"), "https://www.loc.gov");
  EXPECT_EQ(strSiteSetting("UnionDocSite"), "");
}

}  // namespace
