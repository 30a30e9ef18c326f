/*
 * Turns a record into display rows and the marked rows into the list of calls that the record
 * window will carry out. The display form has a visible delimiter in place of the subfield code
 * character, and strRowHeading turns it back, so the same delimiter must be passed to both. Each
 * marked row yields a field call directly followed by its link call.
 */
#include "authority/core/authcalls.h"

namespace orvelt::authority {

QVector<typCandidateRow> candidateRows(const typMarcRecord &record, QChar delim) {
  QVector<typCandidateRow> rows;
  typMarcCursor cursor;
  MarcCursorScope scope(cursor);
  for (int i = 0; i < record.intFieldCount && i < record.arrDir.size(); ++i) {
    const QString tag = record.arrDir[i].strTag;
    // Placing the cursor on field i makes the search by tag find this very field, so repeated tags
    // each give their own text.
    cursor.intField = i;
    const QString text = strGetNextField(record, tag);
    QString shown = text;
    shown.replace(QChar(MarcSubfieldDelim), delim);
    if (blnIsControlTag(tag))
      rows.append({tag, QString(), shown});
    else
      rows.append({tag, shown.left(2), shown.mid(2)});
  }
  return rows;
}

QString strRowHeading(const typCandidateRow &row, QChar delim) {
  // A control field has no indicators to drop.
  if (blnIsControlTag(row.strTag)) return row.strData;
  // Indicators and data are joined again because the code stripper expects the whole field text.
  QString held = row.strInd + row.strData;
  held.replace(delim, QChar(MarcSubfieldDelim));
  return strFieldTextNoCodes(held);
}

// Two targets and two marked rows give eight calls. A target "606a" adds the field under "606a"
// but links it under "606". No target or no marked row gives an empty list.
QVector<typAuthCall> authLinkCalls(const QStringList &targets,
                                   const QVector<typCandidateRow> &marked,
                                   const QString &auMarcNo, QChar delim) {
  QVector<typAuthCall> calls;
  for (const QString &target : targets)
    for (const typCandidateRow &row : marked) {
      typAuthCall f;
      f.strField = target.left(4);
      f.strContent = row.strInd + row.strData;
      calls << f;
      typAuthCall a;
      a.kind = typAuthCall::AddAuth;
      a.strAuMarcNo = auMarcNo;
      a.strField = target.left(3);
      a.strHeading = strRowHeading(row, delim);
      calls << a;
    }
  return calls;
}

QVector<typAuthCall> authorCalls(const QString &tag, const QVector<typCandidateRow> &marked,
                                 const QString &role, const QString &auMarcNo, QChar delim) {
  QVector<typAuthCall> calls;
  for (const typCandidateRow &row : marked) {
    typAuthCall f;
    f.strField = tag;
    // The role goes into the field only; the heading of the link is taken from the row without it.
    f.strContent = row.strInd + row.strData + role;
    calls << f;
    typAuthCall a;
    a.kind = typAuthCall::AddAuth;
    a.strAuMarcNo = auMarcNo;
    a.strField = tag;
    a.strHeading = strRowHeading(row, delim);
    calls << a;
  }
  return calls;
}

}  // namespace orvelt::authority
