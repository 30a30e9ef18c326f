#include "marc/marcxml.h"

#include "marc/xmlwriter.h"

#include <algorithm>

MarcXmlWriter *g_objXmlRecord = nullptr;

namespace {

constexpr QStringView kSlim = u"http://www.loc.gov/MARC21/slim";

bool sameText(QStringView a, QStringView b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

int addField(MarcXmlWriter *w, QStringView tag, QStringView text) {
  if (!w) return -1;
  const bool leader = sameText(tag, u"leader");
  QString marked;  // only the fields that show blanks as "^" pay for a copy
  QStringView t = text;
  if (leader) {
    marked = text.toString();
    marked.replace(u' ', u'^');
    t = marked;
  } else if ((tag.startsWith(u'1') || tag.startsWith(u'4')) && text.indexOf(u' ', 2) >= 0) {
    marked = text.toString();
    for (qsizetype i = 2; i < marked.size(); ++i)
      if (marked[i] == u' ') marked[i] = u'^';
    t = marked;
  }

  // An element with a character that XML 1.0 does not allow is taken back
  // whole, as a DOM refuses such text.
  const MarcXmlWriter::Checkpoint before = w->checkpoint();
  auto done = [&] {
    if (w->ok()) return 0;
    w->rewind(before);
    return -1;
  };
  const bool control = leader || tag.compare(u"009") < 0;
  if (leader) {
    w->writeTextElement(u"leader", t);
    return done();
  }
  if (control) {
    w->writeStartElement(u"controlfield");
    w->writeAttribute(u"tag", tag);
    w->writeCharacters(t);
    w->writeEndElement();
    return done();
  }
  // The indicators are what stands before the first subfield mark, at most
  // two characters: a field with fewer has blanks for the missing ones, and
  // a mark is never read as an indicator. An indicator that is no printable
  // character is written as a blank.
  const qsizetype mark = t.indexOf(QChar(MarcSubfieldDelim));
  const qsizetype indicators = std::min<qsizetype>(mark < 0 ? t.size() : mark, 2);
  auto indicator = [&](qsizetype i) {
    const QChar c = i < indicators ? t[i] : QChar(u' ');
    if (c >= u' ' && c < u'\x7f') return c;
    return c.isSurrogate() || !c.isPrint() ? QChar(u' ') : c;
  };
  const QChar ind1 = indicator(0), ind2 = indicator(1);
  w->writeStartElement(u"datafield");
  w->writeAttribute(u"tag", tag);
  w->writeAttribute(u"ind1", QStringView(&ind1, 1));
  w->writeAttribute(u"ind2", QStringView(&ind2, 1));
  QStringView rest = t.mid(indicators);
  if (rest.startsWith(QChar(MarcSubfieldDelim))) rest = rest.mid(1);
  do {
    const qsizetype cut = rest.indexOf(QChar(MarcSubfieldDelim));
    const QStringView piece = cut < 0 ? rest : rest.left(cut);
    rest = cut < 0 ? QStringView() : rest.mid(cut + 1);
    // A code outside the basic plane keeps both halves.
    const qsizetype code = piece.size() > 1 && piece[0].isHighSurrogate() ? 2 : 1;
    w->writeStartElement(u"subfield");
    w->writeAttribute(u"code", piece.left(code));
    w->writeCharacters(piece.mid(std::min<qsizetype>(code, piece.size())));
    w->writeEndElement();
  } while (!rest.isEmpty());
  w->writeEndElement();
  return done();
}

QString build(const typMarcRecord &record, bool whole) {
  QString out;  // sized once, when the writer hands over the finished element
  MarcXmlWriter w(&out);
  // About what the elements add to the data, so that the text is made once.
  if (whole) w.reserve(400 + record.strData.size() + 80 * qsizetype(record.intFieldCount));
  w.writeStartElement(u"record");
  w.writeAttribute(u"xmlns", kSlim);
  w.writeAttribute(u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance");
  w.writeAttribute(u"xsi:schemaLocation",
                   u"http://www.loc.gov/MARC21/slim "
                   u"http://www.loc.gov/standards/marcxml/schema/MARC21slim.xsd");
  MarcXmlWriter *const outer = g_objXmlRecord;
  g_objXmlRecord = &w;
  if (whole) addField(&w, u"leader", record.strLeader);
  // The fields are read in directory order, as a scan with the field cursor
  // reads them, and the cursor is left where that scan leaves it.
  subResetFieldCursor();
  const int n = std::min<int>(record.intFieldCount, record.arrDir.size());
  for (int i = 0; i < n; ++i) {
    const QString &tag = record.arrDir[i].strTag;
    const bool wanted = whole ? (tag != u"905" && tag != u"090") : (tag == u"049" || tag == u"910");
    if (!wanted) continue;
    qsizetype s = 0, len = 0;
    QStringView data;
    if (blnMarcFieldSpan(record, i, &s, &len))
      data = QStringView(record.strData).mid(s, len - 1);
    else
      subMarcSetError(QStringLiteral("strGetNextField"), strMarcLastError());
    g_intFieldCursor = i + 1;
    addField(&w, tag, data);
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
  return addField(g_objXmlRecord, tag, text);
}
