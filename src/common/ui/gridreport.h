#pragma once
// The grid report's input and the request through which every window opens
// the report. The report window lives in a later folder and installs
// itself behind openGridReport; before it does, a request names the report
// not built.
//
// An opener fills the input globals, then hands a request with the report's
// name, its switches and the texts of the seven boxes; the window builds
// its grid from the input when it opens, so the input is complete first.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

#include "reports/core/reportbuild.h"

class QWidget;

// Rows of texts: row 0 the titles from column 1, column 0 each row's key.
extern std::vector<QStringList> g_varGridRpt;
extern long g_lngGridRptRows;  // N, the last row index
extern long g_lngGridRptCols;  // M, the last column index

namespace orvelt::ui {

class OGrid;

// Sizes g_varGridRpt to rows 0 to n and columns 0 to m, every cell empty,
// and sets the two bounds.
void subDimGridRpt(long n, long m);
// The input as the report reads it.
orvelt::reports::GridRptInput gridRptInput();

struct GridReportRequest {
  // The report's name: the caption becomes "打印预览－" + name.
  QString m_strApp;
  // 1: no MARC-subfield column may be added.
  short m_iSimplePrint = 0;
  // 1: the sequence column is shown and numbered.
  short m_iAddOrder = 1;
  // lblInfo(0) the title, (1) and (2) above the grid, (3) to (6) below it.
  std::array<QString, 7> lblInfo;
  bool modal = true;
  // Run on the built grid before the window is shown (opening step 4).
  std::function<void(OGrid &grdOrder)> adjust;
  QWidget *parent = nullptr;
};

// Opens the report. A report still open (modeless) from an earlier request
// is closed first and the new one built afresh, so that a report never
// shows another opener's table. A modal request returns when the report is
// closed.
void openGridReport(const GridReportRequest &request);

using GridReportOpener = std::function<void(const GridReportRequest &)>;
// The report window installs its opener; null puts the default back.
void setGridReportOpener(GridReportOpener opener);

}  // namespace orvelt::ui
