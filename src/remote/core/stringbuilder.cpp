/*
 * Holds text in a QString whose length is the capacity, while the used length is counted apart in
 * bytes. Append, Insert and TheString call growTo before they copy, so a refused growth leaves
 * text and sizes as they were. Capacity rises in whole chunks and falls again through HeapMinimize
 * or Clear. Character positions are doubled to byte offsets before memory is moved.
 */
#include "remote/core/stringbuilder.h"

#include <cstring>
#include <limits>

namespace {

constexpr qint64 kMaxBytes = std::numeric_limits<std::int32_t>::max();

}  // namespace

bool cStringBuilder::setChunkSize(int characters) {
  if (characters <= 0 || qint64(characters) * 2 > kMaxBytes) return false;
  m_chunk = std::int32_t(characters * 2);
  return true;
}

QString cStringBuilder::toString() const {
  if (m_used == 0) return QString();
  return QString(m_buffer.constData(), m_used / 2);
}

// Raises the capacity by whole chunks from where it stands until it holds
// neededBytes; the new room is blank.
bool cStringBuilder::growTo(qint64 neededBytes) {
  if (neededBytes <= m_capacity) return true;
  // Rounds the missing bytes up to whole chunks: from capacity 0 with the default chunk, 2 bytes
  // give (2 + 16383) / 16384 = 1 chunk, room for 8192 characters.
  const qint64 chunks = (neededBytes - m_capacity + m_chunk - 1) / m_chunk;
  const qint64 capacity = m_capacity + chunks * m_chunk;
  // The rounded capacity is tested, not the need itself, because it must fit the 32-bit
  // m_capacity.
  if (capacity > kMaxBytes) return false;
  m_buffer.resize(qsizetype(capacity / 2), QChar(u' '));
  m_capacity = std::int32_t(capacity);
  return true;
}

void cStringBuilder::TheString(QStringView text) {
  if (text.isEmpty()) {
    Clear();
    return;
  }
  const qint64 bytes = qint64(text.size()) * 2;
  if (!growTo(bytes)) return;
  std::memcpy(m_buffer.data(), text.data(), size_t(bytes));
  m_used = std::int32_t(bytes);
}

bool cStringBuilder::Append(QStringView text) {
  if (text.isEmpty()) return true;
  const qint64 bytes = qint64(text.size()) * 2;
  if (!growTo(m_used + bytes)) return false;
  std::memcpy(reinterpret_cast<char *>(m_buffer.data()) + m_used, text.data(), size_t(bytes));
  m_used += std::int32_t(bytes);
  return true;
}

bool cStringBuilder::AppendNL(QStringView text) {
  if (qint64(m_used) + (qint64(text.size()) + 2) * 2 > kMaxBytes) return false;
  return Append(text) && Append(u"\r\n");
}

bool cStringBuilder::Insert(int index, QStringView text) {
  if (index < 0 || index > Length()) return false;
  if (text.isEmpty()) return true;
  const qint64 bytes = qint64(text.size()) * 2;
  if (!growTo(m_used + bytes)) return false;
  char *base = reinterpret_cast<char *>(m_buffer.data());
  const qint64 at = qint64(index) * 2;
  // The tail moves first, or the new text would overwrite it; the ranges can overlap, hence
  // memmove. Inserting "X" at 1 in "abcd" moves 6 bytes from offset 2 to 4.
  std::memmove(base + at + bytes, base + at, size_t(m_used - at));
  std::memcpy(base + at, text.data(), size_t(bytes));
  m_used += std::int32_t(bytes);
  return true;
}

bool cStringBuilder::Remove(int index, int count) {
  if (index < 0 || count < 0 || index > Length() || qint64(index) + count > Length()) return false;
  char *base = reinterpret_cast<char *>(m_buffer.data());
  const qint64 at = qint64(index) * 2;
  const qint64 bytes = qint64(count) * 2;
  std::memmove(base + at, base + at + bytes, size_t(m_used - at - bytes));
  m_used -= std::int32_t(bytes);
  return true;
}

int cStringBuilder::Find(QStringView text, int start, int comparison) const {
  // Turns the 1-based start into an offset: 3 becomes 2, while 0 and 1 both become 0.
  const int from = start <= 0 ? 0 : start - 1;
  if (from > Length()) return 0;
  const QStringView used(m_buffer.constData(), Length());
  const qsizetype at =
      used.indexOf(text, from, comparison == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
  return at < 0 ? 0 : int(at) + 1;
}

void cStringBuilder::Clear() {
  m_buffer = QString();
  m_used = 0;
  m_capacity = 0;
}

void cStringBuilder::HeapMinimize() {
  if (m_capacity - m_used <= m_chunk) return;
  // With chunk 16384, 100 bytes used and capacity 49152, the loop passes 32768 and stops at 16384,
  // where 16284 bytes are spare.
  std::int32_t capacity = m_capacity;
  while (capacity - m_chunk >= m_used && capacity - m_used > m_chunk) capacity -= m_chunk;
  m_buffer.truncate(capacity / 2);
  m_buffer.squeeze();
  m_capacity = capacity;
}
