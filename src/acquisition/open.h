#pragma once
// What src/installation.cpp installs for the acquisition import: the
// start-up step of its base data and the table chooser of its order files.

namespace orvelt::acquisition {

// The start-up's acquisition step: 0, or -1 (the start-up then ends).
int loadAcqBaseData();

// Puts frmCataMarcTableList in as the order files' table chooser.
void installAcquisitionWindows();

}  // namespace orvelt::acquisition
