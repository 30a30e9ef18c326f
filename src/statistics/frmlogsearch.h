#pragma once
// The operation-log search (日志查询): the log rows of a period under the
// chosen filters, the copy, record and reader behind the clicked row in the
// detail pane, the list printed through the grid report. One window,
// modeless, owned by the main window.

#include <QLabel>
#include <QLineEdit>

#include "common/dbresult.h"
#include "statistics/logwindow.h"

class QGroupBox;
class QFrame;

namespace orvelt::statistics {

class frmLogSearch : public LogWindow {
  Q_OBJECT
 public:
  explicit frmLogSearch(QWidget *owner = nullptr);
  ~frmLogSearch() override;

  QGroupBox *fraCondition;
  QLineEdit *txtMarc, *txtPropNo, *txtCertId;
  std::array<QLabel *, 3> lblData{};
  std::array<QLineEdit *, 3> txtData{};
  orvelt::ui::OGrid *spdLog, *spdInfo;
  QFrame *picSplit;
  QLabel *lblSplit;
  QWidget *picBotton;

  // The window's load: sizes, dates, the lists and the empty list.
  void Form_Load();
  void cboTypeDetail_Click() override;
  void subSearchLog();
  void subPrintLog();
  void subInitLogGrid();
  void spdLog_Click(int row);
  void subShowItemInfo(const QString &propNo);
  void subShowMarcInfo(const QString &marcNo);
  void subShowReaderInfo(const QString &certId);
  void subArrangeControls();

  // The split position, the top of the splitter bar in pixels.
  int splitPosition() const { return m_intSplit; }
  // The rows of the last search (row r of the list is result row r - 1).
  const typSelectTexts &logRows() const { return m_varLog; }

 protected:
  void go() override { subSearchLog(); }
  void print() override { subPrintLog(); }
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void subFillLogRows();
  void subShowBookInfo(const DbStatement &st);
  void subFitInfoCol(int col);
  int m_intDetailHeight = 0;
  int m_intSplit = 0;
  bool m_blnSplitting = false;
  bool m_blnDragging = false;
  typSelectTexts m_varLog;
};

}  // namespace orvelt::statistics
