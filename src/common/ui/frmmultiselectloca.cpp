#include "common/ui/frmmultiselectloca.h"

#include "common/locationlist.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/ui/formhelpers.h"
#include "common/windowglobals.h"
#include "common/windowregistry.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

frmMultiSelectLoca::frmMultiSelectLoca(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMultiSelectLoca"));
  orvelt::WindowRegistry::add(this);
  setWindowTitle(QStringLiteral("选择馆藏地"));
  lstLocation = new QListWidget(this);
  lstLocation->setObjectName(QStringLiteral("lstLocation"));
  cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto *v = new QVBoxLayout(this);
  v->addWidget(lstLocation);
  v->addLayout(buttons);
  resize(320, 360);
  connect(cmdOK, &QPushButton::clicked, this, &frmMultiSelectLoca::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmMultiSelectLoca::cmdCancel_Click);
}

frmMultiSelectLoca::~frmMultiSelectLoca() {
  orvelt::WindowRegistry::remove(this);
}

void frmMultiSelectLoca::showEvent(QShowEvent *event) {
  if (!m_loaded) Form_Load();
  QDialog::showEvent(event);
}

void frmMultiSelectLoca::Form_Load() {
  m_loaded = true;
  g_blnDlgOK = false;
  subCenterForm(this);
  const QStringList chosen = orvelt::arrParseLocaList(strLocaList);
  const QSet<QString> ticked(chosen.begin(), chosen.end());
  lstLocation->clear();
  for (int r = 0; r < g_arrUserLocation.lngRecordCount; ++r) {
    const QString code = g_arrUserLocation.text(0, r);
    auto *item = new QListWidgetItem(g_arrUserLocation.text(1, r), lstLocation);
    item->setData(Qt::UserRole, code);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked.contains(code) ? Qt::Checked : Qt::Unchecked);
  }
}

void frmMultiSelectLoca::cmdOK_Click() {
  QStringList codes, names;
  for (int i = 0; i < lstLocation->count(); ++i) {
    const QListWidgetItem *item = lstLocation->item(i);
    if (item->checkState() != Qt::Checked) continue;
    codes << item->data(Qt::UserRole).toString();
    names << item->text();
  }
  if (codes.isEmpty()) {
    intShowMsg(QStringLiteral("E请选择馆藏地"));
    return;
  }
  g_strSelLoca = orvelt::strFormatLocaList(codes);
  g_strSelLocaName = names.join(u',');
  g_blnDlgOK = true;
  accept();
}

void frmMultiSelectLoca::cmdCancel_Click() {
  reject();
}

void frmMultiSelectLoca::reject() {
  g_blnDlgOK = false;
  g_strSelLoca = strLocaList;
  QDialog::reject();
}
