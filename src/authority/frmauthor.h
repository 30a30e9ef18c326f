#pragma once
// The responsibility-name dialog: the authority records whose key is the
// name's, for one name of a statement of responsibility. OK takes the
// heading of the chosen record with a link instead of the name as the
// editor built it; Cancel, the close box or a search without hit adds the
// name as built.

#include "authority/authcandidates.h"

class frmAuthor : public orvelt::authority::AuthCandidateDialog {
  Q_OBJECT
 public:
  explicit frmAuthor(frmMarcBrowse *window, QWidget *parent = nullptr);

  // The name subfields, the role subfield and the indicators of the field
  // as the editor built it (display delimiter).
  QString m_strField, m_strAuthMethod, m_strInd = QStringLiteral(" 0");

  // 0 with hits listed; -1 otherwise (without hits the field as built has
  // been added and the dialog closed).
  int intSearchAuthority();
  void cmdOK_Click();
  void cmdExit_Click();

 protected:
  void firstShown() override;
  // The close box and Esc are Cancel.
  void reject() override;

 private:
  bool m_done = false;
};
