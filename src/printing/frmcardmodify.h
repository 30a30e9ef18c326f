#pragma once
// The card quick-edit dialog: the text of one label of the card face retyped
// in a one-cell editor that wraps long lines and takes any length. Enter or
// OK confirms, F8 offers the special characters; the result goes to the
// shared dialog result (g_blnDlgOK, g_strDlgResult). Cancel and the close
// box leave g_blnDlgOK false and g_strDlgResult as it was.

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

class frmCardModify : public QDialog {
  Q_OBJECT
 public:
  explicit frmCardModify(QWidget *parent = nullptr);

  QPlainTextEdit *txtLabel;
  QPushButton *cmdOK, *cmdCancel;

  // The editor's text. A label's line breaks (CR LF) show as lines and come
  // back as CR LF.
  void setLabelText(const QString &text);
  QString labelText() const;

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();
  // F8: the special-character dialog over the text as it stands.
  void txtLabel_F8();

  void reject() override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void startEdit();
};
