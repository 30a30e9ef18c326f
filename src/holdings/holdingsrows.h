#pragma once
// The copies of a record as the holdings panel lists them, without widgets:
// the two selects (the copy rows and their circulation copies), the texts of
// one panel row, and the order of the rows sorted by a column.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "common/dbresult.h"

namespace orvelt::holdings {

// The panel's columns: 0 the row numbers, 1 to 20 shown, 21 the class part
// and 22 the serial of the call number, 23 the copy's position in the
// select result; 21 to 23 are hidden.
constexpr int kHoldingsCols = 23;
constexpr int kColCallNo = 1;
constexpr int kColPropNo = 2;
constexpr int kColBarCode = 3;
constexpr int kColStatus = 7;
constexpr int kColOpac = 20;
constexpr int kColClass = 21;
constexpr int kColSerial = 22;
constexpr int kColPosition = 23;

// The fields of a copy row (m_varItemRows, g_varItemRows), a contract with
// the copy dialogs.
enum ItemRowField : int {
  FldCallNo = 0,
  FldPropNo,
  FldBarCode,
  FldDisLocation,
  FldYear,
  FldVolPeri,
  FldBookStat,
  FldPrice,
  FldCarrier,
  FldInDate,
  FldUpdated,
  FldAttachment,
  FldRespWkr,
  FldRemark,
  FldGetMode,
  FldChkBatch,
  FldMoveBatch,
  FldRealPrice,
  FldOpacFlag,
};

// What circulation says of a copy.
struct ItemLoan {
  QString lendFlag;
  QString circTimes;
};

struct HoldingsRead {
  typSelectResult rows;            // the copy rows, in the query's order
  QHash<QString, ItemLoan> loans;  // the circulation copies by accession number
};

// Reads the copies of a record and their circulation copies into out: 0,
// or -1 with out untouched, g_strSQL holding the statement that failed and
// the last-error record saying why (the caller reports it). An empty record
// number reads no copies.
int intReadHoldings(const QString &strMarcNo, bool opacColumn, HoldingsRead &out);

// Reads copy row of rows afresh from the copy register (the fields of
// intReadHoldings): what a save since the rows were read wrote is what the
// row then holds. 0 (a copy no longer there leaves the row as it was), or
// -1 with the failure in the last-error record.
int intRereadItemRow(typSelectResult &rows, int row, bool opacColumn);

// The cell texts of one panel row, columns 0 to 23, for copy i of rows.
QStringList arrHoldingsRowTexts(const typSelectResult &rows, int i, const ItemLoan *loan);

// The "recorded" time as the panel shows it: a blank after the date.
QString strHoldingsTimeText(const QString &stamp);

// The copy's position written in column 23 of a grid row, -1 when none.
int intPositionOf(const QString &cell);

}  // namespace orvelt::holdings
