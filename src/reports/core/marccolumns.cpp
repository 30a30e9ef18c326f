#include "reports/core/marccolumns.h"

#include "common/strutil.h"
#include "marc/marcload.h"

namespace orvelt::reports {

int intCheckSubFieldSpec(const QString &text) {
  if (text.isEmpty()) return 0;
  if (text.size() <= 3) return -1;
  for (int i = 0; i < 3; ++i)
    if (text[i] < u'0' || text[i] > u'9') return -1;
  if (text[3] < u'a' || text[3] > u'z') return -1;
  return 1;
}

bool blnSpecPairAccepted(const QString &cn, const QString &us) {
  return intCheckSubFieldSpec(cn.trimmed()) + intCheckSubFieldSpec(us.trimmed()) > 0;
}

QString strSpecPair(const QString &cn, const QString &us) {
  return cn + u';' + us + u'.';
}

void subSplitSpecPair(const QString &pair, QString *cn, QString *us) {
  QString rest = pair;
  *cn = strPopToken(rest, QStringLiteral(";"));
  // The rest after the first ";" still begins where the US designation does.
  rest = QStringLiteral(";") + rest;
  *us = strTakeBetween(rest, QStringLiteral(";"), QStringLiteral("."));
}

void subSplitMarcTitle(const QString &title, QString *cn, QString *us) {
  const QString t = title.trimmed();
  QString rest = t;
  *cn = strTakeBetween(rest, QStringLiteral("$"), QStringLiteral(";"));
  rest = t;
  *us = strTakeBetween(rest, QStringLiteral(";"), QStringLiteral("."));
}

namespace {

constexpr qsizetype kLoadChunk = 1000;

QString firstOccurrence(const typMarcRecord &record, const QString &cn, const QString &us) {
  const QString &spec = intMarcFormat(record) == 0 ? cn : us;
  if (spec.trimmed().size() != 4) return {};
  // A cursor of its own: a scan the caller has in progress stays where it is.
  typMarcCursor cursor;
  MarcCursorScope scope(cursor);
  subResetFieldCursor();
  return strGetNextSubField(record, spec).trimmed();
}

}  // namespace

int intFillMarcColumn(const QStringList &keys, const QString &cn, const QString &us,
                      QStringList *cells, const MarcBatchLoader &loader) {
  cells->clear();
  // Designations that name no subfield fill nothing: no record is read for them.
  if (cn.trimmed().size() != 4 && us.trimmed().size() != 4) {
    for (qsizetype i = 0; i < keys.size(); ++i) *cells << QString();
    return 0;
  }
  cells->reserve(keys.size());
  // The distinct numbers in the order they come, and the cell of each.
  QHash<QString, QString> values;
  QStringList distinct;
  {
    QHash<QString, char> seen;
    for (const QString &k : keys)
      if (!k.isEmpty() && !seen.contains(k)) {
        seen.insert(k, 0);
        distinct << k;
      }
  }
  values.reserve(distinct.size());
  int result = 0;
  for (qsizetype from = 0; from < distinct.size(); from += kLoadChunk) {
    const QStringList batch = distinct.mid(from, kLoadChunk);
    QHash<QString, typMarcRecord> records;
    const int loaded = loader ? loader(batch, records) : intGetMarcsFromDB(batch, records);
    for (auto it = records.cbegin(); it != records.cend(); ++it)
      values.insert(it.key(), firstOccurrence(*it, cn, us));
    if (loaded < 0) {
      result = -1;
      break;
    }
  }
  for (const QString &k : keys) *cells << values.value(k);
  return result;
}

}  // namespace orvelt::reports
