#pragma once
// The bibliographic data export window (书目数据导出): records picked one by
// one with a quick search go into an export list with their price and
// copies, and the whole list goes out as a workbook table, appended to a
// GBK MARC file, or both. A child window of the main window, maximised;
// one at a time (exchange/open.h).
//
// The list lives as long as the window. While the workbook step runs the
// window's commands wait (the window is disabled), so the list cannot
// change under it.

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

#include "exchange/core/marcoutlist.h"
#include "marc/marcrecord.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvelt::ui {
class OGrid;
}
namespace orvelt::editor {
class EditorGrid;
struct EditorValues;
}  // namespace orvelt::editor

class frmMarcOut : public QWidget {
  Q_OBJECT
 public:
  explicit frmMarcOut(QWidget *parent = nullptr);
  ~frmMarcOut() override;

  // Columns of the export list.
  enum : int {
    ColSeq = 0,
    ColTitle = 1,
    ColPrice = 6,
    ColCopies = 7,
    ColMarcNo = 8,
    ListCols = 9
  };

  QComboBox *cboQuickSearch;
  QLineEdit *txtSearch;
  orvelt::ui::OGrid *vsfCont;
  QPushButton *cmdSelAll, *cmdDeSelAll, *cmdDel;
  QLabel *lblSaveType;
  std::array<QCheckBox *, 2> chkType;  // 0 Marc, 1 工作簿
  QPushButton *cmdOutput;
  orvelt::ui::OGrid *vsfBM;
  QLabel *lblWarning;
  orvelt::ui::OGrid *vsfBookSel;
  orvelt::ui::OGrid *vsfBookLst;

  void Form_Load();
  // The number of hits, 0 when nothing ran, it failed (reported) or found
  // too many (said).
  int intQuickSearch();
  // Enter in the search box.
  void txtSearch_Enter();
  // The keypad's "+" in the search box: edit the current row's copies.
  void txtSearch_KeypadPlus();
  void vsfBookSel_Choose();
  void vsfBookSel_RowColChange();
  void vsfBookLst_Click(int row);
  void vsfBookLst_RowColChange();
  void cmdSelAll_Click();
  void cmdDeSelAll_Click();
  void cmdDel_Click();
  void cmdOutput_Click();
  void subAddToExportList();

  const typMarcRecord &currentRecord() const { return m_typCurMarc; }
  const QVector<orvelt::exchange::MarcOutHit> &searchResult() const { return m_hits; }
  bool isExporting() const { return m_exporting; }
  bool isRowMarked(int row) const;

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void layoutControls();
  void setupGrids();
  void subFitSummaryGrid();
  void clearSummary();
  void fillSummary(const orvelt::exchange::MarcOutHit &hit);
  // Loads the record and shows it in the preview, which hides the hit list.
  void showRecord(const QString &marcNo);
  void showPreview(bool on);
  void paintListRow(int row, bool marked);
  void editCopies();
  void focusSearch();
  QStringList listMarcNos() const;

  std::unique_ptr<orvelt::editor::EditorValues> m_host;
  std::unique_ptr<orvelt::editor::EditorGrid> m_preview;
  QVector<orvelt::exchange::MarcOutHit> m_hits;
  QString m_strCurMarcNo;
  typMarcRecord m_typCurMarc;
  bool m_loaded = false;
  bool m_exporting = false;
  bool m_inListEvent = false;
  bool m_previewShown = false;
};
