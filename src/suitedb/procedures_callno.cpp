// The class-serial and call-number procedures.

#include "suitedb/procedures.h"
#include "suitedb/procedures_p.h"

namespace orvelt::suitedb {
namespace {

using db::Connection;
using detail::requireArgs;
using detail::text;

// Placeholder numbers start at 1 and give a value's position in the vector bound with the
// statement, so p(c, 1) stands for its first element. Reordering a parameter vector means
// renumbering these calls.
QString p(Connection &c, int i) {
  return c.placeholder(i);
}

bool exec(Connection &c, const QString &sql, const QVector<QVariant> &params,
          qint64 *affected = nullptr) {
  return c.execute(sql, params, affected);
}

// Sets the error and returns false, so a procedure can end with "return noRow(...)" when its
// statement ran but matched nothing.
bool noRow(Connection &c, const QString &what) {
  c.setError(1403, QStringLiteral("ORA-01403: no data found\n(%1)").arg(what));
  return false;
}

// --- MAX_CLASS_SERIAL ------------------------------------------------------
// Arguments: doc_type_code, cls_id, cls_no, ... with grp_code always last.

bool insertMaxClassSerial(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("INSERT_max_class_serial"), a, 7)) return false;
  return exec(c,
              QStringLiteral("INSERT INTO max_class_serial (doc_type_code, cls_id, cls_no, "
                             "class_prefix, max_serial, postfix, grp_code) "
                             "VALUES (%1,%2,%3,%4,%5,%6,%7)")
                  .arg(p(c, 1), p(c, 2), p(c, 3), p(c, 4), p(c, 5), p(c, 6), p(c, 7)),
              {text(a[0]), text(a[1]), text(a[2]), text(a[3]), text(a[4]), text(a[5]), text(a[6])});
}

// Stores the new maximum only while the row still holds the maximum its
// caller read: a serial drawn on two workstations from the same maximum is
// stored once, and the second caller learns that it was taken.
bool update01MaxClassSerial(Connection &c, QVector<QVariant> &a) {
  // a[4] is the maximum the caller read and a[5] the new one; the group code comes last, at a[7].
  if (!requireArgs(c, QStringLiteral("UPDATE01_max_class_serial"), a, 8)) return false;
  // The key is kept apart because the UPDATE and the SELECT after it must look at the same row.
  const QVector<QVariant> key{text(a[0]), text(a[1]), text(a[2]), text(a[7])};
  qint64 changed = 0;
  // With a stored maximum of 12, two callers may both pass 12 as read and 13 as new. The first
  // changes the row; the second then compares 13 with 12 and changes nothing. Both sides go
  // through coalesce because NULL = NULL is not true in SQL, and a row without a maximum must
  // still match a caller that read none.
  if (!exec(c,
            QStringLiteral("UPDATE max_class_serial SET class_prefix = %1, max_serial = %2, "
                           "postfix = %3 WHERE doc_type_code = %4 AND cls_id = %5 AND cls_no = %6 "
                           "AND grp_code = %7 AND coalesce(max_serial, '') = coalesce(%8, '')")
                .arg(p(c, 1), p(c, 2), p(c, 3), p(c, 4), p(c, 5), p(c, 6), p(c, 7), p(c, 8)),
            {text(a[3]), text(a[5]), text(a[6]), key[0], key[1], key[2], key[3], text(a[4])},
            &changed))
    return false;
  // No changed row has two possible causes, a missing key or a maximum that differs from the one
  // read. The SELECT tells them apart, so the caller gets 1403 or kOraClassSerialMoved.
  if (changed > 0) return true;
  db::Rows r;
  if (!c.query(QStringLiteral("SELECT max_serial FROM max_class_serial WHERE doc_type_code = %1 "
                              "AND cls_id = %2 AND cls_no = %3 AND grp_code = %4")
                   .arg(p(c, 1), p(c, 2), p(c, 3), p(c, 4)),
               r, key))
    return false;
  if (r.rows.isEmpty())
    return noRow(
        c, QStringLiteral("no class serial %1 of group %2").arg(a[2].toString(), a[7].toString()));
  c.setError(kOraClassSerialMoved,
             QStringLiteral("ORA-%1: class serial %2 of group %3 holds %4, not %5 as read")
                 .arg(kOraClassSerialMoved)
                 .arg(a[2].toString(), a[7].toString(), r.rows[0][0].toString(), a[4].toString()));
  return false;
}

bool delete01MaxClassSerial(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("DELETE01_max_class_serial"), a, 4)) return false;
  // No affected count is asked for, so deleting a class serial that does not exist succeeds,
  // unlike the update above.
  return exec(c,
              QStringLiteral("DELETE FROM max_class_serial WHERE doc_type_code = %1 AND "
                             "cls_id = %2 AND cls_no = %3 AND grp_code = %4")
                  .arg(p(c, 1), p(c, 2), p(c, 3), p(c, 4)),
              {text(a[0]), text(a[1]), text(a[2]), text(a[3])});
}

// --- CALL_NO_LST -----------------------------------------------------------
// Arguments: call_no, cls_id, lend_grd, circ_type_code, marc_rec_no, then
// the six values of the procedures (a NULL leaves a stored value as it is).

const char *const kValues[] = {"val1", "val2", "val3", "val4", "val5", "val6"};

// text() serves only to test for an empty value; anything else is passed on as the caller gave it,
// not turned into text.
QVariant number(const QVariant &v) {
  return text(v).isNull() ? QVariant() : v;
}

bool insertCallNoLst(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("insert_call_no_lst"), a, 11)) return false;
  QVector<QVariant> v{text(a[0]), text(a[1]), text(a[2]), text(a[3]), text(a[4])};
  for (int i = 5; i < 11; ++i) v << number(a[i]);
  QStringList ph;
  for (int i = 1; i <= 11; ++i) ph << p(c, i);
  // The single %1 after VALUES takes all eleven placeholders joined by commas, in the order of v:
  // five texts, then six numbers.
  return exec(c,
              QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, lend_grd, circ_type_code, "
                             "marc_rec_no, val1, val2, val3, val4, val5, val6) VALUES (%1)")
                  .arg(ph.join(QLatin1Char(','))),
              v);
}

bool update01CallNoLst(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("update01_call_no_lst"), a, 11)) return false;
  QStringList sets;
  const char *const cols[] = {"cls_id", "lend_grd", "circ_type_code", "marc_rec_no"};
  QVector<QVariant> v;
  for (int i = 0; i < 4; ++i) {
    v << text(a[i + 1]);
    // The value is appended first, so v.size() is already its placeholder number: cls_id gets 1,
    // marc_rec_no 4, val1 5 and val6 10. The call number for the WHERE is appended last and gets
    // 11. As a NULL keeps the stored value, this procedure cannot clear a column.
    sets << QStringLiteral("%1 = coalesce(%2, %1)").arg(QLatin1String(cols[i]), p(c, v.size()));
  }
  for (int i = 0; i < 6; ++i) {
    v << number(a[i + 5]);
    sets << QStringLiteral("%1 = coalesce(%2, %1)").arg(QLatin1String(kValues[i]), p(c, v.size()));
  }
  v << text(a[0]);
  qint64 changed = 0;
  if (!exec(c,
            QStringLiteral("UPDATE call_no_lst SET %1 WHERE call_no = %2")
                .arg(sets.join(QStringLiteral(", ")), p(c, v.size())),
            v, &changed))
    return false;
  return changed > 0 || noRow(c, QStringLiteral("no call number %1").arg(a[0].toString()));
}

// Renames a call number and moves the copies that carry it to the new one;
// the new number must be free.
bool update02CallNoLst(Connection &c, QVector<QVariant> &a) {
  // The first eleven arguments are those of update01_call_no_lst; the twelfth, a[11], is the new
  // number.
  if (!requireArgs(c, QStringLiteral("update02_call_no_lst"), a, 12)) return false;
  const QVariant oldNo = text(a[0]);
  const QVariant newNo = text(a[11]);
  // An unchanged number must not reach the steps below, whose final DELETE on the old number would
  // hit the row being kept. A NULL old number passes this test and ends in noRow, since call_no =
  // NULL matches no row.
  if (!oldNo.isNull() && oldNo == newNo) {
    QVector<QVariant> same = a.mid(0, 11);
    return update01CallNoLst(c, same);
  }
  QStringList cols;
  QVector<QVariant> v{newNo};
  const char *const head[] = {"cls_id", "lend_grd", "circ_type_code", "marc_rec_no"};
  for (int i = 0; i < 4; ++i) {
    v << text(a[i + 1]);
    cols << QStringLiteral("coalesce(%1, %2)").arg(p(c, v.size()), QLatin1String(head[i]));
  }
  for (int i = 0; i < 6; ++i) {
    v << number(a[i + 5]);
    cols << QStringLiteral("coalesce(%1, %2)").arg(p(c, v.size()), QLatin1String(kValues[i]));
  }
  v << oldNo;
  qint64 added = 0;
  // The new row is built from the old one, each given value replacing the stored one, so the old
  // row must still exist here. Placeholder 1 is the new number, 2 to 11 are the values and 12 is
  // the old number.
  if (!exec(c,
            QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, lend_grd, circ_type_code, "
                           "marc_rec_no, val1, val2, val3, val4, val5, val6) SELECT %1, %2 FROM "
                           "call_no_lst WHERE call_no = %3")
                .arg(p(c, 1), cols.join(QStringLiteral(", ")), p(c, v.size())),
            v, &added))
    return false;
  if (added == 0) return noRow(c, QStringLiteral("no call number %1").arg(a[0].toString()));
  QStringList copies{QStringLiteral("indi_acct")};
  // The item table need not exist, and an UPDATE on a missing table would fail the whole rename;
  // indi_acct is updated without such a check.
  if (c.tableExists(QStringLiteral("item"))) copies << QStringLiteral("item");
  for (const QString &table : copies)
    if (!exec(c,
              QStringLiteral("UPDATE %1 SET call_no = %2 WHERE call_no = %3")
                  .arg(table, p(c, 1), p(c, 2)),
              {newNo, oldNo}))
      return false;
  // The old row goes last, after its values have been copied and the copies moved to the new
  // number.
  return exec(c, QStringLiteral("DELETE FROM call_no_lst WHERE call_no = %1").arg(p(c, 1)),
              {oldNo});
}

// Copy writers store a call number without registering it first, so no
// foreign key guards the number: a number a copy still carries is refused
// here, in the form the database would refuse it.
bool delete01CallNoLst(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("delete01_call_no_lst"), a, 1)) return false;
  const QVariant no = text(a[0]);
  // The constraint names serve only the error text. The tables are checked in this order, so when
  // both hold the number, the indi_acct constraint is the one reported.
  const struct {
    const char *table, *constraint;
  } copies[] = {{"indi_acct", "FK_INDI_ACCT_RE_CALL"}, {"item", "FK_ITEM_RE_CALL"}};
  for (const auto &copy : copies) {
    const QString table = QLatin1String(copy.table);
    if (table != QLatin1String("indi_acct") && !c.tableExists(table)) continue;
    db::Rows r;
    if (!c.query(QStringLiteral("SELECT 1 FROM %1 WHERE call_no = %2 LIMIT 1").arg(table, p(c, 1)),
                 r, {no}))
      return false;
    if (!r.rows.isEmpty()) {
      c.setError(2292, QStringLiteral("ORA-02292: integrity constraint (%1.%2) violated - child "
                                      "record found")
                           .arg(c.owner(), QLatin1String(copy.constraint)));
      return false;
    }
  }
  // Reached only when no table checked above carries the number. A number that is not registered
  // deletes nothing and still counts as success.
  return exec(c, QStringLiteral("DELETE FROM call_no_lst WHERE call_no = %1").arg(p(c, 1)), {no});
}

}  // namespace

// The keys are all lower case, even where the name given to requireArgs has capitals. The one
// entry with a second value, update02CallNoLst, is also the only procedure here that writes with
// several statements, so a failure midway leaves earlier writes to undo.
detail::ProcedureTable detail::callNoProcedures() {
  return {
      {QStringLiteral("insert_max_class_serial"), {insertMaxClassSerial}},
      {QStringLiteral("update01_max_class_serial"), {update01MaxClassSerial}},
      {QStringLiteral("delete01_max_class_serial"), {delete01MaxClassSerial}},
      {QStringLiteral("insert_call_no_lst"), {insertCallNoLst}},
      {QStringLiteral("update01_call_no_lst"), {update01CallNoLst}},
      {QStringLiteral("update02_call_no_lst"), {update02CallNoLst, true}},
      {QStringLiteral("delete01_call_no_lst"), {delete01CallNoLst}},
  };
}

}  // namespace orvelt::suitedb
