#pragma once
// Three export dialogs that no window opens yet, complete so that an export
// can use them: frmExp2File (a new or existing workbook, or a text file),
// frmExpTable (the table, new or existing, without writing rows) and
// frmExportField (the export columns from named items, display items or
// MARC subfields). Results go back through basExport's state.

#include <QDialog>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolBar;

namespace orvelt::reports {

class frmExp2File : public QDialog {
  Q_OBJECT
 public:
  explicit frmExp2File(QWidget *parent = nullptr);
  QRadioButton *optFile[3];
  QPushButton *cmdOK, *cmdCancel;
  void cmdOK_Click();
};

class frmExpTable : public QDialog {
  Q_OBJECT
 public:
  explicit frmExpTable(QWidget *parent = nullptr);
  int mode = 0;  // 0 the workbook is new, 1 it existed
  // False when the tables cannot be listed: logged, not to be shown.
  bool Form_Load();

  QGroupBox *Frame1;
  QRadioButton *optTable[2];
  QLabel *Label1;
  QLineEdit *txtTable;
  QListWidget *lstTable;
  QPushButton *cmdOK, *cmdCancel;
  void optTable_Click(int index);
  void cmdOK_Click();
};

class frmExportField : public QDialog {
  Q_OBJECT
 public:
  explicit frmExportField(QWidget *parent = nullptr);
  // The rows from the named items (g_arrExpItem, g_lngExpItemCount).
  void Form_Load();

  QTableWidget *spdExp;  // columns 0-4: name, item, display item, subfield 1 and 2
  QToolBar *tbStandard;
  QAction *tbNew, *tbDelete, *tbUp, *tbDown;
  QPushButton *cmdOK, *cmdCancel;

  void tbNew_Click();
  void tbDelete_Click();
  void tbUp_Click();
  void tbDown_Click();
  void cmdOK_Click();
  // Locks and unlocks a row's cells after its choices (columns 1 and 2).
  void applyRowLocks(int row);

 private:
  void fillRow(int row, const QString &name, int item);
  void swapRows(int a, int b);
};

}  // namespace orvelt::reports
