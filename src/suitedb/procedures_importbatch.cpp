// The import batches of the acquisition pool: a batch row written whole,
// and a batch removed, its records with their data and index rows by one
// statement per table. A pool record's tie to its batch (updateInputBatch)
// is in procedures_acquisition.cpp.

#include "suitedb/procedures.h"
#include "suitedb/procedures_p.h"

namespace orvelt::suitedb {
namespace {

using db::Connection;
using detail::requireArgs;
using detail::text;

// insert_input_batch (input_batch, data_source, input_date, resp_wkr,
// remark).
bool insertInputBatch(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("insert_input_batch"), a, 5)) return false;
  QVector<QVariant> v;
  for (const QVariant &x : a) v << text(x);
  return c.execute(QStringLiteral("INSERT INTO input_batch (input_batch, data_source, input_date, "
                                  "resp_wkr, remark) VALUES (%1, %2, %3, %4, %5)")
                       .arg(c.placeholder(1), c.placeholder(2), c.placeholder(3),
                            c.placeholder(4), c.placeholder(5)),
                   v);
}

// delete01_input_batch (input_batch).
bool delete01InputBatch(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("delete01_input_batch"), a, 1)) return false;
  return c.execute(
      QStringLiteral("DELETE FROM input_batch WHERE input_batch = %1").arg(c.placeholder(1)),
      {text(a[0])});
}

// delete01_asord_marc (input_batch, input_flag): the batch's pool records,
// data and index rows first.
bool delete01AsordMarc(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("delete01_asord_marc"), a, 2)) return false;
  const QString members =
      QStringLiteral("SELECT asord_marc_rec_no FROM asord_marc WHERE input_batch = %1 AND "
                     "input_flag = %2")
          .arg(c.placeholder(1), c.placeholder(2));
  const QVector<QVariant> v{text(a[0]), text(a[1])};
  for (const char *table : {"asord_marc_data", "asord_marc_idx"})
    if (!c.execute(QStringLiteral("DELETE FROM %1 WHERE asord_marc_rec_no IN (%2)")
                       .arg(QLatin1String(table), members),
                   v))
      return false;
  return c.execute(QStringLiteral("DELETE FROM asord_marc WHERE input_batch = %1 AND "
                                  "input_flag = %2")
                       .arg(c.placeholder(1), c.placeholder(2)),
                   v);
}

}  // namespace

detail::ProcedureTable detail::importBatchProcedures() {
  return {
      {QStringLiteral("insert_input_batch"), {insertInputBatch}},
      {QStringLiteral("delete01_input_batch"), {delete01InputBatch}},
      {QStringLiteral("delete01_asord_marc"), {delete01AsordMarc, true}},
  };
}

}  // namespace orvelt::suitedb
