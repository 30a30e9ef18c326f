#pragma once
// What src/installation.cpp installs for the acquisition import: the
// start-up step of its base data and the table chooser of its order files.

class QWidget;

namespace orvelt::acquisition {

// The start-up's acquisition step: 0, or -1 (the start-up then ends).
int loadAcqBaseData();

// Puts frmCataMarcTableList in as the order files' table chooser and
// frmNewDataType as the import-format editor.
void installAcquisitionWindows();

// Opens the order-import window (or brings the open one forward).
QWidget *openAsordAutoIn();
// Opens the acceptance window of vendors' MARC files (or brings the open
// one forward).
QWidget *openCheckAuto();

}  // namespace orvelt::acquisition
