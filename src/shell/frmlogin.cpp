/*
 * Asks for a worker number and password in one dialog and, on F1, for a new password in a second.
 * Both hand the typed text to shared functions, intCheckLogin and blnChangePassword, and accept
 * after these report success. A login leaves two results behind: subApplyLogin takes over the
 * checked attempt, and g_blnDlgOK tells whether the worker got through. The flag is cleared when
 * the dialog is built, so it has to be read before another frmLogin is constructed.
 */
#include "shell/frmlogin.h"

#include <QGridLayout>
#include <QKeyEvent>

#include "common/messages.h"
#include "common/windowregistry.h"
#include "shell/logincheck.h"
#include "shell/passwordpolicy.h"
#include "shell/startup.h"

namespace {

template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

}  // namespace

frmLogin::frmLogin(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmLogin"));
  orvelt::WindowRegistry::add(this);
  setWindowTitle(QStringLiteral("编目-系统登录"));
  lblName = named(new QLabel(QStringLiteral("用户"), this), "lblName");
  txtName = named(new QLineEdit(this), "txtName");
  txtName->setMaxLength(4);
  lblPwd = named(new QLabel(QStringLiteral("口令"), this), "lblPwd");
  txtPwd = named(new QLineEdit(this), "txtPwd");
  txtPwd->setEchoMode(QLineEdit::Password);
  txtPwd->setMaxLength(30);
  cmdOK = named(new QPushButton(QStringLiteral("确定(&O)"), this), "cmdOK");
  cmdCancel = named(new QPushButton(QStringLiteral("取消(&C)"), this), "cmdCancel");
  cmdOK->setDefault(true);
  cmdOK->setEnabled(false);
  auto *g = new QGridLayout(this);
  g->addWidget(lblName, 0, 0);
  g->addWidget(txtName, 0, 1);
  g->addWidget(lblPwd, 1, 0);
  g->addWidget(txtPwd, 1, 1);
  g->addWidget(cmdOK, 2, 0);
  g->addWidget(cmdCancel, 2, 1);
  auto enable = [this] {
    if (!txtName->text().isEmpty() && !txtPwd->text().isEmpty()) cmdOK->setEnabled(true);
  };
  connect(txtName, &QLineEdit::textChanged, this, enable);
  connect(txtPwd, &QLineEdit::textChanged, this, enable);
  connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
  g_blnDlgOK = false;
}

frmLogin::~frmLogin() {
  orvelt::WindowRegistry::remove(this);
}

// The number is trimmed and upper-cased, so " ab1" is checked as "AB1"; the password goes as
// typed. A refusal returns -1 and disables OK until the text of either field changes.
// subApplyLogin must stay behind the check.
int frmLogin::intVerifyLogin() {
  const QString worker = txtName->text().trimmed().toUpper();
  orvelt::shell::LoginAttempt attempt;
  if (intCheckLogin(worker, txtPwd->text(), &attempt) < 0) {
    cmdOK->setEnabled(false);
    txtPwd->setFocus();
    return -1;
  }
  subApplyLogin(attempt);
  return 0;
}

void frmLogin::cmdOK_Click() {
  if (intVerifyLogin() < 0) return;
  g_blnDlgOK = true;
  accept();
}

void frmLogin::cmdCancel_Click() {
  if (intShowMsg(QStringLiteral("QCM501")) != 1) return;
  g_blnDlgOK = false;
  reject();
}

void frmLogin::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F1) {
    // An empty field or a failed check ends here with the login dialog still open: a password is
    // changed for a worker who has just been verified.
    if (txtName->text().isEmpty() || txtPwd->text().isEmpty() || intVerifyLogin() < 0) return;
    hide();
    // The login dialog is hidden by now, so the change dialog hangs on its parent. Its result is
    // not asked for: the check has passed, and cancelling the change still counts as a login.
    frmChgPwd change(txtName->text().trimmed().toUpper(), parentWidget());
    change.exec();
    g_blnDlgOK = true;
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

frmChgPwd::frmChgPwd(const QString &worker, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_worker(worker) {
  setObjectName(QStringLiteral("frmChgPwd"));
  setWindowTitle(QStringLiteral("修改口令"));
  lblPwd0 = named(new QLabel(QStringLiteral("新口令"), this), "lblPwd");
  // Both labels carry the object name "lblPwd"; the index property tells them apart.
  lblPwd0->setProperty("index", 0);
  lblPwd1 = named(new QLabel(QStringLiteral("确认口令"), this), "lblPwd");
  lblPwd1->setProperty("index", 1);
  txtPwd = named(new QLineEdit(this), "txtPwd");
  txtPwdConfirm = named(new QLineEdit(this), "txtPwdConfirm");
  for (QLineEdit *e : {txtPwd, txtPwdConfirm}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(30);
  }
  cmdOK = named(new QPushButton(QStringLiteral("确定(&O)"), this), "cmdOK");
  cmdCancel = named(new QPushButton(QStringLiteral("取消(&C)"), this), "cmdCancel");
  cmdOK->setDefault(true);
  cmdOK->setEnabled(false);
  auto *g = new QGridLayout(this);
  g->addWidget(lblPwd0, 0, 0);
  g->addWidget(txtPwd, 0, 1);
  g->addWidget(lblPwd1, 1, 0);
  g->addWidget(txtPwdConfirm, 1, 1);
  g->addWidget(cmdOK, 2, 0);
  g->addWidget(cmdCancel, 2, 1);
  auto enable = [this] {
    if (!txtPwd->text().isEmpty() && !txtPwdConfirm->text().isEmpty()) cmdOK->setEnabled(true);
  };
  connect(txtPwd, &QLineEdit::textChanged, this, enable);
  connect(txtPwdConfirm, &QLineEdit::textChanged, this, enable);
  connect(cmdOK, &QPushButton::clicked, this, &frmChgPwd::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmChgPwd::cmdOK_Click() {
  // A refused change leaves the dialog open with the typed text still in it.
  if (blnChangePassword(m_worker, txtPwd->text(), txtPwdConfirm->text())) accept();
}
