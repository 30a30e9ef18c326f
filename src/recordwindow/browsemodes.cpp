// Opening the editor on the shown record and the window's caption.

#include "recordwindow/frmmarcbrowse.h"

void frmMarcBrowse::MARC_BROWSE_Edit() {
  // The editor opens with the edit modes; until then the record stays in
  // the record view.
}

void frmMarcBrowse::MARC_Edit_ShowSrc() {
  setWindowTitle(m_iEditMode == 1 ? m_strBrowseCaption + QString::fromUtf8(" MARC编辑")
                                  : m_strBrowseCaption);
}
