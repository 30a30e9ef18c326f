#pragma once
// The holdings panel of a record window: the copies of the record on show
// in spdProject, their order by a header click, the corner's count and its
// click back to the query order, a click reporting the copy, and the right
// press that prepares a copy for dragging to another record window.
//
// One panel object per window, made on its first use as a child of the
// window; installHoldingsPanel() (open.h) puts it into the window's hooks.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "common/db.h"

#include <functional>

class QDrag;
class frmMarcBrowse;

namespace orvelt::holdings {

// The MIME type of a copy dragged from a holdings panel; its data is the
// accession number (UTF-8).
inline constexpr const char *kCopyMimeType = "application/x-orvelt-copy";

class HoldingsPanel : public QObject {
  Q_OBJECT
 public:
  // The panel of the window, made when first asked for.
  static HoldingsPanel &of(frmMarcBrowse &window);

  frmMarcBrowse &window() const { return m_window; }
  // The copy rows of the last fill, in the query's order (m_varItemRows).
  const typSelectResult &itemRows() const { return m_varItemRows; }

  // Fills the panel with the copies of the record ("" empties it).
  void ShowItemInfo(const QString &strMarcNo);
  void RefreshItemInfo();
  // A click on a cell: a copy row reports the copy; a column header sorts
  // by it, ascending first, then the other way; the corner puts the query
  // order back.
  void spdProject_Click(int col, int row);
  void spdProject_MouseDown(int button);
  void spdProject_MouseMove();
  void spdProject_MouseUp();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  explicit HoldingsPanel(frmMarcBrowse &window);
  void sortBy(int col, bool descending);
  void renumberRows();
  void startDrag();

  frmMarcBrowse &m_window;
  typSelectResult m_varItemRows;
};

// The drag in progress: armed by a right press, started by the next move,
// ended by the release or the drop; cleared whenever it ends.
void subClearDragState();

// Runs a copy's drag (QDrag::exec); tests put a recorder in its place.
std::function<void(QDrag *)> &copyDragRunner();

}  // namespace orvelt::holdings
