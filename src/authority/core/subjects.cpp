/*
 * Finds the headings of class numbers and the class numbers of headings, and changes the rows
 * behind them. A class number is looked up with one SELECT that asks for all its leading parts,
 * and the longest part with rows wins; the other direction is a LIKE search. Changes are built as
 * bound statements and run by runChange, which owns the transaction.
 */
#include "authority/core/subjects.h"

#include "common/dblike.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/strutil.h"

namespace orvelt::authority {

namespace {

// A backslash of the text matches itself while "%" and "_" stay wildcards.
QString containsPattern(const QString &text) {
  return likePattern(u"%", text, LikeWildcards::Kept, u"%").text;
}

// The count is zeroed before anything can fail, and a null pointer is allowed. A commit can still
// fail after the statement has set the count, so *changed means something only when the result is
// 0.
int runChange(DbStatement &st, qint64 *changed) {
  if (changed) *changed = 0;
  DbTransaction tx;
  if (!tx.begun()) return -1;
  if (LIB_DB_Run(st, changed) < 0) {
    tx.rollback();
    return -1;
  }
  return tx.commit();
}

}  // namespace

int intSubjectsOfClassNo(const QString &clsNo, QString *matched, QStringList &headings) {
  headings.clear();
  if (matched) matched->clear();
  // A longer text than the column holds can match only by a shorter form.
  const qsizetype longest = std::min<qsizetype>(clsNo.size(), SubjectClsNoLen);
  if (longest == 0) return 0;
  DbStatement st = DbStatement::sql(u"SELECT cls_no, cont FROM subject WHERE cls_no IN (");
  // For "R473" the list is "R473", "R47", "R4", "R"; a text of 60 characters starts at its first
  // 50.
  for (qsizetype n = longest; n >= 1; --n) {
    if (n < longest) st.append(u", ");
    st.text(clsNo.left(n));
  }
  st.append(u") ORDER BY cls_no, cont");
  typSelectResult r;
  if (LIB_DB_Select(st, r) < 0) return -1;
  // The longest form with rows; the rows of one form come together.
  QString best;
  // With rows for "R4" and "R47", best ends as "R47", and the second loop leaves the headings of
  // "R4" out.
  for (int i = 0; i < r.lngRecordCount; ++i)
    if (r.text(0, i).size() > best.size()) best = r.text(0, i);
  if (best.isEmpty()) return 0;
  for (int i = 0; i < r.lngRecordCount; ++i)
    if (r.text(0, i) == best) headings << r.text(1, i);
  if (matched) *matched = best;
  return 0;
}

int intLookupSubjects(const QString &src, int mode, QVector<typSubjectRow> &rows) {
  rows.clear();
  if (mode != 0) {
    if (src.isEmpty()) return 0;
    DbStatement st =
        DbStatement::sql(u"SELECT DISTINCT cls_no FROM subject WHERE cont LIKE ");
    st.text(containsPattern(src)).append(u" ESCAPE '\\' ORDER BY cls_no");
    typSelectResult r;
    if (LIB_DB_Select(st, r) < 0) return -1;
    for (int i = 0; i < r.lngRecordCount; ++i)
      rows.append({i == 0 ? src : QString(), r.text(0, i)});
    return 0;
  }
  QString rest = src;
  while (!rest.isEmpty()) {
    const QString item = strPopToken(rest, QStringLiteral("|"));
    if (item.isEmpty()) continue;
    QString matched;
    QStringList headings;
    if (intSubjectsOfClassNo(item, &matched, headings) < 0) return -1;
    for (qsizetype i = 0; i < headings.size(); ++i)
      rows.append({i == 0 ? matched : QString(), headings[i]});
  }
  return 0;
}

QString strSubjectResult(const QVector<typSubjectRow> &rows, const RowMarks &marks) {
  QString out;
  // The range check drops a mark with no row behind it. Marks on 1 and 3 of three rows give "|",
  // the first item, "|", the third item.
  for (int r : marks.markedRows())
    if (r >= 1 && r <= rows.size()) out += u'|' + rows[r - 1].strItem;
  return out;
}

int intAddSubject(const QString &clsNo, const QString &heading) {
  DbStatement st = DbStatement::sql(u"INSERT INTO subject (cls_no, cont) VALUES (");
  st.text(clsNo).append(u", ").text(heading).append(u")");
  return runChange(st, nullptr);
}

int intChangeSubject(const QString &clsNo, const QString &oldHeading, const QString &newHeading,
                     qint64 *changed) {
  // Both the class number and the old heading must match, so the other headings of the number
  // stay; duplicates of the pair change together.
  DbStatement st = DbStatement::sql(u"UPDATE subject SET cont = ");
  st.text(newHeading).append(u" WHERE cls_no = ").text(clsNo).append(u" AND cont = ");
  st.text(oldHeading);
  return runChange(st, changed);
}

int intDeleteSubject(const QString &clsNo, const QString &heading, qint64 *changed) {
  DbStatement st = DbStatement::sql(u"DELETE FROM subject WHERE cls_no = ");
  st.text(clsNo).append(u" AND cont = ").text(heading);
  return runChange(st, changed);
}

}  // namespace orvelt::authority
