#pragma once
// The fixed-field editors: frmCNFixFieldInput (CNMARC bibliographic and
// authority, a field's subfields one after another) and frmUSFixFieldInput
// (USMARC, the layouts of one 007 or 008), over one dialog that edits the
// field of g_strCurFieldTag position by position. The field comes in
// g_strEditBuffer with blanks as "#"; OK leaves the new text there, Cancel
// and Esc the empty text. The editing itself is aids/core/fixedfield.h.

#include <QDialog>
#include <QVector>

#include "aids/core/fixedfield.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;

class FixFieldInputBase : public QDialog {
  Q_OBJECT
 public:
  // The format 0-3 whose definitions are used; set before blnLoad.
  short iMarcType = 0;

  ~FixFieldInputBase() override;

  // Finds the definition of g_strCurFieldTag and fills the dialog from
  // g_strEditBuffer; false, with g_strEditBuffer "", when the format has no
  // definition of the tag (the files reloaded meanwhile).
  bool blnLoad();

  QLineEdit *txtFieldContent = nullptr;
  QVector<QLabel *> lblFrameTitle;
  QVector<QLineEdit *> txtFrame;
  QLabel *lblPointer = nullptr;
  QListWidget *lstEntry = nullptr;
  QPushButton *cmdOK = nullptr;
  QPushButton *cmdCancel = nullptr;
  QPushButton *cmdSelect = nullptr;
  QPushButton *cmdSubField = nullptr;
  QLabel *lblDocTypeCaption = nullptr;
  QLabel *lblDocType = nullptr;
  QScrollArea *fraFrames = nullptr;

  const orvelt::aids::FixedFieldEdit &edit() const { return m_edit; }
  bool isReady() const { return m_blnReady; }

  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdSelect_Click();
  void cmdSubField_Click();
  void lstEntry_Click();
  void lstEntry_DblClick();
  void txtFieldContent_Change();

  // Cancel, whichever way the dialog is closed.
  void reject() override;

 protected:
  FixFieldInputBase(QWidget *parent, bool usmarc);
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  // The rest of the US dialog's opening (the record's type and level).
  virtual QString recTypeForOpening() const { return QString(); }

 private:
  void subSetCaptions();
  void subMakeRows(int count);
  void subBuildFrames();
  void subFillBoxes();
  void subWriteWhole(bool keepCursor);
  void subMakeCurrent(int p);
  void subMoveTo(int from, int to);
  void subFitToScreen();

  orvelt::aids::FixedFieldEdit m_edit;
  bool m_usmarc = false;
  bool m_blnReady = false;
  QWidget *m_rows = nullptr;
  int m_labelWidth = 0;
};

class frmCNFixFieldInput : public FixFieldInputBase {
  Q_OBJECT
 public:
  explicit frmCNFixFieldInput(QWidget *parent = nullptr);
};

class frmUSFixFieldInput : public FixFieldInputBase {
  Q_OBJECT
 public:
  explicit frmUSFixFieldInput(QWidget *parent = nullptr);

  // Leader positions 06 and 07 in lower case, set by the opener.
  QString strRecType;
  // The record's document-type group; kept for the opener, not used.
  short iDocType = 0;

 protected:
  QString recTypeForOpening() const override { return strRecType; }
};

// Modal over parent; the answer in g_strEditBuffer ("" cancelled).
void subShowCNFixFieldInput(QWidget *parent, int iMarcType);
void subShowUSFixFieldInput(QWidget *parent, int iMarcType, int iDocType,
                            const QString &strRecType);
