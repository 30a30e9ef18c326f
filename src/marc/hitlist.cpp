#include "marc/hitlist.h"

#include "common/db.h"
#include "common/dbunicode.h"
#include "common/errorreport.h"

QVector<typMarcListRow> g_arrHitList;

namespace {
// Record number -> first row, rebuilt with every load so that finding the
// rows of a long list stays linear.
QHash<QString, int> g_hitIndex;
}  // namespace

void subLoadHitList(const QString &listText, int kind) {
  const bool pool = kind == 1;
  if (pool)
    g_strSQL = QStringLiteral(
                   "SELECT /*+ INDEX(asord_marc) */  ASORD_MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,"
                   "LANG_CODE,COUNTRY_CODE,M_CALL_NO,M_TITLE,M_AUTHOR,M_PUBLISHER,M_PUB_YEAR,"
                   "M_ISBN FROM asord_marc WHERE asord_marc_rec_no in (") +
               listText + u')';
  else
    g_strSQL = QStringLiteral(
                   "SELECT /*+ INDEX(marc) */  MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,LANG_CODE,"
                   "COUNTRY_CODE,M_CALL_NO,M_TITLE,M_AUTHOR,M_PUBLISHER,M_PUB_YEAR,M_ISBN,"
                   "MARC_USE_FLAG FROM marc WHERE marc_rec_no in (") +
               listText + u')';
  typSelectResult result;
  g_intDbRet = LIB_DB_SelectDumpCols(g_strSQL, result);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  const int n = result.lngRecordCount;
  QVector<typMarcListRow> rows(n + 1);
  QHash<QString, int> index;
  index.reserve(n);
  for (int i = 0; i < n; ++i) {
    typMarcListRow &r = rows[i];
    r.strMarcNo = result.text(0, i);
    r.strDocType = result.text(1, i);
    r.strMarcType = result.text(2, i);
    r.strLangCode = result.text(3, i);
    r.strCountryCode = result.text(4, i);
    r.strCallNo = result.text(5, i);
    r.strTitle = result.text(6, i);
    r.strAuthor = result.text(7, i);
    r.strPublisher = result.text(8, i);
    r.strPubYear = result.text(9, i);
    r.strIsbn = result.text(10, i);
    if (!pool) r.strUseFlag = result.text(11, i);
    // The first row of a number is the one found.
    if (!index.contains(r.strMarcNo)) index.insert(r.strMarcNo, i);
  }
  g_arrHitList = std::move(rows);
  g_hitIndex = std::move(index);
}

int intFindInHitList(const QString &marcNo) {
  const auto it = g_hitIndex.constFind(marcNo);
  return it == g_hitIndex.constEnd() ? HitListNotFound : it.value();
}
