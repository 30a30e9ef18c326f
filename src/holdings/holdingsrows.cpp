/*
 * Reads a record's copies and turns them into the cell texts of the holdings panel.
 * intReadHoldings runs two selects, one for the copy rows and one for their circulation rows,
 * which it indexes by accession number. arrHoldingsRowTexts then joins a copy with its circulation
 * entry into one row of texts. The position it writes last is what intPositionOf reads back, so a
 * sorted grid row can still be traced to its copy.
 */
#include "holdings/holdingsrows.h"

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "marc/holdings906.h"

namespace orvelt::holdings {

namespace {

// The column order is that of ItemRowField, through which the results are read, so the two must
// change together. The optional flag comes last and shifts nothing when left out.
DbStatement copyRowsSelect(bool opacColumn) {
  DbStatement copies = DbStatement::sql(
      u"SELECT indi_acct.call_no,indi_acct.prop_no,indi_acct.bar_code,indi_acct.dis_location,"
      u"indi_acct.year,indi_acct.vol_peri,indi_acct.book_stat_code,indi_acct.price,"
      u"indi_acct.carrier_code,indi_acct.in_date,indi_acct.rec_flag_upt_date,"
      u"indi_acct.attachment,indi_acct.resp_wkr,indi_acct.remark,indi_acct.get_mode_code,"
      u"indi_acct.chk_batch_no,indi_acct.move_batch,indi_acct.real_price");
  if (opacColumn) copies.append(u",indi_acct.indi_opac_flag");
  return copies;
}

}  // namespace

int intRereadItemRow(typSelectResult &rows, int row, bool opacColumn) {
  if (row < 0 || row >= rows.lngRecordCount) return 0;
  DbStatement st = copyRowsSelect(opacColumn);
  st.append(u" FROM indi_acct WHERE indi_acct.prop_no = ").text(rows.text(FldPropNo, row));
  typSelectResult fresh;
  g_intDbRet = LIB_DB_Select(st, fresh);
  if (g_intDbRet < 0) return -1;
  // arrCell keeps record n at index n + 2, so copy 0 is written to index 2, while value() takes
  // the plain record number. The loop stops at the smaller field count of the two results.
  if (fresh.lngRecordCount > 0)
    for (int c = 0; c < fresh.intFieldCount && c < rows.arrCell.size(); ++c)
      rows.arrCell[c][row + 2] = fresh.value(c, 0);
  return 0;
}

int intReadHoldings(const QString &strMarcNo, bool opacColumn, HoldingsRead &out) {
  DbStatement copies = copyRowsSelect(opacColumn);
  copies.append(u" FROM indi_acct WHERE indi_acct.marc_rec_no = ").text(strMarcNo);
  copies.append(u" ORDER BY indi_acct.prop_no DESC, indi_acct.dis_location");
  typSelectResult rows;
  g_intDbRet = LIB_DB_Select(copies, rows);
  if (g_intDbRet < 0) return -1;

  DbStatement items = DbStatement::sql(
      u"SELECT prop_no, book_lend_flag, total_circ_times FROM item WHERE marc_rec_no = ");
  items.text(strMarcNo).append(u" ORDER BY prop_no DESC, location");
  typSelectResult loans;
  g_intDbRet = LIB_DB_Select(items, loans);
  if (g_intDbRet < 0) return -1;

  // Matched by accession number; the last row of a number wins, as a scan
  // over every circulation row would have it.
  QHash<QString, ItemLoan> byNumber;
  byNumber.reserve(loans.lngRecordCount);
  for (int r = 0; r < loans.lngRecordCount; ++r)
    byNumber.insert(loans.text(0, r), {loans.text(1, r), loans.value(2, r).toString()});
  // Filled only after both selects succeeded, so a failure in the second does not leave new copies
  // beside old loans.
  out.rows = std::move(rows);
  out.loans = std::move(byNumber);
  return 0;
}

QString strHoldingsTimeText(const QString &stamp) {
  // A text of 18 characters with the time directly after the ten of the date gets a blank at index
  // 10 and becomes 19 long. A bare date, or a text that has its blank, is returned as it is.
  if (stamp.size() <= 10 || stamp.at(10) == u' ') return stamp;
  return stamp.left(10) + u' ' + stamp.mid(10);
}

namespace {

// Two decimals: 12.5 becomes 12.50, and a value that is no number becomes 0.00.
QString money(const QVariant &v) {
  return QString::number(v.toDouble(), 'f', 2);
}

}  // namespace

QStringList arrHoldingsRowTexts(const typSelectResult &rows, int i, const ItemLoan *loan) {
  // The order of the appends is the column number, so a text added or left out moves all later
  // columns.
  QStringList t;
  t.reserve(kHoldingsCols + 1);
  auto f = [&](int field) { return rows.text(field, i); };
  t << QString::number(i + 1);
  t << f(FldCallNo) << f(FldPropNo) << f(FldBarCode) << strLocationName(f(FldDisLocation))
    << f(FldYear) << f(FldVolPeri) << strItemStatusName(f(FldBookStat));
  t << (loan ? strLendStateName(loan->lendFlag) : QString());
  t << (loan ? loan->circTimes : QString());
  t << money(rows.value(FldPrice, i));
  const double real = rows.value(FldRealPrice, i).toDouble();
  // A net price of zero is left empty, unlike the list price above, which shows 0.00.
  t << (real == 0 ? QString() : money(real));
  t << strCarrierName(f(FldCarrier)) << f(FldInDate).left(10) << strHoldingsTimeText(f(FldUpdated))
    << f(FldAttachment) << f(FldRespWkr) + u' ' + strWorkerName(f(FldRespWkr)) << f(FldChkBatch)
    << f(FldMoveBatch) << f(FldRemark);
  t << (f(FldOpacFlag) == QLatin1String("1") ? QString::fromUtf8("√") : QString());
  // The split leaves its results in two globals, so they must be read before another call number
  // is split.
  subSplitCallNo(f(FldCallNo));
  t << g_strCallNoClass << QString::number(g_dblCallNoSerial, 'g', 15) << QString::number(i);
  return t;
}

int intPositionOf(const QString &cell) {
  bool ok = false;
  const int n = cell.toInt(&ok);
  // Position 0 is the first copy and valid, which is why a missing one has to be -1.
  return ok && n >= 0 ? n : -1;
}

}  // namespace orvelt::holdings
