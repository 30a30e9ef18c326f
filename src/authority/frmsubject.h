#pragma once
// Subject headings of class numbers, or class numbers of a heading, from
// the subject table: the rows found, any of them ticked, handed back as
// "|item|item". The dialog only reads.

#include <QDialog>
#include <QPushButton>

#include "authority/core/rowmarks.h"
#include "authority/core/subjects.h"
#include "platform/ui/ogrid.h"

class frmSubject : public QDialog {
  Q_OBJECT
 public:
  explicit frmSubject(QWidget *parent = nullptr);

  // In: class numbers joined by "|" (mode 0) or a heading text (mode 1).
  QString m_strSrc;
  short m_iMode = 0;
  // Out: "|" and the item of each ticked row, in grid order; "" when none
  // was ticked or the dialog was cancelled.
  QString m_strResult;

  orvelt::ui::OGrid *vsfSubject;
  QPushButton *cmdOK, *cmdCancel;

  // Looks up m_strSrc (upper-cased and trimmed first) and fills the grid;
  // false when the look-up failed (reported; the dialog is then to close
  // with nothing).
  bool Form_Load();
  const orvelt::authority::RowMarks &marks() const { return m_marks; }
  const QVector<orvelt::authority::typSubjectRow> &subjectRows() const { return m_rows; }

  void subMarkRow(int row);
  void subUnmarkRow(int row);
  bool blnIsRowMarked(int row) const;
  // A click on a row toggles its tick.
  void vsfSubject_Click(int row);
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void subPaintMarks();
  void subSetColWidths();

  QVector<orvelt::authority::typSubjectRow> m_rows;
  orvelt::authority::RowMarks m_marks;
};
