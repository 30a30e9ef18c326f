#pragma once
// The authority linking dialog: the authority records whose index keys
// begin with the text selected in a heading field, one candidate shown
// with its heading rows marked, and the target fields the marked rows go
// into, with a link to the record.

#include <QListWidget>

#include "authority/authcandidates.h"

class frmBMAuthLink : public orvelt::authority::AuthCandidateDialog {
  Q_OBJECT
 public:
  explicit frmBMAuthLink(frmMarcBrowse *window, QWidget *parent = nullptr);

  QListWidget *lstObjField;

  // Fills the targets of the format (m_iMarcType) from its AUNAME list.
  void subFillTargets();
  // 0 with hits listed; -1 when none was found or the search failed.
  int intSearchAuthority();
  bool blnTargetSelected() const;
  void subEnableOK();
  // A click on a cell of the candidate grid.
  void vsfBM_Click(int row, int col);
  void cmdOK_Click();

 protected:
  void firstShown() override;
};
