#pragma once
// The work-space window's command bar without its widgets: the buttons in
// their order, and which of them each event of the window enables,
// disables, presses or releases. The window sets its bar from the state
// this gives.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvelt::workspace {

// 0 push button, 1 separator, 4 check button (down or up on each click).
struct WorkSpaceButtonDef {
  const char *key;
  const char *image;
  int style;
  const char *text;  // caption and tooltip alike
  bool placed;       // Split1 is made but not placed on the bar
};

// Split1 first (not placed), then the 23 buttons in their order on the bar.
const std::vector<WorkSpaceButtonDef> &workSpaceButtons();

// The fifteen buttons that act on the chosen work space.
const QStringList &workSpaceCommandKeys();

struct WorkSpaceButtonState {
  bool enabled = true;
  bool down = false;
};
using WorkSpaceBarState = QHash<QString, WorkSpaceButtonState>;

enum class WorkSpaceBarEvent {
  TreeLoaded,        // the tree (re)loaded: nothing chosen, the list empty
  WorkerClicked,     // a worker node
  WorkSpaceClicked,  // a work-space node, own or shared alike
  RowsSelected,      // a data row clicked or SelAll: selectedRows says how many
  WorkSpaceDeleted,  // DelCata or DelCataAndMarc committed
};

// Every button enabled and up, as the bar is built.
WorkSpaceBarState initialWorkSpaceBar();

// The state after the event; selectedRows counts only for RowsSelected.
// TimeLimit, fresh, MultiSelect and Print are never disabled.
void applyWorkSpaceBarEvent(WorkSpaceBarState &state, WorkSpaceBarEvent event,
                            int selectedRows = 0);

}  // namespace orvelt::workspace
