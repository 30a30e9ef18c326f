/*
 * Creates a work space from a name, a remark, a share flag and a typed piece of SQL. subCheckOK
 * runs on changes of the name and the statement and governs the OK button. cmdOK_Click collects
 * the values into a WorkSpaceCreation and hands it to createWorkSpace with a progress object, then
 * turns the outcome into a message. g_blnDlgOK is cleared on loading and on Cancel and set after a
 * creation.
 */
#include "workspace/frmworkspacesql.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"
#include "workspace/core/workspacecreate.h"
#include "workspace/core/workspacestore.h"
#include "workspace/typedstatementprogress.h"

namespace ws = orvelt::workspace;

frmWorkSpaceSQL::frmWorkSpaceSQL(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmWorkSpaceSQL"));
  setWindowTitle(u8("SQL语句新建工作区"));
  auto *lblBatch = new QLabel(u8("工作区"));
  auto *lblRemark = new QLabel(u8("说  明"));
  txtBatch = new QLineEdit;
  txtBatch->setObjectName(QStringLiteral("txtBatch"));
  txtBatch->setMaxLength(ws::kWorkSpaceNameMax);
  txtRemark = new QLineEdit;
  txtRemark->setObjectName(QStringLiteral("txtRemark"));
  txtRemark->setMaxLength(ws::kWorkSpaceRemarkMax);
  lblBatch->setBuddy(txtBatch);
  lblRemark->setBuddy(txtRemark);
  chkShare = new QCheckBox(u8("共享"));
  chkShare->setObjectName(QStringLiteral("chkShare"));
  chkShare->setChecked(true);
  auto *lblSQL = new QLabel(QStringLiteral("SQL:"));
  // The head and tail are there to be read: cmdOK_Click passes on the text of txtSQL alone, so
  // changing these labels does not change what is run.
  lblHead = new QLabel(QStringLiteral("INSERT INTO workspace_detl(cata_no,marc_rec_no) \n") +
                       u8("(SELECT DISTINCT '目录', marc_rec_no FROM"));
  lblHead->setObjectName(QStringLiteral("lblHead"));
  lblTail = new QLabel(QStringLiteral(");"));
  lblTail->setObjectName(QStringLiteral("lblTail"));
  txtSQL = new QPlainTextEdit;
  txtSQL->setObjectName(QStringLiteral("txtSQL"));
  txtSQL->setTabChangesFocus(true);
  txtSQL->setMinimumSize(460, 110);
  lblSQL->setBuddy(txtSQL);
  cmdOK = new QPushButton(u8("确认"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(u8("取消"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);

  auto *grid = new QGridLayout;
  grid->addWidget(lblBatch, 0, 0);
  grid->addWidget(txtBatch, 0, 1);
  grid->addWidget(chkShare, 0, 2);
  grid->addWidget(lblRemark, 1, 0);
  grid->addWidget(txtRemark, 1, 1, 1, 2);
  grid->addWidget(lblSQL, 2, 0, Qt::AlignTop);
  grid->addWidget(lblHead, 2, 1, 1, 2);
  grid->addWidget(txtSQL, 3, 1, 1, 2);
  grid->addWidget(lblTail, 4, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addWidget(buttons);
  // The layout fixes the dialog at its size hint, so the user cannot resize it; the statement
  // box's minimum size therefore decides much of the width.
  all->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdOK, &QPushButton::clicked, this, &frmWorkSpaceSQL::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmWorkSpaceSQL::cmdCancel_Click);
  connect(txtBatch, &QLineEdit::textChanged, this, &frmWorkSpaceSQL::subCheckOK);
  connect(txtSQL, &QPlainTextEdit::textChanged, this, &frmWorkSpaceSQL::subCheckOK);
}

void frmWorkSpaceSQL::Form_Load() {
  g_blnDlgOK = false;
  // Nothing has been typed when the dialog loads, so textChanged has not yet run subCheckOK and
  // the button must be disabled here.
  cmdOK->setEnabled(false);
  adjustSize();
  subCenterForm(this, false);
}

void frmWorkSpaceSQL::subCheckOK() {
  // Blanks and line breaks alone count as empty in both boxes: a name of two spaces keeps OK
  // disabled whatever the statement says.
  cmdOK->setEnabled(!txtSQL->toPlainText().trimmed().isEmpty() &&
                    !txtBatch->text().trimmed().isEmpty());
}

void frmWorkSpaceSQL::cmdOK_Click() {
  if (!cmdOK->isEnabled()) return;
  // The trimmed texts are written back, so the boxes show what is stored if the dialog stays open
  // after a refusal.
  txtBatch->setText(txtBatch->text().trimmed());
  txtRemark->setText(txtRemark->text().trimmed());
  if (txtBatch->text().isEmpty()) return;
  ws::WorkSpaceCreation c;
  c.name = txtBatch->text();
  c.remark = txtRemark->text();
  c.shared = chkShare->isChecked();
  c.fill = ws::WorkSpaceCreation::Fill::Free;
  // toPlainText separates lines with a bare LF. Each becomes CR LF, so "a", LF, "b" grows from
  // three characters to four.
  c.statement = txtSQL->toPlainText().replace(u'\n', QLatin1String("\r\n"));
  c.writeLog = false;
  TypedStatementProgress progress(this);
  // The progress object lives on the stack and outlasts this call, which may use it throughout the
  // query.
  const ws::WorkSpaceCreated r = ws::createWorkSpace(c, &progress);
  // Only Created closes the dialog. A refusal shows its own text and a failure the error report,
  // and both leave the statement in place for correction.
  switch (r.outcome) {
    case ws::WorkSpaceCreated::Outcome::Created:
      g_blnDlgOK = true;
      intShowMsg(QStringLiteral("I创建成功"));
      QDialog::accept();
      return;
    case ws::WorkSpaceCreated::Outcome::Refused:
      intShowMsg(r.refusal);
      return;
    case ws::WorkSpaceCreated::Outcome::Failed:
      LIB_ReportError();
      return;
  }
}

void frmWorkSpaceSQL::cmdCancel_Click() {
  g_blnDlgOK = false;
  // Calls the base class directly, because the override of reject() leads back to this method.
  QDialog::reject();
}

void frmWorkSpaceSQL::reject() {
  cmdCancel_Click();
}
