/*
 * Builds XML in a private UTF-16 buffer and hands it to the target string when the outermost
 * element closes. A start tag stays open until text, a child or its end arrives, so attributes
 * must be written straight after writeStartElement. The names of open elements lie end to end in
 * one string, with a stack of offsets telling where each begins. A checkpoint is good only until
 * the next flush, which empties the buffer its length refers to.
 */
#include "marc/xmlwriter.h"

#include <algorithm>
#include <cstring>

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
      // A parser turns raw line breaks and tabs in an attribute into blanks, so they go out as
      // references there; in text a null view means "copy as it is".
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

void MarcXmlWriter::grow(qsizetype n) {
  // At least doubling keeps the number of copies low; the first request, for 10 units say, gives
  // 1034.
  m_buf.resize(std::max<qsizetype>(2 * m_cap, m_len + n + 1024));
  // The resize may move the storage, so the pointer is fetched again.
  m_p = reinterpret_cast<char16_t *>(m_buf.data());
  m_cap = m_buf.size();
}

void MarcXmlWriter::flush() {
  if (m_len == 0) return;
  // The buffer is longer than its text, and the unused tail must not reach the target.
  m_buf.truncate(m_len);
  if (m_out->isEmpty())
    *m_out = std::move(m_buf);
  else
    m_out->append(m_buf);
  m_buf = QString();
  m_p = nullptr;
  m_len = m_cap = 0;
}

MarcXmlWriter::Checkpoint MarcXmlWriter::checkpoint() {
  m_forbidden.clear();
  return {m_len, m_names.size(), m_starts.size(), m_inStartTag};
}

void MarcXmlWriter::rewind(const Checkpoint &c) {
  // The units past this length stay in the buffer and are overwritten by later writes.
  m_len = c.length;
  m_names.truncate(c.names);
  m_starts.resize(c.open);
  m_inStartTag = c.inStartTag;
  m_forbidden.clear();
}

void MarcXmlWriter::noteForbidden(char16_t c) {
  // Stopping at the capacity keeps the list in its inline storage.
  if (m_forbidden.size() < m_forbidden.capacity() &&
      std::find(m_forbidden.begin(), m_forbidden.end(), c) == m_forbidden.end())
    m_forbidden.append(c);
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
  // Still open here means no content came.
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

void MarcXmlWriter::copy(const char16_t *from, qsizetype n) {
  if (n > 0) std::memcpy(room(n), from, size_t(n) * 2);
}

void MarcXmlWriter::writeEscaped(QStringView text, bool attribute) {
  // Runs without a special character are copied whole; most characters of
  // a record (letters, CJK) are told apart by one comparison.
  const char16_t *const p = text.utf16();
  const qsizetype n = text.size();
  qsizetype run = 0;
  auto forbidden = [&](qsizetype i) {
    noteForbidden(p[i]);
    if (!m_mark) return;
    // With marking, the run before the character is written, then the mark, and a new run starts
    // after it. Without marking the character stays in its run and is copied unchanged.
    copy(p + run, i - run);
    put(markFor(p[i]));
    run = i + 1;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    // ">" is the highest character with a replacement, so everything from there up to the
    // surrogates needs no further test.
    if (c > u'>' && c < 0xD800) continue;
    if (c >= 0xD800) {
      if (c >= 0xE000) {
        if (c >= 0xFFFE) forbidden(i);
      } else if (c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
        // Skipping the low half keeps it from being judged as a lone surrogate.
        ++i;  // a whole pair
      } else {
        forbidden(i);
      }
      continue;
    }
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
      forbidden(i);
      continue;
    }
    const QStringView r = replacement(c, attribute);
    if (r.isNull()) continue;
    copy(p + run, i - run);
    put(r);
    run = i + 1;
  }
  copy(p + run, n - run);
}
