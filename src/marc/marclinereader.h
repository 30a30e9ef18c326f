#pragma once
// A MARC file read line by line, as the acceptance run and a work space
// filled from a file read theirs: GBK bytes or UTF-16 little-endian units
// (the byte-order mark FF FE at the start skipped), a line ended by LF, a
// record by its terminator 0x1D. The bytes are handed out as they stand;
// the caller decodes and parses them by its own rules. A megabyte is read
// at a time.
//
// Beside Iso2709Reader, not inside it: that reader ends a line at a lone
// CR too, passes over empty pieces and control characters with notes, and
// parses and searches what it cuts, where these callers count an empty
// piece, keep a lone CR inside a record and parse for themselves.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace orvelt::marc {

class MarcLineReader {
 public:
  // The device must stay open and alive while the reader is used; reading
  // starts at its current position. pieceKept: of a piece longer than
  // this many bytes only that much is handed out (nextPiece); 0 keeps
  // every piece whole.
  MarcLineReader(QIODevice &device, bool unicode, qsizetype pieceKept = 0);

  enum class Next {
    Data,    // a line or piece was handed out
    End,     // the device is read to its end
    Failed,  // a read failed: errorString()
  };

  // The next line without its LF, the last one also when no LF ends it
  // (when it holds a byte). The whole line is held in memory.
  Next nextLine(QByteArray &line);

  // The next piece: the bytes before the next terminator of a line. An
  // empty piece is handed out too, and ends its line: the rest of the line
  // gives no piece, nor does what follows a line's last terminator. *cut
  // when the piece was longer than pieceKept. Every piece ended before a
  // failed read is handed out first; with pieceKept, at most that much of
  // a line is held in memory.
  Next nextPiece(QByteArray &piece, bool *cut);

  // The device's error text when a read failed.
  QString errorString() const { return m_error; }

 private:
  bool fill();
  uint unitAt(qsizetype at) const;

  QIODevice &m_device;
  bool m_unicode;
  qsizetype m_pieceKept;
  QByteArray m_buf;
  qsizetype m_pos = 0;   // first unread byte of m_buf
  qsizetype m_scan = 0;  // bytes from m_pos on already searched (nextLine)
  QByteArray m_piece;    // what the current piece holds so far (nextPiece)
  bool m_cut = false;
  bool m_skipLine = false;  // an empty piece ended the line
  bool m_started = false;
  bool m_eof = false;
  bool m_failed = false;
  QString m_error;
};

}  // namespace orvelt::marc
