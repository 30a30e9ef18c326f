/*
 * Runs a modal one-line text prompt and returns what was typed through the shared g_strDlgResult.
 * The constructor empties that global and disables OK, each change of the text decides anew
 * whether OK is available, and only the OK handler writes an answer. strInputBox builds the
 * dialog, replaces its defaults with the caller's values, runs it and reads the global.
 */
#include "aids/frminputbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"

frmInputBox::frmInputBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmInputBox"));
  setModal(true);
  lblTitle = new QLabel(this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  txtInput = new QLineEdit(this);
  txtInput->setObjectName(QStringLiteral("txtInput"));
  txtInput->setMinimumWidth(260);
  cmdOK = new QPushButton(this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);

  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(lblTitle);
  all->addWidget(txtInput);
  all->addWidget(buttons);
  // The window follows its layout's size hint, so a long prompt set after construction widens it,
  // while the user cannot resize it.
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(txtInput, &QLineEdit::textChanged, this, &frmInputBox::txtInput_Change);
  connect(cmdOK, &QPushButton::clicked, this, &frmInputBox::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmInputBox::cmdCancel_Click);

  subSetCaptions();
  // The close box reaches neither click handler, so this empty value is the answer it leaves.
  g_strDlgResult.clear();
  cmdOK->setEnabled(false);
}

void frmInputBox::subSetCaptions() {
  setWindowTitle(QString::fromUtf8("输入框"));
  cmdOK->setText(QString::fromUtf8("确定(&O)"));
  cmdCancel->setText(QString::fromUtf8("取消(&C)"));
}

void frmInputBox::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  subCenterForm(this);
  txtInput->setFocus();
}

void frmInputBox::txtInput_Change() {
  // Blanks alone keep OK off; "a " turns it on and is returned with its trailing blank.
  cmdOK->setEnabled(!txtInput->text().trimmed().isEmpty());
}

void frmInputBox::cmdOK_Click() {
  // The blank test is the button's; what was typed goes back as it is.
  if (!cmdOK->isEnabled()) return;
  g_strDlgResult = txtInput->text();
  accept();
}

void frmInputBox::cmdCancel_Click() {
  g_strDlgResult.clear();
  reject();
}

QString strInputBox(QWidget *parent, const QString &caption, const QString &prompt, int maxLength) {
  frmInputBox box(parent);
  if (!caption.isEmpty()) box.setWindowTitle(caption);
  box.lblTitle->setText(prompt);
  // Zero or less leaves the limit QLineEdit has by default.
  if (maxLength > 0) box.txtInput->setMaxLength(maxLength);
  box.exec();
  return g_strDlgResult;
}
