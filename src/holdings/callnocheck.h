#pragma once
// The record list's check of copies without a call number: the records
// listed in a window of handed-over record numbers are marked when some
// copy of theirs has none.

#include <QSet>
#include <QString>
#include <QStringList>

class frmMarcBrowse;

namespace orvelt::holdings {

// The back colour of a listed record with a copy without a call number.
inline constexpr unsigned kCallNoMissingRgb = 0xA6CAF0;  // RGB(166, 202, 240)

// Of the record numbers, those with a copy whose call number is empty,
// asked chunk numbers at a time. A chunk whose query fails adds nothing
// and its numbers go into *unknown (no failure is reported).
QSet<QString> setRecordsWithoutCallNo(const QStringList &marcNos, int chunk = 500,
                                      QSet<QString> *unknown = nullptr);

// CallNoCheck of the window (load mode 0 only): each list row of a record
// with such a copy takes the colour, every other row white; a row whose
// query failed keeps its colour.
void CallNoCheck(frmMarcBrowse &window);

}  // namespace orvelt::holdings
