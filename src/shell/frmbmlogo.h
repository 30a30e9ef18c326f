#pragma once
// The splash and login window: splash, login, change-password and about
// faces on one borderless window.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "shell/logincheck.h"

namespace orvelt::shell {

// The question before the program ends (QCM500), Return meaning leave:
// leaving is what was asked for.
QString strLeaveQuestion();

}  // namespace orvelt::shell

class frmBMLogo : public QWidget {
  Q_OBJECT
 public:
  explicit frmBMLogo(QWidget *parent = nullptr);
  ~frmBMLogo() override;

  bool m_bReLogin = false;

  void subSetMode(const QString &mode);
  void subShowStatus(const QString &text);
  QString mode() const { return m_mode; }
  bool busy() const { return m_busy; }
  // Whether losing the focus closes the window (the about face, unless the
  // licence viewer is open over it).
  bool closesOnFocusLoss() const { return m_closeOnFocusLoss; }

  Q_INVOKABLE void cmdLogin_Click();
  void lblUpdate_Click();
  void lblExit_Click();
  // The link "查看最终用户许可协议": the licence viewer, modally; the about
  // face does not close itself while it is open.
  void lblViewLicense_Click();
  void lblViewUpdate_Click();
  void cmdSave_Click();
  void cmdCancel_Click();

  // The re-login the main window's timer asks for: the session's worker,
  // no links; modal until the window closes. True after a successful login.
  static bool runTimerRelogin(const QString &statusText);
  // The re-login of the menu command: any worker may log in; modal until
  // the window closes. True after a successful login.
  static bool runMenuRelogin();

  QLabel *imgLogo, *lblStatus, *lblUser, *lblPwd, *lblUpdate, *lblExit;
  QComboBox *cboUser;
  QLineEdit *txtPwd;
  QPushButton *cmdLogin;
  QLabel *lblNewPwd, *lblPwdConfirm;
  QLineEdit *txtNewPwd, *txtPwdConfirm;
  QPushButton *cmdSave, *cmdCancel;
  QLabel *lblAboutVersion, *lblVersion, *lblAboutModule, *lblModule, *lblAboutWeb, *lblWebPage,
      *lblAboutNotice, *lblNotice, *lblAboutIssue, *lblIssue, *lblViewUpdate, *lblViewLicense;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void changeEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  int intRunLoginCheck();
  QString m_mode;
  bool m_busy = false;
  bool m_closeOnFocusLoss = false;
  orvelt::shell::LoginAttempt m_attempt;
};
