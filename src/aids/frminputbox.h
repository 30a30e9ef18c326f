#pragma once
// The one-line input dialog frmInputBox ("输入框"): a caption and a prompt
// the caller sets, one text box, OK and Cancel. The answer is in
// g_strDlgResult: the text as typed, not trimmed, or "" when cancelled
// (Cancel or the close box). OK stays disabled while the text is blank.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmInputBox : public QDialog {
  Q_OBJECT
 public:
  // Loads the dialog with its defaults: caption "输入框", no prompt, no
  // length limit, OK disabled, g_strDlgResult "". The caller may then set
  // the window title, lblTitle's text and txtInput's maxLength.
  explicit frmInputBox(QWidget *parent = nullptr);

  QLabel *lblTitle = nullptr;
  QLineEdit *txtInput = nullptr;
  QPushButton *cmdOK = nullptr;
  QPushButton *cmdCancel = nullptr;

  void subSetCaptions();
  void txtInput_Change();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void showEvent(QShowEvent *event) override;
};

// Shows frmInputBox modally over parent with the caption (empty keeps
// "输入框"), the prompt and a length limit (0 none); returns g_strDlgResult.
QString strInputBox(QWidget *parent, const QString &caption, const QString &prompt,
                    int maxLength = 0);
