#pragma once
// The linked Z39.50 search of the record window: the shown record's values
// for the first five search attributes, searched in the local catalogue,
// the copy-cataloguing store and the Z39.50 targets of the window's search
// set, listed in the one linked window (reused, or opened and tiled beside
// its owner).

#include <QString>
#include <QStringList>

class frmMarcBrowse;

namespace orvelt::remote {

// What a linked search looks for: the values, the two local statements
// ("" when no condition takes part) and the postfix query.
struct LinkedSearch {
  QStringList values;  // one per attribute of the first five ("" off)
  QString mainSql, asordSql;
  QString query, queryUnicode;
  bool blnAnyValue() const;
};

// The values of the shown record (unsaved edits included) under the
// window's condition flags, and what they search.
LinkedSearch linkedSearchOf(frmMarcBrowse &owner);

// subLinkedSearch: searches for the shown record in the linked window.
void subLinkedSearch(frmMarcBrowse &owner);
// MARC_BROWSE_Z39AutoSearch: the conditions dialog's choices, then the
// linked search; the dialog is shown when it has nothing to search.
void z39AutoSearch(frmMarcBrowse &owner);

void installLinkedSearch();

}  // namespace orvelt::remote
