#pragma once
// The go-to-field dialog frmGotoField ("字段定位"): a field tag of three
// digits typed into txtField. The answer is in g_strDlgResult: the tag, or
// "" when cancelled (Cancel or the close box).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmGotoField : public QDialog {
  Q_OBJECT
 public:
  // Loads the dialog: empty box, OK disabled, g_strDlgResult "".
  explicit frmGotoField(QWidget *parent = nullptr);

  QLabel *lblTitle = nullptr;
  QLineEdit *txtField = nullptr;  // at most 3 characters: digits and "."
  QPushButton *cmdOK = nullptr;
  QPushButton *cmdCancel = nullptr;

  void subSetCaptions();
  void txtField_Change();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void showEvent(QShowEvent *event) override;
};

// Shows frmGotoField modally over parent; returns g_strDlgResult.
QString strGotoField(QWidget *parent);
