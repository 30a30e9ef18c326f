#pragma once
// What the holdings panel hands a copy dialog before showing it, and the
// copy being dragged to another record window. The dragging flag and the
// window a drag began in are the record window's (recordwindowglobals.h):
// the record-merge drag of its toolbar shares them.

#include <QString>

#include "common/dbresult.h"

// 0 add, 1 change, 3 delete, 4 move the dragged copy to this record.
extern int g_intItemMode;
// A copy of the panel's copy rows (holdingsrows.h gives the fields); the
// dialog's copy m_Row is data row m_Row.
extern typSelectResult g_varItemRows;
// The copy being dragged: its accession number and its copy row (call_no,
// prop_no, bar_code, location, year, vol_peri, book_stat_code, price,
// carrier_code, in_date, rec_flag_upt_date, attachment, resp_wkr, remark,
// get_mode_code, dis_location, move_batch, real_price, indi_opac_flag).
extern QString g_strDragPropNo;
extern typSelectResult g_varDragItemRow;
