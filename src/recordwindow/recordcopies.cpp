// The shown record taken whole from the grid, as the main window's copy
// and duplicate commands ask for it. The grid is read without the stamps
// of a save: the copy is stamped, or not, when it is saved itself.

#include "marc/iso2709.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

namespace {

// A record shown: the grid holds at least one field besides the leader.
bool blnHasFields(const typMarcRecord &record) {
  return record.intFieldCount > 0 && !record.strData.isEmpty();
}

}  // namespace

int frmMarcBrowse::MARC_BROWSE_CopyMarcToClipboard() {
  typMarcRecord record = m_typCurMarc;
  if (intGridToRecord(record, 1) != 0 || !blnHasFields(record)) return -1;
  g_typMarcClipboard = record;
  return 0;
}

namespace {

int createMarcString(frmMarcBrowse &w, bool unicode) {
  typMarcRecord record = w.m_typCurMarc;
  const int built = unicode ? w.intGridToRecordUnicode(record, 1) : w.intGridToRecord(record, 1);
  if (built != 0 || !blnHasFields(record)) return -1;
  const QString iso = strBuildIso2709(record);
  if (iso.isEmpty()) return -1;
  g_strMarcIsoBuf = iso;
  g_typMarcClipboard = record;
  return 0;
}

}  // namespace

int frmMarcBrowse::MARC_BROWSE_CreateMarcString() {
  return createMarcString(*this, false);
}

int frmMarcBrowse::MARC_BROWSE_CreateMarcStringUnicode() {
  return createMarcString(*this, true);
}

void frmMarcBrowse::MARC_BROWSE_Z39AutoSearch() {
  orvelt::recordwindow::recordWindowHooks().z39AutoSearch(*this);
}
