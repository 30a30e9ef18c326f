/*
 * Re-encodes a record by way of a grid that lives in one function-static GridConversion. Filling
 * and rebuilding share that object, so a rebuild works on whatever record was filled in last; the
 * overloads without a parameter use g_typMarcBuf.
 */
#include "recordwindow/editor/marcunicode.h"

#include "marc/recordbuffer.h"
#include "recordwindow/editor/editorgrid.h"

namespace {

orvelt::editor::GridConversion &conversion() {
  static orvelt::editor::GridConversion c(orvelt::editor::GridWindow::MarcUnicode);
  return c;
}

}  // namespace

orvelt::editor::EditorGrid &marcUnicodeGrid() {
  return conversion().grid();
}

void MARC_BROWSE_FillMarc(const typMarcRecord &buffer) {
  const typMarcRecord copy = buffer;
  conversion().subRecordToGrid(copy);
}

int MARC_EDIT_iRefreshUnicodeUpMarc(typMarcRecord &buffer) {
  return conversion().intGridToRecordUnicode(buffer, 1);
}

void MARC_BROWSE_FillMarc() {
  MARC_BROWSE_FillMarc(g_typMarcBuf);
}

int MARC_EDIT_iRefreshUnicodeUpMarc() {
  return MARC_EDIT_iRefreshUnicodeUpMarc(g_typMarcBuf);
}
