#include "marc/marcxml.h"

#include <QXmlStreamWriter>

QXmlStreamWriter *g_objXmlRecord = nullptr;

namespace {

const QString kSlim = QStringLiteral("http://www.loc.gov/MARC21/slim");

bool xmlAllowed(QStringView s, bool delimiters = false) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D && !(delimiters && c == MarcSubfieldDelim))
      return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode())) return false;
      ++i;
    } else if (QChar::isLowSurrogate(c)) {
      return false;
    }
  }
  return true;
}

QString build(const typMarcRecord &record, bool whole) {
  QString out;
  QXmlStreamWriter w(&out);
  w.writeStartElement(QStringLiteral("record"));
  w.writeAttribute(QStringLiteral("xmlns"), kSlim);
  w.writeAttribute(QStringLiteral("xmlns:xsi"),
                   QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
  w.writeAttribute(
      QStringLiteral("xsi:schemaLocation"),
      kSlim + QStringLiteral(" http://www.loc.gov/standards/marcxml/schema/MARC21slim.xsd"));
  QXmlStreamWriter *const outer = g_objXmlRecord;
  g_objXmlRecord = &w;
  if (whole) intAddMarcXmlField(QStringLiteral("leader"), record.strLeader);
  subResetFieldCursor();
  const int n = std::min<int>(record.intFieldCount, record.arrDir.size());
  for (int i = 0; i < n; ++i) {
    const QString &tag = record.arrDir[i].strTag;
    const bool wanted = whole ? (tag != u"905" && tag != u"090") : (tag == u"049" || tag == u"910");
    if (wanted) intAddMarcXmlField(tag, strGetNextField(record, tag));
  }
  g_objXmlRecord = outer;
  w.writeEndElement();
  return out;
}

}  // namespace

QString strBuildMarcXml(const typMarcRecord &record) {
  return build(record, true);
}

QString strMarcXmlLocalFields(const typMarcRecord &record) {
  return build(record, false);
}

int intAddMarcXmlField(const QString &tag, const QString &text) {
  QXmlStreamWriter *w = g_objXmlRecord;
  if (!w || !xmlAllowed(tag)) return -1;
  QString t = text;
  if (tag == u"leader") {
    t.replace(u' ', u'^');
  } else if (tag.startsWith(u'1') || tag.startsWith(u'4')) {
    t = t.left(2) + t.mid(2).replace(u' ', u'^');
  }

  const bool control = tag == u"leader" || QStringView(tag).compare(u"009") < 0;
  if (!xmlAllowed(t, !control)) return -1;  // the element is left out, as a DOM refuses such text
  if (tag == u"leader") {
    w->writeTextElement(QStringLiteral("leader"), t);
    return 0;
  }
  if (control) {
    w->writeStartElement(QStringLiteral("controlfield"));
    w->writeAttribute(QStringLiteral("tag"), tag);
    w->writeCharacters(t);
    w->writeEndElement();
    return 0;
  }
  w->writeStartElement(QStringLiteral("datafield"));
  w->writeAttribute(QStringLiteral("tag"), tag);
  w->writeAttribute(QStringLiteral("ind1"), t.mid(0, 1));
  w->writeAttribute(QStringLiteral("ind2"), t.mid(1, 1));
  QStringView rest = QStringView(t).mid(std::min<qsizetype>(2, t.size()));
  if (rest.startsWith(QChar(MarcSubfieldDelim))) rest = rest.mid(1);
  do {
    const qsizetype cut = rest.indexOf(QChar(MarcSubfieldDelim));
    const QStringView piece = cut < 0 ? rest : rest.left(cut);
    rest = cut < 0 ? QStringView() : rest.mid(cut + 1);
    w->writeStartElement(QStringLiteral("subfield"));
    w->writeAttribute(QStringLiteral("code"), piece.left(1).toString());
    w->writeCharacters(piece.mid(1).toString());
    w->writeEndElement();
  } while (!rest.isEmpty());
  w->writeEndElement();
  return 0;
}
