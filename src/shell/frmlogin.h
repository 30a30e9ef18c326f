#pragma once
// The stand-alone login and change-password dialogs. They share the login
// window's check and password change, lock-out, digest and policy included.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class frmLogin : public QDialog {
 public:
  explicit frmLogin(QWidget *parent = nullptr);
  ~frmLogin() override;
  QLabel *lblName, *lblPwd;
  QLineEdit *txtName, *txtPwd;
  QPushButton *cmdOK, *cmdCancel;
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  int intVerifyLogin();
};

class frmChgPwd : public QDialog {
 public:
  // worker: the worker number the login dialog checked.
  explicit frmChgPwd(const QString &worker, QWidget *parent = nullptr);
  QLabel *lblPwd0, *lblPwd1;
  QLineEdit *txtPwd, *txtPwdConfirm;
  QPushButton *cmdOK, *cmdCancel;
  void cmdOK_Click();

 private:
  QString m_worker;
};
