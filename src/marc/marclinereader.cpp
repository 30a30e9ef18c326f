/*
 * Cuts a device's bytes into lines or record pieces out of one buffer. nextLine and nextPiece
 * search what is buffered from m_pos on and call fill when nothing there ends the line or piece;
 * fill drops the used bytes, appends up to one chunk and notes an end or a failure, which then
 * stays set. nextLine leaves an unfinished line in the buffer, while nextPiece moves its bytes to
 * m_piece, so each keeps its own state for half-read text.
 */
#include "marc/marclinereader.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "marc/marcrecord.h"

namespace orvelt::marc {

namespace {

constexpr qint64 kChunk = 1 << 20;

}  // namespace

MarcLineReader::MarcLineReader(QIODevice &device, bool unicode, qsizetype pieceKept)
    : m_device(device),
      m_unicode(unicode),
      m_pieceKept(pieceKept > 0 ? pieceKept : std::numeric_limits<qsizetype>::max()) {}

uint MarcLineReader::unitAt(qsizetype at) const {
  return m_unicode ? qFromLittleEndian<quint16>(m_buf.constData() + at) : uint(uchar(m_buf[at]));
}

bool MarcLineReader::fill() {
  if (m_eof) return false;
  // The unread bytes move to the front, so offsets into m_buf taken before a call are stale after
  // it; both callers work theirs out anew on each round.
  m_buf.remove(0, m_pos);
  m_pos = 0;
  const qsizetype old = m_buf.size();
  m_buf.resize(old + kChunk);
  const qint64 got = m_device.read(m_buf.data() + old, kChunk);
  m_buf.resize(old + std::max<qint64>(got, 0));
  if (got <= 0) {
    m_eof = true;
    if (got < 0) {
      m_failed = true;
      m_error = m_device.errorString();
    }
    return false;
  }
  if (!m_started) {
    m_started = true;
    if (m_unicode && m_buf.startsWith("\xFF\xFE")) m_pos = 2;
  }
  return true;
}

MarcLineReader::Next MarcLineReader::nextLine(QByteArray &line) {
  const int step = m_unicode ? 2 : 1;
  for (;;) {
    // In UTF-16 the end is rounded down to whole units: with 7 bytes unread it lies 6 past m_pos,
    // and the odd byte waits for the next fill.
    const qsizetype end = m_pos + ((m_buf.size() - m_pos) & ~qsizetype(step - 1));
    qsizetype at = m_pos + m_scan;
    if (!m_unicode) {
      const void *hit =
          at < end ? std::memchr(m_buf.constData() + at, '\n', size_t(end - at)) : nullptr;
      at = hit ? static_cast<const char *>(hit) - m_buf.constData() : end;
    } else {
      while (at < end && unitAt(at) != u'\n') at += step;
    }
    if (at < end) {
      line = m_buf.mid(m_pos, at - m_pos);
      m_pos = at + step;
      m_scan = 0;
      return Next::Data;
    }
    // Kept relative to m_pos, which fill changes, so a line longer than a chunk is not searched
    // again from its start.
    m_scan = end - m_pos;
    if (!fill()) {
      if (m_failed) return Next::Failed;
      if (m_pos >= m_buf.size()) return Next::End;
      line = m_buf.mid(m_pos);
      m_pos = m_buf.size();
      m_scan = 0;
      return Next::Data;
    }
  }
}

MarcLineReader::Next MarcLineReader::nextPiece(QByteArray &piece, bool *cut) {
  const int step = m_unicode ? 2 : 1;
  for (;;) {
    const qsizetype end = m_pos + ((m_buf.size() - m_pos) & ~qsizetype(step - 1));
    while (m_pos < end) {
      // The next line end or terminator from here.
      qsizetype at = m_pos;
      uint c = 0;
      for (; at < end; at += step) {
        c = unitAt(at);
        if (c == u'\n' || c == MarcRecordEnd) break;
      }
      if (!m_skipLine && m_piece.size() < m_pieceKept) {
        const qsizetype room = m_pieceKept - m_piece.size();
        // The room is rounded down to whole units, so no UTF-16 unit is split: with 5 bytes kept
        // and none used, 4 are taken.
        const qsizetype n = std::min(at - m_pos, room - room % step);
        m_piece.append(m_buf.constData() + m_pos, n);
        if (n < at - m_pos) m_cut = true;
      } else if (!m_skipLine && at > m_pos) {
        m_cut = true;
      }
      if (at >= end) {
        m_pos = end;
        break;
      }
      m_pos = at + step;
      // What was gathered since the last terminator is dropped here, so it cannot join the first
      // piece of the next line.
      if (c == u'\n') {
        m_piece.clear();
        m_cut = false;
        m_skipLine = false;
        continue;
      }
      if (m_skipLine) continue;
      piece = std::exchange(m_piece, {});
      *cut = std::exchange(m_cut, false);
      if (piece.isEmpty()) m_skipLine = true;
      return Next::Data;
    }
    // Bytes after the last terminator are not handed out at the end of the device, unlike the
    // unended last line in nextLine.
    if (!fill()) return m_failed ? Next::Failed : Next::End;
  }
}

}  // namespace orvelt::marc
