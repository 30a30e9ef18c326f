/*
 * Copies the list's visible cells into the shared g_varGridRpt, then opens the report on it. Row 0
 * takes the headings and column 0 the row keys, so the data starts at 1 in both directions.
 */
#include "recordwindow/printmarclist.h"

#include <QDate>

#include "common/session.h"
#include "common/ui/gridreport.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/frmmarcbrowse.h"

namespace orvelt::recordwindow {

void intPrintMarcList(frmMarcBrowse &w) {
  orvelt::ui::OGrid &list = *w.spdMarcLine;
  // The list leaves rows unwritten until they are needed; they are completed before the copying
  // starts.
  w.subWriteDeferredListRows();
  const int first = list.fixedRows();
  const long n = std::max(0, list.rows() - first);
  // The columns shown, whatever the layout: the hidden ones (sort keys, the
  // entry number) are left out.
  QVector<int> shown;
  // Stops before the last column, which holds the entry number; column 0 is skipped even when no
  // column is fixed.
  for (int c = list.fixedCols(); c < w.listIndexCol(); ++c)
    if (c >= 1 && !list.isColHidden(c)) shown << c;
  const long m = shown.size();
  orvelt::ui::subDimGridRpt(n, m);
  for (long c = 1; c <= m; ++c) g_varGridRpt[0][c] = list.textMatrix(0, shown[c - 1]);
  const QString low = QStringLiteral("0000000000"), high = QStringLiteral("9999999999");
  for (long r = 1; r <= n; ++r) {
    QStringList &row = g_varGridRpt[size_t(r)];
    const int lr = first + int(r) - 1;
    const QString no = list.textMatrix(lr, 1);
    // Compared as text: "套录" sorts above the upper bound and an empty cell below the lower, so
    // neither becomes a key.
    if (no >= low && no <= high) row[0] = no;
    for (long c = 1; c <= m; ++c) row[c] = list.textMatrix(lr, shown[c - 1]);
  }
  orvelt::ui::GridReportRequest q;
  q.m_strApp = QString::fromUtf8("MARC列表");
  q.m_iAddOrder = 1;
  q.lblInfo[0] = QString::fromUtf8("MARC列表");
  q.lblInfo[3] = QString::fromUtf8("日期：") + QDate::currentDate().toString(Qt::ISODate);
  q.lblInfo[4] = QString::fromUtf8("编目员：") + g_strWorkerNo;
  q.parent = &w;
  orvelt::ui::openGridReport(q);
}

}  // namespace orvelt::recordwindow
