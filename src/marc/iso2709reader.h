#pragma once
// The records of an ISO 2709 stream (a MARC exchange file, a download), one
// after another. The stream is cut at every record terminator 0x1D and each
// piece goes to intParseIso2709. A piece that does not parse is searched for
// a record that starts inside it, so that a record cut short in the middle
// of a file costs only itself, not the good record after it; the search
// takes time in proportion to the piece, however long the damaged stretch
// and however much of it looks like a leader. Control characters before a
// leader (a line break, NUL, 0x1A) are skipped with a note instead of being
// read as part of the leader.
//
// Plain code over a QIODevice: no windows, no messages, no log. The caller
// decides what to show, to log or to ask for each piece.

#include "marc/marcrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>

class QIODevice;

class Iso2709Reader {
 public:
  enum class Encoding {
    Gbk,    // GBK bytes; records count GBK bytes
    Utf16,  // UTF-16 little-endian; records count UTF-16 bytes ("U" texts)
    // 8-bit USMARC (marc/eightbitmarc.h): records count bytes, each one is
    // handed out as the "U" text of its fields decoded (UTF-8 where its
    // leader/09 says "a"). A piece that is no record is not searched for
    // one inside it.
    Marc8,
    Latin1,
  };

  struct Piece {
    bool parsed = false;  // the record was filled from text()
    QString reason;       // why the parser refused it; empty when parsed
    QStringList notes;    // what was skipped or missing before or in it
    qint64 offset = 0;    // byte offset in the stream where text() begins

    // What the parser was given ("U" in front for UTF-16 and the 8-bit
    // sets; the bytes as Latin-1 of an 8-bit piece that is no record), made
    // when asked for: most callers never need it of a record that parsed.
    QString text() const;
    // The GBK bytes of a record that parsed straight from them; empty
    // otherwise.
    QByteArray bytes() const { return m_bytes; }

   private:
    friend class Iso2709Reader;
    QString m_text;      // made by the reader, or
    QByteArray m_bytes;  // the GBK bytes it comes from
  };

  // The device must stay open and alive while the reader is used. Reading
  // starts at the device's current position and ends when a read gives
  // nothing (a file or buffer at its end).
  Iso2709Reader(QIODevice *device, Encoding encoding);

  // Line ends (LF and CR, each on its own) also end a piece, as for a file
  // read line by line: what follows the last terminator of a line, and a
  // line without any, gives no piece at all; when it held more than blanks
  // and control characters a note on the next piece says so. Off, a line
  // end before a leader is skipped like any control character.
  void setLineEnds(bool on) { m_lineEnds = on; }

  // The next piece of the stream. When piece.parsed, record holds it (the
  // parser's members only; the others keep what they held); otherwise the
  // record is unchanged and piece.reason says why. False at the end of the
  // stream, or when the device fails (errorString()).
  bool next(typMarcRecord &record, Piece &piece);

  // Bytes of the stream consumed so far, for progress.
  qint64 position() const { return m_base + m_pos; }
  QString errorString() const { return m_error; }

  // Where, in a piece that did not parse as one record, a record starts
  // that runs to the piece's end and parses; -1 when none does. s holds the
  // piece as the reader does (GBK text decoded, or UTF-16 units read as a
  // "U" text). Of the starts that parse, the first whose leader gives the
  // length of the rest, else the first of any length.
  static qsizetype recordStartInside(QStringView s, Encoding encoding);

 private:
  struct Pending {
    Piece piece;
    bool parses = false;
  };

  bool fill();
  qsizetype findTerminator();
  bool isLineEnd(qsizetype at) const;
  void dropLine(const char *b, qsizetype len, qint64 offset);
  // units: the piece as the parser takes it ("U" in front for UTF-16);
  // refused: the parser refused it already (strMarcLastError() says why).
  void split(QString units, qint64 offset, bool terminated, bool refused, typMarcRecord &record,
             Piece &piece, bool *done);
  bool resync(QStringView s, qint64 offset, bool terminated);
  void nextEightBit(const char *b, qsizetype len, qint64 offset, bool terminated,
                    typMarcRecord &record, Piece &piece);
  QString prefixText(QStringView s) const;
  qint64 bytesOf(QStringView s) const;

  QIODevice *m_device;
  Encoding m_encoding;
  QByteArray m_buf;
  qsizetype m_pos = 0;   // first unread byte of m_buf
  qsizetype m_scan = 0;  // bytes of m_buf from m_pos on already searched for 0x1D
  qint64 m_base = 0;     // stream offset of m_buf[0]
  bool m_eof = false;
  bool m_started = false;
  bool m_lineEnds = false;
  QString m_error;
  QStringList m_notes;  // for the next piece handed out
  std::deque<Pending> m_pending;
  typMarcRecord m_scratch;
};
