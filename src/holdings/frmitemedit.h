#pragma once
// The copy editor "分配索书号": one copy of the record a record window shows
// given a call number and corrected (mode 1, the copies walked one after
// another with Next), or a copy dropped from another record window moved to
// this record (mode 4). The opener sets g_intItemMode, g_varItemRows,
// g_frmCallerMarc and the public members before the set-up runs; in mode 4
// it fills the copy's boxes itself after the set-up and before showing the
// dialog modally. On closing the dialog hands the accession number in its
// box back to the calling window, whose holdings panel selects that copy.

#include <QDialog>
#include <QString>

#include "common/dbresult.h"
#include "holdings/copyframes.h"
#include "holdings/itemeditsave.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class frmItemEdit : public QDialog, public orvelt::holdings::CopyDialogMembers {
  Q_OBJECT
 public:
  explicit frmItemEdit(QWidget *parent = nullptr);
  ~frmItemEdit() override;

  QString m_strBookStat;   // mode 1: the shown copy's status code
  double dblOriPrice = 0;  // the shown copy's price as it was loaded

  orvelt::holdings::CopyFrames *frames;
  QGroupBox *fraItem;
  QLineEdit *txtPropNo, *txtBarCode, *txtLocation;
  QLineEdit *txtYear[2];
  QLineEdit *txtRemark;
  QCheckBox *chkOpac;
  QPushButton *cmdOK, *cmdNext, *cmdAuto, *cmdCancel;

  // The set-up, run when the dialog is first shown unless the opener ran it
  // before.
  void Form_Load();
  void subSetEditorCaptions();
  void txtPropNo_Change();
  void cmdOK_Click();
  void cmdNext_Click();
  void cmdAuto_Click();
  void cmdCancel_Click();
  // Whether the set-up ran to its end.
  bool blnSetUpComplete() const { return m_setUpComplete; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void createControls();
  void layoutControls();
  void Form_Activate();
  void Form_Unload();
  orvelt::holdings::ItemEditForm form() const;
  void takeBack(const orvelt::holdings::ItemEditForm &form);
  void showCopy(int row, bool asStored);

  bool m_loaded = false;
  bool m_unloaded = false;
  bool m_setUpComplete = false;
};
