// The copy procedures: the circulation copy (item) and the copy register
// (indi_acct). An update procedure leaves a column alone when its argument
// is NULL or empty (Oracle stores the empty text as NULL); a blank argument
// is a value like any other.

#include "suitedb/procedures.h"
#include "suitedb/procedures_p.h"

namespace orvelt::suitedb {
namespace {

using db::Connection;
using detail::requireArgs;
using detail::text;

QString p(Connection &c, int i) {
  return c.placeholder(i);
}

bool noRow(Connection &c, const QString &what) {
  c.setError(1403, QStringLiteral("ORA-01403: no data found\n(%1)").arg(what));
  return false;
}

// The item columns in the order of the 22 arguments of insert_item and
// update01_item.
const char *const kItemColumns[] = {"prop_no",
                                    "marc_rec_no",
                                    "carrier_code",
                                    "location",
                                    "call_no",
                                    "bar_code",
                                    "book_stat_code",
                                    "book_lend_flag",
                                    "year",
                                    "vol_peri",
                                    "price",
                                    "in_date",
                                    "year_circ_times",
                                    "total_circ_times",
                                    "fst_use_date",
                                    "last_use_date",
                                    "rec_flag_upt_date",
                                    "code01",
                                    "code02",
                                    "attachment",
                                    "reg_day",
                                    "resp_wkr"};
constexpr int kItemArgs = 22;

// A copy on loan keeps its rows: a loan row refers to the copy as a
// foreign key would, and is refused in the form the database would refuse.
bool refuseOnLoan(Connection &c, const QVariant &propNo, const char *constraint) {
  db::Rows r;
  if (!c.query(QStringLiteral("SELECT 1 FROM lend_lst WHERE prop_no = %1 LIMIT 1").arg(p(c, 1)), r,
               {propNo}))
    return false;
  if (r.rows.isEmpty()) return true;
  c.setError(2292,
             QStringLiteral("ORA-02292: integrity constraint (%1.%2) violated - child record found")
                 .arg(c.owner(), QLatin1String(constraint)));
  return false;
}

bool insertItem(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("insert_item"), a, kItemArgs)) return false;
  QStringList cols, ph;
  QVector<QVariant> v;
  for (int i = 0; i < kItemArgs; ++i) {
    cols << QLatin1String(kItemColumns[i]);
    v << text(a[i]);
    ph << p(c, i + 1);
  }
  // Where circulation finds the copy starts as its location.
  cols << QStringLiteral("cur_loca");
  v << text(a[3]);
  ph << p(c, kItemArgs + 1);
  return c.execute(QStringLiteral("INSERT INTO item (%1) VALUES (%2)")
                       .arg(cols.join(QLatin1Char(',')), ph.join(QLatin1Char(','))),
                   v);
}

bool update01Item(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("update01_item"), a, kItemArgs)) return false;
  QStringList sets;
  QVector<QVariant> v;
  for (int i = 1; i < kItemArgs; ++i) {
    v << text(a[i]);
    sets << QStringLiteral("%1 = coalesce(%2, %1)").arg(QLatin1String(kItemColumns[i]), p(c, i));
  }
  v << text(a[0]);
  qint64 changed = 0;
  if (!c.execute(QStringLiteral("UPDATE item SET %1 WHERE prop_no = %2")
                     .arg(sets.join(QStringLiteral(", ")), p(c, kItemArgs)),
                 v, &changed))
    return false;
  return changed > 0 || noRow(c, QStringLiteral("no item %1").arg(a[0].toString()));
}

bool delete01Item(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("delete01_item"), a, 1)) return false;
  const QVariant no = text(a[0]);
  if (!refuseOnLoan(c, no, "FK_LEND_LST_RE_ITEM")) return false;
  return c.execute(QStringLiteral("DELETE FROM item WHERE prop_no = %1").arg(p(c, 1)), {no});
}

bool delete01IndiAcct(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("delete01_indi_acct"), a, 1)) return false;
  const QVariant no = text(a[0]);
  if (!refuseOnLoan(c, no, "FK_LEND_LST_RE_ITEM")) return false;
  return c.execute(QStringLiteral("DELETE FROM indi_acct WHERE prop_no = %1").arg(p(c, 1)), {no});
}

// The 21 arguments; the positions without a column are passed NULL by
// every caller.
const char *const kIndiAcctColumns[] = {
    "prop_no",           "marc_rec_no",   "asord_no",      "chk_batch_no", "price",
    "location",          "dis_location",  "fund_src_code", "call_no",      "year",
    "vol_peri",          "get_mode_code", "bar_code",      "in_date",      "book_stat_code",
    "rec_flag_upt_date", "attachment",    "bala_ysno",     "resp_wkr",     "remark",
    "carrier_code"};
constexpr int kIndiAcctArgs = 21;

bool update01IndiAcct(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("update01_indi_acct"), a, kIndiAcctArgs)) return false;
  QStringList sets;
  QVector<QVariant> v;
  for (int i = 1; i < kIndiAcctArgs; ++i) {
    v << text(a[i]);
    sets
        << QStringLiteral("%1 = coalesce(%2, %1)").arg(QLatin1String(kIndiAcctColumns[i]), p(c, i));
  }
  v << text(a[0]);
  qint64 changed = 0;
  if (!c.execute(QStringLiteral("UPDATE indi_acct SET %1 WHERE prop_no = %2")
                     .arg(sets.join(QStringLiteral(", ")), p(c, kIndiAcctArgs)),
                 v, &changed))
    return false;
  return changed > 0 || noRow(c, QStringLiteral("no copy %1").arg(a[0].toString()));
}

// Moves a copy, and its circulation copy when it has one, to another
// record under that record's call number.
bool bmChgIndiItemMarc(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("BM_ChgIndiItemMarc"), a, 3)) return false;
  const QVector<QVariant> v{text(a[0]), text(a[1]), text(a[2])};
  qint64 changed = 0;
  for (const char *table : {"indi_acct", "item"}) {
    qint64 n = 0;
    if (!c.execute(QStringLiteral("UPDATE %1 SET marc_rec_no = coalesce(%2, marc_rec_no), call_no "
                                  "= coalesce(%3, call_no) WHERE prop_no = %4")
                       .arg(QLatin1String(table), p(c, 1), p(c, 2), p(c, 3)),
                   v, &n))
      return false;
    if (changed == 0) changed = n;
  }
  return changed > 0 || noRow(c, QStringLiteral("no copy %1").arg(a[2].toString()));
}

// Every copy of a record, and its circulation copy, takes the call number.
bool update04IndiAcct(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("update04_indi_acct"), a, 2)) return false;
  const QVariant no = text(a[0]);
  const QVariant callNo = text(a[1]);
  if (callNo.isNull()) return true;
  for (const char *table : {"indi_acct", "item"})
    if (!c.execute(QStringLiteral("UPDATE %1 SET call_no = %2 WHERE marc_rec_no = %3")
                       .arg(QLatin1String(table), p(c, 1), p(c, 2)),
                   {callNo, no}))
      return false;
  return true;
}

}  // namespace

detail::ProcedureTable detail::copyProcedures() {
  return {
      {QStringLiteral("insert_item"), {insertItem}},
      {QStringLiteral("update01_item"), {update01Item}},
      {QStringLiteral("delete01_item"), {delete01Item}},
      {QStringLiteral("delete01_indi_acct"), {delete01IndiAcct}},
      {QStringLiteral("update01_indi_acct"), {update01IndiAcct}},
      {QStringLiteral("bm_chgindiitemmarc"), {bmChgIndiItemMarc, true}},
      {QStringLiteral("update04_indi_acct"), {update04IndiAcct, true}},
  };
}

}  // namespace orvelt::suitedb
