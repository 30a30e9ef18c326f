#pragma once
// What src/main.cpp installs into the shell's neighbours for the search
// dialogs.

class QWidget;

namespace orvelt::search {

// Shows the book-search dialog modally for the record kind (0 catalogue, 1
// store, 2 authority) as the commands of the main window and the record
// window open it: the store's dialog with its own caption, the catalogue's
// with the export when the data-export dialog exists. When it returns,
// g_varResultList holds what the opener reads: hits, no records (none
// found, or exported), or nothing at all (cancelled).
void subShowBookSearch(int kind, QWidget *parent);

}  // namespace orvelt::search
