/*
 * Builds the main window from its menu and toolbar tables, drives it by command keys, real key
 * presses and window events, and reads back what it did. A typical test constructs frmMain, calls
 * pInitialize, sends a key through cmdBar_ItemClick or the keyboard, and looks at the route that
 * commandDispatched reports or at the question the prompter was asked. Questions and outside
 * effects go through replaceable services shared by the whole process, so the fixture resets them
 * around each test. Other globals have to be put back by the test that changes them. Closing an
 * initialised window asks a question, so closeQuietly scripts an OK first.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "shell/frmbmlogo.h"

#include "commandsupport.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "common/ui/webopener.h"
#include "platform/settings.h"
#include "printing/core/printqueue.h"
#include "remote/core/z39config.h"
#include "shell/frmmain.h"
#include "shell/menutables.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"

using namespace orvelt;
using namespace orvelt::shell;
using orvelt::test::ScriptedPrompter;

namespace {

// The resets run before and after the test, so that neither what an earlier suite left nor what
// this test installs leaks on. The sync writes the cleared settings out before a window reads
// them.
struct Fixture : ::testing::Test {
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
  }
};

using MainWindow = Fixture;

// The routes of the dispatched commands, in order.
struct Routes {
  // The connection holds this object's address and has no context object, so a Routes must not be
  // copied or moved and has to be alive whenever the window dispatches a command.
  explicit Routes(frmMain &w) {
    QObject::connect(&w, &frmMain::commandDispatched,
                     [this](const QString &, const QString &route) { list << route; });
  }
  QStringList list;
};

// Closes without asking again after the test.
void closeQuietly(frmMain &w) {
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w.close();
}

}  // namespace

TEST_F(MainWindow, MenuBarHoldsTheTableItemsBandsShortcutsAndChecks) {
  frmMain w;
  w.pInitialize();
  auto *bar = w.menuBarControl();
  int placed = 0;
  // The table decides what is right: each row must yield an item under its key with the same
  // caption, kind and shortcut. The checked state is compared only for the Check kind.
  for (const MenuDef &d : menuTable()) {
    const QString key = QString::fromLatin1(d.key);
    orvelt::ui::KeyedMenuItem *it = bar->item(key);
    ASSERT_TRUE(it) << d.key;
    EXPECT_EQ(it->caption(), QString::fromUtf8(d.caption)) << d.key;
    EXPECT_EQ(int(it->kind()), int(d.kind)) << d.key;
    EXPECT_EQ(it->action()->shortcut(),
              orvelt::ui::shortcutFromKeyCode(d.shortcutKey, d.shortcutMask))
        << d.key;
    if (d.kind == MenuKind::Check) {
      EXPECT_EQ(it->isChecked(), d.checked) << d.key;
    }
    const QString band = QString::fromUtf8(d.band);
    // A row without a band still has an item that its key finds, but the item sits in no popup
    // band and not in the menu bar's own band either.
    if (band.isEmpty()) {
      for (const QString &b : popupBandsInBuildOrder() + QStringList{kMenuBand}) {
        EXPECT_FALSE(bar->band(b)->items().contains(it)) << d.key;
      }
    } else {
      ++placed;
      EXPECT_TRUE(bar->band(band)->items().contains(it)) << d.key;
    }
  }
  // Exact counts catch a row added or lost: 136 rows with 133 placed leave three items without a
  // band. Changing the table means changing these numbers.
  EXPECT_EQ(menuTable().size(), 136u);
  EXPECT_EQ(placed, 133);
  EXPECT_EQ(popupBandsInBuildOrder().size(), 16);
  EXPECT_EQ(bar->menuBand()->items().size(), 11);
  EXPECT_EQ(bar->item("mnuMarcEditAuditSave")->action()->shortcut(), QKeySequence("Ctrl+A"));
  EXPECT_TRUE(bar->item("mnuMarcEditCrit")->action()->shortcut().isEmpty());
  EXPECT_EQ(bar->item("mnuFileExit")->tipText(), QString::fromUtf8("退出"));
  // Start-up state.
  for (const QString &k : menuItemsHiddenAtStart())
    EXPECT_FALSE(bar->item(k)->isVisible()) << k.toStdString();
  EXPECT_FALSE(bar->item("mnuMarcBrowse")->isEnabled());
  EXPECT_TRUE(bar->item("mnuFileCreateItem")->isVisible());
  EXPECT_FALSE(w.toolBarControl()->button("MarcPaste")->isEnabled());
  // Toolbar: 27 placed, three of them hidden; no saved sets hide the favourites.
  auto *tb = w.toolBarControl();
  EXPECT_EQ(tb->currentBand()->buttons().size(), 27);
  for (const char *k : {"Login", "CoCatalogLogin", "Help", "CommonSearch1", "CommonSearch3"})
    EXPECT_FALSE(tb->button(k)->isVisible()) << k;
  EXPECT_EQ(w.searchBlackWidth(), 297);
  EXPECT_EQ(tb->button("Undo")->toolTip(), QString::fromUtf8("撤消"));
  closeQuietly(w);
}

TEST_F(MainWindow, SavedSearchSetsFillTheFavouriteButtons) {
  const QVector<typSearchSet> savedSets = g_typSearchSet;
  // Slot 0 stays blank and the names start at 1, so i = 3 gives the name c, the one expected on
  // CommonSearch3.
  g_typSearchSet = QVector<typSearchSet>(6);
  for (int i = 1; i <= 5; ++i) g_typSearchSet[i].strSetName = QString(QChar(u'a' + i - 1));
  frmMain w;
  w.pInitialize();
  // The global is put back as soon as pInitialize has run; the buttons must keep the names they
  // were given.
  g_typSearchSet = savedSets;
  // The widths in this test fit 24 less for each favourite shown: 297 with none, 297 - 24 = 273
  // with one, and 297 - 72 = 225 for three buttons, though five sets were saved.
  EXPECT_EQ(w.searchBlackWidth(), 225);
  EXPECT_EQ(w.toolBarControl()->button("CommonSearch3")->toolTip(), "c");
  EXPECT_TRUE(w.toolBarControl()->button("CommonSearch3")->isVisible());
  // The options dialog's changes of the favourites reach the buttons.
  w.setSearchSetButtons({"x"});
  EXPECT_EQ(w.searchBlackWidth(), 273);
  EXPECT_EQ(w.toolBarControl()->button("CommonSearch1")->caption(), "x");
  EXPECT_TRUE(w.toolBarControl()->button("CommonSearch1")->isVisible());
  EXPECT_FALSE(w.toolBarControl()->button("CommonSearch2")->isVisible());
  w.setSearchSetButtons({});
  EXPECT_EQ(w.searchBlackWidth(), 297);
  EXPECT_FALSE(w.toolBarControl()->button("CommonSearch1")->isVisible());
  closeQuietly(w);
}

TEST_F(MainWindow, EveryKeyReachesItsHandler) {
  frmMain w;
  w.pInitialize();
  // The dialogs the commands open answer at once.
  cmdtest::Recorders recorders;
  recorders.install();
  Routes spy(w);
  int procedures = 0;
  for (const CommandDef &c : menuCommandTable()) {
    const QString key = QString::fromLatin1(c.key);
    // Both keys are left out before the counting, so the + 2 after the loop adds them back: 101
    // procedures counted here make the 103 expected.
    if (key == "mnuFileExit" || key == "mnuLogin") continue;
    if (c.route == CommandRoute::Procedure) {
      ++procedures;
      // indexOfMethod takes a full signature and gives -1 for an unknown one, so a procedure named
      // in the table must exist as a slot or invokable method without parameters. A misspelt name
      // is caught here with its key.
      EXPECT_GE(w.metaObject()->indexOfMethod(QByteArray(c.procedure) + "()"), 0) << c.key;
    }
    // The failed-upload list reads the database: its tests have one.
    if (key == "mnuInternetReUpload") continue;
    // The list is emptied before each click so that its size shows one dispatch for one key. The
    // route addin is where unknown keys go, so meeting it here would mean that a table key has no
    // handler.
    spy.list.clear();
    w.cmdBar_ItemClick(key);
    ASSERT_EQ(spy.list.size(), 1) << c.key;
    EXPECT_NE(spy.list[0], "addin") << c.key;
  }
  EXPECT_EQ(menuCommandTable().size(), 114u);
  EXPECT_EQ(procedures + 2, 103);
  // Keys are case-sensitive: a near miss goes to the add-ins.
  spy.list.clear();
  w.cmdBar_ItemClick("MNUFILEEXIT");
  w.tbToolBar_ButtonClick("quicksearchmarc");
  EXPECT_EQ(spy.list, (QStringList{"addin", "addin"}));
  // Without the book search nothing opens, and nothing is said.
  orvelt::test::resetShellServices();
  ScriptedPrompter::instance().clear();
  w.cmdBar_ItemClick("mnuFileMarcSearch");
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  closeQuietly(w);
}

TEST_F(MainWindow, ModuleSwitchStartsTheProgramWithTheWorkersCredentials) {
  const QString savedPassword = g_strWorkerPwd;
  g_strWorkerPwd = QStringLiteral("pw");
  QStringList started;
  QMap<QString, QString> environment;
  // Catches the start of a program: the command line and the extra environment are written to the
  // test's locals, nothing is run, and true reports success.
  struct Starter : SystemDesktop {
    QStringList &started;
    QMap<QString, QString> &environment;
    Starter(QStringList &s, QMap<QString, QString> &e) : started(s), environment(e) {}
    bool startProgram(const QString &program, const QStringList &args,
                      const QMap<QString, QString> &env) override {
      started << program + " " + args.join(' ');
      environment = env;
      return true;
    }
  };
  setDesktop(std::make_unique<Starter>(started, environment));
  frmMain w;
  w.pInitialize();
  const auto modules = moduleList();
  ASSERT_GE(modules.size(), 2u);
  Routes spy(w);
  // Entry 1 is another module and entry 0 is this program, so this click starts something and the
  // later one only finds the window.
  w.cmdBar_ItemClick(modules[1].key);
  ASSERT_EQ(started.size(), 1);
  // The password only in the child's environment.
  EXPECT_TRUE(started[0].endsWith(modules[1].program + " " + g_strWorkerNo + "/%C002%"));
  EXPECT_EQ(environment, (QMap<QString, QString>{{"ORVELT_C002", "pw"}}));
  g_strWorkerPwd = savedPassword;
  w.show();
  w.cmdBar_ItemClick(modules[0].key);  // this program: its own window is found
  EXPECT_EQ(spy.list.last(), "module-found");
  EXPECT_EQ(started.size(), 1);
  closeQuietly(w);
}

// A module whose program is not on this machine says so, naming the
// module and the program, through the real start.
TEST_F(MainWindow, AModuleThatIsNotInstalledSaysSo) {
  // The new directory is empty and becomes the sole entry of g_arrPath, so the module's program is
  // missing whatever is installed on the machine that runs the test.
  QTemporaryDir dir;
  const QVector<QString> paths = g_arrPath;
  g_arrPath = {dir.path() + QStringLiteral("/")};
  frmMain w;
  w.pInitialize();
  const auto modules = moduleList();
  ASSERT_GE(modules.size(), 2u);
  w.cmdBar_ItemClick(modules[1].key);
  g_arrPath = paths;
  const auto &asked = ScriptedPrompter::instance().asked;
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].request.text.contains(modules[1].name)) << asked[0].request.text.toStdString();
  EXPECT_TRUE(asked[0].request.text.contains(QDir::toNativeSeparators(dir.filePath(modules[1].program))))
      << asked[0].request.text.toStdString();
  closeQuietly(w);
}

// The web items whose address is not set say which setting gives it,
// instead of opening an empty or stand-in address; set, it opens.
TEST_F(MainWindow, WebItemsWithoutTheirAddressSayWhereItIsSet) {
  QStringList opened;
  orvelt::ui::setWebOpener([&](const QUrl &u) {
    opened << u.toString();
    return true;
  });
  frmMain w;
  w.pInitialize();
  const std::pair<const char *, const char *> items[] = {
      {"mnuOnlineWeb", "MakerAddress"},
      {"mnuBMNew", "MakerAddress"},
      {"mnuOnlineCloud", "CloudPortal"},
  };
  for (const auto &[key, setting] : items) {
    SCOPED_TRACE(key);
    ScriptedPrompter::instance().clear();
    w.cmdBar_ItemClick(QString::fromLatin1(key));
    const auto &asked = ScriptedPrompter::instance().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].request.text.contains(QString::fromUtf8("网址尚未设置")))
        << asked[0].request.text.toStdString();
    EXPECT_TRUE(asked[0].request.text.contains(QString::fromLatin1(setting)))
        << asked[0].request.text.toStdString();
  }
  EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
  // The setting is stored while the window is already open, so the click has to read it then and
  // not rely on a value from start-up.
  saveSetting(QStringLiteral("Site"), QStringLiteral("MakerAddress"),
              QStringLiteral("https://maker.test"));
  ScriptedPrompter::instance().clear();
  w.cmdBar_ItemClick(QStringLiteral("mnuOnlineWeb"));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://maker.test")});
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  // The opener refers to the local list opened, so it is taken out before the test returns.
  orvelt::ui::setWebOpener({});
  closeQuietly(w);
}

TEST_F(MainWindow, ClosingAsksAboutUnsavedQueuesThenConfirms) {
  auto &p = ScriptedPrompter::instance();
  bool &dirty = g_blnQueueDirty[0];
  g_blnQueueDirty = {true, false};
  frmMain w;
  w.pInitialize();
  w.show();
  p.answer(orvelt::AnswerCancel);
  // Cancel keeps the window open and the queue marked as unsaved, so the same window can be closed
  // again below.
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(dirty);
  ASSERT_EQ(p.asked.size(), 1);
  EXPECT_EQ(p.asked[0].request.text, QString::fromUtf8("打印队列数据尚未保存，是否确认退出？"));
  p.clear();
  p.answer(orvelt::AnswerOk);
  // The OK to the queue question also stands for the exit question, and it clears the unsaved
  // mark.
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(dirty);
  EXPECT_EQ(p.asked.size(), 1);  // no second question
}

// The exit question's default is to leave: Return on it closes.
TEST_F(MainWindow, TheExitQuestionDefaultsToLeaving) {
  // No answer is scripted here, so the closing rests on the prompter's own reply; the request
  // itself is then checked for its default.
  auto &p = ScriptedPrompter::instance();
  frmMain w;
  w.pInitialize();
  w.show();
  EXPECT_TRUE(w.close());
  ASSERT_EQ(p.asked.size(), 1);
  EXPECT_EQ(p.asked[0].request.text, strGetMsgText(QStringLiteral("QCM500")));
  EXPECT_EQ(p.asked[0].request.defaultAnswer, orvelt::AnswerOk);
}

// The items hidden from the menu keep their keys, each reaching its
// command once, and stay hidden.
TEST_F(MainWindow, HiddenItemsKeepTheirKeys) {
  frmMain w;
  w.pInitialize();
  w.show();
  w.activateWindow();
  // Qt delivers window shortcuts only in the active window, so keys sent before the activation
  // would be lost.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  Routes spy(w);
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char *route;
  };
  // Qt ignores the shortcut of an invisible action, so an empty route list would mean that hiding
  // the item had switched off its key as well.
  for (const Press &p : {Press{Qt::Key_P, Qt::ControlModifier, "mnuMarcEditProject_Click"},
                         Press{Qt::Key_E, Qt::ControlModifier, "mnuMarcEditEdit_Click"},
                         Press{Qt::Key_Escape, Qt::NoModifier, "mnuMarcEditExitEdit_Click"},
                         Press{Qt::Key_Home, Qt::ControlModifier, "mnuMarcEditHome_Click"}}) {
    spy.list.clear();
    QTest::keyClick(&w, p.key, p.mods);
    EXPECT_EQ(spy.list, QStringList{QString::fromLatin1(p.route)}) << p.route;
  }
  for (const QString &k : menuItemsHiddenAtStart())
    EXPECT_FALSE(w.menuBarControl()->item(k)->isVisible()) << k.toStdString();
  closeQuietly(w);
}

// Ctrl+F4 closes the active child window; the window menu lists the open
// child windows, the active one ticked, and a click activates its window.
TEST_F(MainWindow, CtrlF4ClosesTheChildAndTheWindowMenuListsThem) {
  frmMain w;
  w.pInitialize();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QMdiArea *area = w.mdiArea();
  // QPointer turns null when its window is deleted, which is how the closing of the second child
  // is proved below.
  QList<QPointer<QMdiSubWindow>> subs;
  for (const char *title : {"甲窗口", "乙窗口", "丙窗口"}) {
    auto *child = new QWidget;
    child->setWindowTitle(QString::fromUtf8(title));
    QMdiSubWindow *s = area->addSubWindow(child);
    s->setAttribute(Qt::WA_DeleteOnClose);
    s->show();
    subs << s;
  }
  area->setActiveSubWindow(subs[1]);
  QMenu *menu = w.menuBarControl()->band(QStringLiteral("mnuView"))->menu();
  // The window list is brought up to date when the menu is about to show, so the signal is sent by
  // hand. Its entries are told from the other actions by object name, and a tick is written as a
  // trailing star.
  auto listed = [&] {
    emit menu->aboutToShow();
    QStringList out;
    for (QAction *a : menu->actions())
      if (a->objectName() == QLatin1String("mnuWindowListItem"))
        out << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    return out;
  };
  EXPECT_EQ(listed(), (QStringList{QString::fromUtf8("1 甲窗口"), QString::fromUtf8("2 乙窗口*"),
                                   QString::fromUtf8("3 丙窗口")}));
  // A click on the third activates it.
  emit menu->aboutToShow();
  for (QAction *a : menu->actions())
    if (a->text() == QString::fromUtf8("3 丙窗口")) a->trigger();
  EXPECT_EQ(area->activeSubWindow(), subs[2].data());

  area->setActiveSubWindow(subs[1]);
  QTest::keyClick(&w, Qt::Key_F4, Qt::ControlModifier);
  // Closing a window with WA_DeleteOnClose only posts its deletion, so the posted event is
  // delivered by hand before the pointer is tested.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(subs[1]);
  EXPECT_TRUE(subs[0] && subs[2]);
  EXPECT_EQ(listed().size(), 2);
  closeQuietly(w);
}

TEST_F(MainWindow, GeometryRoundTripsAndMinimisedKeepsIt) {
  {
    // The first window has to be closed before the second is initialised, since its place is
    // stored at closing and read back by pInitialize.
    frmMain w;
    w.pInitialize();
    // Nothing stored: wide enough for the whole menu bar.
    EXPECT_GE(w.width(), w.menuBarControl()->sizeHint().width());
    w.show();
    w.move(40, 50);
    w.resize(900, 700);
    closeQuietly(w);
  }
  frmMain again;
  again.pInitialize();
  EXPECT_EQ(again.size(), QSize(900, 700));
  // Positions are stored in twips, so the pixels are converted before the comparison, and a
  // difference of 1 is allowed for rounding.
  EXPECT_NEAR(settings().number("MainLeft"), pixelsToTwips(again.x()), 1);
  again.show();
  again.showMinimized();
  // The 300 by 300 given to the minimised window must not be stored: the width read back stays
  // that of 900 pixels.
  again.resize(300, 300);
  closeQuietly(again);
  SettingValues v;
  v.load();
  EXPECT_NEAR(v.number("MainWidth"), pixelsToTwips(900), 1);
}

TEST_F(MainWindow, EachShortcutIsRegisteredOnceAndRunsItsCommandOnce) {
  frmMain w;
  w.pInitialize();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // The tables: a toolbar key that a menu item has is left to the menu.
  for (const ToolDef &t : toolTable()) {
    const QKeySequence key = orvelt::ui::shortcutFromKeyCode(t.shortcutKey, t.shortcutMask);
    if (key.isEmpty()) continue;
    const bool menuHasIt = menuOwnsShortcut(t.shortcutKey, t.shortcutMask);
    EXPECT_EQ(w.toolBarControl()->button(t.key)->action()->shortcut(),
              menuHasIt ? QKeySequence() : key)
        << t.key;
  }
  // The live window: no key sequence on two actions.
  QMap<QString, QStringList> owners;
  for (QAction *a : w.findChildren<QAction *>()) {
    // A hidden action's keys are not live: its stand-in holds them.
    if (!a->isVisible()) continue;
    // Qt treats one sequence on two live actions as ambiguous and triggers neither. Collecting the
    // owners by sequence lets the failure text name both.
    for (const QKeySequence &k : a->shortcuts())
      owners[k.toString()] << (a->objectName().isEmpty() ? a->text() : a->objectName());
  }
  for (auto it = owners.cbegin(); it != owners.cend(); ++it)
    EXPECT_EQ(it.value().size(), 1)
        << it.key().toStdString() << ": " << it.value().join(u' ').toStdString();
  // Pressed, each reaches its command once: the command's first dialog
  // opens once.
  cmdtest::Recorders recorders;
  recorders.install();
  Routes spy(w);
  QTemporaryDir dir;
  const QString fixed = dir.filePath(QStringLiteral("fixed.iso"));
  // Opening for writing creates an empty file, and the temporary QFile closes it at the end of the
  // statement; the setting then names a file that exists.
  ASSERT_TRUE(QFile(fixed).open(QIODevice::WriteOnly));
  settings().set(QStringLiteral("MarcFilePath"), fixed);
  struct Press {
    Qt::Key key;
    const char *route;
    const char *dialog;
  };
  for (const Press &p : {Press{Qt::Key_N, "mnuTemplateNew_Click", "chooseTemplateFile"},
                         Press{Qt::Key_O, "mnuFileSpecBrowse_Click", "chooseMarcKind"},
                         Press{Qt::Key_F, "mnuFileMarcSearch_Click", "showBookSearch(0)"}}) {
    // All three records are emptied for each key: the route proves one dispatch, and the
    // recorder's log proves that the handler went on to its first dialog once.
    spy.list.clear();
    recorders.log.clear();
    ScriptedPrompter::instance().clear();
    QTest::keyClick(&w, p.key, Qt::ControlModifier);
    EXPECT_EQ(spy.list, QStringList{QString::fromLatin1(p.route)}) << p.route;
    EXPECT_EQ(recorders.log, QStringList{QString::fromLatin1(p.dialog)}) << p.route;
  }
  closeQuietly(w);
}

TEST_F(MainWindow, EnterInTheQuickSearchBoxRunsItLikeItsButton) {
  frmMain w;
  w.pInitialize();
  w.show();
  auto *box = w.findChild<QLineEdit *>(QStringLiteral("txtQuickSearch"));
  ASSERT_TRUE(box);
  // The signal's first argument is collected here, not the route: Enter has to dispatch under the
  // toolbar button's own key, QuickSearchMarc.
  QStringList keys;
  QObject::connect(&w, &frmMain::commandDispatched,
                   [&](const QString &key, const QString &) { keys << key; });
  QTest::keyClick(box, Qt::Key_Return);  // empty: nothing searched
  EXPECT_TRUE(keys.isEmpty());
  QTest::keyClicks(box, QStringLiteral("china"));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(keys, QStringList{QStringLiteral("QuickSearchMarc")});
  closeQuietly(w);
}

TEST_F(MainWindow, QuickSearchLabelStaysBesideItsBoxInAWideWindow) {
  frmMain w;
  w.pInitialize();
  w.resize(1800, 600);
  w.show();
  QCoreApplication::processEvents();
  auto *box = w.findChild<QWidget *>(QStringLiteral("chkZ39AutoSearch"));
  auto *label = w.findChild<QWidget *>(QStringLiteral("lblZ39"));
  ASSERT_TRUE(box && label);
  // Left edge of the label minus right edge of the box, both in window coordinates. With a box
  // ending at 180 and a label starting at 184 the gap would be 4; a negative gap means that they
  // overlap.
  const int gap = label->mapTo(&w, QPoint()).x() - box->mapTo(&w, QPoint(box->width(), 0)).x();
  EXPECT_GE(gap, 0);
  EXPECT_LE(gap, 10);
  // Its text fills it: a label stretched over the spare width shows its
  // text far from the box.
  EXPECT_LE(label->width(), label->sizeHint().width() + 10);
  closeQuietly(w);
}

TEST_F(MainWindow, AboutShowsTheAboutFaceAndTooltipsNameTheirCommands) {
  frmMain w;
  w.pInitialize();
  w.show();
  ScriptedPrompter::instance().clear();
  w.cmdBar_ItemClick(QStringLiteral("mnuHelpAbout"));
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());  // no "not built" box
  auto *about = w.findChild<frmBMLogo *>();
  ASSERT_TRUE(about);
  EXPECT_TRUE(about->isWindow());
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->mode(), QString::fromUtf8("关于"));
  EXPECT_EQ(about->lblVersion->text(), QStringLiteral("5.6.1076"));
  delete about;
  // The browser button is named as its menu item is, not by its key.
  EXPECT_EQ(w.toolBarControl()->button("InternetBrowser")->toolTip(),
            w.menuBarControl()->item("mnuInternetStartBrowse")->caption());
  closeQuietly(w);
}

// The cases fit 60 ticks an hour rounded to the nearest whole: 1.99 x 60 = 119.4 gives 119 and
// 0.01 x 60 = 0.6 gives 1. Zero and negative hours give 0.
TEST(ReLogin, ThresholdFromParameter72) {
  const std::pair<double, int> cases[] = {{8, 480}, {0.5, 30}, {1.99, 119}, {0.01, 1},
                                          {0, 0},   {-2, 0},   {1.5, 90}};
  for (auto [hours, ticks] : cases) EXPECT_EQ(reLoginThreshold(hours), ticks) << hours;
}

TEST_F(MainWindow, ReLoginFallsDueOnTheCountedTick) {
  QStringList asked;
  struct Relogin : SystemDesktop {
    QStringList &asked;
    explicit Relogin(QStringList &a) : asked(a) {}
    void relogin(const QString &t) override { asked << t; }
  };
  setDesktop(std::make_unique<Relogin>(asked));
  frmMain w;
  g_dblReLoginHours = 1.5;
  g_lngReLoginTicks = 0;
  // 1.5 hours make 90 ticks, and calling the handler directly saves the wait. 89 calls stay
  // silent; the 90th asks, sets the count back to 0 and leaves the timer running, so the next
  // round counts in full.
  for (int i = 0; i < 89; ++i) w.tmrReLogin_Timer();
  EXPECT_TRUE(asked.isEmpty());
  w.tmrReLogin_Timer();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], QString::fromUtf8("登录时间超过1.5小时，请重新验证密码"));
  EXPECT_EQ(g_lngReLoginTicks, 0);
  EXPECT_TRUE(w.reLoginTimer()->isActive());
  // The hours are a global and the timer is live, so both are switched off before the test ends.
  g_dblReLoginHours = 0;
  w.reLoginTimer()->stop();
}

TEST_F(MainWindow, ClassManagerOpensThroughItsNeighbourEntry) {
  frmMain w;
  w.pInitialize();
  // Nothing installed: nothing opens, and nothing is said.
  w.cmdBar_ItemClick("mnuFileClassMan");
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  int opened = 0;
  struct ClassManager : ui::NoBusinessWindows {
    int &opened;
    explicit ClassManager(int &o) : opened(o) {}
    void openClassManager() override { ++opened; }
  };
  ui::setBusinessWindows(std::make_unique<ClassManager>(opened));
  ScriptedPrompter::instance().clear();
  w.cmdBar_ItemClick("mnuFileClassMan");
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  closeQuietly(w);
}

namespace {

TEST_F(MainWindow, InformationCentreCommandsReachTheirNeighbours) {
  frmMain w;
  w.pInitialize();
  int news = 0;
  QStringList upgrades;
  struct InformationCentre : ui::NoExtensionWindows {
    frmMain &w;
    int &news;
    QStringList &upgrades;
    InformationCentre(frmMain &m, int &n, QStringList &u) : w(m), news(n), upgrades(u) {}
    // The comparison adds 1 or 0, so the count rises only if the main window passes itself as the
    // owner.
    void openNewsManager(QWidget *owner) override { news += owner == &w; }
    void runUpdater(const QString &module, QWidget *owner, const QString &,
                    const QString &) override {
      if (owner == &w) upgrades << module;
    }
  };
  ui::setExtensionWindows(std::make_unique<InformationCentre>(w, news, upgrades));
  w.cmdBar_ItemClick("mnuToolNews");
  w.cmdBar_ItemClick("mnuToolUpgrade");
  EXPECT_EQ(news, 1);
  EXPECT_EQ(upgrades, QStringList{"bm"});
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  // No portal set: the command says where to set it.
  w.cmdBar_ItemClick("mnuOnlineCloud");
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_TRUE(ScriptedPrompter::instance().asked[0].request.text.contains(
      QString::fromUtf8("网址尚未设置")));
  closeQuietly(w);
}

}  // namespace
