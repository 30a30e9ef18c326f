// The add-in manager driven by its keys: the tree with its images and
// status texts, installing packages through a staging folder (bad packages
// refused with the add-ins folder left exactly as it was), marking for
// removal, the option shortcut and the link. With ORVELT_SCREENSHOT_DIR set
// (under Xvfb, QT_QPA_PLATFORM=xcb) the pictures are saved there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "addinfixtures.h"
#include "common/environment.h"
#include "common/ui/filedialog.h"
#include "common/ui/progress.h"
#include "common/ui/webopener.h"
#include "extensions/core/addins.h"
#include "extensions/core/registry.h"
#include "extensions/frmaddinmanager.h"
#include "extensions/open.h"
#include "extensionstest.h"
#include "platform/gbk.h"
#include "support/handzip.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

// Drives the real manager window with the dialogs around it replaced. The file dialog answers with
// m_package, questions take their answers from the scripted prompter, and links land in opened. A
// test first fills g_objAddins through load() or threeAddins(), then calls open(), then presses
// keys or triggers buttons. Answers are queued before the key that raises the question, because
// the question is asked and answered inside that one call. Results are read from the tree, from
// g_objAddins and from the add-ins folder on disk.
class Manager : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    QFile::remove(strRegistryFile());
    ScriptedPrompter::instance().clear();
    clearCalls();
    // The runner reads m_package when the dialog is asked for, so a test can make or change its
    // package at any time after SetUp. An empty m_package acts as a cancelled dialog.
    orvelt::ui::setFileDialogRunner(
        [this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
          dialogs << r.title + "|" + r.filter;
          return orvelt::ui::FileDialogAnswer{m_package, 1};
        });
    orvelt::ui::setWebOpener([this](const QUrl &u) {
      opened << u.toString();
      return true;
    });
  }
  // The window goes before the collection its tree was filled from. Both hooks are reset because
  // their lambdas hold this fixture, which is gone after the test.
  void TearDown() override {
    delete orvelt::extensions::openedAddinManager();
    g_objAddins.reset();
    orvelt::ui::setFileDialogRunner(nullptr);
    orvelt::ui::setWebOpener(nullptr);
    QFile::remove(strRegistryFile());
    ScriptedPrompter::instance().clear();
    g_arrPath.clear();
  }
  QString addins() const { return m_home.file("addins"); }
  // ConfigFile is set before LoadAddins, since it names the description to look for in each
  // folder. With no add-in written beforehand the collection stays empty.
  void load() {
    g_objAddins = std::make_unique<cAddinsCollection>();
    g_objAddins->ConfigFile = "addin.xml";
    g_objAddins->LoadAddins(addins());
  }
  // Opening while the window exists gives back the same window with its tree refilled. The wait
  // uses EXPECT because ASSERT cannot be used in a function that returns a value.
  frmAddinManager *open() {
    orvelt::extensions::openAddinManager(nullptr);
    frmAddinManager *w = orvelt::extensions::openedAddinManager();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return w;
  }
  // The three add-ins of the pictures: one with an icon, one without, one
  // with an option shortcut into the recorder.
  void threeAddins() {
    // Two different pictures: icon.png is the node's image in the tree, pic.png the larger picture
    // shown in imgShow. Only this add-in has either.
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QDir().mkpath(addins() + "/a-marc");
    ASSERT_TRUE(img.save(addins() + "/a-marc/icon.png"));
    img.fill(Qt::white);
    ASSERT_TRUE(img.save(addins() + "/a-marc/pic.png"));
    writeDescription(addins() + "/a-marc",
                     u8("<addin id='marc' name='MARC校对' version='1.2' provider='蔚柘' "
                        "icon='icon.png' pic='pic.png' description='检查记录的常见错误'/>"));
    writeDescription(addins() + "/b-label",
                     u8("<addin id='label' name='书标助手' version='0.9' provider='某馆' "
                        "description='书标排版'/>"));
    copyRecorder(addins() + "/c-rec");
    // The shortcut calls m1 with one argument, and %E001% is replaced before the call: the
    // recorder notes it as m1(ORVELT 3.5).
    writeDescription(addins() + "/c-rec",
                     u8("<addin id='rec' name='调用记录' version='2.0' provider='测试' "
                        "description='记录调用'><Runtime><Import assembly='rec.so' "
                        "class='Rec.Recorder'/></Runtime>"
                        "<Option shortcut='[Interface(m1,%E001%)]' class='Rec.Recorder'/></addin>"));
    load();
  }
  // Questions and error messages alike, as "title|text" in the order they were asked. After an
  // install the first entry is its confirmation, so mid(1) leaves just the errors.
  QStringList shown() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked)
      out << a.request.title + "|" + a.request.text;
    return out;
  }
  // One string for each top-level node, "key:text:image". The key is K and the add-in's id; the
  // image is that same key when the add-in has its own icon, otherwise Default, as in
  // Klabel:书标助手:Default.
  static QStringList nodes(const frmAddinManager &w) {
    QStringList out;
    for (int i = 0; i < w.tvTree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem *n = w.tvTree->topLevelItem(i);
      out << n->data(0, Qt::UserRole).toString() + ":" + n->text(0) + ":" +
                 n->data(0, Qt::UserRole + 1).toString();
    }
    return out;
  }
  static bool enabled(const frmAddinManager &w, const char *key) {
    return w.button(key)->isEnabled();
  }
  // Does nothing unless the variable is set. The folder has to exist already, as saving a pixmap
  // does not create it.
  void shoot(QWidget *w, const QString &name) {
    const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      EXPECT_TRUE(w->grab().save(dir + "/" + name));
    }
  }
  // A package of add-in folders, each with its description.
  QString package(const QList<ZipItem> &items) {
    // Also makes this file the next answer of the file dialog. makeZip removes the previous
    // package first, so a test can call this repeatedly.
    m_package = m_home.file("pkg.hpz");
    makeZip(m_package, items);
    return m_package;
  }

  TempHome m_home;
  QString m_package;
  QStringList dialogs, opened;
};

}  // namespace

TEST_F(Manager, AnEmptyTreeLeavesOnlyInstall) {
  load();
  frmAddinManager *w = open();
  EXPECT_EQ(w->windowTitle(), u8("插件管理器"));
  EXPECT_EQ(w->tvTree->topLevelItemCount(), 0);
  EXPECT_TRUE(enabled(*w, "Install"));
  EXPECT_FALSE(enabled(*w, "UnInstall"));
  EXPECT_FALSE(enabled(*w, "Upgrade"));
  EXPECT_FALSE(enabled(*w, "Option"));
  EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
  // The link opens the maker's site of the settings.
  w->lblGetOther->setFocus();
  QTest::keyClick(w->lblGetOther, Qt::Key_Return);
  // Comparing the whole list also shows that one key press opened the link just once.
  EXPECT_EQ(opened, QStringList{"https://www.orvelt.example"});
}

TEST_F(Manager, TheTreeShowsIconsStatusesAndTheOption) {
  threeAddins();
  frmAddinManager *w = open();
  EXPECT_EQ(nodes(*w), (QStringList{u8("Kmarc:MARC校对:Kmarc"), u8("Klabel:书标助手:Default"),
                                    u8("Krec:调用记录:Default")}));
  // No node has been clicked yet: opening selects the first one and fills the details from it.
  EXPECT_EQ(w->lblVersion->text(), "1.2");
  EXPECT_EQ(w->lblProvider->text(), u8("蔚柘"));
  EXPECT_EQ(w->lblDesc->text(), u8("检查记录的常见错误"));
  EXPECT_FALSE(w->imgShow->pixmap().isNull());
  EXPECT_TRUE(enabled(*w, "UnInstall"));
  EXPECT_FALSE(enabled(*w, "Option"));
  EXPECT_FALSE(enabled(*w, "Upgrade"));
  shoot(w, "addin-manager.png");
  // Down twice: the add-in with an option.
  QTest::keyClick(w->tvTree, Qt::Key_Down);
  // The second add-in has no pic, so the first one's picture must be cleared and not left
  // standing.
  EXPECT_TRUE(w->imgShow->pixmap().isNull());
  QTest::keyClick(w->tvTree, Qt::Key_Down);
  EXPECT_EQ(w->lblDesc->text(), u8("记录调用"));
  ASSERT_TRUE(enabled(*w, "Option"));
  // Sent to the window and not to the tree, so F4 has to work as the window's own key for Option.
  QTest::keyClick(w, Qt::Key_F4);
  EXPECT_EQ(recorderCalls(), QStringList{"m1(ORVELT 3.5)"});

  // Delete marks it for removal after the question; Cancel keeps it.
  auto &p = ScriptedPrompter::instance();
  p.answer(orvelt::AnswerCancel);
  QTest::keyClick(w, Qt::Key_Delete);
  // Status 1 is an add-in loaded at the start, 2 one marked for removal, and 0 one installed but
  // waiting for the next start.
  EXPECT_EQ(g_objAddins->Item("rec")->Status, 1);
  p.answer(orvelt::AnswerOk);
  QTest::keyClick(w, Qt::Key_Delete);
  // The cancelled attempt asked the same question, so last() picks the one from the second Delete.
  EXPECT_EQ(shown().last(),
            u8("卸载 调用记录|如果您卸载 调用记录，那就不能再使用它提供的功能，您确定要卸载 "
               "调用记录 吗？"));
  EXPECT_EQ(g_objAddins->Item("rec")->Status, 2);
  EXPECT_EQ(nodes(*w).last(), u8("Krec:调用记录:Uninstall"));
  EXPECT_EQ(w->lblDesc->text(), u8("此插件将在您关闭 [编目] 时卸载"));
  // A marked add-in can be neither removed a second time nor have its option opened.
  EXPECT_FALSE(enabled(*w, "UnInstall"));
  EXPECT_FALSE(enabled(*w, "Option"));
  shoot(w, "addin-manager-uninstalled.png");
  // The command again refills the tree: the add-in's own image, the text
  // of its status.
  frmAddinManager *again = open();
  EXPECT_EQ(again, w);
  EXPECT_EQ(nodes(*w).last(), u8("Krec:调用记录:Default"));
  w->tvTree_NodeClick(w->node("Krec"));
  EXPECT_EQ(w->lblDesc->text(), u8("此插件将在您关闭 [编目] 时卸载"));
  EXPECT_TRUE(QFileInfo::exists(addins() + "/c-rec/addin.xml"));  // removed only at exit
}

TEST_F(Manager, APackageOfTwoAddinsInstallsForTheNextStart) {
  threeAddins();
  frmAddinManager *w = open();
  package({{"new-one/", {}, false, true},
           {"new-one/ADDIN.XML", u8("<a id='n1' name='新插件一' version='1.0'/>").toUtf8()},
           {"new-one/lib/x.so", "bin"},
           {"new-two/addin.xml", u8("<a id='n2' name='新插件二' version='1.1'/>").toUtf8()}});
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  // The key press returns after the dialog, the question and the whole installation, so everything
  // below can be checked at once.
  QTest::keyClick(w, Qt::Key_Insert);
  EXPECT_EQ(dialogs, QStringList{u8("选择要安装的插件|插件文件 (*.hpz)|*.hpz|所有文件(*.*)|*.*")});
  // The question is the only entry: a successful install reports nothing further.
  ASSERT_EQ(shown(), QStringList{u8("确定|是否确定从") + m_package + u8("中安装插件？")});
  // mid(3) skips the three add-ins that were there before. The new ones follow in the package's
  // order, and the last one becomes the current node.
  EXPECT_EQ(nodes(*w).mid(3), (QStringList{u8("Kn1:新插件一:Default"), u8("Kn2:新插件二:Default")}));
  EXPECT_EQ(w->tvTree->currentItem(), w->node("Kn2"));
  EXPECT_EQ(w->lblDesc->text(), u8("此插件将在您下次运行 [编目] 时启用"));
  EXPECT_TRUE(enabled(*w, "UnInstall"));
  EXPECT_FALSE(enabled(*w, "Option"));
  EXPECT_EQ(g_objAddins->Item("n1")->Status, 0);
  EXPECT_TRUE(g_objAddins->Item("n1")->Assemblys().empty());
  // The path is the final folder, not the staging folder the package was unpacked into.
  EXPECT_EQ(g_objAddins->Item("n1")->AddinPath, addins() + "/new-one");
  EXPECT_TRUE(QFileInfo::exists(addins() + "/new-one/addin.xml"));  // the name the start looks for
  EXPECT_TRUE(QFileInfo::exists(addins() + "/new-one/lib/x.so"));
  EXPECT_FALSE(w->picProcess->isVisible());
  EXPECT_EQ(w->node("Default"), nullptr);
  // No staging folder is left behind.
  EXPECT_EQ(QDir(addins()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"a-marc", "b-label", "c-rec", "new-one", "new-two"}));
  // During an install: the placeholder node and the strip.
  w->subShowProgress();
  // The placeholder has the key Default, no text and the image Default, which gives the two colons
  // in a row.
  EXPECT_EQ(nodes(*w).first(), "Default::Default");
  EXPECT_TRUE(w->picProcess->isVisible());
  const int x = w->picProcess->imgProcess->x();
  w->picProcess->tmProcess_Timer();
  // The timer's handler is called by hand. No events are processed between the two readings of x,
  // so the strip has moved by exactly one step.
  EXPECT_EQ(w->picProcess->imgProcess->x(), x + 1);
  shoot(w, "addin-manager-installing.png");
  w->subHideProgress();
  EXPECT_EQ(w->node("Default"), nullptr);
  EXPECT_FALSE(w->picProcess->isVisible());
}

// Where a case puts one bad entry beside a good add-in, the good one must stay out too: a package
// is refused as a whole, not entry by entry.
TEST_F(Manager, BadPackagesAreRefusedWithTheirReasonAndChangeNothing) {
  threeAddins();
  frmAddinManager *w = open();
  const QByteArray good = "<a id='x1' name='x'/>";
  const QString invalid = u8("错误提示|插件文件无效！\n");
  const QString failed = u8("错误提示|插件文件解压失败：\n");
  // The twenty copies bring no data of their own but share that of ok/zeros. The expected message
  // names the first clashing pair, ok/zeros and ok/copy0.
  QList<HandEntry> overlapping{storedEntry("ok/addin.xml", good),
                               deflatedEntry("ok/zeros", QByteArray(256 << 10, '\0'))};
  for (int i = 0; i < 20; ++i) overlapping << HandEntry{"ok/copy" + QByteArray::number(i), {}, 0, 0, 0, 1};
  // A case gives either items for makeZip or raw bytes. The path in the middle of the message is
  // only known at run time, so the text is checked by its beginning and its end.
  struct Case {
    const char *what;
    QList<ZipItem> items;
    QByteArray raw;   // written as it stands when there are no items
    QString message;  // the message begins with this, the package's path after the title
    QString reason;   // and ends with this
  };
  // In "declared total" the two lying entries declare 1073741824 bytes each, together exactly the
  // limit of 2147483648; the 21 bytes of the description push the sum to 2147483669. "lying
  // header" declares 10 bytes for 65536, which shows only while unpacking, hence the other title
  // text. That makes it the case that also tests taking back files already written.
  const QList<Case> cases = {
      {"parent", {{"ok/addin.xml", good}, {"../x", "evil"}}, {}, invalid, u8("../x：路径超出目标文件夹")},
      {"absolute", {{"ok/addin.xml", good}, {"/x", "evil"}}, {}, invalid, u8("/x：路径超出目标文件夹")},
      {"drive", {{"ok/addin.xml", good}, {"C:/x", "evil"}}, {}, invalid, u8("C:/x：路径超出目标文件夹")},
      {"backslashes", {{"ok/addin.xml", good}, {"a\\..\\..\\x", "evil"}}, {}, invalid,
       u8("a\\..\\..\\x：路径超出目标文件夹")},
      {"link", {{"ok/addin.xml", good}, {"ok/l", "../../b-label/addin.xml", true}}, {}, invalid,
       u8("ok/l：链接")},
      {"description at the root", {{"addin.xml", good}, {"ok/addin.xml", good}}, {}, invalid,
       u8("addin.xml：描述文件只能在包的第一级文件夹中")},
      {"description too deep", {{"ok/deeper/addin.xml", good}}, {}, invalid,
       u8("ok/deeper/addin.xml：描述文件只能在包的第一级文件夹中")},
      {"no description", {{"ok/theme.xml", good}}, {}, invalid, u8("包中没有addin.xml")},
      {"not a zip", {}, "this is no package", invalid, u8("不是可以读取的zip文件：Not a zip archive")},
      {"empty file", {}, QByteArray("", 0), invalid, u8("不是可以读取的zip文件：Not a zip archive")},
      {"declared total",
       {},
       handZip({storedEntry("ok/addin.xml", good), lyingEntry("ok/a", "x", 1 << 30),
                lyingEntry("ok/b", "x", 1 << 30)}),
       invalid, u8("解压后共2147483669字节，超过上限2147483648字节")},
      {"overlapping entries", {}, handZip(overlapping), invalid, u8("文件ok/zeros与ok/copy0的数据重叠")},
      {"lying header",
       {},
       handZip({storedEntry("ok/addin.xml", good), lyingEntry("ok/big", QByteArray(64 << 10, '\0'), 10)}),
       failed, u8("/ok/big：解压后超过声明的10字节")},
  };
  // Holds names and checksums, hidden entries included, so a changed file, a leftover file or a
  // forgotten staging folder makes the comparison in the loop fail.
  const auto before = folderState(addins());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompter::instance().clear();
    if (c.items.isEmpty()) {
      m_package = m_home.file("pkg.hpz");
      // The file lives in this block so that it is flushed and closed before the install reads it.
      QFile f(m_package);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.raw);
    } else {
      package(c.items);
    }
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w->button("Install")->trigger();
    const QStringList messages = shown().mid(1);
    // ASSERT, because the lines below index the first message.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(c.message + m_package + u8("："))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(c.reason)) << messages[0].toStdString();
    EXPECT_EQ(folderState(addins()), before);
    EXPECT_EQ(w->tvTree->topLevelItemCount(), 3);
    EXPECT_EQ(g_objAddins->Addins().size(), 3u);
    EXPECT_FALSE(w->picProcess->isVisible());
  }
  // Cancelling the dialog or the question does nothing at all.
  m_package.clear();
  ScriptedPrompter::instance().clear();
  w->button("Install")->trigger();
  // Without a chosen file not even the question is asked.
  EXPECT_TRUE(shown().isEmpty());
  package({{"z/addin.xml", good}});
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w->button("Install")->trigger();
  EXPECT_EQ(folderState(addins()), before);
}

// Here the refusal is per add-in, unlike for a bad package: two are turned down with a message
// each and the third is installed.
TEST_F(Manager, AnInstalledIdOrATakenFolderKeepsTheInstalledAddin) {
  threeAddins();
  frmAddinManager *w = open();
  const auto before = folderState(addins());
  // The id of an installed add-in under a new folder, a new id under an
  // installed folder's name, and one that may go in.
  package({{"other/addin.xml", "<a id='MARC' name='冒名'/>"},
           {"other/evil.txt", "replaced"},
           {"b-label/addin.xml", "<a id='fresh' name='同名目录'/>"},
           {"b-label/x.txt", "x"},
           {"good/addin.xml", "<a id='good' name='好的'/>"}});
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->button("Install")->trigger();
  const QStringList messages = shown().mid(1);
  ASSERT_EQ(messages.size(), 2);
  // The installed id is marc and the package says MARC, so ids are compared without regard to
  // case. The message keeps the package's spelling.
  EXPECT_EQ(messages[0], u8("错误提示|已经安装了标识为MARC的插件，未安装冒名。"));
  EXPECT_EQ(messages[1], u8("错误提示|插件目录b-label已经存在，未安装此插件。"));
  auto after = folderState(addins());
  // Takes out the folder good and what is in it; the rest must equal the state before. keys()
  // returns a list of its own, so removing from the map while looping is fine.
  for (const QString &k : after.keys())
    if (k.startsWith("good")) after.remove(k);
  EXPECT_EQ(after, before);
  EXPECT_EQ(g_objAddins->Item("marc")->Name, u8("MARC校对"));
  EXPECT_EQ(g_objAddins->Item("good")->Status, 0);
  EXPECT_FALSE(g_objAddins->Item("fresh"));
  EXPECT_EQ(nodes(*w).size(), 4);
}

// A long unpacking shows its progress; its cancel button stops it and takes
// back what it unpacked, without a word.
TEST_F(Manager, AnInstallCanBeCancelledWhileItUnpacks) {
  threeAddins();
  frmAddinManager *w = open();
  QList<ZipItem> items{{"many/addin.xml", "<a id='many' name='many'/>"}};
  // Enough files for the unpacking to last until the timer below has fired with the progress
  // window visible.
  for (int i = 0; i < 300; ++i) items << ZipItem{"many/f" + QString::number(i), "x"};
  package(items);
  const auto before = folderState(addins());
  QString title;
  bool managerEnabled = true;
  // trigger() returns only when the install has ended, so the click has to come from a timer that
  // runs in the events processed meanwhile. It is declared after the variables its callback writes
  // and so is destroyed before them.
  QTimer canceller;
  QObject::connect(&canceller, &QTimer::timeout, [&] {
    for (QWidget *top : QApplication::topLevelWidgets())
      if (auto *rate = qobject_cast<frmShowRate *>(top); rate && rate->isVisible()) {
        // Title and enabled state are noted here because they hold only during the unpacking; they
        // are checked after trigger() returns.
        title = rate->windowTitle();
        managerEnabled = w->isEnabled();
        rate->cmdCancel->click();
        // Stopped for good, so that the second try below runs through without being cancelled.
        canceller.stop();
      }
  });
  canceller.start(1);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->button("Install")->trigger();
  EXPECT_EQ(title, u8("正在解压pkg.hpz"));
  // The manager is disabled while it unpacks, so no second command can start meanwhile, and
  // enabled again after the cancel.
  EXPECT_FALSE(managerEnabled);
  EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(shown().size(), 1);  // the question only
  EXPECT_EQ(folderState(addins()), before);
  EXPECT_FALSE(g_objAddins->Item("many"));
  EXPECT_EQ(w->tvTree->topLevelItemCount(), 3);
  // Another try unpacks it whole.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->button("Install")->trigger();
  EXPECT_EQ(shown().size(), 1);
  EXPECT_TRUE(g_objAddins->Item("many"));
  EXPECT_TRUE(QFileInfo::exists(addins() + "/many/f299"));
}
