#pragma once
// The Z39.50 search and download of the record window, installed into its
// hooks: the search of a load-mode-1 window, the full record, the close
// that waits a moment for the connections, and the caption's status.

class frmMarcBrowse;

namespace orvelt::z39 {
class Z39Search;
}

namespace orvelt::remote {

void installZ39Download();

// The search of a window (null when it has none).
z39::Z39Search *z39SearchOf(frmMarcBrowse &window);

}  // namespace orvelt::remote
