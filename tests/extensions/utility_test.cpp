// The file, folder and process routines of the extensions: path texts,
// folders made level by level, folder trees deleted only inside their root,
// and programs started without a shell.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/ui/filedialog.h"
#include "extensions/core/utility.h"
#include "extensions/utilityui.h"
#include "extensionstest.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

// A program home of its own inside a folder of the test, and the current
// folder somewhere else, which no routine may use or change.
class Utility : public testing::Test {
 protected:
  void SetUp() override {
    // An unset variable and an empty one both read back as empty here, so TearDown() unsets it in
    // either case.
    m_oldHome = qgetenv("ORVELT_HOME");
    ASSERT_TRUE(QDir().mkpath(home()));
    qputenv("ORVELT_HOME", home().toUtf8());
    m_oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_elsewhere.path()));
  }
  void TearDown() override {
    // Checked before the folder is put back, and against the canonical path, because the temporary
    // folder's own path may run through a link.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(m_elsewhere.path()).canonicalFilePath())
        << "a routine changed the current folder";
    QDir::setCurrent(m_oldCurrent);
    if (m_oldHome.isEmpty())
      qunsetenv("ORVELT_HOME");
    else
      qputenv("ORVELT_HOME", m_oldHome);
  }
  // The home lies one level below m_outer, so the delete tests can name its parent and still stay
  // inside a folder of the test.
  QString home(const QString &relative = {}) const {
    const QString h = m_outer.filePath("home");
    return relative.isEmpty() ? h : h + '/' + relative;
  }

  QTemporaryDir m_outer;
  QTemporaryDir m_elsewhere;
  QString m_oldCurrent;
  QByteArray m_oldHome;
};

TEST_F(Utility, PathTexts) {
  // An empty path stays empty even when a slash is asked for, since a lone slash would name the
  // root of the disk. One slash at most is added or removed: a// becomes a/, and adding leaves a//
  // alone.
  struct Case {
    const char *path;
    bool add;
    const char *result;
  } trailing[] = {{"", true, ""},       {"", false, ""},     {"a", true, "a/"},
                  {"a", false, "a"},    {"a/", true, "a/"},  {"a/", false, "a"},
                  {"a//", true, "a//"}, {"a//", false, "a/"}};
  for (const Case &c : trailing)
    EXPECT_EQ(strTrailingBackslash(u8(c.path), c.add), u8(c.result))
        << c.path << (c.add ? " add" : " remove");
  // The parent keeps its closing slash, a path that ends in one is its own parent, and a bare name
  // has none.
  const std::pair<const char *, const char *> parents[] = {
      {"a", ""}, {"/x/a.xml", "/x/"}, {"/x/", "/x/"}, {"", ""}, {"插件/说明.xml", "插件/"}};
  for (const auto &[path, parent] : parents)
    EXPECT_EQ(strParentFolder(u8(path)), u8(parent)) << path;
  EXPECT_TRUE(blnHasDriveColon("C:\\a"));
  EXPECT_TRUE(blnHasDriveColon("a:"));
  EXPECT_TRUE(blnHasDriveColon("x/y:z"));
  EXPECT_FALSE(blnHasDriveColon("//server/share"));
  // A relative path goes below ORVELT_HOME, or below the second argument when one is given; an
  // empty path stays empty and does not turn into the home itself.
  EXPECT_EQ(strResolvePath("addins/x"), home() + "/addins/x");
  EXPECT_EQ(strResolvePath("/abs/x"), "/abs/x");
  EXPECT_EQ(strResolvePath("x", "/base"), "/base/x");
  EXPECT_EQ(strResolvePath(""), "");
}

TEST_F(Utility, FolderPathsAreMadeBelowTheProgramFolderLevelByLevel) {
  EXPECT_EQ(intCreateFolderPath("InfoCenter/News/1"), 0);
  EXPECT_TRUE(QFileInfo(home("InfoCenter/News/1")).isDir());
  EXPECT_FALSE(QFileInfo::exists(m_elsewhere.filePath("InfoCenter")));
  // Again: nothing to make.
  EXPECT_EQ(intCreateFolderPath("InfoCenter/News/1"), 0);
  EXPECT_EQ(intCreateFolderPath(home("abs/made")), 0);
  EXPECT_TRUE(QFileInfo(home("abs/made")).isDir());

  // A middle level that is a file: -1, the levels above it stay.
  writeFile(home("top/mid"), "a file");
  EXPECT_EQ(intCreateFolderPath("top/mid/low"), -1);
  EXPECT_TRUE(QFileInfo(home("top")).isDir());
  EXPECT_TRUE(QFileInfo(home("top/mid")).isFile());
  EXPECT_EQ(intCreateFolderPath("new/then/mid-is-file"), 0);
  writeFile(home("made/file"), "x");
  // Here the file sits two levels above the last folder, so looking at the direct parent alone
  // would not be enough.
  EXPECT_EQ(intCreateFolderPath("made/file/below/more"), -1);
  EXPECT_TRUE(QFileInfo(home("made")).isDir());
  EXPECT_EQ(intCreateFolderPath(""), -1);
}

TEST_F(Utility, FilesAreDeletedBelowTheProgramFolderAndFailuresAreQuiet) {
  writeFile(home("TMP/a.txt"), "a");
  // A twin at the same relative path in the current folder shows which base the delete used.
  writeFile(m_elsewhere.filePath("TMP/a.txt"), "b");
  subDeleteFile("TMP/a.txt");
  EXPECT_FALSE(QFile::exists(home("TMP/a.txt")));
  EXPECT_TRUE(QFile::exists(m_elsewhere.filePath("TMP/a.txt")));
  subDeleteFile("TMP/none.txt");
  subDeleteFile("");
  subDeleteFile("TMP");
  EXPECT_TRUE(QFileInfo(home("TMP")).isDir());
}

TEST_F(Utility, FolderTreesGoWithWhatIsReadOnlyAndOnlyInsideTheirRoot) {
  const QString root = home("addins");
  writeFile(root + "/one/a.txt", "a");
  writeFile(root + "/one/ro.txt", "ro");
  writeFile(root + "/one/sub/b.txt", "b");
  writeFile(root + "/one/rosub/c.txt", "c");
  QFile::setPermissions(root + "/one/ro.txt", QFile::ReadOwner);
  // Removing c.txt needs write access to rosub and not to the file, so force has to open the
  // folder up before it can empty it.
  QFile::setPermissions(root + "/one/rosub", QFile::ReadOwner | QFile::ExeOwner);

  // Without force a read-only entry refuses the whole delete.
  EXPECT_FALSE(blnDeleteFolder(root + "/one", false, root));
  // The refusal must come before anything is removed, otherwise the folder would be left half
  // deleted.
  EXPECT_TRUE(QFile::exists(root + "/one/a.txt"));
  EXPECT_TRUE(blnDeleteFolder(root + "/one", true, root));
  EXPECT_FALSE(QFileInfo::exists(root + "/one"));
  EXPECT_FALSE(blnDeleteFolder(root + "/one", true, root)) << "a missing folder";

  // Refused, with nothing touched.
  writeFile(root + "/two/keep.txt", "k");
  writeFile(home("themes/t/keep.txt"), "k");
  writeFile(home("orvelt.ini"), "[LIB-DATA]\n");
  QTemporaryDir outside;
  writeFile(outside.filePath("keep.txt"), "k");
  ASSERT_TRUE(QFile::link(outside.path(), root + "/link"));
  // Each case but the first few would stay inside the test's folder if the
  // refusal failed.
  struct Case {
    // Lying inside the given root is not enough: the home is refused even with its parent as root,
    // and so is a folder that contains the home. What counts is where a path leads, so two/.. is
    // the root itself and link is the folder outside.
    QString folder, root;
  } refused[] = {{"", root},
                 {"/", root},
                 {home(), root},
                 {home(), m_outer.path()},
                 {m_outer.path(), QFileInfo(m_outer.path()).absolutePath()},
                 {root, root},
                 {root + "/", root},
                 {root + "/two/..", root},
                 {home("themes/t"), root},
                 {"themes/t", root},
                 {outside.path(), root},
                 {root + "/link", root},
                 {root + "/two", ""}};
  for (const Case &c : refused)
    EXPECT_FALSE(blnDeleteFolder(c.folder, true, c.root))
        << c.folder.toStdString() << " in " << c.root.toStdString();
  for (const QString &kept : {root + "/two/keep.txt", home("themes/t/keep.txt"), home("orvelt.ini"),
                              outside.filePath("keep.txt")})
    EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();

  // A relative folder lies below the program folder.
  EXPECT_TRUE(blnDeleteFolder("addins/two", true, "addins"));
  EXPECT_FALSE(QFileInfo::exists(root + "/two"));
  // The link goes, what it pointed at stays.
  writeFile(root + "/three/x", "x");
  // Unlike root/link above, this link is an entry inside the folder being deleted, so it is
  // removed as a link and must not be entered.
  ASSERT_TRUE(QFile::link(outside.path(), root + "/three/link"));
  EXPECT_TRUE(blnDeleteFolder(root + "/three", true, root));
  EXPECT_TRUE(QFile::exists(outside.filePath("keep.txt")));
}

TEST_F(Utility, ProgramsGetTheirArgumentsWithoutAShellAndAreWaitedFor) {
  const QString out = m_elsewhere.filePath("args.txt");
  // The script writes its argument count and each argument on a line, then
  // marks that it ended after a pause.
  const QString script =
      QStringLiteral("sleep 0.3; printf '%s\\n' \"$#\" \"$@\" > \"$0\"; echo ended >> \"$0\"");
  QString error = "untouched";
  // With -c, sh takes the first text after the script as $0, here the output file, so two
  // arguments are counted. The blank in a b does not split it, and $(x) arrives as plain text,
  // because no shell reads the command line on the way.
  EXPECT_EQ(intShellAndWait("/bin/sh", {"-c", script, out, "a b", "$(x)"}, 1, &error), 0);
  EXPECT_EQ(error, "untouched");
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the call returned before the program ended";
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "2\na b\n$(x)\nended\n");

  error.clear();
  EXPECT_EQ(intShellAndWait("/no/such/program", {"x"}, 1, &error), -1);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(intShellAndWait("BIN/missing-updater", {}, 1, &error), -1);
  EXPECT_EQ(intShellAndWait("", {}), -1);
}

TEST_F(Utility, CurrentFolderIsSetOnlyWhenAsked) {
  EXPECT_FALSE(blnSetCurrentFolder(home("no-such-folder")));
  EXPECT_FALSE(blnSetCurrentFolder(""));
  ASSERT_TRUE(blnSetCurrentFolder(home()));
  EXPECT_EQ(QDir::currentPath(), QFileInfo(home()).canonicalFilePath());
  // Back to m_elsewhere, because TearDown() fails a test that ends in another folder.
  ASSERT_TRUE(blnSetCurrentFolder(m_elsewhere.path()));
}

TEST_F(Utility, OpenFileDialogGoesThroughTheSeam) {
  orvelt::ui::FileDialogRequest asked;
  QString answer;
  // The runner holds references to asked and answer, so it must be removed at the end of the test.
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &r) {
    asked = r;
    return orvelt::ui::FileDialogAnswer{answer, 1};
  });
  answer = home("BIN/updater");
  // The zero characters are appended one by one because a C string would end at the first. The
  // request must carry them as one bar between label and pattern, with none at the end.
  const QString filter = u8("执行程序(*.exe)") + QChar(0) + "*.exe" + QChar(0);
  EXPECT_EQ(strShowOpenFileDialog(nullptr, u8("选择升级程序"), filter, "BIN"), answer);
  EXPECT_EQ(asked.title, u8("选择升级程序"));
  EXPECT_EQ(asked.filter, u8("执行程序(*.exe)|*.exe"));
  EXPECT_EQ(asked.folder, home("BIN"));
  EXPECT_FALSE(asked.save);
  answer.clear();
  EXPECT_EQ(strShowOpenFileDialog(nullptr, "t", "All|*", ""), "") << "cancelled";
  // With the slash this is 255 characters, and so long an answer is treated like a cancelled
  // dialog.
  answer = "/" + QString(254, u'a');
  EXPECT_EQ(strShowOpenFileDialog(nullptr, "t", "All|*", ""), "") << "beyond the buffer";
  orvelt::ui::setFileDialogRunner({});
}

}  // namespace
