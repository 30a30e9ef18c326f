#pragma once
// What the operation-log search and statistics windows share: the two date
// pickers, the business, operation-type, worker and computer lists with
// their fill routines, the tool bar of three keyed buttons, the choice read
// from the lists, and the printing of a result grid through the grid report.

#include <QComboBox>
#include <QDateEdit>
#include <QToolBar>
#include <QWidget>

#include <array>

#include "statistics/logquery.h"

class QAction;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::statistics {

class LogWindow : public QWidget {
  Q_OBJECT
 public:
  // The window's owner is the main window (null stands alone).
  LogWindow(QWidget *owner, const QString &caption, const QString &name);

  // Set by the opener before the first show: "" every worker, "1" the
  // logged-in worker in the acquisition area.
  QString m_strLogHead;

  std::array<QDateEdit *, 2> DTPicker1{};
  QComboBox *cboWkr, *cboCpt, *cboType, *cboTypeDetail;
  QToolBar *Toolbar1;

  // The lists filled as the head says (the window's load).
  void subFillBusinessList();
  void subFillWorkerList();
  void subFillComputerList();
  void subFillAllLogTypes();
  void subFillLogTypes(const QString &digit);
  void cboType_Click();
  virtual void cboTypeDetail_Click() {}
  // The button of the key: "go", "print" or "exit".
  void Toolbar1_ButtonClick(const QString &key);
  QAction *toolButton(const QString &key) const;

  LogChoice choice() const;
  // The period text of the report: the pickers' dates joined by "到".
  QString strPeriod() const;

 protected:
  virtual void go() = 0;
  virtual void print() = 0;
  // The grid's rows 0 to last, columns 1 to cols, into the report input,
  // then the report with this window's texts, every cell centred, modal.
  void subPrintGrid(orvelt::ui::OGrid *grid, int cols);
  static QString dateText(const QDateEdit *picker);
  // Whether the worker's names in the list are trimmed.
  bool m_blnTrimWorkerNames = true;
  QString m_strCaption;
};

}  // namespace orvelt::statistics
