#pragma once
// The free-statement dialog (SQL语句新建工作区): a new work space filled
// from what the cataloguer types after a fixed head, "INSERT INTO
// workspace_detl(cata_no,marc_rec_no) (SELECT DISTINCT name, marc_rec_no
// FROM", and before ")". No window opens it; the creation dialog's query
// way offers the same. It writes no operation log.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class frmWorkSpaceSQL : public QDialog {
  Q_OBJECT
 public:
  explicit frmWorkSpaceSQL(QWidget *parent = nullptr);

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();
  // OK follows both boxes.
  void subCheckOK();

  QLineEdit *txtBatch;
  QLineEdit *txtRemark;
  QCheckBox *chkShare;
  QLabel *lblHead, *lblTail;
  QPlainTextEdit *txtSQL;
  QPushButton *cmdOK, *cmdCancel;

 protected:
  void reject() override;
};
