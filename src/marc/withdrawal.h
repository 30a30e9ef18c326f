#pragma once
// What a withdrawal ("下架") of records shares, whether of the record on
// show or of a whole work space: the settings that say what it does to the
// copies and records, the remark a copy keeps, the empty record left in
// place of the data, and the status codes compared in character order.

#include <QString>

#include "marc/marcrecord.h"

struct WithdrawSettings {
  QString location;  // BM_OffPropLoca: every copy's location
  QString status;    // BM_OffPropStat: the status of copies "3C" and above or "17"
  bool isbn = false;   // BM_intOffPropISBN 1: the ISBN appended to each copy's remark
  bool blank = false;  // BM_intOffMarcBlankMarc 1: the data made the empty record
  bool changesCopies() const { return !location.isEmpty() || !status.isEmpty() || isbn; }
};

// The settings as they are now.
WithdrawSettings withdrawSettings();

// The text cut to at most maxBytes GBK bytes, never inside a character.
QString strCutGbkBytes(const QString &text, int maxBytes);

// The remark a copy keeps when its record is withdrawn with its ISBN: the
// old remark (a missing one counts as empty), a blank and the ISBN, blanks
// trimmed at both ends, cut to 255 GBK bytes. The databases' gbk_cut gives
// the same from trim(coalesce(remark,'') || ' ' || coalesce(isbn,'')).
QString strWithdrawRemark(const QString &remark, const QString &isbn);

// The record a withdrawal leaves in place of the record's data: 55 bytes,
// one field 005 of zeros.
inline constexpr const char *kEmptyMarcLeader = "00055nam0 2200037   450 ";
inline constexpr const char *kEmptyMarc005 = "00000000000000.0";
QString strEmptyMarcIso2709();
// The record made the empty record: its head kept, its leader, directory
// and data those of the empty record.
void subMakeEmptyRecord(typMarcRecord &record);

// The copy status column compared in character order whatever the
// database's collation: "3C" sorts above "38" and "17", below "41".
QString strStatusCodeColumn();
