// The package reader: entries listed with their folders, descriptions found
// in any folder, selected entries extracted, and packages whose entries
// would leave the target folder refused whole.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <zip.h>

#include "addinfixtures.h"
#include "support/handzip.h"
#include "extensions/core/unzip.h"
#include "extensionstest.h"

using namespace orvelt::test;

namespace {

// Entries are numbered from 1 to FileCount. Each becomes folder|name|size, with an empty folder
// for an entry at the top of the package.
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
  // The first item is a folder entry. It does not appear in the listing and is not counted, so
  // five items give four files.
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
  // The name is compared without case and without its folder.
  EXPECT_TRUE(u.IsExistFile("ADDIN.XML"));
  EXPECT_FALSE(u.IsExistFile("ext"));
  QStringList folders;
  // The result is the number of hits, and the folders start at position 1 with an empty string
  // before them. The empty string at position 2 is a real hit: the addin.xml at the top of the
  // package.
  EXPECT_EQ(u.GetFilePath("addin.xml", folders), 3);
  EXPECT_EQ(folders, (QStringList{"", "ext", "", "two/deep"}));
  EXPECT_FALSE(u.blnUnsafe());
  // Files are selected as soon as they are listed, so a caller only has to deselect what it does
  // not want.
  EXPECT_TRUE(u.FileSelected(1));
  EXPECT_FALSE(u.FileEncrypted(1));
  EXPECT_EQ(u.FileCompressionMethod(4), "Stored");
  EXPECT_EQ(u.FileName(0), "");  // out of range
  EXPECT_EQ(u.FileName(5), "");
  // A second listing appends; a new archive empties the list.
  u.Directory();
  // Four files listed twice make eight.
  EXPECT_EQ(u.FileCount(), 8);
  u.setZipFile(pkg);
  // Setting the archive empties the list but does not read it; that takes another call of
  // Directory.
  EXPECT_EQ(u.FileCount(), 0);

  makeZip(pkg, {{"ext/addin.xml", "<a/>"}});
  u.setZipFile(pkg);
  u.Directory();
  // The same list is passed in again and comes back with two strings, so it is refilled and not
  // added to.
  EXPECT_EQ(u.GetFilePath("ADDIN.XML", folders), 1);
  EXPECT_EQ(folders, (QStringList{"", "ext"}));

  qint32 major = -1, minor = -1, revision = -1;
  QDateTime date;
  QString extra;
  u.GetVersion(major, minor, revision, date, extra);
  // The version reported is that of libzip, compared without the suffix that may follow a hyphen.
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
  // Number 3 is p/skip.txt. The numbers exist only after Directory, so the selection has to come
  // after it.
  u.setFileSelected(3, false);
  u.setUnzipFolder(dir.filePath("out"));
  u.UseFolderNames = true;
  ASSERT_TRUE(u.Unzip()) << u.lastError().toStdString();
  // The target folder was not made beforehand; Unzip creates it along with the folders below it.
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
  // Every case starts with a harmless entry, so an empty target shows that the package was refused
  // whole and not just the bad entry. In a\..\..\x the backslashes count as separators: one step
  // down and two up ends above the target. The oversize entry has 5000 bytes against the limit of
  // 4096 set below.
  const QList<Case> cases = {
      {"parent", {{"ok/addin.xml", "<a/>"}, {"../x", "evil"}}},
      {"absolute", {{"ok/addin.xml", "<a/>"}, {"/x", "evil"}}},
      {"drive", {{"ok/addin.xml", "<a/>"}, {"C:/x", "evil"}}},
      {"backslashes", {{"ok/addin.xml", "<a/>"}, {"a\\..\\..\\x", "evil"}}},
      {"inner parent", {{"ok/addin.xml", "<a/>"}, {"ok/../../x", "evil"}}},
      {"link", {{"ok/addin.xml", "<a/>"}, {"ok/l", "/etc/passwd", true}}},
      {"oversize", {{"ok/addin.xml", "<a/>"}, {"ok/big.bin", QByteArray(5000, 'x')}}},
  };
  // The limit is static and shared by all cUnzip objects, so the old value is kept and put back
  // after the loop.
  const qint64 oldLimit = cUnzip::kMaxEntryBytes;
  cUnzip::kMaxEntryBytes = 4096;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString pkg = dir.filePath("bad.hpz");
    makeZip(pkg, c.items);
    // Extraction goes one level below target, so an entry climbing one step would land in target,
    // where the check of its contents would see it.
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
  // An empty file, a zip signature followed by junk, and plain text: none is an archive, and all
  // three end in an empty list.
  for (const QByteArray &bytes : {QByteArray(), QByteArray("PK\x03\x04 broken"), QByteArray("text")}) {
    writeFile(dir.filePath("no.hpz"), bytes);
    cUnzip u;
    u.setZipFile(dir.filePath("no.hpz"));
    u.Directory();
    EXPECT_EQ(u.FileCount(), 0);
    EXPECT_FALSE(u.IsExistFile("addin.xml"));
  }
}

// Packages made to fill the disk: refused before anything is written, or,
// for an entry that lies about its size, as soon as it unpacks past it,
// with what it wrote taken back. The bodies are small: deflated zeros.
TEST(Unzip, BombsAreRefusedAndLeaveNothingBehind) {
  const QByteArray zeros(256 << 10, '\0');
  // One real entry and four that bring no data of their own make five, exactly the limit set
  // below. The package is therefore refused for the overlap and not for the number of entries.
  QList<HandEntry> overlapping{deflatedEntry("p/addin.xml", zeros)};
  for (int i = 0; i < 4; ++i)
    overlapping << HandEntry{"p/copy" + QByteArray::number(i), {}, 0, 0, 0, 0};
  QList<HandEntry> six;
  for (int i = 0; i < 6; ++i) six << storedEntry("p/x" + QByteArray::number(i), "x");
  struct Case {
    const char *what;
    QByteArray package;
    bool listed;     // refused only while unpacking
    QString reason;  // a part of lastError()
  };
  // Three declared sizes of 1 << 30 add up to 3221225472, above the total of 2147483648, which two
  // of them would just reach. The lying header declares 10 bytes for 65536, which shows only while
  // unpacking, so that package is listed first.
  const QList<Case> cases = {
      {"declared total",
       handZip({lyingEntry("p/a", "x", 1 << 30), lyingEntry("p/b", "x", 1 << 30),
                lyingEntry("p/c", "x", 1 << 30)}),
       false, u8("超过上限2147483648字节")},
      {"lying header",
       handZip({storedEntry("p/addin.xml", "<a/>"), lyingEntry("p/big", QByteArray(64 << 10, '\0'), 10)}),
       true, u8("解压后超过声明的10字节")},
      {"overlapping entries", handZip(overlapping), false, u8("的数据重叠")},
      {"entry count", handZip(six), false, u8("包含6个文件，超过上限5个")},
  };
  const qint64 oldEntries = cUnzip::kMaxEntries;
  cUnzip::kMaxEntries = 5;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString pkg = dir.filePath("bomb.hpz");
    writeFile(pkg, c.package);
    cUnzip u;
    u.setZipFile(pkg);
    u.Directory();
    // A package refused on sight lists nothing, and Directory already leaves the reason in
    // lastError.
    EXPECT_EQ(u.FileCount() > 0, c.listed);
    if (!c.listed) {
      EXPECT_TRUE(u.lastError().contains(c.reason)) << u.lastError().toStdString();
    }
    EXPECT_FALSE(u.blnUnsafe());
    u.setUnzipFolder(dir.filePath("staging/inner"));
    u.UseFolderNames = true;
    EXPECT_FALSE(u.Unzip());
    // Unzip ends with the same reason, also where Directory had given it before, so a caller may
    // look at lastError after either call.
    EXPECT_TRUE(u.lastError().contains(c.reason)) << u.lastError().toStdString();
    // A refusal is kept apart from a stop asked for by the caller.
    EXPECT_FALSE(u.cancelled());
    EXPECT_TRUE(folderState(dir.filePath("staging")).isEmpty())
        << folderState(dir.filePath("staging")).keys().join(' ').toStdString();
  }
  cUnzip::kMaxEntries = oldEntries;
}

TEST(Unzip, AllowsNoMoreThanTheDiskHasFree) {
  QTemporaryDir dir;
  const QString pkg = dir.filePath("a.hpz");
  makeZip(pkg, {{"p/addin.xml", "<a/>"}});
  // Another shared static value. It is put back before the second Unzip, which has to succeed with
  // the same object.
  const qint64 oldMargin = cUnzip::kFreeSpaceMargin;
  // As if the disk were full: no disk keeps this much free.
  cUnzip::kFreeSpaceMargin = qint64(1) << 62;
  cUnzip u;
  u.setZipFile(pkg);
  u.Directory();
  u.setUnzipFolder(dir.filePath("staging"));
  EXPECT_FALSE(u.Unzip());
  EXPECT_TRUE(u.lastError().startsWith(u8("磁盘空间不足"))) << u.lastError().toStdString();
  // The space is checked before the target folder is created.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("staging")));
  cUnzip::kFreeSpaceMargin = oldMargin;
  ASSERT_TRUE(u.Unzip()) << u.lastError().toStdString();
  // UseFolderNames was not set, so the file lands without its folder p.
  EXPECT_EQ(folderState(dir.filePath("staging")).keys(), QStringList{"addin.xml"});
}

// The directory is read in its wide form too; progress is heard entry by
// entry and a "no" takes back what was written.
TEST(Unzip, WidePackagesUnpackWithProgressAndStopWhenCancelled) {
  QTemporaryDir dir;
  const QString pkg = dir.filePath("wide.hpz");
  QList<HandEntry> entries;
  // Length and letter differ per entry, from 1000 times a to 1004 times e, so a mix-up of entries
  // would show in the content.
  for (int i = 0; i < 5; ++i)
    entries << deflatedEntry("p/f" + QByteArray::number(i), QByteArray(1000 + i, 'a' + char(i)));
  // The second argument selects the wide form of the directory.
  writeFile(pkg, handZip(entries, true));
  cUnzip u;
  u.setZipFile(pkg);
  u.Directory();
  ASSERT_EQ(u.FileCount(), 5) << u.lastError().toStdString();
  EXPECT_EQ(u.FileSize(5), 1004);
  QList<int> heard;
  u.setUnzipFolder(dir.filePath("all"));
  u.UseFolderNames = true;
  ASSERT_TRUE(u.Unzip([&](int done, int total) {
    EXPECT_EQ(total, 5);
    heard << done;
    return true;
  })) << u.lastError().toStdString();
  // Six calls for five entries: one with 0 before the first entry and one after each.
  EXPECT_EQ(heard, (QList<int>{0, 1, 2, 3, 4, 5}));
  QFile f4(dir.filePath("all/p/f4"));
  ASSERT_TRUE(f4.open(QIODevice::ReadOnly));
  EXPECT_EQ(f4.readAll(), QByteArray(1004, 'e'));

  QDir().mkpath(dir.filePath("staging"));
  u.setUnzipFolder(dir.filePath("staging"));
  // The answer is yes for 0, 1 and 2 and no at 3, when three of the five entries are already done.
  // Those must be gone again afterwards.
  EXPECT_FALSE(u.Unzip([](int done, int) { return done < 3; }));
  EXPECT_TRUE(u.cancelled());
  EXPECT_TRUE(folderState(dir.filePath("staging")).isEmpty());
}
