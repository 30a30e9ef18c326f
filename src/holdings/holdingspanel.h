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

#include "common/dbresult.h"
#include "common/ui/copymime.h"

#include <functional>

class QDrag;
class QKeyEvent;
class frmMarcBrowse;

namespace orvelt::holdings {

using orvelt::ui::kCopyMimeType;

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

  // The commands (panelcommands.cpp): a double-click or Enter changes the
  // copy (the copy dialog while the retrospective status is on, else the
  // copy editor), Insert and Delete add and delete copies in the copy
  // dialog while that status is on, F5 queues spine labels, and a copy
  // dropped from another record window's panel moves to this record.
  void spdProject_DblClick(int col, int row);
  // Windows key codes (13 Enter, 45 Insert, 46 Delete, 116 F5); the shift
  // state is not looked at.
  void spdProject_KeyDown(int keyCode, int shift);
  // A copy dragged from a holdings panel (g_frmDragSource) was dropped
  // here. Only the holdings panels' drag type is taken: the pointer shows
  // whether a drag over the panel may drop.
  void spdProject_DragDrop(const QString &propNo);
  void subHoldingsToPrintQueue();
  // The record's call numbers into its editor grid, then the panel filled
  // again, as after every copy dialog.
  void subAfterCopyDialog();
  // The panels of the other record windows that show the same catalogue
  // record are filled again: their copies changed here.
  void subRefreshOtherWindows(const QString &strMarcNo);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  explicit HoldingsPanel(frmMarcBrowse &window);
  void sortBy(int col, bool descending);
  void renumberRows();
  void startDrag();
  // Whether a command may act: a bibliographic record on show.
  bool blnBiblioShown() const;
  // The position (column 23) of the grid's row, -1 when it is no copy row.
  int positionOfRow(int row) const;
  // Opens the copy dialog or the copy editor on the copy at position (-1
  // a new copy) in a mode, as the commands open them.
  void openCopyDialog(bool editor, int mode, int position);
  // After a delete: the question whether the call number no copy carries
  // any more goes too.
  void subAskDeleteCallNo(const QString &callNo);
  // The panel's own keys and drops; true when taken.
  bool keyPress(QKeyEvent *event);
  bool dropEvent(QEvent *event);

  frmMarcBrowse &m_window;
  // The window's grid, compared by address only: its events may come while
  // the window is being destroyed.
  const QObject *m_grid;
  typSelectResult m_varItemRows;
};

// The drag in progress: armed by a right press, started by the next move,
// ended by the release or the drop; cleared whenever it ends.
void subClearDragState();

// Runs a copy's drag (QDrag::exec); tests put a recorder in its place.
std::function<void(QDrag *)> &copyDragRunner();

}  // namespace orvelt::holdings
