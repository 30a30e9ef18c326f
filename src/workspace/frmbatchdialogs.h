#pragma once
// The prompts of the work-space window's batch changes: the MARC
// information dialog ("更改MARC基本信息", the five-character change text)
// and the tag prompt of the field deletion ("MARC字段"). Both hand their
// answer back in g_strDlgResult, "" when cancelled or closed.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

class frmChangeMarcInfoWS : public QDialog {
  Q_OBJECT
 public:
  // Filled from g_strDlgResult as a preset: its first character the MARC
  // type, characters 2-3 the document type.
  explicit frmChangeMarcInfoWS(QWidget *parent = nullptr);

  QLabel *lblTitle[3];
  QComboBox *cboMarcType, *cboDocType, *cboMarcUse;
  QCheckBox *chkOpac;
  QRadioButton *optOPAC[2];
  QPushButton *cmdOK, *cmdCancel;

  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void reject() override;
};

class frmUnuseMarcField : public QDialog {
  Q_OBJECT
 public:
  explicit frmUnuseMarcField(QWidget *parent = nullptr);

  QLabel *lblTitle;
  QLineEdit *txtField;
  QPushButton *cmdOK, *cmdCancel;

  void txtField_Change();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void reject() override;
};
