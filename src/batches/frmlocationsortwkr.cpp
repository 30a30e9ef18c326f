/*
 * Adds to the shared location order form what the worker's own order needs: moves to either end,
 * two sort buttons, and loads and saves for the logged-in worker. A move or sort here takes the
 * used list from the form, changes that copy, shows it again, then refreshes the buttons and calls
 * subEdited; the database is written when intSave runs. The sort direction lives in each button's
 * Tag property, which subSort reads and subShowSortButton writes.
 */
#include "batches/frmlocationsortwkr.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/ui/formhelpers.h"

using namespace orvelt::batches;

frmLocationSortWkr::frmLocationSortWkr(QWidget *parent)
    : LocationSortForm(QStringLiteral("frmLocationSortWkr"), true, parent) {
  setWindowTitle(QString::fromUtf8("业务馆藏地选择"));
  cmdSortCode = new QPushButton(this);
  cmdSortCode->setObjectName(QStringLiteral("cmdSortCode"));
  cmdSortName = new QPushButton(this);
  cmdSortName->setObjectName(QStringLiteral("cmdSortName"));
  // Both buttons start with Tag "0", so the first click on either sorts ascending.
  subShowSortButton(cmdSortCode, SortKey::Code, true);
  subShowSortButton(cmdSortName, SortKey::Name, true);
  // Under the lists, before OK.
  auto *sorts = new QHBoxLayout;
  sorts->addWidget(cmdSortCode);
  sorts->addWidget(cmdSortName);
  sorts->addStretch();
  if (auto *all = qobject_cast<QVBoxLayout *>(layout())) all->insertLayout(2, sorts);
  for (QPushButton *b : {cmdSortCode, cmdSortName}) b->setAutoDefault(false);
  connect(cmdFirst, &QPushButton::clicked, this, &frmLocationSortWkr::cmdFirst_Click);
  connect(cmdEnd, &QPushButton::clicked, this, &frmLocationSortWkr::cmdEnd_Click);
  connect(cmdSortCode, &QPushButton::clicked, this, &frmLocationSortWkr::cmdSortCode_Click);
  connect(cmdSortName, &QPushButton::clicked, this, &frmLocationSortWkr::cmdSortName_Click);
}

void frmLocationSortWkr::Form_Load() {
  subCenterForm(this);
  subLoadLocationLists(m_OperType);
}

void frmLocationSortWkr::cmdFirst_Click() {
  OrderList used = usedList();
  // An entry already first, or no current entry, ends it here, before subEdited is called.
  if (!blnMoveFirst(used)) return;
  showUsed(used);
  subUsedButtons();
  subEdited();
}

void frmLocationSortWkr::cmdEnd_Click() {
  OrderList used = usedList();
  if (!blnMoveLast(used)) return;
  showUsed(used);
  subUsedButtons();
  subEdited();
}

void frmLocationSortWkr::cmdSortCode_Click() {
  subSort(cmdSortCode, SortKey::Code);
}

void frmLocationSortWkr::cmdSortName_Click() {
  subSort(cmdSortName, SortKey::Name);
}

void frmLocationSortWkr::subSort(QPushButton *button, SortKey key) {
  // Tag "1" asks for descending; anything else sorts ascending. Each button keeps its own Tag, so
  // sorting by name does not change what the next click on the code button does.
  const bool ascending = button->property("Tag").toString() != QLatin1String("1");
  OrderList used = usedList();
  subSortEntries(used, key, ascending);
  // The button now offers the opposite way: after an ascending sort its Tag is "1".
  subShowSortButton(button, key, !ascending);
  showUsed(used);
  subUsedButtons();
  subEdited();
}

void frmLocationSortWkr::subShowSortButton(QPushButton *button, SortKey key, bool nextAscending) {
  const SortButtonFace face = sortButtonFace(key, nextAscending);
  button->setProperty("Tag", face.tag);
  // The picture's key from ilSort, and a picture of the way it sorts.
  button->setProperty("picture", face.picture);
  button->setIcon(QApplication::style()->standardIcon(nextAscending ? QStyle::SP_ArrowUp
                                                                    : QStyle::SP_ArrowDown));
  button->setText(QString::fromUtf8(key == SortKey::Code ? "代码" : "名称"));
  button->setToolTip(face.toolTip);
}

int frmLocationSortWkr::intLoadLists(int b, OrderLists &lists) {
  return intLoadLocationSortWkr(b, lists);
}

int frmLocationSortWkr::intSave(const QStringList &codes) {
  return intSaveLocationSortWkr(m_OperType, codes);
}

void frmLocationSortWkr::subReloadAfterCancel() {
  subLoadLocationLists(m_OperType);
}
