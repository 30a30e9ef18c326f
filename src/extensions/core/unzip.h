#pragma once
// The reader of add-in (.hpz) and theme (.htz) packages: lists the entries
// of a zip archive and extracts the selected ones into a folder.
//
// Folder entries are not listed; encrypted entries are listed and never
// extracted (nobody answers a password). Directory also marks the package
// unsafe when an entry's path is absolute, has a drive letter or a ".."
// segment ("/" or "\" as separator), is a link, or says it unpacks to more
// than kMaxEntryBytes: Unzip then extracts nothing. A package whose entries
// overlap, number more than kMaxEntries or say they unpack to more than
// kMaxTotalBytes together is not read at all (tablefiles/zipread.h), and
// Unzip holds every entry to the size it declares. The options of the
// original reader are kept and, but for UseFolderNames and
// OverwriteExisting, unused.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class cUnzip {
 public:
  bool ExtractOnlyNewer = false;
  bool SpaceToUnderScore = false;
  bool PromptToOverwrite = false;
  qint32 MessageLevel = 0;
  bool TestZip = false;
  bool UseFolderNames = false;
  bool OverwriteExisting = false;
  bool ConvertCRToCRLF = false;
  bool CaseSensitiveFileNames = false;

  QString ZipFile() const { return m_zipFile; }
  // Also empties the entry list.
  void setZipFile(const QString &sFile);
  QString UnzipFolder() const { return m_unzipFolder; }
  void setUnzipFolder(const QString &sFolder) { m_unzipFolder = sFolder; }

  int FileCount() const { return int(m_entries.size()); }
  // Per entry, lIndex from 1; an index out of range gives the empty value.
  QString FileName(int lIndex) const;
  QString FileDirectory(int lIndex) const;  // "/" separated, "" at the root
  qint64 FileSize(int lIndex) const;
  qint64 FilePackedSize(int lIndex) const;
  int FileCompressionRatio(int lIndex) const;
  QDateTime FileDate(int lIndex) const;
  quint32 FileCRC(int lIndex) const;
  QString FileCompressionMethod(int lIndex) const;
  bool FileEncrypted(int lIndex) const;
  bool FileSelected(int lIndex) const;
  void setFileSelected(int lIndex, bool bState);

  // Appends the archive's file entries to the list (the list is emptied by
  // setZipFile only). An archive that cannot be read lists nothing.
  void Directory();
  // Extracts the selected entries below UnzipFolder (folders recreated with
  // UseFolderNames, else every file straight into it). False, with
  // lastError(), when ZipFile is "", the package is unsafe or unreadable,
  // the selected entries need more than the target's disk has free (less
  // kFreeSpaceMargin), an entry breaks a bound or cannot be written, or
  // progress answered false (cancelled() then); whatever this call wrote
  // or made is removed again. progress, when given, hears (entries done,
  // entries to do) before the first entry and after each one.
  bool Unzip(const std::function<bool(int done, int total)> &progress = {});
  bool cancelled() const { return m_cancelled; }

  // Whether a listed package holds an entry that may not be extracted, and
  // why.
  bool blnUnsafe() const { return !m_unsafe.isEmpty(); }
  QString unsafeReason() const { return m_unsafe; }
  QString lastError() const { return m_error; }

  // libzip's version; dDate is left unset, sExtraInfo names the library.
  void GetVersion(qint32 &lMajor, qint32 &lMinor, qint32 &lRevision, QDateTime &dDate,
                  QString &sExtraInfo) const;

  // Whether some entry's name (folder left out) equals sFile, case ignored.
  bool IsExistFile(const QString &sFile) const;
  // The folders of the entries named sFile (case ignored), in list order,
  // in varResult[1..n] (element 0 empty); answers n.
  short GetFilePath(const QString &sFile, QStringList &varResult) const;

  // The bounds on one entry's unpacked size, on all of them together and
  // on their number, and the room Unzip leaves free on the target's disk.
  static qint64 kMaxEntryBytes;
  static qint64 kMaxTotalBytes;
  static qint64 kMaxEntries;
  static qint64 kFreeSpaceMargin;

  // Whether an entry path may be extracted below a folder.
  static bool blnSafeEntryPath(const QString &path);

 private:
  struct Entry {
    QString name, directory, archivePath;
    qint64 size = 0, packedSize = 0;
    int ratio = 0;
    QString method;
    QDateTime date;
    quint32 crc = 0;
    bool encrypted = false;
    bool selected = true;
    int index = -1;  // in the archive
  };
  const Entry *entry(int lIndex) const;

  QString m_zipFile, m_unzipFolder, m_unsafe, m_error;
  QList<Entry> m_entries;
  bool m_cancelled = false;
};
