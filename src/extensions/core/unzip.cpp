#include "extensions/core/unzip.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <zip.h>

#include "tablefiles/zipread.h"

qint64 cUnzip::kMaxEntryBytes = qint64(1) << 30;

void cUnzip::setZipFile(const QString &sFile) {
  m_zipFile = sFile;
  m_entries.clear();
  m_unsafe.clear();
  m_error.clear();
}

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

void cUnzip::Directory() {
  m_error.clear();
  orvelt::tablefiles::ZipReader zip;
  QString why;
  if (m_zipFile.isEmpty() || !zip.openFile(m_zipFile, &why)) {
    m_error = why;
    return;
  }
  const auto all = zip.entries();
  for (int i = 0; i < all.size(); ++i) {
    const auto &z = all[i];
    if (m_unsafe.isEmpty()) {
      if (!blnSafeEntryPath(z.path))
        m_unsafe = z.path + QString::fromUtf8("：路径超出目标文件夹");
      else if (z.link)
        m_unsafe = z.path + QString::fromUtf8("：链接");
      else if (z.size > quint64(kMaxEntryBytes))
        m_unsafe = z.path + QString::fromUtf8("：文件过大");
    }
    if (z.path.endsWith(u'/')) continue;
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
    e.ratio = z.size ? qint16(100 - qint64(z.packedSize * 100 / z.size)) : 0;
    e.method = z.method;
    e.date = z.modified;
    e.crc = z.crc;
    e.encrypted = z.encrypted;
    e.index = i;
    m_entries << e;
  }
}

bool cUnzip::Unzip() {
  m_error.clear();
  if (m_zipFile.isEmpty()) return false;
  if (!m_unsafe.isEmpty()) {
    m_error = m_unsafe;
    return false;
  }
  orvelt::tablefiles::ZipReader zip;
  QString why;
  if (!zip.openFile(m_zipFile, &why)) {
    m_error = why;
    return false;
  }
  const QString root = QDir::cleanPath(QFileInfo(m_unzipFolder).absoluteFilePath());
  if (m_unzipFolder.isEmpty() || !QDir().mkpath(root)) {
    m_error = m_unzipFolder + QString::fromUtf8("：无法建立文件夹");
    return false;
  }
  for (const Entry &e : m_entries) {
    if (!e.selected || e.encrypted) continue;
    // Checked again here: the list may not come from this archive's
    // Directory.
    if (!blnSafeEntryPath(e.archivePath)) {
      m_error = e.archivePath + QString::fromUtf8("：路径超出目标文件夹");
      return false;
    }
    const QString relative =
        UseFolderNames && !e.directory.isEmpty() ? e.directory + u'/' + e.name : e.name;
    const QString target = QDir::cleanPath(root + u'/' + relative);
    if (!target.startsWith(root + u'/')) {
      m_error = e.archivePath + QString::fromUtf8("：路径超出目标文件夹");
      return false;
    }
    const QFileInfo info(target);
    if (info.isSymLink() || info.isDir() || (info.exists() && !OverwriteExisting)) {
      m_error = target + QString::fromUtf8("：文件已经存在");
      return false;
    }
    if (!QDir().mkpath(info.absolutePath())) {
      m_error = info.absolutePath() + QString::fromUtf8("：无法建立文件夹");
      return false;
    }
    // A folder on the way that is a link would lead the file out.
    const QString realParent = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realParent != realRoot && !realParent.startsWith(realRoot + u'/')) {
      m_error = e.archivePath + QString::fromUtf8("：路径超出目标文件夹");
      return false;
    }
    if (!zip.extract(e.index, target, kMaxEntryBytes, &why)) {
      m_error = why;
      return false;
    }
  }
  return true;
}

void cUnzip::GetVersion(qint32 &lMajor, qint32 &lMinor, qint32 &lRevision, QDateTime &dDate,
                        QString &sExtraInfo) const {
  (void)dDate;
  const QString v = QString::fromLatin1(zip_libzip_version());
  const QStringList parts = v.split(u'.');
  lMajor = parts.value(0).toInt();
  lMinor = parts.value(1).toInt();
  lRevision = parts.value(2).toInt();
  sExtraInfo = QStringLiteral("libzip ") + v;
}

bool cUnzip::IsExistFile(const QString &sFile) const {
  for (const Entry &e : m_entries)
    if (e.name.compare(sFile, Qt::CaseInsensitive) == 0) return true;
  return false;
}

short cUnzip::GetFilePath(const QString &sFile, QStringList &varResult) const {
  varResult = QStringList{QString()};
  for (const Entry &e : m_entries)
    if (e.name.compare(sFile, Qt::CaseInsensitive) == 0) varResult << e.directory;
  return short(varResult.size() - 1);
}
