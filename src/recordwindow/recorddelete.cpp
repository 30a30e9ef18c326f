// Deleting the record on show from the database: the right by the kind of
// record, the question, the procedure of its kind with the workload and log
// rows in one transaction, and the entry left listed and shown, greyed.

#include <QPointer>

#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordcommands.h"

namespace rw = orvelt::recordwindow;

namespace {

// The back colour of a list row whose record was deleted here.
const QColor kDeletedRowColour{0xC0, 0xC0, 0xC0};

}  // namespace

int frmMarcBrowse::intListRowOf(int index) const {
  const int last = listIndexCol();
  const QString mark = QString::number(index + 1);
  for (int r = 1; r < spdMarcLine->rows(); ++r)
    if (spdMarcLine->textMatrix(r, last) == mark) return r;
  return 0;
}

bool frmMarcBrowse::blnAskDeleteMarc(int index) {
  const typMarcRecord &e = m_arrMarc[index];
  if (!blnCheckRight(rw::strDeleteRight(e), 0, true)) return false;
  return intShowMsg(QString::fromUtf8("Q是否删除MARC ") + e.strMarcNo) == 1;
}

int frmMarcBrowse::intDeleteMarcRows(int index) {
  const typMarcRecord &e = m_arrMarc[index];
  const QString procedure = rw::strDeleteProcedure(e.intKind);
  if (procedure.isEmpty()) return -1;
  DbStatement call = DbStatement::call(procedure);
  call.text(e.strMarcNo);
  if (LIB_DB_Run(call) != 0) return -1;
  if (intAddWorkerJobQty(QStringLiteral("217"), 1, 0, 0) != 0) return -1;
  return intWriteOperLog(QStringLiteral("20017"), e.strMarcNo) == 0 ? 0 : -1;
}

void frmMarcBrowse::subMarkMarcDeleted(int index) {
  if (index < 0 || index >= m_arrMarc.size()) return;
  if (m_arrMarcDeleted.size() <= index) m_arrMarcDeleted.resize(index + 1);
  m_arrMarcDeleted[index] = true;
  // The row that shows the record, wherever a sort put it.
  const int row = intListRowOf(index);
  if (row > 0)
    spdMarcLine->setCellBackColor(row, 0, row, spdMarcLine->cols() - 1, kDeletedRowColour);
  if (index != m_iCurMarc) return;
  subSetGridColors();
  // It is not deleted twice.
  if (auto *b = tbBrowseWindow->button(QStringLiteral("Delete"))) b->setEnabled(false);
}

int frmMarcBrowse::MARC_BROWSE_iDeleteMarc() {
  const int index = m_iCurMarc;
  if (index < 0 || index >= m_iMarcTotalNum || index >= m_arrMarc.size()) {
    intShowMsg(QStringLiteral("ECM003"));
    return -1;
  }
  // File and remote records are in no table: nothing to delete.
  if (rw::strDeleteProcedure(m_arrMarc[index].intKind).isEmpty()) return -1;
  QPointer<frmMarcBrowse> self(this);
  if (!blnAskDeleteMarc(index) || !self || m_bClosing) return -1;

  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  if (intDeleteMarcRows(index) != 0 || tx.commit() != 0) {
    tx.rollback();
    LIB_ReportError();
    return -1;
  }
  intShowMsg(QStringLiteral("ICM003"));
  if (self && !m_bClosing) subMarkMarcDeleted(index);
  return 0;
}
