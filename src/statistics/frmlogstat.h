#pragma once
// The operation-log statistics (日志统计): the log rows of a period counted
// by operation type and worker, closed by a total row, printed through the
// grid report. One window, modeless, owned by the main window.

#include <QLabel>

#include "statistics/logwindow.h"

class QGroupBox;

namespace orvelt::statistics {

class frmLogStat : public LogWindow {
  Q_OBJECT
 public:
  explicit frmLogStat(QWidget *owner = nullptr);

  QGroupBox *fraCondition, *fraNote;
  QLabel *lblNote;
  orvelt::ui::OGrid *spdShow;
  QWidget *picButton;

  void Form_Load();
  void subInitStatGrid();
  void subStatLog();
  void subPrintStat();
  void subArrangeControls();

 protected:
  void go() override { subStatLog(); }
  void print() override { subPrintStat(); }
  void resizeEvent(QResizeEvent *event) override;
};

}  // namespace orvelt::statistics
