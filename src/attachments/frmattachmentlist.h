#pragma once
// The attachment query window (附件查询): attachment rows across the
// catalogue by hand-over batch, location and name or ISBN; printed, or
// their records put into a work space. One instance, in the main window's
// area.

#include <QWidget>

#include "common/dbresult.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace orvelt::ui {
class OGrid;
}

class frmAttachmentList : public QWidget {
  Q_OBJECT
 public:
  explicit frmAttachmentList(QWidget *parent = nullptr);
  ~frmAttachmentList() override;

  void Form_Load();
  void fillBatchList();
  void cmdMoveBatch_Click();
  void lvMoveBatch_ColumnClick();
  void cmdSearch_Click();
  void cmdPrint_Click();
  void cmdAddWorkSpace_Click();
  // The designed size: the controls are placed by hand, so no layout gives one.
  QSize sizeHint() const override;

  // "UnAll" or "All": what the batch list's header click does next.
  QString headerImage() const { return m_strHeaderImage; }

  QGroupBox *fraBack[2] = {};
  QLineEdit *txtMoveBatch = nullptr;
  QPushButton *cmdMoveBatch = nullptr;
  QTreeWidget *lvMoveBatch = nullptr;
  QRadioButton *optTimeLimit[2] = {};
  QComboBox *cmbLocation = nullptr;
  QComboBox *cmbType = nullptr;
  QLineEdit *txtContent = nullptr;
  QLabel *lblRemark = nullptr;
  orvelt::ui::OGrid *spdAttachmentList = nullptr;
  QPushButton *cmdSearch = nullptr;
  QPushButton *cmdAddWorkSpace = nullptr;
  QPushButton *cmdPrint = nullptr;
  QPushButton *cmdExit = nullptr;

 protected:
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void rebuildBatchText();
  void layOut();
  void setHeaderImage(const QString &image);

  typSelectResult m_locations;
  QString m_strHeaderImage = QStringLiteral("UnAll");
};
