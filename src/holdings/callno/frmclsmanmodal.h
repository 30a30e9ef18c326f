#pragma once
// The class-serial chooser of the copy dialogs: lists the class-serial rows
// of the class being typed, finds the serial numbers still free in a row's
// class and hands the chosen one back as a call number in g_strDlgResult.
// The row commands of the manager correct the table on the spot.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/dbresult.h"
#include "platform/ui/ogrid.h"

class frmClsManModal : public QDialog {
  Q_OBJECT
 public:
  explicit frmClsManModal(QWidget *parent = nullptr);

  // Set by the opener before the dialog loads: class number, document type
  // code and scheme id, joined by "|".
  QString m_strLine;
  QString m_strDocType, m_strClsID;

  QLabel *lblTitle;
  QLineEdit *txtClass;
  QComboBox *cboCls, *cboDocType, *cboGrp;
  QPushButton *cmdSearch, *cmdAdd, *cmdModify, *cmdDel, *cmdUseSelect, *cmdExit;
  QCheckBox *chkSearchMiss, *chkTop10;
  orvelt::ui::OGrid *spdClass, *spdCallNoMiss;

  const typSelectResult &foundRows() const { return m_found; }

  // Runs once, when the dialog is first shown.
  void Form_Load();
  void cmdSearch_Click();
  void cmdAdd_Click();
  void cmdModify_Click();
  void cmdDel_Click();
  void cmdUseSelect_Click();
  void spdClass_Click(int row, int col);
  void spdClass_DblClick(int row, int col);

 protected:
  void showEvent(QShowEvent *event) override;
  void done(int result) override;

 private:
  void searchClasses();
  void findMissingNumbers(int row);
  typSelectResult m_found;
  bool m_loaded = false;
};

namespace orvelt::callno {

// The class part of a call-number text: the text before the first call-
// number separator (the first character of system parameter 20), all of
// it when there is none.
QString strClassPartOfCallNo(const QString &callNoText);

// What the copy dialogs' "种次号管理(&M)" button does: opens the chooser on
// the class part of the call-number text, the copy's document type and the
// chosen scheme, modally. Returns the call number chosen ("" for none).
QString strChooseClassSerial(QWidget *parent, const QString &callNoText, const QString &docTypeCode,
                             const QString &clsId);

}  // namespace orvelt::callno
