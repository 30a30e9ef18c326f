#pragma once
// "交接单整理": whole hand-over documents moved between the current table
// and the archive. As laid out the direction is restore (the archived
// documents listed and brought back); the hidden choice archives.

#include <QStringList>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvelt::ui {
class OGrid;
}

class frmExportTransfer : public QWidget {
  Q_OBJECT
 public:
  explicit frmExportTransfer(QWidget *parent = nullptr);

  QLineEdit *txtChkBatchNo = nullptr;
  QPushButton *cmdSearch = nullptr;
  orvelt::ui::OGrid *spdTransferDoc = nullptr;
  QPushButton *cmdExport = nullptr;
  QPushButton *cmdExit = nullptr;
  QGroupBox *fraLibType = nullptr;
  QRadioButton *optLibType[2] = {};

  void Form_Load();
  void optLibType_Click();
  // 0, or -1 when the listing failed (the grid emptied).
  int cmdSearch_Click();
  void spdTransferDoc_Click(int col, int row);
  void cmdExport_Click();

  // The grid rows selected, in order.
  QList<int> selectedRows() const;

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  bool archiving() const;
  // Writes the row's statistics; false when a query failed.
  bool fillRow(int row);
  void moveButtonRule();

  QStringList m_varDocList;
  QString m_strDocBatch;
};
