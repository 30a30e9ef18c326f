#pragma once
// What src/main.cpp installs into the shell's neighbours for the record
// window.

#include "common/ui/recordwindowrequest.h"

class QWidget;

namespace orvelt::recordwindow {

// Opens a new record window on the request: writes the shared opener inputs
// of its load mode, sets the window's public variables and shows it in the
// main window's area (a window of its own when there is none), which loads
// it. The window, or null when its load closed it. Openers that the user
// starts for a new result check the window limit first.
QWidget *openRecordWindow(const orvelt::ui::RecordWindowRequest &request);

// The record clipboard and the ISO 2709 text of the last copy as a new
// record, for the main window's duplicate command.
typMarcRecord *marcClipboard();
QString marcIsoText();

}  // namespace orvelt::recordwindow
