#pragma once
// The queue fill dialog ("输入框"): a range of accession numbers, barcodes
// or record numbers, or of accession dates, optionally one cataloguer's
// copies, in a chosen order, appended to the print queue intIndex names.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace orvelt::printing {

class frmInput : public QDialog {
  Q_OBJECT
 public:
  explicit frmInput(int index, QWidget *parent = nullptr);

  int intIndex;
  QRadioButton *optPropNo, *optBarcode;
  QCheckBox *chkDate;
  QLineEdit *txtSizeInput[2];
  QDateEdit *DTPicker1[2];
  QLabel *lblInput;
  QComboBox *cmbWorker, *cboOrder;

  void chkDate_Click();
  void cmdOK_Click();
};

// frmInput for the queue, modal.
void showQueueFill(int index, QWidget *parent);

}  // namespace orvelt::printing
