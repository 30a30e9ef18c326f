#pragma once
// What src/installation.cpp installs for the batch and location windows.

class frmLocationSortWkr;

namespace orvelt::batches {

// The worker's location order for a business (1 cataloguing) as a child
// window in the main window's area (a window of its own when there is
// none), loaded when it opens; an open one is only brought forward, its
// lists and business as they are.
frmLocationSortWkr *openLocationSortWkr(int operType);

}  // namespace orvelt::batches
