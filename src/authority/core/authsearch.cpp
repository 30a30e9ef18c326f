/*
 * Searches the authority index by prefix or by exact key and gives the hits with a caption for the
 * lists. Both searches build their condition on the same SELECT and finish in run, which adds
 * order and limit, executes the statement and fills the hits. The two differ only in the WHERE
 * part, so a condition must be complete when run receives it.
 */
#include "authority/core/authsearch.h"

#include "common/db.h"
#include "common/dblike.h"
#include "common/dbstatement.h"
#include "marc/marckeys.h"

#include <QSet>

namespace orvelt::authority {

namespace {

// A backslash of the text matches itself while "%" and "_" stay wildcards.
QString prefixPattern(const QString &prefix) {
  return likePattern(prefix, LikeWildcards::Kept).text;
}

DbStatement hitQuery() {
  return DbStatement::sql(
      u"SELECT i.au_marc_rec_no, a.marc_use_flag, a.m_heading, i.marc_idx_grp, "
      u"i.marc_data_code, i.marc_idx_cont FROM au_marc_idx i "
      u"JOIN au_marc a ON a.au_marc_rec_no = i.au_marc_rec_no WHERE ");
}

// The hits are emptied and *capped is set false before the query, so a failure (-1) leaves no old
// results behind. With a cap of 500 the limit is 501, and a 501st row sets *capped.
int run(DbStatement &st, QVector<typAuHit> &hits, bool *capped) {
  // One row past the cap tells that there were more.
  st.append(u" ORDER BY i.marc_idx_cont, i.au_marc_rec_no LIMIT ")
      .append(QString::number(AuthHitCap + 1));
  typSelectResult r;
  hits.clear();
  if (capped) *capped = false;
  if (LIB_DB_Select(st, r) < 0) return -1;
  // Counted before folded twins are dropped, so a capped search may list fewer than 500 hits.
  if (capped) *capped = r.lngRecordCount > AuthHitCap;
  // A value and its folded twin are one row of the record's index.
  QSet<QString> seen;
  for (int i = 0; i < r.lngRecordCount && hits.size() < AuthHitCap; ++i) {
    const QString no = r.text(0, i).trimmed();
    if (g_blnUnicodeDb) {
      // Two rows are twins when record, group, code and folded text agree; the same record under
      // another group remains a hit of its own.
      const QString row = no + u'|' + r.text(3, i) + u'|' + r.text(4, i) + u'|' +
                          strFoldDiacritics(r.text(5, i));
      if (seen.contains(row)) continue;
      seen.insert(row);
    }
    hits.append({no, r.text(1, i).toUpper(), r.text(2, i)});
  }
  return 0;
}

}  // namespace

QString strUseFlagMarker(const QString &useFlag) {
  const QString f = useFlag.trimmed().toUpper();
  // The length test is needed because contains would also accept an empty flag or a run such as
  // "AD".
  if (f.size() != 1) return {};
  if (QStringLiteral("XADF").contains(f)) return QStringLiteral("* ");
  if (QStringLiteral("YBC").contains(f)) return QStringLiteral("> ");
  if (QStringLiteral("ZEG").contains(f)) return QStringLiteral("? ");
  return {};
}

QString strHitCaption(const typAuHit &hit) {
  return strUseFlagMarker(hit.strUseFlag) + hit.strHeading;
}

int intSearchAuthPrefix(const QString &text, QVector<typAuHit> &hits, bool *capped) {
  const QString upper = text.toUpper();
  const QString key = strIndexKey(text);
  DbStatement st = hitQuery();
  st.append(u"(i.marc_idx_cont LIKE ").stored(prefixPattern(upper)).append(u" ESCAPE '\\'");
  // An empty key must be left out, since its prefix would fit every row; a key equal to the
  // upper-cased text would only repeat the first condition.
  if (!key.isEmpty() && key != upper)
    st.append(u" OR i.marc_idx_cont LIKE ").stored(prefixPattern(key)).append(u" ESCAPE '\\'");
  st.append(u")");
  return run(st, hits, capped);
}

int intSearchAuthExact(const QString &text, QVector<typAuHit> &hits, bool *capped) {
  // The outputs are reset before the early return, so an empty key gives no hits and no cap rather
  // than old values.
  hits.clear();
  if (capped) *capped = false;
  const QString key = strIndexKey(text);
  if (key.isEmpty()) return 0;
  const QStringList forms = indexKeyForms(key);
  DbStatement st = hitQuery();
  st.append(u"i.marc_idx_cont IN (");
  for (qsizetype i = 0; i < forms.size(); ++i) {
    if (i) st.append(u", ");
    st.stored(forms[i]);
  }
  st.append(u")");
  return run(st, hits, capped);
}

QString strAuthCapMessage() {
  // arg replaces both places of %1 with the same number.
  return QString::fromUtf8("命中超过%1条，只列出前%1条，请输入更完整的检索词。").arg(AuthHitCap);
}

}  // namespace orvelt::authority
