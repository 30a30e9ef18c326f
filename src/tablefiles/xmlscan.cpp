/*
 * Walks a UTF-8 XML buffer token by token without copying it: next() moves a cursor and leaves
 * views of the name, attributes and text that point into the caller's bytes, which must therefore
 * outlive the scanner. A stack of open tag names, prefixes kept, checks the nesting, while callers
 * get names without their prefix. Text is tested for bad entities as it is scanned but decoded for
 * the caller only on request. The first error's message is the one kept.
 */
#include "tablefiles/xmlscan_p.h"

#include <cstring>

namespace orvelt::tablefiles::detail {
namespace {

// Bytes from 0x80 up pass unchecked, so multi-byte UTF-8 names stay whole; the cast matters
// because a plain char may be signed.
bool isNameChar(char c) {
  const auto u = uchar(c);
  return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         c == '_' || c == ':' || c == '-' || c == '.';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Walks back from the end to the last colon: "x:row" gives "row", a name without a colon comes
// back whole.
QByteArrayView localName(QByteArrayView n) {
  const char *p = n.data() + n.size();
  while (p > n.data() && p[-1] != ':') --p;
  return QByteArrayView(p, n.data() + n.size() - p);
}

// Leaps to the next possible first byte, then compares the rest; a miss moves on by one byte only,
// so "-->" is found in "--->". No byte at or past end is read.
const char *find(const char *p, const char *end, const char *what) {
  const size_t n = std::strlen(what);
  while (p + n <= end) {
    const void *hit = std::memchr(p, what[0], size_t(end - p));
    if (!hit) return nullptr;
    p = static_cast<const char *>(hit);
    if (p + n <= end && std::memcmp(p, what, n) == 0) return p;
    ++p;
  }
  return nullptr;
}

}  // namespace

XmlScan::XmlScan(const QByteArray &bytes)
    : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()) {
  if (bytes.startsWith("\xEF\xBB\xBF")) m_p += 3;
}

// Putting the cursor at the end keeps a later next() from scanning on past the error.
XmlScan::Token XmlScan::fail(const char *why) {
  if (m_error.isEmpty()) m_error = QString::fromLatin1(why);
  m_p = m_end;
  return Invalid;
}

QByteArrayView XmlScan::attribute(QByteArrayView wanted) const {
  for (const Attr &a : m_attrs) {
    // A stored name as long as the wanted one is compared whole, others without their prefix: "id"
    // finds "r:id", and so does "r:id" itself. The first match in the tag wins.
    const QByteArrayView n = a.name.size() == wanted.size() ? a.name : localName(a.name);
    if (n.size() == wanted.size() && std::memcmp(n.data(), wanted.data(), size_t(n.size())) == 0)
      return a.value;
  }
  return {};
}

bool XmlScan::decode(QByteArrayView raw, QString &to) const {
  qsizetype from = 0;
  for (;;) {
    const qsizetype amp = raw.indexOf('&', from);
    if (amp < 0) {
      to += QString::fromUtf8(raw.sliced(from));
      return true;
    }
    to += QString::fromUtf8(raw.sliced(from, amp - from));
    const qsizetype semi = raw.indexOf(';', amp);
    // The highest code point, "&#x10FFFF;", has its ';' 9 bytes after the '&'; 12 leaves room for
    // leading zeros and keeps a stray '&' from pairing with a distant ';'.
    if (semi < 0 || semi - amp > 12) return false;
    const QByteArrayView e = raw.sliced(amp + 1, semi - amp - 1);
    if (e == "lt")
      to += u'<';
    else if (e == "gt")
      to += u'>';
    else if (e == "amp")
      to += u'&';
    else if (e == "quot")
      to += u'"';
    else if (e == "apos")
      to += u'\'';
    else if (e.startsWith('#')) {
      bool ok = false;
      // "#x41" is read as hexadecimal 41 and "#65" as decimal 65, both 'A'.
      const uint code = e.size() > 1 && (e[1] == 'x' || e[1] == 'X')
                            ? e.sliced(2).toByteArray().toUInt(&ok, 16)
                            : e.sliced(1).toByteArray().toUInt(&ok, 10);
      if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
      const char32_t c = code;
      to += QString::fromUcs4(&c, 1);
    } else {
      return false;
    }
    from = semi + 1;
  }
}

// Adds to what is there, because one element's text may come in several tokens, as when character
// data stands between two stretches of text.
void XmlScan::appendText(QString &to) const {
  if (m_cdata)
    to += QString::fromUtf8(m_text);
  else
    decode(m_text, to);
}

bool XmlScan::plainText() const {
  return m_cdata || !m_text.contains('&');
}

// An empty-element tag is pushed on m_open like any other and popped here on the following call,
// so callers get a start and an end for it, with name() unchanged.
XmlScan::Token XmlScan::next() {
  m_cdata = false;
  if (m_pendingEnd) {
    m_pendingEnd = false;
    m_open.pop_back();
    return EndElement;
  }
  for (;;) {
    if (m_p >= m_end) {
      if (!m_open.empty()) return fail("the document ends inside an element");
      if (!m_seenRoot) return fail("no element");
      return End;
    }
    if (*m_p != '<') {
      const char *lt = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
      const char *stop = lt ? lt : m_end;
      m_text = QByteArrayView(m_p, stop - m_p);
      m_p = stop;
      if (m_open.empty()) {
        for (char c : m_text)
          if (!isBlank(c)) return fail("text outside the root element");
        continue;
      }
      // Checked here once, so that appendText cannot meet a bad entity.
      if (m_text.contains('&')) {
        QString probe;
        if (!decode(m_text, probe)) return fail("an entity that is not XML's");
      }
      return Text;
    }
    if (m_end - m_p >= 4 && std::memcmp(m_p, "<!--", 4) == 0) {
      // Searching from past the four opening bytes keeps the opening's own dashes from counting as
      // part of the end.
      const char *e = find(m_p + 4, m_end, "-->");
      if (!e) return fail("a comment without its end");
      m_p = e + 3;
      continue;
    }
    if (m_end - m_p >= 9 && std::memcmp(m_p, "<![CDATA[", 9) == 0) {
      const char *e = find(m_p + 9, m_end, "]]>");
      if (!e || m_open.empty()) return fail("character data out of place");
      m_text = QByteArrayView(m_p + 9, e - m_p - 9);
      m_p = e + 3;
      // Character data holds no entities: '&' stands for itself.
      m_cdata = true;
      return Text;
    }
    if (m_end - m_p >= 2 && m_p[1] == '?') {
      const char *e = find(m_p + 2, m_end, "?>");
      if (!e) return fail("a processing instruction without its end");
      m_p = e + 2;
      continue;
    }
    // Comments and character data also begin with "<!", so both must be tried before this refusal.
    if (m_end - m_p >= 2 && m_p[1] == '!') return fail("a document type declaration");
    if (m_end - m_p >= 2 && m_p[1] == '/') {
      const char *n = m_p + 2;
      const char *q = n;
      while (q < m_end && isNameChar(*q)) ++q;
      const QByteArrayView name(n, q - n);
      while (q < m_end && isBlank(*q)) ++q;
      if (q >= m_end || *q != '>') return fail("an end tag without its '>'");
      // Compared with the prefix, so "b:row" cannot close "a:row".
      if (m_open.empty() || m_open.back() != name) return fail("an end tag that closes nothing open");
      m_open.pop_back();
      m_name = localName(name);
      m_p = q + 1;
      return EndElement;
    }
    // A start tag.
    const char *n = m_p + 1;
    const char *q = n;
    while (q < m_end && isNameChar(*q)) ++q;
    if (q == n) return fail("a tag without a name");
    if (m_open.empty() && m_seenRoot) return fail("a second root element");
    const QByteArrayView name(n, q - n);
    m_attrs.clear();
    for (;;) {
      // If no blank follows the tag name or the last value, q still equals before at the check
      // below, and b="1"c="2" is refused.
      const char *before = q;
      while (q < m_end && isBlank(*q)) ++q;
      if (q >= m_end) return fail("a start tag without its end");
      if (*q == '>' || (*q == '/' && q + 1 < m_end && q[1] == '>')) break;
      if (q == before) return fail("attributes not apart");
      const char *an = q;
      while (q < m_end && isNameChar(*q)) ++q;
      if (q == an) return fail("an attribute without a name");
      const QByteArrayView attrName(an, q - an);
      while (q < m_end && isBlank(*q)) ++q;
      if (q >= m_end || *q != '=') return fail("an attribute without its value");
      ++q;
      while (q < m_end && isBlank(*q)) ++q;
      if (q >= m_end || (*q != '"' && *q != '\'')) return fail("an attribute value not quoted");
      const char quote = *q++;
      const char *v = q;
      const char *close = static_cast<const char *>(std::memchr(q, quote, size_t(m_end - q)));
      if (!close) return fail("an attribute value without its end");
      m_attrs.push_back({attrName, QByteArrayView(v, close - v)});
      q = close + 1;
    }
    m_seenRoot = true;
    m_open.push_back(name);
    m_name = localName(name);
    if (*q == '/') {
      m_pendingEnd = true;
      m_p = q + 2;
    } else {
      m_p = q + 1;
    }
    return StartElement;
  }
}

}  // namespace orvelt::tablefiles::detail
