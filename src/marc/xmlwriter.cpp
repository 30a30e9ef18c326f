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

void MarcXmlWriter::finishStartTag() {
  if (!m_inStartTag) return;
  m_out->append(u'>');
  m_inStartTag = false;
}

void MarcXmlWriter::writeStartElement(QStringView name) {
  finishStartTag();
  m_out->append(u'<');
  m_out->append(name);
  m_starts.append(m_names.size());
  m_names.append(name);
  m_inStartTag = true;
}

void MarcXmlWriter::writeAttribute(QStringView name, QStringView value) {
  m_out->append(u' ');
  m_out->append(name);
  m_out->append(QStringView(u"=\""));
  writeEscaped(value, true);
  m_out->append(u'"');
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
    m_out->append(QStringView(u"/>"));
    m_inStartTag = false;
  } else {
    m_out->append(QStringView(u"</"));
    m_out->append(QStringView(m_names).mid(from));
    m_out->append(u'>');
  }
  m_names.truncate(from);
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
    m_out->append(text.mid(run, i - run));
    m_out->append(r);
    run = i + 1;
  }
  m_out->append(text.mid(run));
}
