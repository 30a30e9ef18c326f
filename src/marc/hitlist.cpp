#include "marc/hitlist.h"

#include "common/db.h"
#include "common/dbunicode.h"
#include "common/errorreport.h"

#include <algorithm>

QVector<typMarcListRow> g_arrHitList;

namespace {
// Record number -> first row, so that finding the rows of a long list stays
// linear: row + 1 in an open-addressed table at least twice the list's
// size (0 is a free slot). Made at the first look-up after the list
// changed, as many loads are never looked up.
QVector<int> g_hitSlots;
const typMarcListRow *g_hitSlotsOf = nullptr;
qsizetype g_hitSlotsRows = -1;

size_t hitSlot(const QString &marcNo, size_t mask) {
  return qHash(marcNo, QHashSeed::globalSeed()) & mask;
}

void makeHitSlots() {
  // The spare row after the last is no row of the list.
  const qsizetype n = std::max<qsizetype>(0, g_arrHitList.size() - 1);
  qsizetype size = 16;
  while (size < 2 * n) size *= 2;
  g_hitSlots = QVector<int>(size, 0);
  const size_t mask = size_t(size) - 1;
  const typMarcListRow *rows = g_arrHitList.constData();
  for (qsizetype i = 0; i < n; ++i) {
    size_t s = hitSlot(rows[i].strMarcNo, mask);
    // A number already there keeps its first row.
    while (g_hitSlots[s] != 0 && rows[g_hitSlots[s] - 1].strMarcNo != rows[i].strMarcNo)
      s = (s + 1) & mask;
    if (g_hitSlots[s] == 0) g_hitSlots[s] = int(i) + 1;
  }
  g_hitSlotsOf = g_arrHitList.constData();
  g_hitSlotsRows = g_arrHitList.size();
}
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
  g_hitSlotsRows = -1;
}

int intFindInHitList(const QString &marcNo) {
  // A list changed since, by a load or by its users, is indexed again.
  if (g_hitSlotsRows != g_arrHitList.size() || g_hitSlotsOf != g_arrHitList.constData())
    makeHitSlots();
  const size_t mask = size_t(g_hitSlots.size()) - 1;
  const typMarcListRow *rows = g_arrHitList.constData();
  for (size_t s = hitSlot(marcNo, mask); g_hitSlots[s] != 0; s = (s + 1) & mask)
    if (rows[g_hitSlots[s] - 1].strMarcNo == marcNo) return g_hitSlots[s] - 1;
  return HitListNotFound;
}
