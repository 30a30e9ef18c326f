/*
 * Turns one typed text into a prefix query for record numbers. strQuickSearchKey prepares the key,
 * and quickSearchStatement picks the table by the path code and puts the key, followed by "%",
 * into a literal of the given style. An empty key ends the work before any SQL is written, so
 * callers can test either field.
 */
#include "search/core/quicksearch.h"

#include "common/db.h"
#include "common/strutil.h"
#include "marc/marckeys.h"

namespace orvelt::search {

QString strQuickSearchKey(const QString &typed, const QString &code, const QuickSearchRules &rules) {
  // The book search's key preparation leaves blanks alone for codes beginning with 9; the steps
  // below drop them for those codes too.
  if (!rules.trimBlanksOnNumberPaths) return strBookSeekKey(typed, code);
  QString key = typed.trimmed().toUpper();
  if (blnIdxGrpNormalized(code)) key = strNormalizeKey(key);
  key = strTrimBlanksDbcs(key);
  // The limit counts bytes, not characters: with a limit of 5, two double-byte characters and one
  // ASCII letter fit.
  return key.left(intCharsInBytes(key, g_intIdxKeyLen));
}

QuickSearchStatement quickSearchStatement(const QString &code, const QString &typed,
                                          const SqlLiteralStyle &style,
                                          const QuickSearchRules &rules) {
  QuickSearchStatement s;
  s.key = strQuickSearchKey(typed, code, rules);
  if (s.key.isEmpty()) return s;
  const QString pattern = s.key + QLatin1Char('%');
  const auto q = [&](const QString &v) { return style.quoted(v, true); };
  const auto u = [&](const QString &v) { return style.unicodeAware(v, true); };
  if (code == QLatin1String("91")) {
    s.sql = QStringLiteral("SELECT distinct marc_rec_no FROM call_no_lst WHERE call_no LIKE ") +
            q(pattern);
  } else if (code == QLatin1String("92")) {
    s.sql = QStringLiteral("SELECT distinct marc_rec_no FROM indi_acct WHERE prop_no LIKE ") +
            q(pattern);
  } else if (code == QLatin1String("93")) {
    s.sql = QStringLiteral("SELECT distinct marc_rec_no FROM indi_acct WHERE bar_code LIKE ") +
            q(pattern);
  } else {
    const QString head = QStringLiteral(
                             "SELECT distinct marc_rec_no FROM marc_idx WHERE "
                             "marc_idx_grp = ") +
                         style.quoted(code) + QStringLiteral(" AND  ");
    const QString alt = rules.isbnOtherForm && code == QLatin1String("05")
                            ? strIsbnAltKey(s.key)
                            : QString();
    // The brackets hold the OR together, so the group condition applies to both ISBN forms.
    if (!alt.isEmpty())
      s.sql = head + QStringLiteral("( marc_idx_cont LIKE ") + u(pattern) +
              QStringLiteral(" OR marc_idx_cont LIKE ") + u(alt + QLatin1Char('%')) +
              QStringLiteral(")");
    else
      s.sql = head + QStringLiteral("marc_idx_cont LIKE ") + u(pattern);
  }
  return s;
}

}  // namespace orvelt::search
