#pragma once
// What src/main.cpp installs into the shell's neighbours for the class-serial
// windows.

namespace orvelt::callno {

// Opens the class-serial manager as a child window in the main window's
// area (a window of its own when there is none), or brings the open one
// forward: there is one manager.
void openClassManager();

// Opens the class-serial import and export window (frmClsMaxIO) the same
// way: one window, an open one brought forward.
void openClassSerialIo();

}  // namespace orvelt::callno
