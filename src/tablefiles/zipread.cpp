#include "tablefiles/zipread.h"

#include <QFile>

#include <sys/stat.h>
#include <zip.h>

namespace orvelt::tablefiles {
namespace {

QString zipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&e));
  zip_error_fini(&e);
  return text;
}

}  // namespace

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() {
  close();
}

void ZipReader::close() {
  if (m_zip) zip_discard(m_zip);
  m_zip = nullptr;
}

bool ZipReader::open(const QString &path, QString *why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *why = path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  return openBytes(file.readAll(), why);
}

bool ZipReader::openBytes(const QByteArray &bytes, QString *why) {
  close();
  m_bytes = bytes;
  zip_error_t error;
  zip_error_init(&error);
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
    zip_source_free(source);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  return true;
}

bool ZipReader::openFile(const QString &path, QString *why) {
  close();
  m_bytes.clear();
  int code = 0;
  m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!m_zip) {
    *why = path + QStringLiteral(": not a zip package: ") + zipErrorText(code);
    return false;
  }
  return true;
}

QList<ZipReader::Entry> ZipReader::entries() const {
  QList<Entry> out;
  if (!m_zip) return out;
  const zip_int64_t n = zip_get_num_entries(m_zip, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0) continue;
    Entry e;
    e.path = QString::fromUtf8(st.name ? st.name : "");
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
    if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX)
      e.link = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    out << e;
  }
  return out;
}

bool ZipReader::extract(int index, const QString &target, qint64 limit, QString *why) const {
  if (!m_zip) {
    *why = QStringLiteral("no package open");
    return false;
  }
  zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
  if (!f) {
    *why = QString::fromUtf8(zip_strerror(m_zip));
    return false;
  }
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    *why = target + QStringLiteral(": ") + out.errorString();
    zip_fclose(f);
    return false;
  }
  auto fail = [&](const QString &text) {
    *why = text;
    zip_fclose(f);
    out.close();
    out.remove();
    return false;
  };
  static thread_local char buf[1 << 18];
  qint64 written = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(f, buf, sizeof buf);
    if (got < 0) return fail(target + QStringLiteral(": ") + QString::fromUtf8(zip_file_strerror(f)));
    if (got == 0) break;
    written += got;
    if (written > limit) return fail(target + QStringLiteral(": more than %1 bytes unpacked").arg(limit));
    if (out.write(buf, got) != got) return fail(target + QStringLiteral(": ") + out.errorString());
  }
  const int closed = zip_fclose(f);
  if (closed != 0) {
    *why = target + QStringLiteral(": ") + zipErrorText(closed);
    out.close();
    out.remove();
    return false;
  }
  if (!out.flush()) {
    *why = target + QStringLiteral(": ") + out.errorString();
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
  const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
  if (index < 0) {
    *why = name + QStringLiteral(": no such part");
    return std::nullopt;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0) {
    *why = name + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(m_zip));
    return std::nullopt;
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    *why = name + QStringLiteral(": encrypted");
    return std::nullopt;
  }
  if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(limit)) {
    *why = name + QStringLiteral(": %1 bytes unpacked, more than %2").arg(st.size).arg(limit);
    return std::nullopt;
  }
  zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
  if (!f) {
    *why = name + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(m_zip));
    return std::nullopt;
  }
  QByteArray out;
  const qint64 expected = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
  out.reserve(qsizetype(std::min<qint64>(expected, limit)));
  char buf[65536];
  for (;;) {
    const zip_int64_t got = zip_fread(f, buf, sizeof buf);
    if (got < 0) {
      *why = name + QStringLiteral(": ") + QString::fromUtf8(zip_file_strerror(f));
      zip_fclose(f);
      return std::nullopt;
    }
    if (got == 0) break;
    if (out.size() + got > limit) {
      *why = name + QStringLiteral(": more than %1 bytes unpacked").arg(limit);
      zip_fclose(f);
      return std::nullopt;
    }
    out.append(buf, qsizetype(got));
  }
  const int closed = zip_fclose(f);
  if (closed != 0) {
    *why = name + QStringLiteral(": ") + zipErrorText(closed);
    return std::nullopt;
  }
  return out;
}

}  // namespace orvelt::tablefiles
