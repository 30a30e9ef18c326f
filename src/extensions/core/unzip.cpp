/*
 * Lists the files of a zip archive and unpacks the selected ones into a folder, taking its new
 * files and folders back when a step fails. Setting the zip file empties the list. Directory then
 * fills it and notes the first entry that may not be extracted, the caller may change selections,
 * and Unzip opens the archive again and extracts by the archive positions Directory stored. Both
 * readers get the same bounds. The per-entry getters share one lookup, which counts from 1.
 */
#include "extensions/core/unzip.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>

#include <zip.h>

#include "tablefiles/zipread.h"

// Not constants: packageBounds copies the first three anew for each Directory or Unzip, so a
// changed value counts from the next call. The cast comes before the shift because 2 << 30 does
// not fit a 32-bit int. The values are 1 GiB, 2 GiB, 200000 entries and 64 MiB.
qint64 cUnzip::kMaxEntryBytes = qint64(1) << 30;
qint64 cUnzip::kMaxTotalBytes = qint64(2) << 30;
qint64 cUnzip::kMaxEntries = 200000;
qint64 cUnzip::kFreeSpaceMargin = qint64(64) << 20;

namespace {

orvelt::tablefiles::ZipBounds packageBounds() {
  orvelt::tablefiles::ZipBounds b;
  b.maxEntryBytes = cUnzip::kMaxEntryBytes;
  b.maxTotalBytes = cUnzip::kMaxTotalBytes;
  b.maxEntries = cUnzip::kMaxEntries;
  return b;
}

}  // namespace

// The list, the unsafe mark and the error all belong to the previous archive, so they go together.
// Selections made on the old list are lost with it.
void cUnzip::setZipFile(const QString &sFile) {
  m_zipFile = sFile;
  m_entries.clear();
  m_unsafe.clear();
  m_error.clear();
}

// The pointer leads into m_entries and holds only until the list is emptied or grows.
const cUnzip::Entry *cUnzip::entry(int lIndex) const {
  return lIndex >= 1 && lIndex <= m_entries.size() ? &m_entries[lIndex - 1] : nullptr;
}

QString cUnzip::FileName(int i) const { return entry(i) ? entry(i)->name : QString(); }
QString cUnzip::FileDirectory(int i) const { return entry(i) ? entry(i)->directory : QString(); }
qint64 cUnzip::FileSize(int i) const { return entry(i) ? entry(i)->size : 0; }
qint64 cUnzip::FilePackedSize(int i) const {
  return entry(i) ? entry(i)->size * entry(i)->ratio / 100 : 0;
}
int cUnzip::FileCompressionRatio(int i) const { return entry(i) ? entry(i)->ratio : 0; }
QDateTime cUnzip::FileDate(int i) const { return entry(i) ? entry(i)->date : QDateTime(); }
quint32 cUnzip::FileCRC(int i) const { return entry(i) ? entry(i)->crc : 0; }
QString cUnzip::FileCompressionMethod(int i) const {
  return entry(i) ? entry(i)->method : QString();
}
bool cUnzip::FileEncrypted(int i) const { return entry(i) && entry(i)->encrypted; }
bool cUnzip::FileSelected(int i) const { return entry(i) && entry(i)->selected; }
void cUnzip::setFileSelected(int i, bool bState) {
  if (i >= 1 && i <= m_entries.size()) m_entries[i - 1].selected = bState;
}

// Splits at both separators and refuses a segment only when it is exactly "..": "a/../b" and
// "a\..\b" fail, "a..b/c" passes.
bool cUnzip::blnSafeEntryPath(const QString &path) {
  if (path.isEmpty()) return false;
  if (path.startsWith(u'/') || path.startsWith(u'\\')) return false;
  // A drive letter, and any ":" that a Windows program would read as one.
  if (path.contains(u':')) return false;
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  for (const QString &segment : path.split(separators))
    if (segment == QLatin1String("..")) return false;
  return true;
}

// The reader lives only for this call. A second call without setZipFile in between lists the
// entries twice, and Unzip would then meet each target file again.
void cUnzip::Directory() {
  m_error.clear();
  orvelt::tablefiles::ZipReader zip;
  zip.setBounds(packageBounds());
  QString why;
  if (m_zipFile.isEmpty() || !zip.openFile(m_zipFile, &why)) {
    m_error = why;
    return;
  }
  const auto all = zip.entries();
  for (int i = 0; i < all.size(); ++i) {
    const auto &z = all[i];
    // Only the first reason is kept, and it stays until setZipFile. The test comes before folder
    // entries are skipped, so a folder with a bad path marks the package too.
    if (m_unsafe.isEmpty()) {
      if (!blnSafeEntryPath(z.path))
        m_unsafe = z.path + QString::fromUtf8("：路径超出目标文件夹");
      else if (z.link)
        m_unsafe = z.path + QString::fromUtf8("：链接");
      else if (z.size > quint64(kMaxEntryBytes))
        m_unsafe = z.path + QString::fromUtf8("：文件过大");
    }
    if (z.path.endsWith(u'/')) continue;
    // "a/b/c.txt" gives the name "c.txt" and the directory "a/b"; "c.txt" gives an empty
    // directory. Only "/" splits here, so a backslash stays part of the name.
    const qsizetype slash = z.path.lastIndexOf(u'/');
    Entry e;
    e.name = slash < 0 ? z.path : z.path.mid(slash + 1);
    e.directory = slash < 0 ? QString() : z.path.left(slash);
    // An entry "/a.txt" lists at the root.
    while (e.directory.startsWith(u'/')) e.directory.remove(0, 1);
    if (e.name.isEmpty()) continue;
    e.archivePath = z.path;
    e.size = qint64(z.size);
    e.packedSize = qint64(z.packedSize);
    // The percentage saved: 1000 bytes packed to 250 give 100 - 25 = 75. It is negative when
    // packing made the entry larger, and an empty entry gets 0 to avoid dividing by zero.
    e.ratio = z.size ? qint16(100 - qint64(z.packedSize * 100 / z.size)) : 0;
    e.method = z.method;
    e.date = z.modified;
    e.crc = z.crc;
    e.encrypted = z.encrypted;
    // The position in the archive, not in this list: skipped folder entries make the two differ,
    // and extract needs the archive's number.
    e.index = i;
    m_entries << e;
  }
}

bool cUnzip::Unzip(const std::function<bool(int done, int total)> &progress) {
  m_error.clear();
  m_cancelled = false;
  if (m_zipFile.isEmpty()) return false;
  // Refused before anything is created on disk. The mark comes from Directory alone, as does the
  // list: without a call to it there is nothing to extract.
  if (!m_unsafe.isEmpty()) {
    m_error = m_unsafe;
    return false;
  }
  orvelt::tablefiles::ZipReader zip;
  zip.setBounds(packageBounds());
  QString why;
  if (!zip.openFile(m_zipFile, &why)) {
    m_error = why;
    return false;
  }
  const QString root = QDir::cleanPath(QFileInfo(m_unzipFolder).absoluteFilePath());
  if (m_unzipFolder.isEmpty()) {
    m_error = m_unzipFolder + QString::fromUtf8("：无法建立文件夹");
    return false;
  }
  // What this call makes, so that a failure takes all of it back.
  QStringList madeFiles, madeFolders;
  // Collects the folders that do not exist yet before mkpath makes them, outermost first. With
  // "/a" present, "/a/b/c" records "/a/b" and then "/a/b/c". The loop ends at an existing folder
  // or where the parent is the path itself.
  const auto makeFolder = [&](const QString &folder) {
    QStringList missing;
    for (QString f = folder; !f.isEmpty() && !QFileInfo::exists(f);) {
      missing.prepend(f);
      const QString up = QFileInfo(f).absolutePath();
      if (up == f) break;
      f = up;
    }
    if (!QDir().mkpath(folder)) return false;
    madeFolders += missing;
    return true;
  };
  // Files go first and folders in reverse order, so that inner folders are gone before outer ones.
  // rmdir removes only empty folders, so one that has received other content stays.
  const auto fail = [&](const QString &text) {
    m_error = text;
    for (auto it = madeFiles.crbegin(); it != madeFiles.crend(); ++it) QFile::remove(*it);
    for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it) QDir().rmdir(*it);
    return false;
  };
  if (!makeFolder(root)) return fail(m_unzipFolder + QString::fromUtf8("：无法建立文件夹"));
  // Holds pointers into m_entries, so the progress callback must not empty or extend the list
  // while Unzip runs.
  QList<const Entry *> todo;
  qint64 needed = 0;
  for (const Entry &e : m_entries)
    if (e.selected && !e.encrypted) {
      todo << &e;
      needed += e.size;
    }
  // The sizes are the ones declared, and no entry may unpack past its own.
  const QStorageInfo disk(root);
  // With 100 MiB available, room is 36 MiB, and a selection of 40 MiB is refused. It can be
  // negative, which the message shows as 0. When the disk is not known the check is skipped.
  const qint64 room = disk.isValid() ? disk.bytesAvailable() - kFreeSpaceMargin : -1;
  if (disk.isValid() && needed > 0 && needed > room)
    return fail(QString::fromUtf8("磁盘空间不足：解压需要%1字节，%2只有%3字节可用")
                    .arg(needed)
                    .arg(root)
                    .arg(std::max<qint64>(0, room)));
  const int total = int(todo.size());
  // Also asked after the last entry: answering false there still cancels and takes everything
  // back.
  const auto goOn = [&](int done) {
    if (!progress || progress(done, total)) return true;
    m_cancelled = true;
    return false;
  };
  if (!goOn(0)) return fail(QString::fromUtf8("解压已取消"));
  for (int done = 0; done < total; ++done) {
    const Entry &e = *todo[done];
    // Checked again here: the list may not come from this archive's
    // Directory.
    if (!blnSafeEntryPath(e.archivePath))
      return fail(e.archivePath + QString::fromUtf8("：路径超出目标文件夹"));
    // Without folder names, entries of the same name from different folders share one target. The
    // second then fails the whole call unless OverwriteExisting is set.
    const QString relative =
        UseFolderNames && !e.directory.isEmpty() ? e.directory + u'/' + e.name : e.name;
    const QString target = QDir::cleanPath(root + u'/' + relative);
    // The added "/" matters: without it "/x/outer/f" would pass as lying below "/x/out".
    if (!target.startsWith(root + u'/'))
      return fail(e.archivePath + QString::fromUtf8("：路径超出目标文件夹"));
    const QFileInfo info(target);
    // A link is refused even with OverwriteExisting, because writing could go through to its
    // target. It needs its own test, since exists() is false for a link that points nowhere.
    if (info.isSymLink() || info.isDir() || (info.exists() && !OverwriteExisting))
      return fail(target + QString::fromUtf8("：文件已经存在"));
    if (!makeFolder(info.absolutePath()))
      return fail(info.absolutePath() + QString::fromUtf8("：无法建立文件夹"));
    // A folder on the way that is a link would lead the file out.
    const QString realParent = QFileInfo(info.absolutePath()).canonicalFilePath();
    // Both sides are resolved, since root itself may be reached through a link. This has to follow
    // makeFolder: the canonical path of a missing folder is empty.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realParent != realRoot && !realParent.startsWith(realRoot + u'/'))
      return fail(e.archivePath + QString::fromUtf8("：路径超出目标文件夹"));
    // Asked before extracting, so that fail never removes a file that was there before this call.
    const bool existed = info.exists();
    if (!zip.extract(e.index, target, kMaxEntryBytes, &why)) return fail(why);
    if (!existed) madeFiles << target;
    if (!goOn(done + 1)) return fail(QString::fromUtf8("解压已取消"));
  }
  return true;
}

void cUnzip::GetVersion(qint32 &lMajor, qint32 &lMinor, qint32 &lRevision, QDateTime &dDate,
                        QString &sExtraInfo) const {
  (void)dDate;
  const QString v = QString::fromLatin1(zip_libzip_version());
  // A missing or non-numeric part becomes 0, as value() gives an empty text beyond the end of the
  // list.
  const QStringList parts = v.split(u'.');
  lMajor = parts.value(0).toInt();
  lMinor = parts.value(1).toInt();
  lRevision = parts.value(2).toInt();
  sExtraInfo = QStringLiteral("libzip ") + v;
}

// Looks at the whole list, so encrypted and unselected entries count too.
bool cUnzip::IsExistFile(const QString &sFile) const {
  for (const Entry &e : m_entries)
    if (e.name.compare(sFile, Qt::CaseInsensitive) == 0) return true;
  return false;
}

short cUnzip::GetFilePath(const QString &sFile, QStringList &varResult) const {
  // Element 0 is a placeholder that makes the results count from 1, hence the size less one as the
  // answer.
  varResult = QStringList{QString()};
  for (const Entry &e : m_entries)
    if (e.name.compare(sFile, Qt::CaseInsensitive) == 0) varResult << e.directory;
  return short(varResult.size() - 1);
}
