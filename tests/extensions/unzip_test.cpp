// The package reader: entries listed with their folders, descriptions found
// in any folder, selected entries extracted, and packages whose entries
// would leave the target folder refused whole.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <zip.h>

#include "addinfixtures.h"
#include "extensions/core/unzip.h"
#include "extensionstest.h"

using namespace orvelt::test;

namespace {

QStringList listing(const cUnzip &u) {
  QStringList out;
  for (int i = 1; i <= u.FileCount(); ++i)
    out << u.FileDirectory(i) + "|" + u.FileName(i) + "|" + QString::number(u.FileSize(i));
  return out;
}

}  // namespace

TEST(Unzip, EntriesListWithTheirFoldersAndDescriptionsAreFoundInAnyFolder) {
  QTemporaryDir dir;
  const QString pkg = dir.filePath("a.hpz");
  makeZip(pkg, {{"ext/", {}, false, true},
                {"ext/ADDIN.xml", "<a/>"},
                {"addin.xml", "<b/>"},
                {"two/deep/addin.XML", "<c/>"},
                {"two/readme.txt", "hello"}});
  cUnzip u;
  u.setZipFile(pkg);
  u.Directory();
  EXPECT_EQ(listing(u), (QStringList{"ext|ADDIN.xml|4", "|addin.xml|4", "two/deep|addin.XML|4",
                                     "two|readme.txt|5"}));
  EXPECT_TRUE(u.IsExistFile("ADDIN.XML"));
  EXPECT_FALSE(u.IsExistFile("ext"));
  QStringList folders;
  EXPECT_EQ(u.GetFilePath("addin.xml", folders), 3);
  EXPECT_EQ(folders, (QStringList{"", "ext", "", "two/deep"}));
  EXPECT_FALSE(u.blnUnsafe());
  EXPECT_TRUE(u.FileSelected(1));
  EXPECT_FALSE(u.FileEncrypted(1));
  EXPECT_EQ(u.FileCompressionMethod(4), "Stored");
  EXPECT_EQ(u.FileName(0), "");  // out of range
  EXPECT_EQ(u.FileName(5), "");
  // A second listing appends; a new archive empties the list.
  u.Directory();
  EXPECT_EQ(u.FileCount(), 8);
  u.setZipFile(pkg);
  EXPECT_EQ(u.FileCount(), 0);

  makeZip(pkg, {{"ext/addin.xml", "<a/>"}});
  u.setZipFile(pkg);
  u.Directory();
  EXPECT_EQ(u.GetFilePath("ADDIN.XML", folders), 1);
  EXPECT_EQ(folders, (QStringList{"", "ext"}));

  qint32 major = -1, minor = -1, revision = -1;
  QDateTime date;
  QString extra;
  u.GetVersion(major, minor, revision, date, extra);
  EXPECT_EQ(QString("%1.%2.%3").arg(major).arg(minor).arg(revision),
            QString::fromLatin1(zip_libzip_version()).section('-', 0, 0));
}

TEST(Unzip, SelectedEntriesAreExtractedBelowTheFolder) {
  QTemporaryDir dir;
  const QString pkg = dir.filePath("a.hpz");
  makeZip(pkg, {{"p/addin.xml", "<a/>"}, {"p/lib/x.so", "bin"}, {"p/skip.txt", "no"}});
  cUnzip u;
  EXPECT_FALSE(u.Unzip());  // no archive set
  u.setZipFile(pkg);
  u.Directory();
  u.setFileSelected(3, false);
  u.setUnzipFolder(dir.filePath("out"));
  u.UseFolderNames = true;
  ASSERT_TRUE(u.Unzip()) << u.lastError().toStdString();
  const auto state = folderState(dir.filePath("out"));
  EXPECT_EQ(state.keys(), (QStringList{"p", "p/addin.xml", "p/lib", "p/lib/x.so"}));
  // Without folder names every file lands in the folder itself.
  u.setUnzipFolder(dir.filePath("flat"));
  u.UseFolderNames = false;
  ASSERT_TRUE(u.Unzip());
  EXPECT_EQ(folderState(dir.filePath("flat")).keys(), (QStringList{"addin.xml", "x.so"}));
  // A file already there is not replaced unless asked.
  EXPECT_FALSE(u.Unzip());
  u.OverwriteExisting = true;
  EXPECT_TRUE(u.Unzip());
}

TEST(Unzip, PackagesWithEscapingEntriesAreRefusedWhole) {
  struct Case {
    const char *what;
    QList<ZipItem> items;
  };
  const QList<Case> cases = {
      {"parent", {{"ok/addin.xml", "<a/>"}, {"../x", "evil"}}},
      {"absolute", {{"ok/addin.xml", "<a/>"}, {"/x", "evil"}}},
      {"drive", {{"ok/addin.xml", "<a/>"}, {"C:/x", "evil"}}},
      {"backslashes", {{"ok/addin.xml", "<a/>"}, {"a\\..\\..\\x", "evil"}}},
      {"inner parent", {{"ok/addin.xml", "<a/>"}, {"ok/../../x", "evil"}}},
      {"link", {{"ok/addin.xml", "<a/>"}, {"ok/l", "/etc/passwd", true}}},
      {"oversize", {{"ok/addin.xml", "<a/>"}, {"ok/big.bin", QByteArray(5000, 'x')}}},
  };
  const qint64 oldLimit = cUnzip::kMaxEntryBytes;
  cUnzip::kMaxEntryBytes = 4096;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString pkg = dir.filePath("bad.hpz");
    makeZip(pkg, c.items);
    QDir().mkpath(dir.filePath("target/inner"));
    cUnzip u;
    u.setZipFile(pkg);
    u.Directory();
    EXPECT_TRUE(u.blnUnsafe());
    u.setUnzipFolder(dir.filePath("target/inner"));
    u.UseFolderNames = true;
    EXPECT_FALSE(u.Unzip());
    EXPECT_TRUE(folderState(dir.filePath("target")).keys() == QStringList{"inner"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
  }
  cUnzip::kMaxEntryBytes = oldLimit;
  // What is no zip lists nothing.
  QTemporaryDir dir;
  for (const QByteArray &bytes : {QByteArray(), QByteArray("PK\x03\x04 broken"), QByteArray("text")}) {
    writeFile(dir.filePath("no.hpz"), bytes);
    cUnzip u;
    u.setZipFile(dir.filePath("no.hpz"));
    u.Directory();
    EXPECT_EQ(u.FileCount(), 0);
    EXPECT_FALSE(u.IsExistFile("addin.xml"));
  }
}
