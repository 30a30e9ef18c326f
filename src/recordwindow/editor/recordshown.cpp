// What the editor does when the window shows another record.

#include "recordwindow/frmmarcbrowse.h"

void frmMarcBrowse::subRecordShown() {
  // Nothing of the editor belongs to a record yet.
}
