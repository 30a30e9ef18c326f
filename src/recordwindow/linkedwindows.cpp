// Linked windows follow their owner to the record it shows.

#include "recordwindow/frmmarcbrowse.h"

void frmMarcBrowse::subSyncLinkedWindows() {
  // The linked search and file windows follow with their commands; who
  // watches the window learns of every move.
  emit linkedWindowsSynced();
}
