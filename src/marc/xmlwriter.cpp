#include "marc/xmlwriter.h"

namespace {

QStringView replacement(char16_t c, bool attribute) {
  switch (c) {
    case u'<':
      return u"&lt;";
    case u'>':
      return u"&gt;";
    case u'&':
      return u"&amp;";
    case u'"':
      return u"&quot;";
    case u'\n':
      return attribute ? QStringView(u"&#10;") : QStringView();
    case u'\r':
      return attribute ? QStringView(u"&#13;") : QStringView();
    case u'\t':
      return attribute ? QStringView(u"&#9;") : QStringView();
    default:
      return {};
  }
}

}  // namespace

void MarcXmlWriter::flush() {
  m_out->append(reinterpret_cast<const QChar *>(m_buf.constData()), m_buf.size());
  m_buf.clear();
}

void MarcXmlWriter::finishStartTag() {
  if (!m_inStartTag) return;
  put(u'>');
  m_inStartTag = false;
}

void MarcXmlWriter::writeStartElement(QStringView name) {
  finishStartTag();
  put(u'<');
  put(name);
  m_starts.append(m_names.size());
  m_names.append(name);
  m_inStartTag = true;
}

void MarcXmlWriter::writeAttribute(QStringView name, QStringView value) {
  put(u' ');
  put(name);
  put(QStringView(u"=\""));
  writeEscaped(value, true);
  put(u'"');
}

void MarcXmlWriter::writeCharacters(QStringView text) {
  finishStartTag();
  writeEscaped(text, false);
}

void MarcXmlWriter::writeTextElement(QStringView name, QStringView text) {
  writeStartElement(name);
  writeCharacters(text);
  writeEndElement();
}

void MarcXmlWriter::writeEndElement() {
  if (m_starts.isEmpty()) return;
  const qsizetype from = m_starts.back();
  m_starts.pop_back();
  if (m_inStartTag) {
    put(QStringView(u"/>"));
    m_inStartTag = false;
  } else {
    put(QStringView(u"</"));
    put(QStringView(m_names).mid(from));
    put(u'>');
  }
  m_names.truncate(from);
  if (m_starts.isEmpty()) flush();
}

void MarcXmlWriter::writeEscaped(QStringView text, bool attribute) {
  // Runs without a special character are copied whole.
  const char16_t *const p = text.utf16();
  const qsizetype n = text.size();
  qsizetype run = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c > u'>') continue;
    const QStringView r = replacement(c, attribute);
    if (r.isNull()) continue;
    put(text.mid(run, i - run));
    put(r);
    run = i + 1;
  }
  put(text.mid(run));
}
