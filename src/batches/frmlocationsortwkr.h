#pragma once
// Which of the business's locations the logged-in worker uses, in the
// worker's order (location_sort_wkr): "业务馆藏地选择", opened for
// cataloguing (business 1) by the main menu. The used list takes several
// entries at once, moves them first, up, down or last, and sorts by code or
// by name. A save changes the location lists of other windows at once.

#include "batches/locationsortform.h"

class frmLocationSortWkr : public orvelt::batches::LocationSortForm {
 public:
  explicit frmLocationSortWkr(QWidget *parent = nullptr);

  void Form_Load() override;
  void cmdFirst_Click();
  void cmdEnd_Click();
  void cmdSortCode_Click();
  void cmdSortName_Click();

 protected:
  int intLoadLists(int b, orvelt::batches::OrderLists &lists) override;
  int intSave(const QStringList &codes) override;
  void subReloadAfterCancel() override;

 private:
  void subSort(QPushButton *button, orvelt::batches::SortKey key);
  void subShowSortButton(QPushButton *button, orvelt::batches::SortKey key, bool nextAscending);
};
