// Listed records into a work space: every row or the selected ones, or the
// record on show into the work space chosen last. Each run is one
// transaction; a refused row leaves no row of the run.

#include <QApplication>
#include <QPointer>
#include <QSet>

#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/windowglobals.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordcommands.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

namespace {

// Rows per statement: a 30,000-row list goes in a few dozen statements,
// far inside either backend's limit on bound values.
constexpr int kRowsPerInsert = 500;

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

// Inserts the work-space rows; 0, or -1 with the last-error record filled.
int intInsertMembers(const QString &cataNo, const QStringList &numbers) {
  for (qsizetype from = 0; from < numbers.size(); from += kRowsPerInsert) {
    const qsizetype to = std::min<qsizetype>(numbers.size(), from + kRowsPerInsert);
    DbStatement st = DbStatement::sql(u"INSERT INTO workspace_detl (cata_no, marc_rec_no) VALUES ");
    for (qsizetype i = from; i < to; ++i) {
      st.append(i == from ? u"(" : u",(").text(cataNo).append(u",").text(numbers[i]).append(u")");
    }
    if (LIB_DB_Run(st) != 0) return -1;
  }
  return 0;
}

// One run in its transaction; a failure is rolled back and reported.
void subAddMembers(const QString &cataNo, const QStringList &numbers) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  DbTransaction tx;
  const bool ok = tx.begun() && intInsertMembers(cataNo, numbers) == 0 && tx.commit() == 0;
  if (!ok) tx.rollback();
  QApplication::restoreOverrideCursor();
  if (!ok) LIB_ReportError();
}

}  // namespace

void frmMarcBrowse::MARC_BROWSE_AddWorkSpace(int iMode) {
  const QList<int> chosen = spdMarcLine->selectedRows();
  // Mode 1 without a selected row has nothing to add and asks nothing.
  if (iMode != 0 && chosen.isEmpty()) return;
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
    DbStatement st = DbStatement::sql(u"SELECT cata_no FROM workspace WHERE cata_no = ");
    st.text(g_strWsCataNo);
    typSelectResult r;
    if (LIB_DB_Select(st, r) != 0) {
      LIB_ReportError();
      return;
    }
    if (r.lngRecordCount == 0) g_strWsCataNo.clear();
  }
  if (g_strWsWorker.isEmpty() || g_strWsCataNo.isEmpty() || iMode == 1) {
    QPointer<frmMarcBrowse> self(this);
    if (!blnChooseWorkSpace(*this) || !self || m_bClosing) return;
  }
  if (m_typCurMarc.intKind != MarcKindBiblio) return;
  subAddMembers(g_strWsCataNo, {m_typCurMarc.strMarcNo});
}
