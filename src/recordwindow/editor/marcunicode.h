#pragma once
// The re-encoding the MARC export asks for when it writes UTF-16 files: a
// record handed over in the shared record buffer is filled into a grid that
// no one sees and rebuilt in UTF-16 units in the buffer itself. The grid is
// made on the first call and kept, as the export calls it once per record.

#include "marc/marcrecord.h"

namespace orvelt::editor {
class EditorGrid;
}

// The caller puts the record into g_typMarcBuf, calls both in this order
// and reads g_typMarcBuf back, with nothing in between.

// Fills the grid from a copy of g_typMarcBuf, which is not changed.
void MARC_BROWSE_FillMarc();
// Rebuilds g_typMarcBuf's data, directory and leader from the grid in
// UTF-16 units and sets its Unicode flag; nothing else of it changes. 0, or
// -1 (after a message, the buffer unchanged) when the record does not fit
// ISO 2709.
int MARC_EDIT_iRefreshUnicodeUpMarc();

// The same on another buffer.
void MARC_BROWSE_FillMarc(const typMarcRecord &buffer);
int MARC_EDIT_iRefreshUnicodeUpMarc(typMarcRecord &buffer);

// The grid the two work on, for tests.
orvelt::editor::EditorGrid &marcUnicodeGrid();
