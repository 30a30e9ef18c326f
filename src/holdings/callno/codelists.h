#pragma once
// What the class-serial windows share: the code-table lists (names in
// table order, so list position i is row i of the table and column 0 its
// code), remembered control states and the list of found rows.

#include <QComboBox>
#include <QWidget>

#include "common/dbresult.h"

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::callno {

// Fills the list with column 1 of every row, choosing nothing.
void fillCodeNames(QComboBox *list, const typSelectResult &table);

// The code of the chosen entry; "" when none is chosen or the entry is past
// the table (the "全部" that some lists end with).
QString chosenCode(const QComboBox *list, const typSelectResult &table);

// Restores a control's remembered state only where one was remembered, so
// a control without one keeps what its window gave it.
void restoreRememberedState(QWidget *control);

// The list of found class-serial rows both class-serial windows show: a
// header row "文献类型", "分类法", "分类号", "最大号", "后缀", "分组" over
// columns 1 to 6, the row numbers in column 0.
void initClassSerialGrid(orvelt::ui::OGrid *grid);
// One grid row per found row (doc_type_code, cls_id, cls_no, max_serial,
// postfix, grp_code), codes shown by name; the first row made the active one.
void showClassSerialRows(orvelt::ui::OGrid *grid, const typSelectResult &found);

}  // namespace orvelt::callno
