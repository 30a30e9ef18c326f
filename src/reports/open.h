#pragma once
// What main.cpp installs of the reports folder: the grid report window
// behind common/ui/gridreport.h, through which every earlier folder and the
// shell open reports.

class QWidget;

namespace orvelt::reports {

class frmFlexPrint;

// Installs the opener of openGridReport.
void installGridReport();

// The one report window while it is open, else null.
frmFlexPrint *openReportWindow();

}  // namespace orvelt::reports
