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
  const int fields = result.intFieldCount;
  // The result is read once: its texts are taken over, not copied.
  auto take = [&](int field, int i) {
    if (field >= fields) return QString();
    QVariant &v = result.arrCell[field][i + 2];
    if (v.metaType() == QMetaType::fromType<QString>())
      return std::move(*static_cast<QString *>(v.data()));
    return v.toString();
  };
  QVector<typMarcListRow> rows(n + 1);
  QHash<QString, int> index;
  index.reserve(n);
  for (int i = 0; i < n; ++i) {
    typMarcListRow &r = rows[i];
    r.strMarcNo = take(0, i);
    r.strDocType = take(1, i);
    r.strMarcType = take(2, i);
    r.strLangCode = take(3, i);
    r.strCountryCode = take(4, i);
    r.strCallNo = take(5, i);
    r.strTitle = take(6, i);
    r.strAuthor = take(7, i);
    r.strPublisher = take(8, i);
    r.strPubYear = take(9, i);
    r.strIsbn = take(10, i);
    if (!pool) r.strUseFlag = take(11, i);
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
