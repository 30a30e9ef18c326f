#pragma once
// The work-space properties dialog: the remark and the share flag of an
// existing work space, which only its owner may change (iMode "1"), or a new
// work space from the same fields (any other iMode). Result: g_blnDlgOK,
// true only after a save.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class frmWorkSpaceEdit : public QDialog {
  Q_OBJECT
 public:
  explicit frmWorkSpaceEdit(QWidget *parent = nullptr);

  // Set by the opener before Form_Load.
  QString m_strCataNo;
  QString iMode;

  QLabel *lblBatch, *lblRemark;
  QLineEdit *txtbatch;
  QLineEdit *txtRemark;
  QCheckBox *chkShare;
  QPushButton *cmdOk, *cmdCancel;

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  // Esc and the close box are Cancel.
  void reject() override;

 private:
  bool blnExisting() const;
};
