/*
 * Collects, for each duplicate-check strategy, the values by which a record can be compared with
 * others. A strategy's code selects a display item by its group, that item's field list is cut
 * into entries, and the values found for them are joined with the subfield delimiter. Each result
 * stands at the index its strategy has in g_arrDupStrategy; the list has one slot more, which
 * stays empty.
 */
#include "marc/findsame.h"

#include "marc/displayitem.h"
#include "marc/marcidxparam.h"
#include "marc/searchpath.h"

namespace {

QString trimBlanks(const QString &s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return s.mid(b, e - b);
}

// The field list of the first display item of the format whose group is
// the code; "" when there is none.
QString groupFields(const QVector<typIdxGroup> &items, const QString &group) {
  const int rows = std::min<int>(g_intIdxGroupMax, int(items.size()));
  for (int j = 0; j < rows; ++j)
    if (items[j].strGrp == group) return items[j].strFields;
  return {};
}

bool isEmbeddedEntry(const QString &type, QStringView tag) {
  if (type == u"C") return tag.compare(u"400") > 0 && tag.compare(u"500") < 0;
  if (type == u"U") return tag == u"880";
  return false;
}

}  // namespace

QStringList strGetFindSameValue(const typMarcRecord &record) {
  const int count = std::max<int>(0, g_intDupStrategyCount);
  QStringList out(count + 1);
  const auto &items = g_arrDisplayItem[size_t(intMarcFormat(record))];
  typMarcCursor cursor;
  MarcCursorScope scope(cursor);
  const QChar delim(MarcSubfieldDelim);
  for (int i = 0; i < count && i < g_arrDupStrategy.size(); ++i) {
    const QString &group = g_arrDupStrategy[i].strCode;
    const QString fields = groupFields(items, group);
    const bool isbn = group == u"05";
    QString value;
    // Entries are four characters, embedded ones eight, each followed by one separator, hence the
    // steps of 5 and 9: "010a,011a" is read at 0 and 5.
    for (qsizetype pos = 0; pos < fields.size();) {
      const bool embedded = isEmbeddedEntry(record.strMarcType, QStringView(fields).mid(pos, 3));
      const QString entry = fields.mid(pos, embedded ? 8 : 4);
      pos += embedded ? 9 : 5;
      subResetFieldCursor();
      for (;;) {
        QString v = embedded ? strGetEmbedSubField(record, entry)
                             : trimBlanks(strGetNextSubField(record, entry));
        if (v.isEmpty()) break;
        // For group 05 only the part before the bracket counts, so a note such as "(pbk)" does not
        // keep equal numbers apart.
        if (isbn && !embedded) v = trimBlanks(strBeforeParen(v));
        value += v;
        value += delim;
      }
    }
    if (!value.isEmpty()) value.chop(1);
    out[i] = value;
  }
  return out;
}
