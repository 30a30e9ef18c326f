#pragma once
// The duplicate-check dialog: one row per duplicate-check strategy, each a
// tick, a value box proposing the record's values for the strategy and a
// ">>" that steps through them. The check looks in the catalogue or in the
// copy-cataloguing store for records that share every ticked key, and
// opens its hits in a new record window.

#include "search/core/findsamequery.h"

#include <QDialog>
#include <QString>
#include <QVector>

class QCheckBox;
class QPushButton;

namespace orvelt::search {
class ValueBox;
}

class frmFindSameBox : public QDialog {
 public:
  explicit frmFindSameBox(QWidget *parent = nullptr);
  ~frmFindSameBox() override;

  // Set by the opener before the dialog loads.
  QString m_MarcNo;         // the record left out of the hits, "" none
  short m_MarcLibType = 0;  // 0 the catalogue, 1 the copy-cataloguing store
  QString m_strDocType;     // the checked record's document type

  // Element i belongs to strategy i of g_arrDupStrategy.
  QVector<QCheckBox *> chkOption;
  QVector<orvelt::search::ValueBox *> txtContent;
  QVector<QPushButton *> cmdNext;
  QPushButton *cmdOK;
  QPushButton *cmdCancel;
  QCheckBox *chkSameDoc;

  // Runs once, on the first showing or when an opener calls it first.
  void Form_Load();
  void Form_Activate();
  void chkOption_Click(int index);
  void cmdNext_Click(int index);
  void cmdOK_Click();
  void cmdCancel_Click();
  // The next proposed value of the row into its box.
  void subShowNextDupValue(int index);

  // The conditions as the controls hold them.
  orvelt::search::FindSameConditions conditions() const;
  // The check of the controls: the number of hits, or -1 when the query
  // failed (reported).
  int intFindSameQuery();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void addRow(int index);
  void showInBox(int index, const QString &text);
  void fitCaptions(int count);

  bool m_loaded = false;
  bool m_activated = false;
  QVector<int> m_arrValuePos;  // per row: 0 before the first value
};
