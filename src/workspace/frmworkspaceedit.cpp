/*
 * Builds the properties dialog and saves either the changed remark and share flag of an existing
 * work space or a new one. The opener sets m_strCataNo and iMode, calls Form_Load and then runs
 * the dialog. The mode is read again at the save, so it must not change in between. The write runs
 * in one DbTransaction, and g_blnDlgOK turns true after its commit.
 */
#include "workspace/frmworkspaceedit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"
#include "workspace/core/workspacestore.h"

namespace ws = orvelt::workspace;

frmWorkSpaceEdit::frmWorkSpaceEdit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmWorkSpaceEdit"));
  setWindowTitle(u8("工作区"));
  lblBatch = new QLabel(u8("工 作 区"));
  lblRemark = new QLabel(u8("说    明"));
  txtbatch = new QLineEdit;
  txtbatch->setObjectName(QStringLiteral("txtbatch"));
  txtbatch->setMaxLength(ws::kWorkSpaceNameMax);
  txtRemark = new QLineEdit;
  txtRemark->setObjectName(QStringLiteral("txtRemark"));
  txtRemark->setMaxLength(ws::kWorkSpaceRemarkMax);
  lblBatch->setBuddy(txtbatch);
  lblRemark->setBuddy(txtRemark);
  chkShare = new QCheckBox(u8("共享"));
  chkShare->setObjectName(QStringLiteral("chkShare"));
  chkShare->setChecked(true);
  cmdOk = new QPushButton(u8("确认"));
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  cmdOk->setDefault(true);
  cmdCancel = new QPushButton(u8("取消"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);

  auto *grid = new QGridLayout;
  grid->addWidget(lblBatch, 0, 0);
  grid->addWidget(txtbatch, 0, 1);
  grid->addWidget(lblRemark, 1, 0);
  grid->addWidget(txtRemark, 1, 1);
  grid->addWidget(chkShare, 2, 1);
  grid->setColumnStretch(1, 1);
  auto *buttons = orvelt::ui::okCancelRow(cmdOk, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addWidget(buttons);
  setFixedSize(420, 160);
  connect(cmdOk, &QPushButton::clicked, this, &frmWorkSpaceEdit::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmWorkSpaceEdit::cmdCancel_Click);
}

// The mode is compared as a number: " 1 " and "1.0" also mean an existing work space, while empty
// or non-numeric text converts to 0 and means a new one.
bool frmWorkSpaceEdit::blnExisting() const {
  return iMode.trimmed().toDouble() == 1;
}

// Clears g_blnDlgOK first, so a dialog left without a save reads as false. A new work space keeps
// the constructor's state: empty boxes and the share box ticked.
void frmWorkSpaceEdit::Form_Load() {
  g_blnDlgOK = false;
  subCenterForm(this, false);
  if (!blnExisting()) return;
  txtbatch->setReadOnly(true);
  ws::WorkSpaceRow row;
  bool found = false;
  if (ws::intLoadWorkSpace(m_strCataNo, row, &found) != 0) LIB_ReportError();
  txtbatch->setText(row.cata_no);
  txtRemark->setText(row.remark);
  chkShare->setChecked(row.share_flag.trimmed().toInt() == 1);
  // Only the owner saves; anybody else sees the values and can only cancel.
  // A work space gone meanwhile has no owner.
  if (!found || row.resp_wkr != varGetSysValue(4).toString()) {
    chkShare->setEnabled(false);
    txtRemark->setReadOnly(true);
    txtRemark->setEnabled(false);
    cmdOk->setEnabled(false);
  }
}

void frmWorkSpaceEdit::cmdOK_Click() {
  if (!cmdOk->isEnabled()) return;
  const bool shared = chkShare->isChecked();
  // Only a new name is checked, since the box is read-only for an existing work space. A fault
  // leaves the dialog open for another try.
  if (!blnExisting()) {
    const QString fault = ws::strWorkSpaceNameFault(txtbatch->text().trimmed());
    if (!fault.isEmpty()) {
      intShowMsg(fault);
      return;
    }
  }
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return;
  }
  const int rc = blnExisting()
                     ? ws::intChangeWorkSpace(m_strCataNo, txtRemark->text(), shared)
                     : ws::intCreateWorkSpace(txtbatch->text(), txtRemark->text(), shared);
  // The commit is tried only when the write returned 0. If either fails, the transaction is rolled
  // back and the dialog stays open with what was typed.
  if (rc != 0 || tx.commit() != 0) {
    tx.rollback();
    LIB_ReportError();
    return;
  }
  g_blnDlgOK = true;
  QDialog::accept();
}

void frmWorkSpaceEdit::cmdCancel_Click() {
  // The qualified call matters: a plain reject() would enter the override below, which calls this
  // method again without end.
  QDialog::reject();
}

void frmWorkSpaceEdit::reject() {
  cmdCancel_Click();
}
