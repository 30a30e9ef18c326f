/*
 * Runs the export window's quick search, finds a record's price and works out the copies for a new
 * row. The functions do not call one another, but the search leaves its statement in the global
 * g_strSQL, and the price lookup moves the shared subfield cursor.
 */
#include "exchange/core/marcoutlist.h"

#include <cmath>

#include "common/db.h"
#include "search/core/quicksearch.h"

namespace orvelt::exchange {

MarcOutSearch marcOutQuickSearch(const QString &code, const QString &typed) {
  MarcOutSearch out;
  if (code.isEmpty()) return out;
  const search::QuickSearchStatement q = search::quickSearchStatement(
      code, typed, search::SqlLiteralStyle::current(), search::kExportQuickSearch);
  if (q.sql.isEmpty()) return out;
  g_strSQL = QStringLiteral(
                 "SELECT marc_rec_no,m_title,m_author,m_publisher,m_pub_year,m_isbn from marc "
                 "where marc_rec_no in (") +
             q.sql + u')';
  typSelectResult rows;
  // One row past the limit is enough to refuse.
  if (LIB_DB_SelectAtMost(g_strSQL, rows, kMarcOutHitLimit + 1) != 0) {
    out.outcome = MarcOutSearch::Failed;
    return out;
  }
  if (rows.lngRecordCount > kMarcOutHitLimit) {
    out.outcome = MarcOutSearch::TooMany;
    return out;
  }
  out.outcome = MarcOutSearch::Found;
  for (int r = 0; r < rows.lngRecordCount; ++r)
    out.hits.append({rows.text(0, r), rows.text(1, r), rows.text(2, r), rows.text(3, r),
                     rows.text(4, r), rows.text(5, r)});
  return out;
}

QString strMarcOutPrice(const typMarcRecord &record) {
  // Reset first so the search starts at the record's first match, and again afterwards so the next
  // caller does not go on from this position.
  subResetFieldCursor();
  const QString price = strGetNextSubField(
      record, record.strMarcType == QLatin1String("C") ? QStringLiteral("010d")
                                                      : QStringLiteral("020c"));
  subResetFieldCursor();
  return price;
}

int intInheritedCopies(bool firstRow, const QString &lastCopies) {
  if (firstRow) return 1;
  // The leading number of the text: blanks, a sign, digits, a fraction.
  const QString t = lastCopies.trimmed();
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  const qsizetype digits = i;
  while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
  if (i < t.size() && t[i] == u'.') {
    ++i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
  }
  bool ok = false;
  const double v = i > digits ? t.left(i).toDouble(&ok) : 0.0;
  if (!ok || !std::isfinite(v)) return 1;
  // Rounded as the old number conversion rounds: halves to even.
  const double r = std::nearbyint(v);
  // Clamped while still a double, since converting a value beyond int's range is undefined. "2.5"
  // gives 2, "0.5" rounds to 0 and gives 1, and "1200" gives 999.
  if (r < 1) return 1;
  return r > 999 ? 999 : int(r);
}

}  // namespace orvelt::exchange
