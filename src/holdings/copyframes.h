#pragma once
// The two frames the copy dialog (frmCreateItem) and the copy editor
// (frmItemEdit) share: the call-number frame "索书号", in which the
// record's call numbers are added, changed and deleted with the class-serial,
// author-number and four-corner aids, and the shared controls of the copy
// frame "复本信息" (the copy's call number, prices, attachment, carrier,
// acquisition mode, and in the copy dialog status, location and discount).
//
// One component serves both dialogs; the dialog passes which it is, lays
// the controls out and is told through refresh() when an input changed that
// its OK rule reads. The call-number keys and their confirmation are the
// call-number frame controller's, hosted here.

#include <QMenu>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "common/dbresult.h"
#include "holdings/callno/callnumberframe.h"

class QAction;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace orvelt::holdings {

// The public members the opener of a copy dialog sets before the dialog
// loads (the holdings panel does).
struct CopyDialogMembers {
  int m_Row = -1;         // the shown copy's data row of g_varItemRows; -1 a new copy
  QString m_strDocType;   // the record's document type
  QString m_strCallNo;    // the copy's call number, "" for a new copy
  QString m_strMarcNo;    // the record number
  QString strCls;         // the record's class number and the separator
  QString strAttachment;  // the record's attachment note
  QString strAuthor;      // the author heading (four-corner menu)
  QString strAuthorPY, strCNCart;
  QString strMarcType;  // "C" CNMARC, "U" USMARC
};

// Where the dialogs reach neighbours not built here; tests record them.
struct CopyDialogHooks {
  // The location chooser of cataloguing, starting on the copy's location
  // (its code, "" for none): the code chosen, "" when cancelled. Default:
  // frmSelectLoca.
  std::function<QString(QWidget *parent, const QString &current)> chooseLocation;
  // The attachment dialog of a record and hand-over batch. Default: says
  // it is not built.
  std::function<void(QWidget *parent, const QString &marcNo, const QString &moveBatch)>
      openAttachment;
  // The options dialog on its copy-inheritance page. Default: the
  // options of inheritoptions.h.
  std::function<void(QWidget *parent)> openInheritOptions;
};
CopyDialogHooks &copyDialogHooks();
void resetCopyDialogHooks();

// The pop-up captions of the serial keys for the class groups (names in
// grp_code order): items F(1) .. F(12) at 1 .. 12 and C(0) .. C(9) at
// 13 .. 22, each its caption ("" keeps the initial one) and whether shown.
struct SerialKeyItem {
  QString caption;
  bool visible = false;
};
QVector<SerialKeyItem> arrSerialKeyCaptions(const QStringList &groupNames);

// The four-corner items of an author heading: at most 20 characters, each
// with its code when the table holds one. False, with the failure in the
// last-error record, when a look-up failed.
bool blnFourCornerCaptions(const QString &author, QStringList *captions);

// Whether the price of copy row of a record may be changed: a copy outside
// acceptance always; an accepted copy only while its batch is one volume
// per set with as many sets as the record has copies in it. A batch
// without acceptance row, or a failed read, leaves it changeable.
bool blnOrderCheckMatch(const typSelectResult &itemRows, int row, const QString &marcNo);

// The price paid from the list price and a discount, "" when there is
// nothing to compute (no discount, a discount of 0, a price that is no
// number).
QString strRealPriceByDiscount(const QString &price, const QString &discount);

// A named box and a named button (not the dialog's default) of the copy
// dialogs.
QLineEdit *makeBox(QWidget *parent, const char *name);
QPushButton *makeButton(QWidget *parent, const char *name, const char *caption);

class CopyFrames : public QObject, public callno::CallNumberFrameHost {
  Q_OBJECT
 public:
  CopyFrames(callno::CopyDialog kind, QDialog *dialog, CopyDialogMembers *members);
  ~CopyFrames() override;

  callno::CopyDialog kind() const { return m_kind; }
  callno::CallNumberFrameController &frame() { return *m_frame; }

  // The call-number frame.
  QGroupBox *fraCallNo;
  QRadioButton *optMode[3];
  QLineEdit *txtCallNoEdit;
  QComboBox *cboCallNoEdit, *cboCls, *cboGrd, *cboCirc, *cboDocType;
  QPushButton *cmdCallNoOK, *cmdClsMan, *cmdAuthMan, *cmdFn, *cmd4C;
  QLabel *lblHelp;
  QMenu *mnuPop, *mnu4C;
  QAction *F[13];   // F(1) .. F(12); index 0 unused
  QAction *C[10];   // C(0) .. C(9)
  QAction *FC[21];  // FC(1) .. FC(20); index 0 unused
  // The copy frame's shared controls.
  QComboBox *cboCallNo;
  QLineEdit *txtAttachment;
  QPushButton *cmdAttachment;
  QLineEdit *txtPrice, *txtRealPrice;
  QComboBox *cboCarrier, *cboGetMode;
  // The copy dialog's own (null in the copy editor).
  QLineEdit *txtDiscount = nullptr;
  QPushButton *cmdCalc = nullptr;
  QComboBox *cboBookStatus = nullptr;
  QComboBox *cboLocation = nullptr;

  // The record's call numbers (call_no, cls_id, lend_grd, circ_type_code),
  // in the order of both call-number lists.
  typSelectResult m_varRecordCallNos;
  // Whether a class serial was drawn for the number in the box.
  bool serialGenerated() const { return m_frame->m_blnSerialDrawn; }

  // Told when an input that the dialog's OK rule reads changed; withAdd
  // when the add buttons are refreshed too.
  std::function<void(bool withAdd)> refresh;

  // The call-number frame laid out as both copy dialogs show it, with the
  // small buttons beside their boxes.
  void layoutCallNoFrame();
  // The lists of code tables filled, in table order.
  void subFillCodeLists();
  // Copies the opener's members into the frame controller; the set-up
  // calls it before the frame's first use.
  void subTakeMembers();
  void subLoadRecordCallNos();
  void optMode_Click(int index);
  void cboCallNoEdit_Click();
  void cboCls_Click();
  void cboCallNo_Click();
  void cboLocation_Click(int index);
  void cmdClsMan_Click();
  void cmdAuthMan_Click();
  void cmdFn_Click();
  void F_Click(int n);
  void cmd4C_Click();
  void cmdCalc_Click();
  void cmdAttachment_Click();
  // Ctrl+digit in the attachment box: true when the key was a phrase key.
  bool txtAttachment_KeyDown(int keyCode, int shift);
  void subSetSerialKeyCaptions();
  // False when a four-corner look-up failed (reported): the set-up ends.
  bool subSetFourCornerMenu();
  bool blnOrderCheckMatch() const;
  // The copy editor's OK rule; the copy dialog has its own.
  void varRefreshOkButton(QPushButton *cmdOK, int itemMode) const;
  // The dialog unloads: any drawing ends.
  void Form_Unload();

  // --- CallNumberFrameHost ---
  QString callNoText() const override;
  void setCallNoText(const QString &text) override;
  QString schemeId() const override;
  QString schemeText() const override;
  QString lendGrade() const override;
  QString circType() const override;
  void setCircTypeRow(int row) override;
  int operationMode() const override;
  bool callNoEditChosen() const override;
  QString callNoEditText() const override;
  void setCaption(const QString &caption) override;
  void setConfirmEnabled(bool enabled) override;
  void reloadRecordCallNos() override;
  QWidget *window() const override;

 private:
  void createControls();
  void connectControls();
  QString moveBatchOfRow() const;

  callno::CopyDialog m_kind;
  QDialog *m_dialog;
  CopyDialogMembers *m_members;
  std::unique_ptr<callno::CallNumberFrameController> m_frame;
  bool m_filling = false;
  int m_intShownLocation = -1;  // cboLocation's last row before the chooser entry
};

}  // namespace orvelt::holdings
