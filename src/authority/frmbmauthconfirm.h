#pragma once
// The link confirmation dialog: the candidate links of one bibliographic
// record with tick boxes; OK rewrites the record's links to the ticked
// ones. No window of the program opens it.

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "authority/core/headingchange.h"

class frmBMAuthConfirm : public QDialog {
  Q_OBJECT
 public:
  explicit frmBMAuthConfirm(QWidget *parent = nullptr);

  QString m_strMarcNo;
  QListWidget *lstAuthList;
  QPushButton *cmdOK, *cmdCancel;

  // One unticked item per candidate link, its number and tag kept beside
  // its text.
  void addLink(const orvelt::authority::typAuthLinkRef &link, const QString &text);
  // Writes the ticked links and closes; a failure is said and the dialog
  // stays open.
  void cmdOK_Click();

 private:
  QVector<orvelt::authority::typAuthLinkRef> m_links;
};
