#pragma once
// The system sequence ("系统序列"): accession numbers (lstItem) and record
// numbers (lstMarc) collected from record windows, kept for the whole run
// in printQueues(). Loaded hidden after the first login.

#include <QWidget>

class QListWidget;
class QPushButton;
class QTabWidget;

namespace orvelt::printing {

class frmCommonArray : public QWidget {
  Q_OBJECT
 public:
  explicit frmCommonArray(QWidget *parent = nullptr);

  QTabWidget *tabs = nullptr;
  QListWidget *lstItem = nullptr;
  QListWidget *lstMarc = nullptr;
  QPushButton *cmdPrint = nullptr;
  QPushButton *cmdClear = nullptr;

  // The lists as printQueues() holds them.
  void refresh();
  // Prints the labels of lstItem's accession numbers (mode 1).
  void cmdPrint_Click();
  void cmdClear_Click();
  void subInsert();
  void subDelete();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

// The one system sequence window, made hidden on the first call.
frmCommonArray *commonArray();

}  // namespace orvelt::printing
