#pragma once
// A record dragged from one record window's browse toolbar to another's:
// the record taken when the drag starts, the private MIME type that names
// the window it came from, and the runner of the drag, which tests replace.
// The drag's armed flag and source window are shared with the holdings
// panel's copy drag (recordwindowglobals.h).

#include <QByteArray>
#include <QString>

#include <functional>

#include "marc/marcrecord.h"

class QMimeData;

namespace orvelt::ui {
class KeyedToolBar;
}

// The source window's current list record, taken when the drag starts; an
// empty strMarcNo means that no record is being dragged.
extern typMarcRecord g_typDragMarc;

namespace orvelt::recordwindow {

// Only a drop carrying this type is a record from a record window's browse
// toolbar; its data names the source window within this program.
inline constexpr const char *kRecordDragMimeType = "application/x-orvelt-record-window";

// The data that names a window: a drop is the dragged record's only when it
// names the window the drag began in.
QByteArray recordDragSourceKey(const void *window);

// Runs the drag of the bar carrying mime (the bar's startManualDrag, which
// takes the data); tests put a recorder in its place.
std::function<void(ui::KeyedToolBar &bar, QMimeData *mime)> &recordDragRunner();

}  // namespace orvelt::recordwindow
