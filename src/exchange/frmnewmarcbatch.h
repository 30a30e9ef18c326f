#pragma once
// The new import batch dialog: batch number, data source, remark, the MARC
// file and its encoding. On OK it appends the pending batch as the last
// row of the manager's batch list and hands the file over in
// g_strMarcFileName and g_blnMarcFileUnicode; g_blnDlgOK tells how it was
// left. No close box: it is left through its two buttons.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace orvelt::ui {
class OGrid;
}

class frmNewMarcBatch : public QDialog {
  Q_OBJECT
 public:
  // batchList: the manager's list, which gets the pending row.
  explicit frmNewMarcBatch(orvelt::ui::OGrid *batchList, QWidget *parent = nullptr);

  QLabel *lblBatch, *lblSource, *lblRemark, *lblFileName, *lblCode;
  QLineEdit *txtbatch;
  QLineEdit *txtSource;
  QLineEdit *txtRemark;
  QLineEdit *txtFileName;
  QPushButton *cmdSearch;
  // GBK, Unicode, and the 8-bit USMARC sets MARC-8 and Latin-1.
  QRadioButton *optCode[4];
  QPushButton *cmdOk;
  QPushButton *cmdCancel;

  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdSearch_Click();

 protected:
  void reject() override;

 private:
  void enableOk();
  orvelt::ui::OGrid *m_list;
};
