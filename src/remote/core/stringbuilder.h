#pragma once
// A text buffer that grows in whole chunks rather than once per appended
// piece: the JSON reader builds every string one character at a time in
// one. Sizes are kept in bytes (two per UTF-16 code unit) as the class has
// always kept them; the interface speaks in characters.

#include <QString>
#include <QStringView>

#include <cstdint>

class cStringBuilder {
 public:
  cStringBuilder() = default;

  // Used length, capacity and growth step, in characters.
  int Length() const { return m_used / 2; }
  int Capacity() const { return m_capacity / 2; }
  int ChunkSize() const { return m_chunk / 2; }
  // A step of 0 or less (or beyond what the sizes can hold) is refused and
  // the old one kept: false.
  bool setChunkSize(int characters);

  // The used text; "" when empty.
  QString toString() const;
  // Replaces the whole contents; "" empties the builder (capacity 0).
  void TheString(QStringView text);

  // Appends the text; false (nothing changed) when the builder would pass
  // the 32-bit byte sizes.
  bool Append(QStringView text);
  bool AppendByVal(QString text) { return Append(text); }
  bool AppendNL(QStringView text);
  // Inserts before the character at index (0-based; Length() appends).
  // false and nothing changed for an index outside 0..Length().
  bool Insert(int index, QStringView text);
  bool InsertByVal(int index, QString text) { return Insert(index, text); }
  // Removes count characters from index; false and nothing changed unless
  // the whole run lies in the used text.
  bool Remove(int index, int count);
  // The 1-based position of the first occurrence of text at or after start
  // (1-based; 0 or less: from the first character) in the used text, 0 when
  // none. comparison 0 exact, 1 ignoring case.
  int Find(QStringView text, int start = 0, int comparison = 0) const;
  // Empty text, capacity 0; the chunk size stays.
  void Clear();
  // Gives back spare capacity in whole chunks until at most one chunk is spare.
  void HeapMinimize();

 private:
  bool growTo(qint64 neededBytes);

  // The storage: its length is the capacity; beyond the used length blanks.
  QString m_buffer;
  std::int32_t m_chunk = 16384;
  std::int32_t m_used = 0;
  std::int32_t m_capacity = 0;
};
