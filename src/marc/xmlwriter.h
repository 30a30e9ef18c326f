#pragma once
// A small XML element writer that appends to a QString. It writes the same
// text as QXmlStreamWriter without auto-formatting and without namespace
// processing (names are written as given, attribute values in double
// quotes, a start tag left open until content or the end), at a fraction of
// its cost: the MARCXML uploads write many short elements.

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

  void writeStartElement(QStringView name);
  void writeAttribute(QStringView name, QStringView value);
  void writeCharacters(QStringView text);
  void writeTextElement(QStringView name, QStringView text);
  // Closes the innermost open element; "/>" when it got no content.
  void writeEndElement();

 private:
  void finishStartTag();
  void writeEscaped(QStringView text, bool attribute);
  void put(QStringView s) { m_buf.append(s.utf16(), s.size()); }
  void put(char16_t c) { m_buf.append(c); }
  void flush();

  QString *m_out;
  // Collected here first: QString::append per piece costs more than the
  // pieces themselves.
  QVarLengthArray<char16_t, 8192> m_buf;   // a whole record element, as a rule
  QString m_names;                         // the open elements' names, one after another
  QVarLengthArray<qsizetype, 8> m_starts;  // where each name begins in m_names
  bool m_inStartTag = false;
};
