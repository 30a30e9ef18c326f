#pragma once
// The class-serial manager: lists the class-serial rows whose class number
// begins with a typed text, narrowed by document type and group, and adds,
// changes and deletes rows. A child window of the main window.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "common/dbresult.h"
#include "platform/ui/ogrid.h"

class frmClsMan : public QWidget {
  Q_OBJECT
 public:
  explicit frmClsMan(QWidget *parent = nullptr);

  QLabel *lblTitle;
  QLineEdit *txtClass;
  QComboBox *cboDocType, *cboGrp;
  QPushButton *cmdSearch, *cmdAdd, *cmdModify, *cmdDel, *cmdExit;
  orvelt::ui::OGrid *spdClass;

  // The rows of the last search, in its order; grid row r shows row r - 1.
  const typSelectResult &foundRows() const { return m_found; }

  void Form_Load();
  void cmdSearch_Click();
  void cmdAdd_Click();
  void cmdModify_Click();
  void cmdDel_Click();
  void cmdExit_Click();
  void spdClass_DblClick(int row, int col);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void searchClasses();
  typSelectResult m_found;
  bool m_loaded = false;
};
