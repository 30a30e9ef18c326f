#pragma once
// The publisher pick dialog: the candidates the editor found for an ISBN's
// publisher code, one row chosen by OK. It reads nothing itself.

#include <QDialog>
#include <QPushButton>

#include "platform/ui/ogrid.h"

// The row chosen at the last use, counted from 1; 0 for none.
extern int g_intPubSelRow;

class frmPubSel : public QDialog {
  Q_OBJECT
 public:
  explicit frmPubSel(QWidget *parent = nullptr);

  orvelt::ui::OGrid *spdPubList;
  QPushButton *cmdOK, *cmdCancel;

  // Rows of press_name, press_address, country_code and area_code.
  void setCandidates(const QVector<QStringList> &rows);

  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  // Esc and a close by the window system are Cancel.
  void reject() override;
};
