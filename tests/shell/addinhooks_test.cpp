// The main window with add-ins of the program folder: menu items placed
// where their descriptions say, start shortcuts run, unhandled menu and
// tool-bar keys dispatched to every matching item, and add-ins marked for
// removal unregistered and deleted at exit.

#include <gtest/gtest.h>

#include <QAction>

#include "common/environment.h"
#include "extensions/addinfixtures.h"
#include "extensions/core/addins.h"
#include "extensions/core/registry.h"
#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

class AddinHooks : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    orvelt::userSettings()->clear();
    orvelt::test::resetShellServices();
    QFile::remove(strRegistryFile());
    ScriptedPrompter::instance().clear();
    clearCalls();
  }
  void TearDown() override {
    orvelt::test::resetShellServices();
    QFile::remove(strRegistryFile());
    ScriptedPrompter::instance().clear();
    clearCalls();
    g_arrPath.clear();
  }
  QString addins() const { return m_home.file("addins"); }
  // An add-in of the recorder with the body given.
  void recorderAddin(const QString &folder, const QString &id, const QString &body) {
    copyRecorder(addins() + "/" + folder);
    writeDescription(addins() + "/" + folder,
                     "<addin id='" + id + "' name='" + id +
                         "'><Runtime><Import assembly='rec.so' class='Rec.Recorder'/></Runtime>" +
                         body + "</addin>");
  }
  static void closeQuietly(frmMain &w) {
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w.close();
  }
  static QStringList keys(const orvelt::ui::KeyedMenuBand *band) {
    QStringList out;
    for (const auto *it : band->items()) out << it->key();
    return out;
  }

  TempHome m_home;
};

}  // namespace

TEST_F(AddinHooks, NoAddinsFolderAddsNothingAndUnknownKeysDoNothing) {
  frmMain w;
  w.pInitialize();
  ASSERT_TRUE(g_objAddins);
  EXPECT_TRUE(g_objAddins->Addins().empty());
  EXPECT_EQ(g_objAddins->Path, addins());
  w.cmdBar_ItemClick("mnuNoSuchKey");
  w.tbToolBar_ButtonClick("NoSuchButton");
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  closeQuietly(w);
  EXPECT_FALSE(g_objAddins);
}

TEST_F(AddinHooks, MenuItemsGoWhereTheDescriptionsSayAndKeysRunEveryMatch) {
  const QString menu = "%frmMain%\\%MainMenu%\\";
  recorderAddin("a", "first",
                "<Initialize><Process shortcut='[Interface(m1,init-a)]' class='Rec.Recorder'/>"
                "</Initialize>"
                "<Extension path='" + menu + "mnuSub'><MenuItem id='x1' label='L-x1'/></Extension>"
                "<Extension path='" + menu + "mnuTool'>"
                "<MenuItem ID='mnuSub' label='子菜单' menu='TRUE'/>"
                "<MenuItem id='a1' label='L-a1' InsertAfter='nope' insertbefore='mnuToolNews' "
                "class='Rec.Recorder' Shortcut='[Interface(m1,a)]'/>"
                "<MenuItem id='mnuFileExit' label='taken'/><MenuItem id='' label='none'/>"
                "</Extension>"
                "<Extension path='" + menu + "mnuSub'><MenuItem id='s1' label='L-s1'/></Extension>"
                "<Extension path='%frmMain%\\%MainMenu%'><MenuItem id='top' label='top'/></Extension>"
                "<Extension path='%frmMain%\\%Toolbar%\\Standard'>"
                "<CommandItem id='AddArrayX' class='Rec.Recorder' shortcut='[Interface(m1,tool)]'/>"
                "</Extension>");
  // An id taken already (its own copy of the recorder would be refused the
  // class the first registered, which is not what this is about).
  writeDescription(addins() + "/b", "<addin id='FIRST' name='FIRST'><Extension path='" + menu +
                                        "mnuTool'><MenuItem id='dup'/></Extension></addin>");
  writeDescription(addins() + "/c",
                   "<addin id='second'><Initialize>"
                   "<Process shortcut='[Interface(m1,init-c)]' class='Rec.Recorder'/></Initialize>"
                   "<Extension path='" + menu + "mnuTool'>"
                   "<menuitem id='A1' label='again' class='Rec.Recorder' "
                   "Shortcut='[Interface(m2,b,c)]'/></Extension></addin>");
  frmMain w;
  w.pInitialize();
  // The first folder of an id; the start shortcuts in list order.
  ASSERT_EQ(g_objAddins->Addins().size(), 2u);
  EXPECT_EQ(recorderCalls(), (QStringList{"m1(init-a)", "m1(init-c)"}));
  auto *bar = w.menuBarControl();
  EXPECT_FALSE(bar->item("x1"));   // its menu did not exist yet
  EXPECT_FALSE(bar->item("top"));  // no menu key in its path
  EXPECT_FALSE(bar->item("dup"));
  ASSERT_TRUE(bar->item("s1"));
  EXPECT_EQ(keys(bar->band("mnuSub")), QStringList{"s1"});
  const QStringList tools = keys(bar->band("mnuTool"));
  EXPECT_EQ(tools.indexOf("a1"), tools.indexOf("mnuToolNews") - 1);
  EXPECT_EQ(tools.count("a1"), 1);
  EXPECT_EQ(bar->item("a1")->caption(), "L-a1");
  EXPECT_EQ(bar->item("mnuFileExit")->caption(), QString::fromUtf8("退出(&X)"));
  EXPECT_TRUE(bar->item("mnuSub")->opensMenu());

  // One id in two add-ins: one item, a click runs both, in order.
  clearCalls();
  bar->item("a1")->action()->trigger();
  EXPECT_EQ(recorderCalls(), (QStringList{"m1(a)", "m2(b|c)"}));
  // A tool-bar key the window leaves alone reaches the command item.
  clearCalls();
  w.tbToolBar_ButtonClick("AddArrayX");
  EXPECT_EQ(recorderCalls(), QStringList{"m1(tool)"});
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  closeQuietly(w);
}

TEST_F(AddinHooks, MarkedAddinsAreUnregisteredAndDeletedAtExitEachOnce) {
  recorderAddin("one", "one", "");
  recorderAddin("two", "two", "");
  writeDescription(addins() + "/keep", "<addin id='keep'/>");
  {
    frmMain w;
    w.pInitialize();
    ASSERT_EQ(g_objAddins->Addins().size(), 3u);
    cRegistry reg;
    reg.setClassKey(HKEY_CLASSES_ROOT);
    reg.setSectionKey("Rec.Recorder");
    ASSERT_TRUE(reg.KeyExists());
    g_objAddins->Item("one")->Status = 2;
    g_objAddins->Item("two")->Status = 2;
    QPointer<QObject> object = g_objAddins->Item("one")->Assemblys()[0]->object();
    ASSERT_TRUE(object);
    closeQuietly(w);
    EXPECT_FALSE(object);  // released
    EXPECT_FALSE(reg.KeyExists());
  }
  EXPECT_FALSE(QFileInfo::exists(addins() + "/one"));
  EXPECT_FALSE(QFileInfo::exists(addins() + "/two"));
  EXPECT_TRUE(QFileInfo::exists(addins() + "/keep/addin.xml"));
  EXPECT_FALSE(g_objAddins);
}
