/*
 * Takes two texts in a modal dialog and hands them, trimmed, to intAddVendor. Each edit of either
 * text runs updateOk, so OK is enabled only while both hold more than blanks, and the click
 * handler relies on that state instead of testing the texts again. A negative result or a 1 leaves
 * the dialog open; any other result sets m_added and accepts.
 */
#include "acquisition/frmnewvendor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "acquisition/core/acqbasedata.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/ui/textinput.h"

frmNewVendor::frmNewVendor(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNewVendor"));
  setWindowTitle(u8("新增书商"));
  setModal(true);
  txtPublCode = new QLineEdit(this);
  txtPublCode->setObjectName(QStringLiteral("txtPublCode"));
  txtPublName = new QLineEdit(this);
  txtPublName->setObjectName(QStringLiteral("txtPublName"));
  // The columns' widths: publ_code 20, publ_name 100 bytes.
  orvelt::ui::installByteLimit(txtPublCode, 20);
  orvelt::ui::installByteLimit(txtPublName, 100);
  cmdOk = new QPushButton(u8("确定(&O)"), this);
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  cmdOk->setDefault(true);
  cmdCancel = new QPushButton(u8("取消(&C)"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  auto *form = new QFormLayout;
  form->addRow(u8("书商代码"), txtPublCode);
  form->addRow(u8("书商名称"), txtPublName);
  auto *buttons = orvelt::ui::okCancelRow(cmdOk, cmdCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The dialog keeps to its size hint and cannot be resized, so the minimum width below is what
  // makes room for a long name.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  txtPublName->setMinimumWidth(260);
  connect(txtPublCode, &QLineEdit::textChanged, this, &frmNewVendor::updateOk);
  connect(txtPublName, &QLineEdit::textChanged, this, &frmNewVendor::updateOk);
  connect(cmdOk, &QPushButton::clicked, this, &frmNewVendor::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  // No signal has fired yet; without this call OK would start enabled over two empty fields.
  updateOk();
  subCenterForm(this);
}

void frmNewVendor::updateOk() {
  cmdOk->setEnabled(!txtPublCode->text().trimmed().isEmpty() &&
                    !txtPublName->text().trimmed().isEmpty());
}

void frmNewVendor::cmdOK_Click() {
  if (!cmdOk->isEnabled()) return;
  const QString code = txtPublCode->text().trimmed();
  const short r = intAddVendor(code, txtPublName->text().trimmed());
  if (r < 0) {
    LIB_ReportError();
    return;
  }
  // The code is taken: selecting it lets the next keystroke replace it, while the name stays as
  // typed.
  if (r == 1) {
    intShowMsg(u8("E书商代码“%1”已经存在!").arg(code));
    txtPublCode->setFocus();
    txtPublCode->selectAll();
    return;
  }
  // Set before accept(), which ends the dialog, so a caller resuming there already finds the code
  // in addedCode().
  m_added = code;
  accept();
}
