#include "marc/marcxml.h"

#include "marc/xmlwriter.h"

#include <QStringList>

#include <algorithm>

MarcXmlWriter *g_objXmlRecord = nullptr;

namespace {

constexpr QStringView kSlim = u"http://www.loc.gov/MARC21/slim";

bool sameText(QStringView a, QStringView b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

QString codesText(const QVarLengthArray<char16_t, 8> &codes) {
  QStringList out;
  for (char16_t c : codes)
    out << QStringLiteral("0x") + QStringLiteral("%1").arg(uint(c), 2, 16, QChar(u'0')).toUpper();
  return out.join(u'、');
}

// The element of one field; 0 written, -1 not written. With marking on, a
// character XML does not allow is written as its mark. *forbidden gets the
// distinct characters XML does not allow that the field held.
int addField(MarcXmlWriter *w, QStringView tag, QStringView text, bool marking = false,
             QString *forbidden = nullptr) {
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
  w->setMarking(marking);
  auto done = [&] {
    const bool ok = w->ok();
    w->setMarking(false);
    if (forbidden) *forbidden = codesText(w->forbidden());
    if (ok) return 0;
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

const QString kLeftOut = QStringLiteral("含有XML不允许的字符%1");
const QString kMarked = QStringLiteral("含有XML不允许的字符%1，已换成可见标记");

QString build(const typMarcRecord &record, bool whole, MarcXmlFaults &faults,
              MarcXmlForbidden how) {
  faults.clear();
  const bool mark = how == MarcXmlForbidden::Mark;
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
  QString forbidden;
  auto add = [&](const QString &tag, int entry, QStringView data) {
    const int ret = addField(&w, tag, data, mark, &forbidden);
    if (!forbidden.isEmpty())
      faults.append({tag, entry, ret == 0, (ret == 0 ? kMarked : kLeftOut).arg(forbidden)});
  };
  if (whole) add(QStringLiteral("leader"), -1, record.strLeader);
  // The fields are read in directory order, as a scan with the field cursor
  // reads them, and the cursor is left where that scan leaves it.
  subResetFieldCursor();
  const int n = std::min<int>(record.intFieldCount, record.arrDir.size());
  for (int i = 0; i < n; ++i) {
    const QString &tag = record.arrDir[i].strTag;
    const bool wanted = whole ? (tag != u"905" && tag != u"090") : (tag == u"049" || tag == u"910");
    if (!wanted) continue;
    g_intFieldCursor = i + 1;
    qsizetype s = 0, len = 0;
    if (!blnMarcFieldSpan(record, i, &s, &len)) {
      // Nothing of the field can be read: written empty it would pass for
      // a field without data.
      subMarcSetError(QStringLiteral("strGetNextField"), strMarcLastError());
      faults.append({tag, i, false, QStringLiteral("目次项与数据不符，无法读出")});
      continue;
    }
    add(tag, i, QStringView(record.strData).mid(s, len - 1));
  }
  g_objXmlRecord = outer;
  w.writeEndElement();
  return out;
}

// A tag as a message can show it.
QString shownTag(const QString &tag) {
  if (tag == u"leader") return QStringLiteral("头标");
  QString t = tag;
  for (QChar &c : t)
    if (c.unicode() < 0x20) c = QChar(MarcXmlWriter::markFor(c.unicode()));
  return QStringLiteral("字段") + t;
}

}  // namespace

QString strBuildMarcXml(const typMarcRecord &record, MarcXmlFaults &faults,
                        MarcXmlForbidden forbidden) {
  return build(record, true, faults, forbidden);
}

QString strMarcXmlLocalFields(const typMarcRecord &record, MarcXmlFaults &faults,
                              MarcXmlForbidden forbidden) {
  return build(record, false, faults, forbidden);
}

QString strMarcXmlFaultText(const MarcXmlFaults &faults) {
  // One entry per field tag and reason, in the order met: the eight 880s of
  // a record with MARC-8 escapes are one entry.
  QStringList keys;
  QList<int> counts;
  for (const MarcXmlFault &f : faults) {
    const QString key = shownTag(f.tag) + u'\n' + f.reason;
    const qsizetype at = keys.indexOf(key);
    if (at < 0) {
      keys << key;
      counts << 1;
    } else {
      ++counts[at];
    }
  }
  QStringList parts;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const QStringList two = keys[i].split(u'\n');
    parts << two[0] + (counts[i] > 1 ? QStringLiteral("（%1处）").arg(counts[i]) : QString()) +
                 two[1];
  }
  return parts.join(u'；');
}

QString strMarcXmlUploadRefusal(const MarcXmlFaults &faults) {
  if (faults.isEmpty()) return {};
  return QStringLiteral("E记录不能上传：") + strMarcXmlFaultText(faults) + u'。';
}

int intAddMarcXmlField(const QString &tag, const QString &text) {
  return addField(g_objXmlRecord, tag, text);
}
