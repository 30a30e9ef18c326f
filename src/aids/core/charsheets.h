#pragma once
// The character sheets of the phrase dialog's special-character tab: runs
// of GBK double-byte codes, each decoded on its own, one cell per code.

#include <QString>
#include <QStringList>

namespace orvelt::aids {

inline constexpr int kCharSheetCount = 11;
inline constexpr int kCharSheetCols = 18;
// The sheet selected when the dialog opens: "标点符号".
inline constexpr int kCharSheetFirst = 6;

struct CharSheet {
  const char *name;  // the list entry (UTF-8)
  unsigned first;    // first GBK code, lead byte high; 0 for a sheet of none
  unsigned last;
};

// The eleven sheets in list order.
const CharSheet &charSheet(int index);

// The cells of a sheet, one per code from the first to the last, in code
// order: the code's character, or "?" for a code GBK leaves unassigned.
// Empty for a sheet without codes or an index out of range.
QStringList arrCharSheetCells(int index);

}  // namespace orvelt::aids
