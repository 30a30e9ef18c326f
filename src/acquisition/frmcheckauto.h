#pragma once
// The acceptance window (批量自动验收): a vendor's MARC file accepted as one
// batch (acquisition/core/acceptrun.h), previewed a record at a time with
// the copies its holdings field gives, its log opened, a whole batch
// undone (acquisition/core/acceptdelete.h).
//
// One busy flag refuses a second preview, run or delete while one is
// going. The holdings boxes, separator and the two options are kept per
// worker in section "frmCheckAuto"; the rest take their defaults.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <array>
#include <functional>

#include "acquisition/core/acceptrules.h"

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::acquisition {
// Opens an acceptance log with the program the system has for its type;
// tests replace it (null restores it).
void setAcceptLogOpener(std::function<void(const QString &path)> opener);
}  // namespace orvelt::acquisition

class frmCheckAuto : public QWidget {
  Q_OBJECT
 public:
  explicit frmCheckAuto(QWidget *parent = nullptr);
  ~frmCheckAuto() override;

  QLineEdit *txtBatch, *txtFileName;
  QPushButton *cmdSearch, *cmdPreview, *cmdPrevious, *cmdNext, *cmdDel;
  QRadioButton *optCode[2];
  QRadioButton *optMarcType[2];
  QLineEdit *txtPropField;
  std::array<QLineEdit *, orvelt::acquisition::AcceptBoxCount> txtSubField;
  QComboBox *cboDocType, *cboLocation, *cboStatus;
  QCheckBox *chkDelField, *chkSaveMarc;
  QLineEdit *txtCallnoSplit;
  QPlainTextEdit *txtMarc;
  orvelt::ui::OGrid *spdProject;
  QLabel *lblProgress;
  QPushButton *cmdOK, *cmdStop, *cmdOpenLog, *cmdCancel;
  // Laid out hidden, never shown.
  QGroupBox *fraMatchOrder;
  QCheckBox *chkMatchOrder, *chkImportNotOrder, *chkUpdateMarc, *chkPrice;
  QComboBox *cboCata;
  QRadioButton *optTimeLimit[2];

  QString m_strBatch;
  int m_intPreviewNo = 0;
  QString m_strVendorCode;
  orvelt::acquisition::AcceptRecord m_rec;

  void txtBatch_Change();
  void cmdSearch_Click();
  void cmdPreview_Click();
  void cmdPrevious_Click();
  void cmdNext_Click();
  void subPreviewFileRecord();
  void cmdOpenLog_Click();
  void cmdStop_Click();
  void cmdDel_Click();
  void cmdOK_Click();
  void chkMatchOrder_Click();
  void subFillOrderCataList();
  bool busy() const { return m_busy; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  orvelt::acquisition::AcceptOptions options(bool forRun) const;
  QList<QLineEdit *> keptTexts() const;
  void showPreviewRecord();
  void openLog(const QString &path);
  bool m_busy = false;
  QString m_firstSubField;
  QString m_lastBatch;
};
