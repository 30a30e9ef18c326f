#include "shell/quicksearch.h"

#include <QApplication>

#include "common/db.h"
#include "common/dbresultrelease.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/windowglobals.h"
#include "marc/hitlist.h"
#include "marc/marckeys.h"

namespace orvelt::shell {

QString strQuickSearchTitle() {
  return QStringLiteral("【MARC】书目数据");
}

QuickSearchStatement quickSearchStatement(const QString &code, const QString &typed,
                                          const orvelt::search::SqlLiteralStyle &style) {
  QuickSearchStatement s;
  s.key = orvelt::search::strBookSeekKey(typed, code);
  if (s.key.isEmpty()) return s;
  // Every search is a prefix match; a "%" or "_" typed keeps its meaning.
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
    const QString alt = code == QLatin1String("05") ? strIsbnAltKey(s.key) : QString();
    if (!alt.isEmpty())
      s.sql = head + QStringLiteral("( marc_idx_cont LIKE ") + u(pattern) +
              QStringLiteral(" OR marc_idx_cont LIKE ") + u(alt + QLatin1Char('%')) +
              QStringLiteral(")");
    else
      s.sql = head + QStringLiteral("marc_idx_cont LIKE ") + u(pattern);
  }
  return s;
}

}  // namespace orvelt::shell

namespace {

// The busy pointer for the length of the search, also on an early return.
struct BusyPointer {
  BusyPointer() {
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyPointer() {
    if (qApp) QApplication::restoreOverrideCursor();
  }
};

}  // namespace

short intQuickSearch(const QString &code, const QString &typed) {
  using namespace orvelt::shell;
  if (code.isEmpty()) return -1;
  const QuickSearchStatement s =
      quickSearchStatement(code, typed, orvelt::search::SqlLiteralStyle::current());
  if (s.sql.isEmpty()) return -1;
  int hits = 0;
  {
    BusyPointer busy;
    g_strSQL = s.sql;
    typSelectResult result;
    // A text matching most of the catalogue is refused without reading
    // every number: one past the limit is enough to know.
    if (LIB_DB_SelectAtMost(s.sql, result, kQuickSearchHitLimit + 1) != 0) {
      // What failed is the search's own statement.
      g_strSQL = s.sql;
      g_varResultList = typSelectResult();
      LIB_ReportError();
      return -1;
    }
    // The numbers before go when the event loop is next idle.
    std::swap(g_varResultList, result);
    orvelt::common::releaseWhenIdle(std::move(result));
    hits = g_varResultList.lngRecordCount;
    if (hits <= kQuickSearchHitLimit) subLoadHitList(g_strSQL, 0);
  }
  if (hits > kQuickSearchHitLimit) {
    intShowMsg(QStringLiteral("E查询的结果集数目过多,请增加条件后再查询。"));
    return -1;
  }
  return short(hits);
}
