// Linked windows follow their owner to the record it shows.

#include "recordwindow/frmmarcbrowse.h"

void frmMarcBrowse::subSyncLinkedWindows() {
  // Nothing follows yet: the linked search and file windows come with their
  // commands.
}
