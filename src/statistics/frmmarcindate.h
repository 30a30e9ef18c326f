#pragma once
// The accession detail report (文献资源入藏明细): the copies or records
// that entered the collection in a period, narrowed by document type,
// locations, handler, hand-over batches, class numbers and cataloguing
// mode, with totals, subtotal groups, the print through the grid report
// and the listed records opened in a record window. One child window of
// the main window.

#include <QWidget>

#include <array>
#include <functional>

#include "statistics/accessionquery.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace orvelt::ui {
class OGrid;
struct RecordWindowRequest;
}  // namespace orvelt::ui

namespace orvelt::statistics {

class frmPrtInDate;

// What the window reaches in later or neighbouring folders, installed by
// the program; tests put recorders in.
struct AccessionHooks {
  // Opens a record window on the request (load mode 0).
  std::function<void(const orvelt::ui::RecordWindowRequest &request)> openRecords;
};
AccessionHooks &accessionHooks();

class frmMarcInDate : public QWidget {
  Q_OBJECT
 public:
  explicit frmMarcInDate(QWidget *parent = nullptr);

  QComboBox *cboType, *cboDocType, *cboLocation, *cboWorker;
  std::array<QDateEdit *, 2> DTPicker1{};
  QLineEdit *txtCallNo;
  QCheckBox *chkBatch;
  std::array<QRadioButton *, 3> optBmMode{};
  std::array<QRadioButton *, 4> optTotal{};
  orvelt::ui::OGrid *vsfDetail;
  QLabel *lblSum;
  QPushButton *cmdStat, *cmdPrint, *cmdCata, *cmdReturn;
  QFrame *picBatch;
  QListWidget *lstBatch;
  QPushButton *cmdAll, *cmdNone, *cmdOk, *cmdCancel;

  void Form_Load();
  void cboType_Click();
  void cmdStat_Click();
  void optTotal_Click();
  void cboWorker_Click();
  void cboLocation_Click();
  void chkBatch_Click();
  void subLoadMoveBatches();
  void cmdAll_Click();
  void cmdOk_Click();
  void cmdCancel_Click();
  void cmdPrint_Click();
  void cmdCata_Click();
  // Hands the list to the grouped print (no command of the window does so):
  // the rows without subtotals in their order, the group column of the
  // grouping chosen (column 0 for none), the count and price columns, the
  // totals and the period; the grid is grouped by that column afterwards.
  // show false lays the document out without showing it.
  void subPrintGrouped(frmPrtInDate &preview, bool show = true);

  // The choices as the lists read them; false (after "I请选择馆藏地") when
  // several locations are asked for and none is chosen.
  bool blnChoice(AccessionChoice &c);
  // The condition text of the last list; "" after a type switch.
  const QString &strCond() const { return m_strCond; }
  const QString &strLocaList() const { return m_strLocaList; }
  const QString &strLocaListName() const { return m_strLocaListName; }
  bool blnBatchLoaded() const { return m_blnBatchLoaded; }
  bool blnByRecord() const;
  // Whether a grid row is a subtotal row (marked in its row data).
  bool blnSubtotalRow(int row) const;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void subPlaceBatchPanel();
  void subListRows(bool byRecord);
  void subShowRows(int groupCol);
  void subConditionChanged();
  void subEnableCata();
  QString dateText(int i) const;
  int intGroupColumn() const;

  SqlPieces m_cond;
  QString m_strCond;
  QString m_strLocaList, m_strLocaListName;
  QStringList m_varMoveBatch;
  bool m_blnBatchLoaded = false;
  QStringList m_titles;
  QVector<QStringList> m_rows;  // the data rows of the last list, in date order
};

}  // namespace orvelt::statistics
