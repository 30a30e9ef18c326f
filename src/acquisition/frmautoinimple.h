#pragma once
// The import parameters (征订转入设置): vendor, order-catalogue number,
// deadline, document type, remark and order-number prefix of the order
// catalogue an import creates. OK writes them into the caller's parameters
// and sets g_blnAutoInParamsOK; Cancel clears the flag and writes nothing.
// The document-type choice is remembered for the user across restarts.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "acquisition/core/orderimport.h"

extern bool g_blnAutoInParamsOK;

class frmAutoInImple : public QDialog {
  Q_OBJECT
 public:
  // params: where OK writes the values (the import window's).
  explicit frmAutoInImple(orvelt::acquisition::OrderImportParams *params,
                          QWidget *parent = nullptr);

  int iLoadForm = 0;
  QString m_strDocType;  // a preset document type code; "" the remembered one

  QComboBox *cboPubl;
  QLineEdit *txtAsordCataNo;
  QLineEdit *txtAsordEndDate;
  QComboBox *cboDocType;
  QLineEdit *txtRemark;
  QLineEdit *txtAsordNoPrefix;
  QLabel *Label1;
  QPushButton *cmdOk;
  QPushButton *cmdCancel;

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void showEvent(QShowEvent *event) override;
  void reject() override;

 private:
  void updateOk();
  orvelt::acquisition::OrderImportParams *m_params;
  bool m_loaded = false;
};
