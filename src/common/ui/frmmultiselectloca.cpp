/*
 * Offers the locations as a tree of check boxes and hands back the checked ones as a code list and
 * a name list. LocaChooser loads the data and builds the tree; on each build it asks
 * setCheckedCodes for the codes to check, which come from strLocaList. That list thus carries the
 * choice from one build to the next: regrouping and OK both write the checks back to it first
 * through subCollectCheckedLoca.
 */
#include "common/ui/frmmultiselectloca.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"

frmMultiSelectLoca::frmMultiSelectLoca(QWidget *parent)
    : LocaChooser(QStringLiteral("frmMultiSelectLoca"), true, parent) {
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(selectPage(), 1);
  all->addWidget(buttons);
  resize(360, 440);
  connect(trvLoca, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem *item, int) { trvLoca_NodeCheck(item); });
}

frmMultiSelectLoca::~frmMultiSelectLoca() = default;

QSet<QString> frmMultiSelectLoca::setCheckedCodes() const {
  return orvelt::setLocaListCodes(strLocaList);
}

void frmMultiSelectLoca::optGroup_Click(int index) {
  // The checks go through the list, so the new tree has them too.
  subCollectCheckedLoca();
  subFillLocaTree(index + 2);
}

void frmMultiSelectLoca::trvLoca_NodeCheck(QTreeWidgetItem *item) {
  // A check set by code raises itemChanged again; m_checking stops that from cascading anew, and
  // m_filling ignores changes made during a build.
  if (m_filling || m_checking || !item) return;
  // Children and grandchildren take the node's check; parents stay.
  m_checking = true;
  const Qt::CheckState state = item->checkState(0);
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem *child = item->child(i);
    child->setCheckState(0, state);
    for (int j = 0; j < child->childCount(); ++j) child->child(j)->setCheckState(0, state);
  }
  m_checking = false;
}

void frmMultiSelectLoca::subCollectCheckedLoca() {
  // Before the first build there are no nodes to read, and collecting would replace the opener's
  // list.
  if (!m_blnTreeReady) return;
  QHash<QString, bool> checks;
  const typSelectResult &loca = data().arrLoca;
  for (int r = 0; r < loca.lngRecordCount; ++r) {
    const QString code = loca.text(0, r);
    if (QTreeWidgetItem *n = node(QStringLiteral("L") + code))
      checks.insert(code, n->checkState(0) == Qt::Checked);
  }
  const orvelt::LocaChoice choice = orvelt::collectCheckedLoca(loca, checks);
  strLocaList = choice.strLocaList;
  strLocaListName = choice.strLocaListName;
}

void frmMultiSelectLoca::cmdOK_Click() {
  subCollectCheckedLoca();
  if (strLocaList.isEmpty()) {
    intShowMsg(QString::fromUtf8("E请选择馆藏地"));
    return;
  }
  g_strSelLoca = strLocaList;
  g_strSelLocaName = strLocaListName;
  g_blnDlgOK = true;
  accept();
}

void frmMultiSelectLoca::subWriteCancel() {
  g_strSelLoca = strOriLocaList;
}
