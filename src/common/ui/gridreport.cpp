/*
 * Holds the report's input table and passes report requests to an installed opener, or shows a
 * notice while there is none. gridRptInput hands out the table's address, so the report reads the
 * global table itself.
 */
#include "common/ui/gridreport.h"

#include <algorithm>

#include "common/messages.h"

std::vector<QStringList> g_varGridRpt;
long g_lngGridRptRows = 0;
long g_lngGridRptCols = 0;

namespace orvelt::ui {

namespace {

GridReportOpener &opener() {
  static GridReportOpener o;
  return o;
}

}  // namespace

void subDimGridRpt(long n, long m) {
  // The bounds are last indexes: n = 2 and m = 3 give three rows of four cells.
  g_varGridRpt.assign(size_t(std::max(0L, n) + 1), QStringList());
  for (QStringList &row : g_varGridRpt) row = QStringList(std::max(0L, m) + 1);
  g_lngGridRptRows = n;
  g_lngGridRptCols = m;
}

orvelt::reports::GridRptInput gridRptInput() {
  return {&g_varGridRpt, g_lngGridRptRows, g_lngGridRptCols};
}

void openGridReport(const GridReportRequest &request) {
  if (opener()) {
    opener()(request);
    return;
  }
  intShowMsg(QString::fromUtf8("I打印预览：此功能尚未完成。"));
}

void setGridReportOpener(GridReportOpener o) {
  opener() = std::move(o);
}

}  // namespace orvelt::ui
