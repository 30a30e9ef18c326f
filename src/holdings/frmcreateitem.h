#pragma once
// The retrospective copy dialog: copies of the record a record window
// shows added, changed or deleted while the retrospective status is on.
// The opener sets g_intItemMode, g_varItemRows, g_frmCallerMarc and the
// public members (CopyDialogMembers) before showing it modally; the set-up
// runs when it is first shown. On closing it hands the accession number in
// its box back to the calling window, whose holdings panel then selects
// that copy.

#include <QDialog>
#include <QString>
#include <QVector>

#include "common/dbresult.h"
#include "holdings/copyframes.h"
#include "holdings/copysave.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmCreateItem : public QDialog, public orvelt::holdings::CopyDialogMembers {
  Q_OBJECT
 public:
  explicit frmCreateItem(QWidget *parent = nullptr);
  ~frmCreateItem() override;

  // Written by the set-up: the shown copy's list price as read.
  double dblOriPrice = 0;

  orvelt::holdings::CopyFrames *frames;
  QGroupBox *fraItem;
  QLineEdit *txtPropNo, *txtBarCode;
  QLineEdit *txtYear[2];
  QLineEdit *txtRemark, *txtLendStatus;
  QCheckBox *chkLT, *chkOpac;
  QLabel *lblLt, *lblField16;
  QComboBox *cboBatch;
  QPushButton *cmdDelBatch;
  QPushButton *cmdOK, *cmdAdd[2], *cmdNext, *cmdCancel, *cmdinherit, *cmdModiPropNo;

  // The set-up, run when the dialog is first shown unless its opener ran it
  // before (to preset boxes); Next runs it again for the next copy.
  void Form_Load();
  void subSetCaptions();
  bool varIsInputComplete() const;
  void txtPropNo_Change();
  void txtBarCode_Change();
  void txtPropNo_LostFocus();
  void txtBarCode_LostFocus();
  void cmdOK_Click();
  void cmdAdd_Click(int Index);
  void cmdNext_Click();
  void cmdDelBatch_Click();
  // A new accession number for the copy shown (change mode).
  void cmdModiPropNo_Click();
  void cmdinherit_Click();
  void cmdCancel_Click();
  // 0 when the copy was saved (the mode's work committed); with
  // proposeNext the save also draws the next numbers (m_nextPropNo,
  // m_nextBarCode).
  int intSaveCopy(bool proposeNext = false);

  // What the set-up read: the retrospective batches, the proposed
  // accession number of add mode, the shown copy's accession date.
  const typSelectResult &moveBatches() const { return m_varMoveBatches; }
  QString m_strNextPropNo;
  QString m_strInDate;
  // Whether the set-up ran to its end.
  bool blnSetUpComplete() const { return m_setUpComplete; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void createControls();
  void layoutControls();
  void refreshButtons(bool withAdd);
  void Form_Activate();
  void Form_Unload();
  bool setUpBatch();

  // Numbers proposed and not used yet, given back when the dialog closes.
  void keepProposal(const orvelt::holdings::CopyNumberProposal &p);
  void giveBackProposals();
  QVector<orvelt::holdings::CopyNumberProposal> m_proposals;
  orvelt::holdings::CopyNumberProposal m_nextPropNo, m_nextBarCode;

  typSelectResult m_varMoveBatches;
  bool m_loaded = false;
  bool m_unloaded = false;
  bool m_setUpComplete = false;
};
