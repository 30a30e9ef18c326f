#pragma once
// The record list printed through the grid report: its rows in their shown
// order and its shown columns, the record numbers as the rows' keys.

class frmMarcBrowse;

namespace orvelt::recordwindow {

// intPrintMarcList: fills the grid-report input from the list and shows
// the report "MARC列表" modally over the window.
void intPrintMarcList(frmMarcBrowse &window);

}  // namespace orvelt::recordwindow
