/*
 * Ties combo boxes to the code tables by position, restores remembered control states, and fills
 * the grid of found class-serial rows. A list filled by fillCodeNames must stay in table order,
 * because chosenCode reads the code back by index alone; extra entries may only follow the table's
 * rows. initClassSerialGrid has to run before showClassSerialRows, which sets neither columns nor
 * headings.
 */
#include "holdings/callno/codelists.h"

#include "common/codetables.h"
#include "common/ui/formhelpers.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"

namespace orvelt::callno {

void fillCodeNames(QComboBox *list, const typSelectResult &table) {
  list->clear();
  for (int r = 0; r < table.lngRecordCount; ++r) list->addItem(table.text(1, r));
  // A combo box that was empty selects its first item as soon as one is added, so the choice is
  // cleared after the fill.
  list->setCurrentIndex(-1);
}

QString chosenCode(const QComboBox *list, const typSelectResult &table) {
  // With a table of 3 rows, index 3 (an appended entry) and index -1 (no choice) both give an
  // empty string.
  const int i = list->currentIndex();
  return i >= 0 && i < table.lngRecordCount ? table.text(0, i) : QString();
}

void restoreRememberedState(QWidget *control) {
  QWidget *form = formOfControl(control);
  const QString section = form->objectName().isEmpty()
                              ? QString::fromLatin1(form->metaObject()->className())
                              : form->objectName();
  if (orvelt::getSetting(section, control->objectName()).isEmpty()) return;
  subRestoreControlState(control);
}

void initClassSerialGrid(orvelt::ui::OGrid *grid) {
  grid->setFamily(orvelt::ui::OGrid::Family::Spread);
  grid->setCols(7);
  grid->setRows(1);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setEditable(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  const char *const heads[] = {"", "文献类型", "分类法", "分类号", "最大号", "后缀", "分组"};
  for (int c = 0; c < 7; ++c) grid->setTextMatrix(0, c, QString::fromUtf8(heads[c]));
  const int widths[] = {500, 1400, 1200, 1500, 1100, 800, 1200};
  for (int c = 0; c < 7; ++c) grid->setColWidth(c, widths[c]);
  subSetListFont(grid);
}

void showClassSerialRows(orvelt::ui::OGrid *grid, const typSelectResult &found) {
  grid->setRedraw(false);
  // Row 0 is the header, so record r lands in grid row r + 1 and an empty result leaves the header
  // alone.
  grid->setRows(found.lngRecordCount + 1);
  for (int r = 0; r < found.lngRecordCount; ++r) {
    const int row = r + 1;
    grid->setTextMatrix(row, 0, QString::number(row));
    grid->setTextMatrix(row, 1, strDocTypeName(found.text(0, r)));
    grid->setTextMatrix(row, 2, strClsSchemeName(found.text(1, r)));
    grid->setTextMatrix(row, 3, found.text(2, r));
    grid->setTextMatrix(row, 4, found.text(3, r));
    grid->setTextMatrix(row, 5, found.text(4, r));
    grid->setTextMatrix(row, 6, strClsGroupName(found.text(5, r)));
  }
  grid->setRedraw(true);
  if (found.lngRecordCount > 0) grid->setCurrentCell(1, 1);
}

}  // namespace orvelt::callno
