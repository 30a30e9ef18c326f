#pragma once
// The window design shared by the hand-over documents (frmTransferDoc,
// "交接批次") and the retrospective batches (frmMoveBatch, "回溯批次"): a
// list of batches, their statistics on demand, cataloguing, the batch
// change of MARC information, cards, labels and the list report; the
// hand-over window passes a document to holdings, the retrospective one
// creates and deletes batches. What differs is a table of its kind.
// Closing it only hides it.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "batches/core/copybatches.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvelt::ui {
class OGrid;
}

class frmBatchWindow : public QWidget {
  Q_OBJECT
 public:
  explicit frmBatchWindow(orvelt::batches::BatchKind kind, QWidget *parent = nullptr);
  ~frmBatchWindow() override;

  orvelt::batches::BatchKind kind() const { return m_kind; }

  QLineEdit *txtBatch = nullptr;
  QPushButton *cmdSearch = nullptr;
  QRadioButton *optTimeLimit[2] = {};
  QRadioButton *optOrder[2] = {};
  QRadioButton *optCataSort[2] = {};
  orvelt::ui::OGrid *spdList = nullptr;
  QPushButton *cmdRefresh = nullptr;
  QPushButton *cmdShowInfo = nullptr;
  QPushButton *cmdModiInfo = nullptr;
  QPushButton *cmdPrintLst = nullptr;
  QPushButton *cmdPrintCard = nullptr;
  QPushButton *cmdPrintBookMark = nullptr;
  QPushButton *cmdTransfer = nullptr;  // hand-over only
  QPushButton *cmdNew = nullptr;       // retrospective only
  QPushButton *cmdDel = nullptr;       // retrospective only
  QPushButton *cmdCata = nullptr;
  QPushButton *cmdCancel = nullptr;

  // 0, or -1 when the first listing failed (the window then closes).
  int Form_Load();
  int intListBatches();
  // Row from 1; 0, or -1 when a query failed (the row as it was).
  int spdList_Click(int col, int row);
  void cmdShowInfo_Click();
  void cmdCata_Click();
  void cmdModiInfo_Click();
  void cmdTransfer_Click();
  void cmdPrintCard_Click();
  void cmdPrintBookMark_Click();
  void cmdPrintLst_Click();
  void cmdNew_Click();
  void cmdDel_Click();
  void cmdCancel_Click();
  // Closes the window for good (it loads afresh next time).
  void subUnload();

  bool showInfoRunning() const { return m_running; }
  // Called between the rows of "显示所有信息" after the yield (tests close
  // the window there).
  std::function<void(int row)> afterShowInfoRow;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  int currentRow() const;
  void setRowCommands(bool on);
  QWidget *frame() const;

  orvelt::batches::BatchKind m_kind;
  bool m_stop = false;
  bool m_running = false;
  bool m_unload = false;
};

// The hand-over documents; opened as "交接批次" or "按交接批次打印书标".
class frmTransferDoc : public frmBatchWindow {
  Q_OBJECT
 public:
  explicit frmTransferDoc(QWidget *parent = nullptr);
};

class frmMoveBatch : public frmBatchWindow {
  Q_OBJECT
 public:
  explicit frmMoveBatch(QWidget *parent = nullptr);
};

namespace orvelt::batches {

// Prints the cards of the records one after another, unattended; the run
// belongs to no window. A record that cannot be read is passed over; a
// print failure ends the run. What was passed over or where it ended is
// shown when the run ends. The number of records printed.
int intPrintBatchCards(const QStringList &records);

}  // namespace orvelt::batches
