#pragma once
// The export dialogs of basExport: the workbook (new or existing) and the
// table (new or existing) for the table exports, and frmExp2Table, which
// chooses the table and writes the grid's rows itself. They hand their
// results back through basExport's state; a dialog closed without a result
// leaves g_strExpFile or g_strExpTable "", which the caller reads as
// cancelled.

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::reports {

class frmExpAccessFile : public QDialog {
  Q_OBJECT
 public:
  explicit frmExpAccessFile(QWidget *parent = nullptr);
  QRadioButton *optFile[2];
  QPushButton *cmdOK, *cmdCancel;
  void cmdOK_Click();
};

class frmExpAccessTable : public QDialog {
  Q_OBJECT
 public:
  explicit frmExpAccessTable(QWidget *parent = nullptr);
  QRadioButton *optTable[2];
  QLabel *Label1;
  QLineEdit *txtTable;
  QComboBox *cboTable;
  QPushButton *cmdOK, *cmdCancel;
  void optTable_Click(int index);
  void cmdOK_Click();

 private:
  void failed(const QString &why);
};

class frmExp2Table : public QDialog {
  Q_OBJECT
 public:
  explicit frmExp2Table(QWidget *parent = nullptr);

  // Set before Form_Load.
  int mode = 0;  // 0 the workbook is new, 1 it existed
  orvelt::ui::OGrid *vsfExp = nullptr;
  int iRowStart = 1;

  // False when the workbook cannot be read: the failure is logged and
  // the dialog is not to be shown.
  bool Form_Load();

  QGroupBox *Frame1;
  QRadioButton *optTable[2];
  QLabel *Label1;
  QLineEdit *txtTable;
  QListWidget *lstTable;
  QPushButton *cmdOK, *cmdCancel;
  QProgressBar *prgExp;

  void optTable_Click(int index);
  void cmdOK_Click();
  // The error of the last load, for the caller's message.
  QString loadError() const { return m_loadError; }

 private:
  void setHeightTwips(int twips);
  QString m_loadError;
};

}  // namespace orvelt::reports
