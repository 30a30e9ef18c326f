// The Z39.50 site and database dialogs and the linked-search conditions,
// driven offscreen by keys and clicks. Set ORVELT_SCREENSHOT to a folder
// to keep pictures of the windows (under Xvfb, QT_QPA_PLATFORM=xcb).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include "common/environment.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/z39targettree.h"
#include "common/windowglobals.h"
#include "platform/secretstore.h"
#include "platform/settings.h"
#include "recordwindow/uploadmenu.h"
#include "remote/core/z39config.h"
#include "remote/frmz3950host.h"
#include "remote/frmz39autocond.h"
#include "remote/open.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using orvelt::test::ScriptedPrompter;
using Tree = orvelt::ui::Z39TargetTree;

namespace {

// Returns before anything is drawn when the variable is unset, so ordinary runs cost nothing.
// mkpath makes the folder if it is not there, and the result of save is ignored, so a picture that
// cannot be written does not fail a test.
void shoot(QWidget *w, const char *name) {
  const QByteArray dir = qgetenv("ORVELT_SCREENSHOT");
  if (dir.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  w->grab().save(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(name) + ".png");
}

// The address is host and port joined by a slash. User "u" and password "p" are fixed and come
// back in the target address a search builds, such as hb10/210/b10/u/p/@. Upload type "N" with no
// control field is a database that takes no uploads.
typZ39Db db(const QString &name, const QString &address = "h/210") {
  return typZ39Db{name, address, "u", "p", false, "N", ""};
}

// Gives a test two known sites in the global tables the dialogs read and write: S0 with a0 and a1,
// S1 with b0 to b11. Since those tables and the settings outlive a test, SetUp rebuilds them
// instead of trusting what the last one left.
class Z39Windows : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no dialog runs on an environment
    // that was not read.
    ASSERT_EQ(intReadEnvironment(), 0);
    QFile::remove(orvelt::z39::strFavorFile());
    QFile::remove(orvelt::z39::strHostsFile());
    g_typZ39Host.clear();
    typZ39Host a;
    a.strHostName = "S0";
    a.arrDb << db("a0") << db("a1");
    typZ39Host b;
    b.strHostName = "S1";
    // Twelve databases give indexes of two digits, 10 and 11, which the tree and search tests pick
    // on purpose. The hosts differ (hb0 to hb11), so an address shows which database was taken.
    for (int d = 0; d < 12; ++d) b.arrDb << db(QStringLiteral("b%1").arg(d), QStringLiteral("hb%1/210").arg(d));
    g_typZ39Host << a << b;
    // The last index, not the count: 1 for S0 and 11 for S1.
    for (auto &h : g_typZ39Host) h.intDbLast = short(h.arrDb.size() - 1);
    g_typZ39Attr.clear();
    for (const char *n : {"题名", "责任者", "ISBN", "ISSN", "主题词", "分类号"})
      g_typZ39Attr << typZ39Attr{u8(n), "4", "02"};
    g_intZ39AttrCount = short(g_typZ39Attr.size());
    // One entry, index 0, which the search window fills and the tests read back.
    g_typSearchSet = QVector<typSearchSet>(1);
    // Form_Load restores the choice saved under this name, so one left over would tick boxes the
    // tests expect to be clear.
    orvelt::userSettings()->remove("frmZ39AutoCond");
    orvelt::settings().set("BM_Z3950_Upload0", QString());
    orvelt::settings().set("BM_Z3950_Upload1", QString());
    ScriptedPrompter::instance().clear();
  }
  // Hands over the messages since the last call and empties the list. Calling it twice for the
  // same message gives nothing the second time, so keep the result when it is checked more than
  // once.
  QStringList asked() {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    ScriptedPrompter::instance().clear();
    return out;
  }
  // Latin text by keys, Chinese as an input method commits it.
  static void retype(QLineEdit *e, const QString &text) {
    e->setFocus();
    // Selecting and then deleting clears the box through a key event, as a user would, even when
    // the new text is empty.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    for (const QChar c : text) {
      if (c.unicode() < 128) {
        QTest::keyClicks(e, QString(c));
      } else {
        QInputMethodEvent ev;
        ev.setCommitString(QString(c));
        QApplication::sendEvent(e, &ev);
      }
    }
  }
  // As a member it is built before SetUp runs and goes after TearDown, so it spans the whole test.
  orvelt::test::TempHome home;
};

TEST_F(Z39Windows, TheSiteDialogEditsTheNameAndRefusesReservedCharacters) {
  frmZ3950Host d;
  // The index goes in before show(); the box then opens with that site's name.
  d.m_iHost = 1;
  d.show();
  shoot(&d, "frmZ3950Host");
  EXPECT_EQ(d.txtName->text(), "S1");
  EXPECT_FALSE(d.cmdOK->isEnabled());
  retype(d.txtName, "  ");
  EXPECT_FALSE(d.cmdOK->isEnabled());
  // Saved choices read like "S1/b10," and favourites like "F1=###,S1/b2", so these characters in a
  // name would clash with the separators. The bracket is tried at the start of the name.
  for (const QString bad : {"a/b", "a,b", "a=b", "a@b", "[ab"}) {
    SCOPED_TRACE(bad.toStdString());
    retype(d.txtName, bad);
    ASSERT_TRUE(d.cmdOK->isEnabled());
    QTest::keyClick(d.txtName, Qt::Key_Return);
    const QStringList msgs = asked();
    ASSERT_EQ(msgs.size(), 1);
    // The reserved character is the second one, "/" in "a/b", except in "[ab", where it is the
    // first.
    EXPECT_TRUE(msgs[0].contains(bad == "[ab" ? "[" : bad.mid(1, 1)));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(g_typZ39Host[1].strHostName, "S1");
  }
  retype(d.txtName, u8(" 国家图书馆 "));
  QTest::mouseClick(d.cmdOK, Qt::LeftButton);
  EXPECT_TRUE(g_blnDlgOK);
  // The name is stored with its outer spaces; nothing is trimmed.
  EXPECT_EQ(g_typZ39Host[1].strHostName, u8(" 国家图书馆 "));
  EXPECT_FALSE(d.isVisible());
}

TEST_F(Z39Windows, TheSiteDialogOpensModallyAndCancelLeavesTheEntry) {
  // Set up before the call below, because a modal dialog holds the caller until it is closed.
  orvelt::test::whenModalShown<frmZ3950Host>([](frmZ3950Host *d) {
    QTest::keyClicks(d->txtName, "x");
    QTest::mouseClick(d->cmdExit, Qt::LeftButton);
  });
  EXPECT_FALSE(orvelt::remote::blnShowZ3950Host(0, nullptr));
  EXPECT_EQ(g_typZ39Host[0].strHostName, "S0");
}

TEST_F(Z39Windows, ANewDatabaseOpensWithItsDefaultsAndTheOkRule) {
  // An empty entry appended after a0 and a1, hence index 2 below.
  g_typZ39Host[0].arrDb << typZ39Db{};
  frmZ3950Database d;
  d.m_iHost = 0;
  d.m_iDatabase = 2;
  d.show();
  shoot(&d, "frmZ3950Database");
  EXPECT_EQ(d.txtPort->text(), "210");
  EXPECT_EQ(d.cboMarcType->currentText(), u8("N-不能上载"));
  EXPECT_FALSE(d.txtCtlNo->isEnabled());
  EXPECT_FALSE(d.chkDefault->isEnabled());
  EXPECT_FALSE(d.cmdOK->isEnabled());
  EXPECT_EQ(d.txtPassword->echoMode(), QLineEdit::Password);
  QTest::keyClicks(d.txtName, "UCS01");
  // A name alone is not enough; OK needs the address too.
  EXPECT_FALSE(d.cmdOK->isEnabled());
  QTest::keyClicks(d.txtAddr, " 10.0.0.1 ");
  EXPECT_TRUE(d.cmdOK->isEnabled());
  d.cboMarcType->setFocus();
  // Two Down keys move the list from index 0, no upload, to index 2, saved as "C" below.
  QTest::keyClick(d.cboMarcType, Qt::Key_Down);
  QTest::keyClick(d.cboMarcType, Qt::Key_Down);
  d.cboMarcType_Click();
  EXPECT_EQ(d.cboMarcType->currentIndex(), 2);
  EXPECT_TRUE(d.txtCtlNo->isEnabled());
  // A type that uploads needs a control field, so OK goes off again until one is typed.
  EXPECT_FALSE(d.cmdOK->isEnabled());
  QTest::keyClicks(d.txtCtlNo, "0011");
  // The box holds three characters, so the fourth key is dropped.
  EXPECT_EQ(d.txtCtlNo->text(), "001");
  EXPECT_TRUE(d.cmdOK->isEnabled());
  QTest::keyClicks(d.txtPassword, "secret");
  QTest::mouseClick(d.cmdOK, Qt::LeftButton);
  ASSERT_TRUE(g_blnDlgOK);
  const typZ39Db &got = g_typZ39Host[0].arrDb[2];
  // Address and port are joined by a slash into one string, with the typed spaces kept.
  EXPECT_EQ(got.strAddress, " 10.0.0.1 /210");
  EXPECT_EQ(got.strUploadType, "C");
  EXPECT_EQ(got.strCtlField, "001");
  EXPECT_EQ(got.strPassword, "secret");
  EXPECT_EQ(orvelt::recordwindow::strDefaultUploadTarget(0), "");
}

TEST_F(Z39Windows, EachReservedCharacterIsRefusedInEachDatabaseField) {
  frmZ3950Database d;
  d.m_iHost = 0;
  d.m_iDatabase = 0;
  d.show();
  // Type 1 opens the control field box, which is then filled so that OK can be pressed for the
  // other fields.
  d.cboMarcType->setCurrentIndex(1);
  d.cboMarcType_Click();
  QTest::keyClicks(d.txtCtlNo, "001");
  struct Field {
    const char *caption;
    QLineEdit *box;
  };
  const Field fields[] = {{"数据库名", d.txtName},   {"域名或IP地址", d.txtAddr},
                          {"端口号", d.txtPort},     {"用户名", d.txtUserName},
                          {"口令", d.txtPassword},   {"控制号字段", d.txtCtlNo}};
  for (const Field &f : fields) {
    for (const QString c : {"/", ",", "=", "@"}) {
      SCOPED_TRACE(std::string(f.caption) + " " + c.toStdString());
      const QString before = f.box->text();
      // The control field takes three characters at most, but "0/" and "x/" both fit, and the
      // reserved character comes second in either.
      retype(f.box, f.box == d.txtCtlNo ? "0" + c : "x" + c);
      QTest::mouseClick(d.cmdOK, Qt::LeftButton);
      // Comparing whole lists also proves that one message came, not several.
      EXPECT_EQ(asked(), QStringList{u8(f.caption) + u8("中不能含有字符“") + c + u8("”。")});
      EXPECT_FALSE(g_blnDlgOK);
      EXPECT_TRUE(d.isVisible());
      // Put back before the next round, or the next message could name this field instead.
      retype(f.box, before);
    }
  }
  retype(d.txtName, "[x");
  QTest::mouseClick(d.cmdOK, Qt::LeftButton);
  EXPECT_EQ(asked(), QStringList{u8("数据库名不能以字符“[”开头。")});
  // After 25 refusals, four characters in six fields and the bracket, the entry is untouched.
  EXPECT_EQ(g_typZ39Host[0].arrDb[0].strDbName, "a0");
}

TEST_F(Z39Windows, DefaultUploadTargetsAreReplacedNeverCleared) {
  typZ39Db &a1 = g_typZ39Host[0].arrDb[1];
  a1.strUploadType = "U";
  a1.strCtlField = "001";
  const QString old = orvelt::z39::strUploadComposition(a1);
  orvelt::settings().setAndSave("BM_Z3950_Upload1", old);
  {
    frmZ3950Database d;
    d.m_iHost = 0;
    d.m_iDatabase = 1;
    d.show();
    // The box opens ticked because the stored default equals this database's composition.
    EXPECT_TRUE(d.chkDefault->isChecked());
    d.cboMarcType->setCurrentIndex(2);
    d.cboMarcType_Click();
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    ASSERT_TRUE(g_blnDlgOK);
  }
  // Slot 0 was empty and is filled on saving with type 2. The text equals the old one, so the
  // composition does not depend on the upload type, and slot 1 keeps its value.
  EXPECT_EQ(orvelt::recordwindow::strDefaultUploadTarget(0), old);
  EXPECT_EQ(orvelt::recordwindow::strDefaultUploadTarget(1), old);
  {
    frmZ3950Database d;
    d.m_iHost = 0;
    d.m_iDatabase = 1;
    d.show();
    retype(d.txtPassword, "new");
    // Unticking and saving does not clear slot 0, which still holds the composition with the old
    // password.
    QTest::keyClick(d.chkDefault, Qt::Key_Space);
    ASSERT_FALSE(d.chkDefault->isChecked());
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
  }
  EXPECT_EQ(orvelt::recordwindow::strDefaultUploadTarget(0), old);
  {
    frmZ3950Database d;
    d.m_iHost = 0;
    d.m_iDatabase = 1;
    d.show();
    // The password is now "new", so the composition no longer equals the stored default and the
    // box opens clear. Ticking it replaces the default.
    EXPECT_FALSE(d.chkDefault->isChecked());
    QTest::keyClick(d.chkDefault, Qt::Key_Space);
    ASSERT_TRUE(d.chkDefault->isChecked());
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    ASSERT_TRUE(g_blnDlgOK);
  }
  const QString fresh = orvelt::z39::strUploadComposition(g_typZ39Host[0].arrDb[1]);
  EXPECT_TRUE(fresh.contains("/new/"));
  EXPECT_EQ(orvelt::recordwindow::strDefaultUploadTarget(0), fresh);
  // The store holds it protected; a clear value written by hand still reads.
  const QString stored = orvelt::getSetting("Settings", "BM_Z3950_Upload0");
  EXPECT_TRUE(stored.startsWith(orvelt::kSecretPrefix));
  EXPECT_FALSE(stored.contains("new"));
  orvelt::saveSetting("Settings", "BM_Z3950_Upload0", "h/1/d/u/clearpw/001");
  EXPECT_EQ(orvelt::storedSettingValue("BM_Z3950_Upload0").toString(), "h/1/d/u/clearpw/001");
}

TEST_F(Z39Windows, TheFileChoiceAnswersReplaceOrAppend) {
  frmZ3950FileOpSel d;
  d.show();
  shoot(&d, "frmZ3950FileOpSel");
  EXPECT_EQ(d.windowTitle(), u8("文件操作选择"));
  QTest::mouseClick(d.cmdReplace, Qt::LeftButton);
  EXPECT_TRUE(d.m_blnFileReplace);
  // The same dialog is shown again, so Append must turn back the flag that Replace set.
  d.show();
  QTest::mouseClick(d.cmdAppend, Qt::LeftButton);
  EXPECT_FALSE(d.m_blnFileReplace);
}

// --- the tree ---------------------------------------------------------------

TEST_F(Z39Windows, TheTreeKeepsIndexesAndListsTheChoiceInTreeOrder) {
  Tree t;
  // Sites count as nodes too: 2 sites, 2 databases of S0 and 12 of S1 make 16.
  EXPECT_EQ(t.intFillTargetTree(), 2 + 2 + 12);
  t.show();
  QTreeWidgetItem *late = t.databaseNode(1, 10);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->text(0), "b10");
  EXPECT_EQ(Tree::intNodeHost(late), 1);
  EXPECT_EQ(Tree::intNodeDb(late), 10);
  // S1/b10 is chosen before S0/a1, yet the list below gives S0/a1 first: order follows the tree,
  // not the clicks.
  t.subToggle(late);
  t.subToggle(t.databaseNode(0, 1));
  t.subToggle(t.siteNode(0));  // a site node does nothing
  EXPECT_EQ(Tree::intNodeImage(t.siteNode(0)), Tree::ImageSite);
  EXPECT_TRUE(g_typZ39Host[1].arrDb[10].blnSelected);
  EXPECT_EQ(t.chosenNames(), (QStringList{"S0/a1", "S1/b10"}));
  ASSERT_EQ(t.chosenDatabases().size(), 2);
  EXPECT_EQ(t.chosenDatabases()[1].db, 10);
  t.subToggle(late);
  EXPECT_FALSE(g_typZ39Host[1].arrDb[10].blnSelected);
  // The space bar chooses the current database.
  t.setFocus();
  t.setCurrentItem(t.databaseNode(1, 11));
  QTest::keyClick(&t, Qt::Key_Space);
  EXPECT_EQ(t.chosenNames(), (QStringList{"S0/a1", "S1/b11"}));
  // The list replaces the choice, so a1 and b11 drop out. The leading "$$$" is passed over, and
  // the name that matches no database is returned.
  EXPECT_EQ(t.subApplyItems("$$$,S1/b3,S9/x,S0/a0"), QStringList{"S9/x"});
  EXPECT_EQ(t.chosenNames(), (QStringList{"S0/a0", "S1/b3"}));
  EXPECT_TRUE(t.siteNode(1)->isExpanded());
}

// --- frmZ39AutoCond ---------------------------------------------------------

class AutoCond : public Z39Windows {
 protected:
  // Deletes the window before the base fixture's temporary home goes.
  void TearDown() override { delete w; }
  // Replaces the window with a new one, so what it shows comes from settings and globals, not from
  // the old object; pointers into the old window are dead afterwards. Form_Load is called directly
  // and the window stays hidden until a test shows it.
  frmZ39AutoCond *load() {
    delete w;
    w = new frmZ39AutoCond;
    w->Form_Load();
    return w;
  }
  void tick(int attr) { w->lstStra->item(attr)->setCheckState(Qt::Checked); }
  // A real click needs a place on the screen, so show the window and expand the sites first: an
  // item under a collapsed site has no visible rectangle.
  void click(QTreeWidgetItem *item) {
    const QRect r = w->trvAddress->visualItemRect(item);
    QTest::mouseClick(w->trvAddress->viewport(), Qt::LeftButton, {}, r.center());
  }
  frmZ39AutoCond *w = nullptr;
};

TEST_F(AutoCond, TheFlagStringAndEntryZero) {
  load();
  EXPECT_EQ(w->lstStra->count(), 5);
  EXPECT_TRUE(w->chkSelf->isChecked());
  w->chkSelf->setChecked(false);
  w->chkMainLib->setChecked(true);
  tick(2);
  w->cmdSearch_Click();
  ASSERT_TRUE(g_blnDlgOK);
  // The tick at list index 2 puts a 1 in third place. chkSelf is off here and the last flag is 0;
  // the next test leaves it on and gets 1000001.
  EXPECT_EQ(g_strDlgResult, "0010000");
  EXPECT_TRUE(g_typSearchSet[0].blnMainLib);
  EXPECT_FALSE(g_typSearchSet[0].blnAsordLib);
  // A library search needs no Z39.50 target.
  EXPECT_EQ(g_typSearchSet[0].intZ39Count, 0);
  EXPECT_EQ(g_typSearchSet[0].strSetName, u8("通用立即检索"));
}

TEST_F(AutoCond, TheFirstDatabaseOfTheSecondSiteIsItem010) {
  load();
  w->show();
  w->trvAddress->expandAll();
  click(w->trvAddress->databaseNode(1, 0));
  tick(0);
  w->cmdSearch_Click();
  ASSERT_TRUE(g_blnDlgOK);
  // Site index 1 and database index 0, both counted from zero.
  EXPECT_EQ(g_typSearchSet[0].strSetItems, "010");
  ASSERT_EQ(g_typSearchSet[0].intZ39Count, 1);
  EXPECT_EQ(g_typSearchSet[0].arrZ39Target[0].strTargetName, "S1/b0");
  EXPECT_EQ(g_strDlgResult, "1000001");
  EXPECT_FALSE(w->isVisible());
}

TEST_F(AutoCond, TheEleventhDatabaseIsSearchedAndSavedByName) {
  load();
  w->show();
  w->trvAddress->expandAll();
  click(w->trvAddress->databaseNode(1, 10));
  tick(1);
  w->cmdSearch_Click();
  ASSERT_TRUE(g_blnDlgOK);
  ASSERT_EQ(g_typSearchSet[0].intZ39Count, 1);
  // Host and port, database, user and password, then the closing "@".
  EXPECT_EQ(g_typSearchSet[0].arrZ39Target[0].strTargetAddr, "hb10/210/b10/u/p/@");
  EXPECT_EQ(orvelt::getSetting("frmZ39AutoCond", "Z39Address"), "S1/b10,");

  // A new load finds both saved databases again and shows them.
  orvelt::saveSetting("frmZ39AutoCond", "Z39Address", "S0/a1,S1/b11,S1/gone,");
  load();
  EXPECT_EQ(w->trvAddress->chosenNames(), (QStringList{"S0/a1", "S1/b11"}));
  EXPECT_TRUE(w->trvAddress->siteNode(1)->isExpanded());
  EXPECT_EQ(w->lstStra->item(1)->checkState(), Qt::Checked);
}

TEST_F(AutoCond, AFavouriteReplacesTheChoiceAndSkipsWhatIsGone) {
  QFile f(orvelt::z39::strFavorFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("F1=###,S1/b2,S1/gone,S0/a0\r\n");
  f.close();
  load();
  w->show();
  ASSERT_EQ(w->lstFavorite->count(), 1);
  w->chkMainLib->setChecked(true);
  // Chosen beforehand to show that the favourite drops it.
  w->trvAddress->subToggle(w->trvAddress->databaseNode(0, 1));
  w->lstFavorite->setCurrentRow(0);
  w->lstFavorite_Click();
  // The favourite sets the library boxes as well as the databases: the one ticked above goes off
  // and the other comes on.
  EXPECT_FALSE(w->chkMainLib->isChecked());
  EXPECT_TRUE(w->chkAsordLib->isChecked());
  EXPECT_EQ(w->trvAddress->chosenNames(), (QStringList{"S0/a0", "S1/b2"}));
  EXPECT_FALSE(g_typZ39Host[0].arrDb[1].blnSelected);
}

TEST_F(AutoCond, NothingChosenWhileHiddenSaysSoAndReturnsNoResult) {
  load();
  tick(0);
  w->cmdSearch_Click();
  EXPECT_FALSE(g_blnDlgOK);
  EXPECT_EQ(asked(), QStringList{u8("请选择Z39.50站点")});
  // The library now stands in for the missing site, and with the condition unticked the second
  // message is reached.
  w->chkAsordLib->setChecked(true);
  w->lstStra->item(0)->setCheckState(Qt::Unchecked);
  w->cmdSearch_Click();
  EXPECT_FALSE(g_blnDlgOK);
  EXPECT_EQ(asked(), QStringList{u8("请选择查询条件")});
  // The search set is written even though the search was refused, so read it only when g_blnDlgOK
  // is true.
  EXPECT_TRUE(g_typSearchSet[0].blnAsordLib);
}

TEST_F(AutoCond, ClosingKeepsTheChoiceForTheNextStart) {
  load();
  w->show();
  shoot(w, "frmZ39AutoCond");
  w->chkWindow->setChecked(true);
  w->chkSelf->setChecked(false);
  tick(4);
  w->trvAddress->subToggle(w->trvAddress->databaseNode(0, 0));
  // Closing without a search saves the choice; the load that follows builds a new window from it.
  w->close();
  load();
  EXPECT_TRUE(w->blnTileNewWindow());
  EXPECT_FALSE(w->chkSelf->isChecked());
  EXPECT_EQ(w->lstStra->item(4)->checkState(), Qt::Checked);
  EXPECT_EQ(w->trvAddress->chosenNames(), QStringList{"S0/a0"});
}

TEST_F(AutoCond, TheOneWindowIsLoadedHiddenAndAnsweredWhileHidden) {
  orvelt::remote::loadZ39AutoCond();
  frmZ39AutoCond *one = orvelt::remote::z39AutoCond();
  EXPECT_EQ(one, orvelt::remote::z39AutoCond());
  EXPECT_FALSE(one->isVisible());
  one->chkMainLib->setChecked(true);
  one->lstStra->item(0)->setCheckState(Qt::Checked);
  one->cmdSearch_Click();
  EXPECT_TRUE(g_blnDlgOK);
  // The test deletes the shared window itself, as the fixture's TearDown knows only w.
  delete one;
}

}  // namespace
