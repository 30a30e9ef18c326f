// The edit toolbar's record-number box: the same keys as the browse box
// (digits, Backspace, and Enter, which shows the record of that position).

#include "recordwindow/frmmarcbrowse.h"

bool frmMarcBrowse::txtPointerEdit_KeyPress(int keyAscii) {
  return subPointerKey(txtPointerEdit, keyAscii);
}
