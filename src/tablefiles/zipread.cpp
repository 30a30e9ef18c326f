/*
 * Opens zip packages with libzip and unpacks their entries under bounds. Before an open succeeds,
 * the package's directory is also parsed here from the raw bytes, checked for entry count, total
 * size and overlapping data, and matched with what libzip reports; without a match the package is
 * refused. Reading to memory and extracting to disk then share one block-by-block loop and differ
 * only in where a block goes. They also share a running count of unpacked bytes, which starts
 * again at zero when a package is opened or closed.
 */
#include "tablefiles/zipread.h"

#include <QFile>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <zip.h>

#include "common/u8.h"

namespace orvelt::tablefiles {
namespace {

// The text is copied before zip_error_fini, since the string may belong to the error object.
QString zipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&e));
  zip_error_fini(&e);
  return text;
}

// The package's bytes at any place: the file where it lies, or memory.
class PackageBytes {
 public:
  // Only the pointer is kept, here and for a file, so what it points to must outlive this object.
  explicit PackageBytes(const QByteArray &memory) : m_memory(&memory) {}
  explicit PackageBytes(QFile *file) : m_file(file) {}
  qint64 size() const { return m_memory ? m_memory->size() : m_file->size(); }
  // Exactly n bytes at the place, or false.
  bool read(qint64 at, qint64 n, QByteArray *out) const {
    // Written as a subtraction because at + n could overflow; at is known to be within size() by
    // then.
    if (at < 0 || n < 0 || at > size() || n > size() - at) return false;
    if (m_memory) {
      *out = m_memory->mid(at, n);
      return true;
    }
    if (!m_file->seek(at)) return false;
    *out = m_file->read(n);
    return out->size() == n;
  }

 private:
  const QByteArray *m_memory = nullptr;
  QFile *m_file = nullptr;
};

// Put together byte by byte, so neither alignment nor the machine's byte order matters: 0x34 0x12
// gives 0x1234. The caller makes sure that both bytes exist.
quint16 le16(const QByteArray &b, qsizetype at) {
  return quint16(uchar(b[at])) | quint16(quint16(uchar(b[at + 1])) << 8);
}
quint32 le32(const QByteArray &b, qsizetype at) {
  return quint32(le16(b, at)) | (quint32(le16(b, at + 2)) << 16);
}
quint64 le64(const QByteArray &b, qsizetype at) {
  return quint64(le32(b, at)) | (quint64(le32(b, at + 4)) << 32);
}

// One entry of a central directory as this reader reads it, and where its
// header and data lie in the package.
struct DirectoryEntry {
  QByteArray name;  // the bytes as stored
  quint64 size = 0, packedSize = 0;
  quint64 start = 0, end = 0;  // local header to the end of the data
};

struct Directory {
  // May exceed entries.size(): when the count is over the bound, the entries are left unread.
  quint64 entryCount = 0;
  QList<DirectoryEntry> entries;
};

// The directory an end record at eocd leads to; false when it does not
// lead to a whole one (libzip then reads another or none). When it holds
// more entries than maxEntries, only the count is read.
bool readDirectory(const PackageBytes &bytes, qint64 eocd, quint64 maxEntries, Directory *out) {
  QByteArray e;
  if (!bytes.read(eocd, 22, &e)) return false;
  quint64 count = le16(e, 10), cdSize = le32(e, 12), cdOffset = le32(e, 16);
  // A zip64 locator just before the end record gives the wide values.
  QByteArray loc;
  // The locator takes 20 bytes, so an end record nearer than that to the start has none. When one
  // is found, all three values come from the zip64 record it points to, and a bad pointer rejects
  // this directory.
  if (eocd >= 20 && bytes.read(eocd - 20, 20, &loc) && le32(loc, 0) == 0x07064b50) {
    QByteArray z;
    const quint64 at = le64(loc, 8);
    if (at > quint64(bytes.size()) || !bytes.read(qint64(at), 56, &z) ||
        le32(z, 0) != 0x06064b50)
      return false;
    count = le64(z, 32);
    cdSize = le64(z, 40);
    cdOffset = le64(z, 48);
  }
  const quint64 size = quint64(bytes.size());
  // Every entry takes 46 bytes of the directory at least.
  if (cdOffset > size || cdSize > size - cdOffset || count > cdSize / 46) return false;
  out->entryCount = count;
  // Still true, so that boundsBroken() can refuse the package by its count; false would drop this
  // directory from the checks.
  if (count > maxEntries) return true;
  QByteArray cd;
  if (!bytes.read(qint64(cdOffset), qint64(cdSize), &cd)) return false;
  qsizetype p = 0;
  out->entries.reserve(qsizetype(count));
  for (quint64 i = 0; i < count; ++i) {
    // Each record is 46 fixed bytes followed by n of name, m of extra fields and k of comment;
    // both the fixed part and the rest are checked against the bytes left before use.
    if (cd.size() - p < 46 || le32(cd, p) != 0x02014b50) return false;
    DirectoryEntry d;
    d.packedSize = le32(cd, p + 20);
    d.size = le32(cd, p + 24);
    const qsizetype n = le16(cd, p + 28), m = le16(cd, p + 30), k = le16(cd, p + 32);
    quint64 offset = le32(cd, p + 42);
    if (cd.size() - p - 46 < n + m + k) return false;
    d.name = cd.mid(p + 46, n);
    // The zip64 field holds, in order, the values whose 32-bit field is full.
    for (qsizetype x = p + 46 + n; x + 4 <= p + 46 + n + m;) {
      // Extra fields follow one another as id, length and data; one that claims to run past the
      // extra area ends the walk.
      const quint16 id = le16(cd, x), len = le16(cd, x + 2);
      if (x + 4 + len > p + 46 + n + m) break;
      if (id == 0x0001) {
        qsizetype f = x + 4;
        auto wide = [&](quint64 *v) {
          if (*v != 0xFFFFFFFFu || f + 8 > x + 4 + len) return;
          *v = le64(cd, f);
          f += 8;
        };
        // The order of these calls is the order in the field, and f moves only when a value is
        // taken: if the offset alone is full, it gets the first eight bytes.
        wide(&d.size);
        wide(&d.packedSize);
        wide(&offset);
      }
      x += 4 + len;
    }
    QByteArray local;
    // The offset is compared while unsigned, before the cast to a signed type could turn a huge
    // value negative.
    if (offset > size || !bytes.read(qint64(offset), 30, &local) || le32(local, 0) != 0x04034b50)
      return false;
    d.start = offset;
    // The data starts after the local header's own name and extra lengths, which can differ from
    // the directory's. With start 100, a 5-byte name, no extra and 20 packed bytes, data is 135
    // and end 155. A sum that wraps is set to the largest value.
    const quint64 data = offset + 30 + le16(local, 26) + le16(local, 28);
    d.end = data + d.packedSize < data ? ~quint64(0) : data + d.packedSize;
    out->entries << d;
    p += 46 + n + m + k;
  }
  return true;
}

// Every directory the package's tail leads to, each a reader may take.
constexpr int kMaxEndRecords = 16;

QList<Directory> readDirectories(const PackageBytes &bytes, quint64 maxEntries, bool *crowded) {
  QList<Directory> out;
  const qint64 size = bytes.size();
  // A comment of up to 0xFFFF bytes may follow the 22-byte end record, so the record starts within
  // the last 65557 bytes.
  const qint64 from = std::max<qint64>(0, size - 22 - 0xFFFF);
  QByteArray tail;
  if (size < 22 || !bytes.read(from, size - from, &tail)) return out;
  // Counts each signature met, whether or not it leads to a directory: 16 are tried, and the 17th
  // marks the package as crowded.
  int seen = 0;
  // Starting 22 bytes before the end leaves room for a whole record, so the four bytes compared
  // below are within the tail.
  for (qsizetype at = tail.size() - 22; at >= 0; --at) {
    if (tail[at] != 'P' || tail[at + 1] != 'K' || tail[at + 2] != 5 || tail[at + 3] != 6)
      continue;
    // A tail full of end records is made to be read slowly.
    if (++seen > kMaxEndRecords) {
      *crowded = true;
      return out;
    }
    Directory d;
    if (readDirectory(bytes, from + at, maxEntries, &d)) out << d;
  }
  return out;
}

// Why a directory breaks the bounds, or "".
QString boundsBroken(const Directory &d, const ZipBounds &bounds) {
  // Must come first: a directory over this bound has no entries loaded, so the checks below would
  // find nothing.
  if (d.entryCount > quint64(bounds.maxEntries))
    return u8("包含%1个文件，超过上限%2个").arg(d.entryCount).arg(bounds.maxEntries);
  quint64 total = 0;
  // A sum smaller than before has wrapped; it then sticks at the largest value instead of passing
  // as a small total.
  for (const DirectoryEntry &e : d.entries) total = total + e.size < total ? ~quint64(0) : total + e.size;
  if (total > quint64(bounds.maxTotalBytes))
    return u8("解压后共%1字节，超过上限%2字节").arg(total).arg(bounds.maxTotalBytes);
  // One stored body may not count for several entries.
  QList<const DirectoryEntry *> byStart;
  byStart.reserve(d.entries.size());
  for (const DirectoryEntry &e : d.entries) byStart << &e;
  // In order of start, one pass finds any overlap. Ranges 0 to 80 and 80 to 150 only touch and
  // pass; a second start of 79 is refused. Local headers count too, so two entries sharing one
  // header overlap even when they hold no data.
  std::stable_sort(byStart.begin(), byStart.end(),
            [](const DirectoryEntry *a, const DirectoryEntry *b) { return a->start < b->start; });
  const DirectoryEntry *reach = nullptr;  // of those before, the one reaching furthest
  for (const DirectoryEntry *e : byStart) {
    if (reach && e->start < reach->end)
      return u8("文件%1与%2的数据重叠")
          .arg(QString::fromUtf8(reach->name), QString::fromUtf8(e->name));
    if (!reach || e->end > reach->end) reach = e;
  }
  return {};
}

}  // namespace

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() {
  close();
}

void ZipReader::close() {
  // Discarding drops the archive without writing anything back.
  if (m_zip) zip_discard(m_zip);
  m_zip = nullptr;
  m_declaredTotal = 0;
  m_inflated = 0;
}

bool ZipReader::open(const QString &path, QString *why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *why = path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  // The whole file is in memory from here on, so later reads do not touch the path.
  return openBytes(file.readAll(), why);
}

bool ZipReader::openBytes(const QByteArray &bytes, QString *why) {
  // The old archive may still read from m_bytes, so it has to go before the bytes are replaced.
  close();
  // An empty path tells checkPackage() to read m_bytes instead of a file.
  m_path.clear();
  m_bytes = bytes;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with this reader: libzip will not free it, and m_bytes must stay
  // unchanged while m_zip is open.
  zip_source_t *source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()),
                                                  0, &error);
  if (!source) {
    *why = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return false;
  }
  m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!m_zip) {
    *why = QStringLiteral("not a zip package: ") + QString::fromUtf8(zip_error_strerror(&error));
    // The archive takes over the source only when the open succeeds; after a failure it must be
    // freed here.
    zip_source_free(source);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  return checkPackage(why);
}

bool ZipReader::openFile(const QString &path, QString *why) {
  close();
  m_bytes.clear();
  m_path = path;
  int code = 0;
  m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!m_zip) {
    *why = u8("不是可以读取的zip文件：") + zipErrorText(code);
    return false;
  }
  return checkPackage(why);
}

bool ZipReader::checkPackage(QString *why) {
  // A refusal also closes the package, so a failed open leaves nothing that could be read.
  auto refuse = [&](const QString &text) {
    *why = text;
    close();
    return false;
  };
  // A second handle on the file, apart from libzip's, for the raw bytes; it is needed only during
  // this check.
  QFile file(m_path);
  if (!m_path.isEmpty() && !file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  const PackageBytes bytes = m_path.isEmpty() ? PackageBytes(m_bytes) : PackageBytes(&file);
  bool crowded = false;
  const QList<Directory> directories =
      readDirectories(bytes, quint64(std::max<qint64>(0, m_bounds.maxEntries)), &crowded);
  if (crowded) return refuse(u8("包的目录无法核对"));
  // Every directory the tail leads to is checked: which one libzip reads is
  // its own choice.
  for (const Directory &d : directories) {
    const QString broken = boundsBroken(d, m_bounds);
    if (!broken.isEmpty()) return refuse(broken);
  }
  const zip_int64_t n = zip_get_num_entries(m_zip, 0);
  // An empty file is an empty package to libzip.
  if (n == 0 && bytes.size() == 0) return true;
  // Looks for the directory libzip took: the same number of entries and, at each index, the same
  // name, size and packed size. This ties the sizes checked above to the entries that will be
  // unpacked.
  const Directory *read = nullptr;
  for (const Directory &d : directories) {
    if (d.entries.size() != n) continue;
    bool same = true;
    for (zip_int64_t i = 0; i < n && same; ++i) {
      const DirectoryEntry &e = d.entries[qsizetype(i)];
      zip_stat_t st;
      zip_stat_init(&st);
      // The raw name is asked for because the directory holds the stored bytes, before any
      // conversion of encoding.
      const char *raw = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
      same = raw && e.name == QByteArray(raw) &&
             zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) == 0 &&
             (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE) && st.size == e.size &&
             st.comp_size == e.packedSize;
    }
    if (same) {
      read = &d;
      break;
    }
  }
  if (!read) return refuse(u8("包的目录无法核对"));
  // The total was zeroed by close() at the start of the open, and boundsBroken() has already
  // compared this sum with the bound.
  for (const DirectoryEntry &e : read->entries) m_declaredTotal += qint64(e.size);
  return true;
}

QList<ZipReader::Entry> ZipReader::entries() const {
  QList<Entry> out;
  if (!m_zip) return out;
  const zip_int64_t n = zip_get_num_entries(m_zip, 0);
  // The list keeps the package's order, since extract() hands its index straight to libzip.
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0) continue;
    Entry e;
    e.path = QString::fromUtf8(st.name ? st.name : "");
    // libzip marks which fields it filled in; those not marked keep the defaults of Entry.
    if (st.valid & ZIP_STAT_SIZE) e.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) e.packedSize = st.comp_size;
    if (st.valid & ZIP_STAT_COMP_METHOD)
      e.method = st.comp_method == ZIP_CM_STORE      ? QStringLiteral("Stored")
                 : st.comp_method == ZIP_CM_DEFLATE ? QStringLiteral("Deflated")
                                                    : QString::number(st.comp_method);
    if (st.valid & ZIP_STAT_MTIME) e.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
    if (st.valid & ZIP_STAT_CRC) e.crc = st.crc;
    e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Made on Unix, an entry has its file mode in the upper 16 bits: 0xA1FF0000 gives mode 0xA1FF,
    // whose type bits 0xA000 mean a symbolic link. From other systems those bits are not read as a
    // mode.
    if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX)
      e.link = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    out << e;
  }
  return out;
}

namespace {

// Reads an entry block by block, each block handed to sink, under the
// bounds: the caller's limit and the entry bound, the size the entry
// declares, and what the package may unpack to together (*inflated, the
// package's count so far). False with why (named by label).
bool inflate(zip_t *z, zip_uint64_t index, const QString &label, qint64 limit,
             const ZipBounds &bounds, qint64 *inflated,
             const std::function<bool(const char *, qint64, QString *)> &sink, QString *why) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z, index, 0, &st) != 0) {
    *why = label + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(z));
    return false;
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    *why = label + QStringLiteral(": encrypted");
    return false;
  }
  const qint64 cap = std::min(limit, bounds.maxEntryBytes);
  // An entry that states no size is held to the cap instead; a stated one is clamped before the
  // cast so that it cannot turn negative.
  const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(
                                                           st.size, zip_uint64_t(INT64_MAX)))
                                                     : cap;
  if (declared > cap) {
    *why = label + u8("：解压后%1字节，超过上限%2字节").arg(declared).arg(cap);
    return false;
  }
  zip_file_t *f = zip_fopen_index(z, index, 0);
  if (!f) {
    *why = label + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(z));
    return false;
  }
  // One buffer of 256 KiB for each thread, kept off the stack. A sink must use up its block before
  // returning and must not call inflate() itself, which would overwrite it.
  static thread_local char buf[1 << 18];
  // With 10 bytes declared, the first read asks for 11. If it gives 10, the next asks for 1:
  // getting 0 is the proper end, while 1 more makes 11 and is refused.
  qint64 got = 0;
  for (;;) {
    // One byte past what is allowed is enough to know it lies.
    const qint64 room = std::min<qint64>(qint64(sizeof buf), declared - got + 1);
    const zip_int64_t n = zip_fread(f, buf, zip_uint64_t(room));
    if (n < 0) {
      *why = label + QStringLiteral(": ") + QString::fromUtf8(zip_file_strerror(f));
      zip_fclose(f);
      return false;
    }
    if (n == 0) break;
    got += n;
    *inflated += n;
    if (got > declared) {
      *why = label + u8("：解压后超过声明的%1字节").arg(declared);
      zip_fclose(f);
      return false;
    }
    // Both limits are tested before the sink sees the block, so the excess reaches neither memory
    // nor disk. The running count includes failed reads, and an entry read twice counts twice.
    if (*inflated > bounds.maxTotalBytes) {
      *why = label + u8("：包解压后超过上限%1字节").arg(bounds.maxTotalBytes);
      zip_fclose(f);
      return false;
    }
    if (!sink(buf, qint64(n), why)) {
      zip_fclose(f);
      return false;
    }
  }
  // Closing can still report an error, so the entry counts as read only after this succeeds.
  const int closed = zip_fclose(f);
  if (closed != 0) {
    *why = label + QStringLiteral(": ") + zipErrorText(closed);
    return false;
  }
  return true;
}

}  // namespace

bool ZipReader::extract(int index, const QString &target, qint64 limit, QString *why) const {
  if (!m_zip) {
    *why = QStringLiteral("no package open");
    return false;
  }
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    *why = target + QStringLiteral(": ") + out.errorString();
    return false;
  }
  const auto write = [&](const char *data, qint64 n, QString *whyNot) {
    // A short write counts as a failure and ends the unpacking through the sink's false.
    if (out.write(data, n) == n) return true;
    *whyNot = target + QStringLiteral(": ") + out.errorString();
    return false;
  };
  // The flush runs only after a full unpacking; it matters because buffered bytes may fail to
  // reach the disk only then.
  if (!inflate(m_zip, zip_uint64_t(index), target, limit, m_bounds, &m_inflated, write, why) ||
      !out.flush()) {
    // inflate() sets why on its failures, so an empty one means the flush failed; this relies on
    // why coming in empty.
    if (why->isEmpty()) *why = target + QStringLiteral(": ") + out.errorString();
    out.close();
    out.remove();
    return false;
  }
  return true;
}

QStringList ZipReader::names() const {
  QStringList out;
  if (!m_zip) return out;
  const zip_int64_t n = zip_get_num_entries(m_zip, 0);
  for (zip_int64_t i = 0; i < n; ++i)
    if (const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
      out << QString::fromUtf8(name);
  return out;
}

bool ZipReader::contains(const QString &name) const {
  return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::optional<QByteArray> ZipReader::read(const QString &name, qint64 limit, QString *why) const {
  if (!m_zip) {
    *why = QStringLiteral("no package open");
    return std::nullopt;
  }
  // The same caseless lookup as in contains(), so the two agree on which names exist.
  const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
  if (index < 0) {
    *why = name + QStringLiteral(": no such part");
    return std::nullopt;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  QByteArray out;
  // Reserving up front saves regrowing, but never beyond limit, whatever size the entry declares;
  // a negative limit counts as zero instead of becoming huge when made unsigned.
  if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
    out.reserve(qsizetype(std::min<zip_uint64_t>(st.size, zip_uint64_t(std::max<qint64>(0, limit)))));
  const auto append = [&](const char *data, qint64 n, QString *) {
    out.append(data, qsizetype(n));
    return true;
  };
  // On failure the part already collected is dropped with out, so a caller gets the whole entry or
  // nothing.
  if (!inflate(m_zip, zip_uint64_t(index), name, limit, m_bounds, &m_inflated, append, why))
    return std::nullopt;
  return out;
}

}  // namespace orvelt::tablefiles
