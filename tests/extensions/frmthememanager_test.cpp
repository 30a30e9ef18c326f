// The theme manager driven by its buttons: the tree with the applied
// theme's mark, applying another theme to the open windows, removing a
// theme with its folder, and installing packages through a staging folder
// (bad packages refused with the themes folder left exactly as it was).
// With ORVELT_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) the
// pictures are saved there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QTest>

#include "addinfixtures.h"
#include "common/environment.h"
#include "common/ui/filedialog.h"
#include "common/ui/webopener.h"
#include "extensions/core/theme.h"
#include "extensions/frmthememanager.h"
#include "extensions/open.h"
#include "extensionstest.h"
#include "support/handzip.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

// The three leading parts of a theme folder's name. The tests add the rest, such as "a.spring".
const QString kPrefix = "qzui.orvelt.bm.";

// The fixture replaces the file dialog and the web opener with lambdas that record the call and
// answer at once. A test sets m_package and queues the prompter's answers first, then triggers a
// button and reads shown(), dialogs or opened.
class ThemeManager : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    ScriptedPrompter::instance().clear();
    orvelt::extensions::installWindowTracker();
    // Hands back whatever m_package holds at that moment, so a test chooses the file by setting
    // it. An empty m_package acts as a cancelled dialog.
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      dialogs << r.title + "|" + r.filter;
      return orvelt::ui::FileDialogAnswer{m_package, 1};
    });
    orvelt::ui::setWebOpener([this](const QUrl &u) {
      opened << u.toString();
      return true;
    });
  }
  void TearDown() override {
    // The window works on the global collection, so it goes before the collection does. Deleting a
    // null pointer does nothing, so a test that opened no window is fine.
    delete orvelt::extensions::openedThemeManager();
    g_objCurTheme.reset();
    g_objThemes.reset();
    g_strThemeId.clear();
    // Both lambdas hold this fixture's address, so they must be taken out before it is destroyed.
    orvelt::ui::setFileDialogRunner(nullptr);
    orvelt::ui::setWebOpener(nullptr);
    ScriptedPrompter::instance().clear();
    g_arrPath.clear();
  }
  QString themes() const { return m_home.file("themes"); }
  // A theme whose body sets the caption of the window frmTarget.
  void theme(const QString &folder, const QString &header, const QString &caption = {}) {
    const QString body =
        caption.isEmpty() ? QString()
                          : "<Form id='frmTarget'><FormTheme><ApplyParam><Property><Name>Caption"
                            "</Name><Type>String</Type><Value>" +
                                caption + "</Value></Property></ApplyParam></FormTheme></Form>";
    writeDescription(themes() + "/" + kPrefix + folder, "<theme " + header + ">" + body + "</theme>",
                     "theme.xml");
  }
  // Only spring has an icon and a picture, so the other two show what the window does without
  // them. The letters a, b and c in the folder names go with the order the tests expect in the
  // tree.
  void threeThemes() {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    // QImage::save does not create folders, and theme() only writes this one further down.
    QDir().mkpath(themes() + "/" + kPrefix + "a.spring");
    ASSERT_TRUE(img.save(themes() + "/" + kPrefix + "a.spring/icon.png"));
    img = QImage(240, 160, QImage::Format_RGB32);
    img.fill(QColor(180, 230, 180));
    ASSERT_TRUE(img.save(themes() + "/" + kPrefix + "a.spring/pic.png"));
    theme("a.spring", u8("id='spring' name='春天' version='1.0' description='嫩绿的界面' "
                         "icon='icon.png' pic='pic.png'"),
          "spring");
    theme("b.autumn", u8("id='autumn' name='秋天' version='2.1' description='金黄'"), "autumn");
    theme("c.winter", u8("id='winter' name='冬天' version='0.3'"), "winter");
    load();
  }
  // Replaces the whole collection with a fresh scan of the disk. An open window keeps its old tree
  // until subLoadThemeTree() runs or an action refills it.
  void load() {
    g_objThemes = std::make_unique<cThemesCollection>();
    g_objThemes->Module = 1;
    g_objThemes->ConfigFile = "theme.xml";
    g_objThemes->LoadThemes(themes());
  }
  // The window belongs to the program's own bookkeeping and TearDown deletes it, so a test must
  // not.
  frmThemeManager *open() {
    orvelt::extensions::openThemeManager(nullptr);
    frmThemeManager *w = orvelt::extensions::openedThemeManager();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return w;
  }
  QStringList shown() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked)
      out << a.request.title + "|" + a.request.text;
    return out;
  }
  // Gives "key:text:icon" for each item. The key starts with A for the applied theme and with K
  // for others, followed by the theme's id. The last part is the icon's name, "Default" for a
  // theme without an icon.
  static QStringList nodes(const frmThemeManager &w) {
    QStringList out;
    for (int i = 0; i < w.tvTree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem *n = w.tvTree->topLevelItem(i);
      out << n->data(0, Qt::UserRole).toString() + ":" + n->text(0) + ":" +
                 n->data(0, Qt::UserRole + 1).toString();
    }
    return out;
  }
  // One digit for each button in the order of the list, so "1010" means that Install and Upgrade
  // are on while UnInstall and Apply are off.
  static QString buttons(const frmThemeManager &w) {
    QString s;
    for (const char *k : {"Install", "UnInstall", "Upgrade", "Apply"})
      s += w.button(k)->isEnabled() ? "1" : "0";
    return s;
  }
  // Setting the current item updates the details and the buttons as a choice by the user would.
  // The ASSERT leaves only this helper, not the calling test.
  static void select(frmThemeManager &w, const QString &key) {
    ASSERT_TRUE(w.node(key)) << key.toStdString();
    w.tvTree->setCurrentItem(w.node(key));
  }
  void shoot(QWidget *w, const QString &name) {
    const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      EXPECT_TRUE(w->grab().save(dir + "/" + name));
    }
  }
  // Writes the zip and points m_package at it, so the next Install picks it up. It lies outside
  // the themes folder and doesn't disturb a comparison of that folder.
  QString package(const QList<ZipItem> &items) {
    m_package = m_home.file("pkg.htz");
    makeZip(m_package, items);
    return m_package;
  }

  TempHome m_home;
  QString m_package;
  QStringList dialogs, opened;
};

}  // namespace

TEST_F(ThemeManager, TheAppliedMarkMovesOnApplyAndTheWindowsChange) {
  threeThemes();
  g_strThemeId = "spring";
  g_objCurTheme = g_objThemes->Item("spring");
  QWidget target;
  // The themes made by theme() address a window by this object name, so it must match the id of
  // their Form element.
  target.setObjectName("frmTarget");
  target.setWindowTitle("designed");
  target.show();
  frmThemeManager *w = open();
  EXPECT_EQ(w->windowTitle(), u8("主题管理器"));
  EXPECT_LE(w->width(), 800);
  EXPECT_LE(w->height(), 600);
  EXPECT_EQ(nodes(*w), (QStringList{u8("Aspring:春天(当前应用主题):Kspring"),
                                    u8("Kautumn:秋天:Default"), u8("Kwinter:冬天:Default")}));
  EXPECT_EQ(w->tvTree->currentItem(), w->tvTree->topLevelItem(0));
  EXPECT_EQ(w->lblVersion->text(), "1.0");
  EXPECT_EQ(w->lblDesc->text(), u8("嫩绿的界面"));
  EXPECT_FALSE(w->imgShow->pixmap().isNull());
  EXPECT_EQ(buttons(*w), "1010");  // the applied theme: neither removed nor applied again
  shoot(w, "theme-manager.png");

  select(*w, "Kautumn");
  EXPECT_EQ(w->lblVersion->text(), "2.1");
  EXPECT_TRUE(w->imgShow->pixmap().isNull());
  // Not applied and not the last one left, so the theme can be both removed and applied.
  EXPECT_EQ(buttons(*w), "1111");
  w->button("Apply")->trigger();
  EXPECT_EQ(g_strThemeId, "autumn");
  EXPECT_EQ(g_objCurTheme, g_objThemes->Item("autumn"));
  EXPECT_EQ(target.windowTitle(), "autumn");
  // Applying refills the tree: spring's key goes from A to K and autumn's from K to A, while the
  // order stays. Item pointers taken before are stale, so the items are looked up anew.
  EXPECT_EQ(nodes(*w), (QStringList{u8("Kspring:春天:Kspring"),
                                    u8("Aautumn:秋天(当前应用主题):Default"),
                                    u8("Kwinter:冬天:Default")}));
  // After the refill the first item is selected, although the applied theme is now the second.
  EXPECT_EQ(w->tvTree->currentItem(), w->tvTree->topLevelItem(0));
  EXPECT_TRUE(shown().isEmpty());

  // A theme gone from the collection since the tree was filled: the first
  // one is applied instead.
  select(*w, "Kwinter");
  // Takes winter out of the collection only. The tree still shows it, so Apply runs with an id
  // that can't be found.
  g_objThemes->Themes().Remove("winter");
  w->button("Apply")->trigger();
  EXPECT_EQ(shown(), QStringList{u8("提示|选定主题应用失败！")});
  EXPECT_EQ(g_strThemeId, "spring");
  EXPECT_EQ(target.windowTitle(), "spring");
  // The fallback also refills the tree, so the missing theme disappears from it.
  EXPECT_EQ(w->tvTree->topLevelItemCount(), 2);

  // The link opens the maker's site.
  QTest::mouseClick(w->lblGetOther, Qt::LeftButton);
  EXPECT_EQ(opened.size(), 1);
}

// Two rules guard removal: the applied theme stays, and so does the only one. They are tested
// apart, first with a single theme that is not applied, then with two of which one is.
TEST_F(ThemeManager, RemovingNeverTakesTheAppliedOrTheLastTheme) {
  theme("a.only", "id='only' name='only'");
  load();
  g_strThemeId = "other";
  frmThemeManager *w = open();
  // The applied id matches no theme here, so Apply is on, and UnInstall is off only because no
  // other theme is left.
  EXPECT_EQ(buttons(*w), "1011");
  theme("b.two", "id='two' name='two'");
  load();
  g_strThemeId = "only";
  // load() has changed the collection behind the window's back, so the tree has to be refilled by
  // hand.
  w->subLoadThemeTree();
  EXPECT_EQ(buttons(*w), "1010");
  // Called directly, because a disabled button can't be triggered. The method must refuse by
  // itself and not rely on the button's state.
  w->subUninstallTheme();
  EXPECT_EQ(shown(), QStringList{u8("提示|不能卸载当前应用主题！")});
  EXPECT_TRUE(QFileInfo::exists(themes() + "/" + kPrefix + "a.only/theme.xml"));

  // The other one goes, with its folder, once the question is answered OK.
  ScriptedPrompter::instance().clear();
  select(*w, "Ktwo");
  // The answer must be queued before the trigger, since the question is asked and answered inside
  // it.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w->button("UnInstall")->trigger();
  EXPECT_TRUE(QFileInfo::exists(themes() + "/" + kPrefix + "b.two"));
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->button("UnInstall")->trigger();
  // Both attempts ask the same question. Only the answer decides whether the folder goes.
  EXPECT_EQ(shown(), (QStringList{u8("卸载 two|您确定要卸载界面主题 two 吗？"),
                                  u8("卸载 two|您确定要卸载界面主题 two 吗？")}));
  EXPECT_FALSE(QFileInfo::exists(themes() + "/" + kPrefix + "b.two"));
  EXPECT_TRUE(QFileInfo::exists(themes() + "/" + kPrefix + "a.only"));
  EXPECT_EQ(nodes(*w), QStringList{u8("Aonly:only(当前应用主题):Default")});
  EXPECT_FALSE(g_objThemes->Item("two"));
}

// One package with a good theme and three that can't be installed: the good one goes in, and the
// others are passed over without touching what is there. The package's own THEME.XML in capitals
// is accepted as a description.
TEST_F(ThemeManager, PackagesInstallThroughStagingAndKeepInstalledThemes) {
  threeThemes();
  g_strThemeId = "spring";
  frmThemeManager *w = open();
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray png;
  {
    // The inner scope ends the buffer before png is used for the package.
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
  }
  const auto before = folderState(themes());
  package({{kPrefix + "n.summer/THEME.XML", u8("<t id='summer' name='夏天' icon='i.png'/>").toUtf8()},
           {kPrefix + "n.summer/i.png", png},
           {kPrefix + "n.empty/theme.xml", "<t id='' name='no id'/>"},
           {kPrefix + "n.dup/theme.xml", "<t id='AUTUMN' name='冒名'/>"},
           {kPrefix + "b.autumn/theme.xml", "<t id='fresh' name='同名目录'/>"},
           {kPrefix + "b.autumn/x.txt", "x"}});
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->button("Install")->trigger();
  EXPECT_EQ(dialogs, QStringList{u8("选择要安装的界面主题|主题文件 (*.htz)|*.htz|所有文件(*.*)|*.*")});
  const QStringList messages = shown();
  // The question and two refusals. AUTUMN clashes with the installed id autumn despite the
  // capitals, and "fresh" has a new id but an existing folder. The theme with an empty id is
  // skipped without a message.
  ASSERT_EQ(messages.size(), 3);
  EXPECT_EQ(messages[0], u8("确定|是否确定从 ") + m_package + u8(" 中安装界面主题？"));
  EXPECT_EQ(messages[1], u8("错误提示|已经安装了标识为AUTUMN的界面主题，未安装冒名。"));
  EXPECT_EQ(messages[2], u8("错误提示|界面主题目录") + kPrefix +
                             u8("b.autumn已经存在，未安装此界面主题。"));
  auto after = folderState(themes());
  for (const QString &k : after.keys())
    if (k.startsWith(kPrefix + "n.summer")) after.remove(k);
  // With the new theme's entries taken out, the folder must equal its earlier state, so the
  // package's x.txt did not slip into the existing b.autumn.
  EXPECT_EQ(after, before);
  // The description is expected under its lower-case name, the one that ConfigFile gives to the
  // start-up scan.
  EXPECT_TRUE(QFileInfo::exists(themes() + "/" + kPrefix + "n.summer/theme.xml"));
  EXPECT_EQ(g_objThemes->Item("autumn")->Name, u8("秋天"));
  ASSERT_TRUE(g_objThemes->Item("summer"));
  EXPECT_EQ(nodes(*w).size(), 4);
  EXPECT_EQ(nodes(*w).last(), u8("Ksummer:夏天:Ksummer"));
  // The new theme is selected after the install, unlike after Apply, where the first item is.
  EXPECT_EQ(w->tvTree->currentItem(), w->node("Ksummer"));
  EXPECT_FALSE(w->picProcess->isVisible());
  // The start-up scan finds it again.
  load();
  EXPECT_TRUE(g_objThemes->Item("summer"));
}

// One bad entry refuses the whole package: most cases also carry a valid ok/theme.xml, and not
// even that is installed. Each message names the package and ends with the reason, which tells the
// cases apart.
TEST_F(ThemeManager, BadPackagesAreRefusedWithTheirReasonAndChangeNothing) {
  threeThemes();
  frmThemeManager *w = open();
  const QByteArray good = "<t id='x1' name='x'/>";
  const QString invalid = u8("错误提示|界面主题文件无效！\n");
  struct Case {
    const char *what;
    QList<ZipItem> items;
    QByteArray raw;  // written as it stands when there are no items
    QString reason;  // what the message ends with
  };
  // In the last case two entries hold one byte each but declare 1 << 30. Together they declare
  // 2147483648, exactly the limit, and the 21 bytes of the description push the total to
  // 2147483669. The refusal must therefore come from the declared sizes, before anything is
  // unpacked.
  const QList<Case> cases = {
      {"parent", {{"ok/theme.xml", good}, {"../x", "evil"}}, {}, u8("../x：路径超出目标文件夹")},
      {"absolute", {{"ok/theme.xml", good}, {"/x", "evil"}}, {}, u8("/x：路径超出目标文件夹")},
      {"drive", {{"ok/theme.xml", good}, {"C:/x", "evil"}}, {}, u8("C:/x：路径超出目标文件夹")},
      {"backslashes", {{"ok/theme.xml", good}, {"a\\..\\..\\x", "evil"}}, {},
       u8("a\\..\\..\\x：路径超出目标文件夹")},
      {"link", {{"ok/theme.xml", good}, {"ok/l", "../../b/theme.xml", true}}, {}, u8("ok/l：链接")},
      {"description at the root", {{"theme.xml", good}, {"ok/theme.xml", good}}, {},
       u8("theme.xml：描述文件只能在包的第一级文件夹中")},
      {"description too deep", {{"ok/deeper/theme.xml", good}}, {},
       u8("ok/deeper/theme.xml：描述文件只能在包的第一级文件夹中")},
      {"no description", {{"ok/addin.xml", good}}, {}, u8("包中没有theme.xml")},
      {"not a zip", {}, "this is no package", u8("不是可以读取的zip文件：Not a zip archive")},
      {"empty file", {}, QByteArray("", 0), u8("不是可以读取的zip文件：Not a zip archive")},
      {"declared total", {},
       handZip({storedEntry("ok/theme.xml", good), lyingEntry("ok/a", "x", 1 << 30),
                lyingEntry("ok/b", "x", 1 << 30)}),
       u8("解压后共2147483669字节，超过上限2147483648字节")},
  };
  const auto before = folderState(themes());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompter::instance().clear();
    if (c.items.isEmpty()) {
      m_package = m_home.file("pkg.htz");
      QFile f(m_package);
      // Truncate is needed because the package of the case before has the same name and may be
      // longer.
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.raw);
    } else {
      package(c.items);
    }
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w->button("Install")->trigger();
    // The first prompt is the question whether to install, so the comparison starts at the second.
    EXPECT_EQ(shown().mid(1), QStringList{invalid + m_package + u8("：") + c.reason});
    EXPECT_EQ(folderState(themes()), before);
    EXPECT_EQ(w->tvTree->topLevelItemCount(), 3);
    EXPECT_EQ(g_objThemes->Themes().Count(), 3);
  }
  // Cancelling the dialog or the question does nothing at all.
  m_package.clear();
  // With m_package empty the dialog counts as cancelled, and not even the question is asked. After
  // that a good package is offered and the question itself is declined.
  ScriptedPrompter::instance().clear();
  w->button("Install")->trigger();
  EXPECT_TRUE(shown().isEmpty());
  package({{"z/theme.xml", good}});
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w->button("Install")->trigger();
  EXPECT_EQ(folderState(themes()), before);
}
