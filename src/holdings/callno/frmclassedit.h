#pragma once
// The row editor of the class-serial table: adds rows one after another, or
// changes the maximum and suffix of one row, whose key stays as it is.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// 0 add rows, 1 change a row; the opener sets it before the editor loads.
extern short g_intClassEditMode;

class frmClassEdit : public QDialog {
  Q_OBJECT
 public:
  explicit frmClassEdit(QWidget *parent = nullptr);

  // The openers: set the mode, load the editor (and in change mode put the
  // listed row in), show it modally. The editor's effect is the database
  // change; the openers search again whatever happened.
  static void showAdd(QWidget *parent);
  static void showChange(QWidget *parent, const QString &docTypeCode, const QString &clsId,
                         const QString &grpCode, const QString &clsNo, const QString &maxSerial,
                         const QString &postfix);

  // The maximum of the row being changed, as listed.
  QString m_strOldMaxNo;

  QLabel *lblCls, *lblDocType, *lblClass, *lblMax, *lblPostfix, *lblGrp;
  QComboBox *cboCls, *cboDocType, *cboGrp;
  QLineEdit *txtClass, *txtMax, *txtPostfix;
  QPushButton *cmdOK, *cmdCancel;

  // Runs the load steps for the mode in g_intClassEditMode.
  void Form_Load();
  bool blnIsInputComplete() const;
  void cmdOK_Click();

 protected:
  void done(int result) override;

 private:
  void refreshOk();
  short m_mode = 0;
};
