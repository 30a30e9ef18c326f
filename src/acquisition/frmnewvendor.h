#pragma once
// A new vendor (新增书商): its code and name, made a vendor of acquisitions
// so that the order import can use it on a database that has none yet. OK
// writes it (acquisition/core/acqbasedata.h, intAddVendor) and closes; a
// code already among the vendors is said and the dialog stays.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class frmNewVendor : public QDialog {
  Q_OBJECT
 public:
  explicit frmNewVendor(QWidget *parent = nullptr);

  QLineEdit *txtPublCode;
  QLineEdit *txtPublName;
  QPushButton *cmdOk;
  QPushButton *cmdCancel;

  // The code written by the last OK; "" when none.
  QString addedCode() const { return m_added; }

  void cmdOK_Click();

 private:
  void updateOk();
  QString m_added;
};
