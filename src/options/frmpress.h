#pragma once
// The publisher list: every row of the publisher table, found by the
// beginning of its code or name, deleted, or opened in the edit dialog to
// add or change one. A child window of the main window, one at a time.

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "common/dbresult.h"
#include "platform/ui/ogrid.h"

class frmPressEdit;

class frmPress : public QWidget {
  Q_OBJECT
 public:
  explicit frmPress(QWidget *parent = nullptr);
  ~frmPress() override;

  QGroupBox *fraSearch;
  QComboBox *cmbSearch;
  QLineEdit *txtInputCode;
  QPushButton *cmdSearch;
  orvelt::ui::OGrid *spdPress;
  QPushButton *cmdPrint, *cmdNew, *cmdDelete, *cmdEdit, *cmdExit;

  // The rows of the last load; list row n shows record n - 1.
  const typSelectTexts &pressRows() const { return m_varPress; }
  int currentRow() const { return m_intCurRow; }
  bool searchFlag() const { return m_blnSearchFlag; }

  // Loads the list; false when the load failed (reported, the window
  // closing).
  bool Form_Load();
  void cmdSearch_Click();
  void cmdNew_Click();
  void cmdDelete_Click();
  void cmdEdit_Click();
  void cmdExit_Click();
  void spdPress_Click(int row, int col);
  void spdPress_HeaderClick(int col);

  // The edit dialog as the opener sets it up, before it is shown (tests
  // answer it through this).
  static void setEditDialogHook(std::function<void(frmPressEdit &)> hook);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  bool subLoadList();
  void subShowRows();
  void subMakeCurrent(int row);
  void subRefreshButtons();
  void subShowEditDialog(int mode);

  typSelectTexts m_varPress;
  int m_intCurRow = 0;
  bool m_blnSearchFlag = false;
  // Set while the window itself moves the current cell: only the
  // cataloguer's moves set the search flag.
  bool m_blnMoving = false;
};
