/*
 * Opens the work-space chooser and the properties dialog modally, reports their result, and hooks
 * the chooser into the record window.
 */
#include "workspace/open.h"

#include "common/windowglobals.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"
#include "workspace/frmworkspaceedit.h"
#include "workspace/frmworkspacesel.h"

namespace orvelt::workspace {

bool blnChooseWorkSpace() {
  return frmWorkSpaceSel::instance()->blnChoose();
}

bool blnEditWorkSpace(QWidget *parent, const QString &cataNo, const QString &iMode) {
  frmWorkSpaceEdit dialog(parent);
  dialog.m_strCataNo = cataNo;
  dialog.iMode = iMode;
  // Loading reads both members set above and resets g_blnDlgOK, so it must come after them and
  // before exec().
  dialog.Form_Load();
  dialog.exec();
  return g_blnDlgOK;
}

void installWorkSpaceWindows() {
  recordwindow::recordWindowHooks().chooseWorkSpace = [](frmMarcBrowse &) { blnChooseWorkSpace(); };
}

}  // namespace orvelt::workspace
