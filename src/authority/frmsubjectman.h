#pragma once
// The subject table's window: the headings of a class number (found under
// its longest leading part that has some), a heading added under a class
// number, one changed or deleted. A child window of the main window, one at
// a time. Every change is one statement in a transaction of its own.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "authority/core/rowmarks.h"
#include "platform/ui/ogrid.h"

class frmSubjectMan : public QWidget {
  Q_OBJECT
 public:
  explicit frmSubjectMan(QWidget *parent = nullptr);

  QLabel *lblClsNo, *lblSubject;
  QLineEdit *txtClsNo, *txtSubject;
  QPushButton *cmdSearch, *cmdAdd, *cmdModify, *cmdDel, *cmdExit;
  orvelt::ui::OGrid *vsfSubject;

  // The class number being looked up (the form that matched after a
  // search), and the one whose headings the grid lists ("" when none).
  QString m_strClsNo;
  const QString &listedClsNo() const { return m_strListedClsNo; }
  const orvelt::authority::RowMarks &marks() const { return m_marks; }

  void Form_Load();
  void cmdSearch_Click();
  void cmdAdd_Click();
  void cmdModify_Click();
  void cmdDel_Click();
  void cmdExit_Click();
  void vsfSubject_Click(int row);

  void subMarkRow(int row);
  void subUnmarkRow(int row);
  bool blnIsRowMarked(int row) const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void subPaintMarks();
  // The first ticked row from 1 down, 0 when none.
  int intTickedRow() const;
  // Lists the headings of the class number; false when the query failed
  // (reported, the grid as it was).
  bool blnSearch(const QString &clsNo);
  // After a change: the listed class number searched again, or a word
  // that the row was gone.
  void subAfterChange(qint64 changed);

  QString m_strListedClsNo;
  orvelt::authority::RowMarks m_marks;
};
