// Add-ins as their descriptions say: the header and body read by the name
// rules, libraries registered and objects made, extension paths, shortcut
// strings with their macros run against the recorder library and the test
// program, and the passwords kept off command lines and out of the log.

#include <gtest/gtest.h>

#include <QDate>
#include <QImage>

#include "addinfixtures.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "extensions/core/addins.h"
#include "extensions/core/libraryregistration.h"
#include "extensions/core/registry.h"
#include "extensionstest.h"
#include "platform/gbk.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

// Fixture for tests that touch shared state: the registry file, the scripted prompter, the
// recorder's call list and the global collection. SetUp and TearDown both clear the first three,
// so a test neither inherits boxes or registrations nor leaves them to the next.
class Addins : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an environment
    // that was not read; TearDown still runs.
    ASSERT_EQ(intReadEnvironment(), 0);
    // Registrations outlive a collection because they are kept in this file. A leftover entry
    // could hold a class that the next test's library has to register.
    QFile::remove(strRegistryFile());
    ScriptedPrompter::instance().clear();
    clearCalls();
  }
  void TearDown() override {
    // The collection is a global, so it would otherwise live on into the next test with paths into
    // a temporary home that is gone.
    g_objAddins.reset();
    QFile::remove(strRegistryFile());
    ScriptedPrompter::instance().clear();
    clearCalls();
    g_arrPath.clear();
  }
  QString addins() const { return m_home.file("addins"); }
  // Gives each box asked so far, in order, as "title|text", the form the tests' expected lists
  // use. It does not empty the prompter; a test that loops over cases clears it itself.
  QStringList shown() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked)
      out << a.request.title + "|" + a.request.text;
    return out;
  }
  // Reads the log file named for today and decodes it from GBK. Before the first entry there is no
  // file, and the empty string lets a caller measure what was gained from zero.
  QString log() const {
    QFile f(m_home.file("LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + "_Log.log"));
    return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
  }
  // A collection over the add-ins folder, loaded.
  cAddinsCollection &load() {
    // The collection must sit in the global, since the main window's hooks, such as
    // subRemoveDeletedAddins, take no collection as an argument.
    g_objAddins = std::make_unique<cAddinsCollection>();
    // Set before LoadAddins, which looks for a description of this name in the subfolders; a
    // folder whose description is called other.xml is not listed.
    g_objAddins->ConfigFile = "addin.xml";
    g_objAddins->LoadAddins(addins());
    return *g_objAddins;
  }

  // gtest builds a new fixture object for each test, so each one gets its own home, with the
  // add-ins, LOG and CFG folders below it.
  TempHome m_home;
};

// Flattens an add-in into one line, so a table row can state the whole expected result as text and
// a mismatch shows every part at once.
QString summary(const cAddin &a) {
  QStringList asms, init, exts;
  for (const auto &as : a.Assemblys())
    asms << as->ClassName + "@" + QFileInfo(as->AssemblyFile).fileName() +
                (as->object() ? "+" : "-");
  for (const auto &s : a.AddinInitProcess) init << s.ShortCut + "/" + s.ClassName;
  for (const auto &e : a.Extensions()) {
    QStringList items;
    // The "?" is the default for a missing attribute, so <Other/> shows as "Other:?". The lookup
    // ignores case: CommandItem ID='d' gives "CommandItem:d", although the same capitals on the
    // add-in's own element are not taken as its id.
    for (const auto &i : e.Items()) items << i.ItemKey + ":" + i.GetAttributeValue("id", "?");
    exts << e.Path() + "{" + items.join(',') + "}";
  }
  return "id=" + a.ID + " name=" + a.Name + " asm=[" + asms.join(',') + "] init=[" +
         init.join(',') + "] opt=" +
         (a.AddinOption ? a.AddinOption->ShortCut + "/" + a.AddinOption->ClassName : "none") +
         " ext=[" + exts.join(',') + "]";
}

}  // namespace

TEST_F(Addins, DescriptionsAreReadByTheirNameRules) {
  struct Case {
    const char *what;
    const char *xml;
    // False reads the header alone: id, name and pictures, with no libraries, shortcuts or
    // extensions.
    bool load;
    // Initialize gives 0 for a description read to its end and 1 when the reading stopped inside
    // an extension. The -1 for one that does not load is tested with the pictures.
    int result;
    const char *expected;
    // The boxes in order; %F stands for the case's folder, which is known only at run time.
    QStringList messages;
  };
  // Two rows need care. In the Option row, attributes add up over repeated elements: the first
  // gives a/c1, the second replaces just the shortcut, so b/c1 remains. In the comment row,
  // extension q is lost together with item b, which stood before the comment, and r is not
  // reached, yet p, already complete, stays.
  const QList<Case> cases = {
      {"root only", "<x/>", true, 0, "id= name= asm=[] init=[] opt=none ext=[]", {}},
      {"ID in capitals is no id", "<addin ID='A1' name='甲' x:id='A2'/>", true, 0,
       "id= name=甲 asm=[] init=[] opt=none ext=[]", {}},
      {"Shortcut on Process is not read",
       "<a id='p'><INITIALIZE><Process shortcut='[Interface(m0)]' class='Rec.Recorder'/>"
       "<ns:process Shortcut='s2' class='c2'/></INITIALIZE></a>",
       true, 0, "id=p name= asm=[] init=[[Interface(m0)]/Rec.Recorder,/c2] opt=none ext=[]", {}},
      {"Option in any case, the last wins",
       "<a><Option SHORTCUT='a' Class='c1'/><option x:shortcut='b' other='z'/></a>", true, 0,
       "id= name= asm=[] init=[] opt=b/c1 ext=[]", {}},
      // The second library may not take over the class the first registered.
      {"two imports of one class: one assembly",
       "<a><Runtime><Import assembly='rec.so' class='Rec.Recorder'/>"
       "<import assembly='sub/rec2.so' class='rec.RECORDER'/></Runtime></a>",
       true, 0, "id= name= asm=[Rec.Recorder@rec.so+] init=[] opt=none ext=[]",
       {u8("提示|注册sub/rec2.so文件失败：类Rec.Recorder已由%F/rec.so注册，%F/sub/rec2.so"
           "不能再注册它")}},
      {"failing registrations: one message each, the rest read",
       "<a><Runtime><Import assembly='missing.so' class='X.Y'/>"
       "<Import assembly='..\\rec.so' class='Z.W'/>"
       "<Import assembly='rec.so' class='Rec.Recorder'/></Runtime>"
       "<Initialize><Process shortcut='s' class='X.Y'/></Initialize></a>",
       true, 0, "id= name= asm=[Rec.Recorder@rec.so+] init=[s/X.Y] opt=none ext=[]",
       {"提示|注册missing.so文件失败", "提示|注册..\\rec.so文件失败"}},
      {"a class no library makes: the object message, the assembly kept",
       "<a><Runtime><Import assembly='rec.so' class='Rec.Nothing'/></Runtime></a>", true, 0,
       "id= name= asm=[Rec.Nothing@rec.so-] init=[] opt=none ext=[]",
       {"错误提示|装载Rec.Nothing对象失败！"}},
      {"header only",
       "<a id='h' name='头'><Runtime><Import assembly='rec.so' class='Rec.Recorder'/></Runtime>"
       "<Option shortcut='o'/><Extension path='p'><MenuItem id='m'/></Extension></a>",
       false, 0, "id=h name=头 asm=[] init=[] opt=none ext=[]", {}},
      {"a comment in an extension ends the reading",
       "<a><Extension path='p'><MenuItem id='a'/></Extension>"
       "<Extension path='q'><MenuItem id='b'/><!-- c --><MenuItem id='c'/></Extension>"
       "<Extension path='r'><x:CommandItem ID='d'/></Extension></a>",
       true, 1, "id= name= asm=[] init=[] opt=none ext=[p{MenuItem:a}]", {}},
      {"items keep every attribute, any element name",
       "<a><Extension path='%frmMain%\\%Toolbar%\\Standard'><CommandItem ID='d' class='c'/>"
       "<Other/></Extension></a>",
       true, 0, "id= name= asm=[] init=[] opt=none ext=[%frmMain%\\%Toolbar%\\Standard{CommandItem:d,Other:?}]",
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no class registered. Otherwise a row that registers Rec.Recorder would
    // affect later ones, and the check that a header-only read leaves no registry file could not
    // hold.
    QFile::remove(strRegistryFile());
    ScriptedPrompter::instance().clear();
    const QString folder = addins() + "/case";
    QDir(folder).removeRecursively();
    copyRecorder(folder);
    copyRecorder(folder + "/sub");
    // The second copy gets its own file name so that two libraries offer the same class and the
    // messages and registration checks can tell them apart.
    QFile::rename(folder + "/sub/rec.so", folder + "/sub/rec2.so");
    writeDescription(folder, QString::fromUtf8(c.xml));
    cAddin a;
    EXPECT_EQ(a.Initialize(folder + "/addin.xml", c.load), c.result);
    EXPECT_EQ(summary(a), QString::fromUtf8(c.expected));
    QStringList expected;
    for (const QString &m : c.messages) expected << QString(m).replace("%F", folder);
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(a.AddinPath, folder);
    // Reading a header must have no side effects: no library is registered, so the registry file
    // is not even created.
    if (!c.load) {
      EXPECT_FALSE(QFileInfo::exists(strRegistryFile()));
    }
    // The class stays with the library that registered it first.
    if (QString(c.what).startsWith("two imports")) {
      EXPECT_EQ(intComLibraryRegistered(folder + "/rec.so"), 1);
      EXPECT_EQ(intComLibraryRegistered(folder + "/sub/rec2.so"), 0);
    }
  }
}

TEST_F(Addins, PicturesComeOnlyFromTheAddinFolder) {
  const QString folder = addins() + "/pics";
  QDir().mkpath(folder);
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(folder + "/icon.png"));
  // This is a valid picture, so when ../outside.png does not load, the reason can only be where it
  // lies. The backslash form checks that the other separator does not get round the rule.
  ASSERT_TRUE(img.save(addins() + "/outside.png"));
  writeFile(folder + "/bad.png", "no picture");
  struct Case {
    const char *icon;
    bool loads;
  };
  for (const Case &c : {Case{"icon.png", true}, Case{"", false}, Case{"missing.png", false},
                        Case{"bad.png", false}, Case{"../outside.png", false},
                        Case{"..\\outside.png", false}}) {
    SCOPED_TRACE(c.icon);
    writeDescription(folder, QString("<a icon='%1' pic='%1'/>").arg(c.icon));
    cAddin a;
    // Pictures belong to the header, so load=false is enough. A picture that cannot be used does
    // not fail the description: the result stays 0 and the picture stays null.
    ASSERT_EQ(a.Initialize(folder + "/addin.xml", false), 0);
    EXPECT_EQ(!a.DemoIcon.isNull(), c.loads);
    EXPECT_EQ(!a.DemoPic.isNull(), c.loads);
  }
  // Descriptions that do not load.
  for (const QByteArray &bad : {QByteArray(""), QByteArray("<a>"), QByteArray("not xml"),
                                QByteArray(64 * 1024, '<')}) {
    // Nothing at all, an unclosed element, plain text and a long run of opening brackets all have
    // to end in -1, as does the missing file below.
    writeFile(folder + "/addin.xml", bad);
    cAddin a;
    EXPECT_EQ(a.Initialize(folder + "/addin.xml", true), -1);
  }
  cAddin missing;
  EXPECT_EQ(missing.Initialize(folder + "/none.xml", true), -1);
}

TEST(AddinPaths, ValidPathAndChildKeysFollowTheSegments) {
  struct Case {
    const char *path, *given;
    bool valid;
  };
  // The given path must equal the leading segments, whole and in any case: %MainMenuX does not
  // match %MainMenu%, and a path shorter than the given one fails. An empty given path is one
  // empty segment, so it matches "\x", which splits into "" and "x", but not "x".
  for (const Case &c : {Case{"%frmMain%\\%MainMenu%", "%frmMain%\\%MainMenu%", true},
                        Case{"%frmMain%\\%MainMenu%\\mnuFile", "%frmMain%\\%MainMenu%", true},
                        Case{"%FRMMAIN%\\%mainmenu%\\mnuFile", "%frmMain%\\%MainMenu%", true},
                        Case{"%frmMain%\\%MainMenuX", "%frmMain%\\%MainMenu%", false},
                        Case{"%frmMain%", "%frmMain%\\%MainMenu%", false},
                        Case{"", "", true}, Case{"\\x", "", true}, Case{"x", "", false}}) {
    cExtension e;
    e.setPath(c.path);
    EXPECT_EQ(e.ValidPath(c.given), c.valid) << c.path << " against " << c.given;
  }
  struct Key {
    const char *path, *key, *child;
  };
  // The answer is the segment right after the one equal to the key, so "more" is ignored in the
  // first row. It is empty when the key is the last segment, when an empty segment follows it, or
  // when it does not occur.
  for (const Key &k : {Key{"%frmMain%\\%MainMenu%\\mnuTool\\more", "%MainMenu%", "mnuTool"},
                       Key{"%frmMain%\\%mainmenu%\\mnuTool", "%MainMenu%", "mnuTool"},
                       Key{"%frmMain%\\%MainMenu%", "%MainMenu%", ""},
                       Key{"%frmMain%\\\\x", "%frmMain%", ""},
                       Key{"a\\b", "c", ""}}) {
    cExtension e;
    e.setPath(k.path);
    EXPECT_EQ(e.GetChildPathKey(k.key), QString(k.child)) << k.path;
  }
  cExtension fresh;
  // A new extension has one empty segment, not an empty list, which agrees with the row above
  // where path "" matches given "".
  EXPECT_EQ(fresh.segments(), QStringList{QString()});
  cExtenItem bare;
  EXPECT_EQ(bare.GetAttributeValue("id", "d"), "d");
}

TEST_F(Addins, ShortcutsCallThePluginAndStartThePrograms) {
  const QString folder = addins() + "/rec";
  copyRecorder(folder);
  writeDescription(folder,
                   "<a id='rec'><Runtime><Import assembly='rec.so' class='Rec.Recorder'/>"
                   "</Runtime></a>");
  cAddinsCollection &c = load();
  ASSERT_EQ(c.Addins().size(), 1u);
  // The assembly is found by its class name in any case; the description spells it Rec.Recorder.
  ASSERT_TRUE(c.Addins()[0]->GetAssemblyByKey("rec.recorder"));
  const QString out = m_home.file("args.txt");
  // The started program inherits this variable and writes what it received to the named file,
  // where waitForProgramOutput picks it up.
  qputenv("ORVELT_TEST_ARGS_OUT", out.toUtf8());
  // A value with blanks and what a shell would run arrives whole.
  const QString oldUser = g_strDbUser;
  g_strDbUser = "a b $(x);rm -f x `y`";
  // A failed call shows the error reporter's general message (ECM002) and
  // writes why to the daily log; a program that does not start says so.
  const QString general = "ECM002";
  const QString notStarted = u8("错误提示|外部调用执行失败！");
  struct Case {
    QString shortcut;
    QStringList calls;     // the recorder's, or the program's output
    QStringList messages;  // the boxes shown: "ECM002" or "title|text"
    QString logged;        // what the daily log gains
  };
  const QString prog = kArgsProgram;
  const QString noMethod = u8("插件方法Rec.Recorder.%1调用失败：对象没有此方法");
  // Arguments are split at commas and taken as typed: in "m2,x, %A001%" the blank before the macro
  // keeps it from being replaced. Five arguments reach m5, while six make no call and show no box.
  // A macro in the method's place is not replaced either, so %E001% is reported as a missing
  // method. For a program each argument but the last keeps its comma, hence "arg:a,". The "-"
  // after B004 and C002 means that no such value was handed over.
  const QList<Case> cases = {
      {"[Interface()]", {}, {}, {}},
      {"[Interface(m0)]", {"m0()"}, {}, {}},
      {"[interface(M5,a,b,c,d,e)]", {"m5(a|b|c|d|e)"}, {}, {}},
      {"[Interface(m5,a,b,c,d,e,f)]", {}, {}, {}},
      {"[Interface(m1,)]", {"m1()"}, {}, {}},
      {"[Interface(m2,x, %A001%)]", {"m2(x| %A001%)"}, {}, {}},
      {"[Interface(m1,%a001%)]", {"m1(" + g_arrPath.value(0) + ")"}, {}, {}},
      {"[Interface(m1,%object%mnuFile)]", {"m1(%object%mnuFile)"}, {}, {}},
      {"before [Interface(m1,z)] after", {"m1(z)"}, {}, {}},
      {"[Interface(m1,z)x]", {"m1(z)"}, {}, {}},
      {"[Interface)m1,z(]", {}, {}, {}},
      {"]Interface(m1,z)[", {}, {}, {}},
      {"[Interface(%E001%)]", {}, {general}, noMethod.arg("%E001%")},
      {"[Interface(m1,%B003%)]", {"m1(a b $(x);rm -f x `y`)"}, {}, {}},
      {"[Interface(m2,only)]", {}, {general},
       u8("插件方法Rec.Recorder.m2调用失败：参数个数不符（方法有2个，调用给1个）")},
      {"[Interface(count,abc)]", {}, {general},
       u8("插件方法Rec.Recorder.count调用失败：第1个参数不能转换为int")},
      {"[Interface(count,7)]", {"count(7)"}, {}, {}},
      {"[Interface(fails)]", {}, {general}, u8("插件方法Rec.Recorder.fails调用失败：recorder failed")},
      {"[Other(m0)]", {}, {}, {}},
      {"[Program(" + prog + ",a,b)]", {"arg:a,", "arg:b", "B004:-", "C002:-"}, {}, {}},
      {"[Program(" + prog + ",%b003%,)]", {"arg:a b $(x);rm -f x `y`,", "arg:", "B004:-",
                                             "C002:-"}, {}, {}},
      {"[Program(" + prog + ")]", {"B004:-", "C002:-"}, {}, {}},
      {"[Program(/nonexistent/program,a)]", {}, {notStarted}, {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.shortcut.toStdString());
    clearCalls();
    ScriptedPrompter::instance().clear();
    QFile::remove(out);
    // The log grows through all the cases, so each one is judged by the text added after this
    // point.
    const QString logBefore = log();
    c.ExcuteExtenShortcut("Rec.Recorder", k.shortcut);
    QStringList messages;
    for (const auto &a : ScriptedPrompter::instance().asked) {
      // The general message as intShowMsg shows the code: its text from the
      // message table, or the code itself without its letter.
      const bool isGeneral = a.request.type == u'E' &&
                             a.request.title == varGetSysPara(1).toString() &&
                             (a.request.text == strGetMsgText("ECM002") ||
                              a.request.text == QString("CM002"));
      messages << (isGeneral ? general : a.request.title + "|" + a.request.text);
    }
    // A program runs on its own and its output must be waited for, while a plugin call is over
    // when the shortcut returns. A program that should not start is checked in the other branch,
    // where the recorder must have no calls.
    if (k.shortcut.contains("Program(") && k.messages.isEmpty())
      EXPECT_EQ(waitForProgramOutput(out), k.calls);
    else
      EXPECT_EQ(recorderCalls(), k.calls);
    EXPECT_EQ(messages, k.messages);
    const QString gained = log().mid(logBefore.size());
    if (k.logged.isEmpty())
      EXPECT_TRUE(gained.isEmpty()) << gained.toStdString();
    else
      EXPECT_TRUE(gained.contains(k.logged)) << gained.toStdString();
  }
  // The user name is a global that the fixture does not reset.
  g_strDbUser = oldUser;
  qunsetenv("ORVELT_TEST_ARGS_OUT");
}

// A Program shortcut's relative name is the add-in's own program, else the
// program folder's: never one the search path or the current folder finds,
// and never one that leads out of both folders.
TEST_F(Addins, AProgramShortcutRunsTheAddinsOwnProgramNotOneOnThePath) {
  const QString out = m_home.file("who.txt");
  qputenv("ORVELT_TEST_ARGS_OUT", out.toUtf8());
  // The script writes to a .part file and then renames it, so the waiting test sees either no
  // output or the whole line. The word after "who:" tells which of the equally named copies ran.
  const auto script = [&](const QString &file, const QString &who) {
    writeFile(file, ("#!/bin/sh\nprintf 'who:" + who + " %s\\n' \"$*\" > \"$ORVELT_TEST_ARGS_OUT.part\"\n"
                     "mv \"$ORVELT_TEST_ARGS_OUT.part\" \"$ORVELT_TEST_ARGS_OUT\"\n")
                        .toUtf8());
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  // The same names earlier on the search path and in the current folder.
  const QString bin = m_home.file("bin");
  // elsewhere.sh exists just in these two places, so it must be refused, while the other two names
  // also have a rightful copy that must win.
  for (const char *name : {"tool.sh", "helper.sh", "elsewhere.sh"}) {
    script(bin + "/" + name, "path");
    script(m_home.file(QString("cwd/") + name), "cwd");
  }
  const QString folder = addins() + "/tools";
  script(folder + "/tool.sh", "addin");
  script(folder + "/sub/deep.sh", "addin-sub");
  // helper.sh is absent from the add-in's folder, which makes the lookup fall back to the program
  // folder.
  script(g_arrPath.value(0) + "helper.sh", "program");
  script(m_home.file("outside/out.sh"), "outside");
  // The link's name lies inside the add-in's folder but its target does not, so the check has to
  // follow the link to refuse it.
  ASSERT_TRUE(QFile::link(m_home.file("outside/out.sh"), folder + "/link.sh"));
  writeDescription(folder,
                   "<a id='tools'><Initialize>"
                   "<Process shortcut='[Program(tool.sh,a)]'/>"
                   "</Initialize><Extension path='%frmMain%\\%MainMenu%\\mnuTools'>"
                   "<Item id='x' Shortcut='[Program(sub\\deep.sh,b)]'/></Extension></a>");
  const QByteArray path = qgetenv("PATH");
  // Put in front of the old path, so a lookup through PATH would find these copies first.
  qputenv("PATH", bin.toUtf8() + ":" + path);
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(m_home.file("cwd")));
  g_objAddins = std::make_unique<cAddinsCollection>();
  g_objAddins->ConfigFile = "addin.xml";
  g_objAddins->LoadAddins(addins());
  ASSERT_EQ(g_objAddins->Addins().size(), 1u);

  // Through the main window's hooks: the add-in's folder is the base.
  subRunAddinInitShortcuts();
  EXPECT_EQ(waitForProgramOutput(out), QStringList{"who:addin a"});
  // Without this the next wait could be satisfied by the answer of the run before.
  QFile::remove(out);
  // The hook finds the item by extension path, item key and id, then runs its shortcut. The
  // backslash in sub\deep.sh counts as a folder separator.
  subRunExtensionShortcut("%frmMain%\\%MainMenu%", "Item", "x");
  EXPECT_EQ(waitForProgramOutput(out), QStringList{"who:addin-sub b"});

  const QString refused = u8("错误提示|外部调用执行失败！\n程序%1不在插件文件夹或程序文件夹中");
  struct Case {
    QString name;
    QString who;      // the program that ran, "" when refused
    QString message;  // the box shown
  };
  // The two names with ".." are refused although both lead to existing scripts, and
  // ../tools/tool.sh even ends in the add-in's own folder. A folder such as sub is not a program.
  // An absolute path is run as given, so the last row reaches the copy in bin.
  const QList<Case> cases = {
      {"tool.sh", "who:addin c", {}},
      {"helper.sh", "who:program c", {}},
      {"./tool.sh", "who:addin c", {}},
      {"elsewhere.sh", {}, refused.arg("elsewhere.sh")},
      {"../tools/tool.sh", {}, refused.arg("../tools/tool.sh")},
      {"..\\..\\bin\\tool.sh", {}, refused.arg("..\\..\\bin\\tool.sh")},
      {"link.sh", {}, refused.arg("link.sh")},
      {"sub", {}, refused.arg("sub")},
      {bin + "/tool.sh", "who:path c", {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name.toStdString());
    ScriptedPrompter::instance().clear();
    QFile::remove(out);
    // A Program shortcut needs no plugin class, so that argument is empty; the last one is the
    // folder against which relative names are resolved.
    g_objAddins->ExcuteExtenShortcut("", "[Program(" + k.name + ",c)]", folder);
    QStringList shown;
    for (const auto &a : ScriptedPrompter::instance().asked)
      shown << a.request.title + "|" + a.request.text;
    if (k.who.isEmpty()) {
      EXPECT_EQ(shown, QStringList{k.message});
      // A program started by mistake would write its file a little later, so the check for its
      // absence waits a moment first.
      QThread::msleep(200);
      EXPECT_FALSE(QFileInfo::exists(out));
    } else {
      EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
      EXPECT_EQ(waitForProgramOutput(out), QStringList{k.who});
    }
  }
  // The current folder and PATH belong to the whole test process, so both are put back for the
  // tests that follow.
  ASSERT_TRUE(QDir::setCurrent(before));
  qputenv("PATH", path);
  qunsetenv("ORVELT_TEST_ARGS_OUT");
  g_objAddins.reset();
}

TEST_F(Addins, MacrosReachThePluginAsLiveObjectsAndPasswordsOnlyAsValues) {
  const QString folder = addins() + "/rec";
  copyRecorder(folder);
  writeDescription(folder,
                   "<a id='rec'><Runtime><Import assembly='rec.so' class='Rec.Recorder'/>"
                   "</Runtime></a>");
  cAddinsCollection &c = load();
  QObject form;
  form.setObjectName("frmMain");
  auto *menu = new QObject(&form);
  menu->setObjectName("mnuFile");
  c.setMainForm(&form);
  // The worker's password is supplied through a function that the collection calls, whereas the
  // database password is read from a global.
  c.workerPassword = [] { return QString("worker-secret-77"); };
  const QString oldDbPassword = g_strDbPassword;
  g_strDbPassword = "db-secret-99";
  g_strWorkerNo = "W01";

  // The object macro finds a child of the main form by name in any case, so MNUFILE reaches
  // mnuFile. The recorder notes the addresses it gets, which proves that the plugin holds the live
  // objects and not copies.
  c.ExcuteExtenShortcut("Rec.Recorder", "[Interface(objects,%b001%,%OBJECT%MNUFILE)]");
  // A name the form does not have arrives as a null object, noted as 0 with an empty name, and the
  // call still takes place.
  c.ExcuteExtenShortcut("Rec.Recorder", "[Interface(objects,%B001%,%OBJECT%nothing)]");
  c.ExcuteExtenShortcut("Rec.Recorder", "[Interface(m3,%b004%,%C002%,%c001%)]");
  const QString db = QString::number(quintptr(LIB_DB_Connection()));
  EXPECT_EQ(recorderCalls(),
            (QStringList{"objects(" + db + "|" + QString::number(quintptr(menu)) + "|mnuFile)",
                         "objects(" + db + "|0|)", "m3(db-secret-99|worker-secret-77|W01)"}));

  const QString out = m_home.file("args.txt");
  qputenv("ORVELT_TEST_ARGS_OUT", out.toUtf8());
  // For a program the two password macros stay on the command line as typed, and their values
  // travel in the variables B004 and C002. Other macros are replaced: the worker number by its
  // value, the menu by its address.
  c.ExcuteExtenShortcut("", "[Program(" + kArgsProgram + ",%B004%,%c002%,%C001%,%OBJECT%mnuFile)]");
  EXPECT_EQ(waitForProgramOutput(out),
            (QStringList{"arg:%B004%,", "arg:%c002%,", "arg:W01,",
                         "arg:" + QString::number(quintptr(menu)), "B004:db-secret-99",
                         "C002:worker-secret-77"}));
  qunsetenv("ORVELT_TEST_ARGS_OUT");
  // A failing call is logged without its values.
  c.ExcuteExtenShortcut("Rec.Recorder", "[Interface(m2,%B004%)]");
  c.ExcuteExtenShortcut("", "[Program(/nonexistent/p,%B004%,%C002%)]");
  const QString day = log();
  EXPECT_FALSE(day.contains("db-secret-99"));
  EXPECT_FALSE(day.contains("worker-secret-77"));
  // Proves that the failure was logged at all; an empty log would pass the two checks above.
  EXPECT_TRUE(day.contains("m2")) << day.toStdString();
  g_strDbPassword = oldDbPassword;
  g_strWorkerNo.clear();
}

TEST_F(Addins, TheFirstFolderOfAnIdWinsAndBrokenOnesAreLeftOut) {
  // Folder a comes before b, and ids are compared without regard to case, so dup keeps its place
  // and DUP is dropped without a box.
  writeDescription(addins() + "/a", "<x id='dup' name='first'/>");
  writeDescription(addins() + "/b", "<x id='DUP' name='second'/>");
  writeDescription(addins() + "/c", "<x id='broken'");
  // Stray text ends the reading of the extension, but the header was good, so the add-in is still
  // listed; c, which is not well-formed XML, is not.
  writeDescription(addins() + "/d", "<x id='part'><Extension path='p'>t</Extension></x>");
  writeDescription(addins() + "/e", "<x id='other'/>", "other.xml");
  // A description one level deeper, below a hidden folder, must not be picked up.
  writeDescription(addins() + "/.staging-1/f", "<x id='staged'/>");
  cAddinsCollection &c = load();
  QStringList ids;
  for (const auto &a : c.Addins()) ids << a->ID + "=" + a->Name + ":" + QString::number(a->Status);
  EXPECT_EQ(ids, (QStringList{"dup=first:1", "part=:1"}));
  EXPECT_EQ(c.Path, addins());
  // An empty path leaves the loaded list as it is, while a folder that does not exist, tried next,
  // empties it.
  c.LoadAddins("");
  EXPECT_EQ(c.Addins().size(), 2u);
  c.LoadAddins(m_home.file("none"));
  EXPECT_TRUE(c.Addins().empty());
  EXPECT_TRUE(shown().isEmpty());
}

TEST_F(Addins, RemovalAtExitDeletesOnlyDirectSubfolders) {
  writeDescription(addins() + "/one", "<x id='one'/>");
  writeDescription(addins() + "/two", "<x id='two'/>");
  writeDescription(addins() + "/keep", "<x id='keep'/>");
  cAddinsCollection &c = load();
  ASSERT_EQ(c.Addins().size(), 3u);
  // A marked add-in whose folder is the add-ins folder itself, or lies
  // outside it, leaves the list but not the disk.
  auto root = std::make_unique<cAddin>();
  // Status 2 marks an add-in for removal; after loading it is 1. Here the folder is the add-ins
  // folder itself, and deleting it would take keep along.
  root->ID = "root";
  root->AddinPath = addins();
  root->Status = 2;
  auto outside = std::make_unique<cAddin>();
  outside->ID = "outside";
  outside->AddinPath = m_home.file("CFG");
  outside->Status = 2;
  c.Add(std::move(root));
  c.Add(std::move(outside));
  // Loaded add-ins are marked through the collection by id; keep stays unmarked and must survive
  // both in the list and on disk.
  c.Item("one")->Status = 2;
  c.Item("two")->Status = 2;
  subRemoveDeletedAddins();
  QStringList left;
  for (const auto &a : c.Addins()) left << a->ID;
  // All four marked add-ins leave the list, including the two whose folders may not be deleted.
  EXPECT_EQ(left, QStringList{"keep"});
  EXPECT_FALSE(QFileInfo::exists(addins() + "/one"));
  EXPECT_FALSE(QFileInfo::exists(addins() + "/two"));
  EXPECT_TRUE(QFileInfo::exists(addins() + "/keep/addin.xml"));
  EXPECT_TRUE(QFileInfo::exists(m_home.file("CFG")));
}
