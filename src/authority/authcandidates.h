#pragma once
// What the linking dialog and the responsibility-name dialog share: the
// hits of a search in cboAuth, the candidate shown in the grid vsfBM with
// its heading rows marked, and the record window they hand their result to.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "authority/core/authcalls.h"
#include "authority/core/authsearch.h"
#include "authority/core/rowmarks.h"
#include "platform/ui/ogrid.h"

class frmMarcBrowse;

namespace orvelt::authority {

// Paints the marks of the rows over the columns firstCol .. lastCol in the
// mark colour, the others ivory.
void subPaintRowMarks(orvelt::ui::OGrid &grid, const RowMarks &marks, int firstCol, int lastCol);

class AuthCandidateDialog : public QDialog {
  Q_OBJECT
 public:
  // window: the record window that gets the result; the dialog adds nothing
  // once it has closed.
  AuthCandidateDialog(frmMarcBrowse *window, QWidget *parent);

  short m_iMarcType = 0;
  QLineEdit *txtField, *txtFieldContent;
  QPushButton *cmdSearch, *cmdOK, *cmdExit;
  QComboBox *cboAuth;
  orvelt::ui::OGrid *vsfBM;

  // The hits of the last search and the marks of the candidate shown.
  const QVector<typAuHit> &hits() const { return m_hits; }
  const RowMarks &marks() const { return m_marks; }
  // The candidate at the list index, loaded when first shown.
  void subShowCandidate(int index);
  // The marked rows of the shown candidate, from row 1 down.
  QVector<typCandidateRow> markedRows() const;

 protected:
  void showEvent(QShowEvent *event) override;
  // The search the window runs once, when it is first shown.
  virtual void firstShown() = 0;
  // Hands the calls to the record window, when it is still open.
  void subApply(const QVector<typAuthCall> &calls);
  QChar delimiter() const;
  bool blnHeadingTag(const QString &tag) const;

  QPointer<frmMarcBrowse> m_window;
  QVector<typAuHit> m_hits;
  QVector<typCandidateRow> m_rows;  // of the candidate shown, rows 1 on
  RowMarks m_marks;
  bool m_shown = false;

 private:
  void keyInCell(QKeyEvent *event, int row, int col);
};

}  // namespace orvelt::authority
