// The release-notes viewer: which files and items it takes, its three
// displays with their groups, folding, zoom, the pop-up header and the
// view command; and the feedback window's two pages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "common/environment.h"
#include "common/ui/webopener.h"
#include "extensions/frmfeedbackmanager.h"
#include "extensions/frmlastupdating.h"
#include "extensionstest.h"
#include "platform/gbk.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

// The signature the viewer is told to accept; note files that carry another one are left out of
// the list.
const char *kSig = "qz.orvelt.bm";

// With ORVELT_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) the
// window's picture is saved there.
void shoot(QWidget *w, const QString &name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(w->grab().save(dir + "/" + name));
  }
}

// Builds a note file with its signature and issue time as named properties. The values are pasted
// in unescaped, so they must hold no quotes, ampersands or angle brackets.
QByteArray noteFile(const QString &time, const QStringList &items, const QString &sig = kSig) {
  QString x = "<?xml version=\"1.0\" encoding=\"utf-8\"?><updates><properties>"
              "<property name=\"数字签名\" value=\"" + sig + "\"/>"
              "<property name=\"发布时间\" value=\"" + time + "\"/></properties>";
  for (const QString &i : items) x += i;
  return (x + "</updates>").toUtf8();
}

// An empty catalog leaves the attribute out altogether, which later puts the item into the group
// with no name.
QString item(const QString &subject, const QString &catalog = {}) {
  return "<item subject=\"" + subject + "\"" +
         (catalog.isEmpty() ? QString() : " catalog=\"" + catalog + "\"") +
         " date=\"2026-12-01\" level=\"1\" descript=\"d-" + subject + "\"/>";
}

// Fills a temporary home with note files that differ in one point each, and catches whatever the
// windows would open outside the program.
class Notes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    ScriptedPrompter::instance().clear();
    // Both openers append to the same list and report success, so no real viewer starts. They hold
    // a pointer to this fixture, which is why TearDown must take them out again.
    orvelt::ui::setLocalFileOpener([this](const QUrl &u) {
      opened << u.toLocalFile();
      return true;
    });
    orvelt::ui::setWebOpener([this](const QUrl &u) {
      opened << u.toString();
      return true;
    });
    const QString d = folder();
    writeFile(d + "/a.xml", noteFile("2026-12-01", {item("i1", "A"), item("i2", "B")}));
    writeFile(d + "/b.xml", noteFile("2026-12-01", {item("i3", "A")}));
    writeFile(d + "/c.xml", noteFile("2026-12-05", {item("i4")}));
    // The signature is compared with case: "QZ" instead of "qz" keeps this file out.
    writeFile(d + "/d.xml", noteFile("2026-12-06", {item("case")}, "QZ.orvelt.bm"));
    // Element and attribute names, on the other hand, match in any case, so "caps" is listed. The
    // item "deep" is not, as it does not sit directly below the root.
    writeFile(d + "/e.xml",
              u8("<ROOT><Properties><PROPERTY NAME=\"数字签名\" VALUE=\"qz.orvelt.bm\"/>"
                 "<Property Name=\"发布时间\" Value=\"2026-12-07\"/></Properties>"
                 "<ITEM SUBJECT=\"caps\" CATALOG=\"A\"/><x><item subject=\"deep\"/></x></ROOT>")
                  .toUtf8());
    writeFile(d + "/f.txt", "not xml at all");
    // Two signatures, of which only the second matches: the file is still not taken.
    writeFile(d + "/g.xml",
              u8("<r><properties><property name=\"数字签名\" value=\"qz.orvelt.cf\"/>"
                 "<property name=\"数字签名\" value=\"qz.orvelt.bm\"/>"
                 "<property name=\"发布时间\" value=\"x\"/></properties>"
                 "<item subject=\"other\"/></r>")
                  .toUtf8());
    // A file with an empty issue time is left out, whatever its signature.
    writeFile(d + "/h.xml", noteFile("", {item("notime")}));
  }
  void TearDown() override {
    orvelt::ui::setLocalFileOpener(nullptr);
    orvelt::ui::setWebOpener(nullptr);
    ScriptedPrompter::instance().clear();
    g_arrPath.clear();
  }
  QString folder() const { return m_home.file(u8("Update/编目")); }
  // The rows below the header: "G:" group text or "I:" subject, hidden rows in brackets.
  static QStringList shown(const frmLastUpdating &w) {
    QStringList out;
    // The flat display keeps the issue time in column 1 and moves the item text to column 2.
    const int content = w.mode() == 2 ? 2 : 1;
    for (int r = 1; r < w.vsUpdating->rows(); ++r) {
      QString s = w.blnIsGroupRow(r) ? "G:" + w.vsUpdating->textMatrix(r, 1)
                                     : "I:" + w.vsUpdating->textMatrix(r, content).section("\r\n", 0, 0);
      if (w.vsUpdating->isRowHidden(r)) s = "(" + s + ")";
      out << s;
    }
    return out;
  }
  // The signature and path must be set before Form_Load, which reads the files. The slash at the
  // end of the path is there on purpose, to be stripped.
  void load(frmLastUpdating &w) {
    w.m_Signature = kSig;
    w.m_LoadPath = folder() + "/";
    w.Form_Load();
  }
  TempHome m_home{false};
  QStringList opened;
};

TEST_F(Notes, FilesOfTheModuleGroupByIssueTimeAndByCategory) {
  frmLastUpdating w;
  load(w);
  EXPECT_EQ(w.m_LoadPath, folder());  // its trailing "/" gone
  EXPECT_EQ(w.windowTitle(), u8("编目 - 最新更新"));
  // Within a group the item read last stands on top: i1, i2 and i3 are read in that order and show
  // as i3, i2, i1.
  EXPECT_EQ(shown(w), (QStringList{"G:2026-12-01", "I:i3", "I:i2", "I:i1", "G:2026-12-05", "I:i4",
                                   "G:2026-12-07", "I:caps"}));
  EXPECT_EQ(w.vsUpdating->textMatrix(2, 1), "i3\r\n  d-i3");
  // The hidden column 5 carries the path of the file an item came from.
  EXPECT_EQ(w.vsUpdating->textMatrix(2, 5), folder() + "/b.xml");
  EXPECT_TRUE(w.vsUpdating->isColHidden(5));
  EXPECT_EQ(w.vsUpdating->textMatrix(0, 1), u8("内容"));

  // The categories appear in the order they are first met, A with i1, B with i2, then the empty
  // one with i4. The later "caps" joins A at its top.
  w.mnuDisplayByCatalog_Click();
  EXPECT_EQ(w.mode(), 1);
  EXPECT_FALSE(w.mnuDisplayByIssueID->isChecked());
  EXPECT_EQ(shown(w),
            (QStringList{"G:A", "I:caps", "I:i3", "I:i1", "G:B", "I:i2", "G:", "I:i4"}));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  shoot(&w, "notes-by-category.png");

  frmLastUpdating missing;
  missing.m_Signature = kSig;
  missing.m_LoadPath = m_home.file("nowhere");
  missing.Form_Load();
  // A folder that does not exist leaves just the header row.
  EXPECT_EQ(missing.vsUpdating->rows(), 1);
}

TEST_F(Notes, GroupsFoldAndTheFlatDisplayComesBackGroupedAtNinePoints) {
  frmLastUpdating w;
  load(w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  shoot(&w, "notes-by-issue.png");
  w.vsUpdating_Click(1, 0);  // the folding mark
  EXPECT_FALSE(w.blnIsGroupExpanded(1));
  // Folding hides the rows of the group but keeps them in the grid, so they come back in brackets.
  EXPECT_EQ(shown(w).mid(0, 4), (QStringList{"G:2026-12-01", "(I:i3)", "(I:i2)", "(I:i1)"}));
  w.vsUpdating_DblClick(1, 2);
  EXPECT_TRUE(w.blnIsGroupExpanded(1));
  w.vsUpdating_DblClick(2, 2);  // an item row: nothing
  EXPECT_TRUE(w.blnIsGroupExpanded(1));

  // A larger font and a folded group are set up first, so that the return from the flat display
  // can be seen to undo both.
  w.mnuFontZoomIn_Click();
  w.vsUpdating_Click(1, 0);
  w.mnuDisplayByGroup_Click();
  EXPECT_EQ(w.mode(), 2);
  EXPECT_EQ(w.vsUpdating->cols(), 7);
  EXPECT_FALSE(w.mnuDisplayByIssueID->isEnabled());
  // Without groups the items stand in the order they were read.
  EXPECT_EQ(shown(w), (QStringList{"I:i1", "I:i2", "I:i3", "I:i4", "I:caps"}));
  EXPECT_EQ(w.vsUpdating->textMatrix(1, 1), "2026-12-01");
  shoot(&w, "notes-flat.png");
  // The second click on the same header turns the sorting to descending, which puts "caps" below
  // the subjects beginning with i.
  w.vsUpdating_HeaderClick(2);
  w.vsUpdating_HeaderClick(2);
  EXPECT_EQ(shown(w), (QStringList{"I:i4", "I:i3", "I:i2", "I:i1", "I:caps"}));
  w.mnuDisplayByGroup_Click();
  EXPECT_EQ(w.mode(), 0);
  EXPECT_EQ(w.fontSize(), 9);
  EXPECT_EQ(shown(w).filter("(").size(), 0);
  // Three groups and five items.
  EXPECT_EQ(shown(w).size(), 8);
}

TEST_F(Notes, ZoomKeysViewCommandAndThePopupHeader) {
  frmLastUpdating w;
  load(w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_LE(w.frameGeometry().width(), 800);
  EXPECT_LE(w.frameGeometry().height(), 600);
  // More presses than the range allows: the size stops at 15 going up and at 8 going down.
  for (int i = 0; i < 12; ++i) QTest::keyClick(w.vsUpdating, Qt::Key_Plus, Qt::NoModifier);
  EXPECT_EQ(w.fontSize(), 15);
  w.mnuFontZoomIn_Click();
  EXPECT_EQ(w.fontSize(), 15);
  for (int i = 0; i < 20; ++i) QTest::keyClick(w.vsUpdating, Qt::Key_Minus, Qt::NoModifier);
  EXPECT_EQ(w.fontSize(), 8);

  // A group row belongs to no single file, so the view command is off and F5 opens nothing.
  w.vsUpdating->setCurrentCell(1, 1);
  w.vsUpdating_Click(1, 1);
  EXPECT_FALSE(w.mnnViewInExplorer->isEnabled());
  QTest::keyClick(w.vsUpdating, Qt::Key_F5);
  EXPECT_TRUE(opened.isEmpty());
  w.vsUpdating->setCurrentCell(2, 1);
  w.vsUpdating_Click(2, 1);
  EXPECT_TRUE(w.mnnViewInExplorer->isEnabled());
  QTest::keyClick(w.vsUpdating, Qt::Key_F5);
  EXPECT_EQ(opened, QStringList{folder() + "/b.xml"});

  const QStringList before = shown(w);
  w.vsUpdating_HeaderClick(0);
  EXPECT_TRUE(w.mnuPop->isVisible());
  w.mnuPop->hide();
  // The header sorts only in the flat display; sorting here would tear items from their groups.
  w.vsUpdating_HeaderClick(1);  // grouped: no sorting
  EXPECT_EQ(shown(w), before);
}

TEST_F(Notes, FeedbackButtonsOpenTheirPages) {
  // The page names are appended directly to this address, so it has to end in a slash.
  writeFile(m_home.file("CFG/Site.ini"), "[Site]\r\nFeedbackSite=http://fb.example/app/\r\n");
  frmFeedbackManager w;
  w.show();
  EXPECT_LE(w.frameGeometry().height(), 600);
  w.findChild<QAction *>("Send")->trigger();
  EXPECT_EQ(w.wbBrowse->text(), "http://fb.example/app/ReportFeedback.aspx?mode=1&uid=SYS&uname=SYS");
  shoot(&w, "feedback.png");
  w.findChild<QAction *>("View")->trigger();
  // Both buttons hand their address to the web opener, and Send also shows its own in the window.
  EXPECT_EQ(opened, (QStringList{"http://fb.example/app/ReportFeedback.aspx?mode=1&uid=SYS&uname=SYS",
                                 "http://fb.example/app/FeedbackList.aspx?mode=1&uid=SYS&uname=SYS"}));
}

}  // namespace
