// Leaving the editor for the browse toolbar.

#include "common/messages.h"
#include "recordwindow/frmmarcbrowse.h"

void frmMarcBrowse::MARC_EDIT_ReturnBrowse() {
  if (m_bModified) {
    if (intShowMsg(QStringLiteral("WCM000")) != 1) return;
    m_bModified = false;
  }
  tbEditWindow->hide();
  tbBrowseWindow->show();
  txtPointer->show();
  m_iEditMode = 0;
  subSetEditToolState(QString(), false);
  subSetGridColors();
  MARC_Edit_ShowSrc();
}
