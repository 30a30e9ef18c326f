#pragma once
// Reading entries of a zip package (libzip) under the package's bounds, so
// that a small file can fill neither the memory nor the disk: the package
// is refused when it has more entries than the bound, when the data of two
// entries overlap (one stored body counted many times), or when its entries
// say they unpack to more than the bound together; an entry is refused when
// it says it is larger than its bound, and while it is read, as soon as it
// unpacks past the size its header declares or the package's entries past
// the total bound.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct zip;

namespace orvelt::tablefiles {

// What a package may hold and unpack to.
struct ZipBounds {
  qint64 maxEntryBytes = qint64(1) << 30;  // one entry, unpacked
  qint64 maxTotalBytes = qint64(2) << 30;  // every entry together, unpacked
  qint64 maxEntries = 200000;
};

class ZipReader {
 public:
  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader &) = delete;
  ZipReader &operator=(const ZipReader &) = delete;

  // The bounds the next open checks and every read is held to.
  void setBounds(const ZipBounds &bounds) { m_bounds = bounds; }
  const ZipBounds &bounds() const { return m_bounds; }

  // False with why when the file is no zip package it can read, or one the
  // bounds refuse.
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
  // The sizes the entries declare unpacked, added up.
  qint64 declaredTotal() const { return m_declaredTotal; }
  // Writes entry index (of entries()) to the file target, made or replaced;
  // false with why when it cannot be read or written, is encrypted, or
  // unpacks to more than limit bytes or than it declares (what was written
  // is removed).
  bool extract(int index, const QString &target, qint64 limit, QString *why) const;
  // Entry names compare without case, as in the packages' own part names.
  bool contains(const QString &name) const;
  // The entry whole; nullopt with why when missing, encrypted, damaged,
  // larger than limit bytes unpacked or than it declares.
  std::optional<QByteArray> read(const QString &name, qint64 limit, QString *why) const;

 private:
  void close();
  bool checkPackage(QString *why);
  zip *m_zip = nullptr;
  QByteArray m_bytes;
  QString m_path;
  ZipBounds m_bounds;
  qint64 m_declaredTotal = 0;
  mutable qint64 m_inflated = 0;  // unpacked so far, every entry together
};

}  // namespace orvelt::tablefiles
