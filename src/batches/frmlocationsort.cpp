/*
 * Fits the shared location order form to the order kept per business rather than per worker:
 * opening shows the business in cboJob, and loading and saving hand m_OperType to the functions
 * that take no worker into account.
 */
#include "batches/frmlocationsort.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "common/ui/formhelpers.h"

using namespace orvelt::batches;

frmLocationSort::frmLocationSort(QWidget *parent)
    : LocationSortForm(QStringLiteral("frmLocationSort"), false, parent) {
  setWindowTitle(QString::fromUtf8("业务订户/馆藏地顺序选项"));
  connect(cboJob, &QComboBox::currentIndexChanged, this, [this] { cboJob_Click(); });
}

void frmLocationSort::Form_Load() {
  subCenterForm(this);
  {
    // Filling the list changes its index, which would run cboJob_Click and overwrite m_OperType
    // before it has been shown.
    const QSignalBlocker quiet(cboJob);
    cboJob->clear();
    cboJob->addItems(businessTexts());
    // A business outside the list, 5 for example, shows as no choice.
    cboJob->setCurrentIndex(m_OperType >= 0 && m_OperType < cboJob->count() ? m_OperType : -1);
  }
  for (QWidget *w : {static_cast<QWidget *>(cmdOK), static_cast<QWidget *>(cmdCancel),
                     static_cast<QWidget *>(cmdAdd), static_cast<QWidget *>(cmdDel),
                     static_cast<QWidget *>(cmdUp), static_cast<QWidget *>(cmdDown),
                     static_cast<QWidget *>(cboJob)})
    w->setEnabled(false);
  subLoadLocationLists(m_OperType);
}

void frmLocationSort::cboJob_Click() {
  m_OperType = short(cboJob->currentIndex());
  subLoadLocationLists(m_OperType);
}

int frmLocationSort::intLoadLists(int b, OrderLists &lists) {
  return intLoadLocationSort(b, lists);
}

int frmLocationSort::intSave(const QStringList &codes) {
  return intSaveLocationSort(m_OperType, codes);
}

void frmLocationSort::subReloadAfterCancel() {
  m_OperType = short(cboJob->currentIndex());
  subLoadLocationLists(m_OperType);
}
