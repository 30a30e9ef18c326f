/*
 * Edits one class-serial row in a modal dialog and writes it through a stored statement inside a
 * transaction. The static openers set the global mode, build the dialog on the stack, run
 * Form_Load and only then enter exec. Form_Load fills the lists and, in change mode, locks the key
 * inputs. Input changes pass through refreshOk, which enables cmdOK only while the input is
 * complete; cmdOK_Click then normalises the boxes, binds the values and commits. After a
 * successful add the dialog stays open for the next row, while a successful change closes it.
 */
#include "holdings/callno/frmclassedit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "holdings/callno/codelists.h"

using orvelt::callno::chosenCode;
using orvelt::callno::fillCodeNames;

short g_intClassEditMode = 0;

namespace {

template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

}  // namespace

frmClassEdit::frmClassEdit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmClassEdit"));
  orvelt::ui::mainWindowServices().addWindow(this);
  setWindowTitle(QString::fromUtf8("分类号最大号编辑"));

  lblCls = named(new QLabel(QString::fromUtf8("分类法")), "lblCls");
  lblDocType = named(new QLabel(QString::fromUtf8("文献类型")), "lblDocType");
  lblClass = named(new QLabel(QString::fromUtf8("分类号")), "lblClass");
  lblMax = named(new QLabel(QString::fromUtf8("最大号")), "lblMax");
  lblPostfix = named(new QLabel(QString::fromUtf8("后    缀：")), "lblPostfix");
  lblGrp = named(new QLabel(QString::fromUtf8("分    组：")), "lblGrp");
  cboCls = named(new QComboBox, "cboCls");
  cboDocType = named(new QComboBox, "cboDocType");
  cboGrp = named(new QComboBox, "cboGrp");
  txtClass = named(new QLineEdit, "txtClass");
  txtMax = named(new QLineEdit, "txtMax");
  txtPostfix = named(new QLineEdit, "txtPostfix");
  txtClass->setMaxLength(20);
  txtMax->setMaxLength(20);
  txtPostfix->setMaxLength(10);
  cmdOK = named(new QPushButton(QString::fromUtf8("确定(&O)")), "cmdOK");
  cmdCancel = named(new QPushButton(QString::fromUtf8("退出(&X)")), "cmdCancel");
  cmdOK->setDefault(true);

  auto *inputs = new QGridLayout;
  int row = 0;
  for (auto [label, input] : {std::pair<QLabel *, QWidget *>{lblCls, cboCls},
                              {lblDocType, cboDocType},
                              {lblClass, txtClass},
                              {lblMax, txtMax},
                              {lblPostfix, txtPostfix},
                              {lblGrp, cboGrp}}) {
    label->setBuddy(input);
    inputs->addWidget(label, row, 0);
    inputs->addWidget(input, row++, 1);
  }
  inputs->setColumnMinimumWidth(1, 180);
  auto *buttons = new QVBoxLayout;
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  buttons->addStretch();
  auto *all = new QHBoxLayout(this);
  all->addLayout(inputs);
  all->addSpacing(12);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);

  // The inputs that blnIsInputComplete tests report their changes to refreshOk. txtPostfix is not
  // among them, because the suffix may stay empty.
  connect(txtClass, &QLineEdit::textChanged, this, &frmClassEdit::refreshOk);
  connect(txtMax, &QLineEdit::textChanged, this, &frmClassEdit::refreshOk);
  for (QComboBox *list : {cboGrp, cboCls, cboDocType})
    connect(list, &QComboBox::currentIndexChanged, this, &frmClassEdit::refreshOk);
  // Leaving a box shows it as it will be stored.
  for (QLineEdit *box : {txtClass, txtMax})
    connect(box, &QLineEdit::editingFinished, this, [box] { box->setText(box->text().toUpper()); });
  connect(cmdOK, &QPushButton::clicked, this, &frmClassEdit::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmClassEdit::Form_Load() {
  // The mode is copied once, so the editor keeps its own mode even if the global is set again
  // while it is open.
  m_mode = g_intClassEditMode;
  subCenterForm(this, false);
  fillCodeNames(cboCls, g_arrClsScheme);
  fillCodeNames(cboDocType, g_arrDocType);
  fillCodeNames(cboGrp, g_arrClsGroup);
  if (m_mode == 0) {
    for (QComboBox *list : {cboCls, cboDocType, cboGrp})
      orvelt::callno::restoreRememberedState(list);
  } else {
    // Only the maximum and the suffix of a row can change.
    for (QWidget *key : std::initializer_list<QWidget *>{cboCls, cboDocType, cboGrp, txtClass})
      key->setEnabled(false);
  }
  // Both branches may leave the inputs in a state that sent no change signal, so the button is set
  // explicitly here.
  refreshOk();
}

void frmClassEdit::showAdd(QWidget *parent) {
  g_intClassEditMode = 0;
  frmClassEdit editor(parent);
  editor.Form_Load();
  editor.exec();
}

void frmClassEdit::showChange(QWidget *parent, const QString &docTypeCode, const QString &clsId,
                              const QString &grpCode, const QString &clsNo,
                              const QString &maxSerial, const QString &postfix) {
  g_intClassEditMode = 1;
  frmClassEdit editor(parent);
  // Form_Load must come before the values are put in: it clears and refills the three lists, which
  // would drop an earlier choice.
  editor.Form_Load();
  editor.cboDocType->setCurrentIndex(intDocTypeIndex(docTypeCode));
  editor.cboCls->setCurrentIndex(intClsSchemeIndex(clsId));
  editor.cboGrp->setCurrentIndex(intClsGroupIndex(grpCode));
  editor.txtClass->setText(clsNo);
  editor.txtMax->setText(maxSerial);
  // Kept apart from txtMax, whose text the user edits and which is later trimmed and upper-cased;
  // the update needs the maximum exactly as it was listed.
  editor.m_strOldMaxNo = maxSerial;
  editor.txtPostfix->setText(postfix);
  editor.exec();
}

// Without a document type and a scheme there is no valid code to store a
// row under, so they are needed as much as the group.
bool frmClassEdit::blnIsInputComplete() const {
  return !txtClass->text().trimmed().isEmpty() && !txtMax->text().trimmed().isEmpty() &&
         cboGrp->currentIndex() >= 0 && cboDocType->currentIndex() >= 0 &&
         cboCls->currentIndex() >= 0;
}

void frmClassEdit::refreshOk() {
  cmdOK->setEnabled(blnIsInputComplete());
}

void frmClassEdit::cmdOK_Click() {
  if (!blnIsInputComplete()) return;
  // The boxes themselves are rewritten before anything is bound, so what is shown and what is
  // stored agree: " tp3 " becomes "TP3". After a failure the user sees the normalised text.
  for (QLineEdit *box : {txtClass, txtMax, txtPostfix})
    box->setText(box->text().toUpper().trimmed());
  DbStatement call = DbStatement::call(m_mode == 0 ? QStringLiteral("INSERT_max_class_serial")
                                                   : QStringLiteral("UPDATE01_max_class_serial"));
  // Parameters are bound by position, so the order of these calls is part of the contract with
  // both named statements.
  call.text(chosenCode(cboDocType, g_arrDocType))
      .text(chosenCode(cboCls, g_arrClsScheme))
      .text(txtClass->text())
      .text(QString());
  // Only the update takes the old maximum, directly before the new one. Changing 12 to 15 binds
  // "12" and then "15"; an insert binds just the new value.
  if (m_mode != 0) call.text(m_strOldMaxNo);
  call.text(txtMax->text()).text(txtPostfix->text()).text(chosenCode(cboGrp, g_arrClsGroup));
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return;
  }
  g_intDbRet = LIB_DB_Run(call);
  // A negative result means failure: the transaction is rolled back and the dialog stays open with
  // its input, so the user can correct it and try again.
  if (g_intDbRet < 0) {
    tx.rollback();
    LIB_ReportError();
    return;
  }
  if (tx.commit() < 0) {
    LIB_ReportError();
    return;
  }
  if (m_mode != 0) {
    accept();
    return;
  }
  // The suffix and the three lists keep their values for the next row. Clearing the class number
  // and the maximum also disables cmdOK through textChanged.
  txtClass->clear();
  txtMax->clear();
  txtClass->setFocus();
}

// QDialog's accept and reject both end here, as does closing the window, so the three lists are
// saved whichever way the dialog ends.
void frmClassEdit::done(int result) {
  for (QComboBox *list : {cboCls, cboDocType, cboGrp}) subSaveControlState(list);
  QDialog::done(result);
}
