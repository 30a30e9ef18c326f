#pragma once
// What src/installation.cpp installs of the statistics windows into the
// shell's neighbours: the accession detail report, the workload statistics
// and the operation-log search and statistics behind the statistics menu. An open window is brought
// forward with its lists and results.

#include <QString>

class QWidget;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::statistics {

class frmLogSearch;
class frmMarcInDate;
class frmLogStat;
class frmStatJob;

// The workload window for the job types of the pattern ("2%" from the
// menu), not modal.
void openStatJob(QWidget *owner, const QString &jobHead);
// The one log search and log statistics window, modeless, owned by owner;
// the head ("1" from the menu) is read when the window is first loaded.
void openLogSearch(QWidget *owner, const QString &logHead);
void openLogStat(QWidget *owner, const QString &logHead);

// The one accession detail report, a child window of the main window's
// area (a window of its own without one); an open one is brought forward.
frmMarcInDate *openMarcInDate();

// The cataloguing work sheet of a record editor's grid: the rows and
// columns given, formatted by the EditMode setting, under the record's
// information line, with its running header and footer, in the preview.
void printWorkSheet(QWidget *parent, const QString &lblHeader, const orvelt::ui::OGrid &grid,
                    int row1, int col1, int row2, int col2, const QString &strHead,
                    const QString &strFoot, const QString &strDocName, const QString &strAbtMsg,
                    int intEditMode);

// The open windows, else null.
frmStatJob *statJobWindow();
frmLogSearch *logSearchWindow();
frmLogStat *logStatWindow();
frmMarcInDate *marcInDateWindow();

}  // namespace orvelt::statistics
