#pragma once
// What the two location-order windows share (frmlocationsort.h for every
// worker, frmlocationsortwkr.h for the logged-in worker): the used list
// lstUse in its order beside the list lstUnuse of locations not used,
// buttons that move entries between and within them, and OK (save),
// Cancel (discard and reload) and Exit. The lists and their moves are the
// plain functions of batches/core/locationorder.h; the widgets show them.

#include <QString>
#include <QWidget>

#include <array>

#include "batches/core/locationorder.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace orvelt::batches {

class LocationSortForm : public QWidget {
 public:
  // The business whose order is edited; set before the window loads.
  short m_OperType = 1;

  std::array<QLabel *, 3> lblTitle{};
  QComboBox *cboJob = nullptr;  // the all-workers window only
  QListWidget *lstUse, *lstUnuse;
  QPushButton *cmdAdd, *cmdDel, *cmdUp, *cmdDown;
  QPushButton *cmdFirst = nullptr, *cmdEnd = nullptr;  // the worker's window only
  QPushButton *cmdSortCode = nullptr, *cmdSortName = nullptr;
  QPushButton *cmdOK, *cmdCancel, *cmdExit;

  // The lists as they stand (entries, selection, current entry).
  OrderList usedList() const;
  OrderList unusedList() const;

  virtual void Form_Load() = 0;
  void lstUse_Click();
  void lstUnuse_Click();
  void cmdAdd_Click();
  void cmdDel_Click();
  void cmdUp_Click();
  void cmdDown_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdExit_Click();

 protected:
  LocationSortForm(const QString &name, bool perWorker, QWidget *parent);

  // Fills both lists for business b and leaves the window clean.
  void subLoadLocationLists(int b);
  void showUsed(const OrderList &list);
  void showUnused(const OrderList &list);
  // The buttons a click in the used list gives, and OK and Cancel after
  // an edit.
  void subUsedButtons();
  void subEdited();
  virtual int intLoadLists(int b, OrderLists &lists) = 0;
  virtual int intSave(const QStringList &codes) = 0;
  virtual void subReloadAfterCancel() = 0;

  bool m_perWorker;
  bool m_showing = false;
};

}  // namespace orvelt::batches
