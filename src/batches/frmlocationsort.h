#pragma once
// The locations each business uses, in their order, for every worker
// (location_sort): "业务订户/馆藏地顺序选项". The business is m_OperType,
// shown in the disabled list cboJob; OK needs right "1004". Nothing in the
// program opens it yet.

#include "batches/locationsortform.h"

class frmLocationSort : public orvelt::batches::LocationSortForm {
 public:
  explicit frmLocationSort(QWidget *parent = nullptr);

  void Form_Load() override;
  void cboJob_Click();

 protected:
  int intLoadLists(int b, orvelt::batches::OrderLists &lists) override;
  int intSave(const QStringList &codes) override;
  void subReloadAfterCancel() override;
};
