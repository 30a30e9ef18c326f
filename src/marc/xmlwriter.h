#pragma once
// A small XML element writer that appends to a QString. It writes the same
// text as QXmlStreamWriter without auto-formatting and without namespace
// processing (names are written as given, attribute values in double
// quotes, a start tag left open until content or the end), at a fraction of
// its cost: the MARCXML uploads write many short elements.
//
// It also notes any character that XML 1.0 does not allow in what it
// escapes (controls other than tab and line breaks, a surrogate out of its
// pair, U+FFFE, U+FFFF), so that a caller can take back an element holding
// one (checkpoint(), ok(), rewind()), or, with marking on, writes a visible
// mark in its place (markFor()) and still notes it.

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

class MarcXmlWriter {
 public:
  // Appends to *out, which must outlive the writer. The text reaches *out
  // when the outermost element ends, or at the latest when the writer goes.
  explicit MarcXmlWriter(QString *out) : m_out(out) {}
  ~MarcXmlWriter() { flush(); }
  MarcXmlWriter(const MarcXmlWriter &) = delete;
  MarcXmlWriter &operator=(const MarcXmlWriter &) = delete;

  // Room for about n units, so that a long element is not copied as it grows.
  void reserve(qsizetype n) {
    if (n > m_cap) grow(n - m_len);
  }

  void writeStartElement(QStringView name);
  void writeAttribute(QStringView name, QStringView value);
  void writeCharacters(QStringView text);
  void writeTextElement(QStringView name, QStringView text);
  // Closes the innermost open element; "/>" when it got no content.
  void writeEndElement();

  // Where the writer stands, to go back to it with everything after it
  // unwritten and the forbidden-character note cleared.
  struct Checkpoint {
    qsizetype length, names, open;
    bool inStartTag;
  };
  Checkpoint checkpoint();
  void rewind(const Checkpoint &c);
  // False once escaped text held a character that XML does not allow and
  // that was written as it stands (marking off).
  bool ok() const { return m_forbidden.isEmpty() || m_mark; }

  // With marking on, a character that XML does not allow is written as its
  // mark; the text stays well-formed.
  void setMarking(bool on) { m_mark = on; }
  // The distinct characters XML does not allow that escaped text held since
  // the last checkpoint() or rewind() (at most eight are kept).
  const QVarLengthArray<char16_t, 8> &forbidden() const { return m_forbidden; }
  // The visible mark of such a character: the control picture of a control
  // (U+241B for ESC, U+241F for 0x1F), U+FFFD for the others.
  static char16_t markFor(char16_t c) { return c < 0x20 ? char16_t(0x2400 + c) : char16_t(0xFFFD); }

 private:
  void finishStartTag();
  void writeEscaped(QStringView text, bool attribute);
  void noteForbidden(char16_t c);
  // Room for n more units, written by the caller.
  char16_t *room(qsizetype n) {
    if (m_cap - m_len < n) [[unlikely]]
      grow(n);
    char16_t *p = m_p + m_len;
    m_len += n;
    return p;
  }
  void grow(qsizetype n);
  void put(QStringView s) {
    const qsizetype n = s.size();
    char16_t *p = room(n);
    const char16_t *q = s.utf16();
    for (qsizetype i = 0; i < n; ++i) p[i] = q[i];  // short pieces, as a rule
  }
  void put(char16_t c) { *room(1) = c; }
  void copy(const char16_t *from, qsizetype n);  // long runs of text
  void flush();

  QString *m_out;
  // Collected here first, written by pointer: QString::append per piece
  // costs more than the pieces themselves.
  QString m_buf;
  char16_t *m_p = nullptr;  // m_buf's units
  qsizetype m_len = 0, m_cap = 0;
  QString m_names;                         // the open elements' names, one after another
  QVarLengthArray<qsizetype, 8> m_starts;  // where each name begins in m_names
  bool m_inStartTag = false;
  bool m_mark = false;
  QVarLengthArray<char16_t, 8> m_forbidden;
};
