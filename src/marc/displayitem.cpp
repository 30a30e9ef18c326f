/*
 * Builds the short texts shown for a record and answers questions about its tags and document
 * type. An item code picks a row of the format's g_arrDisplayItem table, and that row's field list
 * is read from the record; bibliographic titles are put together from g_arrTitleFieldCN or
 * g_arrTitleFieldUS instead. Values are read through a moving field cursor, so each new search in
 * the title code starts with subResetFieldCursor. The display texts and tag lookups depend on the
 * parameter tables being loaded first.
 */
#include "marc/displayitem.h"

#include "common/environment.h"
#include "marc/cataparam.h"
#include "marc/fixfield.h"
#include "marc/marcidxparam.h"

namespace {

// The display-item row of the record's format; "" reads as no fields when
// the table has fewer rows.
QString displayFields(const typMarcRecord &record, int row) {
  const auto &rows = g_arrDisplayItem[size_t(intMarcFormat(record))];
  return row < rows.size() ? rows[row].strFields : QString();
}

bool listed(const QStringList &list, const QString &spec) {
  for (const QString &e : list)
    if (!e.isEmpty() && e == spec) return true;
  return false;
}

// Field 200 is taken in the record's subfield order, the other listed fields in table order. Each
// piece brings its separator in front, and the final mid(1) drops the first: with all three
// listed, $a "X", $e "Y", $f "Z" give " X:Y.Z" and so "X:Y.Z".
QString cnTitle(const typMarcRecord &record) {
  QString out;
  subResetFieldCursor();
  const QString data = strGetNextField(record, QStringLiteral("200"));
  // Subfields follow the delimiters; what comes before the first (the
  // indicators) is no subfield.
  const QStringList parts = data.split(QChar(MarcSubfieldDelim));
  for (int i = 1; i < parts.size(); ++i) {
    const QString &p = parts[i];
    if (p.isEmpty()) continue;
    const QChar code = p[0];
    if (!listed(g_arrTitleFieldCN, QStringLiteral("200") + code)) continue;
    const char16_t c = code.unicode();
    out += c == u'a'   ? QStringLiteral(" ")
           : c == u'e' ? QStringLiteral(":")
           : c == u'i' ? QStringLiteral(",")
                       : QStringLiteral(".");
    out += p.mid(1);
  }
  activeMarcCursor().intSubField = 0;
  for (const QString &e : g_arrTitleFieldCN) {
    // Field 200 is already in the text; reading its entries again would repeat the title.
    if (e.isEmpty() || e.left(3) == u"200") continue;
    subResetFieldCursor();
    for (QString v = strGetNextSubField(record, e); !v.isEmpty(); v = strGetNextSubField(record, e))
      out += u'.' + v;
  }
  return out.mid(1);
}

// Unlike field 200 above, the values come in the order of the table, with one blank between them.
QString usTitle(const typMarcRecord &record) {
  QString out;
  for (const QString &e : g_arrTitleFieldUS) {
    if (e.isEmpty()) continue;
    subResetFieldCursor();
    for (QString v = strGetNextSubField(record, e); !v.isEmpty(); v = strGetNextSubField(record, e))
      out += u' ' + v;
  }
  return out.mid(1);
}

// The leading digits of a text as a number (0 without any).
int leadingNumber(const QString &text) {
  int n = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + (c.unicode() - u'0');
  }
  return n;
}

}  // namespace

QString strGetDisplayItem(typMarcRecord &record, short item) {
  typMarcCursor own;
  const MarcCursorScope scope(own);
  const int f = intMarcFormat(record);
  struct Reading {
    int row;
    bool all;
  };
  Reading r{-1, false};
  // Authority records get item 0 from row 1, the row item 10 also reads. Items 2 and 13 share row
  // 4, but item 2 takes all values and item 13 the first.
  switch (item) {
    case 0:
      if (f == 0) return cnTitle(record);
      if (f == 1) return usTitle(record);
      r = {1, false};
      break;
    case 1:
      r = {2, false};
      break;
    case 2:
      r = {4, true};
      break;
    case 3:
      r = {8, false};
      break;
    case 4:
      r = {7, true};
      break;
    case 5:
      r = {3, false};
      break;
    case 6:
      r = {9, false};
      break;
    case 7:
      r = {6, false};
      break;
    case 8:
      r = {10, false};
      break;
    case 10:
      r = {1, false};
      break;
    case 11:
      r = {2, false};
      break;
    case 12:
      r = {3, false};
      break;
    case 13:
      r = {4, false};
      break;
    default:
      return {};
  }
  const QString fields = displayFields(record, r.row);
  if (fields.isEmpty()) return {};
  return r.all ? strGetAllValues(record, fields) : strGetFirstValue(record, fields);
}

short intDocTypeGroup(const typMarcRecord &record) {
  bool ok = false;
  const int n = record.strDocType.trimmed().toInt(&ok);
  return ok && n >= 11 && n <= 19 ? 1 : 0;
}

QString strFieldName(const QString &tag, const typMarcRecord &record) {
  const size_t f = size_t(intMarcFormat(record));
  const auto &rows = g_arrFieldInfo[f];
  const int n = qMin<int>(g_intFieldInfoCount[f], rows.size());
  for (int i = 0; i < n; ++i)
    if (rows[i].strTag == tag) return rows[i].strName;
  const QString &t = record.strMarcType;
  if (t == u"C" || t == u"c") return QStringLiteral("非Marc字段");
  if (t == u"U" || t == u"u") return QStringLiteral("*No Marc*");
  return {};
}

bool blnIsFixedField(const QString &tag) {
  if (tag.trimmed().isEmpty()) return false;
  if (tag == u"HDR") return true;
  // Tags compare as text: "008" sorts below "009" and passes, "009" and "010" do not. "HDR" needs
  // its own test because letters sort after digits.
  return QStringView(tag).compare(u"009") < 0 && tag != u"003";
}

bool blnHasFixFieldDef(const QString &tag, const typMarcRecord &record) {
  const size_t f = size_t(intMarcFormat(record));
  const auto &defs = g_arrFixField[f];
  const int n = qMin<int>(g_intFixFieldCount[f], defs.size());
  for (int i = 0; i < n; ++i)
    if (defs[i].strTag == tag) return true;
  return false;
}

QString strBeforeParen(const QString &text) {
  const qsizetype p = text.indexOf(u'(');
  return p < 0 ? text : text.left(p).trimmed();
}

QString strExtractPubYear(const QString &text, int intThisYear) {
  QString t = text.trimmed();
  // A digit 1 to 9 right after a bracket marks the date to prefer, and the text up to the bracket
  // is dropped: "1998[2001]" becomes "2001]". Each bracket is sought in what the one before left.
  for (QChar open : {QChar(u'['), QChar(u'('), QChar(u'（')}) {
    const qsizetype p = t.indexOf(open);
    if (p >= 0 && p + 1 < t.size() && t[p + 1] >= u'1' && t[p + 1] <= u'9') t = t.mid(p + 1);
  }
  qsizetype d = 0;
  while (d < t.size() && (t[d] < u'0' || t[d] > u'9')) ++d;
  if (d == t.size()) return {};
  const QString four = t.mid(d, 4);
  const int value = leadingNumber(four);
  const int year = intThisYear > 0 ? intThisYear : varGetSysValue(7).toString().left(4).toInt();
  // "199?" reads as 199, falls below 960 and gives "". If the system value holds no year, the
  // upper limit is 2 and nothing passes.
  return value >= 960 && value <= year + 2 ? four : QString();
}
