#include "marc/hitlist.h"

#include "common/db.h"
#include "common/dbunicode.h"
#include "common/errorreport.h"

#include <algorithm>

QVector<typMarcListRow> g_arrHitList;

namespace {
// Record number -> first row, so that finding the rows of a long list stays
// linear; made at the first look-up after a load, as most loads (the record
// window keeps its own) are never looked up here.
QHash<QString, int> g_hitIndex;
bool g_hitIndexMade = false;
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
  typSelectTexts result;
  g_intDbRet = LIB_DB_SelectDumpColsTexts(g_strSQL, result);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  const int n = result.lngRecordCount;
  // The texts are read once: taken over, not copied. A missing column reads
  // as empty.
  QVector<QVector<QString>> &texts = result.arrText;
  texts.resize(12);
  for (QVector<QString> &col : texts) col.resize(n);
  QVector<typMarcListRow> rows(n + 1);
  for (int i = 0; i < n; ++i) {
    typMarcListRow &r = rows[i];
    r.strMarcNo = std::move(texts[0][i]);
    r.strDocType = std::move(texts[1][i]);
    r.strMarcType = std::move(texts[2][i]);
    r.strLangCode = std::move(texts[3][i]);
    r.strCountryCode = std::move(texts[4][i]);
    r.strCallNo = std::move(texts[5][i]);
    r.strTitle = std::move(texts[6][i]);
    r.strAuthor = std::move(texts[7][i]);
    r.strPublisher = std::move(texts[8][i]);
    r.strPubYear = std::move(texts[9][i]);
    r.strIsbn = std::move(texts[10][i]);
    if (!pool) r.strUseFlag = std::move(texts[11][i]);
  }
  g_arrHitList = std::move(rows);
  g_hitIndex.clear();
  g_hitIndexMade = false;
}

int intFindInHitList(const QString &marcNo) {
  if (!g_hitIndexMade) {
    // The first row of a number is the one found: filled from the last row
    // up, each number's first row is written last.
    const int n = int(g_arrHitList.size()) - 1;
    g_hitIndex.reserve(std::max(0, n));
    for (int i = n - 1; i >= 0; --i) g_hitIndex.insert(g_arrHitList[i].strMarcNo, i);
    g_hitIndexMade = true;
  }
  const auto it = g_hitIndex.constFind(marcNo);
  return it == g_hitIndex.constEnd() ? HitListNotFound : it.value();
}
