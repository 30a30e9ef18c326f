#pragma once
// The offer after an authority heading changed: the linked bibliographic
// records, and on OK the old heading replaced by the new one in each of
// them, record by record. Each item ends in one state with its own text.

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "authority/core/headingchange.h"

class frmBMAuthUseMarc : public QDialog {
  Q_OBJECT
 public:
  explicit frmBMAuthUseMarc(QWidget *parent = nullptr);

  QString m_strOldHeading, m_strNewHeading;  // with indicators and codes
  QLabel *lblOldHeading, *lblNewHeading, *lblHelp;
  QListWidget *lstAuthList;
  QPushButton *cmdOK, *cmdCancel;

  // Sets the headings and their labels.
  void setHeadings(const QString &oldHeading, const QString &newHeading);
  // One item per link, its number and tag kept beside its line.
  void addLink(const orvelt::authority::typAuthLinkRef &link, const QString &line);
  // The state of each item after OK, in list order (empty before).
  const QVector<orvelt::authority::HeadingReplace> &states() const { return m_states; }
  bool running() const { return m_running; }

  void cmdOK_Click();

 protected:
  // The close box and Esc wait until a run has ended.
  void reject() override;
  void closeEvent(QCloseEvent *event) override;

 private:
  QVector<orvelt::authority::typAuthLinkRef> m_links;
  QVector<orvelt::authority::HeadingReplace> m_states;
  bool m_running = false;
};
