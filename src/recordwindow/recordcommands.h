#pragma once
// What the record window's whole-record commands decide without widgets or
// a database: which procedure deletes a record and which right it needs,
// which list rows name a record, the remark a withdrawn record's copy
// keeps, the empty record a withdrawal leaves, and the consistency checks
// of a merge by drag.

#include <QString>

#include "marc/marcrecord.h"
#include "marc/withdrawal.h"

namespace orvelt::recordwindow {

// The stored procedure that deletes a record of the kind with everything
// under its number: kinds 0, 1 and 2; "" for the kinds without one (file
// and remote records).
QString strDeleteProcedure(int kind);

// The right a delete of the record needs: "2005" for an authority record
// (type letter "c" or "u", or an authority entry whose letter is unknown),
// "2002" for every other record.
QString strDeleteRight(const typMarcRecord &record);

// A list row's column 1 names a record when it lies between "0000000000"
// and "9999999999" in plain character order; marks such as "套录" and
// "文件" and empty cells do not.
bool blnIsListRecordNo(const QString &text);

// The remark, the empty record and the GBK cut are the withdrawal's own
// (marc/withdrawal.h), shared with the work-space withdrawal.
using ::strCutGbkBytes;
using ::strWithdrawRemark;
using ::kEmptyMarcLeader;
using ::kEmptyMarc005;
using ::strEmptyMarcIso2709;
using ::subMakeEmptyRecord;

// The checks of a merge between the two records, in their order: the
// dragged record (source), the target's list entry and the target as shown
// (its cataloguing level). None when they pass.
enum class MergeRefusal {
  None,
  SameRecord,   // nothing said
  MarcType,     // "EBM009"
  DocType,      // "EBM010"
  Status,       // "EBM012"
  CatalogLevel  // "E源记录的编目级别高于目标记录"
};
MergeRefusal mergeRefusal(const typMarcRecord &source, const typMarcRecord &targetEntry,
                          const typMarcRecord &targetShown);
// The message of a refusal ("" when none is shown), and whether the
// refusal lets go of the dragged record.
QString strMergeRefusalMessage(MergeRefusal refusal);
bool blnMergeRefusalDropsRecord(MergeRefusal refusal);

}  // namespace orvelt::recordwindow
