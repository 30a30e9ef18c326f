#pragma once
// The two dialogs that edit one entry of the Z39.50 site table in place:
// the site's name (frmZ3950Host), and one database of a site with its
// upload settings and the default upload targets (frmZ3950Database); and
// the replace-or-append choice for an existing file (frmZ3950FileOpSel).
// The opener prepares the entry, shows the dialog modally and reads
// g_blnDlgOK; on OK the entry holds what was typed. A reserved character
// is refused at OK with a message naming it, and the dialog stays open.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmZ3950Host : public QDialog {
  Q_OBJECT

 public:
  explicit frmZ3950Host(QWidget *parent = nullptr);

  short m_iHost = 0;

  QLineEdit *txtName;
  QPushButton *cmdOK;
  QPushButton *cmdExit;

  void Form_Load();
  void cmdOK_Click();
  void cmdExit_Click();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool m_loaded = false;
};

class frmZ3950Database : public QDialog {
  Q_OBJECT

 public:
  explicit frmZ3950Database(QWidget *parent = nullptr);

  short m_iHost = 0;
  short m_iDatabase = 0;

  QLineEdit *txtName;
  QLineEdit *txtAddr;
  QLineEdit *txtPort;
  QLineEdit *txtUserName;
  QLineEdit *txtPassword;
  QComboBox *cboMarcType;
  QLineEdit *txtCtlNo;
  QCheckBox *chkDefault;
  QPushButton *cmdOK;
  QPushButton *cmdExit;

  void Form_Load();
  void cboMarcType_Click();
  // Whether OK may be pressed: name, address and port given, and the
  // control-number field for a type that uploads.
  bool blnCanConfirm() const;
  void cmdOK_Click();
  void cmdExit_Click();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void subOkRule();
  bool m_loaded = false;
};

class frmZ3950FileOpSel : public QDialog {
  Q_OBJECT

 public:
  explicit frmZ3950FileOpSel(QWidget *parent = nullptr);

  // Answered by the buttons: true 覆盖原文件, false 添加文件尾.
  bool m_blnFileReplace = false;

  QLabel *lblNote;
  QPushButton *cmdReplace;
  QPushButton *cmdAppend;
};

namespace orvelt::remote {
// The dialogs modally, as the options dialog's sites page opens them; true
// when confirmed.
bool blnShowZ3950Host(short host, QWidget *parent);
bool blnShowZ3950Database(short host, short db, QWidget *parent);
}  // namespace orvelt::remote
