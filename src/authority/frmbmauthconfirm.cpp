/*
 * Shows candidate links with tick boxes and hands the ticked ones to intWriteAuthLinks for the
 * record in m_strMarcNo. addLink fills the list and m_links side by side, so item i stands for
 * link i. The record number must be set before OK is pressed.
 */
#include "authority/frmbmauthconfirm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/ui/okcancelrow.h"

using namespace orvelt::authority;

frmBMAuthConfirm::frmBMAuthConfirm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBMAuthConfirm"));
  setWindowTitle(QString::fromUtf8("确认进行规范联结"));
  lstAuthList = new QListWidget;
  lstAuthList->setObjectName(QStringLiteral("lstAuthList"));
  cmdOK = new QPushButton(QString::fromUtf8("确定(&O)"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QString::fromUtf8("取消(&C)"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(lstAuthList, 1);
  all->addWidget(buttons);
  resize(420, 300);
  connect(cmdOK, &QPushButton::clicked, this, &frmBMAuthConfirm::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmBMAuthConfirm::addLink(const typAuthLinkRef &link, const QString &text) {
  m_links << link;
  auto *item = new QListWidgetItem(text, lstAuthList);
  // Qt draws the box only once a check state is set, so the flag alone is not enough.
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
}

void frmBMAuthConfirm::cmdOK_Click() {
  QVector<typAuthLinkRef> ticked;
  // Links are found by position, so sorting the list or adding items without addLink would pair
  // texts with the wrong links.
  for (int i = 0; i < lstAuthList->count() && i < m_links.size(); ++i)
    if (lstAuthList->item(i)->checkState() == Qt::Checked) ticked << m_links[i];
  // With nothing ticked the call is still made, with an empty list.
  if (intWriteAuthLinks(m_strMarcNo, ticked) == 0) accept();
}
