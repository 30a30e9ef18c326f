#include "marc/iso2709reader.h"

#include "marc/eightbitmarc.h"
#include "marc/iso2709.h"
#include "platform/gbk.h"

#include <QIODevice>

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kChunk = 1 << 20;

// What stands before a leader by accident: line breaks, NUL, 0x1A and the
// like. After a record's fields only those that are not MARC's own marks.
bool isJunk(QChar c) {
  return c.unicode() < 0x20 || c.unicode() == 0xFEFF;
}

bool isTrailingJunk(QChar c) {
  return isJunk(c) && c != QChar(MarcFieldEnd) && c != QChar(MarcSubfieldDelim);
}

bool allDigits(QStringView s) {
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

qint64 number(QStringView s) {
  qint64 v = 0;
  for (QChar c : s) v = v * 10 + (c.unicode() - u'0');
  return v;
}

QString codes(QStringView s) {
  QStringList out;
  for (qsizetype i = 0; i < s.size() && i < 8; ++i)
    out << QString::asprintf("0x%02X", unsigned(s[i].unicode()));
  if (s.size() > 8) out << QStringLiteral("...");
  return out.join(u' ');
}

const QString kNoTerminator =
    QStringLiteral("the stream ends after this record without its terminator 0x1D");

QString junkNote(QStringView junk, qint64 offset) {
  return QStringLiteral("skipped %1 control character(s) before the leader at byte %2: %3")
      .arg(junk.size())
      .arg(offset)
      .arg(codes(junk));
}

QString bareReason() {
  QString r = strMarcLastError();
  const QString routine = QStringLiteral("intParseIso2709: ");
  if (r.startsWith(routine)) r.remove(0, routine.size());
  return r;
}

}  // namespace

QString Iso2709Reader::Piece::text() const {
  return m_bytes.isNull() ? m_text : gbk::decode(m_bytes);
}

Iso2709Reader::Iso2709Reader(QIODevice *device, Encoding encoding)
    : m_device(device), m_encoding(encoding) {}

bool Iso2709Reader::fill() {
  if (m_pos > 0 && m_pos >= m_buf.size() / 2) {
    m_buf.remove(0, m_pos);
    m_base += m_pos;
    m_pos = 0;
  }
  const qsizetype old = m_buf.size();
  m_buf.resize(old + kChunk);
  const qint64 got = m_device->read(m_buf.data() + old, kChunk);
  m_buf.resize(old + std::max<qint64>(got, 0));
  if (got < 0) {
    m_error = m_device->errorString();
    return false;
  }
  if (got == 0) m_eof = true;
  return true;
}

// Index in m_buf of the next record terminator (or, with line ends on, of
// the next line end), reading on as needed; -1 at the end of the stream or
// on a read error.
qsizetype Iso2709Reader::findTerminator() {
  const bool wide = m_encoding == Encoding::Utf16;
  auto ends = [](uchar c) { return c == 0x1D || c == 0x0A || c == 0x0D; };
  for (;;) {
    const char *b = m_buf.constData();
    const qsizetype size = m_buf.size();
    qsizetype i = m_pos + m_scan;
    if (m_lineEnds && !wide) {
      for (; i < size; ++i)
        if (ends(uchar(b[i]))) return i;
    } else if (m_lineEnds) {
      for (; i + 1 < size; i += 2)
        if (b[i + 1] == 0 && ends(uchar(b[i]))) return i;
    }
    while (!m_lineEnds && i < size) {
      const void *hit = std::memchr(b + i, 0x1D, size_t(size - i));
      if (!hit) {
        i = size;
        break;
      }
      const qsizetype j = static_cast<const char *>(hit) - b;
      if (!wide) return j;
      if ((j - m_pos) % 2 == 0) {
        if (j + 1 >= size) {
          i = j;  // the unit's second byte is still to come
          break;
        }
        if (b[j + 1] == 0) return j;
      }
      i = j + 1;
    }
    m_scan = i - m_pos;
    if (wide) m_scan -= m_scan % 2;
    if (m_eof || !m_error.isEmpty() || !fill()) return -1;
  }
}

bool Iso2709Reader::isLineEnd(qsizetype at) const {
  return m_lineEnds && uchar(m_buf[at]) != 0x1D;
}

// A piece that ended at a line end, or at the end of the stream without a
// terminator, is no record. Only text in it is worth a note.
void Iso2709Reader::dropLine(const char *b, qsizetype len, qint64 offset) {
  const bool wide = m_encoding == Encoding::Utf16;
  bool text = false;
  for (qsizetype i = 0; i + (wide ? 1 : 0) < len && !text; i += wide ? 2 : 1) {
    const uint u = wide ? uchar(b[i]) | uint(uchar(b[i + 1])) << 8 : uchar(b[i]);
    text = u > 0x20 && u != 0xFEFF;
  }
  if (text)
    m_notes << QStringLiteral(
                   "dropped %1 byte(s) at byte %2 that no terminator 0x1D ends on its line")
                   .arg(len)
                   .arg(offset);
}

bool Iso2709Reader::next(typMarcRecord &record, Piece &piece) {
  const bool wide = m_encoding == Encoding::Utf16;
  for (;;) {
    if (!m_pending.empty()) {
      Pending p = std::move(m_pending.front());
      m_pending.pop_front();
      piece = std::move(p.piece);
      if (p.parses) {
        piece.parsed = intParseIso2709(piece.m_text, record) == 0;
        if (!piece.parsed) piece.reason = bareReason();
      }
      return true;
    }
    if (!m_error.isEmpty()) return false;

    const qsizetype end = findTerminator();
    if (!m_error.isEmpty()) return false;
    const qint64 offset = m_base + m_pos;
    const char *b = m_buf.constData() + m_pos;
    qsizetype len = 0;
    bool terminated = true;
    if (end >= 0) {
      len = end - m_pos;
      m_pos = end + (wide ? 2 : 1);
    } else {
      len = m_buf.size() - m_pos;
      m_pos = m_buf.size();
      terminated = false;
      if (len == 0) return false;  // what was skipped last has nothing to go with
    }
    m_scan = 0;
    if (m_lineEnds && (!terminated || isLineEnd(end))) {
      if (len > 0) dropLine(b, len, offset);
      if (!terminated) return false;
      continue;
    }

    qint64 at = offset;
    bool refused = false;  // by the parser already, on the same text
    QString units;         // "U" and the units, or the GBK text
    if (!wide) {
      // Control characters before the leader are single bytes in GBK.
      qsizetype j = 0;
      while (j < len && uint8_t(b[j]) < 0x20) ++j;
      if (j > 0) {
        m_notes << junkNote(QString::fromLatin1(b, j), at);
        b += j;
        len -= j;
        at += j;
      }
      if (len == 0 && terminated) continue;  // the notes go with the next piece
      if (m_encoding == Encoding::Marc8 || m_encoding == Encoding::Latin1) {
        nextEightBit(b, len, at, terminated, record, piece);
        return true;
      }
      if (len > 0 && intParseIso2709Gbk(b, len, record, &units) == 0) {
        // The common case: a record by itself, read without a text between.
        piece = Piece();
        piece.parsed = true;
        piece.offset = at;
        piece.m_bytes = QByteArray(b, len);
        if (!terminated) m_notes << kNoTerminator;
        piece.notes = std::exchange(m_notes, {});
        m_started = true;
        return true;
      }
      refused = len > 0;
    }
    if (wide) {
      if (len % 2) {
        m_notes << QStringLiteral("the stream ends with half a UTF-16 unit, which was left out");
        --len;
      }
      // The parser's "U" in front from the start, so that the text is made
      // once however long the piece.
      units.resize(len / 2 + 1);
      units[0] = u'U';
      std::memcpy(static_cast<void *>(units.data() + 1), b, size_t(len / 2) * 2);
      if (!m_started && units.size() > 1 && units[1] == QChar(0xFEFF)) {  // the byte-order mark
        units.remove(1, 1);
        at += 2;
      }
    } else if (!refused) {
      units = gbk::decode(b, len);
    }
    m_started = true;

    bool done = false;
    split(std::move(units), at, terminated, refused, record, piece, &done);
    if (done) return true;
  }
}

void Iso2709Reader::nextEightBit(const char *b, qsizetype len, qint64 offset, bool terminated,
                                 typMarcRecord &record, Piece &piece) {
  using orvelt::marc::EightBitCharset;
  const EightBitCharset charset =
      m_encoding == Encoding::Marc8 ? EightBitCharset::Marc8 : EightBitCharset::Latin1;
  piece = Piece();
  piece.offset = offset;
  QString why;
  QString units = orvelt::marc::strEightBitRecordText(b, len, charset, &why);
  if (!units.isEmpty() && intParseIso2709(units, record) == 0) {
    piece.parsed = true;
    piece.m_text = std::move(units);
  } else {
    piece.reason = units.isEmpty() ? why : bareReason();
    piece.m_text = QString::fromLatin1(b, len);
  }
  if (!terminated) m_notes << kNoTerminator;
  piece.notes = std::exchange(m_notes, {});
  m_started = true;
}

QString Iso2709Reader::prefixText(QStringView s) const {
  if (m_encoding != Encoding::Utf16) return s.toString();
  QString t;
  t.reserve(s.size() + 1);
  t += u'U';
  t += s;
  return t;
}

qint64 Iso2709Reader::bytesOf(QStringView s) const {
  return m_encoding == Encoding::Utf16 ? 2 * qint64(s.size()) : gbk::width(s);
}

void Iso2709Reader::split(QString units, qint64 offset, bool terminated, bool refused,
                          typMarcRecord &record, Piece &piece, bool *done) {
  const qsizetype from = m_encoding == Encoding::Utf16 ? 1 : 0;  // after the "U"
  QStringView v = QStringView(units).mid(from);
  qsizetype j = 0;
  while (j < v.size() && isJunk(v[j])) ++j;
  if (j > 0) {
    m_notes << junkNote(v.left(j), offset);
    offset += bytesOf(v.left(j));
    units.remove(from, j);
  }
  if (units.size() == from) return;  // the notes go with the next piece

  piece = Piece();
  piece.offset = offset;
  piece.m_text = std::move(units);
  v = QStringView(piece.m_text).mid(from);
  // A refused text is not parsed twice: a long damaged stretch costs each
  // pass over it.
  if (!(refused && j == 0) && intParseIso2709(piece.m_text, record) == 0) {
    piece.parsed = true;
    if (!terminated) m_notes << kNoTerminator;
    piece.notes = std::exchange(m_notes, {});
    *done = true;
    return;
  }
  const QString reason = bareReason();
  if (resync(v, offset, terminated)) {
    Pending &first = m_pending.front();
    first.piece.notes = std::exchange(m_notes, {}) + first.piece.notes;
    *done = false;  // handed out from the queue
    return;
  }
  piece.reason = reason;
  const int per = m_encoding == Encoding::Utf16 ? 2 : 1;
  if (v.size() >= 5 && allDigits(v.left(5))) {
    const qint64 want = number(v.left(5)), have = bytesOf(v) + per;
    if (want > have)
      piece.reason = QStringLiteral(
                         "the record is cut short (its leader gives length %1, the "
                         "text holds %2): ")
                         .arg(want)
                         .arg(have) +
                     reason;
  }
  if (!terminated)
    piece.reason = QStringLiteral("the stream ends inside a record: ") + piece.reason;
  piece.notes = std::exchange(m_notes, {});
  *done = true;
}

// A start is looked at only when the rest of the piece is what its own
// leader and directory make a record of: the parser reads the fields from
// the base address on, so the directory's lengths must add up to the units
// of the rest. Those sums come from one pass from the end of the piece,
// which keeps, for each position, the units from there to the end, the run
// of digits there, and the number and total length of the directory
// entries of digits that follow one another from there (an entry's sum is
// the next entry's plus its own length). A directory ends at most 32,767
// units after its start, so a window of 2^16 positions holds what a start
// needs. Only starts that pass are parsed.
qsizetype Iso2709Reader::recordStartInside(QStringView s, Encoding encoding) {
  const bool wide = encoding == Encoding::Utf16;
  const int per = wide ? 2 : 1;
  const qsizetype n = s.size();
  if (n < 26) return -1;
  const qsizetype window = std::min<qsizetype>(qsizetype(1) << 16, std::bit_ceil(size_t(n) + 1));
  const qsizetype mask = window - 1;
  // Every position is written before it is read, so the buffers are kept
  // from call to call as they stand: a fresh window costs its pages.
  static thread_local std::vector<qint64> units, entrySum;
  static thread_local std::vector<qint32> digitRun, entries;
  if (qsizetype(units.size()) < window) {
    units.resize(window);
    entrySum.resize(window);
    digitRun.resize(window);
    entries.resize(window);
  }
  const char16_t *c = s.utf16();
  auto isDigit = [&](qsizetype i) { return c[i] >= u'0' && c[i] <= u'9'; };
  auto digitsAt = [&](qsizetype i, int k) {
    qint64 v = 0;
    for (int j = 0; j < k; ++j) v = v * 10 + (c[i + j] - u'0');
    return v;
  };
  // Positions at or past the end hold nothing.
  auto run = [&](qsizetype i) { return i < n ? digitRun[i & mask] : 0; };
  auto count = [&](qsizetype i) { return i < n ? entries[i & mask] : 0; };
  auto sum = [&](qsizetype i) { return i < n ? entrySum[i & mask] : qint64(0); };
  auto rest = [&](qsizetype i) { return i < n ? units[i & mask] : qint64(0); };

  std::vector<qsizetype> exact, other;  // from the back of the piece
  for (qsizetype q = n - 1; q >= 1; --q) {
    const qsizetype k = q & mask;
    units[k] = rest(q + 1) + (wide ? 2 : gbk::charWidth(c[q]));
    digitRun[k] = isDigit(q) ? std::min(run(q + 1), qint32(1 << 30)) + 1 : 0;
    // An entry of the directory: a tag, four digits of length, five of start.
    const bool entry = q + 12 <= n && run(q + 3) >= 9;
    entries[k] = entry ? count(q + 12) + 1 : 0;
    entrySum[k] = entry ? sum(q + 12) + digitsAt(q + 3, 4) : 0;

    if (n - q < 25 || run(q) < 5 || run(q + 12) < 5) continue;
    qint64 b = digitsAt(q + 12, 5);
    if (b > 32767 || (wide && b % 2)) continue;  // the parser refuses these
    const qint64 base = b / per;
    if (base < 25 || (base - 25) % 12 || q + base > n || c[q + base - 1] != MarcFieldEnd) continue;
    const qint64 fields = (base - 25) / 12;
    const qsizetype dir = q + 24, dirEnd = q + 24 + 12 * fields;  // dirEnd: the 0x1E
    if (fields > 0 && count(dir) < fields) continue;
    const qint64 lengths = fields > 0 ? sum(dir) - sum(dirEnd) : 0;
    if (lengths != rest(q + base)) continue;
    (digitsAt(q, 5) == rest(q) + per ? exact : other).push_back(q);
  }
  typMarcRecord scratch;
  for (const std::vector<qsizetype> *list : {&exact, &other})
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
      QString text;
      text.reserve(s.size() - *it + 1);
      if (wide) text += u'U';
      text += s.mid(*it);
      if (intParseIso2709(text, scratch) == 0) return *it;
    }
  return -1;
}

// Looks for a record that starts inside the refused piece s and runs to its
// end, and queues what stands before it and the record itself.
bool Iso2709Reader::resync(QStringView s, qint64 offset, bool terminated) {
  const int per = m_encoding == Encoding::Utf16 ? 2 : 1;
  const qsizetype found = recordStartInside(s, m_encoding);
  if (found < 0) return false;

  QStringView before = s.left(found);
  qsizetype keep = before.size();
  while (keep > 0 && isTrailingJunk(before[keep - 1])) --keep;
  const QStringView junk = before.mid(keep);
  before = before.left(keep);

  Pending cut;
  cut.piece.offset = offset;
  cut.piece.m_text = prefixText(before);
  if (intParseIso2709(cut.piece.m_text, m_scratch) == 0) {
    cut.parses = true;
    cut.piece.notes << QStringLiteral(
        "this record has no terminator 0x1D: the next record follows it directly");
  } else {
    cut.piece.reason = bareReason();
    if (before.size() >= 5 && allDigits(before.left(5))) {
      const qint64 want = number(before.left(5)), have = bytesOf(before) + per;
      if (want > have)
        cut.piece.reason = QStringLiteral(
                               "the record is cut short (its leader gives length %1, "
                               "the text holds %2, and a record follows it): ")
                               .arg(want)
                               .arg(have) +
                           cut.piece.reason;
    }
  }

  Pending rec;
  rec.parses = true;
  rec.piece.offset = offset + bytesOf(s.left(found));
  rec.piece.m_text = prefixText(s.mid(found));
  rec.piece.notes << QStringLiteral(
                         "found at byte %1, inside a piece that did not parse as one record")
                         .arg(rec.piece.offset);
  if (!junk.isEmpty())
    rec.piece.notes << QStringLiteral("skipped %1 control character(s) before the leader: %2")
                           .arg(junk.size())
                           .arg(codes(junk));
  if (!terminated) rec.piece.notes << kNoTerminator;
  m_pending.push_back(std::move(cut));
  m_pending.push_back(std::move(rec));
  return true;
}
