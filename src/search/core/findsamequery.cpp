#include "search/core/findsamequery.h"

#include "common/db.h"
#include "common/errorreport.h"
#include "common/strutil.h"
#include "common/windowglobals.h"
#include "marc/hitlist.h"
#include "marc/marckeys.h"
#include "search/core/matchoper.h"

using namespace Qt::StringLiterals;

namespace orvelt::search {

namespace {

const QString kIsbnGroup = u"05"_s;

QString alias(int n) {
  return u"idx"_s + QString::number(n);
}

}  // namespace

QString strFindSameKey(const QString &text, const QString &group) {
  // A proposed value keeps the punctuation that closes its field ("2003.",
  // "Oxford University Press,"), which the stored key may lack: a USMARC
  // year is indexed as its number. The shorter prefix still finds every
  // key the longer one would.
  QString t = text.trimmed();
  while (!t.isEmpty() && QStringView(u".,;:/=").contains(t.back())) t = t.chopped(1).trimmed();
  // The book search prepares its keys in the same order, as the stored
  // keys were made.
  return strBookSeekKey(t, group);
}

bool blnFindSameHasKey(const FindSameConditions &c) {
  for (const FindSameRow &row : c.rows)
    if (row.ticked && !strFindSameKey(row.text, row.group).isEmpty()) return true;
  return false;
}

QString strFindSameStatement(const FindSameConditions &c, const SqlLiteralStyle &style) {
  const int kind = c.kind == kKindStore ? kKindStore : kKindCatalogue;
  const QString recNo = u'.' + strIndexRecNoColumn(kind);
  SeekStatement s;
  QVector<int> used;
  for (int i = 0; i < c.rows.size(); ++i) {
    const FindSameRow &row = c.rows[i];
    if (!row.ticked) continue;
    const QString key = strFindSameKey(row.text, row.group);
    if (key.isEmpty()) continue;
    const QString alt = row.group == kIsbnGroup ? strIsbnAltKey(key) : QString();
    IndexTerm term = indexTerm(i, row.group, kOperPrefix, key, alt);
    term.opText = u" LIKE "_s;
    addIndexTerm(s, kind, term, style);
    s.head = u" SELECT DISTINCT "_s + alias(i) + recNo;
    used << i;
  }
  if (used.isEmpty()) return {};
  addIndexChain(s, kind, used);
  const QString anchor = alias(used.first());
  // The store's records carry no document type of the catalogue's.
  if (kind == kKindCatalogue && c.sameDoc && !c.docType.trimmed().isEmpty()) {
    s.tables += u"marc Doc,"_s;
    s.conditions += u" "_s + anchor + u".marc_rec_no=Doc.marc_rec_no AND Doc.doc_type_code="_s +
                    strSqlQuote(c.docType) + u" AND "_s;
  }
  QString sql = s.text();
  if (!c.marcNo.trimmed().isEmpty())
    sql += u" AND "_s + anchor + recNo + u"<>"_s + strSqlQuote(c.marcNo);
  return sql;
}

int intFindSameQuery(const FindSameConditions &c) {
  const QString sql = strFindSameStatement(c, SqlLiteralStyle::current());
  if (sql.isEmpty()) return 0;
  g_strSQL = sql;
  g_intDbRet = LIB_DB_Select(g_strSQL, g_varResultList);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  if (c.kind != kKindStore) subLoadHitList(sql, kKindCatalogue);
  g_strSQL = sql;
  return g_varResultList.lngRecordCount;
}

QString strNextDupValue(const QString &values, int &pos) {
  const qsizetype from = qBound(qsizetype(0), qsizetype(pos), values.size());
  const qsizetype at = values.indexOf(QChar(0x1F), from);
  if (at < 0) {
    pos = 0;
    return values.mid(from);
  }
  pos = int(at) + 1;
  return values.mid(from, at - from);
}

}  // namespace orvelt::search
