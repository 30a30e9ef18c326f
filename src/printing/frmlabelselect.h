#pragma once
// The start position of the label queue's printing ("书标打印选择"): every
// item, or from a chosen call number on, at a typed row and column of the
// first sheet.

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QSlider;

namespace orvelt::printing {

class frmBookPrintSelect : public QDialog {
  Q_OBJECT
 public:
  explicit frmBookPrintSelect(QWidget *parent = nullptr);

  QRadioButton *optAll, *optFrom;
  QSlider *sldCallNo;
  QLineEdit *txtCallNo, *txtBeginRow, *txtBeginCol;

  void txtCallNo_Find();
  // True when the label window was opened.
  bool cmdPrint_Click();
};

// frmBookPrintSelect over the label queue, modal; it opens the label window
// in mode 1.
void showBookPrintSelect(QWidget *parent);

}  // namespace orvelt::printing
