#pragma once
// The card base-parameter dialog: shows one ".inb" file on five tabs, copies
// the edited controls into the live card base parameters and saves them to
// a file of the user's choice. It also holds the per-user option that prints
// year and volume with the holdings (BM_CardYearVol).

#include <QDialog>
#include <QHash>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace orvelt::ui {
class OGrid;
}

class frmCardBaseParam : public QDialog {
  Q_OBJECT
 public:
  explicit frmCardBaseParam(QWidget *parent = nullptr);

  // The format whose document-type flag chkClsPrintDoc shows (0 CNMARC).
  short m_iMarcType = 0;

  // The file the dialog edits: g_strMarcFileName when it names a card
  // base-parameter file, else the default that BM_ComposeParam names.
  const QString &fileName() const { return m_strFileName; }

  QTabWidget *stbCardCfg;
  // Rows 1 to 5 the card kinds; columns 1 to 8 print, base number, card
  // index, continue, note, trace, summary, ISBN.
  orvelt::ui::OGrid *spdHeading;
  QCheckBox *chkCardUseStock;
  QCheckBox *chkCardStockMainChinesePy;
  QCheckBox *chkCardStockMainChineseUpCase;
  QLineEdit *txtCardStockPyLine;
  std::array<QLineEdit *, 2> txtClsField;
  std::array<QLineEdit *, 2> txtClsSubField;
  std::array<QLineEdit *, 2> txtClsAccessSubField;
  QCheckBox *chkClsPrintDoc;
  QLineEdit *txtClsPrintClassRow;
  QLineEdit *txtClsPrintClassCol;
  QLineEdit *txtClsMaxCharactor;
  QLineEdit *txtClsMaxLineChar;
  QLineEdit *txtClsMaxLine;
  QLineEdit *txtClsLineReturn;
  QCheckBox *chkClsPrintClassOnly;
  QLineEdit *txtClsFontSize;
  std::array<QCheckBox *, 2> chkPrintFooter;
  QLineEdit *txtFootLine;
  std::array<QLineEdit *, 6> txtFooter;  // 0-2 CNMARC, 3-5 USMARC
  std::array<QLineEdit *, 6> txtFooterCol;
  QLineEdit *txtHeadingLine;
  QCheckBox *chkHeadingUpCase;
  QCheckBox *chkHoldingYorn;
  QLineEdit *txtHoldingPrintRow;
  QLineEdit *txtHoldingPringCol;
  QLineEdit *txtHoldingMax;
  QCheckBox *chkYearVol;
  QLineEdit *txtDimLeftMargin;
  QLineEdit *txtDimRightMargin;
  QLineEdit *txtDimTopMargin;
  QLineEdit *txtDimBottomMargin;
  QLineEdit *txtDimIndentionSpace;
  QCheckBox *chkPrintBorder;
  QCheckBox *chkCompressLine;
  std::array<QLineEdit *, 8> txtTrace;  // 0-3 CNMARC, 4-7 USMARC
  std::array<QLineEdit *, 2> txtTraceOmitLead;
  QPushButton *cmdSelect;
  QPushButton *cmdOK;
  QPushButton *cmdCancel;

  // Reads the file again into the live set and the controls.
  void cmdSelect_Click();
  // Applies the controls, saves the set to a chosen file, stores the
  // year/volume option; the dialog stays open.
  void cmdOK_Click();
  void cmdCancel_Click();

 private:
  void buildControls();
  void Form_Load();
  void subCardParamsToDialog();
  int intDialogToCardParams();
  int intSaveCardBaseParamFile();

  QString m_strFileName;
  // What a control is called on screen, for the message naming a bad value.
  QHash<const QWidget *, QString> m_captions;
};
