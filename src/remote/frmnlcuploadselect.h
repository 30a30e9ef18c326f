#pragma once
// The national union catalogue's upload mode, asked when the record holds
// a 049 field with subfield b: 更新记录 ("mu"), 新增、更新馆藏 ("lu", the
// choice it opens with) or 删除馆藏 ("ld"). The answer is in
// g_strDlgResult, "" when cancelled or closed.

#include <QDialog>

class QPushButton;
class QRadioButton;

class frmNLCUploadSelect : public QDialog {
  Q_OBJECT

 public:
  explicit frmNLCUploadSelect(QWidget *parent = nullptr);

  QRadioButton *optUp[3];
  QPushButton *cmdOK;
  QPushButton *cmdCancel;

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool m_loaded = false;
};
