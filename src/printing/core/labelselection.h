#pragma once
// What the label print selection dialogs decide without their widgets: the
// start-position check against the template's rows and columns, and the
// copies of a hand-over document or retrospective batch in their three
// orders with the cataloguer filter that makes the label window's mode-2
// source.

#include <QString>

#include "common/dbresult.h"
#include "printing/core/cardparams.h"

namespace orvelt::printing {

// The message of a refused start position.
QString strStartPositionMessage();
// The typed start row and column as the dialogs hand them on: rounded, or
// false when either is not above 0 or beyond the template's Rows or Cols
// (a template of 0 rows or columns refuses every start).
bool blnStartPosition(const QString &row, const QString &col, const typBookMarkParam &param,
                      int *startRow, int *startCol);

// The batch's copy sets. Copy rows hold call_no, year, vol_peri,
// dis_location, prop_no, bar_code, marc_rec_no, shelf_no; the check-time
// rows check_time as a ninth column (hand-over documents only).
struct BatchCopySets {
  typSelectResult varBatchWorkers;   // distinct cataloguers
  typSelectResult varRecordWorkers;  // cataloguer, record number
  typSelectResult varRowsByPropNo;
  typSelectResult varRowsByCallNo;
  typSelectResult varRowsByCheckTime;
};
// iMode 0 a hand-over document, 1 a retrospective batch (its copies
// without an acceptance batch: NULL or ''). 0, or -1 after the failure was
// reported.
int intReadBatchCopies(const QString &strMoveBatch, int iMode, BatchCopySets *sets);

enum LabelOrder { OrderPropNo = 0, OrderCallNo = 1, OrderCheckTime = 2 };
// The rows of the order, of every cataloguer (worker "") or of the records
// of one: counted by the set they come from.
typSelectResult subApplyLabelFilter(const BatchCopySets &sets, int order, const QString &worker);

}  // namespace orvelt::printing
