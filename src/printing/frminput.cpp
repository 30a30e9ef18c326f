/*
 * Asks for a range and appends the copies or records found in it to one print queue.
 * chkDate_Click() decides which inputs are visible and which sort orders are on offer, from the
 * date box and from intIndex, where 0 means labels. cmdOK_Click() gathers the inputs into a
 * QueueFillRequest, has the range normalised and the entries read, and touches the queue only
 * after the reading has succeeded.
 */
#include "printing/frminput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/u8.h"
#include "printing/core/printqueue.h"

namespace orvelt::printing {

frmInput::frmInput(int index, QWidget *parent) : QDialog(parent), intIndex(index) {
  setObjectName(QStringLiteral("frmInput"));
  setWindowTitle(u8("输入框"));
  auto *g = new QGridLayout(this);
  optPropNo = new QRadioButton(u8("财产号"), this);
  optPropNo->setObjectName(QStringLiteral("optPropNo"));
  optBarcode = new QRadioButton(u8("条码号"), this);
  optBarcode->setObjectName(QStringLiteral("optBarcode"));
  optPropNo->setChecked(true);
  chkDate = new QCheckBox(u8("入藏日期"), this);
  chkDate->setObjectName(QStringLiteral("chkDate"));
  lblInput = new QLabel(this);
  lblInput->setObjectName(QStringLiteral("lblInput"));
  // The text box and the date picker of each end share a grid cell, which works because
  // chkDate_Click() shows only one of the two kinds.
  for (int i = 0; i < 2; ++i) {
    txtSizeInput[i] = new QLineEdit(this);
    txtSizeInput[i]->setObjectName(QStringLiteral("txtSizeInput%1").arg(i));
    DTPicker1[i] = new QDateEdit(QDate::currentDate(), this);
    DTPicker1[i]->setObjectName(QStringLiteral("DTPicker1%1").arg(i));
    DTPicker1[i]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPicker1[i]->setCalendarPopup(true);
  }
  cmbWorker = new QComboBox(this);
  cmbWorker->setObjectName(QStringLiteral("cmbWorker"));
  cboOrder = new QComboBox(this);
  cboOrder->setObjectName(QStringLiteral("cboOrder"));
  g->addWidget(optPropNo, 0, 0);
  g->addWidget(optBarcode, 0, 1);
  g->addWidget(chkDate, 0, 2);
  g->addWidget(lblInput, 1, 0, 1, 3);
  g->addWidget(txtSizeInput[0], 2, 0);
  g->addWidget(DTPicker1[0], 2, 0);
  g->addWidget(new QLabel(u8("至"), this), 2, 1, Qt::AlignCenter);
  g->addWidget(txtSizeInput[1], 2, 2);
  g->addWidget(DTPicker1[1], 2, 2);
  g->addWidget(new QLabel(u8("工号"), this), 3, 0);
  g->addWidget(cmbWorker, 3, 1, 1, 2);
  g->addWidget(new QLabel(u8("排序方式"), this), 4, 0);
  g->addWidget(cboOrder, 4, 1, 1, 2);
  auto *buttons = new QDialogButtonBox(this);
  QPushButton *ok = buttons->addButton(u8("确定(O)"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  QPushButton *cancel = buttons->addButton(u8("取消(&C)"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cmdCancel"));
  g->addWidget(buttons, 5, 0, 1, 3);
  connect(ok, &QPushButton::clicked, this, &frmInput::cmdOK_Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(chkDate, &QCheckBox::clicked, this, &frmInput::chkDate_Click);
  // Picking the kind of number also picks the matching order: entry 0 sorts by accession number,
  // entry 1 by barcode. Both entries exist only for labels, the one case in which these buttons
  // are shown.
  connect(optPropNo, &QRadioButton::clicked, this, [this] { cboOrder->setCurrentIndex(0); });
  connect(optBarcode, &QRadioButton::clicked, this, [this] { cboOrder->setCurrentIndex(1); });

  // Runs before the worker query, so that the range and order controls are set up even when the
  // query fails and the constructor returns early. The worker box is then empty, which
  // cmdOK_Click() treats like no choice of worker.
  chkDate_Click();
  typSelectResult workers;
  g_intDbRet =
      LIB_DB_Select(DbStatement::sql(u"SELECT wkr_no FROM lib_worker ORDER BY wkr_no"), workers);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  // The entry for everyone comes first, so real worker numbers start at index 1.
  cmbWorker->addItem(u8("全部"));
  for (int k = 0; k < workers.lngRecordCount; ++k) cmbWorker->addItem(workers.text(0, k));
  cmbWorker->setCurrentIndex(0);
}

// Refills the order list as well, so each click on the date box sets the order back to the first
// entry. Labels offer three orders, other queues only the call number.
void frmInput::chkDate_Click() {
  const bool dates = chkDate->isChecked();
  const bool labels = intIndex == 0;
  for (int i = 0; i < 2; ++i) {
    DTPicker1[i]->setVisible(dates);
    txtSizeInput[i]->setVisible(!dates);
  }
  optPropNo->setVisible(!dates && labels);
  optBarcode->setVisible(!dates && labels);
  if (dates) {
    lblInput->setText(u8("请输入入藏日期："));
    lblInput->setVisible(true);
  } else if (labels) {
    // No caption is needed here, as the two radio buttons already say what kind of number is asked
    // for.
    lblInput->setVisible(false);
  } else {
    lblInput->setText(u8("请输入MARC记录号："));
    lblInput->setVisible(true);
  }
  cboOrder->clear();
  if (labels)
    cboOrder->addItems({u8("财产号"), u8("条码号"), u8("索书号")});
  else
    cboOrder->addItem(u8("索书号"));
  cboOrder->setCurrentIndex(0);
}

void frmInput::cmdOK_Click() {
  QueueFillRequest r;
  r.intIndex = intIndex;
  r.blnDates = chkDate->isChecked();
  r.datFrom = DTPicker1[0]->date();
  r.datTo = DTPicker1[1]->date();
  r.blnBarcode = intIndex == 0 && optBarcode->isChecked();
  r.strFrom = txtSizeInput[0]->text();
  r.strTo = txtSizeInput[1]->text();
  // Index 0 is everyone and -1 an empty box; in both cases strWorker stays empty.
  if (cmbWorker->currentIndex() > 0) r.strWorker = cmbWorker->currentText();
  r.strOrder = cboOrder->currentText();
  subNormaliseFillRange(r);
  // Shows the range as it was normalised, so the user sees what was searched for if the dialog
  // stays open.
  if (!r.blnDates) {
    txtSizeInput[0]->setText(r.strFrom);
    txtSizeInput[1]->setText(r.strTo);
  }
  // Collected apart from the queue, so a failed read adds nothing to it.
  QVector<typQueueEntry> entries;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int rc = intQueueFillEntries(r, &entries);
  // Restored before the result is tested; otherwise the early return would leave the wait cursor
  // on.
  QApplication::restoreOverrideCursor();
  // The dialog stays open with its inputs for another try.
  if (rc != 0) return;
  PrintQueues &q = printQueues();
  for (const typQueueEntry &e : entries) q.append(intIndex, e);
  // The mask keeps the subscript at 0 or 1: queue 0 marks flag 0 and queue 1 marks flag 1.
  g_blnQueueDirty[size_t(intIndex & 1)] = true;
  q.ButtonEnable(intIndex);
  accept();
}

void showQueueFill(int index, QWidget *parent) {
  frmInput d(index, parent);
  d.exec();
}

}  // namespace orvelt::printing
