#pragma once
// The MeSH window: a heading found by its names or entry terms, shown in
// its trees with its allowed subheadings and entry terms, and handed back
// with the subheadings chosen ("heading|sub|sub"). With right 2027 the
// heading's names are changed in the ticked catalogue records and then in
// the thesaurus.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "authority/core/mesh.h"
#include "authority/core/rowmarks.h"
#include "platform/ui/ogrid.h"

class frmMesh : public QDialog {
  Q_OBJECT
 public:
  explicit frmMesh(QWidget *parent = nullptr);

  // In: 0 Chinese (CNMARC), 1 English; set before Form_Load.
  short m_iMode = 0;
  // Out: the heading and the chosen subheadings joined by "|"; "" when
  // nothing was chosen or no heading was shown in this opening.
  QString m_strResult;

  QLineEdit *txtSubject;
  QPushButton *cmdSearch, *cmdModify, *cmdOK, *cmdCancel;
  orvelt::ui::OGrid *vsfMesh, *vsfVice;
  QLabel *lblItems;
  QPlainTextEdit *txtItems;
  // The edit panel, in the place of vsfVice.
  QWidget *fraModify;
  QLabel *lblCN, *lblEN;
  QLineEdit *txtCN, *txtEN;
  orvelt::ui::OGrid *vsfMarcInfo;
  QPushButton *cmdModiOK, *cmdModiCancel;

  // The current heading: the one shown last in this program run.
  static const QString &strMeshID();
  static const QString &strMeshHeading();
  static const QString &strHeadingCn();
  static const QString &strHeadingEn();
  // Forgets it, as at the program's start (tests).
  static void subResetCurrentHeading();

  // Reads the subheading table and lays the window out in browse mode.
  void Form_Load();
  void subSearchMesh();
  // Shows the heading of the id; false when nothing of it is stored or a
  // query failed (reported), the display then as it was.
  bool subShowMeshTree(const QString &id);
  void vsfMesh_DblClick(int row);
  // A click on a subheading row marks it alone; on row 0 marks them all.
  void subMarkVice(int row);
  bool blnViceSelected(int row) const;
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdModify_Click();
  void cmdModiOK_Click();
  void cmdModiCancel_Click();

  // Whether a heading was shown in this opening (only then do 确定 and 修改
  // act on it).
  bool blnShownHere() const { return m_blnShownHere; }
  bool blnEditMode() const;
  bool running() const { return m_blnRunning; }
  // The record list: numbers, ticks and the result of the last run.
  QStringList recordNumbers() const;
  bool blnRecordTicked(int row) const;
  void subTickRecord(int row, bool on);

 protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void reject() override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void subInitGrids();
  void subSetColWidths();
  void subSetMeshWidths();
  void subShowBrowseMode(bool browse);
  void subPaintVice();
  void subFillRecordList();

  QVector<orvelt::authority::typMeshVice> m_viceTable;  // varViceTable
  QVector<orvelt::authority::typMeshVice> m_vice;       // the rows of vsfVice
  orvelt::authority::RowMarks m_viceMarks;
  QVector<bool> m_recordTicks;  // by record-list row, row 0 unused
  bool m_blnShownHere = false;
  bool m_blnActivated = false;
  bool m_blnRunning = false;
};
