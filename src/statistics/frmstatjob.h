#pragma once
// The workload statistics (工作量统计): the logged-in worker's counters per
// job type of one area, totalled for a year, a month, a day or a period.

#include <QCalendarWidget>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>

#include "common/dbresult.h"

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::statistics {

class frmStatJob : public QDialog {
  Q_OBJECT
 public:
  explicit frmStatJob(QWidget *parent = nullptr);

  // The job types shown, a LIKE pattern; read once, at load.
  QString m_strJobHead;

  orvelt::ui::OGrid *spdJob;
  QCalendarWidget *calJob;
  QGroupBox *fraStatType;
  std::array<QRadioButton *, 4> optStatType{};
  QLineEdit *txtBgnDay, *txtEndDay;
  QLabel *lblTitle;
  QPushButton *cmdStat, *cmdExit;

  void Form_Load();
  void optStatType_Click(int index);
  void txtDay_Click(QLineEdit *box);
  void calJob_Click(const QDate &date);
  void cmdStat_Click();
  void cmdExit_Click();

  const typSelectResult &jobTypes() const { return m_varJobType; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  typSelectResult m_varJobType;
};

}  // namespace orvelt::statistics
