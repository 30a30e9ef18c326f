#pragma once
// Add-in fixtures: description files, the recorder library's calls, the test
// program's output, zip packages made with libzip and a folder's listing
// with checksums.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>

#include <list>

#include <sys/stat.h>
#include <zip.h>

namespace orvelt::test {

inline const QString kRecorderLibrary = QStringLiteral(ORVELT_TEST_ADDIN_RECORDER);
inline const QString kArgsProgram = QStringLiteral(ORVELT_TEST_ARGS_PROGRAM);

// Writes folder/addin.xml (and the folder) with the text.
inline void writeDescription(const QString &folder, const QString &xml,
                             const QString &name = QStringLiteral("addin.xml")) {
  QDir().mkpath(folder);
  QFile f(folder + u'/' + name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << folder.toStdString();
  f.write(xml.toUtf8());
}

// Copies the recorder library into the folder as rec.so.
inline void copyRecorder(const QString &folder) {
  QDir().mkpath(folder);
  QFile::remove(folder + "/rec.so");
  ASSERT_TRUE(QFile::copy(kRecorderLibrary, folder + "/rec.so"));
}

// The recorder's calls since the last clearCalls.
inline QStringList recorderCalls() {
  const QString text = QString::fromUtf8(qgetenv("ORVELT_TEST_ADDIN_CALLS"));
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}
inline void clearCalls() {
  qunsetenv("ORVELT_TEST_ADDIN_CALLS");
}

// The test program's output file, once it is there (10 s at most).
inline QStringList waitForProgramOutput(const QString &file) {
  QDeadlineTimer deadline(10000);
  while (!QFileInfo::exists(file) && !deadline.hasExpired()) QThread::msleep(10);
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<no output>")};
  return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

struct ZipItem {
  QString name;
  QByteArray bytes;
  bool link = false;  // a Unix symbolic link whose target is bytes
  bool folder = false;
};

// A zip package with the entries in order, the names stored as given.
inline void makeZip(const QString &path, const QList<ZipItem> &items) {
  QFile::remove(path);
  int error = 0;
  zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_TRUE(z) << "zip_open " << error;
  // The bytes stay alive until zip_close: libzip reads them then.
  std::list<QByteArray> kept;
  for (const ZipItem &it : items) {
    const QByteArray name = it.name.toUtf8();
    zip_int64_t index = -1;
    if (it.folder) {
      index = zip_dir_add(z, name.constData(), ZIP_FL_ENC_UTF_8);
    } else {
      const QByteArray &copy = kept.emplace_back(it.bytes);
      zip_source_t *src = zip_source_buffer(z, copy.constData(), zip_uint64_t(copy.size()), 0);
      index = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    ASSERT_GE(index, 0) << it.name.toStdString() << ": " << zip_strerror(z);
    if (it.link)
      zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                       zip_uint32_t(S_IFLNK | 0777) << 16);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// Every file and folder below root with its checksum ("/" for folders).
inline QMap<QString, QByteArray> folderState(const QString &root) {
  QMap<QString, QByteArray> out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    const QString rel = QDir(root).relativeFilePath(p);
    if (it.fileInfo().isDir()) {
      out.insert(rel, "/");
      continue;
    }
    QFile f(p);
    out.insert(rel, f.open(QIODevice::ReadOnly)
                        ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                        : QByteArray("<unreadable>"));
  }
  return out;
}

}  // namespace orvelt::test
