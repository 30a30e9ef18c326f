/*
 * Builds the SELECT texts that look up class-serial rows and used call numbers, and works out
 * which serials up to a stored maximum are still free. A maximum is first split by splitMaximum,
 * whose lead-in belongs to the base that strUsedCallNumbersSql searches under. The call numbers
 * found there are then cut and compared with generated candidates in findMissingNumbers. No
 * statement is run here and no state is kept between calls, so the caller carries each result to
 * the next step.
 */
#include "holdings/callno/classserial.h"

#include <QSet>

#include <cmath>
#include <limits>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dblike.h"

namespace orvelt::callno {
namespace {

bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

QString likePrefix(const QString &text) {
  return strSqlLike(likePattern(text, LikeWildcards::Kept));
}

QString optionalConditions(const QString &docTypeCode, const QString &grpCode) {
  QString sql;
  if (!docTypeCode.isEmpty())
    sql += QStringLiteral(" AND doc_type_code=") + strSqlQuote(docTypeCode);
  if (!grpCode.isEmpty()) sql += QStringLiteral(" AND grp_code=") + strSqlQuote(grpCode);
  return sql;
}

// The row commands in classserialrows.cpp read the found row by position (0, 1, 2 and 5), so a
// column moved here would make them change or delete by the wrong key.
const QString kSelect = QStringLiteral(
    " SELECT doc_type_code,cls_id,cls_no,max_serial,postfix,grp_code FROM max_class_serial ");

}  // namespace

QString strClassSerialSearchSql(const QString &classText, const QString &docTypeCode,
                                const QString &grpCode) {
  return kSelect + QStringLiteral(" WHERE cls_no LIKE ") + likePrefix(classText) +
         optionalConditions(docTypeCode, grpCode) +
         QStringLiteral(" ORDER BY doc_type_code,cls_id,cls_no,max_serial,grp_code");
}

QString strClassSerialChooserSql(const QString &classText, const QString &clsId,
                                 const QString &docTypeCode, const QString &grpCode) {
  return kSelect + QStringLiteral(" WHERE cls_no LIKE ") + likePrefix(classText) +
         QStringLiteral(" AND cls_id=") + strSqlQuote(clsId) +
         optionalConditions(docTypeCode, grpCode) +
         QStringLiteral(" ORDER BY cls_no,doc_type_code,cls_id,max_serial,grp_code");
}

SerialMaximum splitMaximum(const QString &maxSerial) {
  SerialMaximum m;
  qsizetype at = 0;
  while (at < maxSerial.size() && !isAsciiDigit(maxSerial.at(at))) ++at;
  // Without a digit the text is not kept as lead-in either, and the limit of 0 makes the finder
  // list nothing.
  if (at == maxSerial.size()) return m;
  m.leadIn = maxSerial.left(at);
  const double v = std::nearbyint(orvelt::codes::leadingNumber(maxSerial.mid(at)));
  constexpr double kMax = std::numeric_limits<qint32>::max();
  // The bounds are tested while the value is still a double, because converting one outside the
  // 32-bit range is undefined. "A012" gives lead-in "A" and limit 12.
  m.limit = v >= kMax ? std::numeric_limits<qint32>::max() : v > 0 ? qint32(v) : 0;
  return m;
}

QString strUsedCallNumbersSql(const QString &base, const QString &clsId,
                              const QString &docTypeCode) {
  return QStringLiteral("SELECT call_no FROM call_no_lst ") +
         QStringLiteral(" WHERE call_no LIKE ") + likePrefix(base) +
         QStringLiteral("   AND cls_id=") + strSqlQuote(clsId) +
         QStringLiteral("   AND marc_rec_no in ") +
         QStringLiteral("       (SELECT marc_rec_no FROM marc ") +
         QStringLiteral("         WHERE doc_type_code=") + strSqlQuote(docTypeCode) +
         QStringLiteral(")") + QStringLiteral(" ORDER BY call_no");
}

// With the base "I247/" (length 5), "I247/12-3" is cut to "I247/12", so further parts of a call
// number still count as use of serial 12.
QString strCutCallNumber(const QString &callNo, qsizetype baseLength) {
  qsizetype i = baseLength;
  const qsizetype n = callNo.size();
  while (i < n && !isAsciiDigit(callNo.at(i))) ++i;
  if (i == n) return callNo;
  while (i < n && isAsciiDigit(callNo.at(i))) ++i;
  return callNo.left(i);
}

MissingNumbers findMissingNumbers(const QString &base, qint32 limit, const QString &suffix,
                                  const QStringList &usedCallNumbers, bool topTen, int maxRows) {
  MissingNumbers out;
  QSet<QString> used;
  used.reserve(usedCallNumbers.size());
  for (const QString &c : usedCallNumbers) used.insert(strCutCallNumber(c, base.size()));
  QString candidate = base;
  // Leaves the call number of n in candidate, which the append below relies on; the base is kept
  // and only the digits are replaced each time.
  const auto isMissing = [&](qint64 n) {
    candidate.truncate(base.size());
    candidate += QString::number(n);
    return !used.contains(candidate);
  };
  // The counter is 64 bits wide because a limit of 2147483647 would overflow a 32-bit one at the
  // last increment.
  for (qint64 n = 1; n <= limit; ++n) {
    if (!isMissing(n)) continue;
    // Tested only when a further free number turns up, so a list of exactly maxRows numbers is not
    // marked as cut.
    if (!topTen && out.rows.size() >= maxRows) {
      // One more to list: the list is cut.
      out.ranToEnd = false;
      out.cut = true;
      break;
    }
    out.rows.append({qint32(n), candidate + suffix});
    if (topTen && out.rows.size() >= 10) {
      out.ranToEnd = false;
      break;
    }
  }
  return out;
}

}  // namespace orvelt::callno
