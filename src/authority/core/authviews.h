#pragma once
// The lines of the two link views: an authority record by its heading,
// references and class number, a bibliographic record by its number,
// title, author, ISBN and publisher; and the heading fields of a format.

#include <QString>
#include <QStringList>

#include "marc/marcrecord.h"

namespace orvelt::authority {

// The tags of the heading list of a format (row 1 of its index groups).
QString strHeadingList(int marcFormat);
// Whether a tag counts as a heading field of the list (a plain substring
// test: an empty tag always counts).
bool blnInHeadingList(const QString &headingList, const QString &tag);

// The lines of an authority record: rows 1 to 3 of its format's index
// groups (heading, see, see also) a line per field, row 4 (class number)
// a line per subfield; then the separator of 51 hyphens. A record that
// could not be read gives the separator alone.
QStringList authorityRecordLines(const typMarcRecord &record);
// Number and title, then author, ISBN and publisher indented by twelve
// blanks; then the separator of 52 hyphens.
QStringList biblioRecordLines(const QString &marcNo, typMarcRecord &record);

}  // namespace orvelt::authority
