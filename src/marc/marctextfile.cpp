/*
 * Writes text lines and ISO 2709 records to a file as GBK or UTF-16 little-endian, gathering them
 * in a buffer so that a run can be taken back whole. open() chooses the device for the mode and
 * sets m_device, which marks the run as open; writeLine and writeRecord add to the buffer, and
 * flushBuffer empties it once it reaches 1 MB or on close(). A failed flush ends the run through
 * cutBack, so later writes fail until open() is called again.
 */
#include "marc/marctextfile.h"

#include <QFileInfo>
#include <QtEndian>

#include "platform/gbk.h"

namespace orvelt::marc {

namespace {

constexpr qsizetype kFlushAt = 1 << 20;

// Two bytes for each UTF-16 code unit, so a character outside the basic plane takes four. The
// buffer grows first and the units are then stored straight into the new space.
void appendUtf16(QByteArray &out, QStringView text) {
  const qsizetype at = out.size();
  out.resize(at + 2 * text.size());
  qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data() + at);
}

MarcTextWriter &writer() {
  static MarcTextWriter w;
  return w;
}

qint64 writeBytes(QFileDevice &file, const QByteArray &bytes) {
  if (writer()) return writer()(file, bytes.constData(), bytes.size());
  return file.write(bytes);
}

}  // namespace

void setMarcTextWriter(MarcTextWriter w) {
  writer() = std::move(w);
}

QByteArray marcTextLine(QStringView text, bool unicode) {
  QByteArray out;
  if (unicode) {
    appendUtf16(out, text);
    appendUtf16(out, u"\r\n");
  } else {
    out = gbk::encode(text);
    out += "\r\n";
  }
  return out;
}

// Reads exactly five digits, so the result is at most 99999: "00125" gives 125, while "0125" or
// "12a45" gives -1.
qint64 lngLeaderRecordLength(QStringView iso) {
  if (iso.size() < 5) return -1;
  qint64 v = 0;
  for (int i = 0; i < 5; ++i) {
    const char16_t c = iso[i].unicode();
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}

MarcTextFile::MarcTextFile(const QString &fileName, bool unicode, Mode mode)
    : m_name(fileName), m_unicode(unicode), m_mode(mode), m_file(fileName) {}

MarcTextFile::~MarcTextFile() {
  if (m_device) discard();
}

// Returns false in every case, so that a caller can set the message and leave in one statement.
bool MarcTextFile::fail(const QString &what, const QString &cause) {
  m_error = cause.isEmpty() ? what : what + QStringLiteral("：") + cause;
  return false;
}

bool MarcTextFile::open() {
  m_error.clear();
  m_lines = 0;
  m_buffer.clear();
  if (m_name.isEmpty()) return fail(QStringLiteral("没有文件名，无法写入文件。"), {});
  if (QFileInfo(m_name).isDir())
    return fail(QStringLiteral("无法写入文件 %1：这是一个文件夹。").arg(m_name), {});
  if (m_mode == Mode::Replace) {
    m_save = std::make_unique<QSaveFile>(m_name);
    if (!m_save->open(QIODevice::WriteOnly)) {
      const QString cause = m_save->errorString();
      m_save.reset();
      return fail(QStringLiteral("无法写入文件 %1").arg(m_name), cause);
    }
    m_device = m_save.get();
    if (m_unicode) m_buffer.append("\xFF\xFE", 2);
    return true;
  }
  // What the file already holds decides whether lines of this encoding may
  // follow; an empty file is as good as a new one.
  m_created = !QFileInfo::exists(m_name);
  bool fresh = true;
  if (!m_created) {
    QFile probe(m_name);
    if (probe.open(QIODevice::ReadOnly)) {
      const QByteArray head = probe.read(2);
      fresh = head.isEmpty();
      // A file of a single byte cannot hold the whole mark and so counts as GBK. The refusal comes
      // before m_device is set, so no run is open after it.
      const bool utf16 = head.size() == 2 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFE;
      if (!fresh && utf16 != m_unicode)
        return fail(
            utf16 ? QStringLiteral("文件 %1 是Unicode编码的文件，不能追加GBK编码的内容。").arg(m_name)
                  : QStringLiteral("文件 %1 不是Unicode编码的文件，不能追加Unicode编码的内容。")
                        .arg(m_name),
            {});
    }
  }
  if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    m_created = false;
    return fail(QStringLiteral("无法写入文件 %1").arg(m_name), m_file.errorString());
  }
  // Taken before anything is written; cutBack shortens the file to this length. The FF FE is only
  // buffered at this point and so belongs to the run.
  m_oldLength = m_file.size();
  m_device = &m_file;
  if (fresh && m_unicode) m_buffer.append("\xFF\xFE", 2);
  return true;
}

// Puts the file back as this run found it. True when that worked.
bool MarcTextFile::cutBack() {
  m_buffer.clear();
  if (m_mode == Mode::Replace) {
    if (m_save) m_save->cancelWriting();
    m_save.reset();
    m_device = nullptr;
    return true;
  }
  m_device = nullptr;
  bool ok;
  if (m_created) {
    m_file.close();
    // A created file that is already gone counts as undone too.
    ok = QFile::remove(m_name) || !QFileInfo::exists(m_name);
  } else {
    ok = !m_file.isSequential() && m_file.resize(m_oldLength);
    m_file.close();
  }
  m_created = false;
  return ok;
}

bool MarcTextFile::flushBuffer() {
  if (m_buffer.isEmpty()) return true;
  // A short write is a failure as well. The flush is needed because the device may hold bytes of
  // its own, whose failure would otherwise show up only after the buffer was cleared.
  const qint64 n = writeBytes(*m_device, m_buffer);
  if (n == m_buffer.size() && m_device->flush()) {
    m_buffer.clear();
    return true;
  }
  // Read before cutBack, which destroys the QSaveFile in Replace mode and closes the file in
  // Append mode.
  const QString cause = m_device->errorString();
  const bool restored = cutBack();
  return fail(restored ? QStringLiteral("写入文件 %1 失败，本次写入的内容已撤销").arg(m_name)
                       : QStringLiteral("写入文件 %1 失败，且无法撤销本次写入的内容").arg(m_name),
              cause);
}

void MarcTextFile::append(QStringView text) {
  if (m_unicode) {
    appendUtf16(m_buffer, text);
    appendUtf16(m_buffer, u"\r\n");
  } else {
    m_buffer += gbk::encode(text);
    m_buffer += "\r\n";
  }
  ++m_lines;
}

bool MarcTextFile::writeLine(QStringView text) {
  if (!m_device) {
    // An earlier message is kept, so the cause of a failed flush is not covered by the writes that
    // follow it.
    if (m_error.isEmpty())
      m_error = QStringLiteral("文件 %1 没有打开，无法写入。").arg(m_name);
    return false;
  }
  append(text);
  if (m_buffer.size() >= kFlushAt) return flushBuffer();
  return true;
}

MarcTextFile::Line MarcTextFile::writeRecord(QStringView iso) {
  if (!m_device) {
    // Called only for the error message it sets; with no device it writes nothing.
    writeLine(iso);
    return Line::Failed;
  }
  const qint64 declared = lngLeaderRecordLength(iso);
  // The leader counts bytes without the CR LF: 100 code units need 00200 in UTF-16, while 100
  // ASCII characters need 00100 in GBK. A refused record leaves the buffer and the run as they
  // were, so the caller may go on with the next one.
  const qint64 bytes = m_unicode ? 2 * qint64(iso.size()) : qint64(gbk::width(iso));
  m_lastReplaced = false;
  if (declared != bytes) {
    m_error = declared < 0
                  ? QStringLiteral("记录的头标没有记录长度，未写入文件 %1。").arg(m_name)
                  : QStringLiteral("记录长度为%1，头标却为%2，未写入文件 %3。")
                        .arg(bytes)
                        .arg(declared)
                        .arg(m_name);
    return Line::Refused;
  }
  if (m_unicode) return writeLine(iso) ? Line::Written : Line::Failed;
  // GBK bytes are no Unicode: leader/09 says so with a blank, or readers of
  // MARC 21 take them for UTF-8.
  QString text = iso.toString();
  // Only an ASCII character is replaced, one byte for one byte, so the length just checked still
  // holds.
  if (text.size() > 9 && text[9] != u' ' && text[9].unicode() < 0x80) text[9] = u' ';
  // Counting bytes is enough, because "?" is 0x3F and the second byte of a GBK character starts at
  // 0x40. A text with one "?" that encodes to two has lost a character.
  QByteArray encoded = gbk::encode(text);
  // More "?" than the text holds: characters the code page lacks.
  if (encoded.contains('?') && encoded.count('?') > text.count(u'?')) {
    m_lastReplaced = true;
    ++m_replacedRecords;
  }
  encoded += "\r\n";
  m_buffer += encoded;
  ++m_lines;
  if (m_buffer.size() >= kFlushAt && !flushBuffer()) return Line::Failed;
  return Line::Written;
}

bool MarcTextFile::close() {
  // With no run open the answer comes from the last error: false after a failed flush, true after
  // a close that worked.
  if (!m_device) return m_error.isEmpty();
  if (!flushBuffer()) return false;
  if (m_mode == Mode::Replace) {
    if (!m_save->commit()) {
      const QString cause = m_save->errorString();
      m_save.reset();
      m_device = nullptr;
      return fail(QStringLiteral("写入文件 %1 失败").arg(m_name), cause);
    }
    m_save.reset();
    m_device = nullptr;
    return true;
  }
  // Everything is with the system now; closing writes nothing more.
  m_file.close();
  m_device = nullptr;
  m_created = false;
  return true;
}

bool MarcTextFile::discard() {
  if (!m_device) return true;
  // cutBack clears m_device even when it fails, so the run is over either way and a second
  // discard() returns true.
  if (cutBack()) return true;
  m_error = QStringLiteral("无法撤销对文件 %1 的写入").arg(m_name);
  return false;
}

}  // namespace orvelt::marc
