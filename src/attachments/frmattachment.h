#pragma once
// The attachment dialog (附件管理): the attachment rows of one record in a
// grid, a row's fields below it; new, save, delete and print. Modal.

#include <QDialog>

#include "attachments/attachmentstore.h"
#include "common/dbresult.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvelt::ui {
class OGrid;
}

class frmAttachment : public QDialog {
  Q_OBJECT
 public:
  explicit frmAttachment(QWidget *parent = nullptr);
  ~frmAttachment() override;

  QString m_strMarcRecNo;
  QString m_strMoveBatch;     // the batches offered, joined by "|"
  QString m_strMoveBatchCur;  // a batch to preselect for a new row

  void Form_Load();
  void cmdNew_Click();
  void spdAttachment_Click(int col, int row);
  void cmdSave_Click();
  void cmdDelete_Click();
  void cmdPrint_Click();

  // True while the next save inserts a new row.
  bool insertMode() const { return m_blnInsertMode; }

  orvelt::ui::OGrid *spdAttachment = nullptr;
  QComboBox *cmbCallNo = nullptr;
  QComboBox *cmbIsbn = nullptr;
  QComboBox *cmbLocation = nullptr;
  QComboBox *cmbCarrierCode = nullptr;
  QComboBox *cmbMoveBatch = nullptr;
  // 0 name, 2 count, 3 remark, 5 record number, 6 created, 7 changed,
  // 8 worker (1 and 4 are not used).
  QLineEdit *txtAttachment[9] = {};
  QPushButton *cmdNew = nullptr;
  QPushButton *cmdDelete = nullptr;
  QPushButton *cmdSave = nullptr;
  QPushButton *cmdPrint = nullptr;
  QPushButton *cmdExit = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void fillGrid();
  // After a write that found its row gone: the grid read again, the fields
  // left as typed.
  void reloadGridKeepingFields();
  void warn(const QString &text);
  void showRow(int row);
  QString chosenLocation() const;
  QString chosenCarrier() const;
  // The remark's Ctrl+0..9: phrase n over the selection.
  void insertPhrase(int n);

  typSelectResult m_rows;  // the loaded rows
  orvelt::attachments::AttachmentKey m_key;
  bool m_blnInsertMode = true;
  bool m_blnLoading = false;
};
