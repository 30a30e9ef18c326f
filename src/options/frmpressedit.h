#pragma once
// The publisher edit dialog: one row of the publisher table added (mode 0)
// or changed (mode 2). A failed save leaves the dialog open with what was
// typed.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

#include "common/dbresult.h"

class frmPressEdit : public QDialog {
  Q_OBJECT
 public:
  explicit frmPressEdit(QWidget *parent = nullptr);

  // Set by the opener before Form_Load: 0 add, 2 change; for a change the
  // list's current row (from 1) and its held rows.
  int s_Code_DealType = 0;
  int s_PressIndex = 0;
  const typSelectTexts *s_varPress = nullptr;

  // txtPress(0) .. txtPress(12): the columns without the country.
  std::array<QLineEdit *, 13> txtPress{};
  std::array<QLabel *, 14> lblPress{};
  QComboBox *cmbCountry;
  QPushButton *cmdOK, *cmdExit;

  // False when the countries could not be read (reported; the dialog is
  // not to be shown).
  bool Form_Load();
  void cmdOK_Click();
  void cmdExit_Click();

  // The 14 values in the procedures' order.
  QStringList values() const;

 private:
  bool blnCheckInput();
  typSelectResult m_countries;
  QString m_strOldCode, m_strOldName;
};
