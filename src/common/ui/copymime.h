#pragma once
// The MIME type of a holdings copy dragged out of the holdings panel: its
// data is the copy's accession number in UTF-8. The panel starts the drag;
// the panel, the print queue and the system sequence take the drop.

namespace orvelt::ui {

inline constexpr const char *kCopyMimeType = "application/x-orvelt-copy";

}  // namespace orvelt::ui
