// The options dialog's Z39.50 page: sites and databases through the site
// dialogs, favourites through the input box, every file compared byte for
// byte. Passwords are left empty so that the files are the same each run.

#include <QListWidget>
#include <QMdiArea>

#include "aids/frminputbox.h"
#include "common/ui/z39targettree.h"
#include "common/windowglobals.h"
#include "remote/frmz3950host.h"
#include "remote/frmz39autocond.h"
#include "support/readonlypath.h"
#include "optionstest.h"

using namespace optionstest;
using Tree = orvelt::ui::Z39TargetTree;

namespace {

// What the page asks of the main window: the favourite buttons.
class ToolbarRecorder final : public orvelt::ui::MainWindowServices {
 public:
  // Only setSearchSetButtons records anything. The other overrides are there because the interface
  // demands them, and they answer with nothing, null or false.
  void SetStatus(short, const QString &) override {}
  void SetStatusBar(const QString &) override {}
  QString GetHtml(const QString &) override { return {}; }
  QMdiArea *mdiArea() const override { return nullptr; }
  void addWindow(QObject *) override {}
  bool blnMaxWindowsReached() override { return false; }
  bool menuItemEnabled(const QString &) const override { return false; }
  void setMenuItemEnabled(const QString &, bool) override {}
  bool menuItemChecked(const QString &) const override { return false; }
  void setMenuItemChecked(const QString &, bool) override {}
  bool toolButtonEnabled(const QString &) const override { return false; }
  void setToolButtonEnabled(const QString &, bool) override {}
  // Keeps at most three names but works the width out from the full count, so a fourth favourite
  // adds no button.
  void setSearchSetButtons(const QStringList &names) override {
    buttons = names.mid(0, 3);
    width = orvelt::ui::intSearchBlackWidth(names.size());
  }
  QStringList buttons;
  // A value no test expects, so a width that was never set does not pass.
  int width = -1;
};

// Tests address these by index: (0, 0) is A's d1, (0, 1) is A's d2 and (1, 0) is B's e1, the only
// database of its site.
const char kTwoSites[] =
    "[A]\r\nd1=h1:210/u//N/\r\nd2=h2:211/u//C/001\r\n[B]\r\ne1=h3:7090///N/\r\n";

// Works the page by mouse and compares the hosts and favourites files with exact bytes. openWith
// writes the files, loads the site table from them and only then opens the dialog, so file, table
// and tree start out equal.
class SitesPage : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    orvelt::ui::setMainWindowServices(&toolbar);
  }
  void TearDown() override {
    // The recorder is a member of the fixture, so the global pointer to it must be cleared before
    // the fixture goes.
    orvelt::ui::setMainWindowServices(nullptr);
    OptionsTest::TearDown();
  }
  void openWith(const char *hosts, const char *favorites = nullptr) {
    writeGbk(orvelt::z39::strHostsFile(), u8(hosts));
    // Without favourites there is no file at all, since the base SetUp removed it.
    if (favorites) writeGbk(orvelt::z39::strFavorFile(), u8(favorites));
    intLoadZ3950Hosts();
    open();
    d->sstOption->setCurrentIndex(frmOption::TabZ3950);
  }
  void clickNode(QTreeWidgetItem *node) {
    ASSERT_TRUE(node);
    // Scrolled first, because the click goes to viewport coordinates and would miss a node out of
    // view.
    d->trvAddress->scrollToItem(node);
    QTest::mouseClick(d->trvAddress->viewport(), Qt::LeftButton, {},
                      d->trvAddress->visualItemRect(node).center());
  }
  QTreeWidgetItem *site(int h) { return d->trvAddress->siteNode(h); }
  QTreeWidgetItem *database(int h, int db) {
    // A node under a collapsed parent has an empty rectangle, so the site is expanded before a
    // test clicks the database.
    d->trvAddress->siteNode(h)->setExpanded(true);
    return d->trvAddress->databaseNode(h, db);
  }
  // Adds a favourite, the input box answered with name ("" cancels).
  void addFavorite(const QString &name) {
    // Set up before the click at the end, which does not return while the modal box is open.
    orvelt::test::whenModalShown<frmInputBox>([name](frmInputBox *box) {
      EXPECT_EQ(box->lblTitle->text(), u8("请输入名字"));
      if (name.isEmpty()) {
        box->cmdCancel->click();
        return;
      }
      box->txtInput->setText(name);
      box->cmdOK->click();
    });
    QTest::mouseClick(d->cmdAddFavor, Qt::LeftButton);
  }
  QByteArray hostsFile() { return bytesOf(orvelt::z39::strHostsFile()); }
  QByteArray favorFile() { return bytesOf(orvelt::z39::strFavorFile()); }
  ToolbarRecorder toolbar;
};

TEST_F(SitesPage, DeletingTheOnlyDatabaseTakesItsSiteAndTheOnlySiteLeavesAnEmptyFile) {
  openWith("[A]\r\nd1=h1:210/u//N/\r\n[B]\r\n");
  // Nothing is chosen in the tree yet, so there is nothing for these buttons to act on.
  for (QPushButton *b : {d->cmdNew, d->cmdModify, d->cmdDel, d->cmdAddFavor, d->cmdDelFavor})
    EXPECT_FALSE(b->isEnabled());
  // A site without databases still has its node.
  EXPECT_EQ(site(1)->childCount(), 0);
  clickNode(database(0, 0));
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(d->cmdDel, Qt::LeftButton);
  EXPECT_EQ(asked(), QStringList{u8("你是否确认删除这个项目？")});
  EXPECT_EQ(hostsFile(), "[B]\r\n");
  ASSERT_EQ(d->trvAddress->topLevelItemCount(), 1);
  // The deleted node is forgotten.
  EXPECT_FALSE(d->cmdDel->isEnabled());
  EXPECT_FALSE(d->cmdModify->isEnabled());

  // B has moved up to index 0 now that A is gone.
  clickNode(site(0));
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(d->cmdDel, Qt::LeftButton);
  // The file is there but empty; bytesOf would give "<missing>" for one it could not open.
  EXPECT_EQ(hostsFile(), "");
  EXPECT_EQ(d->trvAddress->topLevelItemCount(), 0);
  // An empty tree lets a first site be added.
  EXPECT_TRUE(d->cmdNew->isEnabled());
  orvelt::test::whenModalShown<frmZ3950Host>([](frmZ3950Host *h) {
    h->txtName->setText("N");
    h->cmdOK->click();
    // Registered inside the first callback, after OK: the site dialog is still on the stack, and
    // the database dialog opens once it has returned.
    orvelt::test::whenModalShown<frmZ3950Database>([](frmZ3950Database *db) {
      db->txtName->setText("n1");
      db->txtAddr->setText("hn");
      db->cmdOK->click();
    });
  });
  QTest::mouseClick(d->cmdNew, Qt::LeftButton);
  // The address was typed as "hn" alone, so port 210 is filled in.
  EXPECT_EQ(hostsFile(), "[N]\r\nn1=hn:210///N/\r\n");
  EXPECT_EQ(d->trvAddress->topLevelItemCount(), 1);
}

TEST_F(SitesPage, ASiteWithoutDatabasesAndAnAddressWithoutPortAreWrittenBack) {
  openWith("[A]\r\nd1=h1/u//N/\r\n[B]\r\n");
  clickNode(site(1));
  orvelt::test::whenModalShown<frmZ3950Host>([](frmZ3950Host *h) {
    h->txtName->setText("C");
    h->cmdOK->click();
  });
  QTest::mouseClick(d->cmdModify, Qt::LeftButton);
  // Renaming B rewrites the whole file, and A's address without a port comes out as h1:210
  // although A was not edited.
  EXPECT_EQ(hostsFile(), "[A]\r\nd1=h1:210/u//N/\r\n[C]\r\n");
  EXPECT_EQ(site(1)->text(0), "C");

  // A cancelled new database leaves list, tree and file as they were.
  clickNode(database(0, 0));
  orvelt::test::whenModalShown<frmZ3950Database>([](frmZ3950Database *db) { db->cmdExit->click(); });
  QTest::mouseClick(d->cmdNew, Qt::LeftButton);
  EXPECT_EQ(hostsFile(), "[A]\r\nd1=h1:210/u//N/\r\n[C]\r\n");
  // The table in memory and the tree are checked apart from the file, since a cancelled entry
  // could linger in either.
  EXPECT_EQ(g_typZ39Host[0].arrDb.size(), 1);
  EXPECT_EQ(site(0)->childCount(), 1);
}

TEST_F(SitesPage, FavouritesAreWrittenFromTheChoiceInTreeOrder) {
  openWith(kTwoSites);
  // The two check boxes alone.
  d->chkMainLib->click();
  d->chkAsordLib->click();
  EXPECT_TRUE(d->cmdAddFavor->isEnabled());
  addFavorite("a=b=");
  // The equals sign separates name and value in the file, so it is taken out of the name: "a=b="
  // becomes "ab". The two check boxes are written as $$$ and ###.
  EXPECT_EQ(favorFile(), "ab=$$$,###\r\n");
  // Nothing is left of this name without its equals signs, so it is treated like the cancelled box
  // that follows: no line is written.
  addFavorite("===");
  addFavorite("");
  EXPECT_EQ(favorFile(), "ab=$$$,###\r\n");

  // A name with a line break would split the file's line.
  EXPECT_EQ(orvelt::z39::intAddFavor("x\ny", "$$$"), -1);
  // The record was not emptied earlier in this test, so the one message also shows that the empty
  // name and the cancel were silent.
  EXPECT_EQ(asked().size(), 1);
  EXPECT_EQ(favorFile(), "ab=$$$,###\r\n");

  // Nothing chosen writes nothing.
  d->chkMainLib->setChecked(false);
  d->chkAsordLib->setChecked(false);
  addFavorite("none");
  EXPECT_EQ(favorFile(), "ab=$$$,###\r\n");

  // Databases of two sites, chosen out of order, go in tree order.
  clickNode(database(1, 0));
  // The second click adds to the first; B/e1 was chosen first but is written last.
  clickNode(database(0, 1));
  addFavorite(u8("两站"));
  EXPECT_EQ(favorFile(), gbk::encode(u8("ab=$$$,###\r\n两站=A/d2,B/e1\r\n")));
  EXPECT_EQ(d->lstFavorite->count(), 2);
  EXPECT_EQ(toolbar.buttons, (QStringList{"ab", u8("两站")}));
  // Two favourites give 249; four give 225 and none give 297 in the next test.
  EXPECT_EQ(toolbar.width, 249);
}

TEST_F(SitesPage, FourFavouritesFillThreeButtonsAndDeletingThemAllHidesThem) {
  openWith(kTwoSites, "f1=$$$\r\nf2=###\r\nf3=A/d1\r\n");
  d->chkMainLib->click();
  addFavorite("f4");
  EXPECT_EQ(toolbar.buttons, (QStringList{"f1", "f2", "f3"}));
  EXPECT_EQ(toolbar.width, 225);
  // The list shows all four favourites although the toolbar has only three.
  ASSERT_EQ(d->lstFavorite->count(), 4);
  while (d->lstFavorite->count() > 0) {
    // The next favourite moves up to row 0 after each deletion. Each one asks its own question, so
    // an answer is set on every pass.
    d->lstFavorite->setCurrentRow(0);
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    QTest::keyClick(d->lstFavorite, Qt::Key_Delete);
  }
  EXPECT_EQ(asked().count(u8("是否确定删除该选中的最爱？")), 4);
  // Deleting the last favourite leaves an empty file, not a missing one.
  EXPECT_EQ(favorFile(), "");
  EXPECT_TRUE(toolbar.buttons.isEmpty());
  EXPECT_EQ(toolbar.width, 297);
}

TEST_F(SitesPage, AFavouriteNamingARenamedSiteShowsTheRest) {
  openWith(kTwoSites, "f=$$$,A/d1,B/e1\r\n");
  // The warning comes before the edit dialog: the worker knows before renaming.
  {
    const QByteArray before = hostsFile();
    QStringList seenByDialog;
    clickNode(database(0, 0));
    orvelt::test::whenModalShown<frmZ3950Database>([&](frmZ3950Database *db) {
      // Taken while the dialog is open, so the warning must have come before it. asked() also
      // empties the record, and the later check for an empty list shows that nothing more was
      // said.
      seenByDialog = asked();
      db->cmdExit->click();
    });
    QTest::mouseClick(d->cmdModify, Qt::LeftButton);
    EXPECT_EQ(seenByDialog, QStringList{u8("在最爱中有外键引用,如更改站点名请先删除最爱")});
    EXPECT_EQ(asked(), QStringList{});
    EXPECT_EQ(hostsFile(), before);
  }
  QStringList seenByDialog;
  clickNode(site(0));
  orvelt::test::whenModalShown<frmZ3950Host>([&](frmZ3950Host *h) {
    seenByDialog = asked();
    h->txtName->setText("A2");
    h->cmdOK->click();
  });
  QTest::mouseClick(d->cmdModify, Qt::LeftButton);
  EXPECT_EQ(seenByDialog, QStringList{u8("在最爱中有外键引用,如更改站点名请先删除最爱")});
  EXPECT_EQ(asked(), QStringList{});
  // The warning does not stop the rename. The favourites file is left alone, so it still names
  // A/d1.
  EXPECT_TRUE(hostsFile().startsWith("[A2]\r\n"));

  d->lstFavorite->setCurrentRow(0);
  QTest::mouseClick(d->lstFavorite->viewport(), Qt::LeftButton, {},
                    d->lstFavorite->visualItemRect(d->lstFavorite->item(0)).center());
  EXPECT_TRUE(d->chkMainLib->isChecked());
  EXPECT_FALSE(d->chkAsordLib->isChecked());
  // A/d1 matches no site now and is passed over: the database under A2 stays off, while $$$ and
  // B/e1 are still shown as chosen.
  EXPECT_EQ(Tree::intNodeImage(d->trvAddress->databaseNode(0, 0)), Tree::ImageDbOff);
  EXPECT_EQ(Tree::intNodeImage(d->trvAddress->databaseNode(1, 0)), Tree::ImageDbOn);
  EXPECT_FALSE(d->cmdNew->isEnabled());
  EXPECT_TRUE(d->cmdDelFavor->isEnabled());
}

TEST_F(SitesPage, ANamedDatabaseHoldsItsSiteButNotItsNeighbours) {
  openWith(kTwoSites, "f=A/d1\r\n");
  const QByteArray before = hostsFile();
  clickNode(site(0));
  // No answer is set, because the refusal is a notice; the single text below shows that no
  // confirmation was asked.
  QTest::mouseClick(d->cmdDel, Qt::LeftButton);
  EXPECT_EQ(asked(), QStringList{u8("在最爱中有外键引用,请先删除最爱")});
  EXPECT_EQ(hostsFile(), before);
  clickNode(database(0, 0));
  QTest::mouseClick(d->cmdDel, Qt::LeftButton);
  EXPECT_EQ(asked(), QStringList{u8("在最爱中有外键引用,请先删除最爱")});
  // d2 belongs to the same site but no favourite names it, so it can be deleted.
  clickNode(database(0, 1));
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(d->cmdDel, Qt::LeftButton);
  EXPECT_EQ(hostsFile(), "[A]\r\nd1=h1:210/u//N/\r\n[B]\r\ne1=h3:7090///N/\r\n");
}

TEST_F(SitesPage, AReadOnlySiteFileIsSaidAndLeftWhole) {
  openWith(kTwoSites);
  const QByteArray before = hostsFile();
  {
    orvelt::test::ReadOnlyPath lock(orvelt::z39::strHostsFile());
    // A read-only file can still be replaced when its folder is writable, so both are locked.
    orvelt::test::ReadOnlyPath folder(orvelt::z39::strZ3950Folder());
    clickNode(database(1, 0));
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    QTest::mouseClick(d->cmdDel, Qt::LeftButton);
    const QStringList msgs = asked();
    // The confirmation, then the failure with the path of the file.
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_TRUE(msgs[1].contains(orvelt::z39::strHostsFile()));
  }
  EXPECT_EQ(hostsFile(), before);
  // e1 is B's only database, so a delete carried out in the tree alone would have removed B as
  // well.
  EXPECT_EQ(d->trvAddress->topLevelItemCount(), 2);
  // The node is not clicked again: the failed delete left it chosen, and the same button works
  // once the locks are gone.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(d->cmdDel, Qt::LeftButton);
  EXPECT_EQ(hostsFile(), "[A]\r\nd1=h1:210/u//N/\r\nd2=h2:211/u//C/001\r\n");
}

// The linked-search conditions window is loaded (hidden) at login, before
// the sites are changed here: its tree follows the site table, a database
// chosen in it stays chosen by its name, and its OK names the site that
// database is now, never the one that took its place in the table.
TEST_F(SitesPage, ALoadedConditionsWindowFollowsTheSites) {
  writeGbk(orvelt::z39::strHostsFile(), u8(kTwoSites));
  // The attributes too: the conditions window lists them.
  ASSERT_EQ(intInitZ3950(), 0);
  // openWith is not used here because it loads the sites only; the file is written and everything
  // loaded before either window reads it.
  open();
  d->sstOption->setCurrentIndex(frmOption::TabZ3950);
  auto cond = std::make_unique<frmZ39AutoCond>();
  cond->Form_Load();
  // Guards the use of item(0) below.
  ASSERT_GE(cond->lstStra->count(), 1);
  // Chosen by index while B is the second site. The deletion that follows moves B to index 0, so a
  // choice kept by index would be lost or would point elsewhere.
  cond->trvAddress->subSetChosen(cond->trvAddress->databaseNode(1, 0), true);
  cond->lstStra->item(0)->setCheckState(Qt::Checked);
  // Site A deleted: B is the first site now.
  clickNode(site(0));
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(d->cmdDel, Qt::LeftButton);
  ASSERT_EQ(d->trvAddress->topLevelItemCount(), 1);
  ASSERT_EQ(cond->trvAddress->topLevelItemCount(), 1);
  EXPECT_EQ(cond->trvAddress->siteNode(0)->text(0), "B");
  // The same database as (1, 0) above, still on.
  EXPECT_EQ(Tree::intNodeImage(cond->trvAddress->databaseNode(0, 0)), Tree::ImageDbOn);
  // A site added afterwards shows there too, not chosen.
  clickNode(site(0));
  orvelt::test::whenModalShown<frmZ3950Host>([](frmZ3950Host *h) {
    h->txtName->setText("N");
    h->cmdOK->click();
    orvelt::test::whenModalShown<frmZ3950Database>([](frmZ3950Database *db) {
      db->txtName->setText("n1");
      db->txtAddr->setText("hn");
      db->cmdOK->click();
    });
  });
  QTest::mouseClick(d->cmdNew, Qt::LeftButton);
  ASSERT_EQ(cond->trvAddress->topLevelItemCount(), 2);
  // N takes index 1, where B stood when e1 was chosen, and must not inherit the choice.
  EXPECT_EQ(Tree::intNodeImage(cond->trvAddress->databaseNode(1, 0)), Tree::ImageDbOff);
  cond->cmdSearch_Click();
  // On failure the messages the window showed are printed, since they tell why it refused.
  EXPECT_TRUE(g_blnDlgOK) << asked().join('|').toStdString();
  ASSERT_EQ(g_typSearchSet.value(0).arrZ39Target.size(), 1);
  EXPECT_EQ(g_typSearchSet[0].arrZ39Target[0].strTargetName, "B/e1");
}

TEST_F(SitesPage, ADoubleClickedFavouriteClosesTheDialogForTheCommonSearch) {
  openWith(kTwoSites, "f1=$$$\r\nf2=###\r\n");
  d->lstFavorite->setCurrentRow(1);
  // The signal is emitted directly, so the test does not depend on where the row is drawn.
  emit d->lstFavorite->itemDoubleClicked(d->lstFavorite->item(1));
  EXPECT_FALSE(d->isVisible());
  // Counted from one: the favourite in row 1 gives 2.
  EXPECT_EQ(d->searchToOpen(), 2);
  // The settings were emptied in SetUp and this key is still absent, so the dialog closed without
  // saving its options.
  EXPECT_FALSE(fileText("CALIS_delay").has_value());
}

}  // namespace
