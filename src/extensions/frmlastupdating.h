#pragma once
// frmLastUpdating ("最新更新"): the release notes of one module, read once
// from their folder, in one grid grouped by issue time, grouped by
// category or as a flat list. Groups fold; the text zooms from 8 to 15
// points; F5 opens the file an item came from.

#include <QDialog>
#include <QMenu>

#include "extensions/core/releasenotes.h"
#include "platform/ui/ogrid.h"

class frmLastUpdating : public QDialog {
  Q_OBJECT
 public:
  explicit frmLastUpdating(QWidget *parent = nullptr);

  QString m_Signature;
  QString m_LoadPath;

  orvelt::ui::OGrid *vsUpdating;
  QMenu *mnuPop;
  QAction *mnuDisplayByGroup, *mnuDisplayByIssueID, *mnuDisplayByCatalog, *mnuFontZoomIn,
      *mnuFontZoomOut, *mnnViewInExplorer;

  // The window's load: reads the folder and fills grouped by issue time.
  void Form_Load();
  // 0 grouped by issue time, 1 grouped by category, 2 flat.
  int mode() const { return m_mode; }
  const QList<typUpdateItem> &items() const { return m_items; }
  double fontSize() const { return m_fontSize; }

  void subFillByIssue() { fillGrouped(0); }
  void subFillByCatalog() { fillGrouped(1); }
  void subFillFlat();
  bool blnIsGroupRow(int row) const;
  bool blnIsGroupExpanded(int row) const;
  void subSetGroupExpanded(int row, bool open);

  void mnuDisplayByIssueID_Click();
  void mnuDisplayByCatalog_Click();
  void mnuDisplayByGroup_Click();
  void mnuFontZoomIn_Click();
  void mnuFontZoomOut_Click();
  void mnnViewInExplorer_Click();
  // The grid's events as the mouse gives them.
  void vsUpdating_Click(int row, int col);
  void vsUpdating_DblClick(int row, int col);
  void vsUpdating_HeaderClick(int col);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void setUpGrid(bool grouped);
  void fillGrouped(int mode);
  int lngAddGroupRow(const QString &text);
  void applyFont();
  void layoutGrid();
  bool handleKey(QKeyEvent *event);

  QList<typUpdateItem> m_items;
  int m_mode = 0;
  double m_fontSize = 9;
  Qt::SortOrder m_nextOrder = Qt::AscendingOrder;
  int m_sortedCol = -1;
};

namespace orvelt::extensions {

// The login window's link: the release notes of this module ("qz.orvelt.bm",
// the program folder's Update/编目), modal over owner.
void showLastUpdating(QWidget *owner);

}  // namespace orvelt::extensions
