/*
 * Adds the columns missing from indi_acct, asking the column catalogue about each one before
 * altering the table, so that a repeated run skips those already there.
 */
#include "suitedb/callnoschema.h"

namespace orvelt::suitedb {
namespace {

// The answer in *has counts only when the call returns true: false means that the query failed,
// not that the column is absent. Both names are compared in upper case.
bool hasColumn(db::Connection &c, const QString &table, const QString &column, bool *has) {
  db::Rows r;
  if (!c.query(QStringLiteral("SELECT count(*) FROM user_tab_columns WHERE table_name=%1 AND "
                              "column_name=%2")
                   .arg(c.placeholder(1), c.placeholder(2)),
               r, {table.toUpper(), column.toUpper()}))
    return false;
  *has = !r.rows.isEmpty() && r.rows[0][0].toInt() > 0;
  return true;
}

}  // namespace

bool callNoSchemaStep(db::Connection &c) {
  const struct {
    const char *name, *type;
  } columns[] = {
      {"rec_flag_upt_date", "VARCHAR(20)"},
      {"resp_wkr", "VARCHAR(20)"},
      {"chk_batch_no", "VARCHAR(40)"},
      {"move_batch", "VARCHAR(40)"},
  };
  for (const auto &col : columns) {
    bool has = false;
    if (!hasColumn(c, QStringLiteral("indi_acct"), QLatin1String(col.name), &has)) return false;
    if (!has && !c.execute(QStringLiteral("ALTER TABLE indi_acct ADD COLUMN %1 %2")
                               .arg(QLatin1String(col.name), QLatin1String(col.type))))
      return false;
  }
  return true;
}

}  // namespace orvelt::suitedb
