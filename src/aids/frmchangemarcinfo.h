#pragma once
// frmChangeMarcInfo ("更改MARC基本信息"): a record's MARC type, document
// type and OPAC flag chosen, for the record window's header command and the
// batch commands of the batch windows. The opener puts the current values
// into g_strDlgResult (aids/core/marcinfo.h: four characters, or "" for
// none) and reads the answer there after the modal showing: OK the four
// characters, Cancel "", the close box (and Esc) what the opener put there.

#include <QDialog>

#include "aids/core/marcinfo.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class frmChangeMarcInfo : public QDialog {
  Q_OBJECT
 public:
  // Loads the dialog from g_strDlgResult.
  explicit frmChangeMarcInfo(QWidget *parent = nullptr);

  QLabel *lblTitle[2] = {};
  QComboBox *cboMarcType = nullptr;
  QComboBox *cboDocType = nullptr;
  QCheckBox *chkOpac = nullptr;
  QPushButton *cmdOK = nullptr;
  QPushButton *cmdCancel = nullptr;

  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void showEvent(QShowEvent *event) override;
};

// Shows frmChangeMarcInfo modally over parent; returns g_strDlgResult.
QString strChangeMarcInfo(QWidget *parent);

namespace orvelt::aids {

// The batch command of the batch windows: asks with an empty preset and,
// unless cancelled, changes every record of the batch
// (intChangeBatchMarcInfo). 1 changed, 0 cancelled (or closed), -1 failed
// (reported). The caller checks the worker's rights on the batch first.
int intChangeBatchMarcInfoDialog(QWidget *parent, MarcInfoBatch kind,
                                 const QString &strMoveBatch, qint64 *changed = nullptr);

}  // namespace orvelt::aids
