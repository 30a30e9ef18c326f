// The holdings panel and the list rows as other windows call them: the
// panel itself comes from the copies' folder through the window's hooks.

#include "printing/core/printqueue.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

void frmMarcBrowse::ShowItemInfo(const QString &strMarcNo) {
  if (m_bClosing) return;
  rw::recordWindowHooks().showItemInfo(*this, strMarcNo);
}

void frmMarcBrowse::RefreshItemInfo() {
  if (m_iCurMarc < 0 || m_iCurMarc >= m_arrMarc.size() || m_iCurMarc >= m_iMarcTotalNum) {
    ShowItemInfo(QString());
    return;
  }
  ShowItemInfo(m_arrMarc[m_iCurMarc].strMarcNo);
}

void frmMarcBrowse::RefreshSpreadMe() {
  // The list row the position box names; the saved record's summary goes
  // with it.
  RefreshSpreadParent(m_iCurMarc);
}

void frmMarcBrowse::RefreshSpreadParent(int iNo) {
  if (m_bClosing || iNo < 0 || iNo >= m_iMarcTotalNum || iNo >= m_arrMarc.size()) return;
  // The row that shows the entry, wherever a sort put it.
  subRewriteListRow(iNo);
}

void frmMarcBrowse::MARC_BROWSE_AddMarc() {
  if (m_typCurMarc.intKind == MarcKindBiblio)
    orvelt::printing::printQueues().lstMarc.append(m_typCurMarc.strMarcNo);
}

void frmMarcBrowse::MARC_BROWSE_AddBookMark() {
  if (!spdProject || spdProject->isHidden() || spdProject->rows() < 2) return;
  const int row = spdProject->row();
  if (row >= 1) orvelt::printing::printQueues().lstItem.append(spdProject->textMatrix(row, 2));
}
