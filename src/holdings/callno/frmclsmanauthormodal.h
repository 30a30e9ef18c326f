#pragma once
// The call-number and author-number browser of the copy dialogs
// ("作者号管理"): the call numbers in use that begin with a text, or those of
// the records found under an index heading (the duplicate-check
// strategies), each with its record's summary; any record shown in full
// with its copies. It changes nothing and hands nothing back.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "common/dbresult.h"
#include "marc/marcrecord.h"
#include "platform/ui/ogrid.h"

class frmClsManAuthorModal : public QDialog {
  Q_OBJECT
 public:
  explicit frmClsManAuthorModal(QWidget *parent = nullptr);

  // The call-number text the opener hands in; searched when the window
  // opens on the call-number mode.
  QString m_strCallNo;

  QComboBox *cboSearch;
  QLineEdit *txtContent;
  QPushButton *cmdNext, *cmdSearch, *cmdMode, *cmdExit;
  orvelt::ui::OGrid *vsfClass, *vsfBM, *spdProject;

  // The copies of a record in the copies grid.
  void ShowItemInfo(const QString &strMarcNo);

  void Form_Load();
  void Form_Activate();
  void cboSearch_Click();
  void cmdNext_Click();
  void cmdSearch_Click();
  void cmdMode_Click();
  void vsfClass_Click(int row, int col);
  // F8 in the search box: the special-character dialog on its text.
  void txtContent_F8();

  const typSelectResult &hits() const { return m_varHits; }
  const QString &selectedMarcNo() const { return m_strSelMarcNo; }
  bool showingRecord() const { return m_blnShowRecord; }
  int sortState() const { return m_intSortState; }

 protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void showList();
  void showRecord(const typMarcRecord &record);
  void sortList(int col, Qt::SortOrder order);
  void markRow(int row);
  void layoutGrids();

  typSelectResult m_varHits;
  typSelectResult m_varCopies;
  QString m_strSelMarcNo;
  bool m_blnShowRecord = false;
  int m_intSortState = 10;
  int m_intValuePos = 0;
  bool m_loaded = false;
};

namespace orvelt::callno {

// Opens the browser modally as the copy dialogs do: on the call-number text,
// with the search mode chosen and the search text put in the box.
void showAuthorBrowser(QWidget *parent, const QString &callNo, int searchMode, const QString &text);

}  // namespace orvelt::callno
