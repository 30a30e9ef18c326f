/*
 * Appends text lines ending in CR LF to a file, as UTF-16 little endian or as GBK. open() compares
 * the file's first bytes with the chosen encoding, writeLine() gathers encoded lines in m_buffer,
 * and flushBuffer() hands them to the file once a megabyte has collected. close() writes what
 * remains, so its result matters even when every writeLine() returned true.
 */
#include "recordwindow/marctextfile.h"

#include <QFileInfo>
#include <QtEndian>

#include "platform/gbk.h"

namespace orvelt::recordwindow {

namespace {

constexpr qsizetype kFlushAt = 1 << 20;

void appendUtf16(QByteArray &out, QStringView text) {
  const qsizetype at = out.size();
  out.resize(at + 2 * text.size());
  qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data() + at);
}

}  // namespace

// Gives the bytes writeLine() would add for the same text, without a byte order mark: "A" becomes
// 41 00 0D 00 0A 00 as Unicode, 41 0D 0A as GBK.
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

MarcTextFile::MarcTextFile(const QString &fileName, bool unicode)
    : m_file(fileName), m_unicode(unicode) {}

MarcTextFile::~MarcTextFile() {
  if (m_file.isOpen()) close();
}

bool MarcTextFile::fail(const QString &what) {
  m_error = what + QStringLiteral("：") + m_file.errorString();
  return false;
}

bool MarcTextFile::open() {
  m_error.clear();
  const QString name = m_file.fileName();
  if (name.isEmpty()) {
    m_error = QStringLiteral("没有文件名，无法写入文件。");
    return false;
  }
  if (QFileInfo(name).isDir()) {
    m_error = QStringLiteral("无法写入文件 %1：这是一个文件夹。").arg(name);
    return false;
  }
  // What the file already holds decides whether lines of this encoding may
  // follow; an empty file is as good as a new one.
  bool fresh = true;
  if (m_file.exists()) {
    QFile probe(name);
    if (probe.open(QIODevice::ReadOnly)) {
      const QByteArray head = probe.read(2);
      fresh = head.isEmpty();
      // A one-byte file counts as not UTF-16: it takes GBK lines and refuses Unicode ones.
      const bool utf16 = head.size() == 2 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFE;
      if (!fresh && utf16 != m_unicode) {
        m_error =
            utf16 ? QStringLiteral("文件 %1 是Unicode编码的文件，不能追加GBK编码的内容。").arg(name)
                  : QStringLiteral("文件 %1 不是Unicode编码的文件，不能追加Unicode编码的内容。")
                        .arg(name);
        return false;
      }
    }
  }
  if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
    return fail(QStringLiteral("无法写入文件 %1").arg(name));
  // The mark waits in the buffer ahead of the first line; closing without any line still writes
  // it.
  if (fresh && m_unicode) m_buffer.append("\xFF\xFE", 2);
  return true;
}

bool MarcTextFile::flushBuffer() {
  if (m_buffer.isEmpty()) return true;
  const qint64 n = m_file.write(m_buffer);
  if (n != m_buffer.size() || !m_file.flush()) {
    // Dropped on failure too: part of it may already be in the file, and a second write would
    // repeat that part.
    m_buffer.clear();
    return fail(QStringLiteral("写入文件 %1 失败").arg(m_file.fileName()));
  }
  m_buffer.clear();
  return true;
}

bool MarcTextFile::writeLine(QStringView text) {
  if (!m_file.isOpen()) {
    // A message left by a failed open() is kept, since it names the cause.
    if (m_error.isEmpty())
      m_error = QStringLiteral("文件 %1 没有打开，无法写入。").arg(m_file.fileName());
    return false;
  }
  if (m_unicode) {
    appendUtf16(m_buffer, text);
    appendUtf16(m_buffer, u"\r\n");
  } else {
    m_buffer += gbk::encode(text);
    m_buffer += "\r\n";
  }
  ++m_lines;
  if (m_buffer.size() >= kFlushAt) return flushBuffer();
  return true;
}

bool MarcTextFile::close() {
  if (!m_file.isOpen()) return m_error.isEmpty();
  const bool ok = flushBuffer();
  m_file.close();
  // Looked at after closing, which can itself fail; a failed flush keeps its own message.
  if (ok && m_file.error() != QFileDevice::NoError)
    return fail(QStringLiteral("写入文件 %1 失败").arg(m_file.fileName()));
  return ok;
}

}  // namespace orvelt::recordwindow
