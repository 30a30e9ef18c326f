#pragma once
// The card field-parameter dialog: one ".inf" file as ten sheets (format by
// paragraph), field and subfield rows inserted and deleted, saved under a
// name of the user's choice and then loaded as the live field parameters.

#include <QDialog>

#include <array>

#include "printing/core/cardfieldsheet.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

class frmCardFieldParam : public QDialog {
  Q_OBJECT
 public:
  explicit frmCardFieldParam(QWidget *parent = nullptr);

  // The file the dialog shows: g_strMarcFileName when it names a card
  // field-parameter file, else the default that BM_ComposeParam names.
  const QString &fileName() const { return m_strFileName; }
  orvelt::printing::CardFieldSheet *sheet(int index) const { return m_sheets[size_t(index)]; }

  QTabWidget *stbMarcType;
  std::array<QTabWidget *, 2> stbField;
  std::array<QTableView *, 10> spdCardFieldCfg;  // format * 5 + paragraph
  // The paragraph fonts, hidden: carried through unchanged.
  std::array<QComboBox *, 10> cboFontType;
  std::array<QLineEdit *, 10> txtFontSize;
  QPushButton *cmdInsertField;
  QPushButton *cmdDeleteField;
  QPushButton *cmdOK;
  QPushButton *cmdCancel;
  QPushButton *cmdSelect;  // hidden

  void cmdSelect_Click();
  void cmdInsertField_Click();
  void cmdDeleteField_Click();
  // Saves; the dialog stays open.
  void cmdOK_Click();
  void cmdCancel_Click();

  // The sheet of the selected tabs.
  int currentSheet() const;

 private:
  void buildControls();
  void Form_Load();
  void subCardFieldParamToGrid();
  int intSaveCardFieldParamFile();

  QString m_strFileName;
  std::array<orvelt::printing::CardFieldSheet *, 10> m_sheets;
};
