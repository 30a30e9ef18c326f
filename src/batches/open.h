#pragma once
// What src/installation.cpp installs for the batch and location windows.

#include <QString>

class frmLocationSortWkr;
class frmTransferDoc;
class frmMoveBatch;
class frmExportTransfer;
class frmMissingProp;

namespace orvelt::batches {

// The worker's location order for a business (1 cataloguing) as a child
// window in the main window's area (a window of its own when there is
// none), loaded when it opens; an open one is only brought forward, its
// lists and business as they are.
frmLocationSortWkr *openLocationSortWkr(int operType);

// The batch windows, each a child window of the main window, one of each:
// an open (or hidden) one is shown and brought forward as it was. The
// hand-over documents take the caption given ("交接批次", or
// "按交接批次打印书标" for the label command). Null when the first listing
// failed (the window then closed).
frmTransferDoc *openTransferDoc(const QString &caption);
frmMoveBatch *openMoveBatch();
// The hand-over archive ("交接单整理"); the caller has checked right 2019.
frmExportTransfer *openExportTransfer();
frmMissingProp *openMissingProp();

}  // namespace orvelt::batches
