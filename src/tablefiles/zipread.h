#pragma once
// Reading entries of a zip package (libzip), each under a bound on its
// unpacked size: an entry that says it is larger, or that turns out larger
// while it is read, is refused, so a small file cannot fill the memory.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct zip;

namespace orvelt::tablefiles {

class ZipReader {
 public:
  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader &) = delete;
  ZipReader &operator=(const ZipReader &) = delete;

  // False with why when the file is no zip package it can read.
  bool open(const QString &path, QString *why);
  // The package from bytes in memory (kept by the reader).
  bool openBytes(const QByteArray &bytes, QString *why);

  // Opens the file where it lies, without reading it into memory first.
  bool openFile(const QString &path, QString *why);

  QStringList names() const;

  // One entry as the package's directory describes it.
  struct Entry {
    QString path;  // as stored, "/" separated; a folder ends with "/"
    quint64 size = 0, packedSize = 0;
    QString method;  // "Stored", "Deflated", ...
    QDateTime modified;
    quint32 crc = 0;
    bool encrypted = false;
    bool link = false;  // a symbolic link made on Unix
  };
  QList<Entry> entries() const;
  // Writes entry index (of entries()) to the file target, made or replaced;
  // false with why when it cannot be read or written, is encrypted, or
  // unpacks to more than limit bytes (what was written is removed).
  bool extract(int index, const QString &target, qint64 limit, QString *why) const;
  // Entry names compare without case, as in the packages' own part names.
  bool contains(const QString &name) const;
  // The entry whole; nullopt with why when missing, encrypted, damaged or
  // larger than limit bytes unpacked.
  std::optional<QByteArray> read(const QString &name, qint64 limit, QString *why) const;

 private:
  void close();
  zip *m_zip = nullptr;
  QByteArray m_bytes;
};

}  // namespace orvelt::tablefiles
