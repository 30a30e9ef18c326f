/*
 * Asks for a three-character field tag in a small modal dialog and hands it back through the
 * shared g_strDlgResult. Each edit of the box switches OK on or off, and OK copies the text into
 * the global, which the constructor has emptied beforehand. strGotoField runs the whole round and
 * reads the global after the dialog has closed.
 */
#include "aids/frmgotofield.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/strutil.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/ui/textinput.h"
#include "common/windowglobals.h"

frmGotoField::frmGotoField(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmGotoField"));
  setModal(true);
  lblTitle = new QLabel(this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  txtField = new QLineEdit(this);
  txtField->setObjectName(QStringLiteral("txtField"));
  txtField->setMaxLength(3);
  orvelt::ui::installKeyFilter(txtField,
                               [](QLineEdit *, int key) { return blnIsNumKeyDot(key) ? key : 0; });
  // What the key filter keeps out stays out when pasted.
  txtField->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), txtField));
  cmdOK = new QPushButton(this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);

  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(lblTitle);
  all->addWidget(txtField);
  all->addWidget(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(txtField, &QLineEdit::textChanged, this, &frmGotoField::txtField_Change);
  connect(cmdOK, &QPushButton::clicked, this, &frmGotoField::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmGotoField::cmdCancel_Click);

  subSetCaptions();
  // Emptied before the dialog is shown, so the close box, which runs neither click handler, still
  // answers an empty string.
  g_strDlgResult.clear();
  // Set by hand, because a new empty box sends no textChanged.
  cmdOK->setEnabled(false);
}

void frmGotoField::subSetCaptions() {
  setWindowTitle(QString::fromUtf8("字段定位"));
  lblTitle->setText(QString::fromUtf8("请输入要定位的字段"));
  cmdOK->setText(QString::fromUtf8("确定(&O)"));
  cmdCancel->setText(QString::fromUtf8("取消(&C)"));
}

void frmGotoField::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  subCenterForm(this);
  txtField->setFocus();
}

void frmGotoField::txtField_Change() {
  // With the limit of three characters this asks for exactly three, none of them blank at the
  // ends: "24" leaves OK off, "245" turns it on.
  cmdOK->setEnabled(txtField->text().trimmed().size() >= 3);
}

void frmGotoField::cmdOK_Click() {
  // The slot is public, so a direct call must obey the same length rule as the button.
  if (!cmdOK->isEnabled()) return;
  g_strDlgResult = txtField->text();
  accept();
}

void frmGotoField::cmdCancel_Click() {
  g_strDlgResult.clear();
  reject();
}

QString strGotoField(QWidget *parent) {
  frmGotoField dialog(parent);
  dialog.exec();
  return g_strDlgResult;
}
