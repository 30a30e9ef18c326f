#pragma once
// frmFlexPrtCustom, the output set-up of the grid report ("订单输出设置"):
// one row per report column with its content, title, output mark, sort
// and alignment; rows picked in column 0 and moved, MARC-subfield rows
// added, changed and removed; OK rebuilds the report grid from the input.
// Its grid grdSetup is also the in-memory form of a user template. It is
// made on first use, OK and Cancel only hide it, its close box unloads it,
// and the report unloads it with itself.

#include <QDialog>

#include "reports/core/setuptable.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::reports {

class frmFlexPrint;

// The set-up grid's hidden values live in each row's data: the input
// column ("RowData"), the width ("Width", column 0's cell data), the
// "NewField" marker (column 1's), and on row 0 the sequence flag and the
// page set-up text; the text-box column's rows keep their boxes' own texts.
bool blnIsNewFieldRow(const orvelt::ui::OGrid &grid, int row);
SetupTable setupTableOfGrid(const orvelt::ui::OGrid &grid);
void fillSetupGrid(orvelt::ui::OGrid &grid, const SetupTable &table);

class frmFlexPrtCustom : public QDialog {
  Q_OBJECT
 public:
  explicit frmFlexPrtCustom(frmFlexPrint *report);

  QGroupBox *Frame1;
  orvelt::ui::OGrid *grdSetup;
  QPushButton *cmdNewMarc, *cmdDel, *cmdUp, *cmdDown;
  QCheckBox *chkOrder;
  QPushButton *cmdOK, *cmdCancel;

  // Fills the set-up grid from the report grid's columns 1 to the last.
  void subReadGrid(orvelt::ui::OGrid &grid);
  // Rebuilds the report grid from a template loaded into the set-up grid.
  void subDrawGrid(orvelt::ui::OGrid &grid);

  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdUp_Click();
  void cmdDown_Click();
  void cmdDel_Click();
  void cmdNewMarc_Click();
  // The double-click on a set-up cell.
  void grdSetup_DblClick(int row, int col);
  // The row picked in column 0, 0 for none.
  int currentRow() const { return m_iCurRow; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void subApplyGrid(orvelt::ui::OGrid &grid);
  void pressed(bool left, int row, int col);
  void paintRow(int row, bool on);
  void swapRows(int a, int b);
  void showRow(int row);

  frmFlexPrint *m_report;
  int m_iCurRow = 0;
};

}  // namespace orvelt::reports
