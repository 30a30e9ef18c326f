#include "shell/quicksearch.h"

#include <QApplication>

#include "common/db.h"
#include "common/dbresultrelease.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/windowglobals.h"
#include "marc/hitlist.h"
#include "marc/hitlistnumbers.h"

namespace orvelt::shell {

QString strQuickSearchTitle() {
  return QStringLiteral("【MARC】书目数据");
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
  if (const QString why = strUnsearchableText(typed); !why.isEmpty()) {
    intShowMsg(why);
    return -1;
  }
  const orvelt::search::QuickSearchStatement s = orvelt::search::quickSearchStatement(
      code, typed, orvelt::search::SqlLiteralStyle::current(), orvelt::search::kMainQuickSearch);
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
    if (hits <= kQuickSearchHitLimit) {
      // The numbers are known: the summary reads them, not the search again.
      QStringList marcNos;
      marcNos.reserve(hits);
      for (int i = 0; i < hits; ++i) marcNos << g_varResultList.text(0, i);
      subLoadHitListOf(marcNos, 0);
    }
  }
  if (hits > kQuickSearchHitLimit) {
    intShowMsg(QStringLiteral("E查询的结果集数目过多,请增加条件后再查询。"));
    return -1;
  }
  return short(hits);
}
