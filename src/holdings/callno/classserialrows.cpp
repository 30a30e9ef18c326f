/*
 * Carries the change and delete commands of a class-serial window from the grid's active row to
 * the editor or the database, and opens the editor for adding. Changing and deleting map the
 * active row through intActiveFoundRow and return false when it matches no found row. The result
 * passed in must be the one the grid shows, since the two are matched by position alone.
 */
#include "holdings/callno/classserialrows.h"

#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "holdings/callno/frmclassedit.h"
#include "platform/ui/ogrid.h"

namespace orvelt::callno {

int intActiveFoundRow(const orvelt::ui::OGrid *grid, const typSelectResult &found) {
  const int r = grid->row() - 1;
  return r >= 0 && r < found.lngRecordCount ? r : -1;
}

void subAddClassSerial(QWidget *window) {
  frmClassEdit::showAdd(window);
}

bool blnChangeFoundRow(QWidget *window, orvelt::ui::OGrid *grid, const typSelectResult &found) {
  const int r = intActiveFoundRow(grid, found);
  if (r < 0) return false;
  const int row = r + 1;
  frmClassEdit::showChange(window, found.text(0, r), found.text(1, r), found.text(5, r),
                           grid->textMatrix(row, 3), grid->textMatrix(row, 4),
                           grid->textMatrix(row, 5));
  return true;
}

bool blnChangeClickedRow(QWidget *window, orvelt::ui::OGrid *grid, const typSelectResult &found,
                         int row) {
  if (row < 1 || row > found.lngRecordCount) return false;
  // Must come first, since blnChangeFoundRow takes its row from the grid's active cell.
  grid->setCurrentCell(row, 1);
  return blnChangeFoundRow(window, grid, found);
}

bool blnDeleteFoundRow(const orvelt::ui::OGrid *grid, const typSelectResult &found) {
  const int r = intActiveFoundRow(grid, found);
  if (r < 0) return false;
  // Asked before the transaction begins, so none stays open while the question waits.
  if (intShowMsg(QStringLiteral("QCM003")) != 1) return false;
  DbStatement del = DbStatement::call(QStringLiteral("DELETE01_max_class_serial"));
  // Document type, scheme, class number and group together identify the row; the maximum plays no
  // part.
  del.text(found.text(0, r)).text(found.text(1, r)).text(found.text(2, r)).text(found.text(5, r));
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return false;
  }
  g_intDbRet = LIB_DB_Run(del);
  if (g_intDbRet < 0) {
    tx.rollback();
    LIB_ReportError();
    return false;
  }
  if (tx.commit() < 0) {
    LIB_ReportError();
    return false;
  }
  return true;
}

}  // namespace orvelt::callno
