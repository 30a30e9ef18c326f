// The template and layout chooser: what its five tabs list and how they
// mark it, the defaults it writes to BM_ComposeParam, deleting, and how it
// ends. Set ORVELT_SCREENSHOT_DIR to keep a picture of it (under Xvfb).

#include <QScreen>

#include "catconfigtest.h"
#include "options/core/templatefiles.h"
#include "options/frmtemplatesel.h"
#include "options/open.h"
#include "printing/core/cardparams.h"
#include "support/readonlypath.h"
#include "support/whenmodal.h"

using namespace catconfigtest;

namespace {

// Drives the chooser through its own widgets and checks three kinds of state: the files in the
// template and card folders, the bytes of BM_ComposeParam, and the globals that carry the chosen
// paths. A test seeds its files first, then calls openChooser, then switches tabs and clicks items
// by their text. The helpers look items up by text and role, so a test does not depend on the
// order the file system gives. The card parameters and the spine-label path are process-wide, so
// the fixture copies them before a test and puts them back after it.
class TemplateChooser : public CatConfigTest {
 public:
  void SetUp() override {
    CatConfigTest::SetUp();
    saved = cardParams();
    savedBookMark = g_strBookMarkParamFile;
  }
  void TearDown() override {
    // The dialog goes before the globals are put back, so nothing it does while it is destroyed
    // can overwrite the restored values.
    d.reset();
    cardParams() = saved;
    g_strBookMarkParamFile = savedBookMark;
    g_strMarcFileName.clear();
    CatConfigTest::TearDown();
  }
  // The fixture owns the dialog; the returned pointer lasts until the next call or TearDown. A
  // second call builds the new dialog before the old one is destroyed. Events are processed at the
  // end so that the layout is settled before a test clicks by coordinates.
  frmTemplateSel *openChooser() {
    d = std::make_unique<frmTemplateSel>();
    d->show();
    d->Form_Load();
    QApplication::processEvents();
    return d.get();
  }
  void tab(int t) {
    d->tbsTemplate->setCurrentIndex(t);
    QApplication::processEvents();
  }
  // The tab's items as "text mark", in the list's order.
  QStringList items() const {
    // An item with text "other" and mark "Card" becomes "other Card".
    QStringList out;
    for (int i = 0; i < d->lsvFile->count(); ++i)
      out << d->lsvFile->item(i)->text() + " " +
                 d->lsvFile->item(i)->data(frmTemplateSel::MarkRole).toString();
    return out;
  }
  // The match is on the whole text, which has no extension: 书.C01 is found as 书. Gives null when
  // nothing matches, so it also serves to check that an item is gone.
  QListWidgetItem *item(const QString &text) const {
    const QList<QListWidgetItem *> found = d->lsvFile->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found[0];
  }
  void clickItem(const QString &text) {
    QListWidgetItem *i = item(text);
    ASSERT_TRUE(i) << text.toStdString();
    // visualItemRect is relative to the viewport, so the item must be scrolled into view first or
    // the click would land outside it.
    d->lsvFile->scrollToItem(i);
    QTest::mouseClick(d->lsvFile->viewport(), Qt::LeftButton, {},
                      d->lsvFile->visualItemRect(i).center());
    QApplication::processEvents();
  }
  // Read from disk at each call, so it shows what was written and not what the dialog holds.
  QByteArray compose() const { return bytesOf(cardFile("BM_ComposeParam")); }
  void touch(const QString &path) { writeBytes(path, "x\r\n"); }

  std::unique_ptr<frmTemplateSel> d;
  CardParamStore saved;
  QString savedBookMark;
};

// Of the eight seeded files five belong to tab 0, which with the two templates already in the home
// makes seven. The C00 and U00 files belong to tab 1, and the .txt file must show in neither.
TEST_F(TemplateChooser, TheTabsListTheirFamiliesWithTheirMarks) {
  for (const char *name : {"书.C01", "刊.C11", "规范.C00", "西文.U02", "西刊.U11", "小写.c01",
                           "西规.U00", "说明.txt"})
    touch(templateFile(u8(name)));
  // A second .inb that BM_ComposeParam does not name, so tab 2 has one item with each mark.
  QFile::copy(cardFile("card.inb"), cardFile("other.inb"));
  ASSERT_TRUE(openChooser());
  EXPECT_EQ(d->windowTitle(), u8("模板选择"));
  EXPECT_EQ(d->cmdOK->text(), u8("确定(&O)"));
  EXPECT_EQ(d->cmdExit->text(), u8("退出(&X)"));
  EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
  ASSERT_EQ(d->tbsTemplate->count(), 5);
  EXPECT_EQ(d->tbsTemplate->tabText(4), u8("书标参数"));

  // Within a pattern the file system's order; the CN kinds before the US.
  QStringList first = items();
  ASSERT_EQ(first.size(), 7);
  // The halves are cut by position before sorting. A US item among the first four would therefore
  // still fail, while the order inside a half does not matter.
  QStringList cn = first.mid(0, 4), us = first.mid(4);
  std::sort(cn.begin(), cn.end());
  std::sort(us.begin(), us.end());
  EXPECT_EQ(cn, (QStringList{u8("中文图书 CNMARC"), u8("书 CNMARC"), u8("刊 CNQMARC"),
                             u8("小写 CNMARC")}));
  EXPECT_EQ(us, (QStringList{u8("西刊 USQMARC"), u8("西文 USMARC"), u8("西文图书 USMARC")}));
  EXPECT_FALSE(d->cmdSetDefault->isVisible());
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_EQ(item(u8("书"))->data(frmTemplateSel::PathRole).toString(), templateFile(u8("书.C01")));
  clickItem(u8("刊"));
  EXPECT_TRUE(d->cmdOK->isEnabled());
  // The click alone sets the global; OK has not been pressed.
  EXPECT_EQ(g_strMarcFileName, templateFile(u8("刊.C11")));

  tab(1);
  // Compared unsorted: there is one file to a pattern, so the order of the patterns settles it.
  EXPECT_EQ(items(), (QStringList{u8("规范 CNAUMARC"), u8("西规 USAUMARC")}));
  // OK was enabled by the click on 刊; changing the tab drops that choice.
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->cmdSetDefault->isVisible());
  tab(2);
  EXPECT_TRUE(d->cmdSetDefault->isVisible());
  EXPECT_FALSE(d->cmdSetDefault->isEnabled());
  QStringList cards = items();
  std::sort(cards.begin(), cards.end());
  EXPECT_EQ(cards, (QStringList{"card CardUse", "other Card"}));
  tab(3);
  EXPECT_EQ(items(), QStringList{"card CardUse"});
  tab(4);
  EXPECT_EQ(items(), QStringList{"spinelabel BookMarkUse"});
  // The global holds the full path, whereas BM_ComposeParam holds the bare file name.
  EXPECT_EQ(g_strBookMarkParamFile, cardFile("spinelabel.ini"));

  QScreen *s = d->screen();
  ASSERT_TRUE(s);
  EXPECT_LE(d->frameGeometry().width(), 800);
  EXPECT_LE(d->frameGeometry().height(), 600);
  EXPECT_TRUE(s->availableGeometry().contains(d->frameGeometry()));
  tab(0);
  shoot(d.get(), "frmTemplateSel.png");
}

// BM_ComposeParam has one file name a line: the first is the default of tab 2, the second of tab
// 3, the third of tab 4. Each step compares all three lines, so a write that disturbs a neighbour
// shows.
TEST_F(TemplateChooser, ADefaultRewritesItsOwnLineOnlyAndOnlyForAFileThatLoads) {
  QFile::copy(cardFile("card.inb"), cardFile("other.inb"));
  QFile::copy(cardFile("spinelabel.ini"), cardFile("narrow.ini"));
  // Rows beyond 16 bits: the spine-label loader refuses it.
  writeBytes(cardFile("broken.ini"), "[BaseParam]\r\nRows=99999\r\n");
  const QByteArray before = compose();
  ASSERT_TRUE(openChooser());
  tab(2);
  clickItem("other");
  // click() on a disabled button does nothing, so stop here rather than fail later on unchanged
  // bytes.
  ASSERT_TRUE(d->cmdSetDefault->isEnabled());
  d->cmdSetDefault->click();
  EXPECT_EQ(compose(), QByteArray("other.inb\r\ncard.inf\r\nspinelabel.ini\r\n"));
  // The two marks change places in the open list, without the tab being chosen again.
  EXPECT_EQ(item("other")->data(frmTemplateSel::MarkRole).toString(), "CardUse");
  EXPECT_EQ(item("card")->data(frmTemplateSel::MarkRole).toString(), "Card");
  EXPECT_TRUE(d->defaultChanged());

  tab(4);
  // Empties the record, so that the single message counted below belongs to broken.ini.
  takeAsked();
  clickItem("broken");
  d->cmdSetDefault->click();
  const QStringList said = takeAsked();
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].contains("broken.ini")) << said[0].toStdString();
  EXPECT_EQ(compose(), QByteArray("other.inb\r\ncard.inf\r\nspinelabel.ini\r\n"));
  EXPECT_EQ(item("broken")->data(frmTemplateSel::MarkRole).toString(), "BookMark");
  clickItem("narrow");
  d->cmdSetDefault->click();
  EXPECT_EQ(compose(), QByteArray("other.inb\r\ncard.inf\r\nnarrow.ini\r\n"));
  EXPECT_EQ(g_strBookMarkParamFile, cardFile("narrow.ini"));

  // A layout whose extension is in capitals is listed, and the default
  // names the file itself, not its text with a lower-case extension.
  QFile::copy(cardFile("card.inf"), cardFile("Upper.INF"));
  // Upper.INF was copied after the dialog opened. It is found because the folder is read when the
  // tab is chosen, not once at opening.
  tab(3);
  clickItem("Upper");
  d->cmdSetDefault->click();
  EXPECT_EQ(compose(), QByteArray("other.inb\r\nUpper.INF\r\nnarrow.ini\r\n"));
  // Reads the file just written, to show that a default with a capital extension can be loaded
  // again.
  ASSERT_EQ(intLoadComposeParam(), 0);
  clickItem("card");
  d->cmdSetDefault->click();
  EXPECT_EQ(compose(), QByteArray("other.inb\r\ncard.inf\r\nnarrow.ini\r\n"));

  // Cancel afterwards: the opener gets "", the defaults stay.
  d->cmdExit->click();
  EXPECT_TRUE(g_strMarcFileName.isEmpty());
  EXPECT_EQ(compose(), QByteArray("other.inb\r\ncard.inf\r\nnarrow.ini\r\n"));
  EXPECT_NE(compose(), before);

  // A default whose name on disk differs in letter case is not marked.
  writeBytes(cardFile("BM_ComposeParam"), "Other.inb\r\ncard.inf\r\nnarrow.ini\r\n");
  ASSERT_TRUE(openChooser());
  tab(2);
  QStringList marks = items();
  std::sort(marks.begin(), marks.end());
  // The first line says Other.inb and the disk has other.inb, so neither item gets CardUse.
  EXPECT_EQ(marks, (QStringList{"card Card", "other Card"}));
}

TEST_F(TemplateChooser, DeletingAsksRefusesTheDefaultsAndSaysWhatFailed) {
  touch(templateFile(u8("旧.C01")));
  QFile::copy(cardFile("card.inf"), cardFile("spare.inf"));
  ASSERT_TRUE(openChooser());
  clickItem(u8("旧"));
  takeAsked();
  // The answer is set before the click, because the question is asked and answered while click()
  // runs.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  d->cmdDelete->click();
  EXPECT_EQ(takeAsked(), QStringList{u8("删除参数文件？")});
  EXPECT_TRUE(QFile::exists(templateFile(u8("旧.C01"))));
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  d->cmdDelete->click();
  EXPECT_FALSE(QFile::exists(templateFile(u8("旧.C01"))));
  EXPECT_FALSE(item(u8("旧")));
  EXPECT_FALSE(d->cmdOK->isEnabled());

  // The default layout stays: the next start-up needs it.
  tab(3);
  clickItem("card");
  takeAsked();
  d->cmdDelete->click();
  QStringList said = takeAsked();
  // One message and no question: the refusal comes before any confirmation. The question's text
  // has no file name, so finding card.inf in it identifies the refusal.
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].contains("card.inf")) << said[0].toStdString();
  EXPECT_TRUE(QFile::exists(cardFile("card.inf")));

  // A folder that refuses: the message names the file, the list stays.
  clickItem("spare");
  {
    // On POSIX systems removing a file needs write permission on its folder, so the folder is
    // locked, not the file. The block ends the lock before the checks.
    orvelt::test::ReadOnlyPath locked(varGetSysValue(18).toString());
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    d->cmdDelete->click();
  }
  said = takeAsked();
  // The first text is the confirmation, the second the failure.
  ASSERT_EQ(said.size(), 2);
  EXPECT_TRUE(said[1].contains("spare.inf")) << said[1].toStdString();
  EXPECT_TRUE(QFile::exists(cardFile("spare.inf")));
  EXPECT_TRUE(item("spare"));
}

TEST_F(TemplateChooser, WithoutBM_ComposeParamNothingIsMarkedAndNoDefaultIsSet) {
  QFile::remove(cardFile("BM_ComposeParam"));
  takeAsked();
  ASSERT_TRUE(openChooser());
  const QStringList said = takeAsked();
  // Opening alone reports the missing file once. Taking the messages here leaves the count after
  // the click to the click.
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].contains("BM_ComposeParam")) << said[0].toStdString();
  tab(2);
  EXPECT_EQ(items(), QStringList{"card Card"});
  clickItem("card");
  d->cmdSetDefault->click();
  EXPECT_EQ(takeAsked().size(), 1);
  // Setting a default must not create the file, which would then lack the other two lines.
  EXPECT_FALSE(QFile::exists(cardFile("BM_ComposeParam")));
}

// The opener, modal: Esc is Cancel, a double-click chooses.
TEST_F(TemplateChooser, TheOpenerGivesTheChosenPathOrNothing) {
  // Registered before the opener is called, because that call does not return until the dialog
  // closes.
  orvelt::test::whenModalShown<frmTemplateSel>([](frmTemplateSel *dialog) {
    QListWidgetItem *i = dialog->lsvFile->findItems(u8("中文图书"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(i);
    // An item is current when Esc comes, so the empty result shows that the choice is discarded.
    dialog->lsvFile->setCurrentItem(i);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(orvelt::options::chooseTemplateFile(&main->window), QString());
  orvelt::test::whenModalShown<frmTemplateSel>([](frmTemplateSel *dialog) {
    QListWidgetItem *i = dialog->lsvFile->findItems(u8("西文图书"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(i);
    dialog->lsvFile->scrollToItem(i);  // lays the icons out
    // Taken after the scroll, which can move the item within the viewport.
    const QPoint at = dialog->lsvFile->visualItemRect(i).center();
    // A double-click is a press, a release, then the second press.
    QTest::mouseClick(dialog->lsvFile->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog->lsvFile->viewport(), Qt::LeftButton, {}, at);
    // Closed by the double-click; if not, the test fails rather than hangs.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the double-click did not close the chooser";
      dialog->cmdExit_Click();
    }
  });
  EXPECT_EQ(orvelt::options::chooseTemplateFile(&main->window), templateFile(u8("西文图书.U02")));
  EXPECT_EQ(g_strMarcFileName, templateFile(u8("西文图书.U02")));
}

}  // namespace
