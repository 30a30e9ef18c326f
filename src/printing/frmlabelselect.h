#pragma once
// The start position of the label queue's printing ("书标打印选择"): every
// item, or from a chosen call number on, at a typed row and column of the
// first sheet.

#include <QDialog>
#include <QStringList>
#include <QVector>

#include <memory>

#include "common/dbresult.h"

class QComboBox;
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

// The labels of a batch's copies ("书标打印选择"): a cataloguer's or every
// copy, in accession-number, call-number or (hand-over documents)
// check-time order, from the first or a chosen copy on.
class frmBookMarkPrintSel : public QDialog {
  Q_OBJECT
 public:
  frmBookMarkPrintSel(const QString &strMoveBatch, int iMode, QWidget *parent = nullptr);
  ~frmBookMarkPrintSel() override;

  // False when the batch's copies could not be read or there are none
  // (after the message): the dialog is not to be shown.
  bool blnLoaded() const { return m_loaded; }

  QComboBox *cboWkr;
  QRadioButton *optOrd[3];
  QRadioButton *optPrintSel[2];  // 全部, 从选定开始
  QSlider *sldStart;
  QLineEdit *txtPropNo, *txtCallNo, *txtBeginRow, *txtBeginCol;

  // The copies the label window would print now.
  const typSelectResult &labelCopies() const;
  void subApplyLabelFilter();
  void txtFind(bool byPropNo);
  bool cmdPrint_Click();

 private:
  void showRow(int row);
  int order() const;
  struct Sets;
  std::unique_ptr<Sets> m_sets;
  bool m_loaded = false;
};

// frmBookPrintSelect over the label queue, modal; it opens the label window
// in mode 1.
void showBookPrintSelect(QWidget *parent);

// A number of labels asked before the label window opens in mode 0 over the
// prepared texts it is given ("请输入书标个数"); the number itself goes
// nowhere. Nothing in the program opens it.
class frmBookMarkNum : public QDialog {
  Q_OBJECT
 public:
  explicit frmBookMarkNum(QVector<QStringList> arrLabelText, QWidget *parent = nullptr);

  QLineEdit *txtNum;
  // True when the label window was opened; 0, 50 and more do nothing.
  bool cmdOK_Click();

 private:
  QVector<QStringList> m_arrLabelText;
};

}  // namespace orvelt::printing
