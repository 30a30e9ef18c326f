/*
 * Keeps one window of each kind and either builds it or brings the existing one to the front. For
 * the log and workload windows the head is set first, then Form_Load runs, then the window is
 * shown; the accession report is shown first and loaded afterwards. A head passed while its window
 * is open has no effect. printWorkSheet keeps no window and runs a local preview through copying,
 * formatting and printing in turn.
 */
#include "statistics/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/ui/bringforward.h"
#include "common/ui/mainwindowservices.h"
#include "statistics/frmlogsearch.h"
#include "statistics/frmlogstat.h"
#include "statistics/frmmarcindate.h"
#include "statistics/frmnewprint.h"
#include "statistics/frmstatjob.h"

namespace orvelt::statistics {
namespace {

// Guarded pointers turn null when their window is destroyed, so the next call builds a new one
// instead of using a dead address.
QPointer<frmStatJob> g_frmStatJob;
QPointer<frmLogSearch> g_frmLogSearch;
QPointer<frmLogStat> g_frmLogStat;
QPointer<frmMarcInDate> g_frmMarcInDate;

template <typename W>
void openOnce(QPointer<W> &window, QWidget *owner, const QString &head) {
  if (window) {
    window->show();
    orvelt::ui::subBringForward(window);
    return;
  }
  window = new W(owner);
  window->m_strLogHead = head;
  window->Form_Load();
  window->show();
}

}  // namespace

// Written out beside openOnce because this window takes its head in m_strJobHead, not
// m_strLogHead.
void openStatJob(QWidget *owner, const QString &jobHead) {
  if (g_frmStatJob) {
    g_frmStatJob->show();
    orvelt::ui::subBringForward(g_frmStatJob);
    return;
  }
  g_frmStatJob = new frmStatJob(owner);
  g_frmStatJob->m_strJobHead = jobHead;
  g_frmStatJob->Form_Load();
  g_frmStatJob->setModal(false);
  g_frmStatJob->show();
}

void openLogSearch(QWidget *owner, const QString &logHead) {
  openOnce(g_frmLogSearch, owner, logHead);
}

void openLogStat(QWidget *owner, const QString &logHead) {
  openOnce(g_frmLogStat, owner, logHead);
}

frmMarcInDate *openMarcInDate() {
  if (g_frmMarcInDate) {
    orvelt::ui::subBringForward(g_frmMarcInDate);
    return g_frmMarcInDate;
  }
  auto *w = new frmMarcInDate;
  w->setAttribute(Qt::WA_DeleteOnClose);
  g_frmMarcInDate = w;
  QMdiArea *area = orvelt::ui::mainWindowServices().mdiArea();
  if (area) {
    QMdiSubWindow *sub = area->addSubWindow(w);
    // Closing the frame deletes it together with the report inside it, which also clears
    // g_frmMarcInDate.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps the first size within the visible part of the area, however large the size hint is.
    sub->resize(sub->sizeHint().boundedTo(area->viewport()->size()));
    sub->show();
  } else {
    w->show();
  }
  w->Form_Load();
  return w;
}

void printWorkSheet(QWidget *parent, const QString &lblHeader, const orvelt::ui::OGrid &grid,
                    int row1, int col1, int row2, int col2, const QString &strHead,
                    const QString &strFoot, const QString &strDocName, const QString &strAbtMsg,
                    int intEditMode) {
  frmNewPrint preview(parent);
  preview.lblHeader = lblHeader;
  // The grid has to be copied in before FormatWorkList can change the copy; row1 to col2 count in
  // the grid's own rows and columns.
  preview.Flex2Flex(grid, 0);
  preview.FormatWorkList(intEditMode);
  preview.PrintSel(row1, col1, row2, col2, strHead, strFoot, strDocName, strAbtMsg);
}

frmMarcInDate *marcInDateWindow() {
  return g_frmMarcInDate;
}

frmStatJob *statJobWindow() {
  return g_frmStatJob;
}
frmLogSearch *logSearchWindow() {
  return g_frmLogSearch;
}
frmLogStat *logStatWindow() {
  return g_frmLogStat;
}

}  // namespace orvelt::statistics
