// Listed records into a work space: every row or the selected ones, or the
// record on show into the work space chosen last. Each run is one
// transaction; a refused row leaves no row of the run.

#include <QApplication>
#include <QPointer>
#include <QSet>

#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/windowglobals.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordcommands.h"
#include "recordwindow/recordwindowhooks.h"
#include "workspace/core/workspacestore.h"

namespace rw = orvelt::recordwindow;

namespace {

// The chooser's answer, or none. A cancelled chooser leaves nothing chosen,
// so the next addition asks again.
bool blnChooseWorkSpace(frmMarcBrowse &w) {
  rw::recordWindowHooks().chooseWorkSpace(w);
  if (g_blnDlgOK && !g_strWsWorker.isEmpty() && !g_strWsCataNo.isEmpty()) return true;
  if (!g_blnDlgOK) {
    g_strWsWorker.clear();
    g_strWsCataNo.clear();
  }
  return false;
}

// One run in its transaction; a failure is rolled back and reported.
void subAddMembers(const QString &cataNo, const QStringList &numbers) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  DbTransaction tx;
  const bool ok = tx.begun() && orvelt::workspace::intAddWorkSpaceMembers(cataNo, numbers) == 0 &&
                  tx.commit() == 0;
  if (!ok) tx.rollback();
  QApplication::restoreOverrideCursor();
  if (!ok) LIB_ReportError();
}

}  // namespace

void frmMarcBrowse::MARC_BROWSE_AddWorkSpace(int iMode) {
  const QList<int> chosen = spdMarcLine->selectedRows();
  // Mode 1 without a selected row has nothing to add: it says so and asks
  // for no work space.
  if (iMode != 0 && chosen.isEmpty()) {
    intShowMsg(QString::fromUtf8("I请先在记录列表中选择要添加到工作区的记录。"));
    return;
  }
  const QSet<int> selected(chosen.begin(), chosen.end());
  QPointer<frmMarcBrowse> self(this);
  if (!blnChooseWorkSpace(*this) || !self || m_bClosing) return;

  QStringList numbers;
  for (int r = 1; r < spdMarcLine->rows(); ++r) {
    if (iMode != 0 && !selected.contains(r)) continue;
    const QString no = spdMarcLine->textMatrix(r, 1);
    if (rw::blnIsListRecordNo(no)) numbers << no;
  }
  subAddMembers(g_strWsCataNo, numbers);
}

void frmMarcBrowse::MARC_BROWSE_AddOneToWorkSpace(int iMode) {
  // The work space chosen last counts while it still exists.
  if (!g_strWsCataNo.isEmpty()) {
    const int exists = orvelt::workspace::intWorkSpaceExists(g_strWsCataNo);
    if (exists < 0) {
      LIB_ReportError();
      return;
    }
    if (exists == 0) g_strWsCataNo.clear();
  }
  if (g_strWsWorker.isEmpty() || g_strWsCataNo.isEmpty() || iMode == 1) {
    QPointer<frmMarcBrowse> self(this);
    if (!blnChooseWorkSpace(*this) || !self || m_bClosing) return;
  }
  if (m_typCurMarc.intKind != MarcKindBiblio) return;
  subAddMembers(g_strWsCataNo, {m_typCurMarc.strMarcNo});
}
