#pragma once
// The print-queue window ("打印队列"): the spine-label queue and the card
// queue of the program on two tabs, each with its open, save, new, delete
// and print buttons. It shows the queues of printQueues(); other windows
// add to them, and an addition opens the window. Closing it empties both
// queues (after the question when one is unsaved).

#include <QWidget>

#include <array>

class QCloseEvent;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace orvelt::printing {

class frmPrintQueue : public QWidget {
  Q_OBJECT
 public:
  explicit frmPrintQueue(QWidget *parent = nullptr);
  ~frmPrintQueue() override;

  QTabWidget *sstPrintQueue = nullptr;
  std::array<QTreeWidget *, 2> lvPrintQueue{};
  std::array<QToolButton *, 2> cmdOpen{}, cmdSave{}, cmdNew{}, cmdDelete{};
  QToolButton *cmdPrintBook = nullptr, *cmdPrintCard = nullptr;
  QPushButton *sbPrintQueue = nullptr;  // ">>" / "<<": the column shown

  int intLabelView() const { return m_labelView; }

  void cmdOpen_Click(int index);
  void cmdSave_Click(int index);
  void cmdNew_Click(int index);
  void cmdDelete_Click(int index);
  void cmdPrintBook_Click();
  void subPrintCardQueue();
  void sbPrintQueue_Click();
  void lvPrintQueue_ColumnClick(int column);
  // The holdings rows of the current record window, as a drop on the
  // label queue takes them.
  void subDropHoldings();

  // The window's size: 2175 x 6255 twips.
  static QSize fixedSize();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void refresh(int index);
  void setButtons(int index, bool enabled);

  int m_labelView = 0;
};

// The one print-queue window: opened in the main window's area (or alone
// without one) at its top left, or the open one brought forward.
frmPrintQueue *openPrintQueue();

}  // namespace orvelt::printing
