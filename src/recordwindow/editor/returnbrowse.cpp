// Leaving the editor: unsaved edits are given up only after the question,
// the browse toolbar comes back and the grid shows the record as last stored
// or loaded.

#include "common/messages.h"
#include "recordwindow/frmmarcbrowse.h"

void frmMarcBrowse::MARC_EDIT_ReturnBrowse() {
  QPointer<frmMarcBrowse> self(this);
  if (blnRefuseInSimpleView()) return;
  if (m_bModified) {
    const short answer = intShowMsg(QStringLiteral("WCM000"));
    if (!self || m_bClosing || answer != 1) return;
    m_bModified = false;
    blnKeepRecovery();
  }
  tbEditWindow->hide();
  tbBrowseWindow->show();
  txtPointer->show();

  auto *browseProject = tbBrowseWindow->button(QStringLiteral("Project"));
  auto *editProject = tbEditWindow->button(QStringLiteral("Project"));
  if (browseProject && editProject) browseProject->setValue(editProject->value());

  const bool shown = m_iCurMarc >= 0 && m_iCurMarc < m_arrMarc.size();
  if (shown && m_arrMarc[m_iCurMarc].intKind == MarcKindBiblio) {
    if (browseProject) browseProject->setEnabled(true);
    if (editProject) editProject->setEnabled(true);
    if (auto *b = tbBrowseWindow->button(QStringLiteral("CallNoCheck"))) b->setEnabled(true);
    if (auto *b = tbBrowseWindow->button(QStringLiteral("Delete")))
      b->setEnabled(!shownEntryDeleted());
  }
  if (m_bMARC_BROWSE_ShowProject && !lsvCheckInfo->isHidden()) {
    lsvCheckInfo->hide();
    m_bMARC_BROWSE_ShowProject = false;
    subArrangeLayout();
  }

  m_iEditMode = 0;
  if (shown) {
    // What was changed and not stored goes with the edits.
    m_typCurMarc = m_arrMarc[m_iCurMarc];
    subRecordToGrid(m_arrMarc[m_iCurMarc]);
  }
  subSetGridColors();
  subSetEditToolState(QString(), false);
  MARC_Edit_ShowSrc();
  if (auto *b = tbBrowseWindow->button(QStringLiteral("GetFullMarc")))
    b->setVisible(shown && intZ39TargetOf(m_arrMarc[m_iCurMarc]) >= 0);
}
