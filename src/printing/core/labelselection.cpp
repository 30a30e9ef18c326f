/*
 * Checks a typed start position against a label template, reads the copies of a batch in several
 * sort orders, and narrows them to one cataloguer. The filter works in memory on the sets
 * intReadBatchCopies has filled, so another order or worker needs no new query. Copy rows and
 * worker rows meet on the record number, column 6 of the former and column 1 of the latter.
 */
#include "printing/core/labelselection.h"

#include <QSet>

#include <cmath>
#include <utility>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"

namespace orvelt::printing {

namespace {

// The order is fixed: subApplyLabelFilter reads marc_rec_no at index 6, and kJoinedColumns has to
// list the same columns in the same places.
constexpr const char16_t *kCopyColumns =
    u"call_no, year, vol_peri, dis_location, prop_no, bar_code, marc_rec_no, shelf_no";
constexpr const char16_t *kJoinedColumns =
    u"i.call_no, i.year, i.vol_peri, i.dis_location, i.prop_no, i.bar_code, i.marc_rec_no, "
    u"i.shelf_no";

// Keeps the return code in g_intDbRet and reports a failure here, so callers only pass on -1.
bool select(DbStatement st, typSelectResult *out) {
  g_intDbRet = LIB_DB_Select(st, *out);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return false;
  }
  return true;
}

}  // namespace

QString strStartPositionMessage() {
  return QString::fromUtf8(
      "起始行和起始列不能小于1并且不能大于最大行数和列数，同时请到书标参数设置中查看书标行数和书标"
      "列数的设置是否正确。");
}

bool blnStartPosition(const QString &row, const QString &col, const typBookMarkParam &param,
                      int *startRow, int *startCol) {
  bool okRow = false, okCol = false;
  const double r = row.trimmed().toDouble(&okRow);
  const double c = col.trimmed().toDouble(&okCol);
  // The range is tested before rounding: with 5 rows, 5.2 is refused although it would round to 5.
  // On refusal the outputs are left unwritten.
  if (!okRow || !okCol || r <= 0 || c <= 0 || r > param.intRows || c > param.intCols) return false;
  *startRow = int(std::nearbyint(r));
  *startCol = int(std::nearbyint(c));
  return true;
}

// The sets are emptied first, so after a failure those not yet reached hold nothing from an
// earlier batch.
int intReadBatchCopies(const QString &batch, int iMode, BatchCopySets *s) {
  *s = BatchCopySets{};
  if (iMode == 1) {
    const char16_t *none = u" AND (i.chk_batch_no IS NULL OR i.chk_batch_no = '')";
    const char16_t *join =
        u" FROM marc m JOIN indi_acct i ON m.marc_rec_no = i.marc_rec_no "
        u"WHERE i.move_batch = ";
    DbStatement w = DbStatement::sql(u"SELECT DISTINCT m.cata_oper");
    w.append(join).text(batch).append(none);
    if (!select(w, &s->varBatchWorkers)) return -1;
    DbStatement p = DbStatement::sql(u"SELECT m.cata_oper, m.marc_rec_no");
    p.append(join).text(batch).append(none);
    if (!select(p, &s->varRecordWorkers)) return -1;
    const std::pair<const char16_t *, typSelectResult *> sets[] = {
        {u" ORDER BY i.prop_no", &s->varRowsByPropNo},
        {u" ORDER BY i.call_no, i.prop_no", &s->varRowsByCallNo}};
    for (const auto &[order, rows] : sets) {
      DbStatement st = DbStatement::sql(u"SELECT DISTINCT ");
      st.append(kJoinedColumns).append(u" FROM indi_acct i WHERE i.move_batch = ").text(batch);
      st.append(none).append(order);
      if (!select(st, rows)) return -1;
    }
    // varRowsByCheckTime stays empty in this mode, so OrderCheckTime yields no rows.
    return 0;
  }
  const char16_t *join =
      u" FROM marc m JOIN transfer_doc t ON m.marc_rec_no = t.marc_rec_no "
      u"WHERE t.move_batch = ";
  DbStatement w = DbStatement::sql(u"SELECT DISTINCT m.cata_oper");
  w.append(join).text(batch);
  if (!select(w, &s->varBatchWorkers)) return -1;
  DbStatement p = DbStatement::sql(u"SELECT m.cata_oper, m.marc_rec_no");
  p.append(join).text(batch);
  if (!select(p, &s->varRecordWorkers)) return -1;
  const std::pair<const char16_t *, typSelectResult *> sets[] = {
      {u" ORDER BY i.prop_no", &s->varRowsByPropNo},
      {u" ORDER BY i.call_no, i.prop_no", &s->varRowsByCallNo}};
  for (const auto &[order, rows] : sets) {
    // DISTINCT folds a copy that matches several transfer_doc rows into one label source row.
    DbStatement st = DbStatement::sql(u"SELECT DISTINCT ");
    st.append(kJoinedColumns)
        .append(
            u" FROM indi_acct i JOIN transfer_doc t ON t.chk_batch_no = i.chk_batch_no AND "
            u"t.marc_rec_no = i.marc_rec_no WHERE t.move_batch = ")
        .text(batch)
        .append(u" AND i.move_batch = ")
        .text(batch)
        .append(order);
    if (!select(st, rows)) return -1;
  }
  DbStatement t = DbStatement::sql(u"SELECT DISTINCT ");
  t.append(kCopyColumns)
      .append(u", check_time FROM indi_acct WHERE move_batch = ")
      .text(batch)
      .append(u" AND chk_batch_no IS NOT NULL AND chk_batch_no <> '' ORDER BY check_time, prop_no");
  if (!select(t, &s->varRowsByCheckTime)) return -1;
  return 0;
}

// An order other than the call number or check time one falls back to accession number order.
typSelectResult subApplyLabelFilter(const BatchCopySets &s, int order, const QString &worker) {
  const typSelectResult &from = order == OrderCheckTime ? s.varRowsByCheckTime
                                : order == OrderCallNo  ? s.varRowsByCallNo
                                                        : s.varRowsByPropNo;
  if (worker.isEmpty()) return from;
  // One matching row is enough to take a record in, whichever other workers it is listed with.
  QSet<QString> records;
  for (int k = 0; k < s.varRecordWorkers.lngRecordCount; ++k)
    if (s.varRecordWorkers.text(0, k) == worker) records.insert(s.varRecordWorkers.text(1, k));
  typSelectResult out;
  // Two leading cells of each column are carried over before any record, so the kept records start
  // at cell 2, and lngRecordCount is raised by hand to match them.
  out.intFieldCount = from.intFieldCount;
  out.arrCell.resize(from.intFieldCount);
  for (int f = 0; f < from.intFieldCount; ++f) out.arrCell[f] = {from.cell(f, 0), from.cell(f, 1)};
  for (int r = 0; r < from.lngRecordCount; ++r) {
    if (!records.contains(from.text(6, r))) continue;
    for (int f = 0; f < from.intFieldCount; ++f) out.arrCell[f].append(from.value(f, r));
    ++out.lngRecordCount;
  }
  return out;
}

}  // namespace orvelt::printing
